// The searches' style codes, generic names and renaming, and the CJK fallback program of CID fonts
// that are not embedded with the CIDToGIDMap that reaches its glyphs.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

class FontSearch : public MemDocTest {
 protected:
  // The built-in fonts belong to m.doc and are released here, while the document still exists. The
  // member m is destroyed only after TearDown.
  void TearDown() override { zpDocFreeBuiltinFonts(m.doc); }
  // Stores the text as an object under the label, then loads a font from it. The check is EXPECT
  // because ASSERT cannot be used in a function that returns a value, so callers test the result
  // for null.
  ZPFont* font(const std::string& label, const std::string& text) {
    m.define(label, text);
    ZPFont* loaded = zpFontLoadFromDict(m.doc, m.dict(label), nullptr);
    EXPECT_NE(loaded, nullptr) << text << ": " << dvkErrorGetMessage();
    return loaded;
  }
  // A Type 0 font without a program on a predefined CMap.
  ZPFont* cidFont(const std::string& label, const std::string& name, const std::string& encoding,
                  const std::string& ordering, int flags) {
    // Three linked objects are made from one label: the descriptor "d", the descendant font "c"
    // and the Type 0 font itself. Each call in a test needs a new label so that they do not
    // replace each other. The descriptor names no font file, which is what makes a fallback
    // necessary.
    m.define(label + "d", "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
                              " /FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 >>");
    m.define(label + "c", "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + name +
                              " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering +
                              ") /Supplement 2 >> /FontDescriptor @" + label + "d /DW 1000 >>");
    return font(label, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /" + encoding +
                           " /DescendantFonts [@" + label + "c] >>");
  }
};

