// Ruler guides, the margin box and the grid of a page: refitting a guide line to the CropBox and
// the guide arrays of the page's resources. Guide and margin visuals are built by the guide layer
// of the page view; placement needs only that none is carried over from a source page.
#include "content/zpguides.h"

#include <cmath>
#include <initializer_list>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

void zpGuideRefit(ZPPage* page, ZPVisual* v) {
  if (!page || zpVisualGetType(v) != ZPVISUAL_PATH) return;
  auto* path = reinterpret_cast<ZPPath*>(v);
  bool vertical = path->guideFlags & ZPGUIDE_VERTICAL;
  bool horizontal = path->guideFlags & ZPGUIDE_HORIZONTAL;
  if (vertical == horizontal) return;  // neither, or the margin box
  ZPPathSeg* first = path->segments;
  ZPPathSeg* second = first ? first->next : nullptr;
  if (!second || zpPathSegCount(first) < 2 || zpPathSegCount(second) < 2) return;
  float* a = zpPathSegValues(first);
  float* b = zpPathSegValues(second);
  const ZPRect& crop = page->cropBox;
  float position = 0;
  if (vertical) {
    a[1] = crop.bottom;
    b[1] = crop.top;
    b[0] = a[0];
    position = a[0];
  } else {
    a[0] = crop.left;
    b[0] = crop.right;
    b[1] = a[1];
    position = a[1];
  }
  if (ZPObj* value = path->guideValue) zpObjSetReal(position, value);
  zpPathComputeQuad(v);
}

void zpPageClearGuideArrays(ZPPage* page) {
  if (!page) return;
  for (const char* key : {"X", "XLayers", "Y", "YLayers"}) {
    ZPObj* value = zpPageFindResource(page, "DravikGuides", key);
    if (value && value->kind == ZPOBJ_ARRAY && value->payload.array) zpArrayClear(value->payload.array);
  }
  dvkErrorClear();
}

// ---- Stored guides ---------------------------------------------------------------------------------

namespace {

constexpr const char* kGuides = "DravikGuides";

// The resources a guide is written to: the page dictionary's own, else the record's.
ZPDict* ownResources(ZPPage* page) {
  ZPDict* own = page->dict ? zpDictProbeDict(page->dict, "Resources") : nullptr;
  dvkErrorClear();
  return own ? own : page->resources;
}

// The page's own DravikGuides dictionary, made when asked and absent; null otherwise.
ZPDict* ownGuides(ZPPage* page, bool make) {
  ZPDict* resources = ownResources(page);
  if (!resources) return nullptr;
  ZPDict* guides = zpDictProbeDict(resources, kGuides);
  dvkErrorClear();
  if (guides || !make) return guides;
  guides = zpDictCreate(page->doc);
  if (!guides || zpDictPutDict(resources, kGuides, guides) != 0) return nullptr;
  return guides;
}

// The page's own array under key, made when absent: it starts as a copy of the array the page
// inherits under that key, so that a guide added to one page of a tree does not reach the others
// and the page keeps the guides it showed.
ZPArray* ownGuideArray(ZPPage* page, ZPDict* guides, const char* key) {
  ZPObj* own = zpDictProbe(guides, key);
  dvkErrorClear();
  if (own && own->kind == ZPOBJ_ARRAY && own->payload.array) return own->payload.array;
  ZPObj* inherited = zpPageFindResource(page, kGuides, key);
  dvkErrorClear();
  ZPArray* from = inherited && inherited->kind == ZPOBJ_ARRAY ? inherited->payload.array : nullptr;
  const int32_t n = from ? zpArrayGetCount(from) : 0;
  ZPArray* array = zpArrayCreateInPool(page->doc, n, zpDocFile(page->doc)->pool);
  if (!array) return nullptr;
  for (int32_t i = 0; i < n; i++)
    if (zpArraySet(array, i, zpArrayGet(from, i)) != 0) return nullptr;
  if (zpDictPutArray(guides, key, array) != 0) return nullptr;
  return array;
}

// Appends a guide at position (own axes) to X and XLayers, or Y and YLayers.
int addGuide(ZPPage* page, bool vertical, float position) {
  ZPDict* guides = ownGuides(page, true);
  if (!guides) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPArray* positions = ownGuideArray(page, guides, vertical ? "X" : "Y");
  ZPArray* layers = positions ? ownGuideArray(page, guides, vertical ? "XLayers" : "YLayers") : nullptr;
  if (!layers) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The layers run parallel to the positions: one that fell short (a hand-edited file) is padded.
  ZPObj none{};
  while (zpArrayGetCount(layers) < zpArrayGetCount(positions))
    if (int rc = zpArrayAppend(layers, &none)) return rc;
  ZPObj value{};
  zpObjSetReal(position, &value);
  if (int rc = zpArrayAppend(positions, &value)) return rc;
  if (zpArrayGetCount(layers) < zpArrayGetCount(positions))
    if (int rc = zpArrayAppend(layers, &none)) return rc;
  zpPageSetEdited(page);
  return 0;
}

// A guide through the displayed point: the displayed axis shown (x for a vertical line) turned into
// the page's own axes; a page turned a quarter shows its own Y guides upright.
int addDisplayedGuide(ZPPage* page, bool displayedVertical, float v) {
  if (!page) return 0;
  if (!std::isfinite(v)) {
    DVKERR(DVK_ERR_INVALID_ARG, "A guide at %g", double(v));
    return DVK_ERR_INVALID_ARG;
  }
  DVKQuadSpace space;
  zpPageGetQuadSpace(page, &space);
  ZPPoint p = displayedVertical ? ZPPoint{v, 0} : ZPPoint{0, v};
  dvkQuadSpaceRotatePoint(&space, &p);
  const bool turned = zpPageGetQuarterTurns(page) & 1;
  const bool vertical = displayedVertical != turned;
  return addGuide(page, vertical, vertical ? p.x : p.y);
}

}  // namespace

