// Standard-font metrics and metric substitution: the built-in widths (zpstdmetrics_table.cpp,
// generated), the standard descriptor values, and where a font without Widths borrows its widths.
#include "fonts/zpstdmetrics.h"
#include <cstring>
#include <string>
#include "fonts/zpecnames.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zptype1.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/utils.h"

extern const ZPBuiltinMetrics kBuiltinMetrics[ZP_BUILTIN_METRICS_COUNT];
extern const char* const* const kBuiltinGlyphNames;
extern const int kBuiltinGlyphNameCount;
extern const ZPBuiltinCompositeRow kBuiltinComposites[ZP_BUILTIN_COMPOSITE_ROWS];

using namespace zpfont_detail;

const ZPBuiltinMetrics* zpBuiltinMetricsFind(const char* name) {
  if (!name) return nullptr;
  for (const ZPBuiltinMetrics& entry : kBuiltinMetrics)
    if (strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

const char* zpBuiltinMetricsNameOf(const ZPFontWidth* entries) {
  if (!entries) return nullptr;
  for (const ZPBuiltinMetrics& entry : kBuiltinMetrics)
    if (entry.entries == entries) return entry.name;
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

const ZPType1Composite* zpBuiltinCompositeFind(const char* fontName, const char* glyphName) {
  int32_t glyph = zpGlyphListIndex(glyphName);
  if (glyph < 0 || !fontName) return nullptr;
  for (const ZPBuiltinCompositeRow& row : kBuiltinComposites) {
    if (strcmp(row.name, fontName) != 0) continue;
    for (int32_t i = 0; i < row.count; i++)
      if (row.records[i].composite == glyph) return &row.records[i];
    return nullptr;
  }
  return nullptr;
}

namespace {

// A tidied name that says too little to pick a font by: two characters or fewer, or a bare style.
bool tooVagueToSearch(const char* tidied) {
  if (strlen(tidied) <= 2) return true;
  for (const char* word : {"Bold", "Italic", "BoldItalic", "Black"})
    if (dvkStricmp(tidied, word) == 0) return true;
  return false;
}

// Whether the bytes of wanted stand in text in their order (not necessarily side by side).
bool isSubsequence(const char* wanted, const char* text) {
  for (; *wanted; wanted++) {
    text = strchr(text, *wanted);
    if (!text) return false;
    text++;
  }
  return true;
}

bool isAscii(const char* text) {
  for (; *text; text++)
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  return true;
}

}  // namespace

ZPFont* zpSystemFontFindByName(ZPDoc* doc, const char* name, int exactOnly) {
  // An installed font becomes a font of a document: without one there is nothing to load it into.
  if (!doc || !name) return nullptr;
  // A Chinese or Japanese name stored in its local encoding is looked for by the name the
  // encoding-names table gives it.
  char working[100];
  char decoded[ZPFONTNAME_SIZE];
  const char* source = name;
  if (zpFontNameFromCJK(decoded, name, sizeof decoded)) {
    const char* known = zpECNamesFind(decoded);
    source = known ? known : decoded;
  }
  copyText(working, source, sizeof working);
  char wanted[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, wanted, working, nullptr, 1);
  if (tooVagueToSearch(wanted)) return nullptr;

  // Tidying a name only drops bytes of it (and keeps the order of its ASCII ones), so an entry
  // whose name lacks the bytes of an ASCII wanted in their order cannot hold it once tidied: most
  // entries are passed over without being tidied.
  const bool screen = isAscii(wanted);
  const ZPFontListFilter filter = zpGetFontListFilter();
  // Before the document's list is built, the font cache's names tell whether any entry could pass
  // that screen; when none can, the search finds nothing, and the list is not built for it (most
  // documents name standard fonts that nothing installed is called).
  int32_t named = 0;
  const char* names = screen ? zpSystemFontCachedNames(doc, filter, &named) : nullptr;
  if (names) {
    bool candidate = false;
    for (int32_t i = 0; i < named && !candidate; i++, names += strlen(names) + 1) candidate = isSubsequence(wanted, names);
    if (!candidate) return nullptr;
  }
  int32_t count = 0;
  ZPFontListEntry* list = zpSystemFontListGet(doc, &count, filter);
  if (!list || count <= 0) return nullptr;
  int32_t found = -1;
  size_t foundLength = 0;
  for (int32_t i = 0; i < count; i++) {
    if (screen && !isSubsequence(wanted, list[i].name)) continue;
    const char* have = zpFontListEntryTidiedName(&list[i]);
    if (!strstr(have, wanted)) continue;
    if (strcmp(have, wanted) == 0) {
      found = i;
      break;
    }
    size_t length = strlen(have);
    if (!exactOnly && (found < 0 || length < foundLength)) {
      found = i;
      foundLength = length;
    }
  }
  if (found < 0) return nullptr;
  // Loading reads the Subset Fonts preference: with it on the program is kept for the subsetter.
  return zpFontListLoadEntry(doc, list, found, 0);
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
  // An installed font lends its widths; a search that finds none (or cannot load it) goes on.
  auto borrow = [&](const char* wanted, int exactOnly) {
    ZPFont* installed = zpSystemFontFindByName(doc, wanted, exactOnly);
    if (!installed) {
      dvkErrorClear();
      return false;
    }
    zpFontCopyMetrics(font, installed);
    return true;
  };
  if (borrow(name, 1)) return 0;
  if (dvkStristr(name, "times")) {
    std::string variant = std::string("TimesNewRoman") + (strlen(name) > 5 ? name + 5 : "");
    if (borrow(variant.c_str(), 0) || borrow("TimesNewRoman", 1)) return 0;
  }
  if (zpBuiltinMetricsFind(name) && zpFontSetBuiltinMetrics(font, name) == 0) return 0;
  if (borrow(name, 0)) return 0;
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
  const char* name = zpFontDictProbeName(font->dict, "BaseFont");
  for (const Standard& s : kStandard) {
    if (name && strcmp(name, s.name) == 0) {
      font->descriptorFlags = s.flags;
      if (s.angle != 1) font->italicAngle = s.angle;
      break;
    }
  }
  font->missingWidth = 250;
}
