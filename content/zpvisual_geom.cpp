// Where visuals are: boxes, quads and rotation, governing clips, list bounds, hit tests, and
// rectangular clip regions.
#include "content/zpvisual_geom.h"
#include <cmath>
#include <cstring>
#include "content/zpcontentstate.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"

namespace {

// Clip groups nest once per saved graphics state at most; a longer parent chain is a broken list.
constexpr int kMaxClipDepth = 4096;

ZPRect normalised(const ZPRect& r) {
  ZPRect out = r;
  dvkRectNormalise(&out);
  return out;
}

bool inBoxInclusive(const ZPRect& box, const ZPPoint& p) {
  return p.x >= box.left && p.x <= box.right && p.y >= box.bottom && p.y <= box.top;
}

bool isCharOrImage(const ZPVisual* v) {
  return v->type == ZPVISUAL_TEXT || v->type == ZPVISUAL_IMAGE || v->type == ZPVISUAL_INLINE_IMAGE;
}

// The groups whose children belong to their owner rather than to the page: a shading's stripes,
// a form field's widget, an arrow's heads, a border's lines.
bool isClosedGroup(const ZPVisual* g) {
  uint8_t kind = zpGroupGetKind(g);
  return kind == ZPGROUP_SHADE || kind == ZPGROUP_FORM_CONTROL || kind == ZPGROUP_ARROWS || kind == ZPGROUP_BORDER;
}

// Calls fn on every clipping path that governs v, innermost first; stops when fn returns false.
template <typename Fn>
bool forEachClip(ZPVisual* v, Fn&& fn) {
  // A clipping path handed back to zpVisualGetClipPath passes over its own group, which is what
  // moves the loop outward. With no clip around v, fn is not called and the result is true.
  int depth = 0;
  for (ZPVisual* clip = zpVisualGetClipPath(v); clip && depth < kMaxClipDepth; clip = zpVisualGetClipPath(clip), depth++)
    if (!fn(clip)) return false;
  return true;
}

}  // namespace

// ---- Geometry -----------------------------------------------------------------------------------

void zpVisualSetBBox(ZPVisual* v, const ZPRect* rect) {
  if (v && rect) v->bbox = *rect;
}

void zpVisualSetQuad(ZPVisual* v, const ZPQuad* quad) {
  if (v && quad) v->quad = *quad;
}

double zpVisualGetRotation(ZPVisual* v) {
  if (!v) return 0;
  double angle = 0;
  if (v->type == ZPVISUAL_TEXT) angle = dvkRadToDeg(zpMatrixGetRotation(&reinterpret_cast<ZPText*>(v)->matrix));
  else if (v->type == ZPVISUAL_PATH) angle = zpPathGetRotation(v);
  else angle = dvkQuadAngle(&v->quad);
  // Rounding leaves tiny angles on upright visuals: 0.0004 and -0.0004 both read 0, so callers can
  // compare with 0 directly.
  return std::fabs(angle) < 0.001 ? 0 : angle;
}

// ---- Clips --------------------------------------------------------------------------------------

ZPVisual* zpVisualGetClipPath(ZPVisual* v) {
  if (!v) return nullptr;
  int depth = 0;
  for (ZPVisual* p = zpVisualGetParent(v); p && depth < kMaxClipDepth; p = zpVisualGetParent(p), depth++) {
    if (!zpGroupIsClip(p)) continue;
    // A clipping path's own group is passed over: what clips it is further out.
    ZPVisual* first = zpGroupGetFirstChild(p);
    // The first child of a Clip group is taken as its clipping path, so that child must stay in
    // front whenever a group is built or relinked. An empty Clip group clips nothing here and the
    // search goes on outward.
    if (first && first != v) return first;
  }
  return nullptr;
}

