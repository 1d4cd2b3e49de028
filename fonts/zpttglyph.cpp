// TrueType glyph outlines: codes to glyphs through the cmap in use, glyph data to points and to
// the relative segments of a glyph outline.
#include "fonts/zpttglyph.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "content/zppath.h"
#include "fonts/zpcharstring.h"
#include "fonts/zpcmap.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zptruetype.h"
#include "fonts/zptt_reader.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

// A text visual's record starts with its visual header.
ZPVisual* asVisual(ZPText* text) { return reinterpret_cast<ZPVisual*>(text); }

bool isSymbolCmap(const ZPTTProgram* p) { return (p->cmapPlatform == 3 || p->cmapPlatform == 0) && p->cmapEncoding == 0; }

bool isUnicodeCmap(const ZPTTProgram* p) {
  return p->cmapPlatform == 0 || (p->cmapPlatform == 3 && (p->cmapEncoding == 1 || p->cmapEncoding == 10));
}

// The single-table look-up of formats 0, 6 and 12: the glyph of a code, -1 past the table.
int32_t tableLookup(const ZPTTProgram* p, int64_t code) {
  if (code < 0) return -1;
  if (p->groups) {
    int32_t lo = 0, hi = p->groupCount - 1;
    while (lo <= hi) {
      int32_t mid = lo + (hi - lo) / 2;
      const ZPTTCmapGroup& g = p->groups[mid];
      if (code < g.startCode) hi = mid - 1;
      else if (code > g.endCode) lo = mid + 1;
      else {
        uint64_t glyph = static_cast<uint64_t>(g.startGlyph) + static_cast<uint64_t>(code - g.startCode);
        return glyph > 0xFFFF ? 0 : static_cast<int32_t>(glyph);
      }
    }
    return 0;
  }
  if (!p->codes || code >= p->codeCount) return -1;
  return p->codes[code];
}

int32_t belowGlyphCount(const ZPTTProgram* p, int32_t glyph) { return glyph > 0 && glyph < p->numGlyphs ? glyph : 0; }

// ---- Glyph data ---------------------------------------------------------------------------------

// The bytes of a glyph (NULL and length 0 for an empty glyph or one outside the program).
const uint8_t* glyphBytes(const ZPTTProgram* p, int32_t glyph, uint32_t* length) {
  *length = 0;
  if (!p->locaRaw || glyph < 0 || glyph >= p->numGlyphs) return nullptr;
  uint32_t start = p->locaRaw[glyph], end = p->locaRaw[glyph + 1];
  if (end <= start) return nullptr;
  *length = end - start;
  return p->data + p->glyfOffset + start;
}


int malformed() {
  DVKERR(DVK_ERR_PARSING, "%s", zpGStrGet(nullptr, 0, "Cannot parse font file"));
  return DVK_ERR_PARSING;
}

// The points of a simple glyph in font units, appended to out.
int parseSimple(ZPTTReader& b, int contours, ZPTTGlyphPoints* out) {
  size_t base = out->x.size();
  // Scratch kept by the thread, so that a glyph costs no allocation once the largest was seen.
  static thread_local std::vector<int32_t> ends;
  static thread_local std::vector<uint8_t> flags;
  ends.resize(static_cast<size_t>(contours));
  for (int i = 0; i < contours; ++i) {
    ends[static_cast<size_t>(i)] = b.u16();
    if (i > 0 && ends[static_cast<size_t>(i)] < ends[static_cast<size_t>(i) - 1]) return malformed();
  }
  uint16_t instructions = b.u16();
  if (!b.need(instructions)) return malformed();
  b.pos += instructions;
  int32_t points = ends.back() + 1;
  if (base + static_cast<size_t>(points) > ZPTT_MAX_GLYPH_POINTS) return malformed();
  flags.resize(static_cast<size_t>(points));
  for (int32_t i = 0; i < points;) {
    uint8_t f = b.u8();
    if (b.failed) return malformed();
    flags[static_cast<size_t>(i++)] = f;
    if (f & 0x08) {
      uint8_t repeat = b.u8();
      // A repeat that runs past the last point is malformed data.
      if (b.failed || repeat > points - i) return malformed();
      for (int r = 0; r < repeat; ++r) flags[static_cast<size_t>(i++)] = f;
    }
  }
  out->x.resize(base + static_cast<size_t>(points));
  out->y.resize(base + static_cast<size_t>(points));
  auto coords = [&](uint8_t shortBit, uint8_t sameBit, float* dst) {
    int32_t v = 0;
    for (int32_t i = 0; i < points; ++i) {
      uint8_t f = flags[static_cast<size_t>(i)];
      if (f & shortBit) {
        int32_t d = b.u8();
        v += (f & sameBit) ? d : -d;
      } else if (!(f & sameBit)) {
        v += b.i16();
      }
      dst[i] = static_cast<float>(v);
    }
  };
  coords(0x02, 0x10, out->x.data() + base);
  coords(0x04, 0x20, out->y.data() + base);
  if (b.failed) {
    out->x.resize(base);
    out->y.resize(base);
    return malformed();
  }
  out->onCurve.resize(base + static_cast<size_t>(points));
  for (int32_t i = 0; i < points; ++i) out->onCurve[base + static_cast<size_t>(i)] = flags[static_cast<size_t>(i)] & 1;
  for (int32_t e : ends) out->endPoints.push_back(static_cast<int32_t>(base) + e);
  return 0;
}

