// Glyph maps and the glyph cache: see ripglyph.h.
#include "render/ripglyph.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zptype1.h"
#include "fonts/zpstoredfont.h"
#include "text/zptext.h"
#include "render/rendpixel.h"
#include "render/rendspan.h"
#include "render/enumpolys.h"
#include "render/ripcallbacks.h"
#include "render/ripfill.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "pdf/zpsettings.h"
#include "render/riputils.h"
#include "fonts/zpdocfonts.h"

namespace {

// Coordinates beyond this are refused before any arithmetic turns them into integers.
constexpr double kCoordLimit = 1e7;
// The flag-word bit of a character that shows its blank glyphs.
constexpr uint16_t kBlankMarkerFlag = 0x10;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The argument must already be known to
// fit, because converting a double beyond the range of int32_t is undefined.
int32_t roundAway(double v) { return static_cast<int32_t>(std::round(v)); }

// NaN and infinities fail the first test. The bound is far below the int32_t limit, so an accepted
// value can go through roundAway, even after a small offset is added.
bool usable(double v) { return std::isfinite(v) && std::fabs(v) < kCoordLimit; }

// Every byte starts at 255, which the grey maps read as no ink. The result is null when the
// allocation fails; otherwise the caller owns it and releases it with free.
uint8_t* newBlankMap(int32_t width, int32_t height, const char* tag) {
  size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto* map = static_cast<uint8_t*>(dvkMalloc(bytes, tag));
  if (map) std::memset(map, 255, bytes);
  return map;
}

// The stride is counted in bytes, so the same code walks plain ZPPoint arrays and the x and y
// fields inside RipPoint records without touching what lies between them.
float& runX(const RipGlyphPointRun* run, int32_t i) {
  return *reinterpret_cast<float*>(reinterpret_cast<char*>(run->x) + static_cast<size_t>(i) * run->stride);
}
float& runY(const RipGlyphPointRun* run, int32_t i) {
  return *reinterpret_cast<float*>(reinterpret_cast<char*>(run->y) + static_cast<size_t>(i) * run->stride);
}

RipGlyphPointRun runOf(ZPPoint* points, int32_t count) {
  return RipGlyphPointRun{points ? &points->x : nullptr, points ? &points->y : nullptr, count, sizeof(ZPPoint)};
}

// An empty run is accepted even with null pointers, because nothing will be read from it. A run
// with points needs both pointers and a stride of at least one float.
bool runUsable(const RipGlyphPointRun* run) {
  return run && run->count >= 0 && (run->count == 0 || (run->x && run->y && run->stride >= sizeof(float)));
}

}  // namespace

// Clears the pointers after freeing, so a second call does no harm. Offsets and measured heights
// stay in the slot. Pixels lent out by ripGlyphSlotLendMap point into this memory and must not be
// read afterwards.
void ripGlyphSlotFreeMaps(RipGlyphSlot* slot) {
  if (!slot) return;
  free(slot->charMap);
  free(slot->aaMap);
  slot->charMap = nullptr;
  slot->aaMap = nullptr;
  slot->width = slot->height = 0;
  slot->aaWidth = slot->aaHeight = slot->aaStride = 0;
}

// The points are changed in place: on success they are in map coordinates, not where the caller
// laid them out.
int ripGlyphSlotBuildMap(RipGlyphSlot* slot, ZPPoint* points, int32_t count, int antiAlias) {
  RipGlyphPointRun run = runOf(points, count);
  return ripGlyphSlotBuildMapRun(slot, &run, antiAlias);
}

// Measures the outline, derives the map's size and whole-pixel offset, moves the points into map
// coordinates and allocates blank maps; drawing into them is left to others. The old maps go
// first, so after an error or an empty outline the slot holds none.
int ripGlyphSlotBuildMapRun(RipGlyphSlot* slot, const RipGlyphPointRun* run, int antiAlias) {
  if (!slot || !runUsable(run)) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripGlyphSlotBuildMap: no slot or points");
    return DVK_ERR_INVALID_ARG;
  }
  ripGlyphSlotFreeMaps(slot);
  const int32_t count = run->count;
  if (count == 0) return 0;
  double minX = runX(run, 0), maxX = minX, minY = runY(run, 0), maxY = minY;
  // The whole run is checked before a point is moved, so a range error leaves the outline as it
  // was.
  for (int32_t i = 0; i < count; i++) {
    double x = runX(run, i), y = runY(run, i);
    if (!usable(x) || !usable(y)) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "ripGlyphSlotBuildMap: glyph point out of range");
      return DVK_ERR_OUT_OF_RANGE;
    }
    minX = std::fmin(minX, x);
    maxX = std::fmax(maxX, x);
    minY = std::fmin(minY, y);
    maxY = std::fmax(maxY, y);
  }
  // Tested on the doubles, before rounding; the sizes are tested again below because the offset
  // can enlarge them.
  if (maxX - minX > RIP_GLYPH_MAX_SIDE || maxY - minY > RIP_GLYPH_MAX_SIDE) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "ripGlyphSlotBuildMap: glyph larger than a map may be");
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The + 1 counts the last pixel, and odd sizes are made even. With x from 2.6 to 10.2, 7.6
  // rounds to 8, becomes 9 and then 10; the offset is 3, and since minX is positive the width
  // grows to 13.
  int64_t width = roundAway(maxX - minX) + 1;
  int64_t height = roundAway(maxY - minY) + 1;
  width += width & 1;
  height += height & 1;
  int32_t offsetX = roundAway(minX), offsetY = roundAway(minY);
  if (minX > 0) width += offsetX;
  if (minY > 0) height += offsetY;
  if (width > RIP_GLYPH_MAX_SIDE || height > RIP_GLYPH_MAX_SIDE) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "ripGlyphSlotBuildMap: glyph larger than a map may be");
    return DVK_ERR_OUT_OF_RANGE;
  }
  slot->offsetX = offsetX;
  slot->offsetY = offsetY;
  slot->minY = static_cast<float>(minY);
  slot->maxY = static_cast<float>(maxY);
  // Just the whole-pixel offset is taken away, so the outline keeps its position within the pixel:
  // x = 2.6 with offset 3 becomes -0.4. Adding slot->offsetX gives the original place back.
  for (int32_t i = 0; i < count; i++) {
    runX(run, i) -= static_cast<float>(offsetX);
    runY(run, i) -= static_cast<float>(offsetY);
  }
  uint8_t* charMap = newBlankMap(static_cast<int32_t>(width), static_cast<int32_t>(height), "charMap");
  uint8_t* aaMap = nullptr;
  // Three map pixels each way make one anti-aliased pixel. A map less than 3 pixels wide or high
  // gets no second map and still succeeds with charMap alone.
  int32_t aaWidth = static_cast<int32_t>(width / 3), aaHeight = static_cast<int32_t>(height / 3);
  if (charMap && antiAlias && aaWidth > 0 && aaHeight > 0) {
    aaMap = newBlankMap(aaWidth, aaHeight, "charMap2");
    if (!aaMap) {
      // The two maps are kept together or not at all: if the second cannot be allocated, the first
      // is released and the call fails.
      free(charMap);
      charMap = nullptr;
    }
  }
  if (!charMap) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);  // the slot keeps no map and draws nothing
  slot->charMap = charMap;
  slot->width = static_cast<int32_t>(width);
  slot->height = static_cast<int32_t>(height);
  if (antiAlias) {
    slot->aaMap = aaMap;
    slot->aaWidth = aaWidth;
    slot->aaHeight = aaHeight;
    slot->aaStride = aaWidth;
    // The smaller map counts in its own pixels, so its offset is a third of the other, rounded: -4
    // gives -1 and 5 gives 2.
    slot->aaOffsetX = roundAway(offsetX / 3.0);
    slot->aaOffsetY = roundAway(offsetY / 3.0);
  }
  return 0;
}

