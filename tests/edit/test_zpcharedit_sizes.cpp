// Character sizes (raised and lowered characters kept at 0.625 of their size) and the auto-fit
// values of a chain: stored in its first box, applied to and taken back from the characters.
#include <gtest/gtest.h>

#include "edit/test_textedit_fixture.h"
#include "text/zptlchars.h"
#include "edit/zpselectundo.h"
#include "pdf/zpfdict.h"
#include "text/zpstyle.h"

namespace {

class CharSizes : public TextEditTest {
 protected:
  // Marks the character raised (1) or lowered (-1) in an attribute dictionary of its own.
  void script(ZPText* t, int32_t value) {
    t->textAttribs = zpDictCreate(doc);
    zpStyleSetInt(t->textAttribs, "SuperScript", value);
  }
};

ZPText* at(ZPTLine* l, int32_t i) { return zpVisualAsText(l->chars[i]); }

}  // namespace

TEST_F(CharSizes, ResizingScalesTheCharacterAndRecordsItsContentSize) {
  ZPTLine* l = placed("ab");
  ZPText* a = at(l, 0);
  a->charSpacing = 1;
  zpTextSetFontSize(a, 20);
  EXPECT_FLOAT_EQ(a->fontSize, 20);
  EXPECT_FLOAT_EQ(a->contentSize, 20);
  EXPECT_FLOAT_EQ(a->matrix.a, 2 * at(l, 1)->matrix.a);
  EXPECT_FLOAT_EQ(a->matrix.e, 100);  // the pen stays
  EXPECT_FLOAT_EQ(a->charSpacing, 2);
  zpTextSetFontSize(a, 0);
  zpTextSetFontSize(a, -3);
  EXPECT_FLOAT_EQ(a->fontSize, 20);
  // A raised character stores 0.625 of the size it is given and reads it back whole.
  ZPText* b = at(l, 1);
  script(b, 1);
  b->fontSize = 6.25f;
  EXPECT_FLOAT_EQ(zpTextGetNominalSize(b), 10);
  zpTextSetFontSize(b, 20);
  EXPECT_FLOAT_EQ(b->fontSize, 12.5f);
  EXPECT_FLOAT_EQ(zpTextGetNominalSize(b), 20);
  EXPECT_FLOAT_EQ(b->contentSize, 20);
  EXPECT_FLOAT_EQ(zpCharGetFontSize(b, 5), 8);
  EXPECT_FLOAT_EQ(zpCharGetFontSize(a, 5), 5);
  script(b, -1);
  EXPECT_FLOAT_EQ(zpTextGetNominalSize(b), 20);
}

