// The editor's private dictionary of a document (the catalog entry "Pallex") and the change log
// kept in it: one record per editing period with the user's name and the pages edited.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPPage;

// Size of the text buffers the change-log display functions write (terminator included).
enum { ZPDOC_CHANGE_TEXT_SIZE = 200 };

// ---- Private dictionary ------------------------------------------------------------------------
// The private dictionary, created when missing; NULL for a NULL document, no catalog, or a failure.
ZPDict* zpDocGetPrivateDict(ZPDoc* doc);
int zpDocHasPrivateDict(ZPDoc* doc);
// Stores an 8-bit text as a string under key; a NULL argument does nothing. 0 or an error code.
int zpDocSetPrivateString(ZPDoc* doc, const char* key, const char* text);
// New copy (caller frees) of the string under key, a new empty text when missing; NULL for NULL
// arguments.
char* zpDocGetPrivateString(ZPDoc* doc, const char* key);
// Copies "DocUid" into the document's uid and returns it; NULL when empty.
const char* zpDocLoadDocUid(ZPDoc* doc);
void zpDocRemoveDocUid(ZPDoc* doc);
int32_t zpDocLoadTargetLang(ZPDoc* doc);
int zpDocHasAutoTrans(ZPDoc* doc);
int zpDocLockingAllowed(ZPDoc* doc);
int zpDocSetLockingAllowed(ZPDoc* doc, int allowed);
int zpDocSetDisplayUnits(ZPDoc* doc, const char* units);
int zpDocSaveGridSettings(ZPDoc* doc);
void zpDocLoadGridSettings(ZPDoc* doc);

// ---- Change log --------------------------------------------------------------------------------
ZPArray* zpDocGetChangeLog(ZPDoc* doc);
int32_t zpDocGetNextChangeNum(ZPDoc* doc);
// Records this editing period's edited pages in its change record. 0 or an error code.
int zpDocAddChangeInfo(ZPDoc* doc);
// zpDocAddChangeInfo for page alone (when edited), at the cost of the record and not of the page
// count: for a caller that records each page as it writes it. 0 or an error code.
int zpDocAddPageChangeInfo(ZPDoc* doc, ZPPage* page);
// Merges the document's edited pages with the sorted 0-based list and stores "Pages" of record.
int zpDocSetChangePages(ZPDoc* doc, ZPDict* record, const int32_t* pages, int32_t count);
// New array (caller frees; NULL when empty) of the 0-based pages of a "Pages" text.
int32_t* makeArrayFromChangeList(const char* text, int32_t* count);
// For the change-log dialog: entry index of a change list. Buffers hold ZPDOC_CHANGE_TEXT_SIZE
// bytes; an entry or key that is missing gives an empty text.
ZPObj* zpDocGetChangeRecordValue(ZPArray* list, int32_t index, const char* key);
char* zpDocGetChangePagesText(char* buffer, ZPArray* list, int32_t index);
char* zpDocGetChangeUser(char* buffer, ZPArray* list, int32_t index);
char* zpDocGetChangeDate(char* buffer, ZPArray* list, int32_t index);
