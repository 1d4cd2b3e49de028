// The codes shaped glyphs are written under (zpFontCodeForGlyph): a code that shows the glyph and
// reads as its characters is kept; any other glyph gets a new code whose CIDToGIDMap, ToUnicode
// and width entries the font then holds, once per glyph and text; a ligature reads as every
// character it stands for; a glyph that is a further part of a character's drawing (a vowel in two
// parts) gets a code of its own that reads as nothing, also when the font's codes all read as text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "content/content_testutil.h"
#include "document/zpdoc.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcidgiduni.h"
#include "fonts/zpcmap.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpunicode.h"
#include "runtime/diag.h"

namespace {

const char* kArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";

std::u16string readBack(ZPFont* font, int32_t code) {
  ichar* text = zpFontCodeToUnicodeStr(font, static_cast<uint32_t>(code));
  std::u16string out = text ? std::u16string(text) : std::u16string();
  free(text);
  return out;
}

class ShapedGlyphCodes : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPFont* font = nullptr;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    if (!exists(kArabic)) GTEST_SKIP() << kArabic << " is not installed";
    std::string path = dir.file("blank.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    font = zpSystemFontLoadByPath(doc, kArabic);
    ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
    ASSERT_TRUE(zpFontGetKind(font) & ZPFONT_KIND_CID);
  }
  void TearDown() override { zpDocClose(doc); }
  // The glyph the font shows for a code (its CIDToGIDMap, or the code itself without one).
  uint32_t glyphOf(int32_t code) const {
    return font->cidToGid ? (code < font->cidToGidCount ? font->cidToGid[code] : 0) : static_cast<uint32_t>(code);
  }
};

TEST_F(ShapedGlyphCodes, AGlyphThatReadsAsItsCharacterKeepsItsCode) {
  const ichar alef[] = {0x627};
  uint32_t gid = glyphOf(0x627);
  ASSERT_NE(gid, 0u);
  int width = -1;
  EXPECT_EQ(zpFontCodeForGlyph(font, 0x627, gid, alef, 1, 291, &width), 0x627);
  EXPECT_GT(width, 0);
}

TEST_F(ShapedGlyphCodes, AContextualFormGetsOneNewCodeThatReadsAsTheLetter) {
  // The initial meem shows under its presentation-form code, which reads as that form, not as the
  // letter typed.
  const ichar meem[] = {0x645};
  uint32_t gid = glyphOf(0xFEE3);
  ASSERT_NE(gid, 0u);
  int width = -1;
  int32_t code = zpFontCodeForGlyph(font, 0xFEE3, gid, meem, 1, 525, &width);
  ASSERT_GE(code, ZP_CID_FIRST_ADDED);
  EXPECT_EQ(glyphOf(code), gid);
  EXPECT_EQ(readBack(font, code), u"\u0645");
  EXPECT_EQ(width, 525);
  EXPECT_TRUE(zpFontGetGlyphMapChanged(font));
  // The same glyph and text later take the same code; another text takes another.
  EXPECT_EQ(zpFontCodeForGlyph(font, 0xFEE3, gid, meem, 1, 525, nullptr), code);
  const ichar other[] = {0x628};
  int32_t second = zpFontCodeForGlyph(font, 0xFEE3, gid, other, 1, 525, nullptr);
  EXPECT_NE(second, code);
  EXPECT_EQ(readBack(font, second), u"\u0628");
}

TEST_F(ShapedGlyphCodes, ALigatureReadsAsEveryCharacterItStandsFor) {
  const ichar lamAlef[] = {0x644, 0x627};
  uint32_t gid = glyphOf(0xFEFB);
  ASSERT_NE(gid, 0u);
  int32_t code = zpFontCodeForGlyph(font, 0xFEFB, gid, lamAlef, 2, 600, nullptr);
  ASSERT_GE(code, ZP_CID_FIRST_ADDED);
  EXPECT_EQ(readBack(font, code), u"\u0644\u0627");
}

TEST_F(ShapedGlyphCodes, NoCodeWithoutFontTextOrAGlyphIdThatFits) {
  const ichar alef[] = {0x627};
  EXPECT_EQ(zpFontCodeForGlyph(font, 0x627, glyphOf(0x627), alef, 0, 291, nullptr), -1);
  EXPECT_EQ(zpFontCodeForGlyph(font, 0x627, 0x10000, alef, 1, 291, nullptr), -1);
  EXPECT_EQ(zpFontCodeForGlyph(nullptr, 0x627, 1, alef, 1, 291, nullptr), -1);
}

// The second glyph of a split vowel must not read as the vowel again: its code reads as nothing,
// shows the glyph, keeps its width, and is not the code the same glyph reads as text under.
TEST_F(ShapedGlyphCodes, AGlyphWithoutTextGetsACodeThatReadsAsNothing) {
  const ichar alef[] = {0x627};
  uint32_t gid = glyphOf(0x627);
  ASSERT_NE(gid, 0u);
  ASSERT_EQ(readBack(font, 0x627), u"\u0627");
  int width = -1;
  int32_t code = zpFontCodeForGlyphWithoutText(font, 0x627, gid, 291, &width);
  ASSERT_GE(code, ZP_CID_FIRST_ADDED);
  EXPECT_EQ(glyphOf(code), gid);
  EXPECT_EQ(readBack(font, code), u"");
  EXPECT_EQ(width, 291);
  EXPECT_TRUE(zpFontGetGlyphMapChanged(font));
  EXPECT_EQ(zpFontCodeForGlyphWithoutText(font, 0x627, gid, 291, nullptr), code);
  EXPECT_EQ(zpFontCodeForGlyphWithoutText(font, code, gid, 291, nullptr), code);
  // The glyph with its text keeps its own code.
  EXPECT_EQ(zpFontCodeForGlyph(font, 0x627, gid, alef, 1, 291, nullptr), 0x627);

  EXPECT_EQ(zpFontCodeForGlyphWithoutText(font, 0x627, 0x10000, 291, nullptr), -1);
  EXPECT_EQ(zpFontCodeForGlyphWithoutText(nullptr, 0x627, gid, 291, nullptr), -1);
}

// A ToUnicode CMap that maps a whole range gives a new code no text either.
TEST_F(ShapedGlyphCodes, AGlyphWithoutTextReadsAsNothingUnderARangeThatCoversItsCode) {
  ASSERT_NE(font->toUnicode, nullptr);
  uint32_t gid = glyphOf(0x628);
  ASSERT_NE(gid, 0u);
  ASSERT_EQ(zpCMapAddRange(font->toUnicode, 0, 0xFFFE, 0x4E00), 0) << dvkErrorGetMessage();
  font->toUnicode->cacheStale = 1;
  zpFontResetUnicodeCache(font);
  int32_t code = zpFontCodeForGlyphWithoutText(font, 0x628, gid, 400, nullptr);
  ASSERT_GE(code, ZP_CID_FIRST_ADDED);
  EXPECT_EQ(glyphOf(code), gid);
  EXPECT_EQ(readBack(font, code), u"");
}

}  // namespace
