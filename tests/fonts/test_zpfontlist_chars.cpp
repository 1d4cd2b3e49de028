// The characters fonts can show: TrueType cmaps (judged against FreeType on a Debian font), the
// symbol area, Type 3 glyph procedures, several fonts at once; glyph names and name prefixes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "content/content_testutil.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zprawfont.h"
#include "ftface_testutil.h"

using namespace ftfacetest;

namespace {

// Code 65 maps to /sq, which has a procedure in object 9, and code 66 to /missing, which has none.
// The gap is deliberate: a code can have a name and still nothing to draw.
const std::string kType3 =
    "<< /Type /Font /Subtype /Type3 /Name /T3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
    "/CharProcs << /sq 9 0 R >> /Encoding << /Type /Encoding /Differences [65 /sq /missing] >> /FirstChar 65 "
    "/LastChar 66 /Widths [1000 1000] >>";

class FontChars : public ContentFileTest {
 protected:
  // A page showing /F1 (objects 5 to 7, a TrueType font over program) and /F2 (object 8, the Type 3
  // font); the document's fonts by name.
  void load(const std::string& program, int flags = 32, const std::string& encoding = "/Encoding /WinAnsiEncoding") {
    // The order of these objects fixes their numbers: the TrueType font takes 5 to 7, the Type 3
    // font becomes 8 and its glyph procedure 9. The page resources and kType3 refer to 8 and 9 by
    // number.
    std::vector<std::string> objects = trueTypeFont(program, encoding, flags);
    objects.push_back(kType3);
    objects.push_back(stream("", "1000 0 0 0 750 750 d1 0 0 750 750 re f"));
    ASSERT_NE(loadContent("BT /F1 12 Tf (A) Tj /F2 12 Tf (A) Tj ET", "0 0 600 800",
                          "<< /Font << /F1 5 0 R /F2 8 0 R >> >>", objects),
              nullptr);
    int32_t count = 0;
    ZPFontListEntry* list = zpDocGetFontList(doc, &count);
    ASSERT_EQ(count, 2);
    // The conditional picks which member is assigned: the entry named T3 goes to type3, the other
    // one to trueType. If neither or both were named T3, one member would stay null and the next
    // check would fail.
    for (int32_t i = 0; i < count; i++) (strcmp(list[i].name, "T3") == 0 ? type3 : trueType) = list[i].font;
    ASSERT_TRUE(type3 && trueType);
  }
  static std::vector<ichar> chars(ZPFont* font) {
    int32_t n = -1;
    ichar* values = zpFontGetMappableChars(font, &n);
    // A null result gives an empty vector whatever n says, so a comparison fails cleanly instead
    // of reading through null.
    std::vector<ichar> out(values, values + (values ? n : 0));
    free(values);
    return out;
  }
  ZPFont* type3 = nullptr;
  ZPFont* trueType = nullptr;
};

TEST_F(FontChars, TrueTypeCmapAgreesWithFreeType) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  load(readFile(kDejaVu));
  ReferenceFace ref(kDejaVu);
  ASSERT_NE(ref.face, nullptr);
  // FreeType walks the selected charmap, so this choice makes the codes below Unicode values.
  ASSERT_EQ(FT_Select_Charmap(ref.face, FT_ENCODING_UNICODE), 0);
  std::set<ichar> theirs;
  FT_UInt glyph = 0;
  // FreeType reports the end of the charmap by setting glyph to 0. Codes above FFFF are left out
  // because an ichar holds 16 bits.
  for (FT_ULong c = FT_Get_First_Char(ref.face, &glyph); glyph; c = FT_Get_Next_Char(ref.face, c, &glyph))
    if (c <= 0xFFFF) theirs.insert(static_cast<ichar>(c));
  std::vector<ichar> ours = chars(trueType);
  std::set<ichar> ourSet(ours.begin(), ours.end());
  // A set drops repeats, so equal sizes prove that the array had none.
  EXPECT_EQ(ourSet.size(), ours.size()) << "each value once";
  for (ichar c : theirs) EXPECT_TRUE(ourSet.count(c)) << std::hex << int(c);
  // Codes of a segment that lead to glyph 0 (the closing FFFF segment) are the only others.
  EXPECT_LE(ours.size(), theirs.size() + 4);
  EXPECT_EQ(zpFontCountMappableChars(trueType), static_cast<int32_t>(ours.size()));

