// Built appearances of annotations that store none.
#include "annots/zpannoticon.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zppage.h"
#include "content/zppagedraw.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// Slack in page units: a rectangle must exceed the stroke width by more than this to be inset, and
// a quad's side must be longer than this to give a direction.
constexpr float kEpsilon = 0.0005f;

ZPColour rgbColour(float r, float g, float b) {
  ZPColour c{};
  c.kind = ZP_CS_DEVICE_RGB;
  c.count = 3;
  c.components[0] = r, c.components[1] = g, c.components[2] = b;
  // The zeroed struct would hold an all-zero matrix, which maps every point to the origin, so the
  // identity is set explicitly.
  zpMatrixSetIdentity(&c.patternMatrix);
  return c;
}

// The colour a built list draws in: the record's, or for an annotation without C the colour a
// reader shows it in (black; yellow for a highlight), which is drawn but never written back as C.
ZPColour annotColour(const ZPAnnot* annot) {
  if (annot->hasColour) return rgbColour(annot->colour[0], annot->colour[1], annot->colour[2]);
  if (annot->kind == ZPANNOT_HIGHLIGHT) return rgbColour(1, 1, 0);
  return rgbColour(0, 0, 0);
}

bool usable(float v) { return std::isfinite(v) && !zpCoordIsBogus(v); }

bool numberAt(ZPArray* array, int32_t i, float* out) {
  // A malformed number is an ordinary case here, so its error is cleared. On failure *out may
  // already hold the rejected value; callers must go by the result alone.
  bool ok = zpObjGetFiniteNumber(zpArrayGet(array, i), out) && usable(*out);
  if (!ok) dvkErrorClear();
  return ok;
}

