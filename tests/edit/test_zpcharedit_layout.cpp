// Line services of character editing that the layout engine calls: lines made and removed,
// characters put back into display order, placed, offset and reset, dropped, made, and strings
// typed with their undo snapshot.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/zpdoc_state.h"
#include "edit/test_textedit_fixture.h"
#include "text/zptlchars.h"
#include "edit/zpselect_border.h"
#include "edit/zpselectundo.h"
#include "content/zpgstate.h"
#include "runtime/quad.h"
#include "pdf/zpfdict.h"
#include "text/zpstyle.h"
#include "edit/zpcharedit_type.h"
#include "text/zpdoclayout.h"

namespace {

class LayoutEdit : public TextEditTest {};

ZPText* at(ZPTLine* l, int32_t i) { return zpVisualAsText(l->chars[i]); }

}  // namespace

TEST_F(LayoutEdit, LinesAreInsertedAndEmptyOnesRemoved) {
  std::vector<ZPTLine*> c = placedChain({"a", "b"});
  ZPTextGalley* g = box(c);
  ASSERT_EQ(zpTLInsertLines(c[0], 2), 0);
  EXPECT_EQ(chainText(c[0]), u"a|||b|");
  EXPECT_EQ(c[0]->next->galley, g);
  ASSERT_EQ(zpTLRemoveEmptyLinesAfter(c[0]), 0);
  EXPECT_EQ(chainText(c[0]), u"a|b|");
  EXPECT_EQ(c[1]->prev, c[0]);
  // Only the run right after the line goes, and only within its box: the empty lines of the next
  // box stay for the text that flows into it.
  std::vector<ZPTLine*> d = placedChain({"x", "", "", "y", ""});
  box({d[0], d[1]});
  ZPTextGalley* second = box({d[2], d[3], d[4]});
  ASSERT_EQ(zpTLRemoveEmptyLinesAfter(d[0]), 0);
  EXPECT_EQ(chainText(d[0]), u"x||y||");
  EXPECT_EQ(second->firstLine, d[2]);
  EXPECT_EQ(d[2]->prev, d[0]);
  made.erase(std::remove(made.begin(), made.end(), d[1]), made.end());
}

TEST_F(LayoutEdit, RelinkingPutsTheChainIntoDisplayOrder) {
  // Without a box the first character stays where it is and the rest follow it.
  std::vector<ZPTLine*> c = placedChain({"ab", "cd"});
  zpPageUnlinkVisual(page, c[0]->chars[0]);
  zpPageAddVisual(page, c[0]->chars[0]);
  zpPageDeleteVisual(page, c[1]->chars[0]);
  EXPECT_EQ(pageText(), u"Abda");
  zpGalleyReorderVisuals(c[1]);
  EXPECT_EQ(pageText(), u"Aabcd");
  // In a box the first character becomes the group's first child.
  std::vector<ZPTLine*> d = placedChain({"xy", "z"});
  ZPTextGalley* g = box(d);
  zpGalleyReorderVisuals(d[0]);
  EXPECT_EQ(zpGroupGetFirstChild(&g->group.header), d[0]->chars[0]);
  EXPECT_EQ(pageText(), u"Aabcdxyz");
  EXPECT_EQ(zpVisualGetParent(d[1]->chars[0]), &g->group.header);
}

TEST_F(LayoutEdit, PlacingAndOffsettingCharacters) {
  ZPTLine* l = placed("abc");
  zpTLOffsetChars(l, 10, 5);
  EXPECT_FLOAT_EQ(at(l, 0)->matrix.e, 110);
  EXPECT_FLOAT_EQ(at(l, 0)->matrix.f, 205);
  EXPECT_FLOAT_EQ(at(l, 2)->matrix.e, 120);
  // A range is placed from the matrix's origin, the rest stays.
  ZPMatrix origin{10, 0, 0, 10, 0, 50};
  zpTLPlaceCharRange(l, 1, 3, &origin);
  EXPECT_FLOAT_EQ(at(l, 0)->matrix.e, 110);
  EXPECT_FLOAT_EQ(at(l, 1)->matrix.e, 0);
  EXPECT_FLOAT_EQ(at(l, 2)->matrix.e, 5);
  EXPECT_FLOAT_EQ(at(l, 2)->matrix.f, 50);
  // From the first character again: each follows its predecessor (500 units at 10 points).
  l->needsReflow = 0;
  zpTLRelayoutFromFirst(l);
  EXPECT_FLOAT_EQ(at(l, 1)->matrix.e, 115);
  EXPECT_FLOAT_EQ(at(l, 2)->matrix.e, 120);
  EXPECT_FLOAT_EQ(at(l, 2)->matrix.f, 205);
  EXPECT_EQ(l->needsReflow, 1);
}

