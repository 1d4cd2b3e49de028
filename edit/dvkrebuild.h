// Rebuilding text boxes from drawn characters: the page analysis made into lines and boxes again
// for one run of the display list only (edit/zpgather.h gathers the run).
#pragma once
#include <cstdint>

struct DVKPage;
struct ZPGatherRun;
struct ZPVisual;

// Makes the run's characters the text lines and boxes of their own. The analysis runs over a
// display list cut to the run, with the page's other boxes set aside, so the rest of the page, its
// lines and the undo records that name them stay as they are; then the list is put together again
// with what the run became in its place. The document's split-line and collapsed-space features and
// its saved-structure flag are off for the build (and back after it); the analysis page is
// invalidated first. Every box made gets an undo record (kind 18) and every other visual left of
// the run a text-line record that takes it off again, so that undoing the open group gives the
// page before the gathering; all of them are forgotten with the page's other text-line records.
// The lines made stay current (no edit count), so the next preparation for editing keeps them. made (may be NULL): the first text group of what the run became, NULL when none;
// boxCount (may be NULL): the number of boxes made.
// 0 or the error; the list is put together again on every path, with its records.
int dvkPageRebuildRun(DVKPage* page, const ZPGatherRun* run, ZPVisual** made, int32_t* boxCount);
