// Read-only questions about the selection (what it holds, where it lies, what scale, rotation and
// skew its one object carries, what to redraw) and the page look-ups of redaction and images.
// Nothing here changes the page or the selection: rectangles are normalised on copies.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "content/zpgroup.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zppattern.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "content/zpvisual_style.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "text/zptlgalley.h"

namespace {

// The recursive walks below give up at this depth, each in its own way: anyLeaf finds nothing,
// imageTextMembers and LineWalk refuse the whole selection, and visualScale reports no scale.
constexpr int kMaxDepth = ZP_GROUP_STACK_SIZE;
// Bounds the flat page walk, so that a list linked in a circle still ends.
constexpr int64_t kMaxSteps = int64_t(1) << 28;


// Null slots do not count: slots holding null, A, null give A. Several visuals and none both give
// NULL.
ZPVisual* single(ZPSelect* select) {
  std::vector<ZPVisual*> v = zpSelectHeldVisuals(select);
  return v.size() == 1 ? v[0] : nullptr;
}

// A failed look-up can leave an error behind; callers for whom the page is optional clear it
// themselves.
ZPPage* loaded(ZPSelect* select, int32_t pageNum) {
  return select && select->doc ? zpDocGetLoadedPage(select->doc, pageNum) : nullptr;
}

ZPRect normalisedBox(ZPVisual* v) {
  ZPRect box = zpVisualGetBBox(v);
  dvkRectNormalise(&box);
  return box;
}

// The box grown by half the line width on every side.
ZPRect refreshBox(ZPVisual* v) {
  // With a box from 10 to 20 and a line width of 4, each side moves out by 2, giving 8 to 22. The
  // stroke is painted on both sides of the path, so redrawing the bare box would leave its outer
  // half behind.
  ZPRect box = normalisedBox(v);
  float width = zpVisualGetLineWidth(v);
  if (width != 0) dvkRectGrow(&box, width / 2, width / 2);
  return box;
}

// Depth-first search that stops at the first match. fn is asked about every child met, groups
// included; enter decides only whether a group's own children are looked at.
template <typename Fn>
bool anyLeaf(ZPVisual* g, Fn&& fn, bool (*enter)(ZPVisual*), int depth = 0) {
  if (depth >= kMaxDepth) return false;
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next) {
    if (fn(c)) return true;
    if (zpVisualIsGroup(c) && enter(c) && anyLeaf(c, fn, enter, depth + 1)) return true;
  }
  return false;
}

// The group kinds opened in search of stroked paths. Arrow groups are among them, which imageGroup
// leaves out; strokes in any other kind do not count.
bool strokeGroup(ZPVisual* g) {
  uint8_t k = zpGroupGetKind(g);
  return k == ZPGROUP_SELECT || k == ZPGROUP_CLIP || k == ZPGROUP_FORM || k == ZPGROUP_ARROWS;
}

bool isStrokedPath(ZPVisual* v) { return v->type == ZPVISUAL_PATH && zpVisualIsStroked(v); }

bool imageGroup(ZPVisual* g) {
  uint8_t k = zpGroupGetKind(g);
  return k == ZPGROUP_SELECT || k == ZPGROUP_CLIP || k == ZPGROUP_FORM;
}

// Members an image-and-text selection may hold: images, galleys, borders, clipping or unpainted
// paths, and groups of them.
bool imageTextMembers(ZPVisual* g, int* image, int* text, int depth) {
  // Sets the flags as it goes and returns false at the first member that does not belong, so after
  // a refusal the flags tell only what was met before it.
  if (depth >= kMaxDepth) return false;
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next) {
    if (zpVisualIsImage(c)) {
      *image = 1;
    } else if (zpVisualIsGroup(c) && zpGroupIsText(c)) {
      *text = 1;
    } else if (zpVisualIsGroup(c)) {
      // A border group is accepted without looking inside, as its painted paths would otherwise
      // refuse the selection.
      if (zpGroupGetKind(c) != ZPGROUP_BORDER && !imageTextMembers(c, image, text, depth + 1)) return false;
    } else if (!zpVisualIsClipPath(c) && !zpVisualIsUnpaintedPath(c)) {
      return false;
    }
  }
  return true;
}