// One component record; 0, or the error code.
int parseComponent(ZPTTReader& b, ZPTTComponent* c) {
  uint16_t flags = b.u16();
  c->flags = flags;
  c->glyph = b.u16();
  c->offsets = (flags & ZPTT_ARGS_ARE_XY_VALUES) ? 1 : 0;
  if (flags & ZPTT_ARG_1_AND_2_ARE_WORDS) {
    uint16_t a = b.u16(), d = b.u16();
    c->arg1 = c->offsets ? static_cast<int16_t>(a) : a;
    c->arg2 = c->offsets ? static_cast<int16_t>(d) : d;
  } else {
    uint8_t a = b.u8(), d = b.u8();
    c->arg1 = c->offsets ? static_cast<int8_t>(a) : a;
    c->arg2 = c->offsets ? static_cast<int8_t>(d) : d;
  }
  c->xscale = c->yscale = 1;
  c->scale01 = c->scale10 = 0;
  auto f2 = [&]() { return static_cast<float>(b.i16()) / 16384.0f; };
  if (flags & ZPTT_WE_HAVE_A_SCALE) {
    c->xscale = c->yscale = f2();
  } else if (flags & ZPTT_WE_HAVE_AN_X_AND_Y_SCALE) {
    c->xscale = f2();
    c->yscale = f2();
  } else if (flags & ZPTT_WE_HAVE_A_TWO_BY_TWO) {
    c->xscale = f2();
    c->scale01 = f2();
    c->scale10 = f2();
    c->yscale = f2();
  }
  return b.failed ? malformed() : 0;
}

struct Resolver {
  ZPTTProgram* p;
  std::vector<int32_t> stack;  // glyphs being resolved, outermost first
  int32_t work = 0;            // components visited, against nesting that multiplies