int zpVisualGetClipRect(ZPPage* page, ZPVisual* v, ZPRect* out) {
  if (!out) return 0;
  dvkRectZero(out);
  if (!page || !v) return 0;
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  dvkRectNormalise(&crop);
  *out = crop;
  // The CropBox is narrowed by one clip after another. With a CropBox from 0 to 600 across and
  // clips spanning 100 to 300 and 200 to 400, out ends up 200 to 300. The first clip that leaves
  // nothing ends the loop, and out is zeroed. The clips' stored boxes are normalised in place on
  // the way.
  bool open = forEachClip(v, [&](ZPVisual* clip) {
    dvkRectNormalise(&clip->bbox);
    ZPRect cut{};
    if (!dvkRectIntersect(&cut, out, &clip->bbox)) return false;
    *out = cut;
    return true;
  });
  if (!open) {
    dvkRectZero(out);
    return 0;
  }
  return dvkRectIsEmpty(out) ? 0 : 1;
}

// ---- Bounds of lists ----------------------------------------------------------------------------

void zpVisualListGetBounds(ZPRect* out, ZPVisual* v) {
  if (!out) return;
  dvkRectZero(out);
  // The walk is not held to v's siblings, unlike the next links followed by
  // zpVisualListGetPaintBounds. A list with nothing to count leaves the zero rectangle.
  for (; v; v = zpVisualWalkNext(v)) {
    if (!zpVisualIsSelectable(v) || zpVisualIsUnpaintedPath(v)) continue;
    ZPRect box = normalised(v->bbox);
    dvkRectUnionNonEmpty(out, out, &box);
  }
}

void zpVisualListGetPaintBounds(ZPRect* out, ZPVisual* v) {
  if (!out) return;
  dvkRectZero(out);
  for (; v; v = v->next) {
    ZPRect box{};
    // A Clip group is measured by its children and skips the filters below. Another group counts
    // as one visual with its own box, and its children are not looked at.
    if (zpVisualIsGroup(v) && zpGroupIsClip(v)) {
      zpVisualListGetPaintBounds(&box, zpGroupGetFirstChild(v));
    } else {
      if (!zpVisualIsSelectable(v) || zpVisualIsRemoved(v) || zpVisualIsLocked(v) || zpVisualIsUnpaintedPath(v))
        continue;
      box = normalised(v->bbox);
    }
    dvkRectUnionNonEmpty(out, out, &box);
  }
}

// ---- Hit tests ----------------------------------------------------------------------------------

int zpVisualMeetsRectThroughClips(ZPVisual* v, const ZPRect* rect) {
  if (!v || !rect) return 0;
  ZPRect r = normalised(*rect);
  // Each clip box is held against rect separately, and so is the visual's own box; no running
  // intersection is kept. zpVisualInClipRect is the one that cuts the box down clip by clip.
  bool meets = forEachClip(v, [&](ZPVisual* clip) {
    ZPRect box = normalised(clip->bbox);
    return dvkRectIntersects(&box, &r);
  });
  ZPRect own = normalised(v->bbox);
  return meets && dvkRectIntersects(&own, &r) ? 1 : 0;
}

int zpVisualHitsRect(ZPVisual* v, const ZPRect* rect) {
  if (!v || !rect) return 0;
  ZPRect r = normalised(*rect);
  ZPRect box = normalised(v->bbox);
  // Cheap box tests come first: boxes apart are a miss, and a box wholly inside rect is a hit
  // without asking the clips. A partial overlap needs the test of the visual's own kind, down
  // through a group's children.
  if (!dvkRectIntersects(&box, &r)) return 0;
  if (dvkRectWithinTol(&box, &r)) return 1;
  if (isCharOrImage(v)) return zpVisualMeetsRectThroughClips(v, &r);
  if (v->type == ZPVISUAL_PATH) return zpPathHitRect(v, &r) ? 1 : 0;
  if (zpVisualIsGroup(v)) return zpVisualListHitsRect(zpGroupGetFirstChild(v), &r);
  return 0;
}

