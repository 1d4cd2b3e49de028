// Ruler guides, the margin box and the grid of a page: refitting a guide line to the CropBox and
// the guide arrays of the page's resources. Guide and margin visuals are built by the guide layer
// of the page view; placement needs only that none is carried over from a source page.
#include "document/zpguides.h"

#include <initializer_list>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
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
