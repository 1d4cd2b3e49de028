// Finding the box for Text Plus typing (zptextplus.h).
#include "edit/zptextplus.h"

#include <cmath>
#include <cstdlib>

#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zppagegalleys.h"

namespace {

// This is the fallback text size, and both the strip above a drawn line and the smallest box that
// fits scale with it.
constexpr float kDefaultSize = 14;
// The walk over the page's visuals ends after this many steps, so even a list linked into a ring
// lets the search return.
constexpr int32_t kMaxVisuals = 50000000;

// Points on an edge count as inside. The rectangle must be normalised first, otherwise a swapped
// pair of edges holds no point.
bool holds(const ZPRect& r, ZPPoint p) { return p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top; }

double areaOf(const ZPRect& r) { return double(r.right - r.left) * double(r.top - r.bottom); }

struct Best {
  bool found = false;
  ZPTextPlusBox box{};
  double area = 0;
  // Only a strictly smaller area replaces the box held so far. On a tie the earlier offer stays,
  // so a text box wins over a drawn rectangle of the same size, because the galleys are offered
  // first.
  void offer(const ZPRect& r, int32_t isLine, ZPVisual* group) {
    const double a = areaOf(r);
    if (found && a >= area) return;
    found = true;
    area = a;
    box = ZPTextPlusBox{r, isLine, 0, group};
  }
};

}  // namespace

// With size 12 the limit is 14.4: a box of 13 by 12 counts, while 15 by 15 is too large and 13 by
// 10 differs by 3.
int zpTextPlusIsCheckBoxSize(float width, float height, float size) {
  return std::fabs(width - height) <= 2 && std::fmax(width, height) < 1.2f * size ? 1 : 0;
}

// With size 12 each side needs about 7.06 units.
int zpTextPlusBoxFits(float width, float height, float size) {
  return width >= size / 1.7f && height >= size / 1.7f ? 1 : 0;
}

int zpPageFindTextPlusBox(ZPPage* page, ZPPoint point, float size, int checkBoxRequest, ZPTextPlusBox* out) {
  if (!page || !out) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Invalid arguments to function zpPageFindTextPlusBox");
    return 0;
  }
  // Written as a negation so that a NaN size also takes the default.
  if (!(size > 0)) size = kDefaultSize;
  Best best;
  // Text boxes: an existing Text Plus check box under the point wins at once.
  int32_t count = 0;
  ZPTextGalley** galleys = zpPageGetGalleys(page, &count);
  for (int32_t i = 0; galleys && i < count; i++) {
    ZPTextGalley* g = galleys[i];
    if (!g || g->removed || g->group.header.hidden) continue;
    // The box in the page's own space, as the drawings' bounds are.
    ZPRect r = g->group.header.bbox;
    dvkRectNormalise(&r);
    if (!holds(r, point)) continue;
    if (zpGalleyIsTextPlus(g) && zpGalleyIsCheckBox(g)) {
      *out = ZPTextPlusBox{r, 0, 1, &g->group.header};
      // The list is freed on this early way out too; the result points into the galley, not into
      // the list.
      free(galleys);
      return 1;
    }
    best.offer(r, 0, &g->group.header);
  }
  free(galleys);
  ZPRect crop{0, 0, 0, 0};
  zpPageGetCropBox(page, &crop);
  dvkRectNormalise(&crop);
  // When the crop box stays empty this is 0 and no picture qualifies.
  const double halfPage = areaOf(crop) / 2;
  int status = 0;
  int32_t guard = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && guard < kMaxVisuals; v = v->next, guard++) {
    if (v->removed || v->hidden) continue;
    if (v->type == ZPVISUAL_IMAGE || v->type == ZPVISUAL_INLINE_IMAGE) {
      ZPRect r = zpVisualGetBBox(v);
      dvkRectNormalise(&r);
      if (holds(r, point) && areaOf(r) < halfPage) best.offer(r, 0, nullptr);
      continue;
    }
    // Guides are no drawing.
    if (v->type != ZPVISUAL_PATH || !zpPathPaints(v) || zpPathGetGuideFlags(v)) continue;
    ZPRect r = zpVisualGetBBox(v);
    dvkRectNormalise(&r);
    if (zpPathIsRectangle(v)) {
      if (holds(r, point)) best.offer(r, 0, nullptr);
    } else if (zpPathIsStraight(v) && r.right - r.left > r.top - r.bottom) {
      // The text is to stand on the line: the area a line of it takes above the line.
      ZPRect above{r.top + 1.4f * size, r.left, r.bottom, r.right};
      if (holds(above, point)) best.offer(above, 1, nullptr);
    }
  }
  if (!best.found) return 0;
  const ZPRect& r = best.box.rect;
  const float w = r.right - r.left, h = r.top - r.bottom;
  // Only the smallest candidate is tested; when it does not fit, no larger one is tried.
  if (!zpTextPlusBoxFits(w, h, size)) return 0;
  best.box.checkBox = checkBoxRequest || (!best.box.isLine && zpTextPlusIsCheckBoxSize(w, h, size)) ? 1 : 0;
  *out = best.box;
  return 1;
}
