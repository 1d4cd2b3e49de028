// Visual transforms and z-order neighbours. A transform rewrites the coordinates a visual holds, so
// that the content written back draws it at the new place.
#include "content/zpvisual_transform.h"

#include <cmath>
#include <unordered_set>

#include "content/zpgroup.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zppattern.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "content/zptextvisualhooks.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "content/zpdoccontent.h"

namespace {

const ZPArrowHeadHooks* arrowHeadHooks = nullptr;

// A circle's control-point distance for a quarter turn.
constexpr float kKappa = 0.5522847498f;

bool isUpright(const ZPMatrix* m) { return m->b == 0 && m->c == 0; }

// Whether the matrix keeps circles round: a turn (or mirror) times one scale.
bool keepsCircles(const ZPMatrix* m) {
  float tol = 1e-5f * (std::fabs(m->a) + std::fabs(m->b) + std::fabs(m->c) + std::fabs(m->d) + 1);
  bool turn = std::fabs(m->a - m->d) <= tol && std::fabs(m->b + m->c) <= tol;
  bool mirror = std::fabs(m->a + m->d) <= tol && std::fabs(m->b - m->c) <= tol;
  return turn || mirror;
}

// Replaces segment s (still linked after prev, or first when prev is NULL) by the chain first..last.
void spliceSegments(ZPPath* path, ZPPathSeg* prev, ZPPathSeg* s, ZPPathSeg* first, ZPPathSeg* last) {
  last->next = s->next;
  if (prev) prev->next = first;
  else path->segments = first;
}

// A chain of segments from (kind, values) pairs, in the page's pool; NULL with the allocator's error.
struct SegSpec {
  uint8_t kind;
  float values[6];
  uint32_t count;
};
ZPPathSeg* buildChain(ZPPage* page, const SegSpec* specs, int n, ZPPathSeg** outLast) {
  ZPPathSeg* first = nullptr;
  ZPPathSeg* last = nullptr;
  for (int i = 0; i < n; i++) {
    ZPPathSeg* s = zpPathAllocSegment(page, specs[i].kind, specs[i].values, specs[i].count);
    if (!s) return nullptr;
    if (last) last->next = s;
    else first = s;
    last = s;
  }
  *outLast = last;
  return first;
}

// A rectangle by two corners as the subpath re draws: a move, three lines and a close.
ZPPathSeg* rectAsLines(ZPPage* page, const float* v, ZPPathSeg** outLast) {
  SegSpec specs[5] = {{ZPSEG_MOVE, {v[0], v[1]}, 2},
                      {ZPSEG_LINE, {v[2], v[1]}, 2},
                      {ZPSEG_LINE, {v[2], v[3]}, 2},
                      {ZPSEG_LINE, {v[0], v[3]}, 2},
                      {ZPSEG_CLOSE, {}, 0}};
  return buildChain(page, specs, 5, outLast);
}

// A circle (centre, radius) as a move and four curves, counter-clockwise from the rightmost point.
ZPPathSeg* circleAsCurves(ZPPage* page, const float* v, ZPPathSeg** outLast) {
  float x = v[0], y = v[1], r = v[2], k = r * kKappa;
  SegSpec specs[6] = {{ZPSEG_MOVE, {x + r, y}, 2},
                      {ZPSEG_CURVE, {x + r, y + k, x + k, y + r, x, y + r}, 6},
                      {ZPSEG_CURVE, {x - k, y + r, x - r, y + k, x - r, y}, 6},
                      {ZPSEG_CURVE, {x - r, y - k, x - k, y - r, x, y - r}, 6},
                      {ZPSEG_CURVE, {x + k, y - r, x + r, y - k, x + r, y}, 6},
                      {ZPSEG_CLOSE, {}, 0}};
  return buildChain(page, specs, 6, outLast);
}

// The values of a segment kind that are points (x, y pairs); -1 for kinds a page path never holds.
int pointValues(uint8_t kind) {
  switch (kind) {
    case ZPSEG_CURVE: return 6;
    case ZPSEG_LINE:
    case ZPSEG_MOVE: return 2;
    case ZPSEG_RECT:
    case ZPSEG_CURVE_V:
    case ZPSEG_CURVE_Y: return 4;
    case ZPSEG_CIRCLE: return 2;  // the centre; the radius follows
    case ZPSEG_CLOSE: return 0;
    default: return -1;
  }
}

void transformValues(float* values, uint32_t n, const ZPMatrix* m) {
  for (uint32_t i = 0; i + 1 < n; i += 2) zpMatrixTransform(&values[i], &values[i + 1], m, values[i], values[i + 1]);
}

// After the points moved: guide refit, bounds and quad, the enclosing Clip or Shade group, the
// page's edit mark.
void finishPath(ZPPage* page, ZPVisual* v) {
  auto* path = reinterpret_cast<ZPPath*>(v);
  if (path->guideFlags & (ZPGUIDE_VERTICAL | ZPGUIDE_HORIZONTAL)) zpGuideRefit(page, v);
  zpPathComputeQuad(v);
  if (zpVisualIsClipPath(v)) {
    ZPVisual* parent = zpVisualGetParent(v);
    if (parent && (zpGroupIsClip(parent) || zpGroupIsShade(parent))) zpGroupComputeQuad(parent, 0);
  }
  if (page) zpPageSetEdited(page);
}

}  // namespace

