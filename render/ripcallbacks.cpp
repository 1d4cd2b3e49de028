// The rasteriser's callbacks: the clip stack, band finishing and the drawing entry points.
#include "render/ripcallbacks.h"

#include <cmath>
#include <cstdlib>

#include "render/riporvalo.h"
#include "runtime/diag.h"

namespace {

// The saved map of a level may be shared by several levels and by the current map; each block is
// freed once.
bool mapIsReferencedBelow(const RendStruct* rs, int level, const uint8_t* map) {
  for (int i = 0; i < level; i++)
    if (rs->clipStack[i].clipMap1 == map) return true;
  return false;
}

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
  if (!(rs->clipRight > rs->clipLeft && rs->clipBottom > rs->clipTop)) return;  // already empty
  const ZPMatrix& m = rs->pageMatrix;
  float xs[2] = {rect->left, rect->right}, ys[2] = {rect->top, rect->bottom};
  float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  bool finite = true;  // a corner that is NaN or infinite empties the clip
  for (float x : xs)
    for (float y : ys) {
      float px = (m.a * x + m.c * y + m.e - rs->area.left) * rs->scaleX;
      float py = (rs->area.top - (m.b * x + m.d * y + m.f)) * rs->scaleY;
      if (!std::isfinite(px) || !std::isfinite(py)) finite = false;
      minX = std::fmin(minX, px), maxX = std::fmax(maxX, px);
      minY = std::fmin(minY, py), maxY = std::fmax(maxY, py);
    }
  float left = std::fmax(rs->clipLeft, minX), right = std::fmin(rs->clipRight, maxX);
  float top = std::fmax(rs->clipTop, minY), bottom = std::fmin(rs->clipBottom, maxY);
  if (!finite || !(right > left && bottom > top)) {
    left = right = top = bottom = 0;
  }
  rs->clipLeft = left, rs->clipRight = right, rs->clipTop = top, rs->clipBottom = bottom;
  rs->clipLeftI = (int32_t)std::lround(left);
  rs->clipRightI = (int32_t)std::lround(right);
  rs->clipTopI = (int32_t)std::lround(top);
  rs->clipBottomI = (int32_t)std::lround(bottom);
}

int ripDitherBand(RendStruct* rs) {
  if (!rs || !rs->bitmap) return dvkErrorCodeOr(15);
  if (rs->dither) return dvkErrorNotInVersion("dvkDitherRow");
  if (!rs->bandWriter.writeBand) return 0;  // a screen run's writer writes nothing
  return rs->bandWriter.writeBand(rs);
}

// The drawing entry points wait for the fillers, the glyph cache and the image renderer they hand
// their work to.
int ripDrawText(RendStruct*, ZPVisual*, const ZPQuad*, ZPFont*, ZPRawFont*, void*, void*) {
  return dvkErrorNotInVersion("ripDrawText");
}

int ripDrawPath(RendStruct*, void*, ZPFont*, ZPVisual*, uint8_t, int) {
  return dvkErrorNotInVersion("ripDrawPath");
}

int ripDrawImage(RendStruct* rs, const ZPQuad*, ZPVisual*, ZPImage*) {
  if (!rs || !rs->bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  return dvkErrorNotInVersion("ripDrawImage");
}

int drawPoly(RendStruct* rs, RipPoint*, int32_t, ZPColour*) {
  if (!rs || !rs->bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  return dvkErrorNotInVersion("drawPoly");
}

int fillPoly(RendStruct*, RipPoint*, int32_t, ZPColour*) { return dvkErrorNotInVersion("fillPoly"); }

int ripDrawClipText(RendStruct*, ZPVisual**, const RipCallbacks*) {
  return dvkErrorNotInVersion("ripDrawClipText");
}

RipImageSource* ripImageOpenStream(RendStruct*, ZPVisual*) {
  dvkErrorNotInVersion("ripImageOpenStream");
  return nullptr;
}

int32_t ripImageReadSamples(RipImageSource*, uint8_t*, int32_t) { return 0; }

void ripImageCloseStream(RipImageSource*) {}
