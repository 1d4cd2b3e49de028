// Highlight annotations made from marked text.
#include "annots/zphighlight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "annots/zpannot.h"
#include "annots/zpannot_internal.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

bool finiteQuad(const ZPQuad& q) {
  for (const ZPPoint& p : q.pt)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

}  // namespace

ZPAnnot* zpPageAddHighlight(ZPPage* page, const ZPQuad* quads, int32_t count, const ZPGState* gstate,
                            const ZPColour* fill, float opacity, const ZPRect* popupRect) {
  ZPDoc* doc = page ? zpPageGetDoc(page) : nullptr;
  if (!doc) {
    zpAnnotError(DVK_ERR_INVALID_ARG, "No page for the highlight");
    return nullptr;
  }
  if (!quads || count <= 0) {
    zpAnnotError(DVK_ERR_INVALID_ARG, "No quadrilaterals for the highlight");
    return nullptr;
  }
  ZPRect bounds{0, 0, 0, 0};
  for (int32_t i = 0; i < count; i++) {
    if (!finiteQuad(quads[i])) {
      zpAnnotError(DVK_ERR_INVALID_ARG, "Highlight corner is not a number");
      return nullptr;
    }
    ZPRect one;
    dvkQuadBounds(&one, &quads[i]);
    dvkRectNormalise(&one);
    if (i == 0) bounds = one;
    else dvkRectUnion(&bounds, &bounds, &one);
  }
  float rgb[3] = {1, 1, 0};
  if (fill) {
    zpColourGetRGB(page, rgb, fill);
    for (float& c : rgb) c = std::clamp(std::isfinite(c) ? c : 0.0f, 0.0f, 1.0f);
  }
  const float width = gstate ? zpvGStateGetLineWidth(gstate) : 1.0f;
  // The creation takes the rectangle as the page is shown and turns it back itself.
  ZPRect shown = bounds;
  DVKQuadSpace space{};
  zpPageGetQuadSpace(page, &space);
  dvkQuadSpaceMapRect(&space, &shown);
  ZPRect popupShown{};
  if (popupRect) {
    ZPRect own = *popupRect;
    dvkRectNormalise(&own);
    if (!std::isfinite(own.left) || !std::isfinite(own.right) || !std::isfinite(own.top) || !std::isfinite(own.bottom) ||
        own.right <= own.left || own.top <= own.bottom) {
      zpAnnotError(DVK_ERR_INVALID_ARG, "Highlight note rectangle is empty or not a number");
      return nullptr;
    }
    popupShown = own;
    dvkQuadSpaceMapRect(&space, &popupShown);
  }
  ZPAnnot* annot = zpAnnotCreate(doc, zpPageGetIndex(page), &shown, nullptr, nullptr, nullptr, nullptr,
                                 popupRect ? &popupShown : nullptr, 0, rgb, width, opacity, ZPANNOT_HIGHLIGHT);
  if (!annot) return nullptr;
  // One group per line: upper-left, upper-right, lower-left, lower-right.
  ZPArray* points = zpAnnotNewArray(doc, 0);
  ZPObj item;
  int rc = points ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t i = 0; i < count && !rc; i++) {
    const ZPPoint order[4] = {quads[i].pt[1], quads[i].pt[2], quads[i].pt[0], quads[i].pt[3]};
    for (const ZPPoint& p : order) {
      if (!rc) rc = zpArrayAppend(points, zpObjSetReal(p.x, &item));
      if (!rc) rc = zpArrayAppend(points, zpObjSetReal(p.y, &item));
    }
  }
  if (!rc) rc = zpDictPutArray(annot->dict, "QuadPoints", points);
  if (!rc) rc = zpPageAppendAnnot(page, annot);
  if (rc) {
    // The dictionary stays in Annots only with its record: take it out again.
    if (annot->popupDict) {
      const int32_t popup = zpPageGetAnnotIndex(page, annot->popupDict);
      if (popup >= 0) zpPageDeleteAnnot(page, popup, 0);
    }
    const int32_t index = zpPageGetAnnotIndex(page, annot->dict);
    if (index >= 0) zpPageDeleteAnnot(page, index, 0);
    zpAnnotFree(annot);
    return nullptr;
  }
  zpPageSetEdited(page);
  return annot;
}

ZPRect zpHighlightPopupRect(const ZPRect& bounds) {
  ZPRect b = bounds;
  dvkRectNormalise(&b);
  ZPRect popup;
  popup.top = b.top - 10;
  popup.left = b.left + 10;
  popup.bottom = popup.top - 200;
  popup.right = popup.left + 200;
  return popup;
}

int32_t zpAnnotGetQuadPoints(ZPDict* dict, ZPQuad* out, int32_t max) {
  ZPObj* value = dict ? zpDictProbe(dict, "QuadPoints") : nullptr;
  if (!value || value->kind != ZPOBJ_ARRAY || !value->payload.array) return 0;
  ZPArray* points = value->payload.array;
  const int32_t groups = zpArrayGetCount(points) / 8;
  int32_t n = 0;
  for (int32_t g = 0; g < groups; g++) {
    float v[8];
    bool ok = true;
    for (int i = 0; i < 8 && ok; i++) ok = zpObjGetFiniteNumber(zpArrayGet(points, 8 * g + i), &v[i]);
    if (!ok) return 0;
    // Writers differ in the order of the corners: the group's upright bounds serve every order.
    if (n < max && out) {
      const float left = std::min({v[0], v[2], v[4], v[6]}), right = std::max({v[0], v[2], v[4], v[6]});
      const float bottom = std::min({v[1], v[3], v[5], v[7]}), top = std::max({v[1], v[3], v[5], v[7]});
      out[n] = ZPQuad{{{left, bottom}, {left, top}, {right, top}, {right, bottom}}};
    }
    n++;
  }
  return n;
}
