// Type 3 glyphs: procedures looked up by glyph name, walked onto the drawing or rasterised once
// into coverage maps that the document's stored fonts keep.
#include "render/type3parse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zpstoredfont.h"
#include "fonts/zptype3.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "render/rip.h"
#include "render/ripglyph.h"
#include "render/riporvalo.h"
#include "render/riputils.h"
#include "render/sketch.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "text/zptext.h"
#include "fonts/zpdocfonts.h"

namespace {

thread_local int64_t tProcRuns = 0;
// Nesting of Type 3 text inside glyph procedures, and the procedures left to walk for the outermost
// run (inner memory runs of a glyph map share both: they run on this thread).
thread_local int tDepth = 0;
thread_local int64_t tBudget = 0;

constexpr double kCoordLimit = 1e7;
bool usable(double v) { return std::isfinite(v) && std::fabs(v) < kCoordLimit; }

// A scratch pool for one procedure's visuals, freed with their decoded samples.
struct ProcVisuals {
  ZPDoc* doc = nullptr;
  DVKChain* pool = nullptr;
  ZPVisual* first = nullptr;
  ~ProcVisuals() {
    if (first && doc) zpVisualListFreePixels(doc, first);
    if (pool) dvkChainFree(pool);
  }
};

// Runs a procedure into visuals under matrix, starting from a state that paints in fill and stroke.
// 0 with first NULL when it draws nothing or the budget is spent; the error only for memory.
int runProc(ZPPage* page, ZPFont* font, ZPObj* proc, const ZPMatrix* matrix, const ZPColour* fill,
            const ZPColour* stroke, ProcVisuals* out) {
  if (tBudget <= 0) return 0;
  tBudget--;
  out->doc = page ? page->doc : nullptr;
  out->pool = dvkChainCreate(16384);
  if (!out->pool) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  auto state = std::make_unique<ZPGState>();
  zpGStateInit(state.get(), nullptr);
  if (fill) state->fillColour = *fill;
  if (stroke) state->strokeColour = *stroke;
  tProcRuns++;
  out->first = zpType3RunCharProc(page, font, proc, out->pool, matrix, state.get());
  // A procedure that does not parse draws what it made before the fault, or nothing.
  dvkErrorClear();
  return 0;
}

ZPMatrix concat(const ZPMatrix& a, const ZPMatrix& b) {
  ZPMatrix m;
  m.a = a.a * b.a + a.b * b.c;
  m.b = a.a * b.b + a.b * b.d;
  m.c = a.c * b.a + a.d * b.c;
  m.d = a.c * b.b + a.d * b.d;
  m.e = a.e * b.a + a.f * b.c + b.e;
  m.f = a.e * b.b + a.f * b.d + b.f;
  return m;
}

bool finiteMatrix(const ZPMatrix& m) {
  return usable(m.a) && usable(m.b) && usable(m.c) && usable(m.d) && usable(m.e) && usable(m.f);
}

// Budget and depth of one level of Type 3 text; the outermost level refills the budget.
struct DepthGuard {
  bool entered = false;
  DepthGuard() {
    if (tDepth >= RIP_TYPE3_MAX_DEPTH) return;
    if (tDepth == 0) tBudget = RIP_TYPE3_PROC_BUDGET;
    tDepth++;
    entered = true;
  }
  ~DepthGuard() {
    if (entered) tDepth--;
  }
};

// The stored font that keeps the maps of this font at this device matrix; the render holds its use
// count. NULL when the document keeps none (glyphs are then made for each use).
ZPStoredFont* storedFontFor(RendStruct* rs, ZPFont* font, ZPRawFont* raw, const ZPMatrix& device) {
  ZPDoc* doc = rs->job->page ? rs->job->page->doc : nullptr;
  if (!doc) return nullptr;
  ZPStoredFonts* head = zpDocGetFontLookup(doc);
  if (!head) {
    if (zpDocCreateStoredFonts(doc) != 0 || !(head = zpDocGetFontLookup(doc))) {
      dvkErrorClear();
      return nullptr;
    }
  }
  ZPStoredFontRequest request{};
  request.doc = doc;
  request.font = font;
  request.rawFont = raw;
  request.matrix1[0] = device.a;
  request.matrix1[1] = device.b;
  request.matrix1[2] = device.c;
  request.matrix1[3] = device.d;
  // The font matrix's translation moves the map: it is part of the state.
  request.matrix2[0] = device.e;
  request.matrix2[1] = device.f;
  request.size = std::max(std::hypot(device.a, device.b), std::hypot(device.c, device.d));
  request.kind = RIP_TYPE3_MAP_KIND;
  ZPStoredFont* sf = ripStoredFontFor(head, &request, rs->glyph.storedFont);
  if (!sf) {
    dvkErrorClear();
    return nullptr;
  }
  rs->glyph.storedFont = sf;
  return sf;
}

// Walks a procedure straight onto the drawing with the page-space glyph matrix.
int drawDirect(RendStruct* rs, ZPFont* font, ZPObj* proc, const ZPMatrix& pageGlyph, const ZPColour* fill,
               const ZPColour* stroke) {
  ProcVisuals visuals;
  int status = runProc(rs->job->page, font, proc, &pageGlyph, fill, stroke, &visuals);
  if (status || !visuals.first) return status;
  ZPVisual* savedVisual = rs->walk.visual;
  ZPVisual* savedPrevious = rs->walk.previousVisual;
  const float savedOpacity = rs->transparency.opacity;
  const uint8_t savedNoCull = rs->walk.noCull;
  rs->walk.noCull = 1;
  status = dvkProcessDisplayListX(rs, visuals.first, &rs->callbacks, nullptr, font, 1);
  rs->walk.noCull = savedNoCull;
  rs->transparency.opacity = savedOpacity;
  rs->walk.visual = savedVisual;
  rs->walk.previousVisual = savedPrevious;
  return status;
}


// Whether an image's placement maps its columns and rows to device columns and rows (either way round).
bool straightPlacement(const ZPMatrix& m) {
  return m.a != 0 && m.d != 0 && std::fabs(m.b) <= 1e-4f * std::fabs(m.d) && std::fabs(m.c) <= 1e-4f * std::fabs(m.a);
}
bool turnedPlacement(const ZPMatrix& m) {
  return m.b != 0 && m.c != 0 && std::fabs(m.a) <= 1e-4f * std::fabs(m.c) && std::fabs(m.d) <= 1e-4f * std::fabs(m.b);
}

// True when every visual of a procedure is an image mask placed upright: a bitmap glyph, as TeX and
// cairo write them, drawn unrotated. Rotated bitmap glyphs keep the filtered coverage: their samples
// fall on pixels in the readers' own way, and coverage differs less from it than hard edges do.
bool onlyUprightImageMasks(ZPVisual* first) {
  int64_t seen = 0;
  for (ZPVisual* v = first; v; v = zpVisualGetNext(v)) {
    if (++seen > (1 << 16)) return false;
    ZPImage* image = zpVisualIsImage(v) ? zpVisualGetImage(v) : nullptr;
    if (!image || !image->details || !image->details->stencil) return false;
    if (!straightPlacement(image->matrix) && !turnedPlacement(image->matrix)) return false;
  }
  return seen > 0;
}

// An upright image mask placed with its edges on whole pixels, each edge at the nearest one (a narrow
// mask keeps one pixel): the image drawer then replicates samples over exactly those pixels, as the
// readers draw bitmap glyphs, with hard edges. The drawer covers every pixel an edge touches, so the
// edges are set a sixteenth inside the whole pixels. Other placements are left as they are.
void snapUprightMask(ZPImage* image) {
  ZPMatrix& m = image->matrix;
  const bool straight = straightPlacement(m);
  if (!straight && !turnedPlacement(m)) return;
  // The extent along x is set by a (straight) or c (turned), along y by d or b; the sign keeps the
  // direction in which the samples run.
  auto snap = [](float& scale, float& origin) {
    const double from = std::min<double>(origin, origin + scale), to = std::max<double>(origin, origin + scale);
    if (!usable(from) || !usable(to)) return;
    double lo = std::floor(from + 0.5), hi = std::floor(to + 0.5);
    if (hi <= lo) hi = lo + 1;
    constexpr double kInside = 1.0 / 16;
    const double extent = hi - lo - 2 * kInside;
    origin = static_cast<float>(scale > 0 ? lo + kInside : hi - kInside);
    scale = static_cast<float>(scale > 0 ? extent : -extent);
  };
  if (straight) {
    m.b = m.c = 0;
    snap(m.a, m.e);
    snap(m.d, m.f);
  } else {
    m.a = m.d = 0;
    snap(m.c, m.e);
    snap(m.b, m.f);
  }
}

}  // namespace