  int resolve(int32_t glyph, ZPTTGlyphPoints* out) {
    if (glyph < 0 || glyph >= p->numGlyphs) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrGet(nullptr, 0, "index into fonts loca table out of range"));
      return DVK_ERR_OUT_OF_RANGE;
    }
    if (stack.size() >= ZPTT_MAX_COMPOUND_DEPTH || std::find(stack.begin(), stack.end(), glyph) != stack.end()) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "compound glyph %d nests too deep or contains itself", glyph);
      return DVK_ERR_OUT_OF_RANGE;
    }
    uint32_t length = 0;
    const uint8_t* data = glyphBytes(p, glyph, &length);
    if (!data) return 0;
    ZPTTReader b{data, length};
    int16_t contours = b.i16();
    b.need(8);
    b.pos += b.failed ? 0 : 8;
    if (b.failed) return malformed();
    if (contours > 0) return parseSimple(b, contours, out);
    if (contours == 0) return 0;
    stack.push_back(glyph);
    int rc = 0;
    for (int n = 0; n < ZPTT_MAX_COMPONENTS; ++n) {
      ZPTTComponent c{};
      if ((rc = parseComponent(b, &c))) break;
      if (++work > 4096) {
        rc = malformed();
        break;
      }
      ZPTTGlyphPoints part;
      if ((rc = resolve(c.glyph, &part))) break;
      size_t count = part.x.size();
      auto transform = [&]() {
        for (size_t i = 0; i < count; ++i) {
          float x = part.x[i], y = part.y[i];
          part.x[i] = c.xscale * x + c.scale10 * y;
          part.y[i] = c.scale01 * x + c.yscale * y;
        }
      };
      float dx = 0, dy = 0;
      if (c.offsets) {
        dx = static_cast<float>(c.arg1);
        dy = static_cast<float>(c.arg2);
        // Offsets are in the compound's space unless the component says they are scaled too.
        if (c.flags & ZPTT_SCALED_COMPONENT_OFFSET) {
          for (size_t i = 0; i < count; ++i) part.x[i] += dx, part.y[i] += dy;
          transform();
          dx = dy = 0;
        } else {
          transform();
        }
      } else {
        // Point matching: a point of the compound so far meets a point of the component.
        transform();
        if (static_cast<size_t>(c.arg1) >= out->x.size() || static_cast<size_t>(c.arg2) >= count) {
          DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrGet(nullptr, 0, "uninitialised truetype character data"));
          rc = DVK_ERR_OUT_OF_RANGE;
          break;
        }
        dx = out->x[static_cast<size_t>(c.arg1)] - part.x[static_cast<size_t>(c.arg2)];
        dy = out->y[static_cast<size_t>(c.arg1)] - part.y[static_cast<size_t>(c.arg2)];
      }
      if (out->x.size() + count > ZPTT_MAX_GLYPH_POINTS) {
        rc = malformed();
        break;
      }
      int32_t base = static_cast<int32_t>(out->x.size());
      for (size_t i = 0; i < count; ++i) {
        out->x.push_back(part.x[i] + dx);
        out->y.push_back(part.y[i] + dy);
      }
      out->onCurve.insert(out->onCurve.end(), part.onCurve.begin(), part.onCurve.end());
      for (int32_t e : part.endPoints) out->endPoints.push_back(base + e);
      if (!(c.flags & ZPTT_MORE_COMPONENTS)) break;
    }
    stack.pop_back();
    return rc;
  }
};

// ---- Segments -----------------------------------------------------------------------------------

struct SegmentWriter {
  ZPFontPath* outline;
  float penX = 0, penY = 0;  // where the last segment ended (absolute)

  int add(uint8_t kind, const float* values, uint32_t count) {
    if (!outline->pool || !zpGlyphOutlineAddElement(outline, kind, values, count)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return 0;
  }
  int moveTo(float x, float y, bool absolute) {
    float v[2] = {absolute ? x : x - penX, absolute ? y : y - penY};
    penX = x;
    penY = y;
    return add(9, v, 2);
  }
  int lineTo(float x, float y) {
    float v[2] = {x - penX, y - penY};
    penX = x;
    penY = y;
    return add(8, v, 2);
  }
  int quadTo(float cx, float cy, float x, float y) {
    float v[4] = {cx - penX, cy - penY, x - cx, y - cy};
    penX = x;
    penY = y;
    return add(24, v, 4);
  }
};

// One contour (points first..last, absolute, thousandths of an em).
int contourToSegments(SegmentWriter& w, const float* x, const float* y, const uint8_t* on, int32_t n, bool first) {
  if (n < 2) return 0;
  // The start: the first on-curve point, else the last, else the midpoint of first and last.
  int32_t startIndex = -1;
  float sx, sy;
  if (on[0]) {
    startIndex = 0;
    sx = x[0];
    sy = y[0];
  } else if (on[n - 1]) {
    startIndex = n - 1;
    sx = x[n - 1];
    sy = y[n - 1];
  } else {
    sx = (x[0] + x[n - 1]) / 2;
    sy = (y[0] + y[n - 1]) / 2;
  }
  if (int rc = w.moveTo(sx, sy, first)) return rc;
  // Walk the points after the start, around to the start again.
  int32_t begin = startIndex == 0 ? 1 : 0;
  int32_t end = startIndex == n - 1 ? n - 1 : n;  // exclusive
  bool pending = false;
  float cx = 0, cy = 0;
  for (int32_t i = begin; i < end; ++i) {
    int rc = 0;
    if (on[i]) {
      rc = pending ? w.quadTo(cx, cy, x[i], y[i]) : w.lineTo(x[i], y[i]);
      pending = false;
    } else {
      if (pending) rc = w.quadTo(cx, cy, (cx + x[i]) / 2, (cy + y[i]) / 2);
      cx = x[i];
      cy = y[i];
      pending = true;
    }
    if (rc) return rc;
  }
  if (pending) return w.quadTo(cx, cy, sx, sy);
  if (w.penX != sx || w.penY != sy) return w.lineTo(sx, sy);
  return 0;
}

}  // namespace

