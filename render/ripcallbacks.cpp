// The rasteriser's callbacks: the clip stack, band finishing and the drawing entry points.
#include "render/ripcallbacks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/riporvalo.h"
#include "render/enumpolys.h"
#include "render/ripfill.h"
#include "render/rendpixel.h"
#include "render/rendimage.h"
#include "render/rendpattern.h"
#include "render/rendspan.h"
#include "render/ripaggpaths.h"
#include "render/riptransparencygroup.h"
#include "render/riputils.h"
#include "content/zpimage.h"
#include "document/zppage.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkdither.h"
#include "runtime/dvkmalloc.h"

namespace {

// The saved map of a level may be shared by several levels and by the current map; each block is
// freed once.
bool mapIsReferencedBelow(const RendStruct* rs, int level, const uint8_t* map) {
  for (int i = 0; i < level; i++)
    if (rs->clip.stack[i].clipMap1 == map) return true;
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
  if (rs->clip.level < 0) rs->clip.level = 0;
  if (rs->clip.level >= RIP_CLIP_LEVELS) {
    if (rs->clip.level < INT32_MAX) rs->clip.level++;
    return;
  }
  RipClipLevel& saved = rs->clip.stack[rs->clip.level];
  saved.clipMap1 = rs->band.clipMap1;
  saved.clipText = rs->clip.text;
  saved.clipTop = rs->clip.top;
  saved.clipBottom = rs->clip.bottom;
  saved.clipLeft = rs->clip.left;
  saved.clipRight = rs->clip.right;
  saved.clipTopI = rs->clip.topI;
  saved.clipBottomI = rs->clip.bottomI;
  saved.clipLeftI = rs->clip.leftI;
  saved.clipRightI = rs->clip.rightI;
  rs->clip.level++;
  rs->clip.dirty = 1;
  // The clip polygon of a level travels into the next one, so that the deeper level starts from it.
  if (rs->clip.level >= 1 && rs->clip.level < RIP_CLIP_LEVELS) {
    RipClipLevel& from = rs->clip.stack[rs->clip.level - 1];
    RipClipLevel& to = rs->clip.stack[rs->clip.level];
    to.clipPoly = from.clipPoly;
    to.clipPolyCount = from.clipPolyCount;
  }
}

void ripRestoreClip(RendStruct* rs) {
  if (!rs) return;
  rs->band.clipMap1Plain = 1;
  if (rs->clip.level <= 0) return;
  if (rs->clip.level > RIP_CLIP_LEVELS) {  // a save that recorded nothing
    rs->clip.level--;
    rs->device.redirect = 0;
    return;
  }
  RipClipLevel& saved = rs->clip.stack[rs->clip.level - 1];
  if (saved.clipMap1) {
    if (rs->band.clipMap1 && rs->band.clipMap1 != saved.clipMap1 &&
        !mapIsReferencedBelow(rs, rs->clip.level - 1, rs->band.clipMap1))
      free(rs->band.clipMap1);
    rs->band.clipMap1 = saved.clipMap1;
  }
  rs->clip.text = saved.clipText;
  rs->clip.top = saved.clipTop;
  rs->clip.bottom = saved.clipBottom;
  rs->clip.left = saved.clipLeft;
  rs->clip.right = saved.clipRight;
  rs->clip.topI = saved.clipTopI;
  rs->clip.bottomI = saved.clipBottomI;
  rs->clip.leftI = saved.clipLeftI;
  rs->clip.rightI = saved.clipRightI;
  if (rs->clip.level < RIP_CLIP_LEVELS) {
    rs->clip.stack[rs->clip.level].clipPoly = nullptr;  // shared with the level below, not owned
    rs->clip.stack[rs->clip.level].clipPolyCount = 0;
  }
  saved.clipMap1 = nullptr;
  rs->clip.level--;
  rs->device.redirect = 0;
}

void ripFreeSavedClips(RendStruct* rs) {
  if (!rs) return;
  for (int i = 0; i < RIP_CLIP_LEVELS; i++) {
    uint8_t* map = rs->clip.stack[i].clipMap1;
    if (map && map != rs->band.clipMap1 && !mapIsReferencedBelow(rs, i, map)) free(map);
  }
  for (int i = 0; i < RIP_CLIP_LEVELS; i++) {
    rs->clip.stack[i].clipMap1 = nullptr;
    rs->clip.stack[i].clipPoly = nullptr;
    rs->clip.stack[i].clipPolyCount = 0;
  }
}

void ripClipToRect(RendStruct* rs, const ZPRect* rect) {
  if (!rs || !rect) return;
  // Device pixels are y-up like page space: a clip rectangle has top above bottom.
  if (!(rs->clip.right > rs->clip.left && rs->clip.top > rs->clip.bottom)) return;  // already empty
  const ZPMatrix& m = rs->geom.pageMatrix;
  float xs[2] = {rect->left, rect->right}, ys[2] = {rect->top, rect->bottom};
  float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  bool finite = true;  // a corner that is NaN or infinite empties the clip
  for (float x : xs)
    for (float y : ys) {
      float px = (m.a * x + m.c * y + m.e) * rs->geom.scaleX;
      float py = (m.b * x + m.d * y + m.f) * rs->geom.scaleY;
      if (!std::isfinite(px) || !std::isfinite(py)) finite = false;
      minX = std::fmin(minX, px), maxX = std::fmax(maxX, px);
      minY = std::fmin(minY, py), maxY = std::fmax(maxY, py);
    }
  float left = std::fmax(rs->clip.left, minX), right = std::fmin(rs->clip.right, maxX);
  float top = std::fmin(rs->clip.top, maxY), bottom = std::fmax(rs->clip.bottom, minY);
  if (!finite || !(right > left && top > bottom)) {
    left = right = top = bottom = 0;
    rs->band.clipMap1Plain = 0;
  }
  rs->clip.left = left, rs->clip.right = right, rs->clip.top = top, rs->clip.bottom = bottom;
  rs->clip.leftI = roundHalfAway(left);
  rs->clip.rightI = roundHalfAway(right);
  rs->clip.topI = roundHalfAway(top);
  rs->clip.bottomI = roundHalfAway(bottom);
}

namespace {

// Device 101: the grey band is dithered row by row in place; the error row carries the error from
// the last row of a band into the first row of the next.
int ditherBandRows(RendStruct* rs) {
  int32_t width = rs->geom.pixelWidth, rows = rs->geom.endRow - rs->geom.firstRow;
  if (width <= 0 || rows <= 0) return 0;
  if (rs->geom.rowBytes < width || static_cast<int64_t>(rs->geom.rowBytes) * rows > rs->geom.bandBytes) {
    DVKERR(DVK_ERR_INVALID_ARG, "band of %d rows does not hold grey rows of %d pixels", rows, width);
    return DVK_ERR_INVALID_ARG;
  }
  size_t rowFloats = static_cast<size_t>(width);
  if (!rs->device.ditherErrors) {
    rs->device.ditherErrors = static_cast<int16_t*>(dvkCalloc(rowFloats * sizeof(float), "rend dither1"));
    if (!rs->device.ditherErrors) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  auto* scratch = static_cast<float*>(dvkCalloc(rowFloats * sizeof(float), "rend dither2"));
  if (!scratch) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The error row is float-sized per pixel; its field keeps the record's original type.
  auto* errors = reinterpret_cast<float*>(rs->device.ditherErrors);
  for (int32_t r = 0; r < rows; r++)
    dvkDitherRow(rs->band.bitmap + static_cast<size_t>(r) * static_cast<size_t>(rs->geom.rowBytes), errors, scratch,
                 width, &rs->device.ditherState);
  free(scratch);
  if (rs->geom.bandIndex == 0 || rs->geom.bandCount <= 1) {
    free(rs->device.ditherErrors);
    rs->device.ditherErrors = nullptr;
  }
  return 0;
}

}  // namespace

int ripDitherBand(RendStruct* rs) {
  if (!rs || !rs->band.bitmap) return dvkErrorCodeOr(15);
  if (rs->device.dither) {
    int rc = ditherBandRows(rs);
    if (rc) return rc;
  }
  if (!rs->out.bandWriter.writeBand) return 0;  // a screen run's writer writes nothing
  // The writer takes the dithered rows as one bit a pixel; the next band draws in grey again.
  uint8_t drawingBits = rs->device.bitsPerPixel;
  if (rs->device.dither) rs->device.bitsPerPixel = 1;
  int rc = rs->out.bandWriter.writeBand(rs);
  rs->device.bitsPerPixel = drawingBits;
  return rc;
}

namespace {

bool paintFills(int paint) {
  switch (paint) {
    case 1: case 3: case 5: case 6: case 17: case 20: case 21: case 22: case 23: return true;
    default: return false;
  }
}

bool paintStrokes(int paint) { return paint == 1 || paint == 3 || paint == 15; }

bool clipRectEmpty(const RendStruct* rs) { return !(rs->clip.right > rs->clip.left && rs->clip.top > rs->clip.bottom); }

// Walks the path into the run's point buffer and hands it to the polygon routine.
int drawWalked(RendStruct* rs, ZPVisual* path, RipPolygonFn polygon, ZPColour* colour, int fill, int wide,
               float lineWidthPx) {
  RipPathState state;
  ripPathStateInit(rs, nullptr, nullptr, &state);
  state.fill = fill;
  state.lineWidth = zpPathGetLineWidthOf(path);
  state.lineWidthPx = lineWidthPx;
  state.cap = zpPathGetLineCap(path);
  state.join = zpPathGetLineJoin(path);
  // The flatness of the graphics state is in device pixels; the walk flattens in points.
  float flatness = zpPathGetFlatness(path);
  if (!(flatness > 0.0f) || !std::isfinite(flatness)) flatness = 1.0f;
  float scale = state.scaleY > 0.0f ? state.scaleY : 1.0f;
  state.flatness = flatness / scale * 0.1f;
  if (zpPathEnumLimited(path, &ripAbsolutePathOps, &state, ZP_PATH_DISPLAY_SEGMENT_LIMIT) == 0 && !state.hasCircle)
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (state.hasCircle) return fill ? ripFillCircle(rs, &state, colour) : 0;
  return ripDrawPathPoints(&state, polygon, colour, rs, wide);
}

RipPolygonFn fillSlot(const RendStruct* rs) { return rs->callbacks.fillPolygons ? rs->callbacks.fillPolygons : fillPoly; }
RipPolygonFn strokeSlot(const RendStruct* rs) {
  return rs->callbacks.strokePolygons ? rs->callbacks.strokePolygons : drawPoly;
}


// A clipping path: the clip rectangle shrinks to the path's box, the path is filled by the
// polygon filler (its own even-odd or non-zero rule) into clip map 2, and clip map 2 is combined
// into clip map 1.
// The band rows of clip maps that the clip rectangle reaches (a row of margin each side): only
// they are read while the rectangle holds, and a restore brings back rectangle and map together.
void clipRows(const RendStruct* rs, int64_t* first, int64_t* end) {
  int64_t rows = rs->band.clipMapWidth > 0 ? rs->band.clipMapSize / rs->band.clipMapWidth : 0;
  int64_t base = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow;
  *first = std::max<int64_t>(base - (static_cast<int64_t>(rs->clip.topI) + 1), 0);
  *end = std::min<int64_t>(base - (static_cast<int64_t>(rs->clip.bottomI) - 1) + 1, rows);
}

}  // namespace

namespace {

// The own clip filler: the path filled by the polygon filler (its own fill rule) into clip map 2 as
// 0 or 255, combined into clip map 1. Inside glyph and pattern drawing, and for paths the
// anti-aliased route does not take.
int clipToPathOwn(RendStruct* rs, ZPVisual* path) {
  ripClipToRect(rs, &path->bbox);
  rs->clip.dirty = 0;
  if (clipRectEmpty(rs)) {
    rs->band.clipMap1Plain = 0;
    return 0;  // nothing is drawn until the restore
  }
  if (!rs->band.clipMap1 || !rs->band.clipMap2 || rs->band.clipMapWidth <= 0) {
    DVKERR(15, "render clip map is NULL");
    return 15;
  }
  ripFillClipMap1(rs);
  int rc = ripOwnClipMap(rs);
  if (rc) return rc;
  int64_t first = 0, end = 0;
  clipRows(rs, &first, &end);
  if (end <= first) return 0;  // the rectangle lies in no row of this band
  size_t width = static_cast<size_t>(rs->band.clipMapWidth);
  size_t from = static_cast<size_t>(first) * width, bytes = static_cast<size_t>(end - first) * width;
  memset(rs->band.clipMap2 + from, 0, bytes);
  ZPColour ink{};
  rendBeginClipMap2(rs);
  rc = drawWalked(rs, path, fillSlot(rs), &ink, 1, 0, 0.0f);
  rendEndClipMap2(rs);
  if (rc) return rc;
  // Clip map 1 is all 255 only until the first clip of the band; after that (and after restores
  // that bring back an earlier clip) it is intersected, never replaced.
  uint8_t* map1 = rs->band.clipMap1 + from;
  const uint8_t* map2 = rs->band.clipMap2 + from;
  if (rs->band.clipMap1Plain && !rs->band.clipMapActive) {
    memcpy(map1, map2, bytes);
  } else {
    for (size_t i = 0; i < bytes; i++) map1[i] &= map2[i];
  }
  rs->band.clipMap1Plain = 0;
  rs->band.clipMapActive = 1;
  return 0;
}

}  // namespace

int ripClipToPath(RendStruct* rs, ZPVisual* path) {
  if (!rs || !path) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  int rc = ripClipPathAgg(rs, path);
  return rc == RIP_AGG_OWN_CODE ? clipToPathOwn(rs, path) : rc;
}

namespace {

bool nearlyEqual(float a, float b) { return std::fabs(a - b) < 0.0005f; }

bool isPatternColour(const ZPColour& c) { return c.kind == ZP_CS_PATTERN || c.kind == ZP_CS_SHADE; }

// Five points (the last repeating the first) going round an axis-aligned rectangle.
bool isAxisRectangle(const RipPoint* p, int32_t count) {
  if (count != 5 || !nearlyEqual(p[0].x, p[4].x) || !nearlyEqual(p[0].y, p[4].y)) return false;
  bool rowsFirst = nearlyEqual(p[0].y, p[1].y) && nearlyEqual(p[1].x, p[2].x) && nearlyEqual(p[2].y, p[3].y) &&
                   nearlyEqual(p[3].x, p[0].x);
  bool columnsFirst = nearlyEqual(p[0].x, p[1].x) && nearlyEqual(p[1].y, p[2].y) && nearlyEqual(p[2].x, p[3].x) &&
                      nearlyEqual(p[3].y, p[0].y);
  return rowsFirst || columnsFirst;
}

bool boxesMeet(ZPRect a, ZPRect b) {
  if (a.top < a.bottom) std::swap(a.top, a.bottom);
  if (a.right < a.left) std::swap(a.left, a.right);
  if (b.top < b.bottom) std::swap(b.top, b.bottom);
  if (b.right < b.left) std::swap(b.left, b.right);
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

}  // namespace

bool ripDeviceBox(const RendStruct* rs, const ZPRect& box, ZPRect* out) {
  const ZPMatrix& m = rs->geom.pageMatrix;
  float xs[2] = {box.left, box.right}, ys[2] = {box.top, box.bottom};
  float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (float x : xs)
    for (float y : ys) {
      float px = (m.a * x + m.c * y + m.e) * rs->geom.scaleX;
      float py = (m.b * x + m.d * y + m.f) * rs->geom.scaleY;
      if (!std::isfinite(px) || !std::isfinite(py)) return false;
      minX = std::fmin(minX, px), maxX = std::fmax(maxX, px);
      minY = std::fmin(minY, py), maxY = std::fmax(maxY, py);
    }
  *out = ZPRect{maxY, minX, minY, maxX};
  return true;
}

int ripOwnClipMap(RendStruct* rs) {
  if (!rs->band.clipMap1) return 0;
  int level = rs->clip.level < RIP_CLIP_LEVELS ? rs->clip.level : RIP_CLIP_LEVELS;
  if (!mapIsReferencedBelow(rs, level, rs->band.clipMap1)) return 0;
  auto* fresh = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(rs->band.clipMapSize), "clipmap1 data"));
  if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memcpy(fresh, rs->band.clipMap1, static_cast<size_t>(rs->band.clipMapSize));
  rs->band.clipMap1 = fresh;
  rs->band.clipMap1Plain = 0;
  return 0;
}

int ripFillPathWith(RendStruct* rs, ZPVisual* path, ZPColour* prepared) {
  bool outlines = zpGetShowOutlines() != 0;
  float strokePx = outlines ? 0.0f : zpPathGetLineWidthOf(path) * rs->geom.scaleY;
  return drawWalked(rs, path, fillSlot(rs), prepared, 1, 0, strokePx);
}

int ripStrokePathWith(RendStruct* rs, ZPVisual* path, ZPColour* prepared, float widthPx) {
  // The own stroker: thin lines up to 1.49 pixels, wider ones as filled outlines.
  bool thin = zpGetShowOutlines() != 0 || widthPx <= 1.49f;
  return thin ? drawWalked(rs, path, strokeSlot(rs), prepared, 0, 0, widthPx)
              : drawWalked(rs, path, fillSlot(rs), prepared, 0, 1, widthPx);
}

int ripDrawPath(RendStruct* rs, void* glyphPlacement, ZPFont* font, ZPVisual* path, uint8_t noCull, int secondFlag) {
  (void)glyphPlacement;
  (void)font;
  if (!rs || !path) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDrawPath");
    return DVK_ERR_INVALID_ARG;
  }
  if (!rs->band.bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  bool clip = zpVisualIsClipPath(path);
  if (noCull && !clip) {
    RipPathState state;
    ripPathStateInit(rs, nullptr, nullptr, &state);
    return ripDrawGlyphPath(rs, path, &state);
  }
  float lineWidth = zpPathGetLineWidthOf(path);
  if (!clip) {
    // A path whose box, grown by twice its line width, misses the clip rectangle draws nothing.
    ZPRect box;
    if (clipRectEmpty(rs) || !ripDeviceBox(rs, path->bbox, &box)) return 0;
    float grow = 2.0f * std::fabs(lineWidth) * rs->geom.scaleY;
    if (!std::isfinite(grow)) grow = 0.0f;
    if (box.right + grow < rs->clip.left || box.left - grow > rs->clip.right || box.top + grow < rs->clip.bottom ||
        box.bottom - grow > rs->clip.top)
      return 0;
  }
  int paint = zpPathGetPaintType(path);
  uint8_t savedPaint = rs->walk.paintType;
  rs->walk.paintType = static_cast<uint8_t>(paint);
  ZPColour fill{}, stroke{};
  zpPathGetColours(path, &fill, &stroke, 0);
  ZPRect box = path->bbox;
  bool outlines = zpGetShowOutlines() != 0;
  float strokePx = outlines ? 0.0f : lineWidth * rs->geom.scaleY;
  float opacity = rs->transparency.opacity;
  float fillShare = 1.0f, strokeShare = 1.0f;
  if (!clip && !outlines && paintFills(paint) && paintStrokes(paint))
    ripOpacityShares(rs, path, &fillShare, &strokeShare);
  int rc = 0;
  rs->transparency.opacity = opacity * fillShare;
  if (paintFills(paint) && !rs->job->showClippingPaths && rs->transparency.opacity > 0.0f) {
    if (isPatternColour(fill)) {
      rc = ripPatternFillPath(rs, path, &fill);
    } else {
      ZPColour prepared{};
      int visible = 1;
      rc = ripPrepareColour(rs, &prepared, &fill, &box, &rs->geom.pageMatrix, 0, &visible);
      if (!rc && visible) rc = ripFillPathWith(rs, path, &prepared);
    }
  }
  bool clipOutline = clip && rs->job->showClippingPaths && !(paint >= 20 && paint <= 23) && !zpPathGetPatternMark(path);
  rs->transparency.opacity = opacity * strokeShare;
  if (!rc && (paintStrokes(paint) || clipOutline) && rs->transparency.opacity > 0.0f) {
    ZPColour prepared{};
    int visible = 1;
    ZPColour use = stroke;
    float px = strokePx;
    if (clipOutline) {
      use = rs->walk.invisibleStroke;  // the clip outline colour
      px = 0.5f;
    }
    if (!clipOutline && isPatternColour(use)) {
      rc = ripPatternStrokePath(rs, path, &use);
    } else {
      // Anti-aliased unless the stroke must come out of the own stroker: clip outlines, glyph and
      // pattern drawing, offscreen targets, guides, outlines and annotation appearances (dashes and
      // devices the route does not serve are sent back by it).
      bool own = clipOutline || secondFlag || rs->out.targetMode || rs->walk.drawingGuides || outlines ||
                 rs->walk.drawingAnnotation;
      if (!own) rc = ripStrokePathAgg(rs, nullptr, font, path, 0);
      if (own || rc == RIP_AGG_OWN_CODE) {
        rc = ripPrepareColour(rs, &prepared, &use, &box, &rs->geom.pageMatrix, 0, &visible);
        if (!rc && visible) rc = ripStrokePathWith(rs, path, &prepared, px);
      }
    }
  }
  rs->transparency.opacity = opacity;
  if (!rc && clip && !rs->job->showClippingPaths)
    rc = (secondFlag || rs->walk.noCull) ? clipToPathOwn(rs, path) : ripClipToPath(rs, path);
  rs->walk.paintType = savedPaint;
  return rc;
}

int ripDrawImage(RendStruct* rs, const ZPQuad*, ZPVisual* image, ZPImage*) {
  if (!rs || !rs->band.bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  if (!image) return 0;
  ZPPoint device[4];
  float inverse[6];
  if (!rendImageDeviceQuad(rs, image, device, inverse)) {
    // A singular placement shows nothing; it is no failure of the page.
    ZPImage* record = zpVisualGetImage(image);
    if (record) {
      const ZPMatrix& m = record->matrix;
      DVKLOG("*** Bogus image matix - [%.1f %.1f %.1f %.1f %.1f %.1f]\n", (double)m.a, (double)m.b, (double)m.c, (double)m.d, (double)m.e, (double)m.f);
    }
    return 0;
  }
  if (!rs->walk.noCull) {
    float minX = device[0].x, maxX = device[0].x, minY = device[0].y, maxY = device[0].y;
    for (const ZPPoint& p : device) {
      minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
      minY = std::fmin(minY, p.y), maxY = std::fmax(maxY, p.y);
    }
    if (clipRectEmpty(rs) || maxX < rs->clip.left || minX > rs->clip.right || maxY < rs->clip.bottom ||
        minY > rs->clip.top)
      return 0;
  }
  if (rs->job->imagePlaceholders || zpGetShowOutlines()) {
    // The placement alone: filled grey, or outlined with both diagonals.
    RipPoint ring[5];
    for (int i = 0; i < 4; i++) ring[i] = RipPoint{device[i].x, device[i].y, 0, 0};
    std::swap(ring[2], ring[3]);  // sorted corners: top pair, bottom pair; go round
    ring[4] = ring[0];
    ZPColour colour{};
    if (rs->job->imagePlaceholders) {
      float grey[3] = {150, 150, 150};
      zpColourSetRGB(&colour, grey[0], grey[1], grey[2]);
      return fillPoly(rs, ring, 5, &colour);
    }
    ZPPoint outline[5] = {{ring[0].x, ring[0].y}, {ring[1].x, ring[1].y}, {ring[2].x, ring[2].y},
                          {ring[3].x, ring[3].y}, {ring[0].x, ring[0].y}};
    zpColourSetGray(&colour, 0);
    ripDrawThinPolyline(rs, 5, outline, &colour);
    ripDrawThinSegment(rs, outline[0], outline[2], &colour);
    ripDrawThinSegment(rs, outline[1], outline[3], &colour);
    return 0;
  }
  // The image renderer takes the quad in points under the page matrix and scales it itself.
  ZPPoint quad[4];
  for (int i = 0; i < 4; i++) {
    quad[i].x = rs->geom.scaleX != 0.0f ? device[i].x / rs->geom.scaleX : 0.0f;
    quad[i].y = rs->geom.scaleY != 0.0f ? device[i].y / rs->geom.scaleY : 0.0f;
  }
  uint8_t savedBlend = rs->transparency.blendMode;
  rs->transparency.blendMode = image->blendMode;
  int rc = rendImageDraw(image, quad, rs, inverse);
  rs->transparency.blendMode = savedBlend;
  return rc;
}

// Thin lines: each subpath on its own, without the points added only to close it for filling.
int drawPoly(RendStruct* rs, RipPoint* points, int32_t count, ZPColour* colour) {
  if (!rs || !rs->band.bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  if (!points || count <= 0) return 0;
  std::vector<ZPPoint> run;
  int32_t nextEnd = 0;
  for (int32_t i = 0; i < count; i++) {
    bool end = i == count - 1;
    if (rs->path.subpathEnds && nextEnd < rs->path.subpathEndCount && rs->path.subpathEnds[nextEnd] == i) {
      end = true;
      nextEnd++;
    }
    if (!points[i].closing) run.push_back(ZPPoint{points[i].x, points[i].y});
    if (end) {
      if (run.size() >= 2) ripDrawThinPolyline(rs, static_cast<int32_t>(run.size()), run.data(), colour);
      run.clear();
    }
  }
  return 0;
}

int fillPoly(RendStruct* rs, RipPoint* points, int32_t count, ZPColour* colour) {
  if (!rs || !rs->band.bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  if (!points || count <= 0) return 0;
  for (int32_t i = 0; i < count; i++)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return 0;  // never reaches the filler
  // A visual that misses the crop box draws nothing (clips and offscreen work are not judged here).
  ZPVisual* v = rs->walk.visual;
  if (!rs->out.targetMode && !rs->walk.noCull && !rs->transparency.inGroup && v && rs->job->page &&
      !zpVisualIsClipPath(v) && !boxesMeet(v->bbox, rs->job->page->cropBox))
    return 0;
  // The last subpath is closed onto its first point; a repeated last point is dropped.
  std::vector<RipPoint> list(points, points + count);
  int32_t lastStart = 0;
  if (rs->path.subpathEnds && rs->path.subpathEndCount > 0) {
    int32_t end = rs->path.subpathEnds[rs->path.subpathEndCount - 1];
    if (end >= 0 && end + 1 < count) lastStart = end + 1;
  }
  auto same = [](const RipPoint& a, const RipPoint& b) { return a.x == b.x && a.y == b.y; };
  if (list.size() - lastStart >= 2 && same(list.back(), list[list.size() - 2])) list.pop_back();
  bool twoOnARow = list.size() - lastStart == 2 && list.back().y == list[lastStart].y;
  if (!same(list.back(), list[lastStart]) && !twoOnARow) {
    RipPoint close = list[lastStart];
    close.closing = 1;
    close.subpathEnd = 0;
    list.push_back(close);
  }
  int32_t n = static_cast<int32_t>(list.size());
  // Two or three points on one row are one span.
  if (n <= 3 && n >= 2) {
    bool oneRow = true;
    for (int32_t i = 1; i < n; i++) oneRow = oneRow && std::fabs(list[i].y - list[0].y) < 0.0005f;
    if (oneRow) {
      float lo = list[0].x, hi = list[0].x;
      for (int32_t i = 1; i < n; i++) lo = std::fmin(lo, list[i].x), hi = std::fmax(hi, list[i].x);
      if (std::fabs(lo) > 1e9f || std::fabs(hi) > 1e9f || std::fabs(list[0].y) > 1e9f) return 0;
      long x0 = std::lround(lo), x1 = std::lround(hi);
      rendPutSpan(rs, static_cast<int>(x0), static_cast<int>(std::lround(list[0].y)), static_cast<int>(x1 - x0 + 1),
                  colour);
      return 0;
    }
  }
  // Offscreen targets (memory renders, cells) end their rectangles a row early, so rectangles go
  // through the rectangle writer only on the band.
  if (lastStart == 0 && !rs->walk.noCull && !rs->out.targetMode && isAxisRectangle(list.data(), n)) {
    const ZPPoint corners[4] = {{list[0].x, list[0].y}, {list[1].x, list[1].y}, {list[2].x, list[2].y},
                                {list[3].x, list[3].y}};
    ripFillRect(rs, corners, colour);
    return 0;
  }
  ripFillPolygons(rs, n, list.data(), colour);
  return 0;
}

// A disc (the walk met a circle element): its outline as a polygon fine enough that no vertex
// strays a quarter pixel from the circle, filled by the polygon filler.
int ripFillCircle(RendStruct* rs, const RipPathState* state, ZPColour* colour) {
  if (!rs || !state) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  const ZPMatrix& m = rs->geom.pageMatrix;
  float cx = state->circleX, cy = state->circleY, r = std::fabs(state->circleRadius);
  float px = (m.a * cx + m.c * cy + m.e) * rs->geom.scaleX;
  float py = (m.b * cx + m.d * cy + m.f) * rs->geom.scaleY;
  float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  float rx = r * scale * rs->geom.scaleX, ry = r * scale * rs->geom.scaleY;
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(rx) || !std::isfinite(ry) || rx > 1e7f ||
      ry > 1e7f)
    return 0;
  float radius = std::fmax(rx, ry);
  if (radius <= 0.0f) return 0;
  // Chord sagitta r (1 - cos(pi / n)) at most a quarter pixel, with a bound on the vertices.
  int n = 8;
  while (n < 4096 && radius * (1.0f - std::cos(3.14159265f / n)) > 0.25f) n *= 2;
  std::vector<RipPoint> ring(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; i++) {
    float a = 6.2831853f * static_cast<float>(i % n) / static_cast<float>(n);
    ring[i] = RipPoint{px + rx * std::cos(a), py + ry * std::sin(a), 0, 0};
  }
  int32_t* savedEnds = rs->path.subpathEnds;
  int32_t savedCount = rs->path.subpathEndCount;
  rs->path.subpathEnds = nullptr;
  rs->path.subpathEndCount = 0;
  ripFillPolygons(rs, n + 1, ring.data(), colour);
  rs->path.subpathEnds = savedEnds;
  rs->path.subpathEndCount = savedCount;
  return 0;
}

RipImageSource* ripImageOpenStream(RendStruct*, ZPVisual*) {
  dvkErrorNotInVersion("ripImageOpenStream");
  return nullptr;
}

int32_t ripImageReadSamples(RipImageSource*, uint8_t*, int32_t) { return 0; }

void ripImageCloseStream(RipImageSource*) {}
