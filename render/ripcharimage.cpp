// Character images: one character drawn by the text callbacks of a maps-only render, whose glyph
// record keeps the map instead of plotting it.
#include "render/ripcharimage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "platform/tempfiles.h"
#include "render/dvkimagestream.h"
#include "render/rendpixel.h"
#include "render/rip.h"
#include "render/ripcallbacks.h"
#include "render/ripcallbacks_text.h"
#include "render/ripglyph.h"
#include "render/riporvalo.h"
#include "render/type3parse.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "text/zptext.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Sizes a character is drawn at: beyond this a glyph map outgrows what the glyph code keeps.
constexpr float kMaxCharSize = 1000.0f;

// The context's record and the job it reads, in one block.
struct CharContext {
  // Must stay the first member: callers hold only the address of rs, and ripCharRenderFree casts
  // it back to the whole block before freeing it.
  RendStruct rs;
  Rip job;
};

struct RenderFree {
  void operator()(RendStruct* rs) const { ripCharRenderFree(rs); }
};
using RenderPtr = std::unique_ptr<RendStruct, RenderFree>;

// A glyph record for one drawing, its maps freed after.
struct RecordScope {
  // Starts zeroed, so a map pointer that is still null after a drawing means no such map was made;
  // drawChar tests for this.
  RipCharGlyph record{};
  RecordScope(bool mono, bool uncached) {
    record.mono = mono ? 1 : 0;
    record.uncached = uncached ? 1 : 0;
  }
  // A caller that wants to keep a map takes the pointer and sets the field to null first,
  // otherwise the map dies with the scope.
  ~RecordScope() { ripCharGlyphFreeMaps(&record); }
  // A copy would hold the same map pointers and free them a second time.
  RecordScope(const RecordScope&) = delete;
  RecordScope& operator=(const RecordScope&) = delete;
};

struct TextFree {
  void operator()(ZPText* text) const { zpTextFree(text); }
};

// Draws the character into the record. 0, or the error (recorded).
int drawChar(ZPPage* page, ZPFont* font, int32_t code, float size, int flags, RipCharGlyph* record) {
  if (!page || !font) {
    DVKERR(DVK_ERR_INVALID_ARG, "character image: no page or font");
    return DVK_ERR_INVALID_ARG;
  }
  // The code is stored in 16 bits below; without this test 0x10041 would silently draw character
  // 0x41.
  if (code < 0 || code > 0xFFFF) {
    DVKERR(DVK_ERR_INVALID_ARG, "character image: code %d is outside 0 to 0xFFFF", code);
    return DVK_ERR_INVALID_ARG;
  }
  // Both tests are written as negations so that a NaN size, for which each comparison is false, is
  // refused as well.
  if (!(size > 0) || !(size <= kMaxCharSize)) {
    DVKERR(DVK_ERR_INVALID_ARG, "character image: size %g is not above 0 and at most %g", size, kMaxCharSize);
    return DVK_ERR_INVALID_ARG;
  }
  RenderPtr rs(ripCharRenderInit(page));
  if (!rs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);

  // The character visual on the page's crop box, with its one code at the glyph origin.
  ZPCharArray* chars = zpCharArrayCreate(nullptr, 1, "character image codes");
  if (!chars) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  chars->count = 1;
  chars->chars[0] = ZPChar{};
  chars->chars[0].code = static_cast<uint16_t>(code);
  zpCharSetStart(&chars->chars[0], ZPPoint{0, 0});
  zpCharSetEnd(&chars->chars[0], ZPPoint{0, 0});
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  std::unique_ptr<ZPText, TextFree> text(zpTextCreate(font, size, 0, &crop, chars));
  if (!text) {
    // Only a failed creation leaves the array to be freed here; after success it is left to the
    // text object.
    free(chars);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  text->flags = static_cast<uint16_t>(flags);
  zpColourSetGray(&text->fillColour, 0);

  ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
  // Drops anything the font lookup recorded, so a missing program is reported by the message below
  // and a successful lookup leaves no stale error.
  dvkErrorClear();
  if (!raw) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "character image: the font has no program");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // Type 3 glyphs are drawn by content streams, not by a font program FreeType could open, so only
  // the other kinds need a face.
  if (!ripRawFontIsType3(raw) && !zpFTGetFontFace(page->doc, font)) {
    dvkErrorClear();
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "character image: the font's program cannot be read");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPVisual* visual = &text->header;
  // The record is a per-thread setting and this one lives on the caller's stack. The previous one
  // is put back before status is looked at, so a failed drawing cannot leave the thread with a
  // dangling pointer.
  RipCharGlyph* before = ripSetCharGlyphRecord(record);
  int status = ripDrawText(rs.get(), visual, &visual->quad, font, raw, nullptr, nullptr);
  ripSetCharGlyphRecord(before);
  if (status) return status;
  // Drawing can succeed without producing a glyph. Turning that into an error lets callers rely on
  // at least one map after a 0.
  if (!record->map8 && !record->map1) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "character image: code %d draws no glyph", code);
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  return 0;
}

