// Standard-font metrics: the built-in widths against published AFM values, the standard descriptor
// values, the choice of a standard font by style, and the repair of one-width Widths arrays.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "document/doc_testutil.h"
#include "fonts/font_testutil.h"
#include "fonts/zpfont.h"
#include "fonts/zpstdmetrics.h"
#include "pdf/zpfarray.h"
#include "runtime/dvkchainbuff.h"

namespace {

class StdMetrics : public MemDocTest {
 protected:
  ZPFont* record(const std::string& label, const std::string& text) {
    m.define(label, text);
    return zeroFontRecord(m.doc, m.dict(label));
  }
};

TEST_F(StdMetrics, BuiltinWidthsMatchTheAfmValues) {
  struct Case {
    const char* font;
    int code;
    int width;
    const char* glyph;
  } cases[] = {
      {"Courier", 32, 600, "space"},
      {"Courier-BoldOblique", 65, 600, "A"},
      {"Helvetica", 32, 278, "space"},
      {"Helvetica", 34, 355, "quotedbl"},
      {"Helvetica", 35, 556, "numbersign"},
      {"Helvetica", 65, 667, "A"},
      {"Helvetica", 39, 222, "quoteright"},
      {"Helvetica", 251, 611, "germandbls"},
      {"Helvetica-Bold", 65, 722, "A"},
      {"Helvetica-Oblique", 119, 722, "w"},
      {"Times-Roman", 65, 722, "A"},
      {"Times-Roman", 97, 444, "a"},
      {"Times-Bold", 97, 500, "a"},
      {"Times-Italic", 97, 500, "a"},
      {"Times-BoldItalic", 65, 667, "A"},
      {"Symbol", 32, 250, "space"},
      {"Symbol", 97, 631, "alpha"},
      {"ZapfDingbats", 33, 974, "a1"},
      {"NimbusSanL-Regu", 65, 667, "A"},
      {"StandardSymL", 97, 631, "alpha"},
  };
  for (const Case& c : cases) {
    const ZPBuiltinMetrics* entry = zpBuiltinMetricsFind(c.font);
    ASSERT_NE(entry, nullptr) << c.font;
    EXPECT_EQ(zpBuiltinMetricsGetWidth(entry, c.code), c.width) << c.font << " " << c.code;
    EXPECT_STREQ(zpBuiltinGlyphName(entry->entries[c.code - entry->firstChar].glyph), c.glyph)
        << c.font << " " << c.code;
  }
  // Codes without a glyph in the encoding, and codes out of range, have no width.
  const ZPBuiltinMetrics* helvetica = zpBuiltinMetricsFind("Helvetica");
  EXPECT_EQ(zpBuiltinMetricsGetWidth(helvetica, 127), 0);
  EXPECT_EQ(helvetica->entries[127 - 32].glyph, -1);
  EXPECT_EQ(zpBuiltinMetricsGetWidth(helvetica, 10), 0);
  EXPECT_EQ(zpBuiltinMetricsGetWidth(helvetica, 300), 0);
  EXPECT_EQ(zpBuiltinMetricsGetWidth(nullptr, 65), 0);
  EXPECT_EQ(zpBuiltinGlyphName(-1), nullptr);
  EXPECT_EQ(zpBuiltinGlyphName(1 << 20), nullptr);
}

TEST_F(StdMetrics, EveryEntryIsDenseOverItsRange) {
  const char* names[] = {"Courier", "Helvetica-BoldOblique", "Symbol", "Times-Roman", "ZapfDingbats",
                         "URWGothicL-Book", "Dingbats", "URWChanceryL-MediItal", "NimbusMonL-BoldObli"};
  for (const char* name : names) {
    const ZPBuiltinMetrics* entry = zpBuiltinMetricsFind(name);
    ASSERT_NE(entry, nullptr) << name;
    bool symbolic = !strcmp(name, "Symbol") || !strcmp(name, "ZapfDingbats") || !strcmp(name, "Dingbats");
    EXPECT_EQ(entry->firstChar, 32) << name;
    EXPECT_EQ(entry->lastChar, symbolic ? 254 : 251) << name;
    EXPECT_EQ(entry->count, symbolic ? 223 : 220) << name;
    for (int i = 0; i < entry->count; i++) EXPECT_EQ(entry->entries[i].code, 32 + i) << name;
  }
  EXPECT_EQ(zpBuiltinMetricsFind("helvetica"), nullptr);  // exact names only
  EXPECT_EQ(zpBuiltinMetricsFind(nullptr), nullptr);
  EXPECT_EQ(zpBuiltinMetricsGetWidths("Arial"), nullptr);
}

TEST_F(StdMetrics, StandardFontByStyle) {
  struct Case {
    const char* name;
    const char* standard;
  } cases[] = {
      {"Arial", "Helvetica"},
      {"Arial,Bold", "Helvetica-Bold"},
      {"Arial-ItalicMT", "Helvetica-Oblique"},
      {"Verdana-BoldItalic", "Helvetica-BoldOblique"},
      {"TimesNewRoman", "Times-Roman"},
      {"TimesNewRoman,BoldItalic", "Times-BoldItalic"},
      {"Times-Oblique", "Times-Italic"},
      {"CourierNewPS-BoldMT", "Courier-Bold"},
      {"", "Helvetica"},
  };
  int n = 0;
  for (const Case& c : cases) {
    ZPFont* font = record("f" + std::to_string(n++), "<< /Subtype /TrueType >>");
    ASSERT_EQ(zpFontUseStandardMetrics(font, c.name), 0) << c.name;
    EXPECT_EQ(font->widths, zpBuiltinMetricsGetWidths(c.standard)) << c.name;
    EXPECT_EQ(font->metricsSubstituted, 1) << c.name;
    EXPECT_TRUE(font->kind & ZPFONT_KIND_BUILTIN) << c.name;
  }
}

TEST_F(StdMetrics, BuiltinEntryOrError) {
  ZPFont* font = record("f", "<< /Subtype /Type1 /BaseFont /Symbol >>");
  ASSERT_EQ(zpFontMetricsFromSystem(m.doc, font, "Symbol"), 0);
  EXPECT_EQ(font->widths, zpBuiltinMetricsGetWidths("Symbol"));
  EXPECT_EQ(font->metricsSubstituted, 0);
  EXPECT_EQ(font->defaultWidth, 250);
  EXPECT_EQ(font->firstChar, 32);
  EXPECT_EQ(font->lastChar, 254);
  EXPECT_EQ(font->widthCount, 223);
  EXPECT_EQ(zpFontSetBuiltinMetrics(font, "NoSuchFont"), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_NE(strstr(dvkErrorGetMessage(), "Font 'NoSuchFont' description not found"), nullptr);
}

TEST_F(StdMetrics, StandardDescriptorValues) {
  struct Case {
    const char* name;
    uint32_t flags;
    int angle;
  } cases[] = {
      {"Courier", 35, 7},          {"Helvetica", 32, 7},        {"Times-Roman", 34, 7},
      {"Symbol", 4, 7},            {"Times-Bold", 0x40022, 7},  {"Helvetica-Bold", 0x40020, 7},
      {"Times-Italic", 0x62, -12}, {"Courier-Bold", 0x40023, 7}, {"Courier-BoldOblique", 0x40063, -12},
      {"Courier-Oblique", 0x63, -12}, {"Helvetica-BoldOblique", 0x40060, -12},
      {"Helvetica-Oblique", 0x60, -12}, {"Times-BoldItalic", 0x40062, 7}, {"ZapfDingbats", 4, 7},
      {"Unlisted", 99, 7},
  };
  int n = 0;
  for (const Case& c : cases) {
    ZPFont* font = record("f" + std::to_string(n++), std::string("<< /Subtype /Type1 /BaseFont /") + c.name + " >>");
    font->descriptorFlags = 99;
    font->italicAngle = 7;  // kept unless the table sets it
    zpFontSetStandardDescriptor(font);
    EXPECT_EQ(font->descriptorFlags, c.flags) << c.name;
    EXPECT_EQ(font->italicAngle, c.angle) << c.name;
    EXPECT_EQ(font->missingWidth, 250) << c.name;
  }
}

// Every reader places glyphs by the file's widths, one width for all codes too: reading keeps them
// and leaves the dictionary as it was.
TEST_F(StdMetrics, OneWidthForAllCodesIsKeptAsTheFileGivesIt) {
  std::string widths;
  for (int i = 0; i < 256; i++) widths += "500 ";
  ZPFont* font = record("f", "<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar 255 /Widths [" +
                                 widths + "] /Encoding << /Differences [65 /Q] >> >>");
  int noWidths = 0;
  ASSERT_EQ(zpFontLoadWidths(m.doc, font, &noWidths), 0);
  ZPArray* array = zpDictGet(font->dict, "Widths", ZPOBJ_ARRAY)->payload.array;
  EXPECT_EQ(zpObjGetInt(zpArrayGet(array, 32)), 500);
  EXPECT_EQ(zpObjGetInt(zpArrayGet(array, 65)), 500);
  int found = 0;
  EXPECT_EQ(zpFontGetTableWidth(font, 34, &found), 500);
  EXPECT_EQ(found, 1);

  // Varied widths, and fonts without a built-in entry, are kept as well.
  ZPFont* varied = record("v", "<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar 255 /Widths [" +
                                   widths + " ] >>");
  ZPObj wide;
  zpArraySet(zpDictGet(varied->dict, "Widths", ZPOBJ_ARRAY)->payload.array, 40, zpObjSetInt(600, &wide));
  ASSERT_EQ(zpFontLoadWidths(m.doc, varied, &noWidths), 0);
  EXPECT_EQ(zpFontGetTableWidth(varied, 32, nullptr), 500);
  ZPFont* other = record("o", "<< /Subtype /Type1 /BaseFont /Frutiger /FirstChar 0 /LastChar 255 /Widths [" +
                                  widths + "] >>");
  ASSERT_EQ(zpFontLoadWidths(m.doc, other, &noWidths), 0);
  EXPECT_EQ(zpFontGetTableWidth(other, 32, nullptr), 500);
}

TEST_F(StdMetrics, InstalledFontsAndCompositesNeedLaterParts) {
  EXPECT_EQ(zpSystemFontFindByName(m.doc, "Arial", 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
  EXPECT_EQ(zpBuiltinCompositeFind("Helvetica", "Aacute"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
}

}  // namespace
