// Illustration areas, ruling lines and image boxes: what the page's drawings tell the analysis.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKDoc;
struct DVKPage;
struct ZPPath;

enum { DVK_ILLUS_MAX_POINTS = 199 };

// A ruling line; vertical rules top end first, horizontal rules left end first. Allocated from the
// page's text pool and freed with it.
struct DVKRule {
  ZPPoint a;
  ZPPoint b;
  uint8_t removed;
  DVKRule* next;
};

// Work record of a walk over the page's paths.
struct DVKPathCollector {
  ZPPoint points[DVK_ILLUS_MAX_POINTS];
  int32_t pointCount;
  ZPPoint current;
  int32_t started;
  DVKPage* page;
  DVKDoc* doc;
  ZPRect* clipBox;
};

// An illustration box of the page (tag "Box Item").
struct DVKIllusBox {
  ZPRect box;
  uint8_t merged;
  DVKIllusBox* next;
};

// Pushes an illustration box on the page's list; NULL with error 4.
DVKIllusBox* illusBoxAdd(DVKPage* page, const ZPRect* box);
// Frees the page's illustration boxes.
void illusBoxesFree(DVKPage* page);

// The whole step. 0 or an error code; a page too complex to walk keeps the rules found so far,
// gets no render zone and still gives 0.
int illusScanPage(DVKPage* page);
// Walks the display list. 0, or 19 when the walk gave up.
int illusWalkPage(DVKPage* page);
int illusCollectPathSegments(DVKPathCollector* collector, ZPPath* path);
void illusFlushPath(DVKPathCollector* collector);
int illusAddRectPath(DVKPathCollector* collector, const ZPRect* box);
// Add a rule segment unless a close duplicate exists. 0 or an error code.
int ruleAddVertical(DVKPathCollector* collector, ZPPoint a, ZPPoint b);
int ruleAddHorizontal(DVKPathCollector* collector, ZPPoint a, ZPPoint b);
void illusDropSharedSegments(DVKPage* page);
// 1 when a horizontal rule lies between two points.
int ruleHorizontalBetween(DVKPage* page, ZPPoint a, ZPPoint b);
// Drawings into illustration boxes, and image boxes into render zones. 0 or an error code.
int illusPathBox(ZPPath* path, DVKPage* page);
int illusMergeBoxes(DVKPage* page);
int illusDropBoxesIn(DVKPage* page, const ZPRect* box);
int imageBoxesAdd(DVKPage* page);
// Drops the illustration boxes that image boxes cover.
void imageBoxesClearIllus(DVKPage* page);
