// Form actions: the actions push buttons carry in their widget's A (SubmitForm, ImportData,
// ResetForm, Hide), read and run for the widget layer, built for the button property pages, and the
// field lists those pages show. JavaScript actions are recognised (zpAcroFormGetActionType) and
// never run.
//
// The engine makes the data of a submit (text or a temporary file) and gives the URL; the window
// sends it. An import reads only the file the action names, resolved against the document's own
// folder: a name that is absolute or climbs out of that folder ("..") is refused, and no other
// folder is searched. The names, URLs and file names written into actions are PDF strings the
// writer escapes: names as text strings, a URL with its bytes outside printable ASCII
// percent-encoded, so that it stays the 7-bit string readers expect.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPAcroForm;
struct ZPDict;
struct ZPDoc;
struct ZPObj;
struct ZPPage;

enum { ZPFIELDLIST_NAME_SIZE = 512 };

// Flags bits of SubmitForm and ResetForm actions.
enum : uint32_t {
  ZPACTION_EXCLUDE = 1,
  ZPACTION_EXPORT_FORMAT = 4,
  ZPACTION_XFDF = 32,
  ZPACTION_SUBMIT_PDF = 256,
};

// Submit formats as the interfaces number them.
enum : int32_t {
  ZPSUBMIT_FDF = 1,
  ZPSUBMIT_XFDF = 2,
  ZPSUBMIT_HTML = 3,
  ZPSUBMIT_PDF = 4,
};

// One entry of a field list.
struct ZPFieldListEntry {
  char name[ZPFIELDLIST_NAME_SIZE];  // UTF-8, at most 511 bytes, cut at a whole character
  uint32_t widgetRef;                // packed reference of the widget; 0 when the entry names a field only
  int32_t inherited;                 // 1 when the name came from the field chain (the record has no T)
};

// One field a hide action changed.
struct ZPHideTarget {
  ZPAcroForm* record;
  int32_t hide;  // 1 hidden, 0 shown
};

// ---- Running actions -------------------------------------------------------------------------
// Writes the form data the widget's SubmitForm action covers (format 1 FDF, 2 XFDF, else HTML query
// text) to the file at path. 0; DVK_ERR_DOES_NOT_EXIST "No Action dict in form for
// zpExtractFormToFile" without an action; else the error.
int zpExtractFormToFile(ZPDoc* doc, ZPAcroForm* record, const char* path, int32_t format);
// The same into a new temporary file, deleted when the document closes: its path (caller frees),
// or NULL with the error.
char* zpAcroFormExtractSubmitToTempFile(ZPDoc* doc, ZPAcroForm* record, int32_t format);
// The HTML query text of the fields the widget's action covers (caller frees); NULL without an
// action or on failure.
char* zpAcroFormGetSubmitQuery(ZPDoc* doc, ZPAcroForm* record);
// Imports the form data file of the widget's ImportData action (see above for where it is looked
// for); *changed is 1 when a field value changed. 0, or DVK_ERR_DOES_NOT_EXIST "File Spec missing
// for Import Action" / "Cannot open file for Import Action", or the import's error.
int zpAcroFormExecuteImportAction(ZPDoc* doc, ZPAcroForm* record, int32_t* changed);
// Resets the fields the widget's ResetForm action covers on every page. 0, DVK_ERR_TYPE_CHECK
// "Wrong action type for reset action", or the first error of a field (the others are still reset).
int zpAcroFormExecuteResetAction(ZPDoc* doc, ZPAcroForm* record);
// Runs the widget's Hide action chain (through Next) on the page's records: a new array of the
// records changed (free with free) and *count; NULL when an action of the chain has no T, or with
// *count 0 when no target is on the page. A target string names the records of that full name (else
// the first record of that name, zpPageFindFieldByName), a dictionary the records of that widget or
// of the field it is. Hiding sets a widget's Hidden flag; showing clears Hidden and NoView (a
// widget hidden by either stays hidden otherwise); the other flags are kept.
ZPHideTarget* zpAcroFormExecuteHideAction(ZPPage* page, ZPAcroForm* record, int32_t* count);

