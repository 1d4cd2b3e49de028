// Metrics of the standard 14 fonts and the 35 URW base fonts and the accented-letter composites of
// the standard text fonts (built-in, generated from AFM data), the standard descriptor values, and
// the order in which a font without Widths borrows metrics.
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPFont;
struct ZPFontWidth;
struct ZPType1Composite;

enum {
  ZP_BUILTIN_METRICS_COUNT = 49,
  ZP_BUILTIN_NAME_SIZE = 80,
  ZP_BUILTIN_COMPOSITE_ROWS = 12,  // the standard text fonts, Courier to Times-Roman
};

// One built-in entry: codes firstChar to lastChar, one width entry per code (width 0: the code
// has no glyph in the font's encoding).
struct ZPBuiltinMetrics {
  const char* name;
  int32_t firstChar;
  int32_t lastChar;
  int32_t count;
  const ZPFontWidth* entries;
};

// The composite (accented) characters of one standard text font (zpstdmetrics_composite.cpp,
// generated).
struct ZPBuiltinCompositeRow {
  const char* name;
  int32_t count;
  const ZPType1Composite* records;
};

// Widths for a font without Widths (the search order of installed, Times, built-in and style
// fonts). 0 or the error code of the last step.
int zpFontMetricsFromSystem(ZPDoc* doc, ZPFont* font, const char* baseFontName);
// The standard font chosen by the name's style (Times, Courier or Helvetica); sets
// metricsSubstituted. 0 or the error code.
int zpFontUseStandardMetrics(ZPFont* font, const char* name);
// The built-in entry of exactly name: widths, range, kind bit 0, defaultWidth 250; 0, or
// DVK_ERR_DOES_NOT_EXIST when there is no such entry.
int zpFontSetBuiltinMetrics(ZPFont* font, const char* name);
void zpFontCopyMetrics(ZPFont* font, const ZPFont* source);
void zpFontSetStandardDescriptor(ZPFont* font);

const ZPBuiltinMetrics* zpBuiltinMetricsFind(const char* name);
const ZPFontWidth* zpBuiltinMetricsGetWidths(const char* name);
// The name of the built-in entry whose width table entries is, or null.
const char* zpBuiltinMetricsNameOf(const ZPFontWidth* entries);
// The integer part of the code's width; 0 when absent.
int32_t zpBuiltinMetricsGetWidth(const ZPBuiltinMetrics* entry, int32_t code);
// The glyph name of a built-in width entry's glyph index; NULL when out of range.
const char* zpBuiltinGlyphName(int32_t glyph);
// The accent composition of a glyph name in a standard text font (exact names); NULL when the
// font or the glyph has none.
const ZPType1Composite* zpBuiltinCompositeFind(const char* fontName, const char* glyphName);
// An installed font by name, as a font of the document: the entry whose tidied name equals the
// tidied name, else (exactOnly 0) the shortest one that contains it. NULL when none fits, the name
// is too short or only a style word, or the font cannot be loaded (its error recorded).
ZPFont* zpSystemFontFindByName(ZPDoc* doc, const char* name, int exactOnly);
