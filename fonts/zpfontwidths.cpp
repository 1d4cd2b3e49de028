// Glyph widths: the advance of each code of a font, with this system's fallbacks.
#include "fonts/zpfontwidths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/zptextvisual.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zpstdmetrics.h"
#include "fonts/zpttglyph.h"
#include "fonts/zptype1.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/utils.h"

namespace {

bool isCidFont(const ZPFont* font) { return (font->kind & ZPFONT_KIND_CID) != 0; }

float defaultWidthOf(const ZPFont* font) {
  if (zpFontIsSpecial(font)) return 250;
  return isCidFont(font) ? font->defaultWidth : static_cast<float>(font->missingWidth);
}

bool nameHasChartwell(const ZPFont* font) {
  char name[ZPFONT_NAME_WORK] = {0};
  zpFontGetName(font, name, sizeof name);
  return dvkStristr(name, "chartwell") != nullptr;
}

// Whether a zero width of the code is the glyph's real width: 1 yes, 2 a glyph with an outline,
// 0 no.
int zeroWidthIsGenuine(ZPFont* font, int32_t code) {
  if (zpFontGetRawFont(font)) {
    int kind = zpFontGetFileType(font);
    if (kind == ZPFONT_FILE_TYPE1C || kind == ZPFONT_FILE_CIDTYPE2) {
      if (nameHasChartwell(font)) return 1;
      if (code <= font->firstChar && code < 32) return 1;
      // Whether the glyph has an outline is the glyph outlines' answer; until they are read, no
      // zero of such a program counts as genuine.
      return 0;
    }
    if (kind == ZPFONT_FILE_TYPE3) return 1;
  }
  return font->nameStyle == 16 || zpFontIsSpecial(font) ? 1 : 0;
}

// The width of a code of a font on built-in metrics: the entry of the code's glyph name, else (an
// accented glyph outside the standard encoding, such as a Differences egrave) the entry of the
// composite's base glyph, whose advance it keeps, else the entry of the code itself.
float builtinWidth(const ZPFont* font, int32_t code) {
  if (code > 255 || !font->widths) return 0;
  const char* name = font->glyphNames[code];
  if (!name || strcmp(name, ".notdef") == 0) return 0;
  const ZPFontWidth* w = font->widths;
  int32_t n = font->widthCount;
  auto widthOfGlyph = [&](const char* wanted, float* out) {
    for (int32_t i = 0; i < n; i++) {
      const char* glyph = w[i].glyph >= 0 ? zpBuiltinGlyphName(w[i].glyph) : nullptr;
      if (glyph && strcmp(glyph, wanted) == 0) return *out = w[i].width, true;
    }
    return false;
  };
  float found = 0;
  if (widthOfGlyph(name, &found)) return found;
  if (const char* standard = zpBuiltinMetricsNameOf(w)) {
    const ZPType1Composite* composite = zpBuiltinCompositeFind(standard, name);
    const char* base = composite ? zpGlyphListGetName(composite->base) : nullptr;
    if (base && widthOfGlyph(base, &found)) return found;
  }
  for (int32_t i = 0; i < n; i++)
    if (w[i].code == code) return w[i].width;
  return 0;
}

// The width of a code above 255 of a TrueType program: the advance of its glyph (the left side
// bearing places the outline inside the advance and adds nothing to it). 0 for a code the program
// does not map, so that the caller's fallbacks apply.
float programWidth(ZPFont* font, int32_t code) {
  ZPRawFont* raw = zpFontGetRawFont(font);
  if (!raw) return 0;
  int kind = zpFontGetFileType(font);
  if (kind != ZPFONT_FILE_TRUETYPE && kind != ZPFONT_FILE_CIDTYPE2) return 0;
  char name[ZPFONT_NAME_WORK] = {0};
  zpFontGetName(font, name, sizeof name);
  int32_t glyph = zpTTCodeToGlyph(font, raw, code, name);
  float advance = 0;
  if (glyph <= 0 || !zpTTGlyphHMetrics(raw, glyph, &advance, nullptr)) return 0;
  return advance;
}

}  // namespace

float zpTTGlyphWidth(const ZPGlyphHMetric* metrics, int32_t count, int32_t glyph) {
  if (!metrics || glyph < 0 || glyph >= count) return 0;
  return metrics[glyph].advance;
}