// Every path met is a stroked two-point line of the direction, each on the coordinate of the one
// before it within 1 unit.
struct LineWalk {
  // One walker is used for a whole selection; have and last carry the position of the previous
  // line from one visual to the next, across group borders.
  bool horizontal;
  bool have = false;
  float last = 0;
  bool path(ZPVisual* v) {
    if (v->type != ZPVISUAL_PATH || !zpVisualIsStroked(v)) return false;
    ZPPoint a{}, b{};
    if (!zpPathGetLineEnds(v, &a, &b)) return false;
    // Both values are the coordinate that must stay constant: y for a horizontal line, x for a
    // vertical one. Ends (0, 100) and (50, 100) give 100 and 100, which passes as horizontal; a
    // difference of 0.0005 or more fails.
    float along = horizontal ? a.y : a.x;
    float across = horizontal ? b.y : b.x;
    if (std::fabs(along - across) >= 5e-4f) return false;
    // Compared with the line before, not the first one: lines at 100, 100.8 and 101.6 pass, while
    // 100 followed by 101.5 fails.
    if (have && std::fabs(along - last) > 1) return false;
    have = true;
    last = along;
    return true;
  }
  bool list(ZPVisual* v, int depth) {
    if (depth >= kMaxDepth) return false;
    for (; v; v = v->next)
      if (zpVisualIsGroup(v) ? !list(zpGroupGetFirstChild(v), depth + 1) : !path(v)) return false;
    return true;
  }
};

int isLine(ZPSelect* select, bool horizontal) {
  std::vector<ZPVisual*> all = zpSelectHeldVisuals(select);
  if (all.empty()) return 0;
  LineWalk walk{horizontal};
  for (ZPVisual* v : all) {
    // The walk stops at the first visual that does not fit. Depth starts at 1 because the held
    // group is itself the first level.
    if (zpVisualIsGroup(v) ? !walk.list(zpGroupGetFirstChild(v), 1) : !walk.path(v)) return 0;
  }
  return 1;
}

bool hasPaint(ZPVisual* v) {
  // Text always counts as painted. A path needs a fill or a stroke and must not be a guide;
  // anything else counts only as a group with a painted leaf.
  if (v->type == ZPVISUAL_TEXT) return true;
  if (v->type == ZPVISUAL_PATH) return !zpVisualGetGuideFlags(v) && (zpVisualIsFilled(v) || zpVisualIsStroked(v));
  return zpVisualIsGroup(v) && zpGroupHasPaintedLeaf(v);
}

// Combines a scale into the common one: the first sets both axes, an axis that differs later by
// 0.0005 or more becomes 1.
struct CommonScale {
  // The axes are judged separately: adding (2, 2) and then (2, 3) leaves x at 2 and makes y 1. An
  // axis set back to 1 stays there, because a later difference only sets 1 again.
  bool have = false;
  float x = 1, y = 1;
  void add(float sx, float sy) {
    if (!have) {
      x = sx;
      y = sy;
      have = true;
      return;
    }
    if (std::fabs(sx - x) >= 5e-4f) x = 1;
    if (std::fabs(sy - y) >= 5e-4f) y = 1;
  }
};