// Fills aaMap from a charMap that has already been drawn, each output pixel from its own block of
// 3 by 3. Rows and columns left over after division by three are not read: a map 10 wide gives 3
// columns. Without both maps it does nothing.
void ripDownsampleCharMap(RipGlyphSlot* slot) {
  if (!slot || !slot->charMap || !slot->aaMap || slot->width < 3 || slot->height < 3) return;
  const int32_t w = slot->width;
  const uint8_t* src = slot->charMap;
  const int32_t rows = std::min(slot->height / 3, slot->aaHeight);
  const int32_t cols = std::min(w / 3, std::min(slot->aaWidth, slot->aaStride));
  for (int32_t bi = 0; bi < rows; bi++) {
    const uint8_t* up = src + static_cast<size_t>(3 * bi) * w;
    const uint8_t* mid = up + w;
    const uint8_t* down = mid + w;
    uint8_t* out = slot->aaMap + static_cast<size_t>(bi) * slot->aaStride;
    for (int32_t bj = 0; bj < cols; bj++) {
      int32_t c = 3 * bj + 1;
      // The weights are 5 for the centre, 3 for the four sides and 1 for the corners, 21 in total.
      // A block of 255 with a black centre sums to 16 * 255 = 4080, and (8160 + 21) / 42 gives
      // 194.
      int sum = 5 * mid[c] + 3 * (up[c] + down[c] + mid[c - 1] + mid[c + 1]) + up[c - 1] + up[c + 1] +
                down[c - 1] + down[c + 1];
      out[bj] = static_cast<uint8_t>((sum * 2 + 21) / 42);  // round(sum / 21), sum >= 0
    }
  }
}

// Anything but a positive, unrotated scaling counts as skewed, mirrored matrices and a missing one
// included. ripGlyphHeightCheck leaves such glyphs alone, since their rows do not run along the
// zones.
int ripMatrixIsSkewed(const ZPMatrix* m) {
  if (!m) return 1;
  bool plain = std::fabs(m->b) < ZP_GEOM_TOLERANCE && std::fabs(m->c) < ZP_GEOM_TOLERANCE && m->a > 0 &&
               m->d > 0;
  return plain ? 0 : 1;
}

// Compares the height between the scaled zones with the height of the drawn outline. Zones 700 and
// 0 at scale 0.02 give 14 rows. An outline from -0.2 to 13.8 also has 14 and is snapped; one from
// -0.2 to 12.8 has 13 and, in a slot 14 high, asks for a new layout with factor 14 / 13. offsetY
// and factor are written only for the results that use them.
int ripGlyphHeightDecide(int32_t top, int32_t bottom, float scale, float minY, float maxY,
                         int32_t slotHeight, int32_t* offsetY, float* factor) {
  double t = top * static_cast<double>(scale) + 0.5, b = bottom * static_cast<double>(scale) + 0.5;
  if (!usable(t) || !usable(b) || !usable(minY) || !usable(maxY)) return RIP_GLYPH_HEIGHT_AS_IS;
  // The tolerance is 15 percent of the slot height, held between 1 and 4 rows: height 10 allows
  // 1.5, height 40 is cut from 6 to 4. The comparison below is strict, so in a slot 6 high a
  // difference of one row is already too much.
  double tolerance = std::clamp(0.15 * slotHeight, 1.0, 4.0);
  int32_t hintedTop = static_cast<int32_t>(std::trunc(t));
  int32_t hintedBottom = static_cast<int32_t>(std::trunc(b));
  int32_t hinted = hintedTop - hintedBottom;
  int32_t drawn = roundAway(maxY) - roundAway(minY);
  if (hinted == drawn) {
    if (offsetY) *offsetY = hintedBottom;
    return RIP_GLYPH_HEIGHT_SNAPPED;
  }
  if (std::abs(drawn - hinted) < tolerance) {
    double extent = static_cast<double>(maxY) - minY;
    double f = std::abs(hinted);
    // A flat outline has no extent to divide by; the factor is then the hinted height itself.
    if (extent > 0) f /= extent;
    if (factor) *factor = static_cast<float>(f);
    if (offsetY) *offsetY = hintedBottom;
    return RIP_GLYPH_HEIGHT_RELAYOUT;
  }
  return RIP_GLYPH_HEIGHT_AS_IS;
}

// Direct drawing or a hint value of about zero turns hinting off. The size limit is three times
// higher with anti-aliasing, in step with ripGlyphZones, which triples its zones for the same
// flag. A size exactly on the limit is still hinted.
int ripGlyphHintingOn(float hintValue, int direct, float sizeTimesScale, int antiAlias) {
  if (direct || std::fabs(hintValue) < ZP_GEOM_TOLERANCE) return 0;
  return sizeTimesScale <= (antiAlias ? 30.0f : 10.0f) ? 1 : 0;
}

// endRow is exclusive: a band from 10 to 20 accepts rows 10 to 19. Redirected drawing has no band,
// so any row is accepted.
int ripGlyphRowInBand(const RipGlyphBand* band, int32_t row) {
  if (!band) return 0;
  return band->redirect || (row >= band->firstRow && row < band->endRow);
}