ZPArray* arrayEntry(ZPDict* dict, const char* key) {
  // A missing dictionary, a missing key and a value of another type all give NULL, so callers need
  // a single test.
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

// Pairs of numbers of an array as points; a pair with anything but a usable number is skipped.
std::vector<ZPPoint> pointsOf(ZPArray* array) {
  std::vector<ZPPoint> points;
  int32_t n = array ? zpArrayGetCount(array) : 0;
  // The step is two whether or not a pair is usable, so one bad number loses its own point and
  // never shifts x into y for the rest. An odd last number is ignored: five numbers give at most
  // two points.
  for (int32_t i = 0; i + 1 < n && points.size() < ZPANNOT_MAX_POINTS; i += 2) {
    ZPPoint p{};
    if (numberAt(array, i, &p.x) && numberAt(array, i + 1, &p.y)) points.push_back(p);
  }
  return points;
}

// IC as RGB (one number grey, three RGB, four CMYK); false when absent or malformed.
bool interiorColour(ZPDict* dict, ZPColour* out) {
  ZPArray* ic = arrayEntry(dict, "IC");
  int32_t n = ic ? zpArrayGetCount(ic) : 0;
  // An empty IC array has a count of 0 and so means no fill, just like an absent one.
  if (n != 1 && n != 3 && n != 4) return false;
  float v[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < n; i++) {
    if (!zpObjGetFiniteNumber(zpArrayGet(ic, i), &v[i])) {
      dvkErrorClear();
      return false;
    }
    v[i] = std::fmin(1.0f, std::fmax(0.0f, v[i]));
  }
  if (n == 1) *out = rgbColour(v[0], v[0], v[0]);
  else if (n == 3) *out = rgbColour(v[0], v[1], v[2]);
  else
    *out = rgbColour(1 - std::fmin(1.0f, v[0] + v[3]), 1 - std::fmin(1.0f, v[1] + v[3]),
                     1 - std::fmin(1.0f, v[2] + v[3]));
  return true;
}

// The border width of a shape: BS W or Border's width, 1 (the default of the PDF standard) when
// the annotation gives none.
float shapeWidth(ZPDict* dict) {
  // zpAnnotGetBSWidth answers 0 both for a stated width of 0 and for no border entry at all, so
  // presence is tested separately; otherwise an annotation without either entry would lose its
  // outline.
  bool given = zpDictProbeDict(dict, "BS") || arrayEntry(dict, "Border");
  dvkErrorClear();
  float w = zpAnnotGetBSWidth(dict);
  return given ? w : 1.0f;
}

// A chain of detached visuals, in the order they are added.
struct Chain {
  ZPVisual* head = nullptr;
  ZPVisual* tail = nullptr;
  void add(ZPVisual* v) {
    // A builder that drew nothing returns NULL, which is skipped here, so callers can pass results
    // straight in without breaking the chain.
    if (!v) return;
    if (tail) zpVisualLink(tail, v);
    else head = v;
    tail = v;
  }
};

ZPVisual* polyline(ZPPage* page, const ZPPoint* points, int32_t count, int closed, const ZPColour* stroke,
                   const ZPColour* fill, float width) {
  // A path needs two points. Empty strokes therefore end here as NULL, and a caller wanting a dot
  // must pass the same point twice.
  if (count < 2) return nullptr;
  ZPPolygonRequest request{};
  request.points = points;
  request.count = count;
  request.stroke = stroke;
  request.fill = fill;
  request.width = width;
  request.closed = static_cast<uint8_t>(closed);
  request.record = 0;
  return zpPageDrawPolygon(page, &request);
}

// The rectangle shrunk by half a stroke so that the stroke stays inside it (and inside the BBox
// that clips the written appearance); the rectangle itself when that would empty it.
ZPRect insetRect(const ZPRect* rect, float width) {
  ZPRect r = *rect;
  // The edges are put in order first, because the size test and the inward moves below rely on
  // left < right and bottom < top.
  dvkRectNormalise(&r);
  float half = width / 2;
  // Both sides must be larger than the stroke, or neither is changed. With a width of 4, a 100 by
  // 50 rectangle becomes 96 by 46, its edges moved in by 2, while a 100 by 3 one stays as it is.
  if (r.right - r.left > width + kEpsilon && r.top - r.bottom > width + kEpsilon) {
    r.left += half, r.right -= half, r.bottom += half, r.top -= half;
  }
  return r;
}

bool finiteRect(const ZPRect* r) {
  return r && usable(r->left) && usable(r->right) && usable(r->top) && usable(r->bottom);
}

ZPRect listBounds(ZPVisual* list) {
  // Starts from the first visual's box rather than an empty one, which would pull the origin into
  // the union. The list must not be NULL.
  ZPRect box = zpVisualGetBBox(list);
  for (ZPVisual* v = list->next; v; v = v->next) {
    ZPRect b = zpVisualGetBBox(v);
    dvkRectUnion(&box, &box, &b);
  }
  return box;
}

}  // namespace

float zpAnnotGetBSWidth(ZPDict* dict) {
  float w = 0;
  // BS takes precedence: once it is a dictionary, Border is not consulted, even if W is unusable.
  // A width counts only from 0 up to but not including 1000; otherwise the result is 0 with the
  // error cleared.
  if (ZPDict* bs = dict ? zpDictProbeDict(dict, "BS") : nullptr) {
    if (zpObjGetFiniteNumber(zpDictProbe(bs, "W"), &w) && w >= 0 && w < 1000) return w;
  } else if (ZPArray* border = arrayEntry(dict, "Border"); border && zpArrayGetCount(border) >= 3) {
    // The third number of Border is the width; the two before it are corner radii.
    if (zpObjGetFiniteNumber(zpArrayGet(border, 2), &w) && w >= 0 && w < 1000) return w;
  }
  dvkErrorClear();
  return 0;
}

// Replaces the quad by its upright bounding rectangle, in dvkRectToQuad's corner order. A turned
// quad loses its angle and grows to its bounds, so the line builders that must follow slanted text
// read the quads without this step.
void zpQuadReorder(ZPQuad* quad) {
  if (!quad) return;
  ZPRect r{};
  dvkQuadBounds(&r, quad);
  dvkRectNormalise(&r);
  dvkRectToQuad(quad, &r);
}

