// A document's form data in and out: the value entries of its field records, written as FDF, XFDF
// or HTML query text through the form data writer, and the entries of a data file applied to the
// records through their value setters.
//
// A record's entry name is its full name (UTF-8): the T of its field and of the field's ancestors
// joined by '.', which for a field at the top of the tree is its own T. An import applies an entry
// of the record's full name, else (data files naming nested fields by their partial names) one of
// its own T or the nearest T up its chain. list and count are the Fields array of an action (NULL and 0 for none): its items
// are strings (entry names) and references (widgets); exclude is its Include/Exclude bit.
#pragma once
#include <cstdint>

struct ZPAcroForm;
struct ZPDoc;
struct ZPFormValue;
struct ZPObj;
struct ZPPage;

// Whether an item of list names the record: a string equal to its full or its own (else
// inherited) name, or a reference to its widget's object.
int zpFormFieldListed(ZPAcroForm* record, const ZPObj* list, int32_t count);
// The same for many records: the list's names and widget objects gathered once (NULL without
// memory), each record then looked up in it.
struct ZPFormFieldSet;
ZPFormFieldSet* zpFormFieldSetCreate(const ZPObj* list, int32_t count);
int zpFormFieldSetHas(const ZPFormFieldSet* set, ZPAcroForm* record);
void zpFormFieldSetFree(ZPFormFieldSet* set);

// The entries of the page's records, in the order of the page's field list (tag "zpPageExtractFormToFDF
// FormVals"; caller frees with zpFormValuesFree). With a list, a record is taken when listed (not
// listed with exclude); without one, every record when exclude is set (push buttons only with
// includeButtons) and none when it is clear. A radio group gives one entry. 0 with the entries (NULL
// and 0 for none), or the error.
int zpFormValuesCollect(ZPPage* page, int32_t exclude, const ZPObj* list, int32_t count, int32_t includeButtons,
                        ZPFormValue** entries, int32_t* entryCount);

// The form data of every page in page order: format 1 FDF, 2 XFDF, anything else query text (tag
// "zpDoctExtractFormToFDF retBuff"; caller frees). NULL with the error.
char* zpDoctExtractFormToFDF(ZPDoc* doc, int32_t format, int32_t exclude, const ZPObj* list, int32_t count,
                             int32_t includeButtons);
// The query text of the fields, push buttons included (caller frees). NULL with the error.
char* zpDocExtractFormToQuery(ZPDoc* doc, int32_t exclude, const ZPObj* list, int32_t count);
// The form data written to the file at path (replaced). 0 or the error; no file is written when the
// data could not be made.
int zpDocExtractFormToFile(ZPDoc* doc, const char* path, int32_t format, int32_t exclude, const ZPObj* list,
                           int32_t count, int32_t includeButtons);

// Reads an FDF or XFDF file and sets the fields it names; *changed is 1 when a field was set.
// 0 or the error; a failed write stops the import with the fields set before it kept.
int zpDocImportForm(ZPDoc* doc, const char* path, int32_t* changed);
// Applies imported entries to the records of every page; *set is the number of entries that changed
// at least one record (NULL: not wanted). Entries naming no record, and values a field already
// has, write nothing. A radio button's field takes the imported state as its V whether the widget
// is a field of its own or a kid. 0 or the error.
int zpDocImportFormValues(ZPDoc* doc, const ZPFormValue* entries, int32_t count, int32_t* set);
