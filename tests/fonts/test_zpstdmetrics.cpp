// Standard-font metrics: the built-in widths against published AFM values, the standard descriptor
// values, the choice of a standard font by style, and the repair of one-width Widths arrays.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "document/doc_testutil.h"
#include "fonts/font_testutil.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontwidths.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zpstdmetrics.h"
#include "fonts/zptype1.h"
#include "document/zpdoc_state.h"
#include "pdf/zpsettings.h"
#include "tool_testutil.h"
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

// The composite records are the AFM data of the accented letters: every record names its accented
// glyph, the base letter (dotlessi for the lower-case i) and the accent that make it up.
TEST_F(StdMetrics, CompositeRecordsOfTheStandardTextFonts) {
  const char* fonts[] = {"Courier",      "Courier-Bold",     "Courier-BoldOblique",   "Courier-Oblique",
                         "Helvetica",    "Helvetica-Bold",   "Helvetica-BoldOblique", "Helvetica-Oblique",
                         "Times-Bold",   "Times-BoldItalic", "Times-Italic",          "Times-Roman"};
  const char* accented[] = {"Aacute", "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde", "Ccedilla",
                            "Eacute", "Ecircumflex", "Edieresis", "Egrave", "Iacute", "Icircumflex",
                            "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex", "Odieresis", "Ograve",
                            "Otilde", "Scaron", "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute",
                            "Ydieresis", "Zcaron"};
  for (const char* font : fonts) {
    int found = 0;
    for (int lower = 0; lower < 2; lower++) {
      for (const char* capital : accented) {
        std::string name = capital;
        if (lower) name[0] = static_cast<char>(name[0] - 'A' + 'a');
        const ZPType1Composite* c = zpBuiltinCompositeFind(font, name.c_str());
        ASSERT_NE(c, nullptr) << font << " " << name;
        found++;
        EXPECT_EQ(c->composite, zpGlyphListIndex(name.c_str()));
        std::string base = name == "iacute" || name == "icircumflex" || name == "idieresis" || name == "igrave"
                               ? "dotlessi"
                               : name.substr(0, 1);
        EXPECT_STREQ(zpGlyphListGetName(c->base), base.c_str()) << font << " " << name;
        EXPECT_STREQ(zpGlyphListGetName(c->accent), name.c_str() + 1) << font << " " << name;
        EXPECT_EQ(c->baseX, 0);
        EXPECT_EQ(c->baseY, 0);
        // Accents sit above the letter, higher over capitals; the cedilla hangs below, unmoved.
        if (name.ends_with("cedilla")) EXPECT_EQ(c->accentY, 0) << font << " " << name;
        else if (!lower) EXPECT_GT(c->accentY, 100) << font << " " << name;
        else EXPECT_LT(c->accentY, 40) << font << " " << name;
      }
    }
    EXPECT_EQ(found, 58) << font;
  }
  // Values: the accent is centred over the letter by advance widths (Helvetica A 667, acute 333)
  // and raised to the top of the accented glyph's box.
  struct Case {
    const char* font;
    const char* glyph;
    int accentX, accentY;
  } cases[] = {{"Helvetica", "Aacute", 167, 199}, {"Courier", "Aacute", 0, 147},
               {"Helvetica", "iacute", -27, 0},   {"Times-Roman", "Ccedilla", 167, 0}};
  for (const Case& c : cases) {
    const ZPType1Composite* record = zpBuiltinCompositeFind(c.font, c.glyph);
    ASSERT_NE(record, nullptr) << c.font << " " << c.glyph;
    EXPECT_EQ(record->accentX, c.accentX) << c.font << " " << c.glyph;
    EXPECT_EQ(record->accentY, c.accentY) << c.font << " " << c.glyph;
  }
  // Exact font names; no rows for the symbol fonts; no records for plain or unknown glyphs.
  EXPECT_EQ(zpBuiltinCompositeFind("helvetica", "Aacute"), nullptr);
  EXPECT_EQ(zpBuiltinCompositeFind("Symbol", "Aacute"), nullptr);
  EXPECT_EQ(zpBuiltinCompositeFind("NimbusSanL-Regu", "Aacute"), nullptr);
  EXPECT_EQ(zpBuiltinCompositeFind("Helvetica", "A"), nullptr);
  EXPECT_EQ(zpBuiltinCompositeFind("Helvetica", "Lslash"), nullptr);
  EXPECT_EQ(zpBuiltinCompositeFind("Helvetica", "noSuchGlyph"), nullptr);
  EXPECT_EQ(zpBuiltinCompositeFind("Helvetica", nullptr), nullptr);
  EXPECT_EQ(zpBuiltinCompositeFind(nullptr, "Aacute"), nullptr);
}

