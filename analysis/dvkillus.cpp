/*
 * Finds ruled lines and illustrations among a page's drawings. illusScanPage drives the work:
 * illusWalkPage visits the visuals and hands each path to illusPathBox, which collects boxes of
 * curved drawings, and to illusCollectPathSegments, whose callbacks gather points until
 * illusFlushPath turns them into rules or rectangles. The boxes are then merged, cleared where
 * they touch the user's image boxes and turned into render zones, and the image boxes get their
 * own zones last. Illustration boxes are single allocations listed on the page; rules live in the
 * page's text pool.
 */
#include "analysis/dvkillus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "analysis/dvkpage.h"
#include "analysis/dvktextscan.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "annots/dvkannot.h"
#include "analysis/dvkrenderzone.h"
#include "annots/dvkannot.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "analysis/runway.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkprogress.h"
#include "runtime/quad.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

// The page's list owns the new box, which goes in at the head. Zeroed memory leaves its merged
// mark clear, as illusMergeBoxes needs. On failure the error is raised and the list is unchanged.
DVKIllusBox* illusBoxAdd(DVKPage* page, const ZPRect* box) {
  if (!page || !box) return nullptr;
  auto* item = static_cast<DVKIllusBox*>(dvkCalloc(sizeof(DVKIllusBox), "Box Item"));
  if (!item) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Box Item"));
    return nullptr;
  }
  item->box = *box;
  item->next = page->illusBoxes;
  page->illusBoxes = item;
  page->illusBoxCount++;
  return item;
}

void illusBoxesFree(DVKPage* page) {
  if (!page) return;
  while (DVKIllusBox* item = page->illusBoxes) {
    page->illusBoxes = item->next;
    free(item);
  }
  page->illusBoxCount = 0;
}

// ---- The walk -------------------------------------------------------------------------------

