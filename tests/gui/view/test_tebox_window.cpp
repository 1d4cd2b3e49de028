// Text boxes of the in-place text editor in a real window under Xvfb, driven through the view's
// mouse handlers as the window's events drive them: a box dragged out on a blank page in the Text
// edit tool takes the typing, its frame's handle resizes it and its border moves it (each one undo
// step), the overset square of an overflowing box starts a new box that the overflow runs on into,
// and a Text Plus click starts a box where typing goes. pdftotext and qpdf judge the saved files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "document/zpdoc.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/controls/appprefs.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/texteditor.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "tool_testutil.h"
#include "edit/zpcharedit_type.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TEBOX_WINDOW_TEST";
constexpr double kPageHeight = 792;

class TextBoxWindow : public ObjWindowTest {
 protected:
  TextBoxWindow() : ObjWindowTest(kInner) {}

  // The file shown at 100 % in the tool (10 Text edit, 11 Text Plus).
  void show(doctest::OpenedFile& opened, int mode) {
    ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
    COrvaloUnekView& view = *opened.view;
    ASSERT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
    ASSERT_TRUE(view.GoToPage(0, 1));
    view.SelectMouseMode(mode, false);
    ASSERT_EQ(view.GetMouseMode(), mode);
  }

  // Text typed at the editor's caret in the font a new box takes (the tool bar's font): the engine's
  // insertion the typing keys make, then the block's reflow.
  static void type(COrvaloUnekView& view, const std::string& text) {
    CTextEditor& te = *view.GetTextEditor();
    ASSERT_NE(te.Cursor().CaretLine(), nullptr);
    ZPFont* font = te.GetCurrentFont();
    ASSERT_NE(font, nullptr);
    std::u16string wide(text.begin(), text.end());
    const int32_t at = std::clamp(te.Cursor().CaretIndex(), int32_t{0}, te.Cursor().CaretLine()->count);
    const int32_t n =
        zpTLInsertString(te.Cursor().CaretLine(), at, wide.c_str(), font, te.GetToolbarFontSize(), nullptr, nullptr);
    ASSERT_GT(n, 0) << dvkErrorGetMessage();
    te.Cursor().PlaceCaret(at + n);
    ASSERT_EQ(te.ReflowAndAlign(2), 0) << dvkErrorGetMessage();
    te.EraseFrameMarks(0);
    te.DrawFrameMarks(1);
  }

  std::string save(doctest::OpenedFile& opened, const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(out.c_str(), opened.doc->GetEditorDoc(), 0), 0)
        << dvkErrorGetMessage();
    return out;
  }

  // The word's box as pdftotext reads it (page points, y down); a failure when it is not there.
  static pdftotextwords::Word word(const std::string& pdf, const std::string& text) {
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf))
      if (w.text == text) return w;
    ADD_FAILURE() << text << " is not in " << pdf;
    return {};
  }
  static bool hasWord(const std::string& pdf, const std::string& text) {
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf))
      if (w.text == text) return true;
    return false;
  }

  static CTextEditor& editor(COrvaloUnekView& view) { return *view.GetTextEditor(); }

  // A box dragged out from one page point to the other, then the text typed into it.
  static void dragBox(COrvaloUnekView& view, float x0, float y0, float x1, float y1) {
    drag(view, at(view, x0, y0), at(view, x1, y1));
  }
};

