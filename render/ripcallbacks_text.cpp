// The text callbacks: characters drawn as FreeType glyph images kept in the document's stored-font
// cache, and runs of clipping characters gathered into the clip maps.
#include "render/ripcallbacks.h"
#include "content/zpvisual.h"
#include "render/ripcallbacks_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "fonts/zpstoredfont.h"
#include "content/write/zptexttofile.h"
#include "render/rendpixel.h"
#include "render/ripglyph.h"
#include "render/riporvalo.h"
#include "render/riptransparencygroup.h"
#include "render/riputils.h"
#include "render/type3parse.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "fonts/zpdocfonts.h"
#include "pdf/zpsettings.h"
#include "render/enumpolys.h"

namespace {

// Kinds of glyph image a stored font holds (its kind byte).
enum : uint8_t { kImageGrey = 0, kImageMono = 1, kImageLcd = 2, kImageStroked = 4 };

// Glyphs smaller than this many device pixels a side leave no visible ink; larger ones than
// FreeType is asked for are refused by the face's bitmap limits.
constexpr float kMinGlyphPixels = 0.05f;

// Set while a clip-text run draws its characters into the clip map: text of modes 4 to 6 was
// painted by the walk already and now only adds its glyphs to the clip, as mode 7 does.
thread_local bool tClipPass = false;

// The glyph record of maps-only renders on this thread (ripSetCharGlyphRecord).
thread_local RipCharGlyph* tCharGlyph = nullptr;

// Clip-text runs are built from the file; the bound keeps a damaged list from looping.
constexpr int kMaxClipRun = 1 << 20;

bool continuesClipRun(const ZPVisual* v, uint8_t group) {
  if (!v || v->type != ZPVISUAL_TEXT) return false;
  const bool member = zpTextModeClips(zpTextGetRenderMode(v)) || (zpFontGetKind(zpTextGetFont(v)) & ZPFONT_KIND_CONTROL);
  return member && zpVisualAsText(v)->clipText == group;
}

ZPDoc* docOf(const RendStruct* rs) { return rs->job->page ? rs->job->page->doc : nullptr; }

// The glyphs' device matrix: the text rendering matrix through the page matrix and the scales.
ZPMatrix glyphDeviceMatrix(const RendStruct* rs, const ZPText* text) {
  const ZPMatrix& t = text->matrix;
  const ZPMatrix& p = rs->geom.pageMatrix;
  ZPMatrix m{};
  m.a = (t.a * p.a + t.b * p.c) * rs->geom.scaleX;
  m.b = (t.a * p.b + t.b * p.d) * rs->geom.scaleY;
  m.c = (t.c * p.a + t.d * p.c) * rs->geom.scaleX;
  m.d = (t.c * p.b + t.d * p.d) * rs->geom.scaleY;
  return m;
}

bool finiteMatrix(const ZPMatrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d);
}

// What one text visual draws with: the face, the device matrix and its size, and the stored font
// of each kind of image in use.
struct TextRun {
  RendStruct* rs;
  ZPDoc* doc;
  ZPText* text;
  ZPFont* font;
  ZPRawFont* raw;
  FT_Face face;
  ZPMatrix device;
  float size;             // pixels of the em (the larger of the matrix's column lengths)
  int unicodeCodes;
  bool phases;            // glyph images follow the origin to a quarter pixel across
};

// Quarter-pixel phases only for glyphs whose font box spans fewer pixels than this upwards:
// larger glyphs lose nothing visible by a whole-pixel placement, and the readers that judge our
// pages place them so.
constexpr int32_t kPhaseCellLimit = 50;

