// Path visuals: paint types, accessors, colours, coordinates, building and painting.
#include "content/zppath.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "content/zpcontent_internal.h"
#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zppath_internal.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/quad.h"

// A record whose tail is still NULL gets it pointed at its own head, a dummy segment, so appending
// can write tail->next with no case for an empty list. The segment and paint functions report a
// NULL result as out of memory.
ZPPathWork* zpPathGetWork(ZPPage* page) {
  if (!page) return nullptr;
  ZPPathWork* w = zpPageWorkRecord(page, &page->run->pathWork);
  if (w && !w->tail) w->tail = &w->head;
  return w;
}

namespace {

ZPPathWork* work(ZPPage* page) { return zpPathGetWork(page); }

// Checks the type before the cast, so NULL and visuals of other types give NULL. The accessors
// below rely on this to return a default instead of reading fields that are not there.
ZPPath* asPathW(ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

const ZPPath* asPath(const ZPVisual* v) {
  return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<const ZPPath*>(v) : nullptr;
}

// The tolerance is absolute and serves both coordinates and matrix entries, so a matrix entry of
// 0.0004 counts as zero. A NaN is near nothing.
bool near(float a, float b) { return std::fabs(a - b) < 0.0005f; }

}  // namespace

// ---- Paint types --------------------------------------------------------------------------------

uint16_t zpPathGetPaintType(const ZPVisual* v) {
  // Gives the type to show, not always the stored one: in outline mode the types listed below read
  // as a plain stroke and the rest come back unchanged. Code that needs the stored type, such as
  // the clip tests, reads path->paintType directly.
  const ZPPath* path = asPath(v);
  if (!path) return 0;
  uint16_t t = path->paintType;
  if (zpGetShowOutlines() && (t == 1 || t == 3 || t == 5 || t == 6 || t == 15 || (t >= 17 && t <= 23)))
    return ZPPAINT_STROKE;
  return t;
}

// Changes the stored type. In outline mode zpPathGetPaintType may still answer ZPPAINT_STROKE
// afterwards.
void zpPathSetPaintType(ZPVisual* v, uint16_t type) {
  if (v && v->type == ZPVISUAL_PATH) reinterpret_cast<ZPPath*>(v)->paintType = type;
}

// Asks for the shown type, so the answer changes with outline mode. Types 17 to 19 are left out
// here, though zpPathUsesFillColour counts them.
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

// withClips adds 20 and 21, the types that stroke and clip at once. The width functions pass 1 to
// include them; zpPathGetColours passes 0.
int zpPathIsStroked(const ZPVisual* v, int withClips) {
  uint16_t t = zpPathGetPaintType(v);
  return t == 1 || t == 3 || t == 15 || (withClips && (t == 20 || t == 21));
}

int zpPathPaints(const ZPVisual* v) { return zpPathIsStroked(v, 1) || zpPathUsesFillColour(v); }

// Reads the stored type, so outline mode does not hide a clip. A nonzero runMark is enough by
// itself, whatever the paint type.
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

// The kind is kept in 8 bits, so -1 cannot be mistaken for one. It stands for a visual that is no
// path and for a path without segments.
int zpPathFirstSegmentKind(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path && path->segments ? zpPathSegKind(path->segments) : -1;
}

// Adds clipping to the painting that the type already does and keeps its fill rule, so an even-odd
// fill becomes an even-odd clip and fill. Types without a case stay as they are, so a second call
// changes nothing.
void zpPathMakeClipPaint(ZPVisual* v) {
  ZPPath* path = asPathW(v);
  if (!path) return;
  switch (path->paintType) {
    case ZPPAINT_FILL_STROKE: path->paintType = ZPPAINT_CLIP_FILL_STROKE; break;
    case ZPPAINT_FILL_STROKE_EO: path->paintType = ZPPAINT_CLIP_FILL_STROKE_EO; break;
    case ZPPAINT_FILL:
    case ZPPAINT_SHADE: path->paintType = ZPPAINT_CLIP_FILL; break;
    case ZPPAINT_FILL_EO: path->paintType = ZPPAINT_CLIP_FILL_EO; break;
    default: break;
  }
}

void zpPathMakeClipOnly(ZPVisual* v) {
  ZPPath* path = asPathW(v);
  if (!path) return;
  switch (path->paintType) {
    case ZPPAINT_FILL_STROKE_EO:
    case ZPPAINT_FILL_EO: path->paintType = ZPPAINT_CLIP_EO; break;
    case ZPPAINT_FILL_STROKE:
    case ZPPAINT_FILL:
    case ZPPAINT_SHADE: path->paintType = ZPPAINT_CLIP_FILL; break;
    default: break;
  }
}

// ---- Accessors ----------------------------------------------------------------------------------

void zpPathSetRunMark(ZPVisual* v, uint8_t mark) {
  if (ZPPath* path = asPathW(v)) path->runMark = mark;
}
uint8_t zpPathGetRunMark(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->runMark : 0;
}
void zpPathClearPatternMark(ZPVisual* v) {
  if (ZPPath* path = asPathW(v)) path->patternMark = 0;
}
uint8_t zpPathGetPatternMark(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->patternMark : 0;
}
void zpPathSetRedactMark(ZPVisual* v, int on) {
  if (ZPPath* path = asPathW(v)) path->redactMark = on ? 1 : 0;
}
float zpPathGetFlatness(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->flatness : 0;
}
uint8_t zpPathGetLineJoin(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->lineJoin : 0;
}
uint8_t zpPathGetLineCap(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->lineCap : 0;
}
float zpPathGetMiterLimit(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->miterLimit : 0;
}
float zpPathGetDashPhase(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->dashPhase : 0;
}
ZPArray* zpPathGetDashArray(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->dashArray : nullptr;
}
float zpPathGetExtraWidth(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path ? path->reservedWidth : 0;
}
// A visual that is no path gives the identity, so the result can be used in a product without a
// check.
ZPMatrix zpPathGetEditMatrix(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  ZPMatrix m;
  zpMatrixSetIdentity(&m);
  return path ? path->editMatrix : m;
}
ZPMatrix zpPathGetCreationMatrix(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  ZPMatrix m;
  zpMatrixSetIdentity(&m);
  return path ? path->creationMatrix : m;
}

// The page width to draw with. It is 0 in outline mode and for a path that is not stroked, so 0
// does not prove that the stored width is zero.
float zpPathGetLineWidthOf(ZPVisual* v) {
  ZPPath* path = asPathW(v);
  if (!path || zpGetShowOutlines() || !zpPathIsStroked(v, 1)) return 0;
  // No width was set by the state, so an ExtGState width acts as a factor on the stored one: a
  // lineWidth of 2 and a factor of 3 give 6. Without a known positive factor the effective width
  // applies.
  if (!path->widthSet) {
    float factor = zpVisualGetExtLineWidth(v);
    if (v->lineWidthKnown && factor > 0) return path->lineWidth * factor;
  }
  return path->effectiveWidth;
}

namespace {

// A rotation and uniform scale, reflected or not: the pen stays a circle on the page.
bool isSimilarity(const ZPMatrix& m, double norm) {
  // The tolerance follows the largest entry, so tiny and huge scales are judged alike. A quarter
  // turn at scale 2 (0 2 -2 0) passes the first test and a mirror (2 0 0 -2) the second. An uneven
  // scale (2 0 0 3) fails both, as a and d differ in either sign.
  double tol = 1e-4 * norm;
  return (std::fabs(m.a - m.d) <= tol && std::fabs(m.b + m.c) <= tol) ||
         (std::fabs(m.a + m.d) <= tol && std::fabs(m.b - m.c) <= tol);
}

}  // namespace

// Answers 1 when the stroke has to be drawn in user space under its creation matrix, because the
// pen is not a circle on the page; 0 means that the page width is to be used. With out NULL it
// only answers the question.
int zpPathGetUserStroke(ZPVisual* v, ZPUserStroke* out) {
  ZPPath* path = asPathW(v);
  if (!path || path->userStroke != 1 || !zpPathIsStroked(v, 1)) return 0;
  // Edited since it was read: the page width and the edit matrix stand for the stroke.
  if (path->effectiveWidth != path->userPageWidth || path->dashArray != path->userDashArray ||
      !zpMatrixIsIdentity(&path->editMatrix))
    return 0;
  // zpPathPaint stores a scale of 0 when it does not know how the dash array was scaled. Such a
  // dash cannot be taken back to user units.
  if (path->dashArray && !(path->userDashScale > 0 && std::isfinite(path->userDashScale))) return 0;
  const ZPMatrix& m = path->creationMatrix;
  double norm = std::max(std::max(std::fabs(m.a), std::fabs(m.b)), std::max(std::fabs(m.c), std::fabs(m.d)));
  double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
  // The determinant is compared with the square of the largest entry, so the test for a flattened
  // matrix does not depend on scale. For 2 0 0 3 it is 6 against 9e-9, and the stroke goes on. The
  // negated comparison also turns away an all-zero matrix and a NaN.
  if (!std::isfinite(norm) || !(std::fabs(det) > 1e-9 * norm * norm) || isSimilarity(m, norm)) return 0;
  float width = path->userWidth;
  if (!path->widthSet) {
    float factor = zpVisualGetExtLineWidth(v);
    // The factor is taken as the width itself, not multiplied as in zpPathGetLineWidthOf, because
    // the matrix handed out with it applies the scale.
    if (v->lineWidthKnown && factor > 0) width = factor;
  }
  // Zero passes as a width. The negated comparison refuses a NaN along with negative values.
  if (!(width >= 0) || !std::isfinite(width)) return 0;
  if (out) {
    // The translation is dropped, since it does not affect the shape of the pen.
    out->matrix = ZPMatrix{m.a, m.b, m.c, m.d, 0, 0};
    out->width = width;
    out->dashScale = path->dashArray ? path->userDashScale : 1.0f;
  }
  return 1;
}

namespace {

// Returns false when a clipping path ended the walk.
bool maxWidthOf(ZPVisual* v, float* best, int wholeList, int depth) {
  // With wholeList 0 the walk covers v alone, but the children of a group are walked as a whole
  // list in either case.
  for (; v; v = wholeList ? v->next : nullptr) {
    if (v->type == ZPVISUAL_GROUP) {
      // Display lists nest far less deeply than this; the bound keeps a corrupt list finite.
      if (depth < 256 && !maxWidthOf(zpGroupGetFirstChild(v), best, 1, depth + 1)) return false;
    } else if (v->type == ZPVISUAL_PATH) {
      // The stored type is read because the shown one would turn clips into strokes in outline
      // mode, and the walk would run past them.
      uint16_t t = reinterpret_cast<ZPPath*>(v)->paintType;
      // These clips do not stroke, so the walk ends before their width is looked at. The stroking
      // clips below count their own width first and end the walk after it.
      if (t == ZPPAINT_CLIP || t == ZPPAINT_CLIP_EO || t == ZPPAINT_CLIP_FILL || t == ZPPAINT_CLIP_FILL_EO)
        return false;
      float w = zpPathGetLineWidthOf(v);
      if (w > *best) *best = w;
      if (t == ZPPAINT_CLIP_FILL_STROKE || t == ZPPAINT_CLIP_FILL_STROKE_EO) return false;
    }
    if (!wholeList) break;
  }
  return true;
}

}  // namespace

// The result is never below start, which also serves as the answer when nothing in the range is
// stroked.
float zpPathGetMaxLineWidth(ZPVisual* v, float start, int wholeList) {
  float best = start;
  maxWidthOf(v, &best, wholeList, 0);
  return best;
}

// Gives copies of the colours, or one pale blue for both in outline mode. Guide paths and callers
// that pass real get the true colours in that mode too. For a visual that is no path the outputs
// are left untouched.
void zpPathGetColours(const ZPVisual* v, ZPColour* fill, ZPColour* stroke, int real) {
  const ZPPath* path = asPath(v);
  if (!path) return;
  if (real || !zpGetShowOutlines() || path->guideFlags) {
    if (fill) {
      *fill = path->fillColour;
      // The mark is set on the copy only: -3 when the path paints with this colour, -1 when it
      // does not.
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

// A NULL argument leaves that colour of the path as it was.
void zpPathSetColours(ZPVisual* v, const ZPColour* fill, const ZPColour* stroke) {
  ZPPath* path = asPathW(v);
  if (!path) return;
  if (fill) path->fillColour = *fill;
  if (stroke) path->strokeColour = *stroke;
}

void zpPathSetBothColours(ZPVisual* v, const ZPColour* colour) { zpPathSetColours(v, colour, colour); }

namespace {

// White is every component at 0.999 or more in the grey and RGB spaces, but every ink at 0.001 or
// less in CMYK. Spaces without a case count as not white. The depth bound ends the recursion
// through ICC base spaces.
bool isWhite(const ZPColour* c, int depth = 0) {
  if (!c || depth > 8) return false;
  const float on = 0.999f, off = 0.001f;
  switch (c->kind) {
    case ZP_CS_DEVICE_GRAY:
    case ZP_CS_CAL_GRAY: return c->count >= 1 && c->components[0] >= on;
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB: return c->count >= 3 && c->components[0] >= on && c->components[1] >= on && c->components[2] >= on;
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK:
      return c->count >= 4 && c->components[0] <= off && c->components[1] <= off && c->components[2] <= off &&
             c->components[3] <= off;
    case ZP_CS_ICC_BASED: {
      if (!c->base) return false;
      // The ICC components are judged as if they were given in the base space: 1 1 1 over an RGB
      // base is white. This works on a copy, so the shared base colour is not changed.
      ZPColour b = *c->base;
      b.count = c->count;
      for (int i = 0; i < c->count && i < ZP_COLOUR_MAX_COMPONENTS; i++) b.components[i] = c->components[i];
      return isWhite(&b, depth + 1);
    }
    default: return false;
  }
}

}  // namespace

int zpPathGetColoursNoWhite(ZPVisual* v, ZPColour* fill, ZPColour* stroke) {
  ZPPath* path = asPathW(v);
  if (!path) return 0;
  int replaced = 0;
  // The path itself is changed, not just the copies handed out. The replacement grey of 0.996 lies
  // under the 0.999 that isWhite asks for, so a second call finds nothing to replace and returns
  // 0.
  for (ZPColour* c : {&path->fillColour, &path->strokeColour}) {
    if (isWhite(c)) {
      zpColourSetGray(c, 0.996f);
      replaced = 1;
    }
  }
  if (fill) *fill = path->fillColour;
  if (stroke) *stroke = path->strokeColour;
  return replaced;
}

// Copies the part that all visuals share; the fields of ZPPath beyond it are not touched.
void zpPathCopyHeader(ZPVisual* to, const ZPVisual* from) {
  if (!to || !from || to == from) return;
  ZPVisual keep = *to;
  *to = *from;
  // The type, the list links and the parent belong to the target's own place in its list. Taking
  // them from the source would break that list and make the target pass for another kind of
  // visual.
  to->type = keep.type;
  to->next = keep.next;
  to->prev = keep.prev;
  to->parentStamp = keep.parentStamp;
  to->parent = keep.parent;
}

// ---- Coordinates --------------------------------------------------------------------------------

int zpCoordIsBogus(float value) {
  // Comparisons with a NaN are false, so it needs its own test. Both infinities fail the range
  // test, and a value exactly at the limit is accepted.
  return std::isnan(value) || value < -ZP_PATH_BOGUS_COORD || value > ZP_PATH_BOGUS_COORD;
}

int zpRectIsBogus(const ZPRect* r) {
  return r && (zpCoordIsBogus(r->top) || zpCoordIsBogus(r->left) || zpCoordIsBogus(r->bottom) || zpCoordIsBogus(r->right));
}

// Maps points by the state's matrix, or leaves them in place without a state. Each input point is
// copied before its output is written, so in and out may be the same array. After an error the
// points before the bad one have already been written.
int zpPathTransformPoints(ZPPage* page, ZPPoint* out, const ZPPoint* in, int32_t count, const ZPGState* state) {
  if (!out || !in || count <= 0) return 0;
  ZPMatrix m;
  if (state) m = state->ctm;
  else zpMatrixSetIdentity(&m);
  ZPRect crop{};
  if (page) crop = page->cropBox;
  for (int32_t i = 0; i < count; i++) {
    // An infinite operand times a zero matrix entry would give NaN: it is brought back to a finite
    // value far outside any page first, and clamped below like every other wild point.
    ZPPoint q = in[i];
    if (std::isinf(q.x)) q.x = q.x < 0 ? -1e30f : 1e30f;
    if (std::isinf(q.y)) q.y = q.y < 0 ? -1e30f : 1e30f;
    ZPPoint p{};
    zpMatrixTransformPoint(&p, &m, &q);
    // A NaN has no edge to be clamped to: the operator fails and the path stays as it was.
    if (std::isnan(p.x) || std::isnan(p.y)) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "Bad coordinate in path");
      return DVK_ERR_OUT_OF_RANGE;
    }
    if (p.x < -ZP_PATH_BOGUS_COORD || p.x > ZP_PATH_BOGUS_COORD) {
      // A wild point goes to the crop edge on its own side, which keeps the direction of the line.
      // Without a page the crop box is all zeros, so the point goes to 0.
      float to = p.x < 0 ? crop.left : crop.right;
      dvkTrace(__FILE__, __LINE__, "Clipped bogus x coord: %.2f to %.2f\n", p.x, to);
      p.x = to;
    }
    if (p.y < -ZP_PATH_BOGUS_COORD || p.y > ZP_PATH_BOGUS_COORD) {
      float to = p.y < 0 ? crop.bottom : crop.top;
      dvkTrace(__FILE__, __LINE__, "Clipped bogus y coord: %.2f to %.2f\n", p.y, to);
      p.y = to;
    }
    out[i] = p;
  }
  return 0;
}

void zpGStateSetCurrentPoint(ZPGState* state, float x, float y) {
  if (!state) return;
  state->currentPoint.x = x;
  state->currentPoint.y = y;
}

// ---- Building -----------------------------------------------------------------------------------

ZPPathSeg* zpPathAllocSegment(ZPPage* page, uint8_t kind, const float* values, uint32_t count) {
  // The value count shares a 32-bit header with the kind and has its low 24 bits, hence the limit.
  // Kind 2 with 6 values is stored as 0x02000006.
  if (!page || count > 0xFFFFFF) return nullptr;
  // Segments live in the page's pool and are not freed one by one, so paths can share them but
  // must not outlive the page.
  auto* s = static_cast<ZPPathSeg*>(dvkChainAlloc(page->visPool, zpPathSegSize(count)));
  if (!s) return nullptr;
  s->header = (static_cast<uint32_t>(kind) << 24) | count;
  s->next = nullptr;
  if (count) memcpy(zpPathSegValues(s), values, count * sizeof(float));
  return s;
}

// An empty list gives NULL just as a failed allocation does, so a caller has to check the source
// before taking NULL for an error.
ZPPathSeg* zpPathCopySegments(ZPPage* page, const ZPPathSeg* first) {
  ZPPathSeg head{};
  ZPPathSeg* tail = &head;
  for (const ZPPathSeg* s = first; s; s = s->next) {
    ZPPathSeg* c = zpPathAllocSegment(page, zpPathSegKind(s), zpPathSegValues(s), zpPathSegCount(s));
    if (!c) return nullptr;
    tail->next = c;
    tail = c;
  }
  return head.next;
}

int zpPathAddSegment(ZPPage* page, uint8_t kind, const float* values, uint32_t count) {
  if (!page) return 0;
  ZPPathWork* w = work(page);
  if (!w) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A move straight after a move replaces it: moves to 10 10 and 20 20 followed by a line leave
  // one move, to 20 20. The counts must match because the values are written into the old
  // segment's space, and the dummy head has none to overwrite.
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

// Closes only a subpath marked open and clears the mark, so a second call adds nothing.
// zpPathAddSegment does not set the mark; that is left to its caller.
int zpPathCloseSubpath(ZPPage* page) {
  if (!page) return 0;
  ZPPathWork* w = work(page);
  if (!w || !w->open) return 0;
  w->open = 0;
  return zpPathAddSegment(page, ZPSEG_CLOSE, nullptr, 0);
}

void zpPathResetWork(ZPPage* page) {
  if (!page) return;
  // Reads the record directly so that a page without one does not get one here. The segments are
  // only let go, since a finished path may hold them.
  if (auto* w = page->run->pathWork) {
    w->head.next = nullptr;
    w->tail = &w->head;
    w->open = 0;
    w->clipPending = 0;
  }
}

// Drops the path under construction and builds a new one from the points, which are stored as
// given, without the matrix. The result waits in the work record for zpPathPaint. A single point
// gives just a move.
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
    // The close is added directly because the reset cleared the open mark, and zpPathCloseSubpath
    // would do nothing.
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
  // The width is a length of user space, where the rectangle is built.
  float h = (gs.userWidthSet ? gs.userLineWidth : 1.0f) / 2;
  ZPPoint corners[4];
  // A vertical line from 10 0 to 10 50 with width 4 has h = 2 and gives the corners 8 0, 12 0, 12
  // 50 and 8 50. A slanted line or one without length matches neither case and stays a stroke.
  if (near(p.x, q.x) && !near(p.y, q.y)) {
    corners[0] = {p.x - h, p.y};
    corners[1] = {p.x + h, p.y};
    corners[2] = {q.x + h, q.y};
    corners[3] = {q.x - h, q.y};
  } else if (near(p.y, q.y) && !near(p.x, q.x)) {
    corners[0] = {p.x, p.y - h};
    corners[1] = {p.x, p.y + h};
    corners[2] = {q.x, q.y + h};
    corners[3] = {q.x, q.y - h};
  } else {
    return false;
  }
  for (ZPPoint& c : corners) zpMatrixTransformPoint(&c, &gs.ctm, &c);
  if (buildPolyPath(page, corners, 4, 1) != 0) return false;
  // buildPolyPath has emptied the work record and started a new list, so the path must be moved
  // from the old move and line to the rectangle.
  path->segments = page->run->pathWork->head.next;
  path->paintType = ZPPAINT_FILL_EO;
  return true;
}

}  // namespace

// Turns the path under construction into a visual with the current state's colours, widths, dash
// and matrix. A return of 0 does not promise a visual: *out stays NULL for an empty clip, so
// callers must check both.
int zpPathPaint(ZPPage* page, int detached, uint16_t paintType, ZPVisual** out) {
  if (out) *out = nullptr;
  if (!page) {
    DVKERR(DVK_ERR_PARSING, "Bad context for page marking command");
    return 0;
  }
  ZPPathWork* w = work(page);
  if (!w) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPGState& gs = page->run->gstate;
  auto* layer = static_cast<ZPDict*>(zpParseContextGetLayer(page->parseContext));
  // A detached visual is allocated outside the page's pool and has to be freed by its owner, but
  // its segments still come from that pool.
  ZPVisual* v = zpVisualCreate(detached ? nullptr : page->visPool, ZPVISUAL_PATH, layer);
  if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  auto* path = reinterpret_cast<ZPPath*>(v);
  auto discard = [&]() {
    if (detached) free(v);
  };
  // The segments are taken over, not copied, which is why the work record is emptied once the
  // visual is accepted.
  path->segments = w->head.next;
  path->paintType = paintType;
  path->lineWidth = gs.lineWidth;
  path->widthSet = gs.widthSet;

  ZPColour strokeFill{};
  bool strokeAsFill = false;
  // Only a solid line of a width known in user units becomes one: a dash would be lost, and an
  // ExtGState's LW is known once the visual has its stack.
  bool extWidth = !gs.widthSet && gs.mergedExtGState && zpDictProbe(gs.mergedExtGState, "LW");
  // strokeToRectangle stands last because it rewrites the path when it succeeds; the cheaper
  // conditions must all hold first.
  if (paintType == ZPPAINT_STROKE && gs.lineWidth != 0 && gs.lineCap == 0 && !gs.dashArray && !extWidth &&
      gs.widthSet == gs.userWidthSet && zpMatrixGetSkew(&gs.ctm) > 1.0 && strokeToRectangle(page, path, gs)) {
    // The rectangle is filled, so it has to take the stroke colour as its fill colour to look like
    // the line.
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
    if (redacted) {
      path->redactMark = 1;
      page->run->redactionCount++;
    }
  }

  path->fillColour = strokeAsFill ? strokeFill : gs.fillColour;
  path->strokeColour = gs.strokeColour;
  // A bad colour borrows the kind and count of the other one and keeps its own components. When
  // both are bad, both stay bad.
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
  // The width took the matrix's scale at w; a turn with an even scale keeps it (scaling it again
  // here would double a width under a scaled rotation).
  double norm = std::max(std::max(std::fabs(m.a), std::fabs(m.b)), std::max(std::fabs(m.c), std::fabs(m.d)));
  if ((near(m.b, 0) && near(m.c, 0)) || (near(m.a, 0) && near(m.d, 0)) || isSimilarity(m, norm)) {
    path->effectiveWidth = path->lineWidth;
  } else {
    // The scale is the length of the mapped diagonal 1 1, without the translation, over the root
    // of 2. For the matrix 2 1 0 2 the diagonal becomes 2 3, of length 3.61, and the factor is
    // 2.55.
    float x = 0, y = 0;
    zpMatrixTransform(&x, &y, &m, 1, 1);
    x -= m.e;
    y -= m.f;
    float s = std::sqrt(x * x + y * y) / std::sqrt(2.0f);
    if (std::fabs(s - 1) >= 0.0005f) path->lineWidth = zpGStateFiniteWidth(path->lineWidth * s);
    path->effectiveWidth = path->lineWidth;
  }
  // Widths are kept as they are, however large: the writer saves the effective width, and a clamp
  // here would change the page on its next save.

  if (gs.dashArray) {
    path->dashPhase = gs.dashPhase;
    path->dashArray = gs.dashArray;
  }
  // A state whose width was set other than by w has no width in user units.
  path->userStroke = gs.widthSet == gs.userWidthSet ? 1 : 0;
  path->userWidth = gs.userWidthSet ? gs.userLineWidth : 1.0f;
  // These copies record the stroke as it was read. zpPathGetUserStroke compares them with the
  // current values to notice an edit, so they must be taken after the effective width and dash
  // array are set.
  path->userPageWidth = path->effectiveWidth;
  path->userDashArray = path->dashArray;
  // The factor is 1 without a dash and the known scale when the array is the one the state scaled.
  // The 0 marks an unknown scale, which zpPathGetUserStroke refuses.
  path->userDashScale = !gs.dashArray ? 1.0f : gs.dashArray == gs.dashScaled ? gs.dashScale : 0.0f;
  zpPathComputeQuad(v);
  bool zeroCtm = near(m.a, 0) && near(m.b, 0) && near(m.c, 0) && near(m.d, 0) && near(m.e, 0) && near(m.f, 0);
  if (zeroCtm) memset(&path->editMatrix, 0, sizeof(path->editMatrix));
  else zpMatrixSetIdentity(&path->editMatrix);
  path->creationMatrix = m;

  // An earlier clip that was empty left no visual, only this flag. The next path that paints
  // nothing takes over as the clip and uses the flag up.
  if (path->paintType == ZPPAINT_NONE && gs.emptyClipPending) {
    path->paintType = ZPPAINT_CLIP;
    gs.emptyClipPending = 0;
  }
  if (path->paintType == ZPPAINT_CLIP || path->paintType == ZPPAINT_CLIP_EO) {
    const ZPRect& b = v->bbox;
    // Holds when all four sides have the same value, as in the all-zero box. A single point at 5 9
    // does not qualify, because its top and right differ.
    bool empty = std::fabs(b.top - b.bottom) < 0.0005f && std::fabs(b.right - b.left) < 0.0005f && near(b.top, b.right);
    if (empty) {
      gs.emptyClipPending = 1;
      gs.lineClip = 0;
      discard();
      return 0;
    }
    const ZPPathSeg* s = path->segments;
    // Exactly a move, a line and a close enclose no area, so this cannot serve as a clip. The
    // state notes it in lineClip and the caller gets an error of its own for the case.
    if (s && s->next && s->next->next && !s->next->next->next && zpPathSegKind(s) == ZPSEG_MOVE &&
        zpPathSegKind(s->next) == ZPSEG_LINE && zpPathSegKind(s->next->next) == ZPSEG_CLOSE) {
      gs.lineClip = 1;
      discard();
      DVKERR(DVK_ERR_SINGLE_LINE_CLIP, "single line clip");
      return DVK_ERR_SINGLE_LINE_CLIP;
    }
    // The state keeps a plain pointer, so the visual must live as long as the state refers to it.
    gs.clip = v;
    gs.lineClip = 0;
  }

  // Without this the next segment would be appended to the path just painted, since both share the
  // list.
  w->head.next = nullptr;
  w->tail = &w->head;
  w->open = 0;
  if (!detached) zpPageAddVisual(page, v);
  if (out) *out = v;
  return 0;
}

// NULL means that building or painting failed, or that painting succeeded without a visual, as for
// an empty clip.
ZPVisual* zpPathCreateFromPoints(ZPPage* page, int detached, const ZPPoint* points, int32_t count,
                                 uint16_t paintType, int closed, int smooth) {
  int rc = smooth ? zpPathBuildSmooth(page, points, count, closed) : buildPolyPath(page, points, count, closed);
  if (rc != 0) return nullptr;
  ZPVisual* v = nullptr;
  if (zpPathPaint(page, detached, paintType, &v) != 0) return nullptr;
  return v;
}

// Needs 13 points: the start, then three for each of four curves. The visual always goes into the
// page's list, as it is not made detached.
ZPVisual* zpPathCreateFromCurves(ZPPage* page, const ZPPoint* curves, uint16_t paintType) {
  if (!page || !curves) {
    DVKERR(DVK_ERR_MISSING_ARGS, "coordinate array missing for buildPolyPath");
    return nullptr;
  }
  zpPathResetWork(page);
  const float start[2] = {curves[0].x, curves[0].y};
  if (zpPathAddSegment(page, ZPSEG_MOVE, start, 2) != 0) return nullptr;
  for (int i = 0; i < 4; i++) {
    // The start takes index 0, so curve i begins at 1 + 3 * i; the last one, i = 3, uses points 10
    // to 12.
    const ZPPoint* p = &curves[1 + 3 * i];
    const float values[6] = {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y};
    if (zpPathAddSegment(page, ZPSEG_CURVE, values, 6) != 0) return nullptr;
  }
  if (zpPathAddSegment(page, ZPSEG_CLOSE, nullptr, 0) != 0) return nullptr;
  ZPVisual* v = nullptr;
  if (zpPathPaint(page, 0, paintType, &v) != 0) return nullptr;
  return v;
}

// Links o's segments behind v's without copying, so both paths share them afterwards and a change
// to one shows in the other. o keeps its own place in the list.
void zpPathAppendPath(ZPVisual* v, ZPVisual* o) {
  ZPPath* path = asPathW(v);
  ZPPath* other = asPathW(o);
  if (!path || !other || path == other || !path->segments || !other->segments) return;
  ZPPathSeg* last = path->segments;
  for (ZPPathSeg* s = path->segments; s; s = s->next) {
    if (s == other->segments) return;  // already joined: linking again would make a loop
    last = s;
  }
  // The reverse case: o's list already runs into v's, and linking would close a loop here too.
  for (ZPPathSeg* s = other->segments; s; s = s->next)
    if (s == path->segments) return;
  last->next = other->segments;
  ZPRect box = v->bbox;
  dvkRectUnion(&box, &box, &o->bbox);
  v->bbox = box;
  // The quad becomes the upright rectangle around both boxes, so a turned quad of v is not kept.
  dvkRectToQuad(&v->quad, &box);
}

// Joins the paths' own lists end to end, without copies. Given A with 3 segments and B with 2, a
// walk from A covers 5 afterwards. NULL entries and empty paths are skipped, and NULL comes back
// when nothing is left.
ZPPathSeg* zpPathChainSegments(ZPVisual** paths, int32_t count) {
  ZPPathSeg* first = nullptr;
  ZPPathSeg* last = nullptr;
  for (int32_t i = 0; paths && i < count; i++) {
    ZPPath* path = asPathW(paths[i]);
    if (!path || !path->segments) continue;
    bool seen = false;
    for (ZPPathSeg* s = first; s && !seen; s = s->next) seen = s == path->segments;
    if (seen) continue;  // a path given twice would close the chain on itself
    if (last) last->next = path->segments;
    else first = path->segments;
    // Moves last to the real end of the added list, where the next path is linked.
    for (last = path->segments; last->next; last = last->next) {
    }
  }
  return first;
}