namespace {

// Two coordinates are near within 10 points; two points are close within 2 points both ways.
constexpr float kNear = 10.0f;
constexpr float kClose = 2.0f;
// Nesting deeper than the content stream's group stack cannot come from a page.
constexpr int32_t kMaxGroupDepth = 1024;

bool near(float a, float b) { return std::fabs(a - b) < kNear; }
bool close(ZPPoint a, ZPPoint b) { return std::fabs(a.x - b.x) < kClose && std::fabs(a.y - b.y) < kClose; }

uint32_t pageFeatures(const DVKPage* page) { return page && page->document ? page->document->features : 0; }
uint8_t analysisBits(const DVKPage* page) { return page && page->document ? page->document->analysisFlags : 0; }

Runway* pageRunway(const DVKPage* page) { return page && page->document ? page->document->runway : nullptr; }

// This one limit bounds both the paths walkList visits and the rules addRule keeps. A page without
// a runway gets the default.
int32_t complexityLimit(const DVKPage* page) {
  Runway* runway = pageRunway(page);
  return runway ? runwayGetLimit(runway, RUNWAY_LIMIT_PAGE_COMPLEXITY)
                : runwayDefaultLimit(RUNWAY_LIMIT_PAGE_COMPLEXITY);
}

void mapPoint(const DVKPage* page, ZPPoint* point) {
  if (page && page->quadSpace) dvkQuadSpaceMapPoint(page->quadSpace, point);
}

// The collector of the walk under way, whose clip box illusPathBox reads.
thread_local DVKPathCollector* tActiveCollector = nullptr;

void addPoint(DVKPathCollector* c, ZPPoint point) {
  // A subpath longer than the collector keeps its first points.
  if (c->pointCount < DVK_ILLUS_MAX_POINTS) c->points[c->pointCount++] = point;
}

// The start point is only remembered here. onLine adds it with the first line, so a move that
// draws nothing leaves no point behind.
int onMove(const ZPPoint* point, void* data) {
  auto* c = static_cast<DVKPathCollector*>(data);
  illusFlushPath(c);
  c->current = *point;
  c->started = 1;
  return 1;
}

int onLine(const ZPPoint* point, void* data) {
  auto* c = static_cast<DVKPathCollector*>(data);
  if (c->started) {
    addPoint(c, c->current);
    c->started = 0;
  }
  addPoint(c, *point);
  c->current = *point;
  return 1;
}

// Curves add no points, so they never form rules or rectangles by themselves. Moving current still
// matters: a line that follows a move and a curve starts from the curve's end.
int onCurve(const ZPPoint*, const ZPPoint*, const ZPPoint* end, void* data) {
  static_cast<DVKPathCollector*>(data)->current = *end;
  return 1;
}

int onCurveShort(const ZPPoint*, const ZPPoint* end, void* data) {
  static_cast<DVKPathCollector*>(data)->current = *end;
  return 1;
}

// A rectangle is a subpath of its own: the first flush finishes the points gathered before it, the
// second sends its five closed corners through the same test as a rectangle drawn with lines.
int onRect(const ZPPoint* corner1, const ZPPoint* corner2, void* data) {
  auto* c = static_cast<DVKPathCollector*>(data);
  illusFlushPath(c);
  ZPPoint corners[4] = {*corner1, {corner2->x, corner1->y}, *corner2, {corner1->x, corner2->y}};
  for (const ZPPoint& corner : corners) addPoint(c, corner);
  addPoint(c, corners[0]);
  illusFlushPath(c);
  ZPPoint a = *corner1;
  ZPPoint b = *corner2;
  mapPoint(c->page, &a);
  mapPoint(c->page, &b);
  // A rectangle this thin has normally given its rule already through illusAddRectPath. The second
  // one lies within a point of it, so addRule drops it as a duplicate.
  if (std::fabs(a.x - b.x) < 1 && std::fabs(a.y - b.y) > 25) {
    ruleAddVertical(c, a, b);
  } else if (std::fabs(a.y - b.y) < 1 && std::fabs(a.x - b.x) > 100) {
    ruleAddHorizontal(c, a, b);
  }
  c->current = *corner1;
  return 1;
}

int onClose(void* data, uint32_t) {
  illusFlushPath(static_cast<DVKPathCollector*>(data));
  return 1;
}

// Walks one list (and the groups in it) with the shared counter. 0, or 19 when the count passed
// the limit.
int walkList(DVKPathCollector* c, ZPVisual* first, int32_t* counted, int32_t limit, int32_t depth) {
  const bool illustrations = pageFeatures(c->page) & DVK_FEATURE_ILLUSTRATIONS;
  for (ZPVisual* v = first; v; v = v->next) {
    if (v->removed || zpVisualGetGuideFlags(v)) continue;
    ZPVisual* path = nullptr;
    // A shade group stands for one drawing: its path is the first child of its first child, and
    // the group is not descended into below, so that path is counted once.
    const bool shade = zpVisualIsGroup(v) && zpGroupIsShade(v);
    if (v->type == ZPVISUAL_PATH) {
      path = v;
    } else if (shade) {
      ZPVisual* child = zpGroupGetFirstChild(v);
      ZPVisual* inner = child ? zpGroupGetFirstChild(child) : nullptr;
      if (inner && inner->type == ZPVISUAL_PATH) path = inner;
    }
    if (path) {
      if (illustrations) {
        // The clip comes from v, which for a shade is the group and not the inner path. It is
        // stored through the collector because illusPathBox takes no clip argument, so it must be
        // set before that call.
        ZPRect clip = c->page->cropBox;
        if (ZPVisual* clipPath = zpVisualGetClipPath(v)) {
          clip = clipPath->bbox;
          if (c->page->quadSpace) dvkQuadSpaceMapRect(c->page->quadSpace, &clip);
        }
        *c->clipBox = clip;
        illusPathBox(reinterpret_cast<ZPPath*>(path), c->page);
      }
      illusCollectPathSegments(c, reinterpret_cast<ZPPath*>(path));
      // The count is shared by all nesting levels and tested after the path is handled. With a
      // limit of 3, the fourth path is still collected and then the walk stops.
      if (++*counted > limit) {
        DVKProgress* progress = runwayGetProgress(pageRunway(c->page));
        dvkProgressMessage(progress, 0, "%s", zpGStrTr("Aborting illustration analysis due to page complexity"));
        return DVK_ERR_OUT_OF_RANGE;
      }
    }
    if (!shade && zpVisualIsGroup(v) && depth < kMaxGroupDepth) {
      int result = walkList(c, zpGroupGetFirstChild(v), counted, limit, depth + 1);
      if (result) return result;
    }
  }
  return 0;
}

// The rule list as an array, for the pairwise pass.
std::vector<DVKRule*> ruleArray(DVKPage* page) {
  std::vector<DVKRule*> rules;
  for (DVKRule* r = page->rules; r; r = r->next) rules.push_back(r);
  return rules;
}

// Keeps the page's rules free of near copies. The ends are compared in order, so callers must pass
// them in a fixed direction. With (72,700)-(72,500) present, (73,701)-(73,499) is dropped because
// both ends differ by less than 2 points. Running out of memory also gives 0, with the error
// cleared.
int addRule(DVKPathCollector* c, ZPPoint a, ZPPoint b) {
  DVKPage* page = c->page;
  int32_t count = 0;
  for (DVKRule* r = page->rules; r; r = r->next, count++) {
    if (close(r->a, a) && close(r->b, b)) return 0;
  }
  // A page holds no more rules than drawings it analyses; beyond that the duplicate search and
  // the corner pass would grow without bound on a hostile page.
  if (count >= complexityLimit(page)) return 0;
  if (!page->textPool) {
    page->textPool = dvkChainCreate(DVK_WORD_POOL_BLOCK);
    if (!page->textPool) {
      dvkErrorClear();  // a rule that cannot be had is skipped
      return 0;
    }
  }
  auto* rule = static_cast<DVKRule*>(dvkChainAlloc(page->textPool, sizeof(DVKRule)));
  if (!rule) {
    dvkErrorClear();
    return 0;
  }
  *rule = DVKRule{a, b, 0, page->rules};
  page->rules = rule;
  return 0;
}

// Overlap of two boxes or their gap of at most 14.4 points (0.2 inch).
bool boxesMeetOrNear(const ZPRect& a, const ZPRect& b) {
  return dvkRectIntersects(&a, &b) || dvkRectGap(&a, &b) <= 14.4;
}

}  // namespace

