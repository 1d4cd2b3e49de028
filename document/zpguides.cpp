// Ruler guides, the margin box and the grid of a page: refitting a guide line to the CropBox and
// the guide arrays of the page's resources. Guide and margin visuals are built by the guide layer
// of the page view; placement needs only that none is carried over from a source page.
#include "document/zpguides.h"

#include <cmath>
#include <initializer_list>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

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