int zpVisualListHitsRect(ZPVisual* v, const ZPRect* rect) {
  if (!v || !rect) return 0;
  ZPVisual* parent = zpVisualGetParent(v);
  // Inside a shading the visual handed in answers for the whole run, so the stripes after it are
  // not tried. Siblings share a parent, so one check before the loop is enough.
  if (parent && zpGroupIsShade(parent)) return zpVisualHitsRect(v, rect);
  for (; v; v = v->next) {
    if (zpVisualIsGroup(v) ? zpVisualListHitsRect(zpGroupGetFirstChild(v), rect) : zpVisualHitsRect(v, rect))
      return 1;
  }
  return 0;
}

int zpVisualInClipRect(ZPVisual* v, const ZPRect* rect) {
  if (!v || !rect) return 0;
  ZPRect r = normalised(*rect);
  ZPRect visible = normalised(v->bbox);
  // What is left of the box after the clips must fit in rect. A box from 0 to 100 behind a clip at
  // 20 to 40 passes for a rect from 10 to 50, though the bare box sticks out; a visual clipped
  // away entirely gives 0.
  bool open = forEachClip(v, [&](ZPVisual* clip) {
    ZPRect box = normalised(clip->bbox);
    ZPRect cut{};
    if (!dvkRectIntersect(&cut, &visible, &box)) return false;
    visible = cut;
    return true;
  });
  return open && dvkRectWithinTol(&visible, &r) ? 1 : 0;
}

int zpVisualTouchesRect(ZPVisual* v, const ZPRect* rect) {
  if (!v || !rect) return 0;
  ZPRect r = normalised(*rect);
  ZPRect grown = r;
  dvkRectGrow(&grown, 1, 1);
  // The grown copy lets a box that overhangs rect slightly still count as covered. Each pass goes
  // down to the first child, which stands for its whole group; an empty group ends the loop with
  // 0.
  for (int depth = 0; v && depth < kMaxClipDepth; v = zpGroupGetFirstChild(v), depth++) {
    ZPRect box = normalised(v->bbox);
    if (!dvkRectIntersects(&box, &r)) return 0;
    if (dvkRectWithin(&box, &grown, 0)) return 1;
    if (v->type == ZPVISUAL_TEXT) return dvkRectVertWithin(&r, &box) ? 1 : 0;
    if (!zpVisualIsGroup(v)) return 0;
  }
  return 0;
}

int zpVisualHitsPoint(ZPVisual* v, const ZPPoint* point, float tolerance) {
  if (!v || !point) return 0;
  // The box test is a quick rejection; the quad then settles turned characters and pictures, whose
  // upright box covers corners they do not fill.
  if (isCharOrImage(v)) return inBoxInclusive(normalised(v->bbox), *point) && zpVisualHitsQuad(v, *point) ? 1 : 0;
  if (v->type == ZPVISUAL_PATH) {
    // The path test takes a view scale; its tolerance is 5 / scale.
    float scale = tolerance > 0 ? 5.0f / tolerance : 1e9f;
    // A tolerance of 2 gives scale 2.5, and 5 / 2.5 is 2 again. For zero or less a huge scale
    // stands in, which leaves almost no slack.
    return zpPathHitPoint(v, point, scale) ? 1 : 0;
  }
  if (!zpVisualIsGroup(v)) return 0;
  if (zpGroupIsText(v)) return dvkQuadContainsPoint(&v->quad, point) ? 1 : 0;
  if (zpGroupIsShade(v)) return zpVisualHitsPoint(zpGroupGetFirstChild(v), point, tolerance);
  if (zpGroupIsTextClip(v)) return inBoxInclusive(normalised(v->bbox), *point) && zpVisualHitsQuad(v, *point) ? 1 : 0;
  if (zpVisualIsFormGroup(v) && !dvkQuadContainsPoint(&v->quad, point)) return 0;
  return zpVisualListHitsPoint(zpGroupGetFirstChild(v), point, tolerance);
}

int zpVisualListHitsPoint(ZPVisual* v, const ZPPoint* point, float tolerance) {
  for (; v; v = v->next)
    if (zpVisualHitsPoint(v, point, tolerance)) return 1;
  return 0;
}