// Returns 1 when the visual has a scale to report, and 0 when it is not selectable or holds
// nothing that has one. The outputs are 1 from the start, so they are usable either way.
int visualScale(ZPVisual* v, float* sx, float* sy, int depth) {
  *sx = *sy = 1;
  if (!v || !zpVisualIsSelectable(v)) return 0;
  switch (v->type) {
    case ZPVISUAL_TEXT: return 1;
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE: {
      // What an edit did: the image's matrix over the one it was placed with.
      auto* image = reinterpret_cast<ZPImageVisual*>(v);
      // With a current scale of 200 and a placed scale of 100 the result is 2. If the placed scale
      // is 0 on an axis, the current scale is returned undivided for it.
      float cx = 1, cy = 1, px = 0, py = 0;
      zpMatrixGetScale(&cx, &cy, &image->image.matrix);
      zpMatrixGetScale(&px, &py, &image->placedMatrix);
      *sx = px != 0 ? cx / px : cx;
      *sy = py != 0 ? cy / py : cy;
      return 1;
    }
    case ZPVISUAL_PATH: zpMatrixGetScale(sx, sy, &reinterpret_cast<ZPPath*>(v)->editMatrix); return 1;
    default: break;
  }
  if (!zpVisualIsGroup(v)) return 0;
  if (zpGroupIsText(v)) return 1;
  // A form group answers with its own matrix and its members are not asked; this test has to come
  // before the loop over children.
  if (zpVisualIsFormGroup(v)) {
    zpMatrixGetScale(sx, sy, zpGroupGetMatrix(v));
    return 1;
  }
  if (depth >= kMaxDepth) return 0;
  CommonScale common;
  for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = c->next) {
    float x = 1, y = 1;
    // Members without a scale are left out and do not break the agreement. An image scaled by 2
    // beside a text group gives 1, since the text group reports 1.
    if (visualScale(c, &x, &y, depth + 1)) common.add(x, y);
  }
  *sx = common.x;
  *sy = common.y;
  return common.have ? 1 : 0;
}

// Visits the page in walk order, passing over removed visuals, until fn returns false. A missing
// list simply means no visits; the status is not passed on.
template <typename Fn>
void walkPage(ZPPage* page, Fn&& fn) {
  int status = 0;
  int64_t steps = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && steps < kMaxSteps; v = zpVisualWalkNext(v), steps++)
    if (!zpVisualIsRemoved(v) && !fn(v)) return;
}

ZPVisual** toArray(const std::vector<ZPVisual*>& list, int32_t* count, const char* tag) {
  // An empty list and a failed allocation look the same to the caller: NULL with a count of 0.
  // Otherwise the caller owns the new array, though not the visuals it points to.
  if (count) *count = 0;
  if (list.empty()) return nullptr;
  auto* out = static_cast<ZPVisual**>(dvkMalloc(list.size() * sizeof(ZPVisual*), tag));
  if (!out) return nullptr;
  std::memcpy(out, list.data(), list.size() * sizeof(ZPVisual*));
  if (count) *count = static_cast<int32_t>(list.size());
  return out;
}

}  // namespace

// ---- State tests ------------------------------------------------------------------------------

int zpSelectHasStroked(ZPSelect* select) {
  // Asks each held visual directly and does not open groups itself, as zpSelectHasStrokedPath
  // does.
  for (ZPVisual* v : zpSelectHeldVisuals(select))
    if (zpVisualIsStroked(v)) return 1;
  return 0;
}

int zpSelectHasStrokedPath(ZPSelect* select) {
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    if (isStrokedPath(v)) return 1;
    // The held group must be of an accepted kind as well, since anyLeaf applies the enter test
    // only to groups nested below it.
    if (zpVisualIsGroup(v) && strokeGroup(v) && anyLeaf(v, isStrokedPath, strokeGroup)) return 1;
  }
  return 0;
}

int zpSelectHasGalleys(ZPSelect* select, int textPlusOnly) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  // With textPlusOnly the answer needs every galley to qualify: of three galleys, two matching the
  // narrower count give 0. Without any galley the answer is 0 in both modes.
  int32_t all = zpVisualsCountGalleys(slots, n, 0, nullptr);
  if (all == 0) return 0;
  return !textPlusOnly || zpVisualsCountGalleys(slots, n, 1, nullptr) == all ? 1 : 0;
}

int zpSelectHasGroup(ZPSelect* select) {
  for (ZPVisual* v : zpSelectHeldVisuals(select))
    if (zpVisualIsGroup(v) && zpGroupIsSelectOrForm(v)) return 1;
  return 0;
}

int zpSelectHasClipOnlyPath(ZPSelect* select) {
  for (ZPVisual* v : zpSelectHeldVisuals(select))
    if (zpVisualIsClipOnlyPath(v)) return 1;
  return 0;
}