// ---- Code to glyph ------------------------------------------------------------------------------

int32_t zpTTCmap4Lookup(const ZPTTProgram* p, int32_t key) {
  if (!p || !p->endCount || key < 0) return 0;
  if (isSymbolCmap(p) && key < 0xF000) key += 0xF000;
  if (key > 0xFFFF) return 0;
  int32_t seg = -1;
  for (int32_t i = 0; i < p->segCount; ++i)
    if (p->endCount[i] >= key) {
      seg = i;
      break;
    }
  // A key before its segment's start is not mapped: glyph 0, never a glyph guessed from the key.
  if (seg < 0 || p->startCount[seg] > key) return 0;
  uint16_t rangeOffset = seg < p->rangeCount ? p->idRangeOffset[seg] : 0;
  if (rangeOffset == 0) return (key + p->idDelta[seg]) & 0xFFFF;
  // The glyph id lies rangeOffset bytes past this segment's idRangeOffset entry.
  int64_t index = seg + rangeOffset / 2 + (key - p->startCount[seg]);
  if (index < 0 || index >= p->rangeCount) return 0;
  int32_t glyph = p->idRangeOffset[index];
  return glyph == 0 ? 0 : (glyph + p->idDelta[seg]) & 0xFFFF;
}

int32_t zpTTCmap2Lookup(const ZPTTProgram* p, int32_t key) {
  if (!p || !p->subHeaders || !p->glyphIndexArray || key < 0) return 0;
  if (isSymbolCmap(p)) key = (key + 0xF000) & 0xFFFF;
  // A one-byte code goes through subheader 0; a two-byte code through its lead byte's subheader.
  int32_t k, byte;
  if (key <= 0xFF) {
    if (p->subHeaderKeys[key] != 0) return 0;  // a lead byte alone is no character
    k = 0;
    byte = key;
  } else {
    k = p->subHeaderKeys[(key >> 8) & 0xFF] / 8;
    if (k == 0) return 0;
    byte = key & 0xFF;
  }
  if (k >= p->subHeaderCount) return 0;
  const ZPTTSubHeader& sh = p->subHeaders[k];
  int32_t firstCode = static_cast<uint16_t>(sh.firstCode), entryCount = static_cast<uint16_t>(sh.entryCount);
  if (byte < firstCode || byte >= firstCode + entryCount) return 0;
  // idRangeOffset counts bytes from the subheader's own field; the array starts right after the
  // subheaders, so the entry's index is derived from the subheader's position.
  int64_t fieldPos = static_cast<int64_t>(k) * 8 + 6;
  int64_t arrayStart = static_cast<int64_t>(p->subHeaderCount) * 8;
  int64_t index = (fieldPos + static_cast<uint16_t>(sh.idRangeOffset) - arrayStart) / 2 + (byte - firstCode);
  if (index < 0 || index >= p->glyphIndexCount) return 0;
  int32_t glyph = p->glyphIndexArray[index];
  return glyph == 0 ? 0 : (glyph + sh.idDelta) & 0xFFFF;
}

int32_t zpTTCmapLookup(const ZPTTProgram* p, int32_t key) {
  if (!p || key == -1) return -1;
  if (p->cmapFormat == 4) return zpTTCmap4Lookup(p, key);
  if (p->cmapFormat == 2) return zpTTCmap2Lookup(p, key);
  return tableLookup(p, key);
}

int32_t zpTTProgramGlyphOfUnicode(const ZPTTProgram* p, uint32_t unicode) {
  if (!p) return 0;
  int32_t g = zpTTCmapLookup(p, static_cast<int32_t>(std::min<uint32_t>(unicode, 0x7FFFFFFF)));
  return g < 0 ? 0 : g;
}

int32_t zpTTCodeToCmapKey(const ZPTTProgram* p, ZPFont* font, int32_t code) {
  if (!p || code < 0 || code > 255 || !isUnicodeCmap(p) || (p->cmapPlatform == 1 && p->cmapEncoding != 0)) return code;
  // The Unicode value of the code's glyph name in WinAnsiEncoding.
  const char* name = zpEncodingGlyphName(code, ZP_ENC_COLUMN_WINANSI);
  (void)font;
  uint32_t u = 0;
  if (name && zpGlyphNameToUnicode(name, &u, 1, 0) == 1) return static_cast<int32_t>(u);
  return code;
}