int zpPathTransform(ZPPage* page, ZPVisual* v, const ZPMatrix* m, float scale) {
  if (zpVisualGetType(v) != ZPVISUAL_PATH || !m) return 0;
  auto* path = reinterpret_cast<ZPPath*>(v);
  bool upright = isUpright(m);
  bool round = keepsCircles(m);
  // A path that cannot be moved whole is not moved at all, nor is its pattern.
  for (ZPPathSeg* s = path->segments; s; s = s->next) {
    uint8_t kind = zpPathSegKind(s);
    int points = pointValues(kind);
    uint32_t count = zpPathSegCount(s);
    if (points < 0 || count < static_cast<uint32_t>(points) || (kind == ZPSEG_CIRCLE && count < 3)) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("Invalid path op"));
      return DVK_ERR_NO_SUCH_OBJECT;
    }
  }
  // The pattern is placed in the default space, not by the path: it must move with it.
  if (int rc = zpPathFollowPattern(page, v, m)) return rc;
  ZPPathSeg* prev = nullptr;
  for (ZPPathSeg* s = path->segments; s; prev = s, s = s->next) {
    uint8_t kind = zpPathSegKind(s);
    int points = pointValues(kind);
    float* values = zpPathSegValues(s);
    if ((kind == ZPSEG_RECT && !upright) || (kind == ZPSEG_CIRCLE && !round)) {
      // The shape no longer has its own operator: it becomes the segments that draw it.
      ZPPathSeg* last = nullptr;
      ZPPathSeg* first = kind == ZPSEG_RECT ? rectAsLines(page, values, &last) : circleAsCurves(page, values, &last);
      if (!first) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      for (ZPPathSeg* t = first;; t = t->next) {
        transformValues(zpPathSegValues(t), zpPathSegCount(t), m);
        if (t == last) break;
      }
      spliceSegments(path, prev, s, first, last);
      s = last;
      continue;
    }
    transformValues(values, static_cast<uint32_t>(points), m);
    if (kind == ZPSEG_CIRCLE) values[2] *= std::sqrt(std::fabs(m->a * m->d - m->b * m->c));
  }
  if (zpGetScaleLineWidth()) path->effectiveWidth *= std::fabs(scale);
  zpMatrixConcat(&path->editMatrix, &path->editMatrix, m);
  finishPath(page, v);
  return 0;
}

int zpImageTransform(ZPPage* page, ZPVisual* v, const ZPMatrix* m) {
  if (!zpVisualIsImage(v) || !m) return 0;
  if (ZPImageTransformHook hook = zpGetImageTransformHook()) return hook(page, v, m);
  // Strip chains are built by the engine, but a chain that came back to an image ends here all the same.
  std::unordered_set<ZPVisual*> seen;
  for (ZPVisual* x = v; x && zpVisualIsImage(x) && seen.insert(x).second;
       x = reinterpret_cast<ZPImageVisual*>(x)->nextStrip) {
    ZPImage* image = zpVisualGetImage(x);
    zpMatrixConcat(&image->matrix, &image->matrix, m);
    zpImageComputeQuad(x);
  }
  if (page) zpPageSetEdited(page);
  return 0;
}