ZPVisual* zpVisListFindHitInRect(const ZPRect* rect, ZPVisual* stop, ZPVisual* v) {
  if (!rect) return nullptr;
  ZPRect r = normalised(*rect);
  // v itself is tried, stop is not. The search goes backward, so of several matches the one latest
  // in the list wins. Boxes alone decide; the clips around a visual are not asked.
  for (; v && v != stop; v = zpVisualWalkPrev(v)) {
    if (!zpVisualIsSelectable(v) || v->type == ZPVISUAL_TEXT || zpVisualIsClipPath(v) || zpVisualIsGroup(v) ||
        zpVisualIsUnpaintedPath(v))
      continue;
    ZPRect box = normalised(v->bbox);
    if (dvkRectIntersects(&box, &r)) return v;
  }
  return nullptr;
}

namespace {

void collectQuads(ZPVisual* v, ZPQuad* quads, int32_t size, int32_t* count, int depth) {
  for (; v; v = v->next) {
    if (zpVisualIsGroup(v)) {
      if (!isClosedGroup(v) && depth < kMaxClipDepth) collectQuads(zpGroupGetFirstChild(v), quads, size, count, depth + 1);
      continue;
    }
    if (!zpVisualIsSelectable(v) || zpVisualIsClipPath(v) || zpVisualIsUnpaintedPath(v)) continue;
    if (!isCharOrImage(v) && v->type != ZPVISUAL_PATH) continue;
    if (*count < size) quads[(*count)++] = v->quad;
  }
}

}  // namespace

ZPQuad* zpVisListGetQuads(ZPVisual* v, int32_t* outCount, int) {
  if (outCount) *outCount = 0;
  // This count sets the size of the array, while collectQuads drops clip paths, unpainted paths
  // and closed groups. *outCount can therefore be smaller, even 0 with a non-null array that the
  // caller still has to free.
  int32_t size = zpVisualListCountAll(v);
  if (size <= 0) return nullptr;
  auto* quads = static_cast<ZPQuad*>(dvkMalloc(static_cast<size_t>(size) * sizeof(ZPQuad), "zpVisListGetQuads"));
  if (!quads) return nullptr;
  memset(quads, 0, static_cast<size_t>(size) * sizeof(ZPQuad));
  int32_t count = 0;
  collectQuads(v, quads, size, &count, 0);
  if (outCount) *outCount = count;
  return quads;
}

// ---- Clip regions -------------------------------------------------------------------------------

ZPVisual* zpPageMakeGroupClipPath(ZPPage* page, const ZPPoint* points, int32_t count, uint16_t paintType, int closed) {
  if (!page || !points) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpPageMakeGroupClipPath");
    return nullptr;
  }
  // The path is made where the content layer appends paths and taken out again at once; the
  // graphics state keeps its own clip and the append position stays where it was.
  ZPVisual* lastBefore = page->lastVisual;
  // Making a clip path by the normal append route can change these fields, so they are put back
  // whether or not the path was made.
  ZPGState* gs = &page->run->gstate;
  ZPVisual* clipBefore = gs->clip;
  uint8_t emptyClipPending = gs->emptyClipPending, lineClip = gs->lineClip;
  ZPVisual* path = zpPathCreateFromPoints(page, 0, points, count, paintType, closed, 0);
  gs->clip = clipBefore;
  gs->emptyClipPending = emptyClipPending;
  gs->lineClip = lineClip;
  if (path) {
    zpPageUnlinkVisual(page, path);
    zpVisualUnlinkBoth(path);
  } else {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  page->lastVisual = lastBefore;
  return path;
}