int32_t zpAnnotReadQuads(ZPDict* dict, ZPQuad* out, int32_t max) {
  ZPArray* array = arrayEntry(dict, "QuadPoints");
  int32_t n = array ? zpArrayGetCount(array) : 0;
  int32_t count = 0;
  // Only whole groups of eight numbers are read. A group with an unusable number is skipped and
  // the next one takes its place in out, so the result can be smaller than the number of groups,
  // and the caller must use the returned count.
  for (int32_t i = 0; i + 8 <= n && count < max; i += 8) {
    ZPPoint p[4];
    bool ok = true;
    for (int k = 0; k < 4 && ok; k++)
      ok = numberAt(array, i + 2 * k, &p[k].x) && numberAt(array, i + 2 * k + 1, &p[k].y);
    if (!ok) continue;
    // Upper-left, upper-right, lower-left, lower-right: the top and bottom edges run the same way.
    // Counter-clockwise from the lower-left corner they run against each other.
    double dot = double(p[1].x - p[0].x) * (p[3].x - p[2].x) + double(p[1].y - p[0].y) * (p[3].y - p[2].y);
    ZPQuad& q = out[count++];
    // Both cases store lower-left, upper-left, upper-right, lower-right. For a 50 by 10 box listed
    // as (0,10) (50,10) (0,0) (50,0), dot is 50 x 50 = 2500 and the first case applies; listed as
    // (0,0) (50,0) (50,10) (0,10), dot is -2500 and the second does. Underline and squiggly depend
    // on this order.
    if (dot >= 0) q.pt[0] = p[2], q.pt[1] = p[0], q.pt[2] = p[1], q.pt[3] = p[3];
    else q.pt[0] = p[0], q.pt[1] = p[3], q.pt[2] = p[2], q.pt[3] = p[1];
  }
  return count;
}

int32_t zpSquigglyPointCount(float width) {
  // Written as a negated test so that NaN also gives 10. Wider quads get one point for every two
  // units: 25 gives 12.
  if (!(width > 20)) return 10;
  float n = std::floor(width / 2);
  // The limit is tested on the float, before the cast, since converting a float too large for
  // int32_t is undefined.
  return n >= float(ZPANNOT_MAX_POINTS) ? int32_t(ZPANNOT_MAX_POINTS) : static_cast<int32_t>(n);
}

// ---- Builders ----------------------------------------------------------------------------------

ZPVisual* zpSquareAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict, const ZPRect* rect) {
  // The rectangle comes from the file, so it is checked for unusable numbers before any geometry
  // is derived from it.
  if (!page || !annot || !finiteRect(rect)) return nullptr;
  ZPColour stroke = annotColour(annot), fill{};
  bool filled = interiorColour(dict, &fill);
  float width = shapeWidth(dict);
  ZPRect r = insetRect(rect, width);
  return zpPageDrawRect(page, &r, nullptr, nullptr, 0, &stroke, filled ? &fill : nullptr, width);
}

ZPVisual* zpCircleAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict, const ZPRect* rect) {
  if (!page || !annot || !finiteRect(rect)) return nullptr;
  ZPColour stroke = annotColour(annot), fill{};
  bool filled = interiorColour(dict, &fill);
  float width = shapeWidth(dict);
  ZPRect r = insetRect(rect, width);
  return zpPageDrawEllipse(page, &r, nullptr, 0, &stroke, filled ? &fill : nullptr, width);
}

