// The working state of a document: kept page records, modified state, autosave files and the
// document's temporary files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "runtime/dvktypes.h"
#include "runtime/quad.h"

struct ZPDoc;
struct ZPPage;
struct ZPStoredFonts;
struct ZPFontListEntry;
struct DVKBuffer;

// Keeps a page record (deleted or imported) until the document closes. 0 or 4.
int zpDocKeepDeletedPage(ZPDoc* doc, ZPPage* page);
// Takes a kept page record off the list again (a deleted page brought back into the page map); the
// page then lives as any page of the map does.
void zpDocTakeBackDeletedPage(ZPDoc* doc, ZPPage* page);
// Gives back every kept page record and empties the list.
void zpDocFreeDeletedPages(ZPDoc* doc);
// Whether the page is one the document keeps after its deletion: releasing it then never frees it
// (the document frees it at close), whatever references others gave back.
int zpDocHoldsDeletedPage(const ZPDoc* doc, const ZPPage* page);

struct ZPSaveOptions;

enum { ZPDOC_AUTOSAVE_PATH_SIZE = 512 };

// ---- Modified state and modes ------------------------------------------------------------------
// The document's change state, a part of it made on first use (zpDocChanges, never NULL for a
// document).
struct ZPDocChanges {
  uint16_t changeNumber;
  uint16_t modified;
  int16_t showChanges1;
  int16_t showChanges2;
  uint8_t ignoreChanges;
  int32_t structureValid;           // the editor structure saved in the file is valid
  int32_t structureInvalidated;     // it was invalidated since loading
};
ZPDocChanges* zpDocChanges(ZPDoc* doc);
// Suspends (on 1) or resumes change marking; the previous value.
int zpDocSetIgnoreChanges(ZPDoc* doc, int on);
// 1 when any page has unsaved edits (each page is taken in turn to look).
int zpDocHasEditedPages(ZPDoc* doc);
// Clears the edit count of every loaded page and the modified flag (after a save).
void zpDocClearEdited(ZPDoc* doc);
int zpDocShowsChanges(ZPDoc* doc);
int zpDocSetShowChanges(ZPDoc* doc, int reserved, int value);
// 1 when the document shows changes and a character whose change id is changeId lies in the
// marked range: a change (id not 0) above the first show-changes word and at most the second, both
// read as unsigned 16-bit ids (the view's 100000 keeps its low 16 bits, which mark every id the
// document has given so far).
int zpDocMarksChange(ZPDoc* doc, uint16_t changeId);
int zpDocSetOutputMode(ZPDoc* doc, int on);
int zpDocInOutputMode(ZPDoc* doc);
int zpDocSetIncrementalSign(ZPDoc* doc, int on);
int zpDocGetIncrementalSign(ZPDoc* doc);

// ---- Autosave ----------------------------------------------------------------------------------
// The autosave path of a document path: "<base> (autosave).<ext>" in the per-user data folder,
// never a folder other users share. out holds ZPDOC_AUTOSAVE_PATH_SIZE bytes. 0, or
// DVK_ERR_INVALID_ARG for a NULL argument, DVK_ERR_BUFFER_TOO_SMALL when the result does not fit,
// DVK_ERR_CREATE_FAILED when there is no data folder.
int zpDocMakeAutosavePath(char* out, const char* path);
// Stores an explicit autosave path (at most 511 bytes; longer: DVK_ERR_BUFFER_TOO_SMALL, nothing
// stored).
int zpDocSetAutosaveName(ZPDoc* doc, const char* path);
// Writes the document to its autosave path (the explicit one, else the one derived from path, else
// from the document's path), leaving its encryption state as it was. The file is made 0600 and
// exclusively; a link or another user's file at that name is refused (DVK_ERR_CREATE_FAILED).
// The save's result.
int zpDocAutosave(ZPDoc* doc, const char* path, int option1, ZPSaveOptions* options);
// 1 when the autosave file of path exists, holds something and is newer than path; out (may be
// NULL) receives the autosave path. An empty one is the place a first autosave took before a crash
// ended it, never a backup.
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

// ---- Change marking over pages -----------------------------------------------------------------
// Takes every page, parses its contents and counts an edit on it. 0, or the first error of a page
// that cannot be had (the other pages are still marked).
int zpDocMarkAllPagesEdited(ZPDoc* doc);
// Frees the galley lists of the loaded pages and clears every loaded page's edit count.
void zpDocReleaseTextLayout(ZPDoc* doc);

// ---- Page callbacks ----------------------------------------------------------------------------
// Called with the user data and a 0-based page number; non-zero refuses (load) or is an error.
typedef int (*ZPPageCallbackFn)(void* user, int32_t page);
struct ZPPageCallbacks {
  ZPPageCallbackFn loadPage;
  ZPPageCallbackFn releasePage;
  ZPPageCallbackFn releasePageCompletely;
  void* user;
};
// Stores a copy of the record (NULL forgets it); the copy belongs to the document. 0 or 4.
int zpDocSetPageCallback(ZPDoc* doc, const ZPPageCallbacks* callbacks);
// The document's copy, NULL when none.
ZPPageCallbacks* zpDocGetPageCallback(ZPDoc* doc);

// ---- Text-layout and rendering bookkeeping -----------------------------------------------------
struct ZPTextGalley;
struct ZPVisual;
void zpDocSetEditChar(ZPDoc* doc, ZPVisual* visual, int32_t index);
ZPVisual* zpDocGetEditChar(ZPDoc* doc, int32_t* index);
int32_t zpDocGetLayoutGeneration(ZPDoc* doc);
struct ZPTagInfo* zpDocGetTagInfo(ZPDoc* doc);
// Copies the quad space of page index (loaded for the call); nothing for an index out of range.
void zpDocGetPageQuadSpace(ZPDoc* doc, int32_t index, DVKQuadSpace* out);
// Closes a C file; 0 or EOF as fclose.
int dvkFClose(FILE* file);
