// Article threads in export: a thread's beads gathered into the run context's display list and
// written with the style's thread markup, and the look-ups the export by threads needs.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKImage;
struct DVKStyle;
struct ZPDict;
struct ZPDoc;

// Gathers every bead of the thread into the run's display list (font statistics of its pages
// first). 0 or the failing code.
int dvkDocGatherThread(DVKDoc* doc, ZPDict* thread);
// The font statistics of every page that holds a bead of the thread, re-sorted.
int dvkDocGatherThreadStats(DVKDoc* doc, ZPDict* thread);
int dvkDocThreadStats(DVKDoc* doc, int32_t index);
// Writes the thread through the style: its thread markup around the gathered items. 0, 19 "Doc
// has only %d threads" for an index outside the document's threads, or the failing code.
int dvkDocExportThread(DVKDoc* doc, DVKStyle* style, int32_t index);
// Gathers the thread and returns its pictures (a new array, free()) in display-list order; they
// stay in the run's display list and their pages stay open until the caller empties the list and
// frees the pages. NULL with count 0 when it has none (nothing recorded), or with the error: 19
// "Doc has only %d threads" for a bad index, 4 when memory runs out, or the gathering's code.
DVKImage** dvkDocGetThreadImages(DVKDoc* doc, int32_t index, int32_t* count);
// The indexes of the threads whose first bead lies on the 0-based page (a new array, free()); NULL
// with count 0 when none.
int32_t* dvkDocThreadsStartingOnPage(DVKDoc* doc, int32_t page, int32_t* count);
// The page of the thread's first bead; -1 when it has none.
int32_t zpDocGetThreadFirstPage(ZPDoc* doc, int32_t index);
// The thread information entry key ("Title", "Subject", "Author", "Keywords") into buffer (398
// characters and the terminator); its length, 0 when absent (19 recorded for a bad index).
int32_t dvkDocGetThreadInfo(DVKDoc* doc, int32_t index, ichar* buffer, const char* key);
int32_t dvkDocGetThreadTitle(DVKDoc* doc, int32_t index, ichar* buffer);