  // (glyph, code) pairs in glyph order, holding what FreeType says of a few codes.
  ZPRawFont* program = zpFontGetRawFont(trueType, nullptr);
  ASSERT_NE(program, nullptr);
  int32_t n = 0;
  // n counts pairs, so the array holds 2 * n values: the glyph of pair i is at 2 * i and its code
  // at 2 * i + 1.
  uint16_t* pairs = zpTrueTypeGetCmapPairs(program, &n);
  ASSERT_NE(pairs, nullptr);
  ASSERT_GT(n, 0);
  // Equal neighbours are allowed, because several codes may lead to the same glyph.
  for (int32_t i = 1; i < n; i++) ASSERT_LE(pairs[2 * (i - 1)], pairs[2 * i]);
  for (ichar c : {u'A', u'z', u'\u20AC', u'\u00E9'}) {
    bool found = false;
    // Code and glyph must match within one pair. Finding them in different pairs would prove
    // nothing.
    for (int32_t i = 0; i < n && !found; i++) found = pairs[2 * i + 1] == c && pairs[2 * i] == ref.glyph(c);
    EXPECT_TRUE(found) << std::hex << int(c);
  }
  free(pairs);
}

TEST_F(FontChars, SymbolFontInTheF000AreaReportsSingleByteValues) {
  std::string path = symbolFont(dir.path);
  if (path.empty()) GTEST_SKIP() << "fontTools is missing";
  // Flag 4 marks the font as symbolic and no /Encoding is given, so the codes come from the font
  // program's own cmap. There F041 is reported as 41 and F043 as 43.
  load(readFile(path), 4, "");
  EXPECT_EQ(chars(trueType), (std::vector<ichar>{0x41, 0x43}));
}

TEST_F(FontChars, Type3CodesNeedAGlyphProcedure) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  load(readFile(kDejaVu));
  EXPECT_EQ(chars(type3), (std::vector<ichar>{65}));
  EXPECT_STREQ(zpFontGetCodeGlyphName(type3, 65), "sq");
  // The name comes from /Differences alone, so code 66 has one although it is absent from the
  // characters above. Code 67 lies past the list, and 4096 is far beyond a single-byte code.
  EXPECT_STREQ(zpFontGetCodeGlyphName(type3, 66), "missing");
  EXPECT_EQ(zpFontGetCodeGlyphName(type3, 67), nullptr);
  EXPECT_EQ(zpFontGetCodeGlyphName(type3, 4096), nullptr);
  EXPECT_EQ(zpFontGetCodeGlyphName(nullptr, 65), nullptr);
}

TEST_F(FontChars, SeveralFontsGiveEachValueOnceWithTheFirstFontThatHasIt) {
  std::string path = symbolFont(dir.path);
  if (path.empty()) GTEST_SKIP() << "fontTools is missing";
  load(readFile(path), 4, "");
  // The order decides who wins. Both fonts have 0x41 (65), so it goes to type3, which stands
  // first, while 0x43 exists only in trueType. That makes two results and not three.
  ZPFont* fonts[2] = {type3, trueType};
  int32_t n = 0;
  ZPFontMappedChar* mapped = zpFontArrayGetMappedCharArray(fonts, 2, &n);
  ASSERT_NE(mapped, nullptr);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(mapped[0].value, 0x41);
  EXPECT_EQ(mapped[0].font, type3);
  EXPECT_EQ(mapped[1].value, 0x43);
  EXPECT_EQ(mapped[1].font, trueType);
  free(mapped);
  // One font: its own values, paired with itself.
  mapped = zpFontArrayGetMappedCharArray(fonts + 1, 1, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(mapped[0].font, trueType);
  free(mapped);
  // A null array gives null and a count of 0 even though two fonts are announced.
  EXPECT_EQ(zpFontArrayGetMappedCharArray(nullptr, 2, &n), nullptr);
  EXPECT_EQ(n, 0);
}

// The prefix must be digits from the first character up to a plus. "+Arial" has no digits,
// "12Arial" no plus and "A12+Arial" starts with a letter, so these stay whole. Only one prefix
// goes: "12+34+X" becomes "34+X".
TEST(FontNamePrefix, NumericPrefixEndedByPlusIsRemoved) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"123+Arial", "Arial"}, {"1+", ""}, {"+Arial", "+Arial"}, {"12Arial", "12Arial"},
               {"A12+Arial", "A12+Arial"}, {"", ""}, {"12+34+X", "34+X"}};
  for (const Case& c : cases) {
    // The function takes writable text, so the constant is copied first. The buffer must also
    // outlive the comparison, since the result may point into it.
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%s", c.in);
    EXPECT_STREQ(zpFontNameStripNumericPrefix(buffer), c.out) << c.in;
  }
  EXPECT_EQ(zpFontNameStripNumericPrefix(nullptr), nullptr);
}

}  // namespace
