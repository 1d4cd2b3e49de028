// Remapping a font's glyphs: a changed code reads as its new character at once, the font's other
// codes read as before, a reset throws the change away, and a commit writes it into the document
// so that it holds without the input map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fonts/dvkcharmap.h"
#include "export/dvkfontremap.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/test_zptline_fixture.h"

namespace {

class FontRemap : public TextLineTest {
 protected:
  void TearDown() override {
    dvkInputMapFree(zpSetInputMap(nullptr));
    TextLineTest::TearDown();
  }

  std::u16string reads(uint32_t code) {
    ichar* text = zpFontCodeToUnicodeStr(font, code);
    std::u16string out = text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"(none)";
    free(text);
    return out;
  }
};

TEST_F(FontRemap, ACodeReadsAsItsNewCharacterUntilResetAndKeepsItOnceCommitted) {
  ASSERT_EQ(zpGetInputMap(), nullptr);
  ASSERT_EQ(reads('A'), u"A");
  ASSERT_EQ(dvkFontRemapCode(font, 'A', u'Z'), 0) << dvkErrorGetMessage();
  ASSERT_NE(zpGetInputMap(), nullptr) << "a map is made and installed for the change";
  EXPECT_TRUE(dvkFontIsRemapped(font));
  EXPECT_EQ(reads('A'), u"Z");
  EXPECT_EQ(reads('B'), u"B") << "the other codes read as they did";
  ASSERT_EQ(dvkFontRemapCode(font, 'B', u'\u263A'), 0);
  EXPECT_EQ(reads('B'), u"\u263A");
  EXPECT_EQ(reads('A'), u"Z");

  dvkFontRemapReset(font);
  EXPECT_FALSE(dvkFontIsRemapped(font));
  EXPECT_EQ(reads('A'), u"A");
  EXPECT_EQ(reads('B'), u"B");
  EXPECT_EQ(dvkFontRemapCommit(doc, font), DVK_ERR_CANCEL) << "nothing to write";

  ASSERT_EQ(dvkFontRemapCode(font, 'A', u'Z'), 0);
  ASSERT_EQ(dvkFontRemapCommit(doc, font), 0) << dvkErrorGetMessage();
  EXPECT_FALSE(dvkFontIsRemapped(font)) << "the written change leaves the map";
  EXPECT_EQ(reads('A'), u"Z");
  EXPECT_EQ(reads('C'), u"C");

  dvkErrorClear();
  EXPECT_EQ(dvkFontRemapCode(nullptr, 'A', u'Z'), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(dvkFontRemapCode(font, 0x10000, u'Z'), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(dvkFontRemapCode(font, 'A', 0), DVK_ERR_INVALID_ARG);
}

}  // namespace