ZPVisual* zpPageCreateRectClipGroup(ZPPage* page, const ZPRect* rect) {
  if (!page || !rect) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpPageCreateRectClipGroup");
    return nullptr;
  }
  ZPRect r = normalised(*rect);
  const ZPPoint points[5] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  // This clip belongs to the new group only.
  ZPVisual* path = zpPageMakeGroupClipPath(page, points, 5, ZPPAINT_CLIP_EO, 1);
  if (!path) return nullptr;
  ZPVisual* group = zpGroupCreate(page, ZPGROUP_CLIP, path, nullptr);
  if (!group) dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return group;
}

ZPVisual* zpPageMakeClipGroup(ZPPage* page, ZPVisual* first, const ZPRect* rect) {
  ZPVisual* group = zpPageCreateRectClipGroup(page, rect);
  if (!group) return nullptr;
  if (first) {
    // The run goes behind the clip path, which must remain the first child for zpVisualGetClipPath
    // to find it. The quad is recomputed since the group now holds more than its clip.
    zpVisualLink(zpGroupGetFirstChild(group), first);
    zpGroupComputeQuad(group, 0);
  }
  return group;
}

int zpPageClipToRect(ZPPage* page, ZPVisual* v, ZPVisual* stop, const ZPRect* rect, int intoV) {
  if (!page || !v || !rect) return 0;
  // A group with no follower is entered even without intoV, since there is no run after it to
  // wrap.
  bool into = intoV || (zpVisualIsGroup(v) && !v->next);
  if (into && !zpVisualIsGroup(v)) return 0;
  ZPVisual* first = into ? zpGroupGetFirstChild(v) : v->next;
  if (!first || first == stop) return 0;
  ZPVisual* last = first;
  bool holdsLast = false;
  // The run ends at stop or, if stop is not met, at the end of the list. If the page's append
  // position lies in it, wrapping would take that position below the top level.
  for (ZPVisual* x = first; x && x != stop; x = x->next) {
    last = x;
    holdsLast = holdsLast || x == page->lastVisual;
  }
  // Everything is made before anything is relinked, so that a failure leaves the list as it was.
  ZPVisual* group = zpPageCreateRectClipGroup(page, rect);
  if (!group) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPVisual* path = zpGroupGetFirstChild(group);
  // The clip path takes the optional content membership and ExtGState stack of the first visual,
  // so that it matches the run it governs.
  path->ocMembership = first->ocMembership;
  zpVisualCopyExtGState(first, path);

  // The group takes the run's place after v (or as its first child), before stop.
  zpGroupWrapRun(page, group, path, first, last);
  zpGroupComputeQuad(group, 0);
  if (into) zpGroupComputeQuad(v, 0);
  // The append position must stay on the page's top level, after everything that is there.
  if (holdsLast) zpPageUpdateLastVisual(page);
  return 0;
}

int zpClipRemoveVisual(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect, int undo) {
  if (!page || !v) return 0;
  // Handed the clipping path itself, the call moves the whole Clip group, since pulling out the
  // path alone would leave the other children without their clip.
  if (zpVisualIsClipPath(v)) {
    ZPVisual* parent = zpVisualGetParent(v);
    if (parent && zpGroupIsClip(parent) && zpGroupGetFirstChild(parent) == v) v = parent;
  }
  ZPVisual* parent = zpVisualGetParent(v);
  if (!parent) {
    // A text clip is undone by regrouping the selection, which the editing layer does.
    if (zpGroupIsTextClip(v)) return dvkErrorNotInVersion("zpSelectRegroup");
    return 0;
  }
  // The undo records of the move belong to the editing layer.
  if (undo && select) return dvkErrorNotInVersion("zpSelectUndoSavePaste");
  if (outRect) {
    ZPRect box = normalised(v->bbox);
    dvkRectUnionNonEmpty(outRect, outRect, &box);
  }
  // v is unlinked from the page, then from its siblings, and put back directly after its former
  // parent. The parent's quad is recomputed last, once v no longer counts in it.
  zpPageUnlinkVisual(page, v);
  zpVisualUnlinkBoth(v);
  zpPageInsertVisualAfter(page, parent, v);
  zpGroupComputeQuad(parent, 0);
  return 0;
}
