// Clicks on the page right after an edit, in a real window under Xvfb: an edit that draws the pages
// again lets go of the current page's record, and the next press takes it again and acts (the Text
// edit tool moves the caret, the Object tool picks the box) instead of being dropped.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/texteditor.h"
#include "gui/view/helvetica_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_CARETCLICKS_WINDOW_TEST";

class CaretClicksWindow : public ObjWindowTest {
 protected:
  CaretClicksWindow() : ObjWindowTest(kInner) {}

  // One line in 12-point Helvetica at (72, 500), written as reportlab writes a line: the font and
  // leading set in a text object of their own, the line's matrix set with Tm and T* after the text.
  std::string reportlabLine() {
    const std::string content =
        "1 0 0 1 0 0 cm  BT /F1 12 Tf 14.4 TL ET\nBT /F1 12 Tf 14.4 TL ET\n"
        "BT 1 0 0 1 72 500 Tm (Beta paragraph takes the typing.) Tj T* ET\n0 0 1 rg 300 100 100 80 re f";
    const std::string file = dir.file("line.pdf");
    writeFile(file, helveticaPagePdf(content));
    return file;
  }
  // That file opened in a window and drawn, shown at 100 %; null when it did not open.
  std::unique_ptr<doctest::OpenedAndShown> showLine() {
    auto shown = std::make_unique<doctest::OpenedAndShown>(reportlabLine());
    EXPECT_TRUE(shown->ready) << dvkErrorGetMessage();
    if (!shown->ready || shown->file.view->SetZoom(1.0, ZOOM_FREE) != 0) return nullptr;
    return shown;
  }
};

TEST_F(CaretClicksWindow, EveryClickInTheLineMovesTheCaretThoughEnteringTheBlockDrewThePageAgain) {
  if (!doctest::OnTheDisplay(kInner)) return;
  auto shown = showLine();
  ASSERT_TRUE(shown);
  COrvaloUnekView& view = *shown->file.view;
  view.SelectTextEditMode();
  // Each click's index is that of the character whose middle lies nearest (Helvetica 12: "Beta"
  // ends at about 96.7, "paragraph" at 154.7, "takes " at 190.1).
  struct Case {
    float x;
    int32_t index;
  } cases[] = {{97.5f, 4}, {154.5f, 14}, {190.5f, 21}, {73.0f, 0}, {154.5f, 14}};
  for (const Case& c : cases) {
    click(view, at(view, c.x, 503));
    CTextEditor* editor = view.FindTextEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->Cursor().CaretLine(), nullptr) << c.x;
    EXPECT_EQ(editor->Cursor().CaretIndex(), c.index) << c.x;
    // The press held the page it acted on.
    EXPECT_NE(view.GetCurPage(), nullptr) << c.x;
  }
}

TEST_F(CaretClicksWindow, APressRightAfterAnEditThatDrewThePagesAgainActs) {
  if (!doctest::OnTheDisplay(kInner)) return;
  auto shown = showLine();
  ASSERT_TRUE(shown);
  COrvaloUnekView& view = *shown->file.view;

  // The Object tool: the pictures and pages are forgotten, and a click on the box picks it.
  world->frame->OnMouseSelect();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
  view.RedrawEditedPages();
  EXPECT_NE(view.GetCurPage(), nullptr);  // the redraw let the record go; it is there again
  click(view, at(view, 350, 140));
  EXPECT_EQ(view.GetSelectedObjectCount(), 1);
  EXPECT_NE(view.GetCurPage(), nullptr);

  // The Text edit tool: a click after the same kind of redraw places the caret, and its release
  // ends the gesture (the mouse is let go).
  view.SelectTextEditMode();
  click(view, at(view, 97.5f, 503));
  CTextEditor* editor = view.FindTextEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->Cursor().CaretLine(), nullptr);
  EXPECT_EQ(editor->Cursor().CaretIndex(), 4);
  view.RedrawEditedPages();
  EXPECT_NE(view.GetCurPage(), nullptr);  // the redraw let the record go; it is there again
  click(view, at(view, 154.5f, 503));
  EXPECT_EQ(editor->Cursor().CaretIndex(), 14);
  EXPECT_FALSE(view.IsMouseTracking());
  EXPECT_FALSE(view.GetCanvas()->HasCapture());
}

}  // namespace