// Drops a half-written picture: the stream is closed before its file is removed. Pass a null
// stream once it has been closed. The path string itself stays with the caller.
int pngFail(DVKImageStream* stream, const char* path, int code) {
  if (stream) dvkImageStreamClose(stream);
  unlink(path);
  return dvkErrorCodeOr(code);
}

}  // namespace

// Builds just enough render state to run the text callbacks: an identity page matrix, a 100 by 100
// clip and a token band. The result belongs to the caller and must go back through
// ripCharRenderFree, not plain free.
RendStruct* ripCharRenderInit(ZPPage* page) {
  if (!page) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripCharRenderInit: no page");
    return nullptr;
  }
  // The block comes zeroed, which ripCharRenderFree depends on when a later step fails and it has
  // to clean up a partly built context.
  auto* context = static_cast<CharContext*>(dvkCalloc(sizeof(CharContext), "RipChar RendStruct"));
  if (!context) return nullptr;
  RendStruct* rs = &context->rs;
  Rip& job = context->job;
  job.doc = page->doc;
  job.page = page;
  job.fontFolder = zpGetFontFolder();
  job.glyphSizeLimit = 60;
  rs->job = &job;
  rs->transparency.opacity = 1.0f;
  rs->progress.lastPercent = -1;
  rs->geom.scaleX = rs->geom.scaleY = 1.0f;
  rs->geom.pageMatrix = ZPMatrix{1, 0, 0, 1, 0, 0};
  rs->clip.top = 100;
  rs->clip.right = 100;
  rs->clip.topI = 100;
  rs->clip.rightI = 100;
  rs->device.code = RIP_DEVICE_BGRA;
  if (ripSetColourDevice(rs) != 0) {
    ripCharRenderFree(rs);
    return nullptr;
  }
  rs->device.oversampling = 3.0f;
  ripInstallCallbacks(&rs->callbacks);
  // This switch makes the text callbacks store glyphs in the thread's record, which is why a
  // 32-byte band is enough below.
  rs->glyph.mapsOnly = 1;
  rs->band.bitmap = static_cast<uint8_t*>(dvkCalloc(32, "RipChar band"));
  rs->path.points = dvkBufferCreateX();
  rs->walk.chain = dvkChainCreate(4096);
  if (!rs->band.bitmap || !rs->path.points || !rs->walk.chain) {
    ripCharRenderFree(rs);
    DVKERR(DVK_ERR_NO_MEMORY, "ripCharRenderInit");
    return nullptr;
  }
  return rs;
}

void ripCharRenderFree(RendStruct* rs) {
  if (!rs) return;
  // Runs first because it works on the record inside the block that is freed next.
  ripEndRender(rs);
  // The record heads its block.
  free(reinterpret_cast<CharContext*>(rs));
}

// Returns the grey map, which the caller must free, or null with an error recorded. The sizes and
// baseline are written only on success, and each of those pointers may be null.
uint8_t* ripGetCharacterBitmap(ZPPage* page, ZPFont* font, int32_t code, float size, int flags, int32_t* width,
                               int32_t* height, int32_t* baseline) {
  RecordScope scope(false, false);
  if (drawChar(page, font, code, size, flags, &scope.record) != 0) return nullptr;
  RipCharGlyph& r = scope.record;
  // A one-bit map only comes when asked for; the grey one is what this answers.
  uint8_t* map = r.map8;
  if (!map) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "character image: code %d has no grey glyph map", code);
    return nullptr;
  }
  // Detaches the map from the record; otherwise the scope's destructor would free what is being
  // returned.
  r.map8 = nullptr;
  if (width) *width = r.width8;
  if (height) *height = r.height8;
  if (baseline) *baseline = r.baseline8;
  return map;
}