// Whether the font's box, through the device matrix, fits the phase limit (whole pixels outside its
// top and bottom edges counted).
bool phasesFor(FT_Face face, const ZPMatrix& m) {
  if (!face || face->units_per_EM == 0) return true;
  const double em = face->units_per_EM;
  const double xs[2] = {face->bbox.xMin / em, face->bbox.xMax / em};
  const double ys[2] = {face->bbox.yMin / em, face->bbox.yMax / em};
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (double x : xs)
    for (double y : ys) {
      double px = m.a * x + m.c * y, py = m.b * x + m.d * y;
      minX = std::min(minX, px), maxX = std::max(maxX, px);
      minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  (void)minX, (void)maxX;  // the width does not count: wide fonts keep their phases
  double h = std::ceil(maxY) - std::floor(minY);
  return std::isfinite(h) && h < kPhaseCellLimit;
}

bool subpixelWanted(const RendStruct* rs) {
  // The platform's font-smoothing question has no answer on this system: ClearType counts as on.
  return rs->job->subpixelText && !rs->job->outputMode &&
         (rs->device.code == RIP_DEVICE_RGB || rs->device.code == RIP_DEVICE_BGRA ||
          rs->device.code == RIP_DEVICE_RGBA);
}

// The stored font of a kind of image for the run, made current in the render (it holds the use
// count). NULL when the document has no cache and none can be made: glyphs are then drawn without
// keeping them.
ZPStoredFont* storedFontOf(TextRun& run, uint8_t kind, float strokeRadius) {
  ZPStoredFonts* head = zpDocGetFontLookup(run.doc);
  if (!head) {
    if (!run.doc || zpDocCreateStoredFonts(run.doc) != 0) {
      dvkErrorClear();
      return nullptr;
    }
    head = zpDocGetFontLookup(run.doc);
    if (!head) return nullptr;
  }
  ZPStoredFontRequest request{};
  request.doc = run.doc;
  request.font = run.font;
  request.rawFont = run.raw;
  request.matrix1[0] = run.device.a;
  request.matrix1[1] = run.device.b;
  request.matrix1[2] = run.device.c;
  request.matrix1[3] = run.device.d;
  request.matrix2[0] = strokeRadius;
  request.size = run.size;
  request.kind = kind;
  ZPStoredFont* sf = ripStoredFontFor(head, &request, run.rs->glyph.storedFont);
  if (!sf) {
    dvkErrorClear();
    return nullptr;
  }
  run.rs->glyph.storedFont = sf;
  return sf;
}

// The glyph of a single-byte code in the program's own encoding (the face's Adobe custom or built-in
// charmap), or 0. The face's charmap is put back.
int32_t builtinGlyph(FT_Face face, int32_t code) {
  if (!face || code < 0 || code > 255) return 0;
  FT_CharMap saved = face->charmap;
  int32_t glyph = 0;
  for (FT_Int i = 0; i < face->num_charmaps && glyph == 0; i++) {
    FT_CharMap map = face->charmaps[i];
    if (map->encoding != FT_ENCODING_ADOBE_CUSTOM && map->encoding != FT_ENCODING_ADOBE_STANDARD) continue;
    if (FT_Set_Charmap(face, map) == 0) glyph = static_cast<int32_t>(FT_Get_Char_Index(face, static_cast<FT_ULong>(code)));
  }
  if (face->charmap != saved) {
    if (saved)
      FT_Set_Charmap(face, saved);
    else
      face->charmap = nullptr;  // a face that was given no charmap keeps none
  }
  return glyph;
}

// Renders one glyph image for the phase into request (a heap copy, freed by the caller or handed
// to the cache); NULL when the font has no glyph for the code.
uint8_t* renderImage(TextRun& run, int32_t code, const RipGlyphSnap& snap, uint8_t kind, int32_t strokeRadius,
                     ZPFtRenderRequest* request) {
  *request = ZPFtRenderRequest{};
  request->code = static_cast<uint16_t>(code);
  request->mono = (kind & kImageMono) ? 1 : 0;
  request->lcd = (kind & kImageLcd) ? 1 : 0;
  request->stroke = (kind & kImageStroked) ? 1 : 0;
  request->strokeRadius = strokeRadius;
  // The size carries the em; the transform carries the rest of the matrix and the phase.
  zpFtSetSize(run.face, 1.0f, run.size, nullptr);
  FT_Matrix m;
  m.xx = static_cast<FT_Fixed>(std::lround(run.device.a / run.size * 65536.0));
  m.xy = static_cast<FT_Fixed>(std::lround(run.device.c / run.size * 65536.0));
  m.yx = static_cast<FT_Fixed>(std::lround(run.device.b / run.size * 65536.0));
  m.yy = static_cast<FT_Fixed>(std::lround(run.device.d / run.size * 65536.0));
  FT_Vector delta{snap.phaseX * 16, snap.phaseY * 16};  // quarters of a pixel in 26.6
  FT_Set_Transform(run.face, &m, &delta);
  uint8_t* image = zpFtRenderCode(run.doc, run.font, run.face, request, 0, 1, run.unicodeCodes);
  // A code whose encoding names a glyph the program lacks has drawn the program's .notdef.
  const bool notdef = zpFtNamesAbsentGlyph(run.font, run.face, code) != 0;
  if (!image && !request->rows && !notdef) {
    ZPFtRenderRequest named = *request;
    named.left = 0;
    image = zpFtRenderNamedGlyph(run.doc, run.font, run.face, &named, 0, 1);
    if (image) *request = named;
  }
  if (!image && !request->rows && !notdef) {
    // The program's own encoding: a font with built-in encoding names no standard glyph (LaTeX's
    // line and circle fonts name theirs a44, a64 ...), and the charmap the face was given may hold
    // no entry for the code.
    int32_t glyph = builtinGlyph(run.face, code);
    if (glyph > 0) {
      ZPFtRenderRequest own = *request;
      own.left = 0;
      own.glyph = glyph;
      image = zpFtRenderGlyphBitmap(run.doc, run.face, run.font, &own, 0, 1);
      if (image) *request = own;
    }
  }
  if (request->stroke) zpFtRestoreGlyphSlot(run.face);
  FT_Set_Transform(run.face, nullptr, nullptr);
  return image;
}

RipGlyphMapView viewOf(const ZPStoredGlyph& g, uint8_t kind) {
  RipGlyphMapView view{};
  if (!g.pixels || g.width <= 0 || g.height <= 0) return view;
  view.bytes = static_cast<const uint8_t*>(g.pixels);
  view.width = g.width;
  view.height = g.height;
  view.rowBytes = g.stride;
  view.offsetX = g.left;
  view.offsetY = g.top;
  view.kind = (kind & kImageMono) ? RIP_GLYPH_MAP_ONE_BIT : (kind & kImageLcd) ? RIP_GLYPH_MAP_RGB : RIP_GLYPH_MAP_GREY;
  return view;
}

// A maps-only render's glyph image of the code: into the glyph record, from the stored font when it
// holds it and the record allows it, else rendered (and kept unless the record asks otherwise).
int keepGlyphImage(TextRun& run, int32_t code, const RipGlyphSnap& snap, uint8_t kind, int* missing) {
  RipCharGlyph* record = tCharGlyph;
  if (!record) return 0;
  ZPStoredFont* sf = record->uncached ? nullptr : storedFontOf(run, kind, 0);
  ZPStoredFonts* head = sf ? zpDocGetFontLookup(run.doc) : nullptr;
  const int32_t key = code | (snap.phaseX << 16) | (snap.phaseY << 18);
  if (const ZPStoredGlyph* kept = ripCachedGlyphMap(head, sf, key)) {
    RipGlyphMapView view = viewOf(*kept, kind);
    return ripCharGlyphKeep(record, &view);
  }
  ZPFtRenderRequest request;
  uint8_t* image = renderImage(run, code, snap, kind, 0, &request);
  if (!image) {
    dvkErrorClear();
    *missing = 1;
    return 0;
  }
  RipGlyphMapView view = ripGlyphFtView(image, &request);
  int status = ripCharGlyphKeep(record, &view);
  if (!sf) {
    free(image);
    return status;
  }
  ZPStoredGlyph glyph{};
  glyph.pixels = image;
  glyph.code = code;
  glyph.glyphId = key;
  glyph.left = view.offsetX;
  glyph.top = view.offsetY;
  glyph.width = view.bytes ? view.width : 0;
  glyph.height = view.bytes ? view.height : 0;
  glyph.stride = view.rowBytes;
  glyph.bytes = static_cast<int64_t>(request.rows) * (request.pitch > 0 ? request.pitch : 0);
  ripCacheGlyphMap(head, sf, &glyph);
  return status;
}

// One glyph image of the code at the snapped origin, plotted in the colour: from the stored font
// when it holds it, else rendered, kept and plotted. 1 when the font has no glyph for the code.
int drawGlyphImage(TextRun& run, int32_t code, const RipGlyphSnap& snap, uint8_t kind, float strokeRadius,
                   const ZPColour* colour, int clipMap, int* missing) {
  *missing = 0;
  RendStruct* rs = run.rs;
  if (rs->glyph.mapsOnly) return keepGlyphImage(run, code, snap, kind, missing);
  const ZPPoint at{static_cast<float>(snap.x), static_cast<float>(snap.y)};
  ZPStoredFont* sf = storedFontOf(run, kind, strokeRadius);
  const int32_t key = code | (snap.phaseX << 16) | (snap.phaseY << 18);
  ZPStoredFonts* head = zpDocGetFontLookup(run.doc);
  if (const ZPStoredGlyph* kept = ripCachedGlyphMap(head, sf, key)) {
    RipGlyphMapView view = viewOf(*kept, kind);
    return view.bytes ? ripPlotGlyphMap(rs, &view, at, colour, clipMap) : 0;
  }
  ZPFtRenderRequest request;
  const int32_t radius = static_cast<int32_t>(std::lround(strokeRadius));
  uint8_t* image = renderImage(run, code, snap, kind, radius, &request);
  if (!image) {
    dvkErrorClear();  // a code without a glyph draws the blank marker, not an error
    *missing = 1;
    return 0;
  }
  RipGlyphMapView view = ripGlyphFtView(image, &request);
  // A stroke, like every line of this issue, is not anti-aliased: each pixel it touches is inked.
  if ((kind & kImageStroked) && view.bytes && view.kind == RIP_GLYPH_MAP_GREY)
    for (int32_t row = 0; row < view.height; row++) {
      uint8_t* line = image + static_cast<size_t>(row) * view.rowBytes;
      for (int32_t x = 0; x < view.width; x++)
        if (line[x] != 255) line[x] = 0;
    }
  ZPStoredGlyph glyph{};
  glyph.pixels = image;
  glyph.code = code;
  glyph.glyphId = key;
  glyph.left = view.offsetX;
  glyph.top = view.offsetY;
  glyph.width = view.width;
  glyph.height = view.height;
  glyph.stride = view.rowBytes;
  glyph.bytes = static_cast<int64_t>(request.rows) * (request.pitch > 0 ? request.pitch : 0);
  if (!view.bytes) glyph.width = glyph.height = 0;  // an image that does not add up is kept as blank
  int status = view.bytes ? ripPlotGlyphMap(rs, &view, at, colour, clipMap) : 0;
  ripCacheGlyphMap(head, sf, &glyph);
  return status;
}

// The colour of a paint prepared for the device; *visible is cleared when it paints nothing.
int prepareColour(RendStruct* rs, ZPText* text, const ZPColour& in, ZPColour* out, int* visible) {
  *visible = 1;
  ZPColour colour = in;
  ripApplyChangeColour(rs, text, &colour);
  // In lock display only locked characters keep their colour.
  if (rs->job->lockDisplay && !text->tagLocked) zpColourSetGray(&colour, 0.2f);
  ZPRect box = text->header.bbox;
  return ripPrepareColour(rs, out, &colour, &box, &rs->geom.pageMatrix, 0, visible);
}

bool mapHeldBelow(const RendStruct* rs, const uint8_t* map) {
  int32_t levels = std::min<int32_t>(rs->clip.level, RIP_CLIP_LEVELS);
  for (int32_t i = 0; i < levels; i++)
    if (rs->clip.stack[i].clipMap1 == map) return true;
  return false;
}

// Clip map 1 made private to the current clip level (a saved level may share it) and clip map 2
// emptied for the glyphs.
int prepareClipMaps(RendStruct* rs) {
  if (!rs->band.clipMap1 || !rs->band.clipMap2 || rs->band.clipMapSize <= 0) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  ripFillClipMap1(rs);
  if (rs->clip.dirty || mapHeldBelow(rs, rs->band.clipMap1)) {
    auto* fresh = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(rs->band.clipMapSize), "clipmap1 data"));
    if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    std::memcpy(fresh, rs->band.clipMap1, static_cast<size_t>(rs->band.clipMapSize));
    rs->band.clipMap1 = fresh;
    rs->clip.dirty = 0;
  }
  ripCombineClipMaps(rs, 1);
  return 0;
}