int zpSelectHasClipped(ZPSelect* select) {
  for (ZPVisual* v : zpSelectHeldVisuals(select))
    if (zpVisualIsClipped(v)) return 1;
  return 0;
}

int zpSelectHasImage(ZPSelect* select, int withPatterns) {
  ZPPage* page = nullptr;
  // The page is needed only for looking up patterns. If it cannot be loaded the error is cleared
  // and the search goes on for real images alone.
  if (withPatterns && select && select->count > 0) {
    page = loaded(select, select->pageNum);
    if (!page) dvkErrorClear();
  }
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    if (zpVisualIsImage(v)) return 1;
    if (zpVisualIsGroup(v) && imageGroup(v) && anyLeaf(v, [](ZPVisual* c) { return zpVisualIsImage(c) != 0; }, imageGroup))
      return 1;
    // Patterns are examined only on paths held directly by the selection, not on those inside
    // groups.
    if (page && v->type == ZPVISUAL_PATH && zpPathHasImagePattern(page, v)) return 1;
  }
  return 0;
}

int zpSelectGetImageTextFlags(ZPSelect* select, int* hasImage, int* hasText) {
  int image = 0, text = 0;
  std::vector<ZPVisual*> all = zpSelectHeldVisuals(select);
  // Starts false for an empty selection, so nothing selected never passes as an image-and-text
  // selection.
  bool every = !all.empty();
  ZPPage* page = every ? loaded(select, select->pageNum) : nullptr;
  if (every && !page) dvkErrorClear();
  for (ZPVisual* v : all) {
    if (zpVisualIsImage(v)) image = 1;
    else if (page && v->type == ZPVISUAL_PATH && zpPathHasImagePattern(page, v)) image = 1;
    else if (!zpVisualIsGroup(v) || !imageTextMembers(v, &image, &text, 0)) every = false;
    // The flags are written even when the answer is 0, and then cover only what came up to the
    // visual that did not fit.
    if (!every) break;
  }
  if (hasImage) *hasImage = image;
  if (hasText) *hasText = text;
  return every ? 1 : 0;
}

int zpSelectIsSingle(ZPSelect* select, int* isGroup) {
  // isGroup is written in every case, with 0 when there is no single visual.
  ZPVisual* v = single(select);
  if (isGroup) *isGroup = v && zpVisualIsObjectGroup(v) ? 1 : 0;
  return v ? 1 : 0;
}

int zpSelectIsSingleNonClip(ZPSelect* select) {
  ZPVisual* v = single(select);
  return v && !zpVisualIsClipPath(v) ? 1 : 0;
}

int zpSelectIsClippedImage(ZPSelect* select) {
  ZPVisual* v = single(select);
  if (!v || zpVisualIsGroup(v) || !zpVisualIsImage(v)) return 0;
  ZPVisual* clip = zpVisualGetClipPath(v);
  ZPVisual* group = clip ? zpVisualGetParent(clip) : nullptr;
  if (!group) return 0;
  // Counts every member of the clip's group that is not an unpainted path. A painted clip path and
  // the image make 2, which is allowed; one more painted member makes 3 and the answer 0. The
  // image must also be the last member.
  int painted = 0;
  ZPVisual* last = nullptr;
  for (ZPVisual* c = zpGroupGetFirstChild(group); c; c = c->next) {
    if (!zpVisualIsUnpaintedPath(c)) painted++;
    last = c;
  }
  return painted <= 2 && last == v ? 1 : 0;
}

int zpSelectCanMakeClip(ZPSelect* select, int32_t pageNum) {
  std::vector<ZPVisual*> all = zpSelectHeldVisuals(select);
  for (ZPVisual* v : all)
    if (v->type == ZPVISUAL_PATH && zpVisualGetGuideFlags(v)) return 0;
  ZPPage* page = loaded(select, pageNum);
  if (!page || all.empty()) return 0;
  // The frontmost: the latest in display order.
  std::unordered_map<const ZPVisual*, int64_t> order;
  // One walk numbers everything on the page, so the place of each selected visual is a look-up
  // instead of a walk of its own.
  int64_t n = 0;
  walkPage(page, [&](ZPVisual* v) {
    order.emplace(v, n++);
    return true;
  });
  ZPVisual* front = nullptr;
  // Starting below 0 lets the very first visual of the page, numbered 0, win. Selected visuals not
  // met on this page have no number and are ignored.
  int64_t best = -1;
  for (ZPVisual* v : all) {
    auto it = order.find(v);
    if (it != order.end() && it->second > best) {
      best = it->second;
      front = v;
    }
  }
  return front && front->type == ZPVISUAL_PATH && !zpVisualIsClipPath(front) ? 1 : 0;
}