TEST_F(FontSearch, StyleCodesAndTheirNames) {
  struct Case {
    const char* name;
    int32_t style;
  };
  // The code is a sum: 1 for bold and 2 for italic, so bold italic is 3. Oblique counts as italic,
  // and a name without a style word gives 0.
  const Case cases[] = {{"Arial", 0}, {"Arial-Bold", 1}, {"Arial-Italic", 2}, {"Arial-BoldItalic", 3},
                        {"Times-BoldOblique", 3}, {"Garamond", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(zpFontGetStyleCode(c.name, nullptr), c.style) << c.name;
    // Asks for all four codes, so a name must match its own style and refuse the other three.
    // "Arial-BoldItalic" is neither bold only nor italic only.
    for (int32_t style = 0; style < 4; style++)
      EXPECT_EQ(zpFontHasStyle(c.name, nullptr, style), style == c.style ? 1 : 0) << c.name << " " << style;
  }
  EXPECT_EQ(zpFontIsBoldOnly("Arial-Bold", nullptr), 1);
  EXPECT_EQ(zpFontIsItalicOnly("Arial-BoldItalic", nullptr), 0);
  EXPECT_EQ(zpFontIsBoldItalic("Arial-BoldItalic", nullptr), 1);
  const char* names[] = {"Normal", "Bold", "Italic", "Bold Italic", "Unknown"};
  // Code 4 lies one past the last style and must give "Unknown", as -1 does below.
  for (int32_t style = 0; style < 5; style++) EXPECT_STREQ(zpFontStyleName(style), names[style]);
  EXPECT_STREQ(zpFontStyleName(-1), "Unknown");
  EXPECT_TRUE(zpFontStyleIsBold(3) && zpFontStyleIsBold(1) && !zpFontStyleIsBold(2));
  EXPECT_TRUE(zpFontStyleIsItalic(3) && zpFontStyleIsItalic(2) && !zpFontStyleIsItalic(1));
  // Without a name the font's own name is read.
  ZPFont* bold = font("bold", "<< /Type /Font /Subtype /TrueType /BaseFont /Quorvalic-Bold >>");
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(zpFontGetStyleCode(nullptr, bold), 1);
}

TEST_F(FontSearch, GenericNamesFollowTheNameAndTheDescriptor) {
  struct Case {
    const char* baseFont;
    int flags;
    const char* generic;
  };
  // In the flags, 1 is FixedPitch, 2 Serif and 64 Italic. Quorvalic says nothing by its name, so
  // the flags decide: 34 = 32 + 2 gives Times, and 35 = 32 + 2 + 1 gives Courier because
  // FixedPitch goes before Serif. DroidMono has no FixedPitch flag and gets Courier by its name.
  const Case cases[] = {
      {"DroidMono", 32, "Courier"},
      {"OpenSans-Bold", 32, "ArialBold"},
      {"NotoSerif-Italic", 32 + 64, "TimesNewRomanItalic"},
      {"Quorvalic", 34, "TimesNewRoman"},
      {"Quorvalic", 32, "Arial"},
      {"Quorvalic", 35, "Courier"},  // Serif and FixedPitch
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string label = "f" + std::to_string(n++);
    // The angle is written only with the Italic flag, so the two entries of the descriptor agree.
    m.define(label + "d", "<< /Type /FontDescriptor /FontName /" + std::string(c.baseFont) + " /Flags " +
                              std::to_string(c.flags) + (c.flags & 64 ? " /ItalicAngle -12" : "") + " >>");
    ZPFont* f = font(label, "<< /Type /Font /Subtype /TrueType /BaseFont /" + std::string(c.baseFont) +
                                " /FontDescriptor @" + label + "d >>");
    ASSERT_NE(f, nullptr);
    char out[64];
    EXPECT_STREQ(zpFontGenericName(f, nullptr, out), c.generic) << c.baseFont;
  }
  // Filled beforehand, so the empty result has to come from the call. Without a font the answer is
  // empty even though a name is given.
  char out[64] = "x";
  EXPECT_STREQ(zpFontGenericName(nullptr, "Arial", out), "");
}

TEST(FontSearchNames, RenamingTakesTheFamiliesOfTheMachine) {
  struct Case {
    const char* name;
    int helvetica;
    int all;
    const char* renamed;  // empty: none
  };
  // With helvetica 0 a Helvetica name is left alone. The third value widens the renaming: with 1,
  // "HelveticaNeueLight" loses Neue as well and gives "ArialLight"; with 0 it gives
  // "ArialNeueLight", and CourierStd is not renamed.
  const Case cases[] = {
      {"TimesRomanBold", 1, 1, "TimesNewRomanBold"}, {"TimesItalic", 1, 1, "TimesNewRomanItalic"},
      {"CourierStd", 1, 1, "CourierNewStd"},         {"CourierStd", 1, 0, ""},
      {"HelveticaNeueLight", 1, 1, "ArialLight"},    {"HelveticaNeueLight", 1, 0, "ArialNeueLight"},
      {"HelveticaBold", 0, 1, ""},                   {"Garamond", 1, 1, ""},
  };
  for (const Case& c : cases) {
    char out[128] = "";
    int renamed = zpFontSubstituteRename(c.name, c.helvetica, c.all, out, sizeof out);
    EXPECT_EQ(renamed, *c.renamed ? 1 : 0) << c.name;
    // out is compared only after a rename. The cases with an empty expected name check the return
    // value alone.
    if (renamed) {
      EXPECT_STREQ(out, c.renamed) << c.name;
    }
  }
}

// The list searches over entries whose fonts are loaded: the tidied names must be equal; a
// candidate that cannot show the character is passed over; the editor's own fonts only when asked.
TEST_F(FontSearch, ListSearchesCompareTidiedNamesAndCheckTheCharacter) {
  // The Arial font has no embedded program, so whether it can show a character depends on an
  // installed font. Without one the test is skipped, not failed.
  if (!exists("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")) GTEST_SKIP() << "no Liberation fonts";
  ZPFont* arial = font("arial", "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding >>");
  ASSERT_NE(arial, nullptr);
  std::vector<ZPFontListEntry> list(2);
  // Zeroing leaves entry 0 with a name but no font, so only entry 1 has a loaded font to offer.
  for (ZPFontListEntry& e : list) memset(&e, 0, sizeof e);
  strcpy(list[0].name, "Times-Roman");
  strcpy(list[1].name, "Arial,Bold");
  list[1].font = arial;
  int direct = 0;
  EXPECT_EQ(zpFontListFindCharFont(m.doc, list.data(), 2, "Courier", u'A', 0, &direct), nullptr);
  EXPECT_EQ(zpFontListFindCharFont(m.doc, list.data(), 2, "Arial,Bold", u'A', 0, &direct), arial);
  EXPECT_EQ(direct, 1);
  // The name matches, but the font cannot show this character, so the character search returns
  // nothing.
  EXPECT_EQ(zpFontListFindCharFont(m.doc, list.data(), 2, "Arial,Bold", u'\u4E2D', 0, &direct), nullptr);
  // Not one of the editor's fonts.
  EXPECT_EQ(zpFontListFindCharFont(m.doc, list.data(), 2, "Arial,Bold", u'A', 1, &direct), nullptr);
  int allShown = 0;
  EXPECT_EQ(zpFontListFindTextFont(m.doc, list.data(), 2, "Arial,Bold", u"Arial", 0, &allShown), arial);
  EXPECT_EQ(allShown, 1);
  // The text search is less strict than the character search: it still returns the font of that
  // name when a character is missing, and reports this by setting allShown to 0.
  EXPECT_EQ(zpFontListFindTextFont(m.doc, list.data(), 2, "Arial,Bold", u"A\u4E2D", 0, &allShown), arial);
  EXPECT_EQ(allShown, 0);
}

class CjkFallback : public FontSearch {
 protected:
  // The cases need both the serif and the sans collection, so one missing file skips them all. The
  // base SetUp runs first because TearDown uses the document even after a skip.
  void SetUp() override {
    FontSearch::SetUp();
    for (const char* file : {"NotoSerifCJK-Regular.ttc", "NotoSansCJK-Regular.ttc"})
      if (!exists(std::string("/usr/share/fonts/opentype/noto/") + file)) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  }
};

// The collection chooses the face's language, the name and the Serif flag its class; every
// character of the text reaches the glyph the face's cmap gives it.
TEST_F(CjkFallback, TheCollectionChoosesTheFaceAndItsGlyphs) {
  struct Case {
    const char* name;
    const char* encoding;
    const char* ordering;
    int flags;
    const char16_t* text;
    const char* file;
  };
  // Flag 2 is Serif, so 6 = 4 + 2 and 2 choose the serif file, while 4 alone chooses the sans one.
  // QuxGothic-W5 has 6 as well but gets the sans file: Gothic in the name outweighs the flag.
  const Case cases[] = {
      {"Quxoria-W3", "UniJIS-UCS2-H", "Japan1", 6, u"日本語のテキスト", "NotoSerifCJK-Regular.ttc"},
      {"QuxGothic-W5", "UniJIS-UCS2-H", "Japan1", 6, u"東京", "NotoSansCJK-Regular.ttc"},
      {"Zembrat-Light", "UniGB-UCS2-H", "GB1", 4, u"中文文本", "NotoSansCJK-Regular.ttc"},
      {"Pelucid-Book", "UniCNS-UCS2-H", "CNS1", 2, u"繁體中文", "NotoSerifCJK-Regular.ttc"},
      {"Vintorb-Medium", "UniKS-UCS2-H", "Korea1", 4, u"한국어", "NotoSansCJK-Regular.ttc"},
  };
  int n = 0;
  for (const Case& c : cases) {
    ZPFont* f = cidFont("c" + std::to_string(n++), c.name, c.encoding, c.ordering, c.flags);
    ASSERT_NE(f, nullptr);
    ZPRawFont* raw = zpFontGetRawFont(f, "");
    ASSERT_NE(raw, nullptr) << c.name << ": " << dvkErrorGetMessage();
    // The program is marked as borrowed, since it comes from an installed file and not from the
    // PDF font.
    EXPECT_EQ(raw->borrowed, 1u);
    ASSERT_NE(f->fontFilePath, nullptr);
    EXPECT_STREQ(strrchr(f->fontFilePath, '/') + 1, c.file) << c.name;
    ASSERT_NE(f->cidToGid, nullptr) << c.name;
    FT_Face face = zpFTGetFontFace(m.doc, f);
    ASSERT_NE(face, nullptr);
    // Selecting the Unicode charmap changes the face that the font goes on using, so the current
    // one is kept and put back after the loop.
    FT_CharMap current = face->charmap;
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    for (const char16_t* p = c.text; *p; p++) {
      uint32_t cid = 0;
      // The encodings are UCS2 CMaps, so a UTF-16 unit of the text serves directly as the
      // character code. The CMap turns it into a CID of the collection.
      ASSERT_EQ(zpCMapLookup(f->encodingCMap, f, &cid, 1, *p), 1);
      // Must hold before cidToGid is indexed below, so it ends the test instead of reading past
      // the array.
      ASSERT_LT(cid, static_cast<uint32_t>(f->cidToGidCount)) << c.name;
      FT_UInt gid = FT_Get_Char_Index(face, *p);
      // Glyph 0 is the missing glyph. Without this check, two wrong zeros would count as a match
      // in the next line.
      EXPECT_NE(gid, 0u);
      // The two ways to a glyph must meet: from character to CID to cidToGid, and from character
      // through the face's own Unicode cmap.
      EXPECT_EQ(f->cidToGid[cid], gid) << c.name << " U+" << std::hex << static_cast<int>(*p);
    }
    FT_Set_Charmap(face, current);
  }
}

TEST_F(CjkFallback, OneFilePerDocumentAndNoneWithoutSystemFonts) {
  ZPFont* a = cidFont("a", "Quxoria-W3", "UniJIS-UCS2-H", "Japan1", 6);
  ZPFont* b = cidFont("b", "Quxoria-W5", "UniJIS-UCS2-H", "Japan1", 6);
  ASSERT_TRUE(a && b);
  ZPRawFont* first = zpFontGetCJKFallback(m.doc, a, 0);
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  // The fonts differ in name but share collection and flags, so the second request gets the
  // program already loaded for this document.
  EXPECT_EQ(zpFontGetCJKFallback(m.doc, b, 0), first);
  // A size limit below the collection's size passes it over.
  ZPFont* c = cidFont("c", "Quxoria-W7", "UniJIS-UCS2-H", "Japan1", 6);
  // The limit is in bytes and applies even though the same file was already loaded for a and b. 0,
  // as used above, sets no limit.
  EXPECT_EQ(zpFontGetCJKFallback(m.doc, c, 1024), nullptr);
  zpSetNoSystemFonts(1);
  EXPECT_EQ(zpFontGetCJKFallback(m.doc, c, 0), nullptr);
  // The setting is not tied to a document, so it is put back for the tests that run later in the
  // same process.
  zpSetNoSystemFonts(0);
  EXPECT_STREQ(zpDocGetCJKDefaultFontName(m.doc), "SimSun");
}

}  // namespace