int32_t zpTTPostNameToGlyph(const ZPTTProgram* p, const char* name) {
  if (!p || !p->glyphNames || !name) return -1;
  for (int32_t i = 0; i < p->numGlyphs; ++i)
    if (p->glyphNames[i] && strcmp(p->glyphNames[i], name) == 0) return i;
  return -1;
}

int32_t zpTTCodeTableFind(const ZPTTProgram* p, int32_t code) {
  if (!p || !p->segmentCodes) return 0;
  for (int32_t i = 0; i < p->segmentCodeCount; ++i)
    if (p->segmentCodes[i] == code) return i;
  return 0;
}

int32_t zpTTCodeToGlyph(ZPFont* font, ZPRawFont* rawFont, int32_t code, const char* fontName) {
  ZPTTProgram* p = zpRawFontGetTTProgram(rawFont);
  if (!p || code < 0) return 0;
  if (font) {
    bool symbolic = (font->descriptorFlags & 4) != 0;
    if (!symbolic && font->noEncoding && fontName) symbolic = zpFontNameIsSymbolic(fontName, font->symbolFlag) != 0;
    if (symbolic) {
      int32_t g = zpTTCmapLookup(p, code);
      if (g != -1) return belowGlyphCount(p, g);
    }
    if (code < 256) {
      const char* name = font->glyphNames[code];
      if ((font->encodingKind == ZPENC_KIND_MACROMAN || font->encodingKind == ZPENC_KIND_WINANSI) && name) {
        if (isUnicodeCmap(p)) {
          uint32_t u = 0;
          if (zpGlyphNameToUnicode(name, &u, 1, 0) == 1) return belowGlyphCount(p, zpTTCmapLookup(p, static_cast<int32_t>(u)));
        } else if (p->cmapPlatform == 1 && p->cmapEncoding == 0) {
          int mac = zpEncodingCodeOfGlyph(name, ZP_ENC_COLUMN_MACROMAN);
          int32_t g = zpTTCmapLookup(p, mac);
          if (g != -1) return belowGlyphCount(p, g);
        }
      }
      if (p->glyphNames && font->encodingKind < ZPENC_KIND_SYMBOL && name) {
        int32_t g = zpTTPostNameToGlyph(p, name);
        if (g >= 0) return g;
      }
    }
  }
  auto fromTable = [&]() -> int32_t {
    int32_t g = tableLookup(p, code);
    if (g > 0 && (code < 256 || g < p->numGlyphs)) return g;
    return 0;
  };
  if (int32_t g = fromTable()) return belowGlyphCount(p, g);
  int32_t g = p->cmapFormat == 2 ? zpTTCmap2Lookup(p, code) : zpTTCmap4Lookup(p, code);
  if (g == 0) g = fromTable();
  // A code no subtable maps is .notdef.
  return belowGlyphCount(p, g);
}

int32_t zpTTGlyphOfCode(const ZPTTProgram* p, ZPFont* font, int32_t code) {
  if (!p || code < 0) return 0;
  int32_t g = 0;
  if (font && (font->kind & ZPFONT_KIND_CID)) {
    int32_t cid = zpFontCodeToCID(font, code);
    if (cid >= 0) {
      if (font->cidToGid) g = cid < font->cidToGidCount ? font->cidToGid[cid] : 0;
      else g = cid;
    }
  } else {
    ZPRawFont* raw = font ? font->rawFont : nullptr;
    if (raw && zpRawFontGetTTProgram(raw) == p) {
      char name[ZPFONT_NAME_WORK] = {0};
      zpFontGetName(font, name, sizeof name);
      g = zpTTCodeToGlyph(font, raw, code, name);
    } else {
      g = zpTTCmapLookup(p, code);
    }
  }
  return g > 0 && g < p->numGlyphs ? g : 0;
}