// Boxes left from an earlier scan are freed first, so a repeated call does not mix old and new
// ones. With the full-page render zone feature the walk is skipped and only imageBoxesAdd runs.
int illusScanPage(DVKPage* page) {
  if (!page) return 0;
  illusBoxesFree(page);
  const uint32_t features = pageFeatures(page);
  if (!(features & DVK_FEATURE_FULL_PAGE_RENDER_ZONE)) {
    int walked = illusWalkPage(page);
    if (walked == DVK_ERR_OUT_OF_RANGE) {
      // Too complex: what the walk found so far stays, nothing more is added.
      illusBoxesFree(page);
      return 0;
    }
    if (walked) return walked;
    if (features & DVK_FEATURE_ILLUSTRATIONS) {
      int result = illusMergeBoxes(page);
      if (result) return result;
      // This comes after merging, so a merged box that touches an image box goes as a whole,
      // including parts that began as separate drawings away from it.
      imageBoxesClearIllus(page);
      int32_t guard = 0;
      for (DVKIllusBox* item = page->illusBoxes; item && guard < 1000000; item = item->next, guard++) {
        ZPRect box = item->box;
        dvkRectNormalise(&box);
        // Both sides must exceed 4 points: a box of 200 by 3 gives no render zone.
        if (box.right - box.left > 4 && box.top - box.bottom > 4) {
          // A render zone that cannot be allocated is skipped.
          if (renderZoneAdd(page, &box, 0)) dvkErrorClear();
        }
      }
      illusBoxesFree(page);
    }
  }
  return imageBoxesAdd(page);
}

int illusWalkPage(DVKPage* page) {
  if (!page || !page->corePage) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page->corePage, &status);
  if (status) return status;
  DVKPathCollector collector{};
  ZPRect clip = page->cropBox;
  collector.page = page;
  collector.doc = page->document;
  collector.clipBox = &clip;
  // The collector and its clip are locals of this call, so the thread's pointer must be put back
  // before returning or it would dangle. Saving the outer value also keeps a walk already under
  // way on this thread intact.
  DVKPathCollector* outer = tActiveCollector;
  tActiveCollector = &collector;
  int32_t counted = 0;
  int result = walkList(&collector, first, &counted, complexityLimit(page), 0);
  tActiveCollector = outer;
  return result;
}