// Returns a new, larger map and updates both sizes, or returns the same pointer with the sizes
// untouched when it cannot pad. Callers tell the two apart by comparing pointers. The input map is
// never freed here, so after success the caller owns two buffers.
uint8_t* ripPadBytemap(uint8_t* map, int32_t* height, int32_t* width) {
  if (!map || !height || !width || *height <= 0 || *width <= 0) return map;
  // Worked out in 64 bits, since adding the margins to a size near INT32_MAX would overflow 32.
  const int64_t h = static_cast<int64_t>(*height) + 2 * RIP_CHAR_PAD;
  const int64_t w = static_cast<int64_t>(*width) + 2 * RIP_CHAR_PAD;
  // The single sizes are tested first, which keeps the product within 64 bits; the area is then
  // capped at 2^31 bytes.
  if (h > INT32_MAX || w > INT32_MAX || h * w > (int64_t{1} << 31)) return map;
  auto* padded = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(h * w), "padBytemap"));
  if (!padded) {
    // Handing back the unpadded map counts as an answer, so the allocation error is cleared; a
    // caller that needs the margin records its own.
    dvkErrorClear();
    return map;
  }
  // 255 is white, the same value ripGetCharacterImage gives to pixels without ink, so the margin
  // blends with the background.
  memset(padded, 255, static_cast<size_t>(h * w));
  for (int32_t row = 0; row < *height; row++)
    memcpy(padded + static_cast<size_t>(row + RIP_CHAR_PAD) * w + RIP_CHAR_PAD,
           map + static_cast<size_t>(row) * *width, static_cast<size_t>(*width));
  *height = static_cast<int32_t>(h);
  *width = static_cast<int32_t>(w);
  return padded;
}

