// Article threads of a document: the catalog's Threads array, each thread a ring of bead
// dictionaries (N next, V previous, T the thread, P the page, R the rectangle), its first bead F
// and its information dictionary I. Failures are recorded (dvkErrorSet) and their code returned,
// or NULL. Every walk of a ring is bounded: a file whose ring never comes back to its first bead
// is walked only up to kZpMaxBeads beads.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPDoc;
struct ZPPage;

constexpr int32_t kZpMaxBeads = 100000;

// A new indirect thread dictionary appended to the catalog's Threads (made when missing).
ZPDict* zpDocAddThread(ZPDoc* doc);
// The thread at index of Threads, or NULL (19 outside the array).
ZPDict* zpDocGetThread(ZPDoc* doc, int32_t index);
// The index of the thread in Threads; -1 when it is not there.
int32_t zpDocGetThreadIndex(ZPDoc* doc, ZPDict* thread);
// Takes the thread out of Threads (its beads stay as unreferenced objects, and the pages' B
// arrays lose them). 0, or 19 for an index outside Threads.
int zpDocDeleteThread(ZPDoc* doc, int32_t index);
// A new bead of the thread on the 0-based page with the rectangle (page points), alone in its
// ring (N and V itself) and listed in the page's B array; the thread is not changed. NULL on
// failure (19 "Bad page number for bead").
ZPDict* zpBeadCreate(ZPDoc* doc, ZPDict* thread, int32_t page, const ZPRect* rect);
// A new bead (zpBeadCreate) entered into the thread after `after` (NULL: at the end, after the
// last bead; the first bead of an empty thread becomes its F). The new bead, or NULL.
ZPDict* zpThreadInsertBead(ZPDoc* doc, ZPDict* thread, ZPDict* after, int32_t page, const ZPRect* rect);
// zpThreadInsertBead at the end of the thread.
ZPDict* zpThreadAddBead(ZPDoc* doc, ZPDict* thread, int32_t page, const ZPRect* rect);
// The page's B array takes a reference to the bead (B made when missing). 0 or the error code.
int zpPageAddBead(ZPPage* page, ZPDict* bead);
// The entry of the page dictionary's B that refers to the bead goes; none matching leaves B
// alone. 0.
int zpPageRemoveBead(ZPDict* pageDict, ZPDict* bead);
// I with Title "Untitled". 0 or the error code (DVK_ERR_INVALID_ARG without a document or thread).
int zpThreadSetDefaultInfo(ZPDoc* doc, ZPDict* thread);
ZPDict* zpThreadGetFirstBead(ZPDict* thread);
// The number of beads of the ring (bounded), and the bead at index (NULL outside).
int32_t zpThreadGetBeadCount(ZPDict* thread);
ZPDict* zpThreadGetBead(ZPDict* thread, int32_t index);
ZPDict* zpBeadGetThread(ZPDict* bead);
ZPDict* zpBeadGetNext(ZPDict* bead);
// The page (taken: zpPageRelease it) of the first bead from this one along the ring that has a P;
// NULL with 26 "Page ref missing from document" when that page is not the document's, 34 "No
// Page reference in article" when no bead of the ring has one.
ZPPage* zpBeadGetPage(ZPDoc* doc, ZPDict* bead);
// The 0-based page of the bead's P; -1 when it names no page of the document.
int32_t zpBeadGetPageIndex(ZPDoc* doc, ZPDict* bead);
// Whether two dictionaries are the same object (or both NULL).
bool zpDictSame(const ZPDict* a, const ZPDict* b);
// Takes the bead out of its thread's ring and out of its page's B array; the thread's F moves on
// when the bead was first. The bead that followed it (the first when it was last), or NULL: 12
// "Thread must have at least 1 bead" for the thread's only bead, 3 for a bead not in its thread.
ZPDict* zpBeadDelete(ZPDoc* doc, ZPDict* bead);
// Removes the beads first..last (0-based, inclusive) of the thread. 0, 19 for a range outside the
// thread, or 12 when the range covers every bead (the thread is deleted as a whole instead).
int zpThreadDeleteBeadRange(ZPDoc* doc, ZPDict* thread, int32_t first, int32_t last);
// Removes the thread's beads on the 0-based pages firstPage..lastPage; when none is left the
// thread is deleted. 0 (also when no bead lies there), or the error code.
int zpThreadDeleteBeadsOnPages(ZPDoc* doc, ZPDict* thread, int32_t firstPage, int32_t lastPage);

// The text of the entry key ("Title", "Subject", "Author", "Keywords") of the thread's I, cut to
// size - 1 units and terminated, in out. Its length, or -1 (out empty) when the thread has no I or
// I no such text entry.
int32_t zpThreadGetiInfo(ZPDict* thread, const char* key, ichar* out, int32_t size);
// Stores text under key in the thread's I (made when missing) as UTF-16BE with its mark, so that
// every reader takes it as the same characters. 0 or the error code.
int zpThreadSetInfo(ZPDoc* doc, ZPDict* thread, const char* key, const ichar* text);
// Appends to the thread a copy of the bead's rectangle on every page after the bead's page up to
// and including the 0-based lastPage, in page order; a lastPage at or before the bead's page adds
// nothing. A page that cannot be taken ends the copying with its error (the copies made stay).
// 0 or the error code.
int zpThreadAddBeadsToPages(ZPDoc* doc, ZPDict* thread, ZPDict* bead, int32_t lastPage);
// The 0-based index of the bead in the thread's ring (bounded walk); -1 when it is not there.
int32_t zpBeadGetIndex(ZPDict* thread, ZPDict* bead);
