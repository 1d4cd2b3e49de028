// A block of text placed on a page: glyph samples stand in for a text its font cannot show, and
// auto-fit scales a text too long for its box into it.
#include <gtest/gtest.h>

#include <string>

#include "editdoc_testutil.h"
#include "edit/dvktextblock.h"
#include "fonts/zpunicode.h"
#include "runtime/diag.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "tool_testutil.h"

namespace {

const std::string kTemplate = taveloSourceDataDir() + "/fonts/New Document.pdt";

// opened is built with the fixture, before SetUp runs, so the template has already been opened
// when SetUp decides whether to skip.
class TextBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!exists("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"))
      GTEST_SKIP() << "needs fonts-liberation2";
    ASSERT_NE(opened.doc, nullptr) << dvkErrorGetMessage();
  }
  // The zeroed record leaves glyphSamples, autofit, keep and shift off; the tests turn on what
  // they need. The box runs from 800 down to 760 and from 72 to 72 + width, so it is 40 high for
  // text of size 20.
  DVKTextBlock block(const char16_t* text, float width) {
    DVKTextBlock r{};
    r.text = text;
    r.fontName = "LiberationSerif";
    r.size = 20;
    r.alignment = 'L';
    r.box = ZPRect{800, 72, 760, 72 + width};
    return r;
  }
  // The text of the galley's lines, and its first line.
  static ZPTLine* firstLine(const DVKTextBlock& r) {
    // result is filled by dvkPageAddTextBlock, so a block not yet placed has no line.
    return r.result ? reinterpret_cast<ZPTextGalley*>(r.result)->firstLine : nullptr;
  }
  static std::u16string textOf(ZPTLine* line) {
    std::u16string out;
    // Joins all lines of the chain, so a wrapped text reads as one. Spaces, control characters and
    // 0xE001 are dropped: "A text" comes out as "Atext".
    for (ZPTLine* l = line; l; l = l->next)
      for (int32_t i = 0; i < l->count; i++)
        if (ichar c = zpTLGetUnichar(l, i); c > 32 && c != 0xE001) out += c;
    return out;
  }
  OpenedEditDoc opened{kTemplate};
};

TEST_F(TextBlock, GlyphSamplesStandInForATextTheFontCannotShowOnly) {
  DVKTextBlock cjk = block(u"\u6F22\u5B57", 400);
  cjk.glyphSamples = 1;
  ASSERT_EQ(dvkPageAddTextBlock(opened.doc, &cjk), 0) << dvkErrorGetMessage();
  ZPTLine* line = firstLine(cjk);
  ASSERT_NE(line, nullptr);
  const std::u16string samples = textOf(line);
  // Two characters went in and six samples come out, so the samples are not one for each
  // character.
  ASSERT_EQ(samples.size(), 6u);
  for (char16_t c : samples) {
    EXPECT_GT(c, 32);
    EXPECT_TRUE(c < 0x2000 || c > 0x2010) << int(c);
    EXPECT_TRUE(zpFontShowsChar(zpTLGetFontAt(line, 0, nullptr, nullptr), c)) << int(c);
  }
  // A text the font shows stays.
  DVKTextBlock latin = block(u"Plain", 400);
  latin.glyphSamples = 1;
  ASSERT_EQ(dvkPageAddTextBlock(opened.doc, &latin), 0) << dvkErrorGetMessage();
  EXPECT_EQ(textOf(firstLine(latin)), u"Plain");
}

TEST_F(TextBlock, AutoFitScalesALongTextIntoItsBoxAndShiftPutsTheFirstBaselineAtTheTop) {
  const char16_t* longText = u"A text far too long for a box of a hundred points on one line or two";
  DVKTextBlock fitted = block(longText, 100);
  fitted.autofit = 1;
  ASSERT_EQ(dvkPageAddTextBlock(opened.doc, &fitted), 0) << dvkErrorGetMessage();
  ZPTLine* line = firstLine(fitted);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(zpGalleyGetAutofitMode(line->galley), 3);
  EXPECT_LT(zpGalleyGetTextScale(line->galley), 0.9) << "the text is scaled down to fit";
  // keep: placed as it is.
  DVKTextBlock kept = block(longText, 100);
  // keep wins over autofit: with both set the same long text is not fitted and the galley's mode
  // is 0, against 3 above.
  kept.autofit = 1;
  kept.keep = 1;
  ASSERT_EQ(dvkPageAddTextBlock(opened.doc, &kept), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpGalleyGetAutofitMode(firstLine(kept)->galley), 0);

  DVKTextBlock plain = block(u"Plain", 400);
  ASSERT_EQ(dvkPageAddTextBlock(opened.doc, &plain), 0) << dvkErrorGetMessage();
  const float below = firstLine(plain)->start.y;
  EXPECT_LT(below, 800 - 1) << "without shift the first baseline lies under the top edge";
  // Same text and box with shift alone: the baseline rises to the box's top edge at 800, while x
  // stays where it was without shift.
  DVKTextBlock shifted = block(u"Plain", 400);
  shifted.shift = 1;
  ASSERT_EQ(dvkPageAddTextBlock(opened.doc, &shifted), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(firstLine(shifted)->start.y, 800, 0.1);
  EXPECT_NEAR(firstLine(shifted)->start.x, firstLine(plain)->start.x, 0.01);
}

}  // namespace
