// The document's functions: creation and lifetime, catalog and trailer, the Info dictionary, the
// page map's size and records and the change state. They take the document first, tolerate a NULL
// document (doing nothing and answering 0 or NULL) and answer 0 or an error code. The record itself
// (document/zpdoc.h) is needed only by code that reads its fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pdf/zpfile.h"
#include "pdf/zpfobject.h"
#include "runtime/dvktypes.h"

struct ZPDict;
struct ZPDoc;
struct ZPObj;
struct ZPPage;
struct ZPParseContext;
struct ZPSelect;
struct ZPStream;

// A part's memory, zeroed, for the accessor of a record made without the layers' hooks (by a test).
// A part is a few dozen bytes that a caller could not do without, so this never gives NULL: the
// process stops when memory runs out.
void* zpDocMakePart(size_t size, const char* what);

// ---- Creation and lifetime ---------------------------------------------------------------------
// Opens a PDF file (UTF-8 path; NULL: the path of the last opened file). NULL on failure, with the
// error of the failing step recorded; DVK_ERR_MISMATCH when a password is needed.
ZPDoc* zpDocOpen(const char* path);
// Whether the file reads as a PDF, whatever its name: "%PDF-" within its first kilobyte, as the
// reader accepts it after junk.
bool zpIsPdfFile(const char* path);
// A bare empty document: catalog with an empty Pages tree, and an Info dictionary.
ZPDoc* zpDocCreate();
// The load sequence over a record whose pool and parse context exist (used by zpDocOpen).
int zpDocLoad(ZPDoc* doc, const char* path);
// Frees everything; NULL is ignored.
void zpDocClose(ZPDoc* doc);
// 1 when the file opens (it is closed again at once); 0 otherwise, with the error cleared.
int zpDocCanOpen(const char* path);
void zpDocResetParseContext(ZPDoc* doc);
// The header check on the document's file feed: sets junkOffset and version; 0 or 14.
int zpDocCheckHeader(ZPDoc* doc);

// ---- Catalog and trailer accessors -------------------------------------------------------------
ZPDict* zpDocGetCatalog(ZPDoc* doc);
// The catalog value loaded again through the Root reference.
ZPObj* zpDocGetRootObj(ZPDoc* doc);
const char* zpDocGetPath(ZPDoc* doc);
float zpDocGetVersion(ZPDoc* doc);
ZPStream* zpDocGetMetadata(ZPDoc* doc);
// The Encrypt dictionary named by the cross-reference table; NULL when not encrypted.
ZPDict* zpDocGetEncryptDict(ZPDoc* doc);
int zpDocIsLinearized(ZPDoc* doc);
int zpDocIsMarked(ZPDoc* doc);
int zpDocHasFormFields(ZPDoc* doc);
int zpDocHasJavaScript(ZPDoc* doc);
void zpDocRemovePerms(ZPDoc* doc);
ZPSelect* zpDocGetSelect(ZPDoc* doc);
// Pages from the Pages tree: 1 when /Pages is a page, /Count when present and not negative, else
// 0; -1 when there is no Pages tree at all.
int32_t zpDocGetPageCount(ZPDoc* doc);
int zpDocSetPageCount(ZPDoc* doc, int32_t n);
// Runs text through the interpreter and pops a result of the given kind into result.
int zpDocEvalString(ZPDoc* doc, ZPParseContext* context, ZPObj* result, const char* text, int type);

// ---- Info dictionary ---------------------------------------------------------------------------
// The Info value (a dictionary value), created empty when the file has none.
ZPObj* zpDocGetInfoDict(ZPDoc* doc);
// New 16-bit text of a string entry (caller frees); NULL when missing; "(Unknown)" without Info.
ichar* zpDocGetInfoString(ZPDoc* doc, const char* key);
int zpDocSetInfoStrings(ZPDoc* doc, const ichar* title, const ichar* subject, const ichar* author,
                        const ichar* keywords);
int zpDocResetInfo(ZPDoc* doc, const char* creator, const ichar* author);
int32_t zpDocGetDocumentId(ZPDoc* doc);
// A string value under key in the pool of the dictionary's document; NULL text: nothing, 0.
int zpDictSetString(ZPDict* dict, const char* key, const char* text);
// UTF-16 big-endian with its byte-order mark.
int zpDictSetIString(ZPDict* dict, const char* key, const ichar* text);

// ---- Change state ------------------------------------------------------------------------------
void zpDocSetModified(ZPDoc* doc);
int zpDocIsModified(ZPDoc* doc);
int zpDocIgnoresChanges(ZPDoc* doc);
// Whether the editor structure saved in the file is valid.
int zpDocStructureIsValid(ZPDoc* doc);
// Whether the document was repaired as it was read: its cross-reference data rebuilt by scanning
// the file, or its pages gathered from the page objects because the page tree gave none. 0 for a
// NULL document.
int zpDocWasRepaired(ZPDoc* doc);
// Registers a temporary file (copied path) to be deleted when the document closes. 0 or 4.
int zpDocAddTempFile(ZPDoc* doc, const char* path);

// ---- Page map ----------------------------------------------------------------------------------
// Entries of the page map (the pages the document shows), which may differ from the Pages tree's
// /Count (zpDocGetPageCount); 0 for a NULL document.
int32_t zpDocPageMapCount(ZPDoc* doc);
// The loaded record of the page at index, NULL when it is not loaded or index is outside the map.
ZPPage* zpDocLoadedPage(ZPDoc* doc, int32_t index);