// Only paths that paint with a stroke or a fill count. The collector is reused from path to path,
// so its points and start mark are reset before the segments are enumerated.
int illusCollectPathSegments(DVKPathCollector* collector, ZPPath* path) {
  if (!collector || !path) return 0;
  const ZPVisual* v = &path->header;
  if (zpVisualIsClipOnlyPath(v)) return 0;
  if (!zpPathIsStroked(v, 0) && !zpPathUsesFillColour(v)) return 0;
  ZPPathOps ops{};
  ops.move = onMove;
  ops.line = onLine;
  ops.curve = onCurve;
  ops.curveY = onCurveShort;
  ops.curveV = onCurveShort;
  ops.twoPoint = onCurveShort;
  ops.rectangle = onRect;
  ops.close = onClose;
  collector->pointCount = 0;
  collector->started = 0;
  zpPathEnumLimited(v, &ops, collector, ZP_PATH_DISPLAY_SEGMENT_LIMIT);
  // An open path ends without a close, so its last subpath is still waiting in the collector.
  illusFlushPath(collector);
  return 0;
}

// Judges the gathered points by their number: four or five may be a rectangle, two may be a rule,
// and other counts are discarded. The points are cleared in each case, so flushing again with
// nothing gathered does no harm.
void illusFlushPath(DVKPathCollector* c) {
  if (!c) return;
  const ZPPoint* p = c->points;
  // The fifth point is normally the first one repeated, and only the first four are tested.
  // Corners (100,100), (300,102), (300,200), (100,200) pass, since each neighbouring pair agrees
  // in x or y within 10 points.
  if (c->pointCount == 4 || c->pointCount == 5) {
    // Axis-parallel in either corner order: each pair of consecutive corners shares x or y.
    bool rect = true;
    for (int i = 0; i < 4 && rect; i++) {
      const ZPPoint& a = p[i];
      const ZPPoint& b = p[(i + 1) % 4];
      rect = near(a.x, b.x) || near(a.y, b.y);
    }
    if (rect) {
      ZPRect box{p[0].y, p[0].x, p[0].y, p[0].x};
      for (int i = 1; i < 4; i++) dvkRectExtend(&p[i], &box);
      illusAddRectPath(c, &box);
    }
  } else if (c->pointCount == 2) {
    ZPPoint a = p[0];
    ZPPoint b = p[1];
    mapPoint(c->page, &a);
    mapPoint(c->page, &b);
    // Lengths are measured after mapping into the page's space. A line from (50,400) to (53,300)
    // is vertical and 100 long, so it is kept; a diagonal, or a line under 10 points both ways,
    // matches neither branch.
    if (near(a.x, b.x) && !near(a.y, b.y)) {
      if (std::fabs(a.y - b.y) > 25) ruleAddVertical(c, a, b);
    } else if (near(a.y, b.y) && !near(a.x, b.x)) {
      if (std::fabs(a.x - b.x) > 100) ruleAddHorizontal(c, a, b);
    }
  }
  c->pointCount = 0;
}

// A thin rectangle is often a drawn line, so it becomes a rule along its left or top edge: 2 wide
// and 300 high gives a vertical rule. Apart from that, any rectangle meeting the crop box may
// become a synthetic zone, thin ones included.
int illusAddRectPath(DVKPathCollector* c, const ZPRect* box) {
  if (!c || !box || !c->page) return 0;
  ZPRect mapped = *box;
  if (c->page->quadSpace) dvkQuadSpaceMapRect(c->page->quadSpace, &mapped);
  dvkRectNormalise(&mapped);
  const float width = mapped.right - mapped.left;
  const float height = mapped.top - mapped.bottom;
  if (width < 3.5f && height > 25) {
    ruleAddVertical(c, ZPPoint{mapped.left, mapped.top}, ZPPoint{mapped.left, mapped.bottom});
  } else if (height < 3.5f && width > 100) {
    ruleAddHorizontal(c, ZPPoint{mapped.left, mapped.top}, ZPPoint{mapped.right, mapped.top});
  }
  if ((analysisBits(c->page) & 1) && dvkRectIntersects(&mapped, &c->page->cropBox)) {
    // A null result counts as failure only when an error code is set; otherwise there is simply no
    // zone.
    if (!zoneAddSynthetic(c->page, &mapped, 1)) {
      int code = dvkErrorGetCode();
      if (code) return code;
    }
  }
  return 0;
}

// Does nothing unless the document's analysis flags ask for vertical rules. The upper end is put
// first, so a line drawn upwards and the same line drawn downwards compare equal in addRule.
// ruleAddHorizontal does the same with the left end.
int ruleAddVertical(DVKPathCollector* c, ZPPoint a, ZPPoint b) {
  if (!c || !c->page || !(analysisBits(c->page) & 2)) return 0;
  if (b.y > a.y) std::swap(a, b);
  return addRule(c, a, b);
}