int zpSelectIsAtBack(ZPSelect* select, int32_t pageNum) {
  std::vector<ZPVisual*> all = zpSelectHeldVisuals(select);
  // More than one visual gives 0, while an empty selection or a page that cannot be loaded gives
  // 1, as if there were nothing left to send back. zpSelectIsAtFront answers the same way.
  if (all.size() > 1) return 0;
  ZPPage* page = all.empty() ? nullptr : loaded(select, pageNum);
  return !page || zpPageIsFirstObject(page, all[0]) ? 1 : 0;
}

int zpSelectIsAtFront(ZPSelect* select, int32_t pageNum) {
  std::vector<ZPVisual*> all = zpSelectHeldVisuals(select);
  if (all.size() > 1) return 0;
  ZPPage* page = all.empty() ? nullptr : loaded(select, pageNum);
  return !page || zpPageIsLastObject(page, all[0]) ? 1 : 0;
}

int zpSelectIsHorizontalLine(ZPSelect* select) { return isLine(select, true); }
int zpSelectIsVerticalLine(ZPSelect* select) { return isLine(select, false); }

int zpSelectHasPaint(ZPSelect* select, int32_t pageNum) {
  if (!select) return 0;
  // A page that cannot be loaded returns an error code in place of the yes or no, so a non-zero
  // result alone does not prove there is paint.
  if (!loaded(select, pageNum)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  for (ZPVisual* v : zpSelectHeldVisuals(select))
    if (hasPaint(v)) return 1;
  return 0;
}

// ---- Counts and values ------------------------------------------------------------------------

int32_t zpSelectCountMembers(ZPSelect* select, int32_t* groups, int galleyAsOne) {
  int32_t count = 0, objectGroups = 0;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    if (!zpVisualIsObjectGroup(v)) {
      count++;
      continue;
    }
    objectGroups++;
    // An object group counts as its leaves: one path and a group of three leaves give 4, with
    // groups set to 1. With galleyAsOne a text group adds 1, however much text it holds.
    count += galleyAsOne && zpGroupIsText(v) ? 1 : zpGroupCountLeaves(v, 0);
  }
  if (groups) *groups = objectGroups;
  return count;
}

int32_t zpSelectCountImages(ZPSelect* select) {
  int32_t count = 0;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    if (zpVisualIsImage(v)) count++;
    else if (zpVisualIsGroup(v)) zpGroupCollectImages(v, nullptr, &count, 1);
  }
  // Finding no image is an ordinary answer, so an error left by the search is cleared.
  if (count == 0) dvkErrorClear();
  return count;
}

uint32_t zpSelectGetGuideFlags(ZPSelect* select) {
  uint32_t flags = 0;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) flags |= zpVisualGetGuideFlags(v);
  return flags;
}

ZPDict* zpSelectGetCommonLayer(ZPSelect* select, int32_t pageNum) {
  if (!select || select->count <= 0) return nullptr;
  if (!loaded(select, pageNum)) return nullptr;
  int32_t n = 0;
  // The leaf array belongs to this function and is freed below; the layer returned is not part of
  // it.
  ZPVisual** leaves = zpSelectGetLeafArray(select, &n);
  ZPDict* layer = n > 0 ? leaves[0]->ocMembership : nullptr;
  // Layers are compared by pointer, and the loop ends at the first difference. NULL can therefore
  // mean differing layers as well as no layer at all.
  for (int32_t i = 1; i < n && layer; i++)
    if (leaves[i]->ocMembership != layer) layer = nullptr;
  free(leaves);
  return layer;
}

