// The entry point of all file runs.
#include "render/render.h"

#include <algorithm>
#include <cmath>

#include "document/zppage.h"
#include "render/rip.h"
#include "render/riputils.h"
#include "runtime/diag.h"
#include "runtime/zpmatrix.h"

int ripRenderFile(Rip* job) {
  if (!job || !job->page) return 0;
  return ripRenderToFile(job);
}

ZPRect ripShownBox(const ZPRect& box, const ZPMatrix& turn) {
  ZPPoint corners[4] = {{box.left, box.bottom}, {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}};
  // The area starts inside out, so the first corner sets all four sides and the others only widen
  // it.
  ZPRect area{-INFINITY, INFINITY, INFINITY, -INFINITY};
  for (ZPPoint& c : corners) {
    ZPPoint p;
    zpMatrixTransformPoint(&p, &turn, &c);
    area.top = std::max(area.top, p.y);
    area.bottom = std::min(area.bottom, p.y);
    area.left = std::min(area.left, p.x);
    area.right = std::max(area.right, p.x);
  }
  return area;
}

ZPRect ripPageShownArea(ZPPage* page) {
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  ZPMatrix turn;
  zpPageGetRotationMatrix(page, &turn);
  return ripShownBox(crop, turn);
}

int ripPageRunSize(ZPPage* page, double zoom, ZPRect* area, int32_t* width, int32_t* height) {
  if (!page || !area || !width || !height) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripPageRunSize: no page or no result");
    return DVK_ERR_INVALID_ARG;
  }
  if (!std::isfinite(zoom) || !(zoom > 0)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zoom %g is not a size", zoom);
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPRect a = ripPageShownArea(page);
  double scale = zoom * zpPageGetUserUnit(page);
  // Whole pixels, as other renderers size a page: a part of a pixel at the edge is a pixel.
  double w = std::ceil(((double)a.right - a.left) * scale - 1e-3);
  // Taking off 1e-3 absorbs float noise: 612.0004 pixels make 612 and not 613, while 612.3 still
  // make 613.
  double h = std::ceil(((double)a.top - a.bottom) * scale - 1e-3);
  // Checked while the sizes are still doubles, before the casts to int32_t; on an error the
  // caller's results are left untouched.
  if (int rc = ripCheckOutputSize(w, h)) return rc;
  // Left and top stay put and the other two edges move out, so that pixels over area is the scale
  // again: 100.3 points at scale 2 are 200.6, so 201 pixels, and the area becomes 100.5 wide.
  a.right = (float)(a.left + w / scale);
  a.bottom = (float)(a.top - h / scale);
  *area = a;
  *width = (int32_t)w;
  *height = (int32_t)h;
  return 0;
}