// Walks the map from its lowest row upwards, places each pixel by rounding offset plus origin, and
// hands the inked ones inside the band to put, with one opacity per channel. It touches no render
// state itself and returns how many pixels were put. Positions stay doubles until the range tests
// have passed, so the casts cannot overflow.
int64_t ripPlotGlyphMapTo(const RipGlyphMapView* map, const RipGlyphBand* band, float originX,
                          float originY, float opacity, RipGlyphPutPixel put, void* context) {
  if (!map || !band || !put || !map->bytes || map->width <= 0 || map->height <= 0) return 0;
  if (!usable(originX) || !usable(originY) || !std::isfinite(opacity)) return 0;
  int32_t rowBytes = map->rowBytes;
  // The fewest bytes a row can occupy; one-bit rows are rounded up to whole bytes, so width 10
  // needs 2.
  int32_t needed = map->kind == RIP_GLYPH_MAP_ONE_BIT ? (map->width + 7) / 8
                   : map->kind == RIP_GLYPH_MAP_RGB  ? map->width * 3
                                                     : map->width;
  // Zero stands for tightly packed rows. A stated row length below the minimum is refused, because
  // the pixel loop would read past the end of a row.
  if (rowBytes == 0) rowBytes = needed;
  if (rowBytes < needed) return 0;
  // Offscreen work has no band rows; its pixels are still kept within the page.
  const int32_t rowLow = band->redirect ? 0 : std::max(band->firstRow, 0);
  const int32_t rowHigh = band->redirect ? band->pageHeight : band->endRow;
  int64_t written = 0;
  for (int32_t i = 0; i < map->height; i++) {
    // With offsetY -2, origin 50.2 and i = 0 this is floor(48.7) = 48; on a page 100 rows high
    // with no bottom offset that is row 51 from the top.
    double yd = std::floor(static_cast<double>(map->offsetY) + i + originY + 0.5);
    // Pixel yd (from the bottom) covers [yd, yd + 1): its row from the top is one less than the
    // page height minus yd, so the bottom pixel row of the page is row pageHeight - 1.
    double rowd = static_cast<double>(band->pageHeight) - 1 + band->bottomOffset - yd;
    if (rowd < rowLow || rowd >= rowHigh) continue;
    const int32_t row = static_cast<int32_t>(rowd);
    const uint8_t* line = map->bytes + static_cast<size_t>(i) * rowBytes;
    for (int32_t j = 0; j < map->width; j++) {
      double xd = std::floor(static_cast<double>(map->offsetX) + j + originX + 0.5);
      // The limits are tested relative to the band's left edge, but put receives xd, which still
      // includes leftOffset.
      double column = xd - band->leftOffset;
      if (column < 0 || column >= band->bandWidth) continue;
      float ops[3];
      if (map->kind == RIP_GLYPH_MAP_ONE_BIT) {
        // The leftmost pixel is the highest bit of a byte, and a set bit is ink. This is the
        // reverse of the byte maps, where 255 means blank.
        if (!(line[j >> 3] & (0x80 >> (j & 7)))) continue;
        ops[0] = ops[1] = ops[2] = opacity;
      } else if (map->kind == RIP_GLYPH_MAP_RGB) {
        const uint8_t* p = line + 3 * j;
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
        // Each channel gets its own strength: a byte of 51 leaves 1 - 51 / 255 = 0.8 of the
        // opacity. A pixel white in all three channels was skipped above, so put is not called for
        // nothing.
        for (int k = 0; k < 3; k++) ops[k] = (1.0f - p[k] / 255.0f) * opacity;
      } else {
        if (line[j] == 255) continue;
        ops[0] = ops[1] = ops[2] = opacity * (1.0f - line[j] / 255.0f);
      }
      put(context, static_cast<int32_t>(xd), row, ops);
      written++;
    }
  }
  return written;
}

// The scale is applied after the matrix, so it also multiplies the translation. A null matrix acts
// as the identity.
ZPPoint ripGlyphOriginOf(const ZPMatrix* m, float x, float y, float scaleX, float scaleY) {
  if (!m) return ZPPoint{x * scaleX, y * scaleY};
  float px = m->a * x + m->c * y + m->e, py = m->b * x + m->d * y + m->f;
  return ZPPoint{px * scaleX, py * scaleY};
}

int ripGlyphMovePoints(ZPPoint* points, int32_t count, ZPPoint origin, int centre) {
  RipGlyphPointRun run = runOf(points, count);
  return ripGlyphMovePointRun(&run, origin, centre);
}

// All checks come before the first write, so a failed call leaves the outline unmoved. The origin
// is passed by value, and the centring shift does not reach the caller.
int ripGlyphMovePointRun(const RipGlyphPointRun* run, ZPPoint origin, int centre) {
  if (!runUsable(run)) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripGlyphMovePoints: no points");
    return DVK_ERR_INVALID_ARG;
  }
  if (!usable(origin.x) || !usable(origin.y)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "ripGlyphMovePoints: glyph origin out of range");
    return DVK_ERR_OUT_OF_RANGE;
  }
  const int32_t count = run->count;
  double minX = 0, maxX = 0;
  for (int32_t i = 0; i < count; i++) {
    if (!usable(runX(run, i)) || !usable(runY(run, i))) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "ripGlyphMovePoints: glyph point out of range");
      return DVK_ERR_OUT_OF_RANGE;
    }
    minX = i ? std::fmin(minX, runX(run, i)) : runX(run, i);
    maxX = i ? std::fmax(maxX, runX(run, i)) : runX(run, i);
  }
  // Centring moves the outline left by half its pixel width, in whole pixels: extent 9 gives (9 +
  // 1) / 2 = 5, extent 8 gives 9 / 2 = 4.
  if (centre && count > 0) origin.x -= static_cast<float>((roundAway(maxX - minX) + 1) / 2);
  for (int32_t i = 0; i < count; i++) {
    runX(run, i) += origin.x;
    runY(run, i) += origin.y;
  }
  return 0;
}

// Places the two parts of a composite glyph relative to its origin. The part offsets are scaled by
// font and text factors: 120 * 0.001 * 10 moves the part by 1.2. The codes in base and accent must
// be set beforehand, as they are carried over unchanged.
void ripSeacPartPositions(const RipGlyph* glyph, float baseX, float baseY, float accentX, float accentY,
                          float fontScaleA, float fontScaleD, float textA, float textD, RipGlyph* base,
                          RipGlyph* accent) {
  if (!glyph) return;
  const float kx = fontScaleA * textA, ky = fontScaleD * textD;
  if (base) *base = RipGlyph{base->code, glyph->x + baseX * kx, glyph->y + baseY * ky};
  if (accent) *accent = RipGlyph{accent->code, glyph->x + accentX * kx, glyph->y + accentY * ky};
}

// Goes from the list index to a glyph name and from the name to the font's own code, since fonts
// may number the same glyph differently. An index without a name is an error; a missing font
// yields code 0 with success.
int ripSeacPartCode(ZPFont* font, int32_t glyphListIndex, int32_t* code) {
  if (code) *code = 0;
  const char* name = zpGlyphListGetName(glyphListIndex);
  if (!name) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "ripSeacPartCode: composite part %d is no standard glyph", glyphListIndex);
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (code) *code = font ? zpRawFontFindGlyphCode(font, name) : 0;
  return 0;
}

// A path without both zones gives 0 and 0. With anti-aliasing the zones are tripled, matching the
// three charMap rows that form one aaMap row. The clamp bounds the result by 3 * 2^24 = 50331648.
void ripGlyphZones(const ZPFontPath* path, int antiAlias, int32_t* top, int32_t* bottom) {
  int32_t t = 0, b = 0;
  if (path && path->top && path->bottom) {
    t = *path->top;
    b = *path->bottom;
  }
  // Zones come from the program; keep the tripled values inside int32_t.
  constexpr int32_t kLimit = 1 << 24;
  t = std::clamp(t, -kLimit, kLimit);
  b = std::clamp(b, -kLimit, kLimit);
  if (antiAlias) {
    t *= 3;
    b *= 3;
  }
  if (top) *top = t;
  if (bottom) *bottom = b;
}

// A square of 2 by 2 pixels, centred across the box and 40 percent up from its bottom. A box from
// 10 to 20 across and 100 to 110 up gives 14 to 16 and 103 to 105. The corners may come in any
// order, as the extremes are taken first.
ZPRect ripBlankMarkerRect(const ZPQuad* box) {
  if (!box) return ZPRect{};
  float left = box->pt[0].x, right = box->pt[0].x, bottom = box->pt[0].y, top = box->pt[0].y;
  for (const ZPPoint& p : box->pt) {
    left = std::fmin(left, p.x);
    right = std::fmax(right, p.x);
    bottom = std::fmin(bottom, p.y);
    top = std::fmax(top, p.y);
  }
  float cx = (left + right) / 2, cy = bottom + 0.4f * (top - bottom);
  return ZPRect{cy + 1, cx - 1, cy - 1, cx + 1};
}