int zpVisualGetScale(ZPVisual* v, float* sx, float* sy) {
  float x = 1, y = 1;
  int rc = visualScale(v, &x, &y, 0);
  if (sx) *sx = x;
  if (sy) *sy = y;
  return rc;
}

// An empty selection or an unloaded page gives 1 on both axes, the same result as scales that
// disagree. Visuals without a scale are left out.
void zpSelectGetCommonScale(ZPSelect* select, int32_t pageNum, float* sx, float* sy) {
  CommonScale common;
  if (select && select->count > 0 && loaded(select, pageNum)) {
    for (ZPVisual* v : zpSelectHeldVisuals(select)) {
      float x = 1, y = 1;
      if (zpVisualGetScale(v, &x, &y)) common.add(x, y);
    }
  }
  if (sx) *sx = common.x;
  if (sy) *sy = common.y;
}

double zpSelectGetRotation(ZPSelect* select) {
  ZPVisual* v = single(select);
  const ZPMatrix* m = v ? zpVisualGetMatrix(v) : nullptr;
  if (!m) return 0;
  double angle = dvkRadToDeg(zpMatrixGetRotation(m));
  // Angles under a thousandth of a degree are rounding noise from the matrix and are returned as
  // exactly 0.
  return std::fabs(angle) < 0.001 ? 0 : angle;
}

double zpSelectGetSkew(ZPSelect* select) {
  ZPVisual* v = single(select);
  const ZPMatrix* m = v ? zpVisualGetMatrix(v) : nullptr;
  if (!m) return 0;
  // Rounded to whole degrees and reduced below 180, so 180 becomes 0. A skew of -0.3 rounds to
  // negative zero, which fmod keeps; adding 0.0 turns it into plain 0.
  return std::fmod(std::round(dvkRadToDeg(zpMatrixGetSkew(m))), 180.0) + 0.0;
}

int zpSelectGetLineEnds(ZPSelect* select, ZPPoint* start, ZPPoint* end) {
  ZPVisual* v = single(select);
  if (!v || zpVisualIsObjectGroup(v) || v->type != ZPVISUAL_PATH) return 0;
  ZPPoint a{}, b{};
  // The ends are read into locals first, so start and end stay untouched when the path is not a
  // line.
  if (!zpPathGetLineEnds(v, &a, &b)) return 0;
  if (start) *start = a;
  if (end) *end = b;
  return 1;
}

// ---- Geometry ---------------------------------------------------------------------------------

ZPRect* zpSelectGetBounds(ZPSelect* select, int32_t pageNum, ZPRect* out) {
  if (!out) return nullptr;
  dvkRectZero(out);
  // NULL tells of an unloaded page; an empty selection on a loaded page returns out, zeroed.
  if (!loaded(select, pageNum)) return nullptr;
  bool first = true;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    ZPRect box = refreshBox(v);
    // The first box is copied, not united with the zeroed out, so the starting value has no part
    // in the bounds.
    if (first) *out = box;
    else dvkRectUnionNonEmpty(out, out, &box);
    first = false;
  }
  return out;
}

ZPRect* zpSelectGetRefreshRectArray(ZPSelect* select, int32_t pageNum, int32_t* count) {
  if (count) *count = 0;
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  if (!select || select->count <= 0 || n == 0 || !loaded(select, pageNum)) return nullptr;
  // Room is made for all slots, null ones included, so count can be smaller than the allocation.
  // The caller owns the array.
  auto* rects = static_cast<ZPRect*>(dvkMalloc(size_t(n) * sizeof(ZPRect), "zpSelectGetRefreshRectArray"));
  if (!rects) return nullptr;
  int32_t filled = 0;
  // Boxes are packed without gaps, so their index does not match the slot index once a null slot
  // has been passed.
  for (int32_t i = 0; i < n; i++)
    if (slots[i]) rects[filled++] = refreshBox(slots[i]);
  if (count) *count = filled;
  return rects;
}