int ripRawFontIsType3(const ZPRawFont* raw) { return raw && raw->kind == ZPRAW_KIND_TYPE3 ? 1 : 0; }

ZPObj* ripType3CharProc(ZPFont* font, ZPRawFont* raw, int32_t code) {
  ZPDict* charProcs = zpType3GetCharProcs(raw);
  if (!font || !charProcs || code < 0 || code >= 256) return nullptr;
  ZPName* name = nullptr;
  if (char* glyphName = zpFontGetGlyphName(font, code)) {
    name = zpNameIntern(glyphName);
    free(glyphName);
  } else if (font->glyphNames[code]) {
    name = zpNameIntern(font->glyphNames[code]);
  }
  dvkErrorClear();
  if (!name) return nullptr;
  ZPDictEntry* entry = zpDictFind(charProcs, name);
  ZPObj* value = entry ? zpDictEntryGetObj(entry) : nullptr;
  if (value && value->kind == ZPOBJ_REF && font->dict) value = zpDocGetObj(font->dict->doc, value->payload.ref);
  dvkErrorClear();
  return value && value->kind == ZPOBJ_STREAM ? value : nullptr;
}

int ripType3ProcIsUncoloured(ZPObj* proc) {
  ZPStream* stream = proc ? zpObjGetStream(proc) : nullptr;
  if (!stream || zpStreamReset(stream) != 0) {
    dvkErrorClear();
    return 0;
  }
  char bytes[1025];
  int64_t n = 0;
  while (n < 1024) {
    int64_t got = zpStreamRead(stream, bytes + n, 1024 - n);
    if (got <= 0) break;
    n += got;
  }
  zpStreamReleaseFeeds(stream);
  dvkErrorClear();
  // The first operator token decides; comments and strings do not come before d0 or d1 in practice,
  // and a procedure that hides its metrics operator is drawn as coloured, which is always right.
  auto delimiter = [](char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0' || c == '[' || c == ']' ||
           c == '(' || c == ')' || c == '<' || c == '>' || c == '/' || c == '%' || c == '{' || c == '}';
  };
  for (int64_t i = 0; i + 1 < n; i++) {
    // A name (/d1) is no operator.
    if (bytes[i] != 'd' || (i > 0 && (!delimiter(bytes[i - 1]) || bytes[i - 1] == '/'))) continue;
    if (i + 2 < n && !delimiter(bytes[i + 2])) continue;
    if (bytes[i + 1] == '1') return 1;
    if (bytes[i + 1] == '0') return 0;
  }
  return 0;
}