// Returns the path of a PNG file as a heap string the caller frees, or null with nothing to free.
char* ripGetCharacterImage(ZPPage* page, ZPFont* font, int32_t code, float size, int flags) {
  // Monochrome glyphs, kept out of the document's glyph cache.
  RecordScope scope(true, true);
  if (drawChar(page, font, code, size, flags, &scope.record) != 0) return nullptr;
  RipCharGlyph& r = scope.record;

  // The grey map: a one-bit map inverted (ink becomes 0) and widened to 0 and 255.
  int32_t width = 0, height = 0;
  std::unique_ptr<uint8_t, decltype(&free)> grey(nullptr, &free);
  // A one-bit map was asked for, but the callbacks may have left a grey one instead; drawChar
  // guarantees one of the two.
  if (r.map1) {
    width = r.width1;
    height = r.height1;
    grey.reset(static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(width) * height, "ripGetCharacterImage charmap")));
    if (!grey) return nullptr;
    // Each row starts on a whole byte: a width of 10 gives 17 / 8 = 2 bytes, with 6 bits unused.
    const size_t rowBytes = static_cast<size_t>(width + 7) / 8;
    for (int32_t row = 0; row < height; row++) {
      const uint8_t* bits = r.map1 + row * rowBytes;
      uint8_t* out = grey.get() + static_cast<size_t>(row) * width;
      // The leftmost pixel is the highest bit. For x = 10 this reads byte 1 and shifts by 7 - 2 =
      // 5, so a byte of 0x20 has ink there and yields 0.
      for (int32_t x = 0; x < width; x++) out[x] = (~bits[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    }
  } else {
    width = r.width8;
    height = r.height8;
    grey.reset(r.map8);
    // grey owns the map now, so the record must let go of it or it would be freed twice.
    r.map8 = nullptr;
  }
  const int32_t glyphHeight = height, glyphWidth = width;
  uint8_t* padded = ripPadBytemap(grey.get(), &height, &width);
  if (padded == grey.get()) {
    // The picture must show the glyph at its margin: without the padded map there is none.
    DVKERR(DVK_ERR_NO_MEMORY, "padBytemap: %d x %d pixels", glyphWidth + 2 * RIP_CHAR_PAD,
           glyphHeight + 2 * RIP_CHAR_PAD);
    return nullptr;
  }
  // Frees the unpadded map, whose rows have already been copied. From here width and height
  // include the margin.
  grey.reset(padded);

  auto* path = static_cast<char*>(dvkMalloc(512, "ripGetCharacterImage file name"));
  if (!path) return nullptr;
  std::unique_ptr<char, decltype(&free)> pathOwner(path, &free);
  // A temporary file whose name ends in ".png", made by the temporary-file service (mkstemp, so no
  // one else's file is written through a guessed name) and deleted at exit unless the caller keeps
  // it (platTempFileForget).
  if (int code = platTempFileCreate(".png", path, 512, nullptr)) {
    DVKERR(DVK_ERR_CREATE_FAILED, "ripGetCharacterImage: no temporary file (%s)", strerror(code));
    return nullptr;
  }
  DVKImageStream* stream = dvkImageStreamCreate(DVK_PICTURE_PNG, path);
  if (!stream) return nullptr;
  int status = stream->beginPage(stream, width, height, 72.0, nullptr, nullptr, DVK_COLOUR_GREY);
  if (status) {
    pngFail(stream, path, status);
    return nullptr;
  }
  // The map's row 0 is its lowest: the picture's rows, top first, are the map's from the last.
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int32_t y = height - 1; y >= 0; y--) {
    memcpy(row.data(), grey.get() + static_cast<size_t>(y) * width, row.size());
    status = stream->writeRow(stream, row.data());
    if (status) {
      pngFail(stream, path, status);
      return nullptr;
    }
  }
  if (stream->endPage) stream->endPage(stream);
  // Closing can still report a failure. The stream is gone either way, so pngFail gets null and
  // only removes the file.
  status = dvkImageStreamClose(stream);
  if (status) {
    pngFail(nullptr, path, status);
    return nullptr;
  }
  // Every earlier return lets pathOwner free the string; only success passes it on.
  return pathOwner.release();
}

// Width and height are maximised separately, so they may come from different characters: maps of 5
// x 9 and 8 x 4 give right 8 and top 9. Left and bottom stay 0, and a count of 0 gives an empty
// box and success.
int ripGetCharactersBox(ZPPage* page, const RipCharCode* chars, int32_t count, ZPRect* box) {
  if (!page || !box || (count > 0 && !chars)) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripGetCharactersBox: no page, rectangle or characters");
    return DVK_ERR_INVALID_ARG;
  }
  *box = ZPRect{};
  for (int32_t i = 0; i < count; i++) {
    int32_t w = 0, h = 0;
    uint8_t* map = ripGetCharacterBitmap(page, chars[i].font, chars[i].code, 1.0f, 0, &w, &h, nullptr);
    dvkErrorClear();  // a character without a bitmap adds nothing to the box
    if (!map) continue;
    free(map);
    box->top = std::max(box->top, static_cast<float>(h));
    box->right = std::max(box->right, static_cast<float>(w));
  }
  return 0;
}

