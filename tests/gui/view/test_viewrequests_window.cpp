// The view's requests from the frame's dialogs, bars and panes to its object tool, in a real window
// under Xvfb: moving and skewing the picked objects as undo steps the saved file shows, the
// selection's quadrilateral, which selections carry a tag, and nothing at all without a selection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "edit/zpselect.h"
#include "gui/view/editedblock_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/quad.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_VIEWREQUESTS_WINDOW_TEST";

class ViewRequestsWindow : public editedblock::EditedBlockWindow {
 protected:
  ViewRequestsWindow() : EditedBlockWindow(kInner) {}
  // The blue box picked alone in the Object mode.
  void pickBlueBox(COrvaloUnekView& view) {
    world->frame->OnMouseSelect();
    click(view, at(view, 150, 540));
  }
};

TEST_F(ViewRequestsWindow, MoveAndSkewChangeThePickedBoxAsUndoSteps) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(pageFile("box.pdf", kBox), true);
  ASSERT_NE(opened.pdf, nullptr);
  COrvaloUnekView& view = *opened.view;
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
  // Nothing picked: every request leaves the page as it is.
  ZPQuad quad{};
  EXPECT_FALSE(view.GetSelectionQuad(&quad));
  EXPECT_EQ(view.MoveSelectionBy(10, 20), 0);
  EXPECT_EQ(view.SkewSelection(20), 0);
  EXPECT_FALSE(view.CanEditSelectionTag());
  EXPECT_FALSE(opened.doc->IsModified());

  pickBlueBox(view);
  ASSERT_TRUE(view.GetSelectionQuad(&quad));
  ZPRect bounds;
  dvkQuadBounds(&bounds, &quad);
  dvkRectNormalise(&bounds);
  EXPECT_NEAR(bounds.left, 100, 1.5);
  EXPECT_NEAR(bounds.top, 580, 1.5);
  EXPECT_FALSE(view.CanEditSelectionTag());  // a path carries no tag

  EXPECT_EQ(view.MoveSelectionBy(10, 20), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(opened.doc->IsModified());
  EXPECT_EQ(boxes(opened.pdf), (std::vector<Box>{Box{110, 520, 210, 600}}));
  // The frame follows the moved selection.
  ASSERT_TRUE(view.GetSelectionQuad(&quad));
  dvkQuadBounds(&bounds, &quad);
  dvkRectNormalise(&bounds);
  EXPECT_NEAR(bounds.left, 110, 1.5);

  EXPECT_EQ(view.SkewSelection(20), 0) << dvkErrorGetMessage();
  const std::vector<Box> skewed = boxes(opened.pdf);
  ASSERT_EQ(skewed.size(), 1u);
  // 80 points high leaning by 20 degrees: about 29 points wider, its height kept.
  EXPECT_NEAR(skewed[0][2] - skewed[0][0], 100 + 29, 2);
  EXPECT_NEAR(skewed[0][3] - skewed[0][1], 80, 1);
  const std::string saved = saveAs(opened.pdf);
  ASSERT_FALSE(saved.empty());
  if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  // Each is one undo step: two undos give the box back.
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  view.OnEditUndo();
  view.OnEditUndo();
  EXPECT_EQ(boxes(opened.pdf), (std::vector<Box>{Box{100, 500, 200, 580}}));
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ViewRequestsWindow, APickedTextBlockCarriesATag) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  int asked = -1;
  objwindow::showPreparedInObjectTool(*world->frame, opened, &asked);
  COrvaloUnekView& view = *opened.view;
  ASSERT_NE(pickBox(view, 80, 750), nullptr);
  EXPECT_TRUE(view.CanEditSelectionTag());
  view.SelectTextEditMode();
  EXPECT_FALSE(view.CanEditSelectionTag());  // the Object mode only
}

}  // namespace