ZPRect ripCharProcBox(ZPVisual* first) {
  ZPRect box{};
  bool any = false;
  int64_t seen = 0;
  for (ZPVisual* v = first; v && seen < (1 << 24); v = zpVisualGetNext(v), seen++) {
    ZPRect b = zpVisualGetBBox(v);
    if (b.top < b.bottom) std::swap(b.top, b.bottom);
    if (b.right < b.left) std::swap(b.left, b.right);
    if (!usable(b.left) || !usable(b.right) || !usable(b.top) || !usable(b.bottom)) continue;
    if (!any) {
      box = b;
      any = true;
      continue;
    }
    box.left = std::min(box.left, b.left);
    box.right = std::max(box.right, b.right);
    box.bottom = std::min(box.bottom, b.bottom);
    box.top = std::max(box.top, b.top);
  }
  return box;
}

ZPMatrix ripType3DeviceMatrix(const ZPMatrix* fontMatrix, const ZPMatrix* textMatrix, const ZPMatrix* pageMatrix,
                              float scaleX, float scaleY) {
  ZPMatrix f = fontMatrix ? *fontMatrix : ZPMatrix{0.001f, 0, 0, 0.001f, 0, 0};
  ZPMatrix t = textMatrix ? *textMatrix : ZPMatrix{1, 0, 0, 1, 0, 0};
  ZPMatrix p = pageMatrix ? *pageMatrix : ZPMatrix{1, 0, 0, 1, 0, 0};
  t.e = t.f = 0;
  p.e = p.f = 0;
  ZPMatrix s{scaleX, 0, 0, scaleY, 0, 0};
  return concat(concat(concat(f, t), p), s);
}