TEST_F(TextBoxWindow, ABoxDraggedOutTakesTheTypingAndItsFrameResizesAndMovesIt) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = pageFile("blank.pdf", "0 0 1 rg 400 100 50 50 re f");
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(show(opened, MOUSE_MODE_TEXT_EDIT));
  COrvaloUnekView& view = *opened.view;
  CTextEditor& te = editor(view);
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  // Too narrow a drag makes nothing.
  dragBox(view, 100, 700, 103, 650);
  EXPECT_EQ(te.Cursor().CaretLine(), nullptr);
  EXPECT_FALSE(zpSelectCanUndo(select));

  // From (100, 700) to (300, 690): lower than 1.4 font sizes, so raised to that height.
  dragBox(view, 100, 700, 300, 690);
  ASSERT_NE(te.Cursor().CaretLine(), nullptr) << dvkErrorGetMessage();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "New Text Box");
  EXPECT_FALSE(te.DragCreating());
  ASSERT_EQ(te.FrameMarks().size(), 1u);
  ZPRect box{0, 0, 0, 0};
  zpGroupGetBBox(te.Cursor().CaretLine()->galley, &box);
  EXPECT_NEAR(box.left, 100, 0.5);
  EXPECT_NEAR(box.right, 300, 0.5);
  EXPECT_NEAR(box.top - box.bottom, 1.4 * TextBoxFontSize(GetAppPrefs()->fontSize), 1.5);
  // Typed as the keys type: the new box has no character of its own, so the editor's current font
  // and size go in.
  for (char c : std::string("Boxed words")) ASSERT_TRUE(te.OnChar(uint32_t(c)));
  te.CheckTypedRun();
  const std::string typed = save(opened, "typed.pdf");
  const pdftotextwords::Word boxed = word(typed, "Boxed");
  EXPECT_NEAR(boxed.xMin, 100, 3);
  EXPECT_GT(boxed.yMin, kPageHeight - 706);
  EXPECT_LT(boxed.yMax, kPageHeight - 680);
  EXPECT_TRUE(hasWord(typed, "words"));
  EXPECT_EQ(run("qpdf --check " + q(typed)).status, 0);

  // The right edge's handle (6) drags the box 100 points wider: one undo step "resize".
  CUnekTextRect* mark = te.FrameMarks()[0];
  const ViewRect frame = mark->frameRect;
  const ViewPoint right{frame.right, (frame.top + frame.bottom) / 2};
  EXPECT_EQ(te.HitTestFrameMarks(right), 6);
  drag(view, right, ViewPoint{right.x + 100, right.y});
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "resize");
  ASSERT_NE(te.Cursor().CaretLine(), nullptr);
  zpGroupGetBBox(te.Cursor().CaretLine()->galley, &box);
  EXPECT_NEAR(box.right, 400, 1.5);
  EXPECT_NEAR(box.left, 100, 0.5);
  // One undo takes the resize back.
  view.OnEditUndo();
  view.GetTextEditor()->RestorePendingCaret();
  EXPECT_STRNE(zpSelectUndoGetLabel(select), "resize");
  EXPECT_NEAR(word(save(opened, "undone.pdf"), "Boxed").xMin, boxed.xMin, 0.5);

  // The top border away from the handles moves the whole box 50 points right and 100 down.
  ASSERT_FALSE(te.FrameMarks().empty() && te.Cursor().CaretLine() == nullptr);
  if (te.FrameMarks().empty()) te.DrawFrameMarks(1);
  ASSERT_EQ(te.FrameMarks().size(), 1u);
  const ViewRect now = te.FrameMarks()[0]->frameRect;
  const ViewPoint border{now.left + (now.right - now.left) / 4, now.top};
  EXPECT_EQ(te.HitTestFrameMarks(border), 0);  // no handle there
  drag(view, border, ViewPoint{border.x + 50, border.y + 100});
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "resize");
  const std::string moved = save(opened, "moved.pdf");
  const pdftotextwords::Word after = word(moved, "Boxed");
  EXPECT_NEAR(after.xMin, boxed.xMin + 50, 2);
  EXPECT_NEAR(after.yMin, boxed.yMin + 100, 2);
  EXPECT_EQ(run("qpdf --check " + q(moved)).status, 0);

  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextBoxWindow, TheOversetSquareOfAnOverflowingBoxLinksANewBoxAfterIt) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = pageFile("blank.pdf", "0 0 1 rg 400 100 50 50 re f");
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(show(opened, MOUSE_MODE_TEXT_EDIT));
  COrvaloUnekView& view = *opened.view;
  CTextEditor& te = editor(view);
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  // A box one line high that may not grow takes three lines of text: it overflows.
  dragBox(view, 72, 700, 200, 690);
  ASSERT_NE(te.Cursor().CaretLine(), nullptr) << dvkErrorGetMessage();
  ZPTextGalley* first = te.Cursor().CaretLine()->galley;
  zpGalleySetCanGrow(first, 0);
  type(view, "First line words. Second line text. Third hidden tail.");
  ASSERT_TRUE(TextBoxOverflows(first));
  ASSERT_EQ(te.FrameMarks().size(), 1u);
  CUnekTextRect* mark = te.FrameMarks()[0];
  ASSERT_TRUE(mark->oversetShown);
  const ViewRect port = mark->oversetRect;
  const ViewPoint onPort{(port.left + port.right) / 2, (port.top + port.bottom) / 2};
  EXPECT_EQ(te.HitTestFrameMarks(onPort), 9);

  // Esc leaves the link drag and nothing else.
  click(view, onPort);
  EXPECT_EQ(te.FrameHit(), 9);
  ASSERT_TRUE(view.IsLinkDragging());
  EXPECT_EQ(te.OnKeyDown(TE_VK_ESCAPE), 1);
  EXPECT_FALSE(view.IsLinkDragging());
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_TEXT_EDIT);

  // The port pressed again, then a box dragged out lower on the page: it follows the first box in
  // its chain, as one undo step.
  click(view, onPort);
  ASSERT_TRUE(view.IsLinkDragging());
  dragBox(view, 72, 500, 300, 400);
  EXPECT_FALSE(view.IsLinkDragging());
  EXPECT_EQ(te.LinkTarget(), nullptr);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "New Text Box");
  ASSERT_NE(te.Cursor().CaretLine(), nullptr);
  ZPTextGalley* second = te.Cursor().CaretLine()->galley;
  EXPECT_NE(second, first);
  EXPECT_EQ(zpTLGetFirstLine(zpGalleyGetFirstLine(second)), zpTLGetFirstLine(zpGalleyGetFirstLine(first)));
  EXPECT_EQ(zpTLCountBoxes(zpGalleyGetFirstLine(first)), 1);  // one change of box along the chain
  const std::string linked = save(opened, "linked.pdf");
  EXPECT_TRUE(hasWord(linked, "First"));
  EXPECT_EQ(run("qpdf --check " + q(linked)).status, 0);
  view.OnEditUndo();
  EXPECT_EQ(zpTLCountBoxes(zpGalleyGetFirstLine(first)), 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextBoxWindow, ATextPlusClickStartsABoxInTheDrawnRectangleOrAFreeOne) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // A stroked frame from (100, 500) to (300, 560).
  const std::string file = pageFile("form.pdf", "0 0 0 RG 100 500 200 60 re S");
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(show(opened, MOUSE_MODE_TEXT_PLUS));
  COrvaloUnekView& view = *opened.view;
  CTextEditor& te = editor(view);
  EXPECT_EQ(te.TextPlusMode(), 1);

  click(view, at(view, 150, 530));
  ASSERT_NE(te.Cursor().CaretLine(), nullptr) << dvkErrorGetMessage();
  EXPECT_TRUE(zpGalleyIsTextPlus(te.Cursor().CaretLine()->galley));
  ZPRect box{0, 0, 0, 0};
  zpGroupGetBBox(te.Cursor().CaretLine()->galley, &box);
  EXPECT_NEAR(box.left, 100, 1.5);
  EXPECT_NEAR(box.right, 300, 1.5);
  type(view, "Inside");

  // A click on bare page starts a free box 72 points wide there.
  click(view, at(view, 100, 300));
  ASSERT_NE(te.Cursor().CaretLine(), nullptr) << dvkErrorGetMessage();
  zpGroupGetBBox(te.Cursor().CaretLine()->galley, &box);
  EXPECT_NEAR(box.left, 100, 0.5);
  EXPECT_NEAR(box.right, 172, 0.5);
  type(view, "Free");

  // "Show Text Boxes" frames the other box, not the one edited (it has its frame mark), and goes
  // again when switched off.
  const int was = GetAppPrefs()->showTextBoxes;
  GetAppPrefs()->showTextBoxes = 0;
  world->frame->OnToggleTextFrames();
  EXPECT_EQ(GetAppPrefs()->showTextBoxes, 1);
  ASSERT_EQ(te.PageFrames().size(), 1u);
  EXPECT_NE(te.PageFrames()[0], &te.Cursor().CaretLine()->galley->group.header);
  EXPECT_EQ(te.FrameMarks().size(), 1u);
  world->frame->OnToggleTextFrames();
  EXPECT_TRUE(te.PageFrames().empty());
  EXPECT_EQ(te.FrameMarks().size(), 1u);
  GetAppPrefs()->showTextBoxes = was;

  const std::string out = save(opened, "textplus.pdf");
  const pdftotextwords::Word inside = word(out, "Inside");
  EXPECT_GE(inside.xMin, 99);
  EXPECT_GT(inside.yMin, kPageHeight - 560);
  EXPECT_LT(inside.yMax, kPageHeight - 500);
  EXPECT_NEAR(word(out, "Free").xMin, 100, 3);
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);

  // A click into a box whose release comes late (a busy moment): the view's record still says the
  // button is down when the hold timer fires, but the pointer's button is up. The click stays a
  // click.
  const pdftotextwords::Word inWord = word(out, "Inside");
  const ViewPoint onText = at(view, float((inWord.xMin + inWord.xMax) / 2), float(kPageHeight - (inWord.yMin + inWord.yMax) / 2));
  click(view, onText);
  view.OnLButtonDown(kDown, onText);
  ASSERT_TRUE(te.Timers().Running(TE_TIMER_HOLD));
  te.OnHoldTimer();
  EXPECT_FALSE(te.Timers().Running(TE_TIMER_HOLD));
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_TEXT_PLUS);
  view.OnLButtonUp(0, onText);
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_TEXT_PLUS);

  // A press really held still on the text (xdotool keeps the button down while the events run
  // here) goes to the Object tool, which replays it there.
  if (!have("xdotool")) GTEST_SKIP() << "xdotool is needed for the held press";
  const wxPoint screen = view.GetCanvas()->ClientToScreen(wxPoint(onText.x, onText.y));
  ASSERT_EQ(run("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) + " sleep 0.3 mousedown 1").status, 0);
  EXPECT_TRUE(PumpUntil([&] { return view.GetMouseMode() == MOUSE_MODE_OBJECT; }, 10)) << view.GetMouseMode();
  EXPECT_TRUE(view.IsButtonDown());
  EXPECT_EQ(run("xdotool mouseup 1").status, 0);
  EXPECT_TRUE(PumpUntil([&] { return !view.IsButtonDown(); }, 10));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