// Describes a FreeType bitmap without copying it, so the bitmap must outlive the view. Unusable
// requests return a view with null bytes, for which ripPlotGlyphMapTo draws nothing. If both mono
// and lcd are set, mono wins.
RipGlyphMapView ripGlyphFtView(const uint8_t* bitmap, const ZPFtRenderRequest* request) {
  RipGlyphMapView view{};
  if (!bitmap || !request || request->rows == 0 || request->width == 0) return view;
  if (request->rows > static_cast<uint32_t>(RIP_GLYPH_MAX_SIDE) ||
      request->width > 3u * static_cast<uint32_t>(RIP_GLYPH_MAX_SIDE) || request->pitch <= 0)
    return view;
  int kind = request->mono ? RIP_GLYPH_MAP_ONE_BIT : request->lcd ? RIP_GLYPH_MAP_RGB : RIP_GLYPH_MAP_GREY;
  int64_t width = request->width;
  // An LCD bitmap counts three samples per pixel: a width of 30 is 10 pixels, and its pitch must
  // then be at least 30 bytes.
  if (kind == RIP_GLYPH_MAP_RGB) width /= 3;
  int64_t needed = kind == RIP_GLYPH_MAP_ONE_BIT ? (width + 7) / 8 : kind == RIP_GLYPH_MAP_RGB ? width * 3 : width;
  if (width == 0 || request->pitch < needed) return view;
  view.bytes = bitmap;
  view.width = static_cast<int32_t>(width);
  view.height = static_cast<int32_t>(request->rows);
  view.rowBytes = request->pitch;
  view.offsetX = request->left;
  view.offsetY = request->bottom;
  view.kind = kind;
  return view;
}

// Hands the slot's pixels over to the stored glyph. The anti-aliased map is preferred and the
// large one then freed; otherwise the large map itself moves. The slot's pointers are cleared, so
// a later ripGlyphSlotFreeMaps cannot free memory that now belongs to the stored glyph.
void ripGlyphSlotToStored(RipGlyphSlot* slot, int32_t code, ZPStoredGlyph* stored,
                          ZPStoredGlyphMetrics* metrics) {
  if (!slot || !stored) return;
  *stored = ZPStoredGlyph{};
  stored->code = code;
  stored->glyphId = code;
  if (slot->aaMap) {
    stored->pixels = slot->aaMap;
    stored->width = slot->aaWidth;
    stored->height = slot->aaHeight;
    stored->stride = slot->aaStride;
    stored->left = slot->aaOffsetX;
    stored->top = slot->aaOffsetY;
    free(slot->charMap);
  } else {
    stored->pixels = slot->charMap;
    stored->width = slot->width;
    stored->height = slot->height;
    stored->stride = slot->width;
    stored->left = slot->offsetX;
    stored->top = slot->offsetY;
  }
  stored->bytes = stored->pixels ? static_cast<int64_t>(stored->stride) * stored->height : 0;
  slot->charMap = nullptr;
  slot->aaMap = nullptr;
  if (metrics) {
    metrics->advanceX = slot->advance[0];
    metrics->advanceY = slot->advance[1];
    metrics->left = static_cast<float>(stored->left);
    // y runs upwards here, and stored->top holds the offset of the map's lowest row. It therefore
    // becomes the bottom of the box, and the height is added to reach its top.
    metrics->bottom = static_cast<float>(stored->top);
    metrics->right = static_cast<float>(stored->left + stored->width);
    metrics->top = static_cast<float>(stored->top + stored->height);
  }
}

// Unlike ripGlyphSlotToStored, this leaves the slot as the owner: the stored glyph merely points
// at charMap and counts 0 bytes. The loan ends when the slot frees or rebuilds its maps. A slot
// without a map lends a null pointer and a size of zero.
void ripGlyphSlotLendMap(const RipGlyphSlot* slot, ZPStoredGlyph* stored) {
  if (!slot || !stored) return;
  stored->pixels = slot->charMap;
  stored->outline = nullptr;
  stored->bytes = 0;
  stored->width = slot->charMap ? slot->width : 0;
  stored->height = slot->charMap ? slot->height : 0;
  stored->stride = stored->width;
  stored->left = slot->offsetX;
  stored->top = slot->offsetY;
}

// Stored maps are read as grey whatever they were made from. The view borrows the pixels; a glyph
// without any gives null bytes, which ripDrawGlyphMap takes as nothing to draw.
RipGlyphMapView ripGlyphStoredView(const ZPStoredGlyph* stored) {
  RipGlyphMapView view{};
  if (!stored || !stored->pixels) return view;
  view.bytes = static_cast<const uint8_t*>(stored->pixels);
  view.width = stored->width;
  view.height = stored->height;
  view.rowBytes = stored->stride;
  view.offsetX = stored->left;
  view.offsetY = stored->top;
  view.kind = RIP_GLYPH_MAP_GREY;
  return view;
}

// Copies out the slot and its metrics and returns the pixels, which stay with the cache. The
// pixels of a glyph that was found can still be null, so found is what tells a blank glyph from a
// missing one. A slotHint of -1 skips the search; other values have no influence.
const void* ripFindStoredGlyphIn(ZPStoredFonts* lookup, ZPStoredFont* storedFont, int32_t slotHint,
                                 int32_t code, ZPStoredGlyph* slotOut, ZPStoredGlyphMetrics* metricsOut,
                                 int* found) {
  if (found) *found = 0;
  if (!lookup || !storedFont || code == ZPSTOREDFONT_BLANK_CODE || slotHint == -1) return nullptr;
  int32_t index = ripCachedGlyphSlot(lookup, storedFont, code);
  if (index < 0) return nullptr;
  if (slotOut) *slotOut = storedFont->slots[index];
  if (metricsOut) *metricsOut = storedFont->metrics[index];
  // The stamp takes the counter's present value without advancing it, so lookups by this route
  // give the font the same age as the latest one stamped.
  storedFont->stamp = lookup->stampCounter;
  if (found) *found = 1;
  return storedFont->slots[index].pixels;
}

// Trims the stored font first and then searches its tree, so the index describes the state after
// the trim. An index outside the filled slots or the slot array is reported as -1, like a key that
// is not there.
int32_t ripCachedGlyphSlot(ZPStoredFonts* lookup, ZPStoredFont* storedFont, int32_t key) {
  if (!lookup || !storedFont) return -1;
  // A trim that empties the store leaves nothing to find.
  if (zpStoredFontTrim(lookup, storedFont)) return -1;
  ZPCacheTreeNode** link = zpStoredFontFindGlyph(storedFont, key);
  if (!link || !*link) return -1;
  int32_t index = (*link)->slot;
  return index >= 0 && index < storedFont->glyphCount && index < ZPSTOREDFONT_SLOTS ? index : -1;
}

const ZPStoredGlyph* ripCachedGlyphMap(ZPStoredFonts* lookup, ZPStoredFont* storedFont, int32_t key) {
  int32_t index = ripCachedGlyphSlot(lookup, storedFont, key);
  if (index < 0) return nullptr;
  // Advancing the counter makes this font the most recently used, and so the last candidate in
  // ripTrimStoredFonts. The pointer returned leads into the font's own slot array and must not be
  // freed.
  storedFont->stamp = ++lookup->stampCounter;
  return &storedFont->slots[index];
}