int zpPageSetGuideResource(ZPPage* page, const char* name, const ZPObj* value) {
  if (!page || !name || !value) return 0;
  ZPDict* guides = ownGuides(page, true);
  if (!guides) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutKey(guides, name, value);
}

int zpPageAddGuideX(ZPPage* page, float v) { return addDisplayedGuide(page, true, v); }
int zpPageAddGuideY(ZPPage* page, float v) { return addDisplayedGuide(page, false, v); }

int32_t zpPageGetGuides(ZPPage* page, int vertical, float* out, int32_t capacity) {
  if (!page) return 0;
  ZPObj* value = zpPageFindResource(page, kGuides, vertical ? "X" : "Y");
  dvkErrorClear();
  if (!value || value->kind != ZPOBJ_ARRAY || !value->payload.array) return 0;
  ZPArray* array = value->payload.array;
  const int32_t n = zpArrayGetCount(array);
  int32_t found = 0;
  for (int32_t i = 0; i < n; i++) {
    const ZPObj* entry = zpArrayGet(array, i);
    if (!entry || (entry->kind != ZPOBJ_INT && entry->kind != ZPOBJ_REAL)) continue;
    if (out && found < capacity) out[found] = zpObjGetReal(entry);
    found++;
  }
  return found;
}

// Margin boxes are added by the guide layer of the page view, which no page has yet: there is no
// margin box to keep off.
void zpPageSetNoMarginBox(ZPPage* page) { (void)page; }

void zpPageGetMargins(ZPPage* page, ZPRect* widths) {
  *widths = ZPRect{};
  if (!page || !page->dict) return;
  ZPObj* value = zpDictProbe(page->dict, "Margins");
  ZPRect read{};
  if (value && zpRectFromArrayObj(&read, value) == 0) *widths = read;
  dvkErrorClear();
}

int zpPageSetMargins(ZPPage* page, const ZPRect* widths) {
  if (!page || !widths) return 0;
  for (float w : {widths->left, widths->bottom, widths->right, widths->top})
    if (!std::isfinite(w) || w < 0) {
      DVKERR(DVK_ERR_INVALID_ARG, "Margins of %g, %g, %g and %g points", double(widths->left), double(widths->bottom),
             double(widths->right), double(widths->top));
      return DVK_ERR_INVALID_ARG;
    }
  return zpPageWriteBoxArray(page, "Margins", widths);
}