TEST(StdMetricsTables, CommittedCompositeTableIsWhatTheGeneratorWrites) {
  TempDir dir;
  std::string out = dir.path + "/zpstdmetrics_composite.cpp";
  std::string root = taveloTestDir() + "/..";
  ToolRun run = ::run("/usr/bin/python3 " + q(root + "/tools/gen_composite_table.py") + " " + q(out));
  ASSERT_EQ(run.status, 0) << run.out;
  std::string written = readFile(out);
  ASSERT_FALSE(written.empty());
  EXPECT_TRUE(written == readFile(root + "/fonts/zpstdmetrics_composite.cpp"))
      << "fonts/zpstdmetrics_composite.cpp is stale: run tools/gen_composite_table.py";
}

// An installed list of entries whose fonts the document holds already, each with a width table of
// its own, so that a test sees which entry lent its widths.
class InstalledMetrics : public StdMetrics {
 protected:
  struct Installed {
    const char* name;
    const char* family;
  };
  std::vector<ZPFont*> fonts;
  std::vector<std::vector<ZPFontWidth>> widths;

  void install(std::initializer_list<Installed> entries) {
    int32_t n = static_cast<int32_t>(entries.size());
    ZPFontListEntry* list = zpFontListCreate(n);
    ASSERT_NE(list, nullptr);
    widths.assign(entries.size(), {});
    int32_t i = 0;
    for (const Installed& e : entries) {
      ASSERT_EQ(zpFontListSetEntry(list, i, e.name, "/no/such/file.ttf", e.family, "Regular", 0, 0), 0);
      ZPFont* font = zeroFontRecord(m.doc, nullptr);
      widths[i] = {{32, 100.0f + i, -1}, {33, 200.0f + i, -1}};
      font->widths = widths[i].data();
      font->widthCount = 2;
      font->firstChar = 32;
      font->lastChar = 33;
      font->defaultWidth = 7;
      list[i].font = font;
      fonts.push_back(font);
      i++;
    }
    zpDocSetFontList2(m.doc, list, n, 1);
  }
  // The metrics a font named name finds without Widths: the index of the installed font that lent
  // them, -1 for built-in ones (builtin then names the entry).
  int metricsOf(const char* name, const char** builtin) {
    ZPFont* font = record(std::string("f") + std::to_string(next++), "<< /Subtype /TrueType >>");
    EXPECT_EQ(zpFontMetricsFromSystem(m.doc, font, name), 0) << name;
    *builtin = nullptr;
    for (size_t i = 0; i < fonts.size(); i++)
      if (font->widths == fonts[i]->widths) {
        EXPECT_EQ(font->widthCount, 2);
        EXPECT_EQ(font->defaultWidth, 7);
        return static_cast<int>(i);
      }
    for (const char* standard : {"Helvetica", "Helvetica-Bold", "Times-Roman", "Times-Bold", "Courier"})
      if (font->widths == zpBuiltinMetricsGetWidths(standard)) *builtin = standard;
    return -1;
  }
  int next = 0;
};

TEST_F(InstalledMetrics, EqualNameElseShortestContainingName) {
  install({{"Frutiger LT Std Bold", "Frutiger LT Std"},
           {"Frutiger LT Std Roman", "Frutiger LT Std"},
           {"Frutiger", "Frutiger"},
           {"Optima Bold", "Optima"},
           {"Optima Roman", "Optima"},
           {"Arial Bold MT", "Arial"},
           {"Univers Bold", "Univers"},
           {"Univers Demi", "Univers"}});
  struct Case {
    const char* name;
    int exactOnly;
    int entry;  // -1: none
  } cases[] = {
      {"Frutiger", 1, 2},          // equal beats the earlier, longer names
      {"Frutiger", 0, 2},
      {"FrutigerLTStd", 1, -1},    // contained only
      {"FrutigerLTStd", 0, 0},     // the shortest containing name: ...Bold before ...Roman
      {"Optima", 0, 3},
      {"Univers", 0, 6},           // the first of equally short names
      {"ABCDEF+Optima-Roman", 1, 4},  // tidied: subset tag and punctuation go
      {"Arial,BoldMT", 1, 5},      // the MT marker goes on both sides: ArialBold
      {"ArialBold", 1, 5},
      {"Fr", 0, -1},               // two characters say too little
      {"Bold", 0, -1},             // as does a bare style word, in any case
      {"BOLDITALIC", 0, -1},
      {"Black", 0, -1},
      {"Helvetica", 0, -1},
  };
  for (const Case& c : cases) {
    ZPFont* found = zpSystemFontFindByName(m.doc, c.name, c.exactOnly);
    EXPECT_EQ(found, c.entry < 0 ? nullptr : fonts[c.entry]) << c.name << " " << c.exactOnly;
  }
  EXPECT_EQ(zpSystemFontFindByName(nullptr, "Frutiger", 0), nullptr);
  EXPECT_EQ(zpSystemFontFindByName(m.doc, nullptr, 0), nullptr);
}

