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