int zpTextTransform(ZPPage* page, ZPVisual* v, const ZPMatrix* m, float scale) {
  ZPText* text = zpVisualAsText(v);
  if (!text || !m) return 0;
  zpMatrixConcat(&text->matrix, &text->matrix, m);
  float sx = 1, sy = 1;
  zpMatrixGetScale(&sx, &sy, m);
  if (sy != 0) text->horizontalScale *= sx / sy;
  zpMatrixTransformQuad(&v->quad, m, &v->quad);
  zpQuadBounds(&v->bbox, &v->quad);
  if (ZPCharArray* chars = text->chars) {
    for (uint64_t i = 0; i < chars->count; i++) {
      ZPChar* c = &chars->chars[i];
      if (zpCharIsUnset(c)) continue;
      ZPPoint start = zpCharGetStart(c), end = zpCharGetEnd(c);
      zpMatrixTransformPoint(&start, m, &start);
      zpMatrixTransformPoint(&end, m, &end);
      zpCharSetStart(c, start);
      zpCharSetEnd(c, end);
    }
  }
  text->lineWidth *= scale;
  text->effectiveFontSize *= sy;
  text->fontSize *= sy;
  // The content size is what font-size fitting measures its trials against: while the document
  // fits sizes it stays, otherwise a scaled character keeps it in step.
  if (!(page && zpDocIsFittingFontSize(page->doc))) text->contentSize *= sy;
  if (page) zpPageSetEdited(page);
  return 0;
}

int zpVisualTransform(ZPPage* page, ZPVisual* v, const ZPMatrix* m, float scale) {
  if (!v || !m || zpVisualIsLocked(v)) return 0;
  switch (zpVisualGetType(v)) {
    case ZPVISUAL_TEXT: return zpTextTransform(page, v, m, scale);
    case ZPVISUAL_PATH: return zpPathTransform(page, v, m, scale);
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE: return zpImageTransform(page, v, m);
    case ZPVISUAL_GROUP: {
      int rc = zpGroupTransform(page, v, m, scale);
      if (!rc && page) zpPageSetEdited(page);
      return rc;
    }
    default: return 0;
  }
}

int zpVisualListTransform(ZPPage* page, ZPVisual* from, ZPVisual* to, const ZPMatrix* m, float scale) {
  for (ZPVisual* v = from; v && v != to; v = zpVisualGetNext(v)) {
    if (zpVisualTransform(page, v, m, scale) != 0) dvkErrorClear();
  }
  return 0;
}

int zpPathSetLineEnds(ZPPage* page, ZPVisual* v, ZPPoint start, ZPPoint end) {
  if (zpVisualGetType(v) != ZPVISUAL_PATH) return 0;
  auto* path = reinterpret_cast<ZPPath*>(v);
  ZPPathSeg* first = path->segments;
  ZPPathSeg* second = first ? first->next : nullptr;
  if (!second || second->next) return 0;
  if (zpPathSegKind(first) != ZPSEG_MOVE && zpPathSegKind(second) != ZPSEG_LINE) return 0;
  if (zpPathSegCount(first) < 2 || zpPathSegCount(second) < 2) return 0;
  float* a = zpPathSegValues(first);
  float* b = zpPathSegValues(second);
  a[0] = start.x;
  a[1] = start.y;
  b[0] = end.x;
  b[1] = end.y;
  finishPath(page, v);
  return 1;
}

void zpVisualListClearTextLinks(ZPVisual* from, ZPVisual* to) {
  for (ZPVisual* v = from; v; v = zpVisualWalkNext(v)) {
    if (ZPText* text = zpVisualAsText(v)) {
      text->galleyId = 0;
      text->paraStyle = nullptr;
    }
    if (v == to) break;
  }
}

void zpVisualMarkGalleysDirty(ZPVisual* v, int onlyThis) {
  const ZPTextVisualHooks* hooks = zpVisualTextHooks();
  for (ZPVisual* x = v; x; x = onlyThis ? nullptr : zpVisualGetNext(x)) {
    if (zpGroupIsText(x) && hooks && hooks->galleyChanged) hooks->galleyChanged(x);
    if (zpVisualIsGroup(x)) zpVisualMarkGalleysDirty(zpGroupGetFirstChild(x), 0);
  }
}