// A maps-only render of Type 3 characters: each glyph procedure's coverage map into the glyph
// record (the last one stays), made afresh, never taken from or put into the glyph cache.
int keepType3Maps(RendStruct* rs, ZPText* text, ZPFont* font, ZPRawFont* raw, const ZPCharArray* chars) {
  RipCharGlyph* record = tCharGlyph;
  if (!record || !ripRawFontIsType3(raw) || !rs->job->page) return 0;
  const ZPMatrix device =
      ripType3DeviceMatrix(zpFontGetScale(font), &text->matrix, &rs->geom.pageMatrix, rs->geom.scaleX, rs->geom.scaleY);
  for (uint64_t i = 0; i < chars->count; i++) {
    const ZPChar& c = chars->chars[i];
    if (zpCharIsUnset(&c) || c.code == ZPTEXT_BREAK_MARKER || c.code == ZPTEXT_BLANK) continue;
    ZPObj* proc = ripType3CharProc(font, raw, c.code);
    if (!proc) continue;  // no procedure: the glyph has no map
    ZPStoredGlyph glyph{};
    int tooLarge = 0;
    int status = ripType3BuildMapOutsideText(rs->job->page, font, proc, &device, &glyph, &tooLarge);
    if (status) return status;
    if (tooLarge) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "glyph of code %d is larger than %d pixels", c.code, RIP_TYPE3_MAX_MAP_SIDE);
      return DVK_ERR_OUT_OF_RANGE;
    }
    RipGlyphMapView view = ripGlyphStoredView(&glyph);
    status = view.bytes ? ripCharGlyphKeep(record, &view) : 0;
    free(glyph.pixels);
    if (status) return status;
  }
  return 0;
}

