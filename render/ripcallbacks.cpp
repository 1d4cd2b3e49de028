// The rasteriser's callbacks: the clip stack, band finishing and the drawing entry points.
#include "render/ripcallbacks.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/riporvalo.h"
#include "render/enumpolys.h"
#include "render/ripfill.h"
#include "render/rendpixel.h"
#include "render/riputils.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

namespace {

// The saved map of a level may be shared by several levels and by the current map; each block is
// freed once.
bool mapIsReferencedBelow(const RendStruct* rs, int level, const uint8_t* map) {
  for (int i = 0; i < level; i++)
    if (rs->clipStack[i].clipMap1 == map) return true;
  return false;
}

// The clip rectangle only shrinks from the band's, so its values are always in range.
int32_t roundHalfAway(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

void ripInstallCallbacks(RipCallbacks* table) {
  if (!table) return;
  // Slot 0 (begin page) belongs to the band set-up of the run, which fills it in.
  table->drawText = ripDrawText;
  table->drawPath = ripDrawPath;
  table->saveClip = ripSaveClip;
  table->restoreClip = ripRestoreClip;
  table->drawImage = ripDrawImage;
  table->strokePolygons = drawPoly;
  table->fillPolygons = fillPoly;
  table->ditherBand = ripDitherBand;
  table->spare = nullptr;
}

// Deeper than the stack, a save records nothing but still counts, so that its restore pops
// nothing: the clip then stays as the deepest recorded level left it, and every restore matches
// its own save.
void ripSaveClip(RendStruct* rs, ZPVisual* group, int walkArg, ZPVisual* parent) {
  (void)group;
  (void)walkArg;
  (void)parent;
  if (!rs) return;
  if (rs->clipLevel < 0) rs->clipLevel = 0;
  if (rs->clipLevel >= RIP_CLIP_LEVELS) {
    if (rs->clipLevel < INT32_MAX) rs->clipLevel++;
    return;
  }
  RipClipLevel& saved = rs->clipStack[rs->clipLevel];
  saved.clipMap1 = rs->clipMap1;
  saved.clipText = rs->clipText;
  saved.clipTop = rs->clipTop;
  saved.clipBottom = rs->clipBottom;
  saved.clipLeft = rs->clipLeft;
  saved.clipRight = rs->clipRight;
  saved.clipTopI = rs->clipTopI;
  saved.clipBottomI = rs->clipBottomI;
  saved.clipLeftI = rs->clipLeftI;
  saved.clipRightI = rs->clipRightI;
  rs->clipLevel++;
  rs->clipDirty = 1;
  // The clip polygon of a level travels into the next one, so that the deeper level starts from it.
  if (rs->clipLevel >= 1 && rs->clipLevel < RIP_CLIP_LEVELS) {
    RipClipLevel& from = rs->clipStack[rs->clipLevel - 1];
    RipClipLevel& to = rs->clipStack[rs->clipLevel];
    to.clipPoly = from.clipPoly;
    to.clipPolyCount = from.clipPolyCount;
  }
}

void ripRestoreClip(RendStruct* rs) {
  if (!rs) return;
  rs->clipMap1Plain = 1;
  if (rs->clipLevel <= 0) return;
  if (rs->clipLevel > RIP_CLIP_LEVELS) {  // a save that recorded nothing
    rs->clipLevel--;
    rs->redirect = 0;
    return;
  }
  RipClipLevel& saved = rs->clipStack[rs->clipLevel - 1];
  if (saved.clipMap1) {
    if (rs->clipMap1 && rs->clipMap1 != saved.clipMap1 &&
        !mapIsReferencedBelow(rs, rs->clipLevel - 1, rs->clipMap1))
      free(rs->clipMap1);
    rs->clipMap1 = saved.clipMap1;
  }
  rs->clipText = saved.clipText;
  rs->clipTop = saved.clipTop;
  rs->clipBottom = saved.clipBottom;
  rs->clipLeft = saved.clipLeft;
  rs->clipRight = saved.clipRight;
  rs->clipTopI = saved.clipTopI;
  rs->clipBottomI = saved.clipBottomI;
  rs->clipLeftI = saved.clipLeftI;
  rs->clipRightI = saved.clipRightI;
  if (rs->clipLevel < RIP_CLIP_LEVELS) {
    rs->clipStack[rs->clipLevel].clipPoly = nullptr;  // shared with the level below, not owned
    rs->clipStack[rs->clipLevel].clipPolyCount = 0;
  }
  saved.clipMap1 = nullptr;
  rs->clipLevel--;
  rs->redirect = 0;
}

void ripFreeSavedClips(RendStruct* rs) {
  if (!rs) return;
  for (int i = 0; i < RIP_CLIP_LEVELS; i++) {
    uint8_t* map = rs->clipStack[i].clipMap1;
    if (map && map != rs->clipMap1 && !mapIsReferencedBelow(rs, i, map)) free(map);
  }
  for (int i = 0; i < RIP_CLIP_LEVELS; i++) {
    rs->clipStack[i].clipMap1 = nullptr;
    rs->clipStack[i].clipPoly = nullptr;
    rs->clipStack[i].clipPolyCount = 0;
  }
}

void ripClipToRect(RendStruct* rs, const ZPRect* rect) {
  if (!rs || !rect) return;
  // Device pixels are y-up like page space: a clip rectangle has top above bottom.
  if (!(rs->clipRight > rs->clipLeft && rs->clipTop > rs->clipBottom)) return;  // already empty
  const ZPMatrix& m = rs->pageMatrix;
  float xs[2] = {rect->left, rect->right}, ys[2] = {rect->top, rect->bottom};
  float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  bool finite = true;  // a corner that is NaN or infinite empties the clip
  for (float x : xs)
    for (float y : ys) {
      float px = (m.a * x + m.c * y + m.e) * rs->scaleX;
      float py = (m.b * x + m.d * y + m.f) * rs->scaleY;
      if (!std::isfinite(px) || !std::isfinite(py)) finite = false;
      minX = std::fmin(minX, px), maxX = std::fmax(maxX, px);
      minY = std::fmin(minY, py), maxY = std::fmax(maxY, py);
    }
  float left = std::fmax(rs->clipLeft, minX), right = std::fmin(rs->clipRight, maxX);
  float top = std::fmin(rs->clipTop, maxY), bottom = std::fmax(rs->clipBottom, minY);
  if (!finite || !(right > left && top > bottom)) {
    left = right = top = bottom = 0;
    rs->clipMap1Plain = 0;
  }
  rs->clipLeft = left, rs->clipRight = right, rs->clipTop = top, rs->clipBottom = bottom;
  rs->clipLeftI = roundHalfAway(left);
  rs->clipRightI = roundHalfAway(right);
  rs->clipTopI = roundHalfAway(top);
  rs->clipBottomI = roundHalfAway(bottom);
}

int ripDitherBand(RendStruct* rs) {
  if (!rs || !rs->bitmap) return dvkErrorCodeOr(15);
  if (rs->dither) return dvkErrorNotInVersion("dvkDitherRow");
  if (!rs->bandWriter.writeBand) return 0;  // a screen run's writer writes nothing
  return rs->bandWriter.writeBand(rs);
}

namespace {

bool paintFills(int paint) {
  switch (paint) {
    case 1: case 3: case 5: case 6: case 17: case 20: case 21: case 22: case 23: return true;
    default: return false;
  }
}

bool paintStrokes(int paint) { return paint == 1 || paint == 3 || paint == 15; }

// Walks the path into a fresh point list and hands it to the polygon routine.
int drawWalked(RendStruct* rs, ZPVisual* path, RipPolygonFn polygon, ZPColour* colour, int fill, int wide) {
  RipPathState state;
  ripPathStateInit(rs, nullptr, nullptr, &state);
  state.fill = fill;
  state.lineWidth = zpPathGetLineWidthOf(path);
  state.lineWidthPx = zpGetShowOutlines() ? 0.0f : state.lineWidth * rs->scaleY;
  if (zpPathEnumLimited(path, &ripAbsolutePathOps, &state, ZP_PATH_DISPLAY_SEGMENT_LIMIT) == 0)
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (state.hasCircle) return dvkErrorNotInVersion("ripFillCircle");
  return ripDrawPathPoints(&state, polygon, colour, rs, wide);
}

}  // namespace

int ripDrawPath(RendStruct* rs, void* glyphPlacement, ZPFont* font, ZPVisual* path, uint8_t noCull, int secondFlag) {
  (void)glyphPlacement;
  (void)font;
  (void)secondFlag;
  if (!rs || !path) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDrawPath");
    return DVK_ERR_INVALID_ARG;
  }
  if (!rs->bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  bool clip = zpVisualIsClipPath(path);
  if (noCull && !clip) {
    RipPathState state;
    ripPathStateInit(rs, nullptr, nullptr, &state);
    return ripDrawGlyphPath(rs, path, &state);
  }
  int paint = zpPathGetPaintType(path);
  uint8_t savedPaint = rs->paintType;
  rs->paintType = static_cast<uint8_t>(paint);
  ZPColour fill{}, stroke{};
  zpPathGetColours(path, &fill, &stroke, 0);
  ZPRect box = path->bbox;
  int rc = 0;
  if (paintFills(paint) && !rs->showClippingPaths) {
    ZPColour prepared{};
    int visible = 1;
    rc = ripPrepareColour(rs, &prepared, &fill, &box, &rs->pageMatrix, 0, &visible);
    if (!rc && visible) rc = drawWalked(rs, path, rs->callbacks.fillPolygons ? rs->callbacks.fillPolygons : fillPoly,
                                        &prepared, 1, 0);
  }
  if (!rc && paintStrokes(paint)) {
    ZPColour prepared{};
    int visible = 1;
    rc = ripPrepareColour(rs, &prepared, &stroke, &box, &rs->pageMatrix, 0, &visible);
    if (!rc && visible) {
      bool thin = zpGetShowOutlines() || zpPathGetLineWidthOf(path) * rs->scaleY <= 1.49f;
      rc = thin ? drawWalked(rs, path, rs->callbacks.strokePolygons ? rs->callbacks.strokePolygons : drawPoly,
                             &prepared, 0, 0)
                : drawWalked(rs, path, rs->callbacks.fillPolygons ? rs->callbacks.fillPolygons : fillPoly,
                             &prepared, 0, 1);
    }
  }
  // Clips into the clip maps wait for the clip-map path of the anti-aliased mask code.
  if (!rc && clip) rc = dvkErrorNotInVersion("ripClipPathAgg");
  rs->paintType = savedPaint;
  return rc;
}

int ripDrawImage(RendStruct* rs, const ZPQuad*, ZPVisual*, ZPImage*) {
  if (!rs || !rs->bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  return dvkErrorNotInVersion("ripDrawImage");
}

// Thin lines: each subpath on its own, without the points added only to close it for filling.
int drawPoly(RendStruct* rs, RipPoint* points, int32_t count, ZPColour* colour) {
  if (!rs || !rs->bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  if (!points || count <= 0) return 0;
  std::vector<ZPPoint> run;
  for (int32_t i = 0; i < count; i++) {
    if (!points[i].closing) run.push_back(ZPPoint{points[i].x, points[i].y});
    if (points[i].subpathEnd || i == count - 1) {
      if (run.size() >= 2) ripDrawThinPolyline(rs, static_cast<int32_t>(run.size()), run.data(), colour);
      run.clear();
    }
  }
  return 0;
}

int fillPoly(RendStruct* rs, RipPoint* points, int32_t count, ZPColour* colour) {
  if (!rs || !rs->bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  if (!points || count <= 0) return 0;
  for (int32_t i = 0; i < count; i++)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return 0;  // never reaches the filler
  // Two or three points on one row are one span.
  if (count <= 3 && count >= 2) {
    bool oneRow = true;
    for (int32_t i = 1; i < count; i++) oneRow = oneRow && std::fabs(points[i].y - points[0].y) < 0.0005f;
    if (oneRow) {
      float lo = points[0].x, hi = points[0].x;
      for (int32_t i = 1; i < count; i++) lo = std::fmin(lo, points[i].x), hi = std::fmax(hi, points[i].x);
      long x0 = std::lround(lo), x1 = std::lround(hi);
      rendPutSpan(rs, static_cast<int>(x0), static_cast<int>(std::lround(points[0].y)),
                  static_cast<int>(x1 - x0 + 1), colour);
      return 0;
    }
  }
  ripFillPolygons(rs, count, points, colour);
  return 0;
}

RipImageSource* ripImageOpenStream(RendStruct*, ZPVisual*) {
  dvkErrorNotInVersion("ripImageOpenStream");
  return nullptr;
}

int32_t ripImageReadSamples(RipImageSource*, uint8_t*, int32_t) { return 0; }

void ripImageCloseStream(RipImageSource*) {}