ZPVisual* zpInkAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict) {
  if (!page || !annot) return nullptr;
  ZPArray* ink = arrayEntry(dict, "InkList");
  int32_t strokes = ink ? zpArrayGetCount(ink) : 0;
  ZPColour colour = annotColour(annot);
  float width = shapeWidth(dict);
  Chain chain;
  size_t drawn = 0;
  // The limit is checked before each stroke, not inside it, so the last stroke is drawn whole and
  // the total can pass the limit by less than one full stroke's allowance.
  for (int32_t i = 0; i < strokes && drawn < ZPANNOT_MAX_POINTS; i++) {
    // Each stroke is an array of numbers; anything else in the list is skipped.
    ZPObj* entry = zpArrayGet(ink, i);
    if (!entry || entry->kind != ZPOBJ_ARRAY || !entry->payload.array) {
      dvkErrorClear();
      continue;
    }
    std::vector<ZPPoint> points = pointsOf(entry->payload.array);
    drawn += points.size();
    // polyline rejects a single point, so the point is doubled into a line of no length.
    if (points.size() == 1) points.push_back(points[0]);  // a dot
    chain.add(polyline(page, points.data(), static_cast<int32_t>(points.size()), 0, &colour, nullptr, width));
  }
  return chain.head;
}

ZPVisual* zpLineAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict) {
  if (!page || !annot) return nullptr;
  std::vector<ZPPoint> points = pointsOf(arrayEntry(dict, "L"));
  // Only the first two usable points matter; any further numbers in L are ignored.
  if (points.size() < 2) return nullptr;
  ZPColour colour = annotColour(annot);
  return zpPageDrawLine(page, points[0].x, points[0].y, points[1].x, points[1].y, nullptr, 0, &colour, nullptr,
                        shapeWidth(dict));
}

ZPVisual* zpPolygonAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict) {
  if (!page || !annot) return nullptr;
  std::vector<ZPPoint> points = pointsOf(arrayEntry(dict, "Vertices"));
  if (points.size() < 2) return nullptr;
  ZPColour stroke = annotColour(annot), fill{};
  bool filled = interiorColour(dict, &fill);
  // The outline is closed back to the first vertex, so Vertices need not repeat it. Two points are
  // enough to draw.
  return polyline(page, points.data(), static_cast<int32_t>(points.size()), 1, &stroke, filled ? &fill : nullptr,
                  shapeWidth(dict));
}

namespace {

// Quads read for the markup builders, up to the point limit.
std::vector<ZPQuad> quadsOf(ZPDict* dict) {
  ZPArray* array = arrayEntry(dict, "QuadPoints");
  int32_t whole = array ? zpArrayGetCount(array) / 8 : 0;
  // Each quad has four points, hence a quarter of the point limit. The vector is sized for all
  // whole groups first, then cut to the number actually read, as malformed groups leave unused
  // entries at its end.
  std::vector<ZPQuad> quads(static_cast<size_t>(std::clamp(whole, 0, ZPANNOT_MAX_POINTS / 4)));
  quads.resize(static_cast<size_t>(zpAnnotReadQuads(dict, quads.data(), static_cast<int32_t>(quads.size()))));
  return quads;
}

}  // namespace

ZPVisual* zpHighlightAnnotCreateVisListFromQuads(ZPPage* page, ZPAnnot* annot, ZPDict* dict) {
  if (!page || !annot) return nullptr;
  ZPColour colour = annotColour(annot);
  Chain chain;
  // The quad is taken by copy because zpQuadReorder overwrites it.
  for (ZPQuad q : quadsOf(dict)) {
    zpQuadReorder(&q);
    // The path is passed as open, so the first corner is repeated to complete the outline. It has
    // a fill but no stroke, and the width of 0 adds nothing around the quad.
    const ZPPoint points[5] = {q.pt[0], q.pt[1], q.pt[2], q.pt[3], q.pt[0]};
    chain.add(polyline(page, points, 5, 0, nullptr, &colour, 0));
  }
  return chain.head;
}