int zpTTGlyphHMetrics(const ZPRawFont* rawFont, int32_t glyph, float* advance, float* leftSideBearing) {
  if (advance) *advance = 0;
  if (leftSideBearing) *leftSideBearing = 0;
  const ZPTTProgram* p = zpRawFontGetTTProgram(rawFont);
  if (!p || !p->metrics || glyph < 0 || glyph >= p->numGlyphs) return 0;
  if (advance) *advance = p->metrics[2 * glyph];
  if (leftSideBearing) *leftSideBearing = p->metrics[2 * glyph + 1];
  return 1;
}

int32_t zpTTGlyphCount(const ZPRawFont* rawFont) {
  const ZPTTProgram* p = zpRawFontGetTTProgram(rawFont);
  return p ? p->numGlyphs : 0;
}

int32_t zpTTGlyphOfUnicode(ZPFont* font, ZPRawFont* rawFont, uint32_t unicode) {
  (void)font;
  ZPTTProgram* p = zpRawFontGetTTProgram(rawFont);
  if (!p) return 0;
  int32_t g = zpTTProgramGlyphOfUnicode(p, unicode);
  return g > 0 && g < p->numGlyphs ? g : 0;
}

// ---- Glyph data ---------------------------------------------------------------------------------

float zpTTReadF2Dot14(const uint8_t* bytes) { return static_cast<float>(static_cast<int16_t>(zpTTGetUShort(bytes))) / 16384.0f; }

int getCompoundGlyphData(const uint8_t* data, uint32_t length, GlyphData* slot, float scale) {
  (void)scale;  // offsets stay in font units, so that no precision is lost before placing
  if (!data || !slot) return DVK_ERR_INVALID_ARG;
  ZPTTReader b{data, length};
  free(slot->compound);
  slot->compound = static_cast<ZPTTComponent*>(dvkCalloc(sizeof(ZPTTComponent) * ZPTT_MAX_COMPONENTS, "getCompoundGlyphData"));
  if (!slot->compound) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int n = 0;
  while (n < ZPTT_MAX_COMPONENTS) {
    if (int rc = parseComponent(b, &slot->compound[n])) return rc;
    ++n;
    if (!(slot->compound[n - 1].flags & ZPTT_MORE_COMPONENTS)) break;
  }
  slot->components = static_cast<uint8_t>(n);
  return 0;
}

GlyphData* zpTTReadGlyph(ZPTTProgram* p, float scale, int32_t slot, ZPFontPath* outline, int offsetFlag) {
  if (!p || !p->glyphData || slot < 0 || slot >= p->glyphsParsed || !p->slotOffsets[slot]) return nullptr;
  // The glyph of the slot, through the working loca.
  int32_t glyph = -1;
  for (int32_t i = 0; i < p->numGlyphs; ++i)
    if (p->workingLoca[i] == slot) {
      glyph = i;
      break;
    }
  uint32_t length = 0;
  const uint8_t* data = glyph >= 0 ? glyphBytes(p, glyph, &length) : nullptr;
  if (!data) return nullptr;
  GlyphData* g = &p->glyphData[slot];
  zpTTGlyphDataFree(g);
  ZPTTReader b{data, length};
  int16_t contours = b.i16();
  if (!b.need(8)) return malformed(), nullptr;
  b.pos += 8;
  if (contours <= 0) {
    if (getCompoundGlyphData(data + b.pos, length - b.pos, g, scale)) return nullptr;
    g->loaded = 1;
    return g;
  }
  ZPTTGlyphPoints pts;
  if (parseSimple(b, contours, &pts)) return nullptr;
  size_t n = pts.x.size();
  g->xPoints = static_cast<float*>(dvkMalloc(sizeof(float) * n, "glyphdata pts"));
  g->yPoints = static_cast<float*>(dvkMalloc(sizeof(float) * n, "glyphdata pts"));
  g->onCurve = static_cast<uint8_t*>(dvkCalloc(n, "glyphdata onCurve"));
  g->endOfContour = static_cast<uint8_t*>(dvkCalloc(n, "glyphdata pts"));
  if (!g->xPoints || !g->yPoints || !g->onCurve || !g->endOfContour) {
    zpTTGlyphDataFree(g);
    return nullptr;
  }
  float s = scale > 0 ? scale : 1;
  for (size_t i = 0; i < n; ++i) {
    g->xPoints[i] = (pts.x[i] - (i ? pts.x[i - 1] : 0)) / s;
    g->yPoints[i] = (pts.y[i] - (i ? pts.y[i - 1] : 0)) / s;
    g->onCurve[i] = pts.onCurve[i];
  }
  for (int32_t e : pts.endPoints) g->endOfContour[e] = 1;
  if (offsetFlag && outline && n) g->xPoints[0] += outline->sideBearingX;
  g->points = static_cast<uint16_t>(n);
  g->loaded = 1;
  return g;
}

