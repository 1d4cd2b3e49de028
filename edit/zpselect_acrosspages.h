// Repeating the selected objects of one page onto other pages at the same place ("Clone Across
// Pages"), or deleting from other pages whatever lies where the selected objects lie ("Delete
// Across Pages").
#pragma once
#include <cstdint>

struct DVKProgress;
struct ZPRect;
struct ZPDoc;
struct ZPSelect;

// The pages of first .. last (1-based, inclusive) that pass restriction: 0 every page, 1 the odd
// pages only, 2 the even pages only. The number affected: the whole run for no restriction,
// otherwise half of it, plus one when both ends are odd (odd pages) or both are even (even pages).
int32_t zpAcrossPagesCount(int32_t first, int32_t last, int restriction);
// Whether page number n (1-based) passes restriction.
bool zpAcrossPagesPasses(int32_t n, int restriction);

enum : int {
  ZPACROSS_CLONE = 0,
  ZPACROSS_DELETE = 1,
};

// The run over pages (0-based indexes, count of them) with the selection of page source: in
// ZPACROSS_CLONE mode each page gets a copy of the selected objects where they stand on source
// (with deleteFirst, after the objects lying in their places were deleted from it; without it the
// source page, when listed, gets a second copy); in ZPACROSS_DELETE mode the objects lying in the
// places of the selected ones are deleted from each page. One undo step labelled label covers the
// run. The progress (may be NULL) gets "Cloning to page N" or "Deleting from page N" before each
// page; a cancel there stops the run after the pages done so far (DVK_ERR_CANCEL). With nothing
// selected nothing is copied or deleted. *done (may be NULL) counts the pages changed or visited.
// Afterwards the selection is empty. 0 or the first error, which ends the run.
// A run in batches (options not NULL) goes on over documents read again between its batches, so it
// takes what it needs of the source from options rather than from the selection.
struct ZPAcrossBatch;
int zpSelectAcrossPages(ZPDoc* doc, ZPSelect* select, int32_t source, const int32_t* pages, int32_t count, int mode,
                        int deleteFirst, const char16_t* label, DVKProgress* progress, int32_t* done,
                        const ZPAcrossBatch* batch = nullptr);

// One batch of a run over more pages than undo keeps: no undo step is made; in ZPACROSS_CLONE mode
// the batch's first paste reads clipboardFile (the source's selection written by zpSelectCopy) and
// the objects it put there are the copy of its later pastes; places (placeCount of them) are where
// the source's selected objects lie, for deleting before the paste or in ZPACROSS_DELETE mode.
struct ZPAcrossBatch {
  const char* clipboardFile;
  const ZPRect* places;
  int32_t placeCount;
};
// Where the selected objects of page source lie (slightly enlarged, so that a copy standing exactly
// where its original stood counts as inside): *count of them in a malloc'd array (NULL with none).
ZPRect* zpSelectAcrossPlaces(ZPSelect* select, int32_t source, int32_t* count);