ZPVisual* zpVisualNextObject(ZPVisual* v) {
  if (!v) return nullptr;
  for (ZPVisual* n = zpVisualGetNext(v); n; n = zpVisualGetNext(n)) {
    if (zpVisualIsPageObject(n) || zpGroupIsClip(n)) return n;
  }
  return zpVisualGetParent(v);
}

ZPVisual* zpVisualPrevObject(ZPVisual* v) {
  for (ZPVisual* p = zpVisualGetPrev(v); p && p->type != 0; p = zpVisualGetPrev(p)) {
    if (zpVisualIsClipPath(p)) {
      ZPVisual* parent = zpVisualGetParent(p);
      if (parent && zpGroupIsClip(parent)) return parent;
    }
    if (zpVisualIsPageObject(p) || zpGroupIsClip(p)) return p;
  }
  return nullptr;
}

void zpVisualInstallArrowHeadHooks(const ZPArrowHeadHooks* hooks) { arrowHeadHooks = hooks; }

namespace {

// The hooks when path is an Arrows group's line whose heads they redraw, else NULL.
const ZPArrowHeadHooks* headsOfLine(ZPVisual* path) {
  if (!arrowHeadHooks || !path || path->type != ZPVISUAL_PATH || zpVisualIsLocked(path)) return nullptr;
  ZPVisual* parent = zpVisualGetParent(path);
  if (!parent || zpGroupGetKind(parent) != ZPGROUP_ARROWS || zpGroupGetFirstChild(parent) != path) return nullptr;
  return arrowHeadHooks;
}

}  // namespace

int zpArrowLineChanging(ZPPage* page, ZPVisual* path) {
  const ZPArrowHeadHooks* heads = headsOfLine(path);
  return heads ? heads->remove(page, path) : 0;
}

int zpArrowLineChanged(ZPPage* page, ZPVisual* path) {
  const ZPArrowHeadHooks* heads = headsOfLine(path);
  return heads ? heads->add(page, path) : 0;
}

int zpGroupTransform(ZPPage* page, ZPVisual* g, const ZPMatrix* matrix, float scale) {
  if (!zpVisualIsGroup(g) || !matrix) return 0;
  auto* group = reinterpret_cast<ZPGroup*>(g);
  // A text box is handed over whole; the galley transform concatenates the matrix itself.
  ZPTextGroupTransformHook hook = zpGroupIsText(g) ? zpGetTextGroupTransformHook() : nullptr;
  if (zpGroupIsText(g) && !hook) {
    const ZPTextVisualHooks* text = zpVisualTextHooks();
    if (!text || !text->galleyTransform) return dvkErrorNotInVersion("zpGroupTransform");
    return text->galleyTransform(page, g, matrix, scale);
  }
  zpMatrixConcat(&group->matrix, &group->matrix, matrix);
  if (zpVisualIsFormGroup(g)) {
    auto* form = reinterpret_cast<ZPFormGroup*>(g);
    zpMatrixConcat(&form->formMatrix, &form->formMatrix, matrix);
  }
  if (hook) return hook(page, g, matrix, scale);
  uint8_t kind = zpGroupGetKind(g);
  // The annotation layer draws an arrow group's heads from its line: they go before the line moves
  // and come back after; without its hooks they move with the line.
  const ZPArrowHeadHooks* heads = kind == ZPGROUP_ARROWS ? arrowHeadHooks : nullptr;
  if (heads) {
    int rc = heads->remove(page, zpGroupGetFirstChild(g));
    if (rc) return rc;
  }
  if (kind == ZPGROUP_SIGNATURE) group->signatureMatrix = ZPMatrix{matrix->a, matrix->b, matrix->c, matrix->d, 0, 0};
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = zpVisualGetNext(c)) {
    int rc = zpVisualIsGroup(c) ? zpGroupTransform(page, c, matrix, scale) : zpVisualTransform(page, c, matrix, scale);
    if (rc) return rc;
  }
  zpGroupComputeQuad(g, 0);
  ZPVisual* line = zpGroupGetFirstChild(g);
  if (heads && !zpVisualIsLocked(line)) return heads->add(page, line);
  return 0;
}