// The borrowing order: Symbol, an installed font of the name, a TimesNewRoman variant, the built-in
// entry, the closest installed font, a standard font by style.
TEST_F(InstalledMetrics, SearchOrderOfAFontWithoutWidths) {
  install({{"Helvetica Neue", "Helvetica Neue"},
           {"Times New Roman Bold", "Times New Roman"},
           {"Times New Roman", "Times New Roman"},
           {"Frutiger Roman", "Frutiger"},
           {"Symbol Sans", "Symbol Sans"}});
  struct Case {
    const char* name;
    int entry;
    const char* builtin;
  } cases[] = {
      {"Symbol", -1, nullptr},               // the built-in Symbol entry comes first
      {"HelveticaNeue", 0, nullptr},         // installed, same name
      {"Helvetica", -1, "Helvetica"},        // the built-in entry before the closest installed font
      {"Times,Bold", 1, nullptr},            // TimesNewRoman + ",Bold"
      {"Times-Roman", 2, nullptr},           // TimesNewRoman + "-Roman" fits nothing: TimesNewRoman
      {"Frutiger", 3, nullptr},              // the closest installed font
      {"Arial,Bold", -1, "Helvetica-Bold"},  // none: a standard font by style
  };
  for (const Case& c : cases) {
    const char* builtin = nullptr;
    EXPECT_EQ(metricsOf(c.name, &builtin), c.entry) << c.name;
    if (c.builtin) {
      EXPECT_STREQ(builtin, c.builtin) << c.name;
    }
  }
  ZPFont* symbol = record("sym", "<< /Subtype /Type1 >>");
  ASSERT_EQ(zpFontMetricsFromSystem(m.doc, symbol, "Symbol"), 0);
  EXPECT_EQ(symbol->widths, zpBuiltinMetricsGetWidths("Symbol"));
}

// A local (GB2312) name stands for the installed font the encoding-names table gives it.
TEST_F(InstalledMetrics, LocalNameFindsItsInstalledFont) {
  TempDir dir;
  writeFile(dir.file("ecnames.txt"), "SimSun:\xE5\xAE\x8B\xE4\xBD\x93\n");
  ASSERT_EQ(zpSetCMapFolder(dir.path.c_str()), 0);
  install({{"SimSun", "SimSun"}, {"SimHei", "SimHei"}});
  EXPECT_EQ(zpSystemFontFindByName(m.doc, "\xCB\xCE\xCC\xE5", 1), fonts[0]);  // 宋体
  EXPECT_EQ(zpSystemFontFindByName(m.doc, "\xBA\xDA\xCC\xE5", 1), nullptr);   // 黑体: not in the table
}

// An installed font that is not loaded yet is loaded from its file (a Type 0 font of the document);
// its widths, keyed by Unicode value, become the simple font's widths.
TEST_F(StdMetrics, InstalledFontFileLendsItsWidths) {
  const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  if (!exists(path)) GTEST_SKIP() << "fonts-liberation2 is needed";
  ZPFontListEntry* list = zpFontListCreate(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(zpFontListSetEntry(list, 0, "Liberation Sans", path, "Liberation Sans", "Regular", 0, 0), 0);
  zpDocSetFontList2(m.doc, list, 1, 1);
  m.define("f", "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /Encoding /WinAnsiEncoding >>");
  ZPFont* font = zpFontLoadFromDict(m.doc, m.dict("f"), nullptr);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  ZPFont* installed = list[0].font;
  ASSERT_NE(installed, nullptr);
  ASSERT_NE(installed->cidWidths, nullptr);
  EXPECT_EQ(font->cidWidths, installed->cidWidths);
  EXPECT_EQ(font->widthsByUnicode, 1);
  EXPECT_EQ(font->metricsSubstituted, 0);
  // Liberation Sans: "A" 1366 of 2048 units, the space 569 (277.8, written as 278), "i" 455, the
  // euro (WinAnsi 0x80) 1139.
  struct Case {
    int32_t code;
    float width;
  } cases[] = {{'A', 667}, {' ', 278}, {'i', 222}, {0x80, 556}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(zpFontLookupWidth(font, c.code, nullptr, nullptr), c.width) << c.code;
  // The next search finds the loaded font.
  EXPECT_EQ(zpSystemFontFindByName(m.doc, "Liberation Sans", 1), installed);
}

// A standard font whose Differences rename codes takes each code's width from the glyph it names
// there, whichever metrics lend the widths: other readers place the glyphs by those, and a run
// written again with kerns for a wrong width moves everything after the glyph.
TEST_F(StdMetrics, DifferencesNameTheGlyphOfEachWidth) {
  m.define("f", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman "
                "/Encoding << /Type /Encoding /Differences [232 /egrave /eacute] >> >>");
  ZPFont* font = zpFontLoadFromDict(m.doc, m.dict("f"), nullptr);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  const float e = zpFontLookupWidth(font, 'e', nullptr, nullptr);
  EXPECT_NEAR(e, 444, 1);
  EXPECT_FLOAT_EQ(zpFontLookupWidth(font, 232, nullptr, nullptr), e);  // egrave, not StandardEncoding's Lslash
  EXPECT_FLOAT_EQ(zpFontLookupWidth(font, 233, nullptr, nullptr), e);  // eacute, not lslash
}

}  // namespace