// Takes charge of the pixels: without a cache to put them in, they are freed here, so the caller
// must not use them after the call. As elsewhere, glyph->top is the lowest row's offset and
// becomes the bottom of the metrics box.
void ripCacheGlyphMap(ZPStoredFonts* lookup, ZPStoredFont* storedFont, const ZPStoredGlyph* glyph) {
  if (!glyph) return;
  if (!lookup || !storedFont) {
    free(glyph->pixels);
    return;
  }
  ZPStoredGlyphMetrics metrics{};
  metrics.left = static_cast<float>(glyph->left);
  metrics.bottom = static_cast<float>(glyph->top);
  metrics.right = static_cast<float>(glyph->left + glyph->width);
  metrics.top = static_cast<float>(glyph->top + glyph->height);
  int32_t slot = -1;
  // Failing to store a glyph costs a later redraw, not the current one, so the error is cleared
  // instead of being left for the next check.
  if (zpStoredFontAddGlyph(lookup, storedFont, glyph, &metrics, &slot) != 0) dvkErrorClear();
}

// Splits the origin into whole pixels and a quarter step across, so that a glyph needs at most
// four differently placed maps. The result is cleared first and stays so when the origin is out of
// range.
int ripGlyphSnapOrigin(ZPPoint origin, RipGlyphSnap* snap) {
  if (!snap) return DVK_ERR_INVALID_ARG;
  *snap = RipGlyphSnap{};
  if (!usable(origin.x) || !usable(origin.y)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "ripGlyphSnapOrigin: glyph origin out of range");
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Across, the quarter at or left of the origin; up, the whole pixel at or above it, so that a
  // line of text keeps one baseline row. A thousandth of a pixel absorbs the rounding of the matrix
  // arithmetic.
  constexpr double kSlack = 0.001;
  // For x = 12.6 this is floor(50.401) = 50, which is pixel 12 and quarter 2. For x = -0.3 it is
  // -2, which is pixel -1 and quarter 2; taking the floor keeps the quarter between 0 and 3 on the
  // negative side too.
  double quarters = std::floor(origin.x * 4.0 + kSlack);
  double fx = std::floor(quarters / 4.0);
  int32_t qx = static_cast<int32_t>(quarters - fx * 4.0);
  // y = 30.3 goes up to 31, while 30.0004 stays at 30 thanks to the slack.
  double fy = std::ceil(origin.y - kSlack);
  int32_t qy = 0;
  *snap = RipGlyphSnap{static_cast<int32_t>(fx), static_cast<int32_t>(fy), qx, qy};
  return 0;
}

namespace {

// Two requests share a stored font when font object and kind are equal and the size and both
// matrices agree within 0.0005. The comparisons are negated, so a NaN never counts as equal.
bool sameState(const ZPStoredFont* sf, const ZPStoredFontRequest* r) {
  if (sf->font != r->font || sf->kind != r->kind || !(std::fabs(sf->size - r->size) < 0.0005f)) return false;
  for (int i = 0; i < 6; i++)
    if (!(std::fabs(sf->matrix1[i] - r->matrix1[i]) < 0.0005f) || !(std::fabs(sf->matrix2[i] - r->matrix2[i]) < 0.0005f))
      return false;
  return true;
}

}  // namespace

// Finds or creates the stored font for a text state and moves the use count from previous to the
// result. If previous still fits, it is returned at once with its count and stamp untouched. If
// none can be made, the result is null and previous keeps its count.
ZPStoredFont* ripStoredFontFor(ZPStoredFonts* head, const ZPStoredFontRequest* request, ZPStoredFont* previous) {
  if (!head || !request) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripStoredFontFor: no cache or request");
    return nullptr;
  }
  if (previous && sameState(previous, request)) return previous;
  ZPStoredFont* found = nullptr;
  int32_t lastId = 0;
  int64_t count = 0;
  // The walk goes on after a match, because the count is needed for the limit and the highest id
  // for naming a new font.
  for (ZPStoredFont* sf = head->head; sf; sf = sf->next) {
    lastId = std::max(lastId, sf->id);
    count++;
    if (!found && sameState(sf, request)) found = sf;
  }
  if (found) {
    found->useCount++;
  } else {
    // Only a new stored font raises the count: the limit on their number is kept here.
    if (count + 1 >= RIP_STORED_FONT_LIMIT) ripTrimStoredFonts(head, previous);
    // The font object itself names the stored font: its program name and italic angle come with it.
    found = zpStoredFontAdd(request, head, lastId + 1, 0);
    if (!found) return nullptr;
  }
  found->stamp = ++head->stampCounter;
  // Released only now, after the replacement is secured. While its count is above 0 a trim cannot
  // pick it, and during the trim above it was also protected by being passed as keep.
  if (previous && previous->useCount > 0) previous->useCount--;
  return found;
}

// Frees unused stored fonts when their number or their bytes reach the limit, and returns how many
// went. The font in keep and those with a use count above 0 are passed over, so the cache may stay
// over its limits if all are in use.
int32_t ripTrimStoredFonts(ZPStoredFonts* head, const ZPStoredFont* keep) {
  if (!head) return 0;
  int64_t count = 0;
  for (ZPStoredFont* sf = head->head; sf; sf = sf->next) count++;
  if (count < RIP_STORED_FONT_LIMIT && head->byteTotal <= RIP_STORED_BYTE_LIMIT) return 0;
  // Least recently used first, and down to seven eighths of the limits at once, so that a page of
  // ever new text states does not walk the whole cache for every one of them.
  std::vector<ZPStoredFont*> unused;
  for (ZPStoredFont* sf = head->head; sf; sf = sf->next)
    if (sf != keep && sf->useCount <= 0) unused.push_back(sf);
  std::stable_sort(unused.begin(), unused.end(),
                   [](const ZPStoredFont* a, const ZPStoredFont* b) { return a->stamp < b->stamp; });
  // With a limit of 64 the target would be 56, and the loop below goes on until the count is under
  // it, at 55, and the bytes are within their target as well.
  const int64_t countTarget = RIP_STORED_FONT_LIMIT - RIP_STORED_FONT_LIMIT / 8;
  const int64_t byteTarget = RIP_STORED_BYTE_LIMIT - RIP_STORED_BYTE_LIMIT / 8;
  std::vector<ZPStoredFont*> doomed;
  int64_t bytes = head->byteTotal;
  for (ZPStoredFont* sf : unused) {
    if (count < countTarget && bytes <= byteTarget) break;
    doomed.push_back(sf);
    count--;
    bytes -= sf->byteTotal;
  }
  if (doomed.empty()) return 0;
  // From here on the order of age no longer matters; sorting by address lets the walk below test
  // membership by binary search.
  std::sort(doomed.begin(), doomed.end());
  ZPStoredFont* prev = nullptr;
  for (ZPStoredFont* sf = head->head; sf;) {
    // Read before the node can be freed. The node is also unlinked before it is emptied, so the
    // list does not lead to a font that is being taken apart.
    ZPStoredFont* next = sf->next;
    if (std::binary_search(doomed.begin(), doomed.end(), sf)) {
      if (prev)
        prev->next = next;
      else
        head->head = next;
      zpStoredFontEmpty(head, sf);
      free(sf);
    } else {
      prev = sf;
    }
    sf = next;
  }
  // The old tail may have been freed. prev is the last node kept, or null when the list has become
  // empty.
  head->tail = prev;
  return static_cast<int32_t>(doomed.size());
}

// ---- Render entries ---------------------------