ZPVisual* zpStrikeOutAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict) {
  if (!page || !annot) return nullptr;
  ZPColour colour = annotColour(annot);
  Chain chain;
  for (const ZPQuad& quad : quadsOf(dict)) {
    // dvkQuadAngle gives degrees, the rotation takes radians. The quad is turned upright, its
    // middle height is found from its bounds, and the line's ends are turned back. An unturned
    // quad from (0,0) to (50,10) gives a line from (0,5) to (50,5).
    double angle = dvkQuadAngle(&quad) * std::numbers::pi / 180.0;
    const ZPPoint origin{0, 0};
    ZPMatrix unturn, turn;
    // Both rotations use the same origin; with different centres the second would not undo the
    // first and the line would land beside the text.
    zpMatrixMakeRotation(&unturn, -angle, &origin);
    zpMatrixMakeRotation(&turn, angle, &origin);
    ZPQuad upright;
    for (int k = 0; k < 4; k++) zpMatrixTransformPoint(&upright.pt[k], &unturn, &quad.pt[k]);
    ZPRect b{};
    dvkQuadBounds(&b, &upright);
    dvkRectNormalise(&b);
    float middle = b.bottom + (b.top - b.bottom) / 2;
    ZPPoint ends[2] = {{b.left, middle}, {b.right, middle}};
    for (ZPPoint& p : ends) zpMatrixTransformPoint(&p, &turn, &p);
    chain.add(zpPageDrawLine(page, ends[0].x, ends[0].y, ends[1].x, ends[1].y, nullptr, 0, &colour, nullptr, 1));
  }
  return chain.head;
}

ZPVisual* zpUnderlineAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict) {
  if (!page || !annot) return nullptr;
  ZPColour colour = annotColour(annot);
  Chain chain;
  for (const ZPQuad& q : quadsOf(dict)) {
    // Half a line width above the bottom edge (towards the top of the quad), so that the written
    // appearance, clipped at the rectangle, keeps the whole line.
    double ux = q.pt[1].x - q.pt[0].x, uy = q.pt[1].y - q.pt[0].y, length = std::hypot(ux, uy);
    float dx = length > kEpsilon ? float(ux / length / 2) : 0, dy = length > kEpsilon ? float(uy / length / 2) : 0;
    chain.add(zpPageDrawLine(page, q.pt[0].x + dx, q.pt[0].y + dy, q.pt[3].x + dx, q.pt[3].y + dy, nullptr, 0, &colour,
                             nullptr, 1));
  }
  return chain.head;
}

ZPVisual* zpCaretAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPRect* rect) {
  if (!page || !annot || !finiteRect(rect)) return nullptr;
  ZPColour colour = annotColour(annot);
  ZPRect r = insetRect(rect, 1);
  // An open path up to the middle of the top edge and down again. A rectangle from (0,0) to
  // (10,20), inset by 0.5, gives (0.5,0.5), (5,19.5), (9.5,0.5).
  const ZPPoint points[3] = {{r.left, r.bottom}, {r.left + (r.right - r.left) / 2, r.top}, {r.right, r.bottom}};
  ZPPolygonRequest request{};
  request.points = points;
  request.count = 3;
  request.stroke = &colour;
  request.width = 1;
  // The box is the full rectangle, not the inset one that the points were taken from.
  request.box = rect;
  return zpPageDrawPolygon(page, &request);
}

ZPVisual* zpSquigglyAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict) {
  if (!page || !annot) return nullptr;
  ZPColour colour = annotColour(annot);
  Chain chain;
  std::vector<ZPPoint> points;
  for (ZPQuad q : quadsOf(dict)) {
    zpQuadReorder(&q);
    // After the reorder, corner 0 is the lower left and corner 2 the upper right, so these two
    // give all four edges.
    float left = q.pt[0].x, right = q.pt[2].x, bottom = q.pt[0].y, top = q.pt[2].y;
    float width = right - left;
    // The first point half a line width inside the quad's corner, so that the written appearance,
    // clipped at the rectangle, keeps the whole line.
    left += 0.5f, bottom += 0.5f;
    int32_t n = zpSquigglyPointCount(width);
    // The count is never below 10, so the division is sound even for a quad without width. A quad
    // 24 wide and 12 high gets 12 points, 2 apart, alternating between 0.5 and 3.5 above its
    // bottom edge.
    float step = width / static_cast<float>(n), amplitude = (top - bottom) / 4;
    points.clear();
    for (int32_t j = 0; j < n; j++)
      points.push_back({left + static_cast<float>(j) * step, j % 2 ? bottom + amplitude : bottom});
    ZPVisual* v = polyline(page, points.data(), n, 0, &colour, nullptr, 1);
    // One failed line gives up the whole list, unlike the other quad builders, which leave out the
    // piece that failed.
    if (!v) return nullptr;
    chain.add(v);
  }
  return chain.head;
}