// ---- Single fields ---------------------------------------------------------------------------
// Sets the field back to its default value (DV, inherited; none removes the value, a button goes
// Off) and re-reads the record's value; push buttons are left alone. The record is dirty after. 0
// or the error of zpAcroFormSetValue.
int zpAcroFormResetField(ZPPage* page, ZPAcroForm* record);
// The first record of the page whose own name, else inherited T, equals name; NULL.
ZPAcroForm* zpPageFindFieldByName(ZPPage* page, const char* name);

// ---- Field lists -----------------------------------------------------------------------------
// Every record of every page (push buttons only with includeButtons), sorted by name byte by byte
// (records of one name in page order). A new array (free with free) and *count; NULL and 0 for no
// document, no pages or no fields.
ZPFieldListEntry* zpAcroFormGetDocResetWidgetArray(ZPDoc* doc, int32_t* count, int includeButtons);
// One entry per string (its text) or reference (its object) of the Fields of the widget's action
// when the action is of the kind (ZPFIELD_ACTION_*); *exclude is the Include/Exclude bit of its
// Flags. NULL when the kind differs, or Fields is missing or empty.
ZPFieldListEntry* zpAcroFormGetResetWidgetArray(ZPAcroForm* record, int32_t* count, int32_t* exclude, int32_t kind);
ZPFieldListEntry* zpAcroFormGetSubmitFieldList(ZPAcroForm* record, int32_t* count, int32_t* exclude);
ZPFieldListEntry* zpAcroFormGetResetFieldList(ZPAcroForm* record, int32_t* count, int32_t* exclude);

// ---- Building actions ------------------------------------------------------------------------
// Each makes a new indirect action dictionary, puts A (a reference to it) into the widget in place
// of any action it had, and sets the record's action and kind. names (only their names are read)
// lists the fields covered; NULL or count 0: every field. 0, DVK_ERR_INVALID_ARG for no document or
// record (and for a submit without URL: "url invalid for add Submit Action"), or the error.
int zpAcroFormAddResetAction(ZPDoc* doc, ZPAcroForm* record, const ZPFieldListEntry* names, int32_t count);
int zpAcroFormAddImportAction(ZPDoc* doc, ZPAcroForm* record, const char* fileName);
int zpAcroFormAddSubmitAction(ZPDoc* doc, ZPAcroForm* record, int32_t format, const char* url,
                              const ZPFieldListEntry* names, int32_t count);
// Removes A from the widget; the record then has no action. 0 or DVK_ERR_INVALID_ARG.
int zpAcroFormRemoveAction(ZPDoc* doc, ZPAcroForm* record);
// Writes the action's Fields: with names, an array of them as text strings and the Include/Exclude
// bit cleared; without, an empty array and the bit set (every field). 0 or the error.
int zpActionSetFields(ZPDoc* doc, ZPDict* action, const ZPFieldListEntry* names, int32_t count);

// ---- Reading actions -------------------------------------------------------------------------
// 0 when the action is no SubmitForm; else 4 with SubmitPDF in Flags, else 2 with XFDF, else 3 with
// ExportFormat, else 1.
int32_t zpAcroFormGetSubmitFormat(ZPAcroForm* record);
// The URL string of the SubmitForm action's file specification (a dictionary's F, or a string F);
// NULL when absent or not SubmitForm.
ZPObj* zpAcroFormGetSubmitURLObj(ZPAcroForm* record);
ichar* zpAcroFormGetSubmitURLIchar(ZPAcroForm* record);  // new text; NULL
char* zpAcroFormGetSubmitURLChar(ZPAcroForm* record);    // new UTF-8 text; NULL
// The file name of the ImportData action (its file specification's F, else UF) as new UTF-8 text;
// NULL when absent or not ImportData.
char* zpAcroFormGetImportFile(ZPAcroForm* record);