ZPFontPath* ripGlyphNewPath(ZPDoc* doc, RendStruct* rs) {
  // Returns null when the document has no font lookup or the path cannot be created; cacheMode is
  // switched on only once there is a path, and ripGlyphHeightCheck depends on it. The origin is
  // set to 0,0 because ripPlaceGlyph decides later where the outline goes.
  if (!doc || !rs || !zpDocGetFontLookup(doc)) return nullptr;
  ZPFontPath* path = zpFontPathCreate(doc, rs->walk.chain);
  if (!path) return nullptr;
  rs->glyph.cacheMode = 1;
  const float origin[2] = {0, 0};
  zpFontPathSetOrigin(path, origin);
  return path;
}
int ripDrawCachedGlyph(ZPVisual*, RendStruct*, ZPFontPath*, const RipGlyph*, const ZPMatrix*, int32_t, int32_t,
                       const ZPColour*) {
  return dvkErrorNotInVersion("ripDrawCachedGlyph");
}
int ripDrawSeacGlyph(ZPFont*, ZPVisual*, RendStruct*, ZPFontPath*, const RipGlyph*, int32_t, const ZPColour*) {
  return dvkErrorNotInVersion("ripDrawSeacGlyph");
}
int ripLoadGlyphOutline(ZPFont*, ZPVisual*, ZPRawFont*, RendStruct*, ZPFontPath*, int32_t, float*) {
  return dvkErrorNotInVersion("ripLoadGlyphOutline");
}
int ripDrawGlyphDirect(ZPFont*, ZPVisual*, ZPRawFont*, RendStruct*, ZPFontPath*, const RipGlyph*,
                       const ZPMatrix*) {
  return dvkErrorNotInVersion("ripDrawGlyphDirect");
}
int ripLoadGlyphOutlineDirect(ZPFont*, ZPVisual*, ZPRawFont*, RendStruct*, ZPFontPath*, int32_t) {
  return dvkErrorNotInVersion("ripLoadGlyphOutlineDirect");
}
// Decides what happens to a finished outline: it is either moved to the glyph's origin on the page
// or turned into a map of its own, with the points shifted into that map. An outline without
// points is a success that leaves nothing behind.
int ripPlaceGlyph(RendStruct* rs, RipPathState* state) {
  if (!rs || !state) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripPlaceGlyph: no render or path state");
    return DVK_ERR_INVALID_ARG;
  }
  RipPoint* points = ripPathPoints(state);
  if (!points || state->pointCount <= 0) return 0;  // no outline: nothing to place or draw
  // A glyph drawn straight onto the page, or one beyond the stored font's slots, goes to its origin.
  if (rs->glyph.direct || rs->glyph.index > RIP_GLYPH_SLOTS) {
    // The stride of a whole RipPoint means only x and y are moved; the other fields of each point
    // stay as they are.
    RipGlyphPointRun run{&points->x, &points->y, state->pointCount, sizeof(RipPoint)};
    return ripGlyphMovePointRun(&run, ZPPoint{rs->glyph.originX, rs->glyph.originY}, rs->glyph.centre);
  }
  return ripBuildCharMap(rs, state, points);
}

// Builds the map in the render's current glyph slot and lends it to the matching slot of the
// stored font. The glyph slot remains the owner, so the loan is valid only until its maps are
// freed or rebuilt.
int ripBuildCharMap(RendStruct* rs, RipPathState* state, RipPoint* points) {
  if (!rs || !state || !points || !rs->glyph.slot) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripBuildCharMap: no render, points or glyph slot");
    return DVK_ERR_INVALID_ARG;
  }
  RipGlyphPointRun run{&points->x, &points->y, state->pointCount, sizeof(RipPoint)};
  int status = ripGlyphSlotBuildMapRun(rs->glyph.slot, &run, rs->glyph.antiAliased);
  // The glyph-map writers find the map through the stored font's current slot.
  if (status == 0 && rs->glyph.storedFont && rs->glyph.index >= 0 && rs->glyph.index < ZPSTOREDFONT_SLOTS)
    ripGlyphSlotLendMap(rs->glyph.slot, &rs->glyph.storedFont->slots[rs->glyph.index]);
  return status;
}
// Must follow the building of the map, which supplies minY, maxY and the height it compares. It
// returns 1 when the outline should be laid out again, and 0 both when nothing is to be done and
// when correcting the offset was enough. A slot already marked relaidOut is skipped, so one glyph
// cannot ask for it repeatedly.
int ripGlyphHeightCheck(RendStruct* rs, RipPathState* state) {
  if (!rs || !state || !rs->glyph.cacheMode || rs->glyph.direct || !rs->glyph.hinting || !rs->glyph.slot) return 0;
  RipGlyphSlot* slot = rs->glyph.slot;
  if (slot->relaidOut || rs->glyph.index < 0 || rs->glyph.index >= RIP_GLYPH_SLOTS || state->pointCount <= 0 ||
      ripMatrixIsSkewed(&state->pageMatrix))
    return 0;
  int32_t offsetY = 0;
  float factor = 1.0f;
  int action = ripGlyphHeightDecide(slot->zoneTop, slot->zoneBottom, slot->zoneScale, slot->minY, slot->maxY,
                                    slot->height, &offsetY, &factor);
  if (action == RIP_GLYPH_HEIGHT_SNAPPED) {
    slot->offsetY = offsetY;
    // Both offsets have to change together, otherwise the anti-aliased map would stand on a
    // different baseline from the large one.
    slot->aaOffsetY = roundAway(offsetY / 3.0);
  }
  return action == RIP_GLYPH_HEIGHT_RELAYOUT ? 1 : 0;
}

int ripGlyphRelayout(RendStruct*, RipPathState*) { return dvkErrorNotInVersion("ripGlyphRelayout"); }
namespace {

struct PlotContext {
  RendStruct* rs;
  const ZPColour* colour;
  bool clipMap;
  bool channels;
};

// Receives the pixels of ripPlotGlyphMapTo and passes them to the render's writers, which take
// their opacity from the render's state. That state is overwritten here for each pixel;
// ripPlotGlyphMap puts it back. Clip maps take the pixel without regard to its opacity.
void plotPixel(void* context, int32_t x, int32_t row, const float opacity[3]) {
  auto* pc = static_cast<PlotContext*>(context);
  RendStruct* rs = pc->rs;
  // The writers take raster rows counted upwards: row r of the page is y = height + bottom - r.
  int y = static_cast<int>(static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - row);
  if (pc->clipMap) {
    rendClipMap2Pixel(rs, x, y, pc->colour);
    return;
  }
  if (pc->channels) {
    for (int k = 0; k < 3; k++) rs->transparency.channelOpacity[k] = opacity[k];
    // The mean stands beside the three channel values as the single opacity: 0.9, 0.6 and 0.3 give
    // 0.6.
    rs->transparency.opacity = (opacity[0] + opacity[1] + opacity[2]) / 3.0f;
  } else {
    rs->transparency.opacity = opacity[0];
  }
  rendPutPixel(rs, x, y, pc->colour);
}

}  // namespace