int zpTTGetGlyphPoints(ZPTTProgram* p, int32_t glyph, ZPTTGlyphPoints* out) {
  if (!p || !out) return DVK_ERR_INVALID_ARG;
  // Emptied, not replaced: a caller that reuses its record keeps the storage.
  auto empty = [out] {
    out->x.clear();
    out->y.clear();
    out->onCurve.clear();
    out->endPoints.clear();
  };
  empty();
  Resolver r{p, {}, 0};
  int rc = r.resolve(glyph, out);
  if (rc) empty();
  return rc;
}

// ---- Outlines -----------------------------------------------------------------------------------

int zpTTGlyphToSegments(ZPFontPath* outline, const ZPTTGlyphPoints* points, float scale) {
  if (!outline || !points) return DVK_ERR_INVALID_ARG;
  float s = scale > 0 ? scale : 1;
  SegmentWriter w{outline};
  // The first contour starts with an absolute move; later ones move from the last contour's start.
  bool first = true;
  // Every point scaled once, into scratch the thread keeps.
  static thread_local std::vector<float> x, y;
  size_t count = std::min(points->x.size(), points->y.size());
  x.resize(count);
  y.resize(count);
  for (size_t i = 0; i < count; ++i) {
    x[i] = points->x[i] / s;
    y[i] = points->y[i] / s;
  }
  int32_t start = 0;
  for (int32_t end : points->endPoints) {
    int32_t n = end - start + 1;
    if (n >= 2 && static_cast<size_t>(end) < count && static_cast<size_t>(end) < points->onCurve.size()) {
      if (int rc = contourToSegments(w, x.data() + start, y.data() + start, points->onCurve.data() + start, n, first))
        return rc;
      first = false;
    }
    start = end + 1;
  }
  return 0;
}

int zpTTGlyphOutline(ZPTTProgram* p, int32_t glyph, ZPFontPath* outline) {
  if (!p || !outline) return DVK_ERR_INVALID_ARG;
  if (glyph >= 0 && glyph < p->numGlyphs && p->metrics) {
    outline->advanceX = p->metrics[2 * glyph];
    outline->width = outline->advanceX;
    outline->totalAdvanceX += outline->advanceX;
  }
  static thread_local ZPTTGlyphPoints pts;  // its storage serves every glyph of the thread
  if (int rc = zpTTGetGlyphPoints(p, glyph, &pts)) return rc;
  if (pts.endPoints.empty()) return 73;  // a glyph without outline
  return zpTTGlyphToSegments(outline, &pts, p->scale);
}

int zpTTComposeLigature(ZPText* text, ZPRawFont* rawFont, ZPFontPath* outline, int32_t code) {
  ZPTTProgram* p = zpRawFontGetTTProgram(rawFont);
  if (!p || !outline || (code != 222 && code != 223)) return DVK_ERR_INVALID_ARG;
  int32_t first = zpTTCodeToGlyph(nullptr, rawFont, 102, nullptr);
  int32_t second = zpTTCodeToGlyph(nullptr, rawFont, code == 222 ? 105 : 108, nullptr);
  ZPTTGlyphPoints f, t;
  if (first <= 0 || second <= 0 || zpTTGetGlyphPoints(p, first, &f) || zpTTGetGlyphPoints(p, second, &t) ||
      f.x.empty() || t.x.empty())
    return 73;  // no outline
  // The second glyph follows the first at the first glyph's rightmost point.
  float right = *std::max_element(f.x.begin(), f.x.end());
  int32_t base = static_cast<int32_t>(f.x.size());
  for (size_t i = 0; i < t.x.size(); ++i) {
    f.x.push_back(t.x[i] + right);
    f.y.push_back(t.y[i]);
  }
  f.onCurve.insert(f.onCurve.end(), t.onCurve.begin(), t.onCurve.end());
  for (int32_t e : t.endPoints) f.endPoints.push_back(base + e);
  if (int rc = zpTTGlyphToSegments(outline, &f, p->scale)) return rc;
  if (!zpGlyphOutlineMakePath(asVisual(text), outline)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}
