// Auto-fit: the settings as a galley dict keeps them, and chains that shrink, stretch or fit their
// text to their box through the reflow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "text/test_zptline_fixture.h"
#include "document/zpdoc_state.h"
#include "text/zptltab.h"
#include "text/zpstyle.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "text/zptext.h"
#include "content/zpdoccontent.h"

namespace {

// ---- Settings --------------------------------------------------------------------------------------

class AutofitSettingsTest : public TextLineTest {
 protected:
  ZPDict* dict() {
    ZPRect rect{250, 20, 150, 220};
    ZPTLine* first = zpPageAddTextGalley(page, &rect, font, 10, 0);
    EXPECT_NE(first, nullptr) << dvkErrorGetMessage();
    return first ? zpGalleyGetAttribs(&first->galley->group.header) : nullptr;
  }
};

TEST_F(AutofitSettingsTest, FreshSettingsWriteNothingAndDifferencesRoundTrip) {
  ZPDict* d = dict();
  ASSERT_NE(d, nullptr);
  const int32_t before = zpDictGetCount(d);
  ZPAutofitSettings s;
  zpTLAutofitInit(&s);
  EXPECT_EQ(s.onlyFitIfOverSet, 1);
  EXPECT_EQ(s.alignment, 'T');
  EXPECT_EQ(s.doLeading + s.doWordSpace + s.doCharSpace, 3);
  EXPECT_EQ(s.doShrink + s.doStretch + s.doFontSize + s.doParaSpace, 0);
  // The fresh switches are what an empty dict reads: none is written. Its limits are not (an empty
  // dict reads the fitting limits), so they are written and read back as they were.
  ASSERT_EQ(zpTLAutofitWrite(&s, d), 0);
  for (const char* key : {"DoShrink", "DoStretch", "OnlyFitIfOverSet", "Alignment", "DoLeading", "DoWordSpace",
                          "DoCharSpace", "DoFontSize", "DoParaSpace", "MinParaSpace", "MaxParaSpace"})
    EXPECT_EQ(zpDictGetNumber(d, key), nullptr) << key;
  dvkErrorClear();
  ZPAutofitSettings fresh;
  zpTLAutofitInit(&fresh);
  zpTLAutofitRead(&fresh, d);
  EXPECT_EQ(std::memcmp(&fresh, &s, sizeof s), 0);
  // Changed settings read back as written, and writing them again stores nothing more.
  s.doShrink = 1;
  s.shrinkFonts = 1;
  s.minFontSize = 0.5f;
  s.maxCharSpace = 20;
  s.alignment = 'B';
  ASSERT_EQ(zpTLAutofitWrite(&s, d), 0);
  const int32_t written = zpDictGetCount(d);
  EXPECT_GT(written, before);
  ZPAutofitSettings back;
  zpTLAutofitInit(&back);
  zpTLAutofitRead(&back, d);
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
  ASSERT_EQ(zpTLAutofitWrite(&s, d), 0);
  EXPECT_EQ(zpDictGetCount(d), written);
}

TEST_F(AutofitSettingsTest, AbsentLimitsTakeFittingDefaultsUnlessScaling) {
  ZPDict* d = dict();
  ASSERT_NE(d, nullptr);
  ZPAutofitSettings s;
  zpTLAutofitInit(&s);
  zpTLAutofitRead(&s, d);
  EXPECT_FLOAT_EQ(s.minFontSize, -3);
  EXPECT_FLOAT_EQ(s.maxFontSize, 3);
  EXPECT_EQ(s.maxCharSpace, 85);
  EXPECT_EQ(s.minWordSpace, -50);
  EXPECT_FLOAT_EQ(s.minLeading, 0.75f);
  ASSERT_EQ(zpStyleSetInt(d, "DoShrink", 1), 0);
  ASSERT_EQ(zpStyleSetInt(d, "MaxCharSpace", 40), 0);
  zpTLAutofitInit(&s);
  zpTLAutofitRead(&s, d);
  EXPECT_FLOAT_EQ(s.minFontSize, 0.7f);
  EXPECT_FLOAT_EQ(s.maxFontSize, 5);
  EXPECT_EQ(s.maxCharSpace, 40);
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(AutofitSettingsTest, AutofitChangeReportsTheStoredScaleBeyondTheThreshold) {
  ZPRect rect{250, 20, 150, 220};
  ZPTLine* first = zpPageAddTextGalley(page, &rect, font, 10, 0);
  ASSERT_NE(first, nullptr);
  ZPDict* d = zpGalleyGetAttribs(&first->galley->group.header);
  const struct {
    float ts;
    int shrinkFonts, stretchFonts;
    double threshold;
    int result, percent;
  } cases[] = {
      {0.85f, 1, 0, 0.1, 1, 15}, {0.85f, 1, 0, 0.2, 0, 0}, {0.85f, 0, 1, 0.1, 0, 0},
      {1.3f, 0, 1, 0.1, 1, 30},  {1.3f, 1, 0, 0.1, 0, 0},  {0, 1, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ts);
    ASSERT_EQ(zpStyleSetReal(d, "TS", c.ts), 0);
    ASSERT_EQ(zpStyleSetInt(d, "ShrinkFonts", c.shrinkFonts), 0);
    ASSERT_EQ(zpStyleSetInt(d, "StretchFonts", c.stretchFonts), 0);
    int32_t percent = -1;
    EXPECT_EQ(zpGalleyGetAutofitChange(first->galley, c.threshold, &percent), c.result);
    EXPECT_EQ(percent, c.percent);
  }
}

// ---- Fitting through the reflow ----------------------------------------------------------------------

// A box 200 x 100 points on the test page; the test font is 5 points a character at size 10.
class AutofitReflowTest : public TextLineTest {
 protected:
  ZPTLine* first = nullptr;
  ZPTextGalley* box = nullptr;

  void fill(int words, float size = 10) {
    ZPRect rect{250, 20, 150, 220};
    first = zpPageAddTextGalley(page, &rect, font, size, 0);
    ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
    box = first->galley;
    for (int i = 0; i < words; i++)
      for (char16_t u : std::u16string(u"word "))
        ASSERT_EQ(zpTLInsertChar(first, first->count - 1, u, font, size, nullptr, nullptr), 0);
  }
  void scaling(int shrink, int stretch, float minScale = 0.7f) {
    ZPAutofitSettings s;
    zpTLAutofitInit(&s);
    s.doShrink = s.shrinkFonts = shrink;
    s.doStretch = s.stretchFonts = stretch;
    s.minFontSize = minScale;
    ASSERT_EQ(zpGalleySetAutofit(&s, box), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpGalleyGetAutofitMode(box), 3);
  }
  int reflow() { return zpTLReflow(first, 0, nullptr); }
  int32_t fitState() { return zpGalleyGetFitState(first, nullptr); }
  // Every character's size over its size in the content (the sizes typed).
  void expectAllSizes(float size) {
    for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next)
      for (int32_t i = 0; i < l->count; i++)
        if (ZPText* t = zpVisualAsText(l->chars[i]); t && !zpFontIsSpecial(t->font)) {
          ASSERT_NEAR(zpTextGetNominalSize(t), size, 0.011) << i;
        }
  }
  bool hasTS() { return zpDictGetNumber(zpGalleyGetAttribs(&box->group.header), "TS") != nullptr; }
};

TEST_F(AutofitReflowTest, OverflowingTextShrinksUntilItFitsAndAgainFromItsOwnSizes) {
  fill(100);
  ASSERT_NO_FATAL_FAILURE(scaling(1, 0));
  ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
  const double scale = zpGalleyGetTextScale(box);
  EXPECT_LT(scale, 0.95);
  EXPECT_GT(scale, 0.7);
  EXPECT_NE(fitState(), 1);
  expectAllSizes(float(std::round(10 * scale * 100) / 100));
  // A second reflow starts again from the typed sizes: the scale is not applied twice.
  ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(zpGalleyGetTextScale(box), scale, 1e-6);
  // Taking the scale out gives the typed sizes back and drops TS.
  ASSERT_EQ(zpTLUndoTextScale(first), 0);
  expectAllSizes(10);
  EXPECT_FALSE(hasTS());
}

TEST_F(AutofitReflowTest, ShrinkStopsAtTheFirstScaleBelowTheMinimum) {
  fill(400);
  ASSERT_NO_FATAL_FAILURE(scaling(1, 0));
  ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
  // 0.95^7 = 0.6983: the last step accepted, from 0.7351 which was not yet below 0.7.
  EXPECT_NEAR(zpGalleyGetTextScale(box), 0.6983, 0.0001);
  EXPECT_EQ(fitState(), 1);
}

// Tabs of the first paragraph are the last room shrinking gives up: only text that still
// overflows at the smallest scale loses them.
TEST_F(AutofitReflowTest, ShrinkRemovesTheFirstParagraphsTabsOnlyAfterTheSmallestScale) {
  const struct {
    int words;
    int tabsLeft;
  } cases[] = {{100, 1}, {400, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    fill(c.words);
    ASSERT_EQ(zpTLInsertChar(first, 0, u'\t', font, 10, nullptr, nullptr), 0) << dvkErrorGetMessage();
    ASSERT_TRUE(zpTextIsTabChar(first->chars[0]));
    ASSERT_NO_FATAL_FAILURE(scaling(1, 0));
    ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
    int tabs = 0;
    for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next)
      for (int32_t i = 0; i < l->count; i++) tabs += zpTextIsTabChar(l->chars[i]) ? 1 : 0;
    EXPECT_EQ(tabs, c.tabsLeft);
  }
}

TEST_F(AutofitReflowTest, TextThatFitsKeepsItsSizesAndNoScale) {
  fill(20);
  ASSERT_NO_FATAL_FAILURE(scaling(1, 0));
  ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
  EXPECT_EQ(box->textScale, 0);
  EXPECT_FALSE(hasTS());
  expectAllSizes(10);
}

TEST_F(AutofitReflowTest, ShortTextStretchesWithoutOverflowing) {
  fill(20);
  ASSERT_NO_FATAL_FAILURE(scaling(0, 1));
  ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
  const double scale = zpGalleyGetTextScale(box);
  EXPECT_GT(scale, 1.05);
  EXPECT_TRUE(hasTS());
  EXPECT_NE(fitState(), 1);
}

TEST_F(AutofitReflowTest, FullAlignmentTightensOverflowingText) {
  fill(64);
  zpGalleySetVAlign(box, 'F');
  ASSERT_EQ(zpGalleyGetAutofitMode(box), 1);
  ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
  EXPECT_NE(fitState(), 1);
  EXPECT_LE(zpTLGetLeadingAdjust(first), 1.0f);
  expectAllSizes(10);
  EXPECT_EQ(box->vAlign, 'F');
}

// Text that tight spacing and leading cannot hold changes its font size in whole points; the sizes
// of the content stay, and the next reflow fits again from them.
TEST_F(AutofitReflowTest, FullAlignmentFitsFontSizesInWholePointsFromTheContentSizes) {
  fill(130);
  ASSERT_EQ(zpStyleSetInt(zpGalleyGetAttribs(&box->group.header), "DoFontSize", 1), 0);
  zpGalleySetVAlign(box, 'F');
  for (int pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
    EXPECT_NE(fitState(), 1);
    float size = 0;
    for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next)
      for (int32_t i = 0; i < l->count; i++)
        if (ZPText* t = zpVisualAsText(l->chars[i]); t && !zpFontIsSpecial(t->font)) {
          if (size == 0) size = zpTextGetNominalSize(t);
          ASSERT_EQ(zpTextGetNominalSize(t), size) << i;
          ASSERT_EQ(t->contentSize, 10) << i;
        }
    EXPECT_GE(size, 7);
    EXPECT_LE(size, 9);
    EXPECT_EQ(size, std::round(size));
    EXPECT_FALSE(zpDocIsFittingFontSize(doc));
  }
}

