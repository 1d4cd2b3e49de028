// Text tables and vertical text gaps of a page's display list.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct ZPPage;
struct ZPVisual;

// A member of an alignment group.
struct ZPAlignMember {
  ZPPoint point;
  ZPVisual* text;
};

// Work record of zpPageComputeTables (in a chained pool of 16384-byte blocks).
struct ZPAlignGroup {
  ZPPoint reference;
  float angle;                  // degrees
  ZPAlignMember* members;
  int32_t memberCount;
  int32_t number;
};

// Work record of zpPageFindTextGaps.
struct ZPTextGap {
  ZPVisual* text;
  ZPQuad quad;
  int32_t merged;               // 1 at creation
  float avgCharWidth;
  float angle;                  // degrees, the text's
};

// Finds the text tables of a parsed page (skipped above the page-complexity limit). 0 or an error.
int zpPageComputeTables(ZPPage* page);
// Finds the vertical gaps between text of a parsed page. 0 or an error code.
int zpPageFindTextGaps(ZPPage* page);
// Appends one gap segment to the page's list (nothing when a point is missing or memory runs out).
void pageAddGapLine(ZPPage* page, const ZPPoint* from, const ZPPoint* to);
// Merges the gap records (ZPTextGap) of the buffer; the number left (compacted to the front).
int32_t mergeAdjacentGaps(ZPPage* page, DVKBuffer* gaps);
// 1 when a text visual covers more than 1 percent of quad (both seen upright at angle degrees).
int gapIsBlocked(ZPPage* page, const ZPQuad* quad, float angle);
// New array of a group's members (tag "getVCharArray"); NULL on failure.
ZPAlignMember* getVCharArray(const ZPAlignGroup* group);