ZPVisual* zpStampAnnotCreateFrameVisList(ZPPage* page, ZPAnnot* annot, const ZPRect* rect) {
  if (!page || !annot || !finiteRect(rect)) return nullptr;
  // A stamp without a colour gets a dark red frame here instead of the black that annotColour
  // would choose.
  ZPColour colour = annot->hasColour ? annotColour(annot) : rgbColour(0.8f, 0, 0);
  ZPRect r = insetRect(rect, 2);
  return zpPageDrawRect(page, &r, nullptr, nullptr, 0, &colour, nullptr, 2);
}

ZPVisual* zpMarkupAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict, ZPRect* rect, ZPRect* box,
                                     int build) {
  (void)build;  // a colourless annotation is drawn in its default colour (annotColour)
  if (!page || !annot || !rect || !finiteRect(rect)) return nullptr;
  int status = 0;
  // The builders draw through the page, so its contents must be parsed first. Success is judged by
  // the parsed flag, not by status.
  if (!page->parsed) zpPageGetVisList(page, &status);
  if (!page->parsed) return nullptr;
  // Stays in force until the function returns, so it covers the final transform as well as the
  // building.
  ZPAnnotQuietPage quiet(page);
  ZPVisual* list = nullptr;
  {
    switch (annot->kind) {
      case ZPANNOT_SQUARE: list = zpSquareAnnotCreateVisList(page, annot, dict, rect); break;
      case ZPANNOT_CIRCLE: list = zpCircleAnnotCreateVisList(page, annot, dict, rect); break;
      case ZPANNOT_INK: list = zpInkAnnotCreateVisList(page, annot, dict); break;
      case ZPANNOT_LINE: list = zpLineAnnotCreateVisList(page, annot, dict); break;
      case ZPANNOT_POLYGON: list = zpPolygonAnnotCreateVisList(page, annot, dict); break;
      case ZPANNOT_HIGHLIGHT: list = zpHighlightAnnotCreateVisListFromQuads(page, annot, dict); break;
      case ZPANNOT_STRIKEOUT: list = zpStrikeOutAnnotCreateVisList(page, annot, dict); break;
      case ZPANNOT_UNDERLINE: list = zpUnderlineAnnotCreateVisList(page, annot, dict); break;
      case ZPANNOT_CARET: {
        // The caret builder takes a writable rectangle and passes it on, so it works on a copy;
        // rect is still needed unchanged for the move below.
        ZPRect caret = *rect;
        list = zpCaretAnnotCreateVisList(page, annot, &caret);
        break;
      }
      case ZPANNOT_SQUIGGLY: list = zpSquigglyAnnotCreateVisList(page, annot, dict); break;
      case ZPANNOT_STAMP: list = zpStampAnnotCreateFrameVisList(page, annot, rect); break;
      default: dvkTrace(__FILE__, __LINE__, "no built appearance for annotation kind %d\n", annot->kind);
    }
  }
  // Reached for an unsupported kind, for missing or malformed geometry and for a failed drawing.
  // The error is cleared, so NULL is the only sign, and box is left untouched.
  if (!list) {
    dvkErrorClear();
    return nullptr;
  }
  zpVisualSetPrev(list, nullptr);
  // The builders work in page coordinates; this moves the list so that the rectangle's left and
  // bottom become the origin. With left 100 and bottom 200, the point (110,205) becomes (10,5).
  ZPMatrix toRect{1, 0, 0, 1, -rect->left, -rect->bottom};
  zpVisualListTransform(page, list, nullptr, &toRect, 1);
  // Measured after the move, so box is in the list's new coordinates and not the page's.
  if (box) *box = listBounds(list);
  return list;
}