int zpFontHasSingleWidth(ZPFont* font) {
  if (!font || !font->dict || !font->widths || font->widthCount < 1) return 0;
  if (zpFontGetFileType(font) != ZPFONT_FILE_TYPE1C) return 0;
  ZPObj* widths = zpDictGet(font->dict, "Widths", ZPOBJ_ARRAY);
  dvkErrorClear();
  if (!widths || zpArrayGetCount(widths->payload.array) != 1) return 0;
  return font->widths[0].width == defaultWidthOf(font) ? 1 : 0;
}

int zpFontIsMonospacedTT(ZPFont* font) {
  if (!font || zpFontGetFileType(font) != ZPFONT_FILE_TRUETYPE || !font->widths || font->widthCount < 1) return 0;
  float first = font->widths[0].width;
  for (int32_t i = 1; i < font->widthCount; i++) {
    float w = font->widths[i].width;
    if (std::fabs(w) >= 0.0005f && std::fabs(w - first) >= 0.0005f) return 0;
  }
  return 1;
}

int zpFontHasUniformWidths(ZPFont* font) { return zpFontHasSingleWidth(font) || zpFontIsMonospacedTT(font) ? 1 : 0; }

float zpFontLookupWidth(ZPFont* font, int32_t code, int* missing, int* zeroOk) {
  if (!font || code < 0) return 0;
  // Widths borrowed from an installed font are its CID widths keyed by Unicode value: the CID
  // look-up finds them for a simple font too.
  if (isCidFont(font) || font->widthsByUnicode) {
    int notFound = 0, zero = 0;
    int w = zpCidFontGetWidth(font, code, &notFound, &zero);
    if (missing) *missing = notFound;
    if (zero && zeroOk) *zeroOk = 1;
    return static_cast<float>(w);
  }
  if (font->kind & ZPFONT_KIND_BUILTIN) return builtinWidth(font, code);
  float w = 0;
  if (code != ZPTEXT_BLANK) {
    if (code >= font->firstChar && code <= font->lastChar && code - font->firstChar < font->widthCount) {
      if (font->widths) w = font->widths[code - font->firstChar].width;
    } else if (code > 255) {
      w = programWidth(font, code);
    }
    if (w != 0 && std::isfinite(w)) return w;
  }
  if (zpFontHasSingleWidth(font)) return defaultWidthOf(font);
  int kind = font->dict ? zpFontDictGetFileType(font->dict) : 0;
  dvkErrorClear();
  if (kind == ZPFONT_FILE_TRUETYPE) {
    if (zeroOk && zpUnicodeIsMark(zpFontCodeToUnicode(font, code))) *zeroOk = 1;
    return 0;
  }
  if (kind == ZPFONT_FILE_TYPE1C && font->differencesWithoutBase && (code < font->firstChar || code > font->lastChar))
    return defaultWidthOf(font);
  return 0;
}

float zpFontGetCodeWidthCached(ZPFont* font, int32_t code, int32_t unicode, int* missing, int* zeroOk) {
  if (!font || code < 0) return 0;
  if (zeroOk) *zeroOk = zeroWidthIsGenuine(font, code);
  if (code < 256 && font->widthCache[code] > 0) return font->widthCache[code];
  int miss = 0;
  float w = zpFontLookupWidth(font, code, &miss, zeroOk);
  if (!std::isfinite(w)) w = 0;
  if ((miss || w == 0) && unicode != 32 && zpFontCodeToUnicode(font, code) == 0xA0) {
    // A no-break space without a width of its own is as wide as the space.
    int32_t space = zpFontUnicodeToCode(font, 32, 1);
    dvkErrorClear();
    if (space >= 0 && space != code) w = zpFontGetCodeWidthCached(font, space, 32, &miss, nullptr);
  }
  if (code < 256 && !miss) font->widthCache[code] = w;
  if (missing) *missing = miss;
  return w;
}

float zpFontGetGlyphWidth(ZPFont* font, int32_t code, int* missing) {
  if (missing) *missing = 0;
  if (!font || code < 0) return 0;
  if (float known = zpFontKnownWidth(font, code)) return known;
  int zeroOk = 0;
  // The code's Unicode value matters only to a code without a width: the look-up asks for it then.
  float w = zpFontGetCodeWidthCached(font, code, -1, missing, &zeroOk);
  if (w != 0 || (zeroOk && code != ZPTEXT_BLANK)) return w;
  return defaultWidthOf(font);
}

