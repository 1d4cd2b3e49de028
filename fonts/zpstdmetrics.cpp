// Standard-font metrics and metric substitution: the built-in widths (zpstdmetrics_table.cpp,
// generated), the standard descriptor values, and where a font without Widths borrows its widths.
#include "fonts/zpstdmetrics.h"
#include <cstring>
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/utils.h"

extern const ZPBuiltinMetrics kBuiltinMetrics[ZP_BUILTIN_METRICS_COUNT];
extern const char* const* const kBuiltinGlyphNames;
extern const int kBuiltinGlyphNameCount;

using namespace zpfont_detail;

const ZPBuiltinMetrics* zpBuiltinMetricsFind(const char* name) {
  if (!name) return nullptr;
  for (const ZPBuiltinMetrics& entry : kBuiltinMetrics)
    if (strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

const ZPFontWidth* zpBuiltinMetricsGetWidths(const char* name) {
  const ZPBuiltinMetrics* entry = zpBuiltinMetricsFind(name);
  return entry ? entry->entries : nullptr;
}

int32_t zpBuiltinMetricsGetWidth(const ZPBuiltinMetrics* entry, int32_t code) {
  if (!entry || code < entry->firstChar || code > entry->lastChar) return 0;
  return static_cast<int32_t>(entry->entries[code - entry->firstChar].width);
}

const char* zpBuiltinGlyphName(int32_t glyph) {
  return glyph >= 0 && glyph < kBuiltinGlyphNameCount ? kBuiltinGlyphNames[glyph] : nullptr;
}

const void* zpBuiltinCompositeFind(const char* /*fontName*/, const char* /*glyphName*/) {
  dvkErrorNotInVersion("zpBuiltinCompositeFind");
  return nullptr;
}

ZPFont* zpSystemFontFindByName(ZPDoc* /*doc*/, const char* /*name*/, int /*exactOnly*/) {
  // Needs the installed-font list.
  dvkErrorNotInVersion("zpSystemFontFindByName");
  return nullptr;
}

int zpFontSetBuiltinMetrics(ZPFont* font, const char* name) {
  const ZPBuiltinMetrics* entry = zpBuiltinMetricsFind(name);
  if (!entry) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, zpGStrTr("Font '%s' description not found"), name ? name : "");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  if (!font) return DVK_ERR_INVALID_ARG;
  font->widths = entry->entries;
  font->widthCount = static_cast<uint16_t>(entry->count);
  font->firstChar = static_cast<uint16_t>(entry->firstChar);
  font->lastChar = static_cast<uint16_t>(entry->lastChar);
  font->kind |= ZPFONT_KIND_BUILTIN;
  font->defaultWidth = 250;
  return 0;
}

int zpFontUseStandardMetrics(ZPFont* font, const char* name) {
  if (!font) return DVK_ERR_INVALID_ARG;
  const char* text = name ? name : "";
  int italic = zpFontIsItalic(font, &font->descriptorFlags, text);
  int bold = zpFontIsBold(font, &font->descriptorFlags, text);
  static const char* const kTimes[4] = {"Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic"};
  static const char* const kCourier[4] = {"Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique"};
  static const char* const kHelvetica[4] = {"Helvetica", "Helvetica-Oblique", "Helvetica-Bold",
                                            "Helvetica-BoldOblique"};
  const char* const* family = strstr(text, "Times") ? kTimes : strstr(text, "Courier") ? kCourier : kHelvetica;
  int status = zpFontSetBuiltinMetrics(font, family[(bold ? 2 : 0) + (italic ? 1 : 0)]);
  if (status != 0) return status;
  font->metricsSubstituted = 1;
  return 0;
}

void zpFontCopyMetrics(ZPFont* font, const ZPFont* source) {
  if (!font || !source) return;
  if (source->widths) {
    font->widths = source->widths;
    font->widthCount = source->widthCount;
    font->firstChar = source->firstChar;
    font->lastChar = source->lastChar;
    font->defaultWidth = source->defaultWidth;
  } else if (source->cidWidths) {
    font->dw2[0] = source->dw2[0];
    font->dw2[1] = source->dw2[1];
    font->cidWidths = source->cidWidths;
    font->cidWidthCount = source->cidWidthCount;
    font->widthsByUnicode = 1;
  }
}

int zpFontMetricsFromSystem(ZPDoc* doc, ZPFont* font, const char* baseFontName) {
  if (!font) return DVK_ERR_INVALID_ARG;
  const char* name = baseFontName ? baseFontName : "";
  if (strcmp(name, "Symbol") == 0 && zpFontSetBuiltinMetrics(font, "Symbol") == 0) return 0;
  // Installed fonts come first where there are any; without an installed-font list the search
  // goes on with the built-in metrics.
  if (ZPFont* installed = zpSystemFontFindByName(doc, name, 1)) {
    zpFontCopyMetrics(font, installed);
    return 0;
  }
  dvkErrorClear();
  if (zpBuiltinMetricsFind(name) && zpFontSetBuiltinMetrics(font, name) == 0) return 0;
  if (ZPFont* closest = zpSystemFontFindByName(doc, name, 0)) {
    zpFontCopyMetrics(font, closest);
    return 0;
  }
  dvkErrorClear();
  return zpFontUseStandardMetrics(font, name);
}

void zpFontSetStandardDescriptor(ZPFont* font) {
  if (!font) return;
  struct Standard {
    const char* name;
    uint32_t flags;
    int16_t angle;  // 1: unchanged
  };
  static const Standard kStandard[] = {
      {"Courier", 35, 1},
      {"Helvetica", 32, 1},
      {"Times-Roman", 34, 1},
      {"Symbol", 4, 1},
      {"Times-Bold", 0x40022, 1},
      {"Helvetica-Bold", 0x40020, 1},
      {"Times-Italic", 0x62, -12},
      {"Courier-Bold", 0x40023, 1},
      {"Courier-BoldOblique", 0x40063, -12},
      {"Courier-Oblique", 0x63, -12},
      {"Helvetica-BoldOblique", 0x40060, -12},
      {"Helvetica-Oblique", 0x60, -12},
      {"Times-BoldItalic", 0x40062, 1},
      {"ZapfDingbats", 4, 1},
  };
  const char* name = probeName(font->dict, "BaseFont");
  for (const Standard& s : kStandard) {
    if (name && strcmp(name, s.name) == 0) {
      font->descriptorFlags = s.flags;
      if (s.angle != 1) font->italicAngle = s.angle;
      break;
    }
  }
  font->missingWidth = 250;
}