// With form fields shown (zpGetShowFields), a character of a field in text is covered with the
// field's colour at half its opacity, so that the field's extent shows on the page.
int shadeFieldCharacter(RendStruct* rs, ZPVisual* visual) {
  ZPColour field{};
  if (!zpGetShowFields() || !zpTextGetFieldColour(visual, &field)) return 0;
  const ZPText* text = zpVisualAsText(visual);
  RipPoint corners[5];
  for (int i = 0; i < 4; i++) {
    ZPPoint at = ripGlyphOriginOf(&rs->geom.pageMatrix, text->header.quad.pt[i].x, text->header.quad.pt[i].y,
                                  rs->geom.scaleX, rs->geom.scaleY);
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || std::fabs(at.x) > 1e9f || std::fabs(at.y) > 1e9f) return 0;
    corners[i] = RipPoint{at.x, at.y, 0, 0};
  }
  corners[4] = corners[0];
  corners[4].closing = 1;
  ZPRect box = text->header.bbox;
  ZPColour prepared{};
  int visible = 1;
  int status = ripPrepareColour(rs, &prepared, &field, &box, &rs->geom.pageMatrix, 0, &visible);
  if (status || !visible) return status;
  const float opacity = rs->transparency.opacity;
  const uint8_t blend = rs->transparency.blendMode;
  rs->transparency.opacity = opacity * 0.5f;
  rs->transparency.blendMode = ZP_BLEND_NORMAL;
  auto fill = rs->callbacks.fillPolygons ? rs->callbacks.fillPolygons : fillPoly;
  status = fill(rs, corners, 5, &prepared);
  rs->transparency.opacity = opacity;
  rs->transparency.blendMode = blend;
  return status;
}

}  // namespace