int zpSelectGetBoundingQuad(ZPSelect* select, ZPQuad* out, int32_t* pageNum) {
  // The page used is the one recorded in the selection, and pageNum is an output only. When the
  // answer is 0, neither output is written.
  if (!select || !out || select->count <= 0 || !loaded(select, select->pageNum)) return 0;
  ZPQuad all{};
  bool any = false;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    // Unpainted paths do not widen the quad; a selection of nothing else returns 0.
    if (zpVisualIsUnpaintedPath(v)) continue;
    ZPQuad q = zpVisualGetQuad(v);
    if (!any) all = q;
    else dvkQuadUnion(&all, &all, &q);
    any = true;
  }
  if (!any) return 0;
  *out = all;
  if (pageNum) *pageNum = select->pageNum;
  return 1;
}

// ---- Page look-ups ----------------------------------------------------------------------------

ZPVisual** zpPageGetRedactPathArray(ZPPage* page, int32_t* count) {
  if (count) *count = 0;
  int status = 0;
  // A page without visuals and one whose list fails are both reported as no paths, with the error
  // cleared.
  if (!page || !zpPageGetVisList(page, &status)) {
    dvkErrorClear();
    return nullptr;
  }
  std::vector<ZPVisual*> list;
  walkPage(page, [&](ZPVisual* v) {
    if (v->type == ZPVISUAL_PATH && reinterpret_cast<ZPPath*>(v)->redactMark) list.push_back(v);
    return true;
  });
  return toArray(list, count, "zpPageGetRedactPathArray");
}

ZPVisual** zpPageGetRedactImageArray(ZPPage* page, int32_t* count, ZPVisual** paths, int32_t n) {
  if (count) *count = 0;
  if (!page || !paths || n <= 0) return nullptr;
  std::vector<ZPVisual*> list;
  walkPage(page, [&](ZPVisual* v) {
    if (!zpVisualIsImage(v)) return true;
    ZPRect box = normalisedBox(v);
    // Stops at the first redaction path the image overlaps, so an image under several paths is
    // listed once. Null entries among the paths are skipped.
    for (int32_t i = 0; i < n; i++) {
      if (!paths[i]) continue;
      ZPRect other = normalisedBox(paths[i]);
      if (dvkRectIntersects(&box, &other)) {
        list.push_back(v);
        break;
      }
    }
    return true;
  });
  return toArray(list, count, "zpPageGetRedactImageArray");
}

ZPVisual* zpPageFindImageOver(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return nullptr;
  ZPRect box = normalisedBox(v);
  ZPVisual* found = nullptr;
  walkPage(page, [&](ZPVisual* x) {
    if (!zpVisualIsImage(x)) return true;
    ZPRect other = normalisedBox(x);
    if (dvkRectIntersects(&box, &other)) found = x;
    // Stops at the first overlapping image, which is the bottommost one in painting order.
    return found == nullptr;
  });
  return found;
}

int zpPageHasImageOver(ZPPage* page, ZPVisual* v) { return zpPageFindImageOver(page, v) ? 1 : 0; }

ZPVisual* zpPageFindIntersecting(ZPPage* page, ZPVisual* excluded, const ZPRect* rect, int32_t n,
                                 int (*test)(const ZPVisual* v)) {
  if (!page || !rect || n < 0) return nullptr;
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  ZPVisual* found = nullptr;
  int32_t seen = 0;
  walkPage(page, [&](ZPVisual* v) {
    // Both filters are optional: a null excluded leaves out nothing, and a null test accepts every
    // visual.
    if (v == excluded || (test && !test(v))) return true;
    ZPRect box = normalisedBox(v);
    if (!dvkRectIntersects(&box, &r)) return true;
    // n counts from zero over the visuals that pass all tests: 0 gives the first match and 2 the
    // third. With fewer matches the walk runs out and NULL is returned.
    if (seen++ == n) found = v;
    return found == nullptr;
  });
  return found;
}

void zpPageUnlinkVisuals(ZPPage* page, ZPVisual** visuals, int32_t count) {
  // A null page or array does nothing, and null entries are skipped. The array itself is not
  // altered and stays the caller's.
  for (int32_t i = 0; page && visuals && i < count; i++)
    if (visuals[i]) zpPageUnlinkVisual(page, visuals[i]);
}