void zpPageGetMarginBox(ZPPage* page, ZPRect* out) {
  *out = ZPRect{};
  if (!page) return;
  ZPRect m;
  zpPageGetMargins(page, &m);
  const ZPRect& c = page->cropBox;
  ZPRect box{c.top - m.top, c.left + m.left, c.bottom + m.bottom, c.right - m.right};
  if (box.right < box.left) {
    box.left = c.left;
    box.right = c.right;
  }
  if (box.top < box.bottom) {
    box.top = c.top;
    box.bottom = c.bottom;
  }
  *out = box;
}

// ---- Snapping -------------------------------------------------------------------------------------

float zpGuideArrayNearest(const ZPObj* array, float a, float distance, int32_t* index) {
  if (index) *index = -1;
  if (!array || array->kind != ZPOBJ_ARRAY || !array->payload.array) return a;
  ZPArray* entries = array->payload.array;
  const int32_t n = zpArrayGetCount(entries);
  for (int32_t i = 0; i < n; i++) {
    const ZPObj* entry = zpArrayGet(entries, i);
    if (!entry || (entry->kind != ZPOBJ_INT && entry->kind != ZPOBJ_REAL)) continue;
    const float g = zpObjGetReal(entry);
    // A guide at 0 or below is never drawn, so it catches nothing.
    if (g > 0 && std::fabs(g - a) < distance) {
      if (index) *index = i;
      return g;
    }
  }
  return a;
}

namespace {

float nearestGuide(ZPPage* page, const char* key, float a, float distance) {
  const float g = zpGuideArrayNearest(zpPageFindResource(page, "DravikGuides", key), a, distance, nullptr);
  dvkErrorClear();  // a page without guides is not an error
  return g;
}

// One coordinate onto the nearest multiple of step, when it moves by less than distance.
bool snapToLines(float* v, float step, float distance) {
  const float snapped = float(std::floor(double(*v) / step + 0.5)) * step;
  const float change = std::fabs(snapped - *v);
  if (change > 0 && change < distance) {
    *v = snapped;
    return true;
  }
  return false;
}

bool snapToEdge(float* v, float edge, float distance) {
  if (std::fabs(*v - edge) < distance && *v != edge) {
    *v = edge;
    return true;
  }
  return false;
}

}  // namespace

float zpPageNearestXGuide(ZPPage* page, float x, float distance) {
  return page ? nearestGuide(page, "X", x, distance) : x;
}

float zpPageNearestYGuide(ZPPage* page, float y, float distance) {
  return page ? nearestGuide(page, "Y", y, distance) : y;
}

// ---- Grid ------------------------------------------------------------------------------------------

int32_t zpGridLinesInBox(const ZPRect* box, float spacing, int32_t divisions, ZPGridLine* out, int32_t capacity) {
  if (!box || !(spacing > 0) || !std::isfinite(spacing)) return 0;
  const int32_t d = divisions > 1 ? divisions : 1;
  const double s = spacing, step = s / d;
  const double lo[2] = {std::fmin(box->bottom, box->top), std::fmin(box->left, box->right)};
  const double hi[2] = {std::fmax(box->bottom, box->top), std::fmax(box->left, box->right)};
  if (!std::isfinite(lo[0]) || !std::isfinite(lo[1]) || !std::isfinite(hi[0]) || !std::isfinite(hi[1])) return 0;
  // Counted first, so that a grid too fine to draw is refused before any line is made.
  double total = 0;
  for (int axis = 0; axis < 2; axis++) total += std::ceil((hi[axis] - lo[axis]) / step) + 1;
  if (total > kZPGridMaxLines) return 0;
  int32_t n = 0;
  for (int axis = 0; axis < 2; axis++) {
    // Every step of the grid from the first at or below the box's low side; index k counts from
    // the origin, so a multiple of d is a main line.
    for (int64_t k = int64_t(std::floor(lo[axis] / step)); double(k) * step < hi[axis]; k++) {
      const double at = double(k) * step;
      if (k == 0 || !(at > lo[axis])) continue;  // no line at 0, none on the box's edge
      if (out && n < capacity) out[n] = ZPGridLine{float(at), uint8_t(axis), uint8_t(k % d == 0 ? 1 : 0)};
      n++;
    }
  }
  return n;
}

