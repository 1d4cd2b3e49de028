// The Pipette in a real window under Xvfb, on a page with a red box, a blue line 4 pt wide and a
// locked green box: a click takes the paint under the pointer into the frame's drawing attributes
// and colour buttons, and gives it to the object tool's selection as one undo step.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_PIPETTE_WINDOW_TEST";

using Rgb = std::array<int, 3>;
constexpr Rgb kNone{-1, -1, -1};

// The paint of the page's n-th top-level path as RGB bytes, {-1,-1,-1} for none.
std::array<Rgb, 2> paintOf(ZPDoc* pdf, int n) {
  ZPPage* page = zpDocGetPage(pdf, 0);
  int status = 0, i = 0, guard = 0;
  std::array<Rgb, 2> out{kNone, kNone};
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && guard < 100; v = v->next, guard++) {
    if (v->removed || v->type != ZPVISUAL_PATH || i++ != n) continue;
    ZPColour c{};
    if (zpVisualIsFilled(v)) {
      zpVisualGetFillColour(v, &c);
      zpColourGetRGBBytes(page, &c, &out[0][0], &out[0][1], &out[0][2]);
    }
    if (zpVisualIsStroked(v)) {
      zpVisualGetStrokeColour(v, &c);
      zpColourGetRGBBytes(page, &c, &out[1][0], &out[1][1], &out[1][2]);
    }
  }
  zpPageRelease(page);
  return out;
}

Rgb attributeRgb(ZPGState* attributes, bool fill) {
  ZPColour c{};
  if (fill) zpvGStateGetFillColour(attributes, &c);
  else zpvGStateGetStrokeColour(attributes, &c);
  if (c.kind == ZP_CS_BAD) return kNone;
  Rgb out{};
  zpColourGetRGBBytes(nullptr, &c, &out[0], &out[1], &out[2]);
  return out;
}

Rgb button(const int* components) { return Rgb{components[0], components[1], components[2]}; }

class PipetteWindow : public objwindow::ObjWindowTest {
 protected:
  PipetteWindow() : ObjWindowTest(kInner) {}
  // Red box (100,500)-(200,580), blue line at y 300 from x 100 to 300, green box locked by the
  // test at (350,500)-(450,580), painted in that order.
  std::string page() {
    return pageFile("paints.pdf",
                    "1 0 0 rg 100 500 100 80 re f 0 0 1 RG 4 w 100 300 m 300 300 l S 0 1 0 rg 350 500 100 80 re f");
  }
};

TEST_F(PipetteWindow, AClickTakesThePaintUnderThePointerIntoTheDrawingAttributes) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(page());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  CMainFrame& frame = *world->frame;
  ZPGState* attributes = frame.GetDrawingAttributes();
  ASSERT_NE(attributes, nullptr);
  frame.OnMousePipette();
  ASSERT_EQ(view.GetMouseMode(), int(MOUSE_MODE_PIPETTE));
  EXPECT_TRUE(view.IsPipettePending());

  struct Row {
    const char* what;
    float x, y;
    Rgb fill, line;
    float width;  // the attributes' line width after the click (unchanged without a line)
  };
  const Row rows[] = {
      {"the blue line", 200, 301, kNone, Rgb{0, 0, 255}, 4},
      {"the red box", 150, 540, Rgb{255, 0, 0}, kNone, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    click(view, at(view, r.x, r.y));
    EXPECT_EQ(attributeRgb(attributes, true), r.fill);
    EXPECT_EQ(attributeRgb(attributes, false), r.line);
    EXPECT_NEAR(zpvGStateGetLineWidth(attributes), r.width, 1e-4);
    EXPECT_EQ(button(frame.GetColourButtonFill()), r.fill);
    EXPECT_EQ(button(frame.GetColourButtonLine()), r.line);
  }
  // Nothing under the pointer takes nothing; reading colours changes no page.
  click(view, at(view, 500, 200));
  EXPECT_EQ(attributeRgb(attributes, true), (Rgb{255, 0, 0}));
  EXPECT_FALSE(shown.doc->IsModified());
  EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(shown.pdf)));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(PipetteWindow, ASelectionTakesThePickedPaintAsOneUndoStepAndLockedObjectsAreNotPicked) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(page());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  CMainFrame& frame = *world->frame;
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  const std::array<Rgb, 2> red{Rgb{255, 0, 0}, kNone}, green{Rgb{0, 255, 0}, kNone};

  // Lock the green box, then pick the red one in the Object tool.
  frame.OnMouseSelect();
  click(view, at(view, 400, 540));
  ASSERT_EQ(zpSelectCount(select), 1u);
  frame.OnLockSelection();
  click(view, at(view, 150, 540));
  ASSERT_EQ(zpSelectCount(select), 1u);
  frame.OnMousePipette();
  EXPECT_FALSE(view.IsPipettePending());

  // The locked green box under the pointer gives nothing.
  click(view, at(view, 400, 540));
  EXPECT_EQ(paintOf(shown.pdf, 0), red);
  // The blue line's stroke and width go to the red box, whose fill goes.
  click(view, at(view, 200, 301));
  const std::array<Rgb, 2> stroked{kNone, Rgb{0, 0, 255}};
  EXPECT_EQ(paintOf(shown.pdf, 0), stroked);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "pipette");
  EXPECT_EQ(paintOf(shown.pdf, 2), green);

  // One undo step gives the box its own paint back.
  frame.OnMouseSelect();
  view.OnEditUndo();
  EXPECT_EQ(paintOf(shown.pdf, 0), red);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