int ripType3BuildMap(ZPPage* page, ZPFont* font, ZPObj* proc, const ZPMatrix* matrix, ZPStoredGlyph* stored,
                     int* tooLarge) {
  if (tooLarge) *tooLarge = 0;
  if (!page || !font || !proc || !matrix || !stored) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripType3BuildMap: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  *stored = ZPStoredGlyph{};
  if (!finiteMatrix(*matrix)) return 0;
  ZPColour black{};
  zpColourSetGray(&black, 0);
  ProcVisuals visuals;
  int status = runProc(page, font, proc, matrix, &black, &black, &visuals);
  if (status || !visuals.first) return status;
  ZPRect box = ripCharProcBox(visuals.first);
  if (!(box.right > box.left) && !(box.top > box.bottom)) return 0;
  // Three times the resolution, filtered down to anti-aliased coverage; upright bitmap glyphs are drawn
  // at the resolution itself with hard edges on whole pixels, as the readers draw them.
  const bool bitmap = onlyUprightImageMasks(visuals.first);
  const int k = bitmap ? 1 : 3;
  // A pixel of margin on each side: what the filler rounds outwards stays inside the map.
  const int32_t left = static_cast<int32_t>(std::floor(box.left)) - 1;
  const int32_t bottom = static_cast<int32_t>(std::floor(box.bottom)) - 1;
  const int32_t right = static_cast<int32_t>(std::ceil(box.right)) + 1;
  const int32_t top = static_cast<int32_t>(std::ceil(box.top)) + 1;
  const int32_t w = right - left, h = top - bottom;
  if (w > RIP_TYPE3_MAX_MAP_SIDE || h > RIP_TYPE3_MAX_MAP_SIDE) {
    if (tooLarge) *tooLarge = 1;
    return 0;
  }
  // The procedure runs again at the map's resolution with the map's corner at (0, 0) (the memory run
  // draws images right only in a rectangle that starts there).
  ZPMatrix placedMatrix{matrix->a * k, matrix->b * k, matrix->c * k, matrix->d * k, (matrix->e - left) * k,
                        (matrix->f - bottom) * k};
  ProcVisuals placed;
  status = runProc(page, font, proc, &placedMatrix, &black, &black, &placed);
  if (status || !placed.first) return status;
  if (bitmap)
    for (ZPVisual* v = placed.first; v; v = zpVisualGetNext(v))
      if (ZPImage* image = zpVisualGetImage(v)) snapUprightMask(image);
  const int32_t wk = w * k, hk = h * k;
  ZPRect pixels{static_cast<float>(hk), 0, 0, static_cast<float>(wk)};
  uint8_t* rgba = ripGlyphListToMem(page, placed.first, &pixels);
  if (!rgba) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  RipGlyphSlot slot{};
  slot.width = wk;
  slot.height = hk;
  slot.charMap = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(wk) * hk, "charMap"));
  slot.aaWidth = slot.aaStride = w;
  slot.aaHeight = h;
  // At the resolution itself the map is the coverage: nothing to filter down.
  if (k > 1) slot.aaMap = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(w) * h, "charMap2"));
  if (!slot.charMap || (k > 1 && !slot.aaMap)) {
    free(rgba);
    ripGlyphSlotFreeMaps(&slot);
    DVKERR(DVK_ERR_NO_MEMORY, "charMap");
    return DVK_ERR_NO_MEMORY;
  }
  // The memory run's rows run down from the top; the map's row 0 is its lowest. Whatever was painted
  // is ink, whatever its colour: an uncoloured glyph's colour is the text's.
  bool inked = false;
  for (int32_t r = 0; r < hk; r++) {
    const uint8_t* src = rgba + static_cast<size_t>(r) * wk * 4;
    uint8_t* dst = slot.charMap + static_cast<size_t>(hk - 1 - r) * wk;
    for (int32_t x = 0; x < wk; x++) {
      const uint8_t* p = src + 4 * x;
      uint8_t v = std::min(p[0], std::min(p[1], p[2]));
      dst[x] = v;
      inked |= v != 255;
    }
  }
  free(rgba);
  if (!inked) {
    ripGlyphSlotFreeMaps(&slot);
    return 0;
  }
  if (k > 1) {
    ripDownsampleCharMap(&slot);
    free(slot.charMap);
  } else {
    slot.aaMap = slot.charMap;
  }
  stored->pixels = slot.aaMap;
  stored->width = w;
  stored->height = h;
  stored->stride = w;
  stored->left = left;
  stored->top = bottom;
  stored->bytes = static_cast<int64_t>(w) * h;
  return 0;
}