int ruleAddHorizontal(DVKPathCollector* c, ZPPoint a, ZPPoint b) {
  if (!c || !c->page || !(analysisBits(c->page) & 4)) return 0;
  if (b.x < a.x) std::swap(a, b);
  return addRule(c, a, b);
}

// Removes rules that meet at a corner, as the sides of a frame do, and keeps those that continue
// each other. (100,700)-(100,500) and (100,500)-(300,500) share an end but neither one x nor one
// y, so both go. Two pieces of one straight line agree in x or y and stay.
void illusDropSharedSegments(DVKPage* page) {
  if (!page) return;
  std::vector<DVKRule*> rules = ruleArray(page);
  const size_t n = rules.size();
  for (size_t i = 0; i < n; i++) {
    for (size_t j = i + 1; j < n; j++) {
      DVKRule* s = rules[i];
      DVKRule* t = rules[j];
      const ZPPoint ends[4] = {s->a, s->b, t->a, t->b};
      if (!(close(ends[0], ends[2]) || close(ends[0], ends[3]) || close(ends[1], ends[2]) || close(ends[1], ends[3])))
        continue;
      bool sameX = true;
      bool sameY = true;
      for (const ZPPoint& e : ends) {
        sameX = sameX && near(e.x, s->a.x);
        sameY = sameY && near(e.y, s->a.y);
      }
      // Rules are only marked here, so one already marked can still take its other neighbours with
      // it. Unlinking waits until every pair has been compared.
      if (!sameX && !sameY) s->removed = t->removed = 1;
    }
  }
  DVKRule** link = &page->rules;
  while (*link) {
    if ((*link)->removed) {
      *link = (*link)->next;  // pool memory: freed with the pool
    } else {
      link = &(*link)->next;
    }
  }
}

// The rule must span the whole width between the points, and its height is read from its first
// end. For (100,700) and (300,600), a rule at y 650 from 90 to 310 gives 1, while one from 120 to
// 310 does not.
int ruleHorizontalBetween(DVKPage* page, ZPPoint a, ZPPoint b) {
  if (!page) return 0;
  const float low = std::min(a.y, b.y);
  const float high = std::max(a.y, b.y);
  const float left = std::min(a.x, b.x);
  const float right = std::max(a.x, b.x);
  for (DVKRule* r = page->rules; r; r = r->next) {
    const float y = r->a.y;
    const float x0 = std::min(r->a.x, r->b.x);
    const float x1 = std::max(r->a.x, r->b.x);
    if (y >= low && y <= high && x0 <= left && x1 >= right) return 1;
  }
  return 0;
}