int32_t zpPageGetGridLines(ZPPage* page, ZPGridLine* out, int32_t capacity) {
  if (!page) return 0;
  int32_t divisions = 1;
  const float spacing = zpDocGetGrid(zpPageGetDoc(page), &divisions);
  return zpGridLinesInBox(&page->cropBox, spacing, divisions, out, capacity);
}

int zpPageSnapToGrid(ZPPage* page, ZPPoint* point, float distance) {
  if (!page || !point) return 0;
  int32_t divisions = 1;
  const float spacing = zpDocGetGrid(zpPageGetDoc(page), &divisions);
  if (!(spacing > 0) || !std::isfinite(spacing)) return 0;
  const float step = spacing / float(divisions > 0 ? divisions : 1);
  // Either direction counts: a point just above a line snaps down as one just below snaps up.
  const bool x = snapToLines(&point->x, step, distance);
  const bool y = snapToLines(&point->y, step, distance);
  return x || y ? 1 : 0;
}

int zpPageSnapToMargins(ZPPage* page, ZPPoint* point, float distance) {
  if (!page || !point) return 0;
  ZPRect box;
  zpPageGetMarginBox(page, &box);
  bool moved = snapToEdge(&point->x, box.left, distance);
  moved = snapToEdge(&point->x, box.right, distance) || moved;
  moved = snapToEdge(&point->y, box.top, distance) || moved;
  moved = snapToEdge(&point->y, box.bottom, distance) || moved;
  return moved ? 1 : 0;
}

int zpPageSnapPoint(ZPPage* page, ZPPoint* point) {
  if (!page || !point) return 0;
  ZPDoc* doc = zpPageGetDoc(page);
  const float distance = zpGetSnapDistance();
  if (zpDocGetShowGuides(doc)) {
    DVKQuadSpace space;
    zpPageGetQuadSpace(page, &space);
    ZPPoint own = *point;
    dvkQuadSpaceRotatePoint(&space, &own);
    ZPPoint guide{zpPageNearestXGuide(page, own.x, distance), zpPageNearestYGuide(page, own.y, distance)};
    if (guide.x != own.x || guide.y != own.y) {
      dvkQuadSpaceMapPoint(&space, &guide);
      *point = guide;
      return 1;
    }
    if (zpPageSnapToMargins(page, &own, distance)) {
      dvkQuadSpaceMapPoint(&space, &own);
      *point = own;
      return 1;
    }
  }
  return zpDocGetSnapToGrid(doc) ? zpPageSnapToGrid(page, point, distance) : 0;
}

int zpDocSnapPoint(ZPDoc* doc, int32_t n, ZPPoint* point) {
  ZPPage* page = doc ? zpDocGetPage(doc, n) : nullptr;
  if (!page) {
    dvkErrorClear();
    return 0;
  }
  const int moved = zpPageSnapPoint(page, point);
  zpPageRelease(page);
  return moved;
}

void zpPageSnapQuad(ZPPage* page, ZPQuad* quad) {
  if (!page || !quad) return;
  ZPDoc* doc = zpPageGetDoc(page);
  if (!zpDocGetSnapToGrid(doc) && !zpDocGetShowGuides(doc)) return;
  // Corners are kept bottom-left, top-left, top-right, bottom-right.
  for (int corner : {2, 0, 3, 1}) {
    ZPPoint p = quad->pt[corner];
    if (zpPageSnapPoint(page, &p)) dvkQuadOffset(quad, p.x - quad->pt[corner].x, p.y - quad->pt[corner].y);
  }
}
