// The entry point of all file runs.
#include "render/render.h"

#include <algorithm>
#include <cmath>

#include "document/zppage.h"
#include "render/rip.h"
#include "runtime/zpmatrix.h"

int ripRenderFile(Rip* job) {
  if (!job || !job->page) return 0;
  return ripRenderToFile(job);
}

ZPRect ripPageShownArea(ZPPage* page) {
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  ZPMatrix turn;
  zpPageGetRotationMatrix(page, &turn);
  ZPPoint corners[4] = {{crop.left, crop.bottom}, {crop.left, crop.top}, {crop.right, crop.top}, {crop.right, crop.bottom}};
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