RipCharGlyph* ripSetCharGlyphRecord(RipCharGlyph* record) {
  RipCharGlyph* before = tCharGlyph;
  tCharGlyph = record;
  return before;
}

int ripDrawText(RendStruct* rs, ZPVisual* visual, const ZPQuad* quad, ZPFont* font, ZPRawFont* raw, void* codes,
                void* glyphRecord) {
  if (!rs || !visual) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDrawText: no render or character");
    return DVK_ERR_INVALID_ARG;
  }
  if (!rs->band.bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  ZPText* text = zpVisualAsText(visual);
  if (!text || !font) return 0;
  // A shaped character is drawn by its cluster's glyphs (given, or made here) in place of its codes,
  // under the codes the content writer gives them, so that the page shows what a save writes.
  std::unique_ptr<ZPCharArray, decltype(&free)> clusterGlyphs(nullptr, &free);
  if (!glyphRecord && zpTextIsShaped(text)) {
    clusterGlyphs.reset(zpTextClusterGlyphCodes(visual));
    if (!clusterGlyphs) clusterGlyphs.reset(zpTextGetClusterGlyphs(text, nullptr));
    dvkErrorClear();
    glyphRecord = clusterGlyphs.get();
  }
  const auto* chars = static_cast<const ZPCharArray*>(glyphRecord ? glyphRecord : codes ? codes : text->chars);
  if (!chars || !chars->chars || chars->count == 0) return 0;
  // The shading lies under the glyphs, which stay readable over it; it marks no clip.
  if (!tClipPass && !rs->glyph.mapsOnly && (zpTextGetRenderMode(visual) & 7) != ZPTEXT_RENDER_CLIP)
    if (int status = shadeFieldCharacter(rs, visual)) return status;
  const int fileKind = zpFontGetFileType(font);
  if (fileKind == ZPFONT_FILE_UNIFONT) return rs->walk.noCull ? 0 : dvkErrorNotInVersion("ripDrawUniFontGlyphs");
  if (fileKind == ZPFONT_FILE_TYPE3 || (zpFontGetKind(font) & ZPFONT_KIND_TYPE3)) {
    if (!raw) raw = zpFontGetRawFont(font, rs->job->fontFolder);
    dvkErrorClear();
    if (rs->glyph.mapsOnly) return keepType3Maps(rs, text, font, raw, chars);
    const bool clipOnly = tClipPass || (zpTextGetRenderMode(visual) & 7) == ZPTEXT_RENDER_CLIP;
    return ripDrawType3Text(rs, visual, font, raw, chars, clipOnly ? 1 : 0);
  }
  const int mode = zpTextGetRenderMode(visual) & 7;
  const bool clipOnly = tClipPass || mode == ZPTEXT_RENDER_CLIP;
  bool fill = !clipOnly && zpTextModeFills(mode);
  bool stroke = !clipOnly && zpTextModeStrokes(mode);
  if (!fill && !stroke && !clipOnly) return 0;
  // Characters of the control font are layout marks (paragraph marks, breaks, tabs): ink only while
  // Show Invisibles is on, and then each as the outline box of a glyph, the font having no program.
  if (zpFontGetKind(font) & ZPFONT_KIND_CONTROL) {
    if (clipOnly || rs->glyph.mapsOnly || !zpGetShowInvisibles()) return 0;
    for (uint64_t i = 0; i < chars->count; i++) {
      const ZPChar& c = chars->chars[i];
      if (zpCharIsUnset(&c) || c.code == ZPTEXT_BREAK_MARKER) continue;
      if (c.code == ZPTEXT_BLANK) {
        if (int status = ripDrawBlankMarker(rs, visual, 0)) return status;
        continue;
      }
      ZPPoint start = zpCharGetStart(&c);
      if (int status = ripDrawGlyphBox(font, visual, rs, &start)) return status;
    }
    return 0;
  }

  // A font that is not embedded gets its system program here, on first use.
  if (!raw) raw = zpFontGetRawFont(font, rs->job->fontFolder);
  dvkErrorClear();
  TextRun run{rs, docOf(rs), text, font, raw, nullptr, {}, 0, zpTextIsUnicode(visual), true};
  run.face = zpFTGetFontFace(run.doc, font);
  if (!run.face) {
    dvkErrorClear();
    // A font without a program that FreeType reads is framed where its characters stand.
    if (clipOnly || rs->glyph.mapsOnly) return 0;
    for (uint64_t i = 0; i < chars->count; i++) {
      const ZPChar& c = chars->chars[i];
      if (zpCharIsUnset(&c)) continue;
      ZPPoint at = zpCharGetStart(&c);
      int status = ripDrawGlyphBox(font, visual, rs, &at);
      if (status) return status;
    }
    return 0;
  }
  run.device = glyphDeviceMatrix(rs, text);
  run.size = std::max(std::hypot(run.device.a, run.device.b), std::hypot(run.device.c, run.device.d));
  if (!finiteMatrix(run.device) || !std::isfinite(run.size) || run.size < kMinGlyphPixels) return 0;
  run.phases = phasesFor(run.face, run.device);

  ZPColour fillColour{}, strokeColour{};
  if (fill) {
    int visible = 1;
    int status = prepareColour(rs, text, text->fillColour, &fillColour, &visible);
    if (status) return status;
    fill = visible != 0;
  }
  if (stroke) {
    int visible = 1;
    int status = prepareColour(rs, text, text->strokeColour, &strokeColour, &visible);
    if (status) return status;
    stroke = visible != 0;
  }
  if (!fill && !stroke && !clipOnly) return 0;

  // Text that fills and strokes (modes 2 and 6) draws each at its own opacity: shares of the one
  // the walk set, which is the larger.
  const float opacity = rs->transparency.opacity;
  float fillShare = 1.0f, strokeShare = 1.0f;
  if (fill && stroke) ripOpacityShares(rs, visual, &fillShare, &strokeShare);
  uint8_t fillKind = clipOnly ? kImageMono : subpixelWanted(rs) ? kImageLcd : kImageGrey;
  // Character images ask for monochrome glyphs; a glyph record keeps no subpixel images.
  if (rs->glyph.mapsOnly) {
    fillKind = tCharGlyph && tCharGlyph->mono ? kImageMono : kImageGrey;
    stroke = false;
  }
  const float strokeRadius = zpTextGetStrokeWidth(visual) * 32.0f * rs->geom.scaleX;
  ZPColour clipColour{};
  zpColourSetGray(&clipColour, 0);
  int status = 0;
  for (uint64_t i = 0; i < chars->count && status == 0; i++) {
    const ZPChar& c = chars->chars[i];
    if (zpCharIsUnset(&c) || c.code == ZPTEXT_BREAK_MARKER) continue;
    if (c.code == ZPTEXT_BLANK) {
      if (!rs->glyph.mapsOnly) status = ripDrawBlankMarker(rs, visual, 0);
      continue;
    }
    ZPPoint start = zpCharGetStart(&c);
    RipGlyphSnap snap;
    if (ripGlyphSnapOrigin(ripGlyphOriginOf(&rs->geom.pageMatrix, start.x, start.y, rs->geom.scaleX, rs->geom.scaleY),
                           &snap)) {
      dvkErrorClear();  // a character placed off any page draws nothing
      continue;
    }
    if (!run.phases) snap.phaseX = 0;
    int missing = 0;
    if (clipOnly) {
      status = drawGlyphImage(run, c.code, snap, kImageGrey, 0, &clipColour, 1, &missing);
    } else {
      if (fill) {
        rs->transparency.opacity = opacity * fillShare;
        status = drawGlyphImage(run, c.code, snap, fillKind, 0, &fillColour, 0, &missing);
        if (!status && missing && fillKind == kImageLcd)
          status = drawGlyphImage(run, c.code, snap, kImageGrey, 0, &fillColour, 0, &missing);
      }
      if (!status && stroke && !missing && strokeRadius > 0) {
        rs->transparency.opacity = opacity * strokeShare;
        status = drawGlyphImage(run, c.code, snap, kImageGrey | kImageStroked, strokeRadius, &strokeColour, 0,
                                &missing);
      }
      rs->transparency.opacity = opacity;
    }
    if (!status && missing && !rs->glyph.mapsOnly) status = ripDrawBlankMarker(rs, visual, 0);
  }
  (void)quad;
  // The number of stored fonts is kept where they are made; their bytes grow here.
  ZPStoredFonts* head = zpDocGetFontLookup(run.doc);
  if (head && head->byteTotal > RIP_STORED_BYTE_LIMIT) ripTrimStoredFonts(head, rs->glyph.storedFont);
  return status;
}