TEST_F(LayoutEdit, SpacingIsResetUpToTheEndLine) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd", "ef"});
  for (ZPTLine* l : c) {
    l->fitFailed = 1;
    for (int32_t i = 0; i < l->count; i++) at(l, i)->charSpacing = at(l, i)->wordSpacing = 1;
  }
  // A document that keeps character spacing keeps it here too.
  zpDocSetKeepCharSpacing(doc, 1);
  zpTLResetSpacing(c[0], c[2]);
  EXPECT_FLOAT_EQ(at(c[1], 1)->charSpacing, 1);
  EXPECT_EQ(c[1]->fitFailed, 1);
  zpDocSetKeepCharSpacing(doc, 0);
  zpTLResetSpacing(c[0], c[2]);
  EXPECT_FLOAT_EQ(at(c[1], 1)->charSpacing, 0);
  EXPECT_FLOAT_EQ(at(c[1], 1)->wordSpacing, 0);
  EXPECT_EQ(c[1]->fitFailed, 0);
  EXPECT_FLOAT_EQ(at(c[2], 0)->charSpacing, 1);
  EXPECT_EQ(c[2]->fitFailed, 1);
  zpTLResetSpacing(c[2], nullptr);
  EXPECT_FLOAT_EQ(at(c[2], 1)->wordSpacing, 0);
  EXPECT_EQ(c[2]->fitFailed, 0);
}

