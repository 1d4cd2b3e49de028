// The view's ruler and paragraph services in a real window under Xvfb, on the text block edited in
// place: the block's margins in twips, the tab stops and their cache, and ruler indents, which a
// saved file shows to pdftotext as the paragraph moved right while the other box stays; on a line
// that flows round an outline they move the line's limits instead.
#include <gtest/gtest.h>

#include <string>

#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "gui/view/editedblock_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfarray.h"
#include "pdftotext_words_testutil.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"

namespace {

constexpr const char* kInner = "TAVELO_VIEWRULER_WINDOW_TEST";

TEST(ViewRulerRules, PointsBecomeTwipsTruncatedTowardZero) {
  const struct {
    double points;
    int32_t twips;
  } cases[] = {{0, 0}, {1, 20}, {1.04, 20}, {1.06, 21}, {-1.04, -20}, {0.049, 0}, {612, 12240}};
  for (const auto& c : cases) EXPECT_EQ(PointsToTwips(c.points), c.twips) << c.points;
}

class ViewRulerWindow : public editedblock::EditedBlockWindow {
 protected:
  ViewRulerWindow() : EditedBlockWindow(kInner) {}
};

TEST_F(ViewRulerWindow, WithoutAnEditedBlockEveryQueryIsEmpty) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  ASSERT_NE(opened.pdf, nullptr);
  COrvaloUnekView& view = *opened.view;
  view.SelectTextEditMode();
  const ViewTwipsMargins m = view.GetTextBlockTwips();
  EXPECT_EQ(m.left + m.top + m.right + m.bottom, 0);
  int extra = 7;
  const ViewParagraphFormat& f = view.GetParagraphFormat(&extra);
  EXPECT_EQ(f.startIndent + f.rightIndent + f.offset + int(f.alignment) + int(f.mask), 0);
  EXPECT_EQ(extra, 0);
  EXPECT_EQ(view.GetTextAlign(nullptr, nullptr, 0), -1);
  int fromCache = 7;
  EXPECT_EQ(view.GetParagraphTabs(&fromCache), nullptr);
  EXPECT_EQ(fromCache, 0);
  EXPECT_EQ(view.AddTab('L', 36), nullptr);
  EXPECT_EQ(view.ApplyRulerIndents(720, 0, 0, 1), 1);  // a document, but nothing to apply to
  EXPECT_FALSE(opened.doc->IsModified());
}

TEST_F(ViewRulerWindow, TheBlockMarginsTheTabCacheAndATabWithinAHundredthOfAPoint) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  CTextEditor* editor = editTopBox(opened, 2);
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  // The box starts at the text's left edge, 72 points in, and its top lies near the first line's.
  const ViewTwipsMargins m = view.GetTextBlockTwips();
  EXPECT_NEAR(m.left, 72 * 20, 3 * 20);
  EXPECT_NEAR(m.top, (842 - 757) * 20, 6 * 20);
  EXPECT_GT(m.right, 200 * 20);
  EXPECT_GT(m.bottom, 600 * 20);
  int extra = 0;
  view.GetParagraphFormat(&extra);
  EXPECT_EQ(extra, 1);
  EXPECT_GE(view.GetTextAlign(nullptr, editor->Cursor().CaretLine(), 2), 0);

  ZPDict* style = zpTLGetParaAttribs(editor->Cursor().CaretLine(), nullptr);
  ASSERT_NE(style, nullptr);
  const int32_t before = zpArrayGetCount(zpStyleGetTabs(style));
  ZPDict* tab = view.AddTab('L', 100);
  ASSERT_NE(tab, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpStyleGetTabInheritsFID(tab), 0);
  // Within 0.01 point: the same stop, retyped.
  EXPECT_EQ(view.AddTab('R', 100.005f), tab);
  EXPECT_EQ(zpTabGetType(tab), 'R');
  EXPECT_EQ(zpArrayGetCount(zpStyleGetTabs(zpTLGetParaAttribs(editor->Cursor().CaretLine(), nullptr))), before + 1);
  EXPECT_TRUE(view.TakeTabsDirty());
  EXPECT_FALSE(view.TakeTabsDirty());
  EXPECT_TRUE(opened.doc->IsModified());

  // Moving and retyping the stop is one undo step "Modify Tab".
  EXPECT_EQ(view.ModifyTab(tab, 120, 'C', -1), 0);
  EXPECT_NEAR(zpTabGetPos(tab), 120, 0.001);
  EXPECT_EQ(zpTabGetType(tab), 'C');
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(opened.pdf)), "Modify Tab");

  // With a text selection the common stops are cached until the selection or the tabs change.
  ZPTLSelect* all = zpTLSelectRange(editor->Cursor().CaretLine(), 0, editor->Cursor().CaretLine(), 4);
  ASSERT_NE(all, nullptr);
  editor->SetSelection(all);
  free(all);
  editor->ShowSelection();
  ASSERT_NE(editor->Cursor().Selection(), nullptr);
  int fromCache = 0;
  ZPArray* first = view.GetParagraphTabs(&fromCache);
  EXPECT_EQ(fromCache, 1);
  EXPECT_EQ(view.GetParagraphTabs(&fromCache), first);
  view.ClearTabCache();
  EXPECT_TRUE(view.TakeTabsDirty());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ViewRulerWindow, RulerIndentsMoveTheParagraphRightAndLeaveTheOtherBox) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  const std::string file = paragraphFile();
  const pdftotextwords::Word alpha = word(file, "Alpha"), other = word(file, "Other");
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editTopBox(opened, 2);
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  // The start marker dragged to 36 points.
  EXPECT_EQ(view.ApplyRulerIndents(720, 0, 0, 1), 1);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(opened.pdf)), "margin");
  EXPECT_NEAR(zpTLGetParaReal(editor->Cursor().CaretLine(), "StartIndent"), 36, 0.001);
  int extra = 0;
  EXPECT_EQ(view.GetParagraphFormat(&extra).startIndent, 720);
  const std::string saved = dir.file("indented.pdf");
  ASSERT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(saved.c_str(), opened.doc->GetEditorDoc(), 0), 0)
      << dvkErrorGetMessage();
  EXPECT_NEAR(word(saved, "Alpha").xMin, alpha.xMin + 36, 1.0);
  EXPECT_NEAR(word(saved, "Other").xMin, other.xMin, 0.01);
  EXPECT_NEAR(word(saved, "Other").yMin, other.yMin, 0.01);
  if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ViewRulerWindow, OnALineRoundAnOutlineTheIndentsMoveTheLineLimits) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  CTextEditor* editor = editTopBox(opened, 2);
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  ZPTLine* line = editor->Cursor().CaretLine();
  zpTLSetRunaround(line, 1);
  ASSERT_TRUE(zpTLHasRunaround(line));
  int extra = 1;
  view.GetParagraphFormat(&extra);
  EXPECT_EQ(extra, 0);
  ZPRect box{0, 0, 0, 0};
  zpGroupGetBBox(line->galley, &box);
  dvkRectNormalise(&box);
  EXPECT_EQ(view.ApplyRulerIndents(400, 0, 0, 1), 1);
  float left = 0, right = 0;
  zpTLGetLimits(editor->Cursor().CaretLine(), &left, &right);
  EXPECT_NEAR(left, box.left + 20, 0.01);
  // Not the paragraph's indents, and the editor's own undo step.
  EXPECT_NEAR(zpTLGetParaReal(editor->Cursor().CaretLine(), "StartIndent"), 0, 0.001);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(opened.pdf)), "line position");
}

}  // namespace