int ripDrawClipText(RendStruct* rs, ZPVisual** first, const RipCallbacks* callbacks) {
  if (!rs || !first || !*first) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDrawClipText: no render or character");
    return DVK_ERR_INVALID_ARG;
  }
  if (!rs->band.bitmap) {
    DVKERR(15, "render offscreen is NULL");
    return 15;
  }
  int status = prepareClipMaps(rs);
  if (status) return status;
  ZPVisual* end = ripClipTextRunEnd(*first);
  ZPVisual* last = *first;
  bool any = false;
  ZPRect box{};
  // Every character of the run only clips here, whatever it painted in the walk.
  const bool savedPass = tClipPass;
  tClipPass = true;
  for (ZPVisual* v = *first; v; v = v->next) {
    last = v;
    if (!zpVisualIsRemoved(v) && v->type == ZPVISUAL_TEXT) {
      ZPRect b = v->bbox;
      if (b.top < b.bottom) std::swap(b.top, b.bottom);
      if (b.right < b.left) std::swap(b.left, b.right);
      if (!any) {
        box = b;
        any = true;
      } else {
        box.top = std::max(box.top, b.top);
        box.bottom = std::min(box.bottom, b.bottom);
        box.left = std::min(box.left, b.left);
        box.right = std::max(box.right, b.right);
      }
      ZPFont* font = zpTextGetFont(v);
      if (ZPCharArray* codes = zpTextDupCodes(v)) {
        status = callbacks && callbacks->drawText
                     ? callbacks->drawText(rs, v, &v->quad, font, zpFontGetRawFont(font), codes, nullptr)
                     : ripDrawText(rs, v, &v->quad, font, zpFontGetRawFont(font), codes, nullptr);
        free(codes);
      } else {
        dvkErrorClear();  // a character without codes adds nothing to the clip
      }
    }
    if (status || v == end) break;
  }
  tClipPass = savedPass;
  *first = last;
  if (status) return status;
  rs->clip.text = 1;
  if (any) {
    ripClipToRect(rs, &box);
  } else {
    rs->clip.left = rs->clip.right = rs->clip.top = rs->clip.bottom = 0;
    rs->clip.leftI = rs->clip.rightI = rs->clip.topI = rs->clip.bottomI = 0;
  }
  // Always an intersection: clip map 1 holds the clip that was in force.
  rs->band.clipMap1Plain = 0;
  ripCombineClipMaps(rs, 0);
  rs->band.clipMapActive = 1;
  return 0;
}

ZPVisual* ripClipTextRunEnd(ZPVisual* first) {
  const ZPText* head = zpVisualAsText(first);
  if (!head) return first;
  ZPVisual* last = first;
  int n = 0;
  for (ZPVisual* v = first->next; v && n < kMaxClipRun && continuesClipRun(v, head->clipText); v = v->next, n++)
    last = v;
  return last;
}