TEST_F(CharSizes, UndoGivesBackSizeMatrixAndContentSize) {
  ZPTLine* l = placed("ab");
  ZPText* a = at(l, 0);
  ZPMatrix before = a->matrix;
  ASSERT_EQ(zpSelectUndoBegin(select, "size"), 0);
  ASSERT_EQ(zpCharSetSizeUndoable(a, l, 18), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  EXPECT_FLOAT_EQ(a->fontSize, 18);
  EXPECT_GT(page->editCount, 0u);
  ASSERT_TRUE(undo());
  EXPECT_FLOAT_EQ(a->fontSize, 10);
  EXPECT_FLOAT_EQ(a->contentSize, 0);
  EXPECT_FLOAT_EQ(a->matrix.a, before.a);
  // A character without a size is left alone and nothing is recorded.
  a->fontSize = 0;
  EXPECT_EQ(zpCharSetSizeUndoable(a, l, 18), 0);
  EXPECT_FLOAT_EQ(a->fontSize, 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
}

TEST_F(CharSizes, AutoFitValuesLiveInTheChainsFirstBox) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd"});
  ZPTextGalley* first = box({c[0]});
  box({c[1]});
  ASSERT_EQ(zpTLSetLeadingAdjust(c[1], 1.5f), 0);
  ASSERT_EQ(zpTLSetParaAdjust(c[1], -2), 0);
  ASSERT_EQ(zpTLSetFontAdjust(c[1], -3, 4), 0);
  ZPDict* attribs = zpGalleyGetAttribs(&first->group.header);
  EXPECT_FLOAT_EQ(zpStyleGetReal(attribs, "LeadingAdjust"), 1.5f);
  EXPECT_FLOAT_EQ(zpTLGetLeadingAdjust(c[0]), 1.5f);
  EXPECT_FLOAT_EQ(zpTLGetParaAdjust(c[1]), -2);
  float minimum = 0;
  EXPECT_FLOAT_EQ(zpTLGetFontAdjust(c[1], &minimum), -3);
  EXPECT_FLOAT_EQ(minimum, 4);
  // A chain without a box has nowhere to keep them.
  ZPTLine* loose = placed("x");
  EXPECT_EQ(zpTLSetLeadingAdjust(loose, 1), DVK_ERR_INVALID_ARG);
  EXPECT_FLOAT_EQ(zpTLGetLeadingAdjust(loose), 0);
}

TEST_F(CharSizes, FontAdjustOfABox) {
  struct Case {
    float base, adjust, minimum, size;
    int script;
  } cases[] = {
      {3.5f, -3, 2, 2, 0}, {3.5f, -3, 0, 1, 0}, {10, 2, 0, 12, 0}, {20, -4, 0, 10, 1},  // raised: 16 x 0.625
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.base + k.adjust);
    ZPTLine* l = placed("a");
    ZPTextGalley* g = box({l});
    ZPText* a = at(l, 0);
    if (k.script) script(a, k.script);
    zpTextSetFontSize(a, k.base);
    ASSERT_EQ(zpTLSetFontAdjust(l, k.adjust, k.minimum), 0);
    ASSERT_EQ(zpGalleyApplyFontAdjust(g), 0);
    EXPECT_FLOAT_EQ(a->fontSize, k.size);
    EXPECT_FLOAT_EQ(a->contentSize, k.base);
    EXPECT_EQ(l->needsReflow, 1);
    ASSERT_EQ(zpGalleyResetFontAdjust(g), 0);
    EXPECT_FLOAT_EQ(zpTextGetNominalSize(a), k.base);
    EXPECT_FLOAT_EQ(zpTLGetFontAdjust(l, nullptr), 0);
  }
}

TEST_F(CharSizes, ContentSizesComeBackOrAreRecorded) {
  std::vector<ZPTLine*> c = placedChain({"ab\n"});
  ZPTextGalley* g = box(c);
  ZPText* a = at(c[0], 0);
  ZPText* b = at(c[0], 1);
  zpTextSetFontSize(a, 14);
  a->fontSize = 9;  // fitted since
  ASSERT_EQ(zpGalleyRestoreContentSizes(g), 0);
  EXPECT_FLOAT_EQ(a->fontSize, 14);
  EXPECT_FLOAT_EQ(b->fontSize, 10);
  EXPECT_FLOAT_EQ(b->contentSize, 10);  // recorded as it stands
  EXPECT_FLOAT_EQ(at(c[0], 2)->contentSize, 0);  // marks have no size of their own to keep
}

TEST_F(CharSizes, RestoringFontSizesLaysTheStoryOutAgain) {
  std::vector<ZPTLine*> c = placedChain({"ab\n"});
  ZPTextGalley* g = box(c);
  ZPText* a = at(c[0], 0);
  zpTextSetFontSize(a, 20);
  zpCharSetFontSize(a, 10);  // fitted since; the base size stays 20
  ZPText* b = at(c[0], 1);
  ASSERT_EQ(zpGalleyRestoreFontSizes(g, nullptr, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(a->fontSize, 20);
  EXPECT_NEAR(b->matrix.e - a->matrix.e, 10, 0.01);  // b follows a at its restored width
}
