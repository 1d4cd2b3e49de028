#include "content/zppath.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "content/zpcontent_internal.h"
#include "content/zpgstate.h"
#include "document/zppage.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/quad.h"

// The path under construction: a sentinel head, the tail and the open-subpath flag.
struct ZPPathWork {
  ZPPathSeg head;
  ZPPathSeg* tail;
  uint8_t open;
};

namespace {

ZPPathWork* work(ZPPage* page) {
  ZPPathWork* w = zpPageWorkRecord(page, &page->pathWork);
  if (w && !w->tail) w->tail = &w->head;
  return w;
}

const ZPPath* asPath(const ZPVisual* v) {
  return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<const ZPPath*>(v) : nullptr;
}

bool near(float a, float b) { return std::fabs(a - b) < 0.0005f; }

// The points of a path made of one move and lines (a final close allowed); false for others.
bool polygonPoints(const ZPPath* path, std::vector<ZPPoint>* points) {
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    uint8_t kind = zpPathSegKind(s);
    const float* v = zpPathSegValues(s);
    if (kind == ZPSEG_MOVE) {
      if (!points->empty()) return false;
      points->push_back({v[0], v[1]});
    } else if (kind == ZPSEG_LINE) {
      if (points->empty()) return false;
      points->push_back({v[0], v[1]});
    } else if (kind == ZPSEG_CLOSE) {
      if (s->next) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- Paint types --------------------------------------------------------------------------------

uint16_t zpPathGetPaintType(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  if (!path) return 0;
  uint16_t t = path->paintType;
  if (zpGetShowOutlines() && (t == 1 || t == 3 || t == 5 || t == 6 || t == 15 || (t >= 17 && t <= 23)))
    return ZPPAINT_STROKE;
  return t;
}

void zpPathSetPaintType(ZPVisual* v, uint16_t type) {
  if (v && v->type == ZPVISUAL_PATH) reinterpret_cast<ZPPath*>(v)->paintType = type;
}

int zpPathIsFilled(const ZPVisual* v) {
  uint16_t t = zpPathGetPaintType(v);
  return t == 1 || t == 3 || t == 5 || t == 6 || (t >= 20 && t <= 23);
}

int zpPathUsesFillColour(const ZPVisual* v) {
  uint16_t t = zpPathGetPaintType(v);
  return t == 1 || t == 3 || t == 5 || t == 6 || (t >= 17 && t <= 23);
}

int zpPathFillsPlain(const ZPVisual* v) {
  uint16_t t = zpPathGetPaintType(v);
  return t == 1 || t == 3 || t == 5 || t == 6;
}

int zpPathIsStroked(const ZPVisual* v, int withClips) {
  uint16_t t = zpPathGetPaintType(v);
  return t == 1 || t == 3 || t == 15 || (withClips && (t == 20 || t == 21));
}

int zpPathPaints(const ZPVisual* v) { return zpPathIsStroked(v, 1) || zpPathUsesFillColour(v); }

int zpPathIsClipPainted(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path && ((path->paintType >= 20 && path->paintType <= 23) || path->runMark);
}

uint8_t zpPathGetGuideFlags(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->guideFlags : 0;
}

int zpPathSegmentCount(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  int n = 0;
  for (const ZPPathSeg* s = path ? path->segments : nullptr; s; s = s->next) n++;
  return n;
}

int zpPathFirstSegmentKind(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path && path->segments ? zpPathSegKind(path->segments) : -1;
}

int zpPathIsRectangle(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  if (!path || !path->segments) return 0;
  if (zpPathSegKind(path->segments) == ZPSEG_RECT && !path->segments->next) return 1;
  std::vector<ZPPoint> pts;
  if (!polygonPoints(path, &pts)) return 0;
  if (pts.size() == 5) {
    if (!near(pts[4].x, pts[0].x) || !near(pts[4].y, pts[0].y)) return 0;
    pts.pop_back();
  }
  if (pts.size() != 4) return 0;
  // Edges alternate horizontal and vertical, starting with either.
  for (int start = 0; start < 2; start++) {
    bool ok = true;
    for (int i = 0; i < 4 && ok; i++) {
      const ZPPoint& a = pts[i];
      const ZPPoint& b = pts[(i + 1) % 4];
      bool horizontal = (i + start) % 2 == 0;
      ok = horizontal ? near(a.y, b.y) && !near(a.x, b.x) : near(a.x, b.x) && !near(a.y, b.y);
    }
    if (ok) return 1;
  }
  return 0;
}

void zpPathComputeQuad(ZPVisual* v) {
  if (!v || v->type != ZPVISUAL_PATH) return;
  auto* path = reinterpret_cast<ZPPath*>(v);
  bool any = false;
  ZPRect box{};
  auto add = [&](float x, float y) {
    if (!any) {
      box = {y, x, y, x};
      any = true;
      return;
    }
    if (x < box.left) box.left = x;
    if (x > box.right) box.right = x;
    if (y < box.bottom) box.bottom = y;
    if (y > box.top) box.top = y;
  };
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    const float* val = zpPathSegValues(s);
    uint32_t n = zpPathSegCount(s);
    switch (zpPathSegKind(s)) {
      case ZPSEG_CIRCLE:
        if (n >= 3) {
          add(val[0] - val[2], val[1] - val[2]);
          add(val[0] + val[2], val[1] + val[2]);
        }
        break;
      case ZPSEG_MOVE:
      case ZPSEG_LINE:
      case ZPSEG_CURVE:
      case ZPSEG_CURVE_V:
      case ZPSEG_CURVE_Y:
      case ZPSEG_RECT:
      case ZPSEG_TWO_POINT:
        // Control points bound the curves, so the box never misses one.
        for (uint32_t i = 0; i + 1 < n; i += 2) add(val[i], val[i + 1]);
        break;
      default: break;
    }
  }
  v->bbox = box;
  dvkRectToQuad(&v->quad, &box);
}

void zpPathGetColours(const ZPVisual* v, ZPColour* fill, ZPColour* stroke, int real) {
  const ZPPath* path = asPath(v);
  if (!path) return;
  if (real || !zpGetShowOutlines() || path->guideFlags) {
    if (fill) {
      *fill = path->fillColour;
      fill->useMark = zpPathIsFilled(v) ? -3 : -1;
    }
    if (stroke) {
      *stroke = path->strokeColour;
      stroke->useMark = zpPathIsStroked(v, 0) ? -3 : -1;
    }
    return;
  }
  if (fill) zpColourSetRGB(fill, 0.7f, 0.7f, 0.95f);
  if (stroke) zpColourSetRGB(stroke, 0.7f, 0.7f, 0.95f);
}

// ---- Building -----------------------------------------------------------------------------------

ZPPathSeg* zpPathAllocSegment(ZPPage* page, uint8_t kind, const float* values, uint32_t count) {
  if (!page || count > 0xFFFFFF) return nullptr;
  auto* s = static_cast<ZPPathSeg*>(dvkChainAlloc(page->visPool, zpPathSegSize(count)));
  if (!s) return nullptr;
  s->header = (static_cast<uint32_t>(kind) << 24) | count;
  s->next = nullptr;
  if (count) memcpy(zpPathSegValues(s), values, count * sizeof(float));
  return s;
}

int zpPathAddSegment(ZPPage* page, uint8_t kind, const float* values, uint32_t count) {
  if (!page) return 0;
  ZPPathWork* w = work(page);
  if (!w) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (kind == ZPSEG_MOVE && w->tail != &w->head && zpPathSegKind(w->tail) == ZPSEG_MOVE &&
      zpPathSegCount(w->tail) == count) {
    memcpy(zpPathSegValues(w->tail), values, count * sizeof(float));
    return 0;
  }
  ZPPathSeg* s = zpPathAllocSegment(page, kind, values, count);
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  w->tail->next = s;
  w->tail = s;
  return 0;
}

int zpPathCloseSubpath(ZPPage* page) {
  if (!page) return 0;
  ZPPathWork* w = work(page);
  if (!w || !w->open) return 0;
  w->open = 0;
  return zpPathAddSegment(page, ZPSEG_CLOSE, nullptr, 0);
}

void zpPathResetWork(ZPPage* page) {
  if (!page) return;
  if (auto* w = page->pathWork) {
    w->head.next = nullptr;
    w->tail = &w->head;
    w->open = 0;
  }
}

int buildPolyPath(ZPPage* page, const ZPPoint* points, int32_t count, int closed) {
  if (!points || count <= 0) {
    DVKERR(DVK_ERR_MISSING_ARGS, "coordinate array missing for buildPolyPath");
    return DVK_ERR_MISSING_ARGS;
  }
  if (!page) return 0;
  zpPathResetWork(page);
  for (int32_t i = 0; i < count; i++) {
    const float xy[2] = {points[i].x, points[i].y};
    int rc = zpPathAddSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, xy, 2);
    if (rc) return rc;
  }
  if (closed) {
    int rc = zpPathAddSegment(page, ZPSEG_CLOSE, nullptr, 0);
    if (rc) return rc;
  }
  if (ZPPathWork* w = work(page)) w->open = 0;
  return 0;
}

namespace {

// A move then one line, mapped back to user space: the closed rectangle that the stroke covers,
// when the line is horizontal or vertical there. Used for butt-capped strokes under a skewed CTM.
bool strokeToRectangle(ZPPage* page, ZPPath* path, const ZPGState& gs) {
  const ZPPathSeg* a = path->segments;
  const ZPPathSeg* b = a ? a->next : nullptr;
  if (!a || !b || b->next || zpPathSegKind(a) != ZPSEG_MOVE || zpPathSegKind(b) != ZPSEG_LINE) return false;
  ZPMatrix inverse;
  if (calcInverseMatrix(&inverse, &gs.ctm) != 0) return false;
  ZPPoint p{}, q{};
  zpMatrixTransform(&p.x, &p.y, &inverse, zpPathSegValues(a)[0], zpPathSegValues(a)[1]);
  zpMatrixTransform(&q.x, &q.y, &inverse, zpPathSegValues(b)[0], zpPathSegValues(b)[1]);
  // The user-space width: the page-space width brought back by the CTM's scale.
  float sx = 1, sy = 1;
  zpMatrixGetScale(&sx, &sy, &gs.ctm);
  float half = gs.lineWidth / 2;
  ZPPoint corners[4];
  if (near(p.x, q.x) && !near(p.y, q.y)) {
    float h = sx > 0 ? half / sx : half;
    corners[0] = {p.x - h, p.y};
    corners[1] = {p.x + h, p.y};
    corners[2] = {q.x + h, q.y};
    corners[3] = {q.x - h, q.y};
  } else if (near(p.y, q.y) && !near(p.x, q.x)) {
    float h = sy > 0 ? half / sy : half;
    corners[0] = {p.x, p.y - h};
    corners[1] = {p.x, p.y + h};
    corners[2] = {q.x, q.y + h};
    corners[3] = {q.x, q.y - h};
  } else {
    return false;
  }
  for (ZPPoint& c : corners) zpMatrixTransformPoint(&c, &gs.ctm, &c);
  if (buildPolyPath(page, corners, 4, 1) != 0) return false;
  path->segments = page->pathWork->head.next;
  path->paintType = ZPPAINT_FILL_EO;
  return true;
}

}  // namespace

int zpPathPaint(ZPPage* page, int detached, uint16_t paintType, ZPVisual** out) {
  if (out) *out = nullptr;
  if (!page) {
    DVKERR(DVK_ERR_PARSING, "Bad context for page marking command");
    return 0;
  }
  ZPPathWork* w = work(page);
  if (!w) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPGState& gs = page->gstate;
  auto* layer = static_cast<ZPDict*>(zpParseContextGetLayer(page->parseContext));
  ZPVisual* v = zpVisualCreate(detached ? nullptr : page->visPool, ZPVISUAL_PATH, layer);
  if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  auto* path = reinterpret_cast<ZPPath*>(v);
  auto discard = [&]() {
    if (detached) free(v);
  };
  path->segments = w->head.next;
  path->paintType = paintType;
  path->lineWidth = gs.lineWidth;
  path->widthSet = gs.widthSet;

  ZPColour strokeFill{};
  bool strokeAsFill = false;
  if (paintType == ZPPAINT_STROKE && gs.lineWidth != 0 && gs.lineCap == 0 && zpMatrixGetSkew(&gs.ctm) > 1.0 &&
      strokeToRectangle(page, path, gs)) {
    strokeFill = gs.strokeColour;
    strokeAsFill = true;
  }

  if (!detached) {
    int rc = zpGStateSetVisualExtGState(page, v);
    if (rc) return rc;
    int locked = 0, redacted = 0;
    ZPObj* tag = zpParseContextGetTagState(page->parseContext, &locked, &redacted);
    if (tag) v->tag = *tag;
    if (locked) v->locked = 1;
    if (redacted) path->redactMark = 1;
  }

  path->fillColour = strokeAsFill ? strokeFill : gs.fillColour;
  path->strokeColour = gs.strokeColour;
  if (path->fillColour.kind == ZP_CS_BAD) {
    path->fillColour.kind = path->strokeColour.kind;
    path->fillColour.count = path->strokeColour.count;
  }
  if (path->strokeColour.kind == ZP_CS_BAD) {
    path->strokeColour.kind = path->fillColour.kind;
    path->strokeColour.count = path->fillColour.count;
  }
  path->flatness = gs.flatness;
  path->lineJoin = gs.lineJoin;
  path->lineCap = gs.lineCap;
  path->miterLimit = gs.miterLimit;
  path->reservedWidth = 0;

  const ZPMatrix& m = gs.ctm;
  if ((near(m.b, 0) && near(m.c, 0)) || (near(m.a, 0) && near(m.d, 0))) {
    path->effectiveWidth = path->lineWidth;
  } else {
    float x = 0, y = 0;
    zpMatrixTransform(&x, &y, &m, 1, 1);
    x -= m.e;
    y -= m.f;
    float s = std::sqrt(x * x + y * y) / std::sqrt(2.0f);
    if (std::fabs(s - 1) >= 0.0005f) path->lineWidth *= s;
    path->effectiveWidth = path->lineWidth;
  }
  if (path->lineWidth > 1000) path->lineWidth = 1000;
  if (path->effectiveWidth > 1000) path->effectiveWidth = 1000;

  if (gs.dashArray) {
    path->dashPhase = gs.dashPhase;
    path->dashArray = gs.dashArray;
  }
  zpPathComputeQuad(v);
  bool zeroCtm = near(m.a, 0) && near(m.b, 0) && near(m.c, 0) && near(m.d, 0) && near(m.e, 0) && near(m.f, 0);
  if (zeroCtm) memset(&path->editMatrix, 0, sizeof(path->editMatrix));
  else zpMatrixSetIdentity(&path->editMatrix);
  path->creationMatrix = m;

  if (path->paintType == ZPPAINT_NONE && gs.emptyClipPending) {
    path->paintType = ZPPAINT_CLIP;
    gs.emptyClipPending = 0;
  }
  if (path->paintType == ZPPAINT_CLIP || path->paintType == ZPPAINT_CLIP_EO) {
    const ZPRect& b = v->bbox;
    bool empty = std::fabs(b.top - b.bottom) < 0.0005f && std::fabs(b.right - b.left) < 0.0005f && near(b.top, b.right);
    if (empty) {
      gs.emptyClipPending = 1;
      gs.lineClip = 0;
      discard();
      return 0;
    }
    const ZPPathSeg* s = path->segments;
    if (s && s->next && s->next->next && !s->next->next->next && zpPathSegKind(s) == ZPSEG_MOVE &&
        zpPathSegKind(s->next) == ZPSEG_LINE && zpPathSegKind(s->next->next) == ZPSEG_CLOSE) {
      gs.lineClip = 1;
      discard();
      DVKERR(87, "single line clip");
      return 87;
    }
    gs.clip = v;
    gs.lineClip = 0;
  }

  w->head.next = nullptr;
  w->tail = &w->head;
  w->open = 0;
  if (!detached) zpPageAddVisual(page, v);
  if (out) *out = v;
  return 0;
}

ZPVisual* zpPathCreateFromPoints(ZPPage* page, int detached, const ZPPoint* points, int32_t count,
                                 uint16_t paintType, int closed, int smooth) {
  (void)smooth;  // smooth curves through the points come with the curve code; the polygon stands in
  if (buildPolyPath(page, points, count, closed) != 0) return nullptr;
  ZPVisual* v = nullptr;
  if (zpPathPaint(page, detached, paintType, &v) != 0) return nullptr;
  return v;
}