int ripPlotGlyphMap(RendStruct* rs, const RipGlyphMapView* map, ZPPoint origin, const ZPColour* colour,
                    int clipMap) {
  if (!rs || !map) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripPlotGlyphMap: no render or map");
    return DVK_ERR_INVALID_ARG;
  }
  RipGlyphBand band{rs->geom.pixelHeight, rs->geom.devBottom,  rs->geom.firstRow, rs->geom.endRow,
                    rs->geom.pixelWidth,  rs->device.redirect, rs->geom.devLeft};
  // A three-channel map is not written to a clip map even when clipMap is set; it is drawn with
  // its channel opacities instead.
  PlotContext pc{rs, colour, clipMap && map->kind != RIP_GLYPH_MAP_RGB, map->kind == RIP_GLYPH_MAP_RGB};
  // Saved because plotPixel overwrites these fields. The saved opacity is also what the map's
  // pixels are multiplied by, so one pixel's coverage does not carry over into the next.
  const float opacity = rs->transparency.opacity;
  const uint8_t channelsOn = rs->transparency.channelOpacityOn;
  float channels[3] = {rs->transparency.channelOpacity[0], rs->transparency.channelOpacity[1],
                       rs->transparency.channelOpacity[2]};
  if (pc.channels) rs->transparency.channelOpacityOn = 1;
  ripPlotGlyphMapTo(map, &band, origin.x, origin.y, opacity, plotPixel, &pc);
  rs->transparency.opacity = opacity;
  rs->transparency.channelOpacityOn = channelsOn;
  for (int k = 0; k < 3; k++) rs->transparency.channelOpacity[k] = channels[k];
  return 0;
}

// What slotOrBitmap points at depends on the other arguments: with rowBytes 0 and neither oneBit
// nor threeChannel it must be a ZPStoredGlyph, otherwise a RipGlyphMapView. A caller that mixes
// them up has its memory read as the wrong type.
int ripDrawGlyphMap(RendStruct* rs, const void* slotOrBitmap, const ZPColour* colour, int32_t rowBytes,
                    int oneBit, int clipMap, int threeChannel, ZPPoint origin) {
  if (!rs || !slotOrBitmap) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDrawGlyphMap: no render or map");
    return DVK_ERR_INVALID_ARG;
  }
  if (!rs->glyph.perPixel) return dvkErrorNotInVersion("ripDrawGlyphMap (character images)");
  RipGlyphMapView view;
  if (rowBytes == 0 && !oneBit && !threeChannel) {
    view = ripGlyphStoredView(static_cast<const ZPStoredGlyph*>(slotOrBitmap));
    if (!view.bytes) return 0;  // a blank glyph or one without a map draws nothing
  } else {
    // Works on a copy, so the kind and row length set here do not change the caller's view. oneBit
    // takes precedence over threeChannel.
    view = *static_cast<const RipGlyphMapView*>(slotOrBitmap);
    view.kind = oneBit ? RIP_GLYPH_MAP_ONE_BIT : threeChannel ? RIP_GLYPH_MAP_RGB : RIP_GLYPH_MAP_GREY;
    if (rowBytes > 0) view.rowBytes = rowBytes;
  }
  return ripPlotGlyphMap(rs, &view, origin, colour, clipMap);
}
namespace {

// The device rectangle a map covers at the render's glyph origin; false when it is not usable.
bool glyphMapRect(const RendStruct* rs, const RipGlyphMapView* map, double* left, double* bottom, double* right,
                  double* top) {
  if (!rs || !map || map->width <= 0 || map->height <= 0) return false;
  if (!usable(rs->glyph.originX) || !usable(rs->glyph.originY)) return false;
  *left = static_cast<double>(rs->glyph.originX) + map->offsetX;
  *bottom = static_cast<double>(rs->glyph.originY) + map->offsetY;
  *right = *left + map->width;
  *top = *bottom + map->height;
  return true;
}

}  // namespace

// An unusable map or origin counts as outside, so there is nothing to draw. The map's right and
// top edges are exclusive: one covering 10 to 20 lies outside a clip that begins at 20.
int ripGlyphOutsideClip(RendStruct* rs, const RipGlyphMapView* map) {
  double left, bottom, right, top;
  if (!glyphMapRect(rs, map, &left, &bottom, &right, &top)) return 1;
  return right <= rs->clip.left || left >= rs->clip.right || top <= rs->clip.bottom || bottom >= rs->clip.top ? 1 : 0;
}

// An unusable map does not fit, the opposite default to ripGlyphOutsideClip. Edges that coincide
// with the device limits still fit.
int ripGlyphFitsBand(RendStruct* rs, const RipGlyphMapView* map) {
  double left, bottom, right, top;
  if (!glyphMapRect(rs, map, &left, &bottom, &right, &top)) return 0;
  const bool inside =
      left >= rs->geom.devLeft && right <= rs->geom.devRight && bottom >= rs->geom.devBottom && top <= rs->geom.devTop;
  return inside ? 1 : 0;
}
// Searches the stored font the render is using now. The found flag is not passed on, so null means
// either a missing glyph or one without pixels.
const void* ripFindStoredGlyph(RendStruct* rs, ZPStoredFonts* lookup, int32_t slotHint, ZPStoredGlyph* slotOut,
                               int32_t code, ZPStoredGlyphMetrics* metricsOut) {
  if (!rs) return nullptr;
  return ripFindStoredGlyphIn(lookup, rs->glyph.storedFont, slotHint, code, slotOut, metricsOut, nullptr);
}

int ripStoreGlyph(RendStruct* rs, int32_t code, ZPStoredFonts* lookup, int32_t, const ZPStoredGlyph* slot,
                  const ZPStoredGlyphMetrics* metrics) {
  if (!rs || !slot) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripStoreGlyph: no render or slot");
    return DVK_ERR_INVALID_ARG;
  }
  // Code and glyph id are set on a copy, and the caller's slot stays unchanged; the copy still
  // refers to the same pixels.
  ZPStoredGlyph glyph = *slot;
  glyph.code = code;
  glyph.glyphId = code;
  int32_t index = -1;
  int status = zpStoredFontAddGlyph(lookup, rs->glyph.storedFont, &glyph, metrics, &index);
  // Remembers where the glyph landed; ripBuildCharMap lends the next map to the slot with this
  // index. After a failure the old index stays.
  if (status == 0 && index >= 0) rs->glyph.index = index;
  return status;
}

int ripDrawBlankMarker(RendStruct* rs, ZPVisual* textVisual, int32_t aux) {
  (void)aux;
  const ZPText* text = zpVisualAsText(textVisual);
  // Only characters that ask for it show where a blank glyph stands.
  if (!rs || !text || !(text->flags & kBlankMarkerFlag)) return 0;
  ZPQuad device{};
  for (int i = 0; i < 4; i++)
    device.pt[i] = ripGlyphOriginOf(&rs->geom.pageMatrix, text->header.quad.pt[i].x, text->header.quad.pt[i].y,
                                    rs->geom.scaleX, rs->geom.scaleY);
  // The character's corners are already in device pixels here, so the marker measures 2 by 2
  // pixels at any zoom.
  ZPRect r = ripBlankMarkerRect(&device);
  if (!usable(r.left) || !usable(r.right) || !usable(r.top) || !usable(r.bottom)) return 0;
  // The fifth point repeats the first to close the square.
  RipPoint square[5] = {{r.left, r.bottom, 0, 0}, {r.right, r.bottom, 0, 0}, {r.right, r.top, 0, 0},
                        {r.left, r.top, 0, 0}, {r.left, r.bottom, 0, 1}};
  ZPColour colour = rs->walk.markerColour;
  // A render without a fill callback of its own falls back to the standard polygon fill.
  auto fill = rs->callbacks.fillPolygons ? rs->callbacks.fillPolygons : fillPoly;
  return fill(rs, square, 5, &colour);
}