TEST_F(LayoutEdit, DroppedCharacterLeavesLineAndPageWithUndo) {
  ZPTLine* l = placed("abc");
  ZPVisual* b = l->chars[1];
  ASSERT_EQ(zpSelectUndoBegin(select, "drop"), 0);
  ASSERT_EQ(zpTLDropChar(l, 1), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  EXPECT_EQ(text(l), u"ac");
  EXPECT_FALSE(zpPageHasVisual(page, b));
  EXPECT_EQ(zpTLDropChar(l, 2), DVK_ERR_OUT_OF_RANGE);
  ASSERT_TRUE(undo());
  EXPECT_TRUE(zpPageHasVisual(page, b));
  EXPECT_EQ(pageText(), u"Aabc");
  // While undo is suspended nothing is recorded.
  zpSelectUndoSuspend(select, 1);
  ASSERT_EQ(zpTLDropChar(l, 0), 0);
  zpSelectUndoSuspend(select, 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
}

TEST_F(LayoutEdit, NewCharacters) {
  ZPTLine* l = placed("ab");
  ZPText* like = zpVisualAsText(zpTLMakeCharLike(l, l->chars[1], 'z', nullptr));
  ASSERT_NE(like, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpTextGetCode(&like->header), 'z');
  EXPECT_EQ(at(l, 1)->chars->chars[0].code, 'b');  // the model keeps its own code
  EXPECT_EQ(like->font, font);
  EXPECT_EQ(like->line, l);
  EXPECT_FALSE(zpPageHasVisual(page, &like->header));
  ZPText* mark = zpVisualAsText(zpTLMakeCharLike(l, l->chars[0], 10, control));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(zpTextGetRenderMode(&mark->header), ZPTEXT_RENDER_INVISIBLE);

  // Characters of a paragraph style derive from it; a mark holds a child of it as its dict.
  ZPDict* style = zpDictCreate(doc);
  zpDictPutReal(style, "FontSize", 14);
  ZPText* styled = zpVisualAsText(zpTLNewStyledChar(page, style, 'q', font, 0, 0));
  ASSERT_NE(styled, nullptr) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(styled->fontSize, 14);
  EXPECT_EQ(zpTextGetCode(&styled->header), 'q');
  EXPECT_EQ(zpStyleGetParent(styled->textAttribs), style);
  ZPText* para = zpVisualAsText(zpTLNewStyledChar(page, style, 'q', font, 9, 1));
  ASSERT_NE(para, nullptr);
  EXPECT_EQ(zpTextGetCode(&para->header), ZPTL_PARA_MARK);
  EXPECT_EQ(para->font, control);
  EXPECT_FLOAT_EQ(para->fontSize, 9);
  EXPECT_EQ(zpStyleGetParent(para->paraStyle), style);
  EXPECT_EQ(zpTLNewStyledChar(nullptr, style, 'q', font, 9, 0), nullptr);
  EXPECT_EQ(zpTLNewStyledChar(page, nullptr, 'q', nullptr, 9, 0), nullptr);  // no font to be had
}

TEST_F(LayoutEdit, TypedStringIsUndoneByItsSnapshot) {
  ZPTLine* l = placed("ab\n");
  ASSERT_EQ(zpSelectUndoBegin(select, "typing"), 0);
  ASSERT_EQ(zpTLInsertString(l, 1, u"xyz", nullptr, 0, nullptr, nullptr), 3) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  EXPECT_EQ(text(l), u"axyzb\n");
  EXPECT_EQ(pageText(), u"Aaxyzb\n");
  zpTLRelayoutFromFirst(l);
  EXPECT_FLOAT_EQ(at(l, 4)->matrix.e, 120);
  ASSERT_TRUE(undo());
  EXPECT_EQ(text(l), u"ab\n");
  EXPECT_EQ(pageText(), u"Aab\n");
  EXPECT_FLOAT_EQ(at(l, 1)->matrix.e, 105);  // the text matrices come back with the lines
  EXPECT_EQ(zpTLInsertString(nullptr, 0, u"x", nullptr, 0, nullptr, nullptr), -1);
}

TEST_F(LayoutEdit, FramesOfABox) {
  ZPTextGalley* g = box({placed("ab")});
  EXPECT_EQ(zpGalleyUpdateFrame(g), 0);  // nothing to rebuild
  EXPECT_EQ(zpGalleyUpdateFrame(nullptr), 0);
  zpDictPutReal(zpGalleyGetAttribs(&g->group.header), "Border", 1);
  EXPECT_EQ(zpGalleyUpdateFrame(g), DVK_ERR_NOT_IN_VERSION);
}

// A box framed on the page takes its border and background along when its geometry changes; the
// border keeps its colour and width.
TEST_F(LayoutEdit, AFramedBoxTakesItsBorderAndBackgroundAlong) {
  ZPTextGalley* g = box({placed("ab")});
  ZPVisual* object = &g->group.header;
  auto setRect = [&](float right) {
    const ZPRect r{150, 100, 100, right};
    object->bbox = r;
    dvkRectToQuad(&object->quad, &r);
  };
  setRect(200);
  ZPGState state;
  zpvGStateReset(&state);
  state.lineWidth = 2;
  state.strokeColour = zpColourMakeGray(0.5f);
  ASSERT_NE(zpPageAddBorderBackground(page, object, &state, ZP_BORDER_KIND_BORDER, 0, 0), nullptr);
  ASSERT_NE(zpPageAddBorderBackground(page, object, nullptr, ZP_BORDER_KIND_BACKGROUND, 1, 0), nullptr);
  zpPathSetColours(zpGroupGetLastChild(zpVisualGetParent(object)), nullptr, &state.strokeColour);

  setRect(300);
  ASSERT_EQ(zpGalleyUpdateFrame(g), 0) << dvkErrorGetMessage();
  ZPVisual* group = zpVisualGetParent(object);
  ASSERT_TRUE(zpVisualIsBorderGroup(group));
  ZPVisual* background = zpGroupGetFirstChild(group);
  ZPVisual* border = zpGroupGetLastChild(group);
  ASSERT_TRUE(zpPathIsBackground(background));
  ASSERT_TRUE(zpPathIsBorderFill(border));
  EXPECT_NEAR(background->bbox.right, 300, 0.01);
  EXPECT_NEAR(border->bbox.right, 302, 0.01);  // the ring half the width outside, its stroke beyond
  EXPECT_NEAR(zpPathGetLineWidthOf(border), 2, 0.001);
  ZPColour* colour = zpVisualGetBorderColour(group);
  ASSERT_NE(colour, nullptr);
  EXPECT_NEAR(colour->components[0], 0.5f, 0.001);
}