namespace {

// The FontBBox array of a dictionary as four finite numbers.
bool fontBBoxOf(ZPDict* dict, float out[4]) {
  ZPObj* value = dict ? zpDictProbe(dict, "FontBBox") : nullptr;
  if (!value || value->kind != ZPOBJ_ARRAY || zpArrayGetCount(value->payload.array) < 4) return false;
  for (int32_t i = 0; i < 4; i++) {
    ZPObj* item = zpArrayGet(value->payload.array, i);
    if (!item || (item->kind != ZPOBJ_INT && item->kind != ZPOBJ_REAL)) return false;
    out[i] = zpObjGetReal(item);
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

}  // namespace

// Finds the size at which the font's characters fit a cell: the extent at size 1 is divided into a
// share of the cell, and the tighter direction wins. Returns 0 when no scale can be found. chars
// and count matter only for Type 3 fonts, which are measured by drawing them.
float ripGetCharacterScale(ZPPage* page, ZPFont* font, float cellHeight, float cellWidth, int32_t* baseline,
                           const RipCharCode* chars, int32_t count) {
  if (baseline) *baseline = 0;
  if (!page || !font) return 0;
  ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
  dvkErrorClear();
  const ZPMatrix* scale = zpFontGetScale(font);
  const float sx = scale->a, sy = scale->d;
  float h = 1, w = 1, targetH = 0, targetW = 0, reference = 0;
  switch (zpRawFontGetType(raw)) {
    case ZPRAW_KIND_TYPE1:
    case ZPRAW_KIND_TYPE1C:
    case ZPRAW_KIND_CIDTYPE0: {
      float b[4];
      // The descriptor's box is preferred; the font dictionary's own is read only if that one is
      // absent or unusable.
      bool found = fontBBoxOf(zpDictProbeDict(font->dict, "FontDescriptor"), b) || fontBBoxOf(font->dict, b);
      dvkErrorClear();
      if (!found) {
        // A font without FontBBox (the standard fonts are never given one) takes its program's box:
        // without it the cell would show nothing.
        FT_Face face = zpFTGetFontFace(page->doc, font);
        dvkErrorClear();
        if (!face || face->units_per_EM == 0 || sy == 0 || sx == 0) return 0;
        // Turns font units into ems, then divides by the font's scale to match FontBBox units,
        // because the code below multiplies by that scale again. With 2048 units per em and a
        // scale of 0.001, a yMax of 1024 becomes 0.5 and then 500.
        const float toGlyph = 1.0f / face->units_per_EM;
        b[0] = face->bbox.xMin * toGlyph / std::fabs(sx);
        b[1] = face->bbox.yMin * toGlyph / std::fabs(sy);
        b[2] = face->bbox.xMax * toGlyph / std::fabs(sx);
        b[3] = face->bbox.yMax * toGlyph / std::fabs(sy);
      }
      // The floor of 1 keeps the divisor positive and stops a small box from being enlarged past
      // the target: a height of 0.7 is treated as 1.
      h = std::max(1.0f, std::trunc(std::fabs(b[3] - b[1])) * sy);
      w = std::max(1.0f, std::trunc(std::fabs(b[2] - b[0])) * sx);
      targetH = 0.8f * cellHeight;
      targetW = 0.8f * cellWidth;
      reference = std::min(b[1], b[3]) * sy;
      break;
    }
    case ZPRAW_KIND_TYPE3: {
      ZPRect box{};
      if (ripGetCharactersBox(page, chars, count, &box) != 0) return 0;
      // No character gave a bitmap, so there is nothing to measure; the answer is 1 and the
      // baseline stays 0.
      if (box.top == 0 && box.bottom == 0 && box.left == 0 && box.right == 0) return 1;
      h = std::max(1.0f, box.top - box.bottom);
      w = std::max(1.0f, box.right - box.left);
      targetH = 0.7f * cellHeight;
      targetW = 0.7f * cellWidth;
      // The measured box always has bottom 0 and top at least 0, so Type 3 fonts get a reference,
      // and hence a baseline, of 0.
      reference = std::fabs(sy) * std::min(box.top, box.bottom);
      break;
    }
    case ZPRAW_KIND_TRUETYPE:
    case ZPRAW_KIND_CIDTYPE2: {
      // h and w stay 1 here, so the result is 45 whatever the size of the cell.
      targetH = targetW = 45;
      const ZPTrueTypeTables* tables = zpRawFontGetTrueTypeMetrics(raw);
      if (tables) reference = std::min(tables->fontBox.bottom, tables->fontBox.top) * sy;
      break;
    }
    default: return 0;
  }
  const float candidate = targetH / h;
  // Example: a box from -200 to 800 with scale 0.001 in a cell 50 high gives h = 1, candidate = 40
  // and reference = -0.2, so the baseline is 8. Values that are not finite or do not fit an
  // int32_t become 0, since casting them would be undefined.
  if (baseline) {
    const double value = -(static_cast<double>(candidate) * reference);
    *baseline = std::isfinite(value) && std::fabs(value) < INT32_MAX ? static_cast<int32_t>(std::trunc(value)) : 0;
  }
  const float result = std::min(candidate, targetW / w);
  return std::isfinite(result) ? result : 0;
}