int ripDrawGlyphBox(ZPFont* font, ZPVisual* textVisual, RendStruct* rs, const ZPPoint* position) {
  (void)font;
  const ZPText* text = zpVisualAsText(textVisual);
  if (!rs || !text || !position) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDrawGlyphBox: no render, character or position");
    return DVK_ERR_INVALID_ARG;
  }
  // Half an em each way from the character's position, through the glyph matrix (size included).
  const ZPMatrix& m = text->matrix;
  // Half of the em square, passed through the glyph matrix: with a = d = 12 and no rotation the
  // box is 6 units wide and high, before the page matrix and scale. Rotated text gets a rotated
  // box.
  const float u[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
  ZPPoint corners[5];
  for (int i = 0; i < 4; i++) {
    float x = position->x + m.a * u[i][0] + m.c * u[i][1];
    float y = position->y + m.b * u[i][0] + m.d * u[i][1];
    corners[i] = ripGlyphOriginOf(&rs->geom.pageMatrix, x, y, rs->geom.scaleX, rs->geom.scaleY);
    // One unusable corner drops the box without an error, as it could not be drawn anyway.
    if (!usable(corners[i].x) || !usable(corners[i].y)) return 0;
  }
  corners[4] = corners[0];
  ZPColour black{};
  zpColourSetGray(&black, 0);
  ripDrawThinPolyline(rs, 5, corners, &black);
  return 0;
}

namespace {

// The ink of one pixel of a map view, 0 (none) to 255 (full).
uint8_t inkAt(const RipGlyphMapView& map, int32_t x, int32_t row) {
  const int32_t rowBytes =
      map.rowBytes > 0 ? map.rowBytes : map.kind == RIP_GLYPH_MAP_RGB ? map.width * 3 : map.width;
  const uint8_t* line = map.bytes + static_cast<size_t>(row) * rowBytes;
  switch (map.kind) {
    case RIP_GLYPH_MAP_ONE_BIT: return (line[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    // The darkest channel decides: (200, 100, 255) gives 255 - 100 = 155. A pixel with ink in a
    // single channel therefore still counts as inked.
    case RIP_GLYPH_MAP_RGB: return 255 - std::min({line[3 * x], line[3 * x + 1], line[3 * x + 2]});
    default: return 255 - line[x];
  }
}

}  // namespace

// Keeps a trimmed copy of the map in the record, one-bit maps in one set of fields and grey or RGB
// maps in the other, RGB being reduced to grey. Replacing one kind leaves the other alone. A blank
// or oversized map clears the kept one and returns success.
int ripCharGlyphKeep(RipCharGlyph* record, const RipGlyphMapView* map) {
  if (!record || !map) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripCharGlyphKeep: no record or map");
    return DVK_ERR_INVALID_ARG;
  }
  const bool oneBit = map->kind == RIP_GLYPH_MAP_ONE_BIT;
  // References to whichever set of fields applies, so the code below writes straight into the
  // record.
  uint8_t*& kept = oneBit ? record->map1 : record->map8;
  int32_t& keptWidth = oneBit ? record->width1 : record->width8;
  int32_t& keptHeight = oneBit ? record->height1 : record->height8;
  int32_t& keptBaseline = oneBit ? record->baseline1 : record->baseline8;
  free(kept);
  kept = nullptr;
  keptWidth = keptHeight = keptBaseline = 0;
  if (!map->bytes || map->width <= 0 || map->height <= 0 || map->width > 3 * RIP_GLYPH_MAX_SIDE ||
      map->height > RIP_GLYPH_MAX_SIDE)
    return 0;
  // The inked rectangle: FreeType's maps are cut to the outline's control box and Type 3 maps carry
  // a margin, while a character image shows the glyph's own pixels.
  int32_t left = map->width, right = -1, bottom = map->height, top = -1;
  for (int32_t row = 0; row < map->height; row++)
    for (int32_t x = 0; x < map->width; x++)
      if (inkAt(*map, x, row)) {
        left = std::min(left, x), right = std::max(right, x);
        bottom = std::min(bottom, row), top = std::max(top, row);
      }
  // right stays at -1 only if no pixel had ink; there is then no rectangle to copy.
  if (right < 0) return 0;
  // Both ends are inclusive: ink in columns 3 to 9 gives width 7, which takes one byte per row as
  // one-bit and seven as grey.
  const int32_t w = right - left + 1, h = top - bottom + 1;
  const size_t rowBytes = oneBit ? static_cast<size_t>(w + 7) / 8 : static_cast<size_t>(w);
  auto* out = static_cast<uint8_t*>(dvkMalloc(rowBytes * h, oneBit ? "charImage map1" : "charImage map8"));
  if (!out) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Blank is 0 in a one-bit map and 255 in a grey one. The one-bit rows depend on this, as the
  // loop below only sets bits.
  memset(out, oneBit ? 0 : 255, rowBytes * h);
  for (int32_t row = 0; row < h; row++) {
    uint8_t* line = out + static_cast<size_t>(row) * rowBytes;
    for (int32_t x = 0; x < w; x++) {
      uint8_t ink = inkAt(*map, left + x, bottom + row);
      if (!oneBit)
        line[x] = static_cast<uint8_t>(255 - ink);
      else if (ink)
        line[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
  kept = out;
  keptWidth = w;
  keptHeight = h;
  // Map rows count upwards from offsetY, so cutting empty rows at the bottom raises the baseline
  // value by as many: -2 with one row cut gives -1.
  keptBaseline = map->offsetY + bottom;
  return 0;
}

// Frees both maps and clears their measures; the record itself stays with the caller and can be
// filled again.
void ripCharGlyphFreeMaps(RipCharGlyph* record) {
  if (!record) return;
  free(record->map8);
  free(record->map1);
  record->map8 = record->map1 = nullptr;
  record->width8 = record->height8 = record->baseline8 = 0;
  record->width1 = record->height1 = record->baseline1 = 0;
}

// Replaces the colour of text that the document marks as changed. The colour is edited in place,
// and left as it is when the text is not marked.
void ripApplyChangeColour(RendStruct* rs, const ZPText* text, ZPColour* colour) {
  if (!rs || !text || !colour || !rs->job->page || !zpDocMarksChange(rs->job->page->doc, text->ci)) return;
  int paints = 1;
  ZPRect box = text->header.bbox;
  ZPColour prepared{};
  // A trial run: the prepared colour is thrown away, and only whether it would paint is of
  // interest. Text that would not be painted keeps its colour, so marking changes does not make it
  // visible. The error is cleared because the trial must not fail the drawing.
  const int status = ripPrepareColour(rs, &prepared, colour, &box, &rs->geom.pageMatrix, 0, &paints);
  dvkErrorClear();
  if (status || !paints) return;
  // The change colour is kept on the 0-255 scale of the overlays.
  ZPColour kept{};
  // The components are clamped and divided by 255, so 255 becomes 1 and 51 becomes 0.2. If the
  // setting cannot be read or has fewer than three components, pure red is used.
  if (zpGetChangeCol(&kept) == 0 && kept.count >= 3)
    zpColourSetRGB(colour, std::clamp(kept.components[0], 0.0f, 255.0f) / 255.0f,
                   std::clamp(kept.components[1], 0.0f, 255.0f) / 255.0f,
                   std::clamp(kept.components[2], 0.0f, 255.0f) / 255.0f);
  else
    zpColourSetRGB(colour, 1, 0, 0);
}
