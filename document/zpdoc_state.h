// The working state of a document: kept page records, modified state, autosave files and the
// document's temporary files.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDoc;
struct ZPPage;

// Keeps a page record (deleted or imported) until the document closes. 0 or 4.
int zpDocKeepDeletedPage(ZPDoc* doc, ZPPage* page);
// Gives back every kept page record and empties the list.
void zpDocFreeDeletedPages(ZPDoc* doc);

struct ZPSaveOptions;

enum { ZPDOC_AUTOSAVE_PATH_SIZE = 512 };

// ---- Modified state and modes ------------------------------------------------------------------
// Suspends (on 1) or resumes change marking; the previous value.
int zpDocSetIgnoreChanges(ZPDoc* doc, int on);
// 1 when any page has unsaved edits (each page is taken in turn to look).
int zpDocHasEditedPages(ZPDoc* doc);
// Clears the edit count of every loaded page and the modified flag (after a save).
void zpDocClearEdited(ZPDoc* doc);
int zpDocShowsChanges(ZPDoc* doc);
int zpDocSetShowChanges(ZPDoc* doc, int reserved, int value);
int zpDocSetOutputMode(ZPDoc* doc, int on);
int zpDocInOutputMode(ZPDoc* doc);
int zpDocSetIncrementalSign(ZPDoc* doc, int on);
int zpDocGetIncrementalSign(ZPDoc* doc);

// ---- Autosave ----------------------------------------------------------------------------------
// The autosave path of a document path: "<base> (autosave).<ext>" in the per-user data folder
// (beside the document when that folder cannot be had). out holds ZPDOC_AUTOSAVE_PATH_SIZE bytes.
// 0, or 24 for a NULL argument, 1 when the result does not fit.
int zpDocMakeAutosavePath(char* out, const char* path);
// Stores an explicit autosave path (at most 511 bytes; longer: error 1, nothing stored).
int zpDocSetAutosaveName(ZPDoc* doc, const char* path);
// Writes the document to its autosave path (the explicit one, else the one derived from path, else
// from the document's path), leaving its encryption state as it was. The save's result.
int zpDocAutosave(ZPDoc* doc, const char* path, int option1, ZPSaveOptions* options);
// 1 when the autosave file of path exists and is newer than path; out (may be NULL) receives the
// autosave path.
int zpDocAutosaveIsNewer(char* out, const char* path);
// Deletes the explicit autosave path, else the one derived from path; the result of the deletion.
int zpDocDeleteAutosave(ZPDoc* doc, const char* path);

// ---- Temporary files ---------------------------------------------------------------------------
// A new empty temporary file (the engine's temporary-file service) registered with the document;
// its path goes to out (size bytes). 0 or an error code.
int zpDocCreateTempFile(ZPDoc* doc, char* out, size_t size);
int zpDocIsTempFile(ZPDoc* doc, const char* path);
// Unregisters the first entry with that path (the file stays).
void zpDocRemoveTempFile(ZPDoc* doc, const char* path);
// Deletes every registered file that exists; the list is kept.
void zpDocDeleteTempFiles(ZPDoc* doc);

// ---- Grid and galley ids -----------------------------------------------------------------------
void zpDocSetGrid(ZPDoc* doc, float spacing, int32_t divisions);
// The grid spacing (72 for a NULL document, divisions not written).
float zpDocGetGrid(ZPDoc* doc, int32_t* divisions);
int zpDocGetShowGrid(ZPDoc* doc);
void zpDocSetShowGrid(ZPDoc* doc, int on);
int zpDocGetShowGuides(ZPDoc* doc);
void zpDocSetShowGuides(ZPDoc* doc, int on);
int zpDocGetSnapToGrid(ZPDoc* doc);
void zpDocSetSnapToGrid(ZPDoc* doc, int on);
int32_t zpDocNewGalleyId(ZPDoc* doc);
void zpDocGetMaxGalleyIds(ZPDoc* doc, int32_t* atLoad, int32_t* current);

// ---- Kept source documents and structure flags -------------------------------------------------
// Keeps an opened source document (closed with doc); one with the path of a kept one is not added.
// 0 or 4.
int zpDocAddSourceDoc(ZPDoc* doc, ZPDoc* source);
// The kept document with exactly that path; NULL when none.
ZPDoc* zpDocFindSourceDoc(ZPDoc* doc, const char* path);
void zpDocCloseSourceDocs(ZPDoc* doc);
int zpDocStructureWasInvalidated(ZPDoc* doc);
// Clearing the flag while it was set records the invalidation.
void zpDocSetStructureValid(ZPDoc* doc, int valid);