TEST_F(AutofitReflowTest, FullAlignmentLeavesTextWithRoomToSpareAlone) {
  fill(10);
  zpGalleySetVAlign(box, 'F');
  ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
  EXPECT_EQ(fitState(), 2);
  EXPECT_EQ(zpTLGetLeadingAdjust(first), 0);
  for (int32_t i = 0; i < first->count; i++)
    if (ZPText* t = zpVisualAsText(first->chars[i])) {
      EXPECT_EQ(t->ownCharSpacing, 0);
    }
}

// Own character spacing (what spacing offsets of fitting change) widens the text it is given to,
// in the line breaks as in the placed lines, which stay inside the box (20..220).
TEST_F(AutofitReflowTest, OwnCharacterSpacingWidensTheLinesItBreaks) {
  const struct {
    float own;
    int32_t charsPerLine;
  } cases[] = {{1, 30}, {0, 40}, {-1, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    fill(40);
    for (int32_t i = 0; i < first->count; i++)
      if (ZPText* t = zpVisualAsText(first->chars[i]); t && !zpFontIsSpecial(t->font)) t->ownCharSpacing = c.own;
    ASSERT_EQ(reflow(), 0) << dvkErrorGetMessage();
    EXPECT_EQ(first->count, c.charsPerLine);
    for (ZPTLine* l = first; l && l->galley == box; l = l->next)
      for (int32_t i = 0; i < l->count; i++)
        if (ZPText* t = zpVisualAsText(l->chars[i]); t && zpTLGetUnichar(l, i) > 32) {
          ASSERT_LE(t->header.bbox.right, 220.01f) << i;
        }
  }
}

}  // namespace