// Adds a box only for a path with more than one curve or with the curved result set, so plain
// straight-line drawings give none. The box is cut to the clip first and must then lie within the
// crop box.
int illusPathBox(ZPPath* path, DVKPage* page) {
  if (!path || !page) return 0;
  switch (zpPathGetPaintType(&path->header)) {
    case 1: case 3: case 5: case 6: case 15: break;
    default: return 0;
  }
  ZPRect box{};
  int32_t curves = 0;
  int32_t curved = 0;
  int result = pathStats(path, &box, nullptr, &curves, nullptr, &curved, nullptr);
  if (result) return result;
  if (page->quadSpace) dvkQuadSpaceMapRect(page->quadSpace, &box);
  dvkRectNormalise(&box);
  // The walk's clip applies only when the active collector belongs to this page; a call made
  // outside such a walk falls back to the crop box.
  ZPRect clip = tActiveCollector && tActiveCollector->page == page ? *tActiveCollector->clipBox : page->cropBox;
  ZPRect clipped;
  if (!dvkRectIntersect(&clipped, &box, &clip)) return 0;
  const bool meetsCrop = dvkRectIntersects(&clipped, &page->cropBox);
  const bool within = dvkRectWithin(&clipped, &page->cropBox, 0);
  if ((within || !meetsCrop) && (curves > 1 || curved) && meetsCrop) {
    if (!illusBoxAdd(page, &clipped)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return 0;
}

// Growth can bring further boxes into reach. Side by side, boxes spanning x 0 to 100 and 110 to
// 200 merge over a gap of 10; one starting at 214 is then 14 away and joins too, though it was 114
// from the first.
int illusMergeBoxes(DVKPage* page) {
  if (!page) return 0;
  // Boxes only grow, so merging any two near boxes until none are near has one outcome. Each box
  // absorbs every box near it, scanning again after each growth; a box it finishes with is near no
  // other, so one pass over the list reaches that outcome in quadratic time.
  for (DVKIllusBox* a = page->illusBoxes; a; a = a->next) {
    if (a->merged) continue;
    for (bool grew = true; grew;) {
      grew = false;
      for (DVKIllusBox* b = page->illusBoxes; b; b = b->next) {
        if (b == a || b->merged || !boxesMeetOrNear(a->box, b->box)) continue;
        dvkRectUnion(&a->box, &a->box, &b->box);
        // The absorbed box is marked, not freed, because the outer loop may still have to step
        // over it. The sweep below frees it and leaves the count alone, since it is lowered here.
        b->merged = 1;
        page->illusBoxCount--;
        grew = true;
      }
    }
  }
  DVKIllusBox** link = &page->illusBoxes;
  while (*link) {
    DVKIllusBox* item = *link;
    if (item->merged) {
      *link = item->next;
      free(item);
    } else {
      link = &item->next;
    }
  }
  return 0;
}

// Touching is enough: a box that only partly overlaps the given one is removed whole.
int illusDropBoxesIn(DVKPage* page, const ZPRect* box) {
  if (!page || !box) return 0;
  DVKIllusBox** link = &page->illusBoxes;
  while (*link) {
    DVKIllusBox* item = *link;
    if (dvkRectIntersects(&item->box, box)) {
      *link = item->next;
      free(item);
      page->illusBoxCount--;
    } else {
      link = &item->next;
    }
  }
  return 0;
}

namespace {

// Calls visit with the box (page record order) of each user-drawn image box of the page until it
// returns false.
template <typename Visit>
void forEachImageBox(DVKPage* page, Visit visit) {
  DVKDoc* doc = page->document;
  if (!doc) return;
  const int32_t pageCount = static_cast<int32_t>(doc->pageCount);
  DVKAnnot* first = nullptr;
  DVKAnnot* from = doc->itemList;
  for (int32_t guard = 0; guard < 1000000; guard++) {
    ZPRect box;
    DVKAnnot* found = dvkAnnotListFind(from, DVK_ANNOT_KIND_IMAGE_BOX, page->pageIndex, pageCount, &box, nullptr);
    // The search ends when nothing is found or when it comes back to the first box, which would
    // otherwise be visited again.
    if (!found || found == first) return;
    if (!first) first = found;
    if (!visit(box)) return;
    from = dvkAnnotGetNext(found);
  }
}

// Tells whether image boxes need mapping: not without a quad space, nor when its mapper is the
// flip.
bool quadSpaceIsStandard(const DVKPage* page) {
  return page->quadSpace && page->quadSpace->quadMapper != dvkQuadMapFlip;
}

}  // namespace

int imageBoxesAdd(DVKPage* page) {
  if (!page) return 0;
  const bool fullPage = pageFeatures(page) & DVK_FEATURE_FULL_PAGE_RENDER_ZONE;
  int result = 0;
  forEachImageBox(page, [&](ZPRect box) {
    // An empty box stands for the whole page. It is replaced before mapping, so the media box goes
    // through the same conversion as a drawn box.
    if (dvkRectIsEmpty(&box)) {
      box = page->mediaBox;
    }
    if (quadSpaceIsStandard(page)) dvkQuadSpaceMapRect(page->quadSpace, &box);
    if (renderZoneAdd(page, &box, DVK_RENDER_ZONE_USER_BOX)) dvkErrorClear();  // skipped
    // With the full-page feature the visit stops after the first image box, so at most one such
    // zone is added.
    return !fullPage;
  });
  return result;
}

// Boxes are mapped as in imageBoxesAdd, so they are compared in the space the illustration boxes
// were collected in.
void imageBoxesClearIllus(DVKPage* page) {
  if (!page) return;
  forEachImageBox(page, [&](ZPRect box) {
    if (quadSpaceIsStandard(page)) dvkQuadSpaceMapRect(page->quadSpace, &box);
    illusDropBoxesIn(page, &box);
    return true;
  });
}