int ripDrawType3Text(RendStruct* rs, ZPVisual* visual, ZPFont* font, ZPRawFont* raw, const ZPCharArray* chars,
                     int clipOnly) {
  ZPText* text = zpVisualAsText(visual);
  if (!rs || !text || !font || !chars || !chars->chars) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDrawType3Text: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  if (!ripRawFontIsType3(raw) || !rs->job->page) return 0;
  DepthGuard guard;
  if (!guard.entered) return 0;  // Type 3 text nested too deeply draws nothing

  const int mode = zpTextGetRenderMode(visual) & 7;
  if (mode == ZPTEXT_RENDER_INVISIBLE && !clipOnly) return 0;
  // The procedures paint; a stroking mode without fill paints in the stroke colour.
  const bool strokeColour = !clipOnly && zpTextModeStrokes(mode) && !zpTextModeFills(mode);
  const ZPColour& paint = strokeColour ? text->strokeColour : text->fillColour;
  ZPColour prepared{};
  if (!clipOnly) {
    int visible = 1;
    ZPColour colour = paint;
    ripApplyChangeColour(rs, text, &colour);
    if (rs->job->lockDisplay && !text->tagLocked) zpColourSetGray(&colour, 0.2f);
    ZPRect box = text->header.bbox;
    int status = ripPrepareColour(rs, &prepared, &colour, &box, &rs->geom.pageMatrix, 0, &visible);
    if (status) return status;
    if (!visible) return 0;
  } else {
    zpColourSetGray(&prepared, 0);
  }

  const ZPMatrix* fontMatrix = zpFontGetScale(font);
  ZPMatrix textLinear = text->matrix;
  textLinear.e = textLinear.f = 0;
  const ZPMatrix device =
      ripType3DeviceMatrix(fontMatrix, &text->matrix, &rs->geom.pageMatrix, rs->geom.scaleX, rs->geom.scaleY);
  const ZPMatrix glyphToText = concat(*fontMatrix, textLinear);
  if (!finiteMatrix(device) || !finiteMatrix(glyphToText)) return 0;
  // Pattern cells, memory runs and glyph maps are drawn onto their own target: walk there.
  const bool direct = rs->out.targetMode != 0;
  ZPStoredFont* sf = nullptr;
  ZPStoredFonts* head = nullptr;

  int status = 0;
  for (uint64_t i = 0; i < chars->count && status == 0; i++) {
    const ZPChar& c = chars->chars[i];
    if (zpCharIsUnset(&c) || c.code == ZPTEXT_BREAK_MARKER || c.code == 0xE002) continue;
    if (c.code == ZPTEXT_BLANK) {
      status = ripDrawBlankMarker(rs, visual, 0);
      continue;
    }
    ZPObj* proc = ripType3CharProc(font, raw, c.code);
    if (!proc) continue;  // no procedure: the glyph draws nothing
    const ZPPoint start = zpCharGetStart(&c);
    const bool uncoloured = clipOnly || ripType3ProcIsUncoloured(proc);
    if (!direct && uncoloured) {
      RipGlyphSnap snap;
      if (ripGlyphSnapOrigin(ripGlyphOriginOf(&rs->geom.pageMatrix, start.x, start.y, rs->geom.scaleX, rs->geom.scaleY),
                             &snap)) {
        dvkErrorClear();  // a character placed off any page draws nothing
        continue;
      }
      if (!sf) {
        sf = storedFontFor(rs, font, raw, device);
        head = rs->job->page->doc ? zpDocGetFontLookup(rs->job->page->doc) : nullptr;
      }
      // Whole pixels, as the readers place Type 3 glyphs: a map per code, not per phase.
      snap.x = static_cast<int32_t>(
          std::floor(ripGlyphOriginOf(&rs->geom.pageMatrix, start.x, start.y, rs->geom.scaleX, rs->geom.scaleY).x));
      snap.phaseX = 0;
      const int32_t key = c.code | (snap.phaseX << 16);
      ZPStoredGlyph glyph{};
      const ZPStoredGlyph* kept = ripCachedGlyphMap(head, sf, key);
      const bool have = kept != nullptr;
      if (have) glyph = *kept;
      int tooLarge = 0;
      if (!have) {
        status = ripType3BuildMap(rs->job->page, font, proc, &device, &glyph, &tooLarge);
        if (status) break;
      }
      if (!tooLarge) {
        RipGlyphMapView view = ripGlyphStoredView(&glyph);
        if (view.bytes)
          status = ripPlotGlyphMap(rs, &view, ZPPoint{static_cast<float>(snap.x), static_cast<float>(snap.y)},
                                   &prepared, clipOnly);
        if (!have) {
          glyph.code = c.code;
          glyph.glyphId = key;
          ripCacheGlyphMap(head, sf, &glyph);
        }
        continue;
      }
      if (clipOnly) continue;  // a clipping glyph too large to map clips nothing away here
    }
    if (clipOnly) continue;
    ZPMatrix pageGlyph = glyphToText;
    pageGlyph.e += start.x;
    pageGlyph.f += start.y;
    if (!finiteMatrix(pageGlyph)) continue;
    status = drawDirect(rs, font, proc, pageGlyph, &text->fillColour, &text->strokeColour);
  }
  if (head && head->byteTotal > RIP_STORED_BYTE_LIMIT) ripTrimStoredFonts(head, rs->glyph.storedFont);
  return status;
}

int64_t ripType3ProcRuns() { return tProcRuns; }

int ripType3BuildMapOutsideText(ZPPage* page, ZPFont* font, ZPObj* proc, const ZPMatrix* matrix,
                                ZPStoredGlyph* stored, int* tooLarge) {
  // Procedures run only within a level of Type 3 text, whose budget bounds them: outside any, this
  // call is that level.
  DepthGuard guard;
  if (!guard.entered) {
    if (stored) *stored = ZPStoredGlyph{};
    if (tooLarge) *tooLarge = 0;
    return 0;
  }
  return ripType3BuildMap(page, font, proc, matrix, stored, tooLarge);
}
