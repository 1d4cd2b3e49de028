// Galley chains (a galley and the galleys that continue it) and the reading order of galleys.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKGalley;
struct DVKPage;
struct GalleyInfo;

// Relative position bits of galleyRelPos (A, B).
enum : int32_t {
  DVK_RELPOS_ABOVE = 1,
  DVK_RELPOS_BELOW = 2,
  DVK_RELPOS_RIGHT = 4,
  DVK_RELPOS_LEFT = 8,
  DVK_RELPOS_INTERSECT = 16,
};

int32_t galleyRelPos(const DVKGalley* a, const DVKGalley* b);
// 1 boxes apart, 2 first line pair overlaps by 1 or more, 3 by less, 4 boxes meet but no lines.
int32_t galleyLineContact(const DVKGalley* a, const DVKGalley* b);
int galleyInSameColumn(const DVKGalley* a, const DVKGalley* b);
// Reading order for sorting (negative, 0, positive).
int galleyCompareOrder(const DVKGalley* a, const DVKGalley* b);
// galleyCompareOrder over two array elements (DVKGalley**), for shell_sort.
int galleyCompareOrderRef(const void* a, const void* b);
// Sorts an array of galleys into reading order.
void galleysSortReadingOrder(DVKGalley** galleys, int32_t n);
// Link tests.
int galleyCanFollow(const DVKGalley* a, const DVKGalley* b, int32_t* contact);
int galleyCanLink(const DVKGalley* a, const DVKGalley* b);
int galleyStylesDiffer(const DVKGalley* a, const DVKGalley* b, int32_t contact);
int galleyFontsMatch(const DVKGalley* a, const DVKGalley* b);
int galleyChainFits(const DVKGalley* a, const DVKGalley* b);
int galleyFollowsInColumn(const DVKGalley* a, const DVKGalley* b, int strict);
// Links galleys that follow each other in creation order. 0 or an error code.
int galleyLinkNeighbours(GalleyInfo* info);
// Rebuilds the chain heads. 0 or 4.
int identifyGalleyChains(DVKPage* page);
// Merges galley i + 1 into galley i. 0 or an error code.
int galleyMerge(DVKPage* page, int32_t i);
// New arrays of galleys cut by a vertical line, or inside a rectangle; count into *n; NULL with
// error 4 (or with *n 0 when there are none).
DVKGalley** galleysThruVLine(DVKPage* page, float x, int32_t zone, int32_t* n);
DVKGalley** galleysInRect(DVKPage* page, const ZPRect* rect, int32_t* n);
// The column analysis: 1 for a single-column page.
int pageColumnCount(DVKPage* page);
// Chain galleys down columns, join side-by-side chains, number galleys in order boxes, give
// parentless body galleys a parent. 0 or an error code.
int galleyLinkColumns(GalleyInfo* info);
int galleyChainColumns(DVKPage* page);
int pageApplyOrderBoxes(DVKPage* page);
int galleyAttachBodyGalleys(DVKPage* page);
// Union of the boxes of a galley and its children.
void galleyChainBox(const DVKGalley* galley, ZPRect* box);
// 1 when following the chain from galley comes back to a galley already met.
int galleyHasCircularLink(const DVKGalley* galley);
