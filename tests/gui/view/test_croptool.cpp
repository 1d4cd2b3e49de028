// The crop tool's geometry without a window: the frame's rectangle turned back into the page's own
// coordinates for each quarter turn, the clip to the page, the margins the crop dialog is preset
// with, and the nudge steps of the arrow keys.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "document/zppage.h"
#include "gui/dialogs/pagedialogs.h"
#include "gui/view/croptool.h"

namespace {

void expectRect(const ZPRect& got, const ZPRect& want) {
  EXPECT_FLOAT_EQ(got.left, want.left);
  EXPECT_FLOAT_EQ(got.bottom, want.bottom);
  EXPECT_FLOAT_EQ(got.right, want.right);
  EXPECT_FLOAT_EQ(got.top, want.top);
}

ZPQuad quadOf(float left, float bottom, float right, float top) {
  ZPQuad q;
  q.pt[0] = ZPPoint{left, bottom};
  q.pt[1] = ZPPoint{left, top};
  q.pt[2] = ZPPoint{right, top};
  q.pt[3] = ZPPoint{right, bottom};
  return q;
}

// A US Letter page (MediaBox 0 0 612 792) shown turned; one rectangle as the user sees it, 100 to
// 300 points from the shown left edge and 200 to 500 up from the shown bottom edge. A clockwise
// quarter turn shows the page's own bottom-left corner at the top-left, so own x runs down the
// screen and own y to the right.
TEST(CropTool, TheFramesRectangleIsTurnedBackIntoThePagesOwnCoordinates) {
  const ZPRect media{792, 0, 0, 612};
  const struct {
    uint8_t turns;
    ZPRect own;  // top, left, bottom, right
  } table[] = {
      {0, ZPRect{500, 100, 200, 300}},
      // Shown 792 wide and 612 high: own x = 612 - shown y, own y = shown x.
      {1, ZPRect{300, 112, 100, 412}},
      {2, ZPRect{592, 312, 292, 512}},
      // Own x = shown y, own y = 792 - shown x.
      {3, ZPRect{692, 200, 492, 500}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.turns * 90);
    DVKQuadSpace space{};
    zpPageFillQuadSpace(&space, &media, row.turns);
    const ZPQuad shown = quadOf(100, 200, 300, 500);
    expectRect(CropRectFromQuad(shown, &space), row.own);
    // The corners' order does not matter: a frame stretched through itself is mirrored.
    const ZPQuad mirrored = quadOf(300, 500, 100, 200);
    expectRect(CropRectFromQuad(mirrored, &space), row.own);
  }
  // Without a mapping (a page that cannot be had) the rectangle stays as shown.
  expectRect(CropRectFromQuad(quadOf(100, 200, 300, 500), nullptr), ZPRect{500, 100, 200, 300});
}

TEST(CropTool, ACropStaysWithinThePageAndNeverLeavesItEmpty) {
  const ZPRect box{792, 0, 0, 612};
  const struct {
    const char* name;
    ZPRect rect;
    bool kept;
    ZPRect want;
  } table[] = {
      {"inside", ZPRect{500, 100, 200, 300}, true, ZPRect{500, 100, 200, 300}},
      {"over two edges", ZPRect{900, -50, 200, 300}, true, ZPRect{792, 0, 200, 300}},
      {"upside down", ZPRect{200, 300, 500, 100}, true, ZPRect{500, 100, 200, 300}},
      {"the whole page and more", ZPRect{1000, -10, -10, 1000}, true, box},
      {"beside the page", ZPRect{500, 700, 200, 900}, false, ZPRect{}},
      {"touching an edge only", ZPRect{500, 612, 200, 700}, false, ZPRect{}},
      {"no area", ZPRect{300, 100, 300, 300}, false, ZPRect{}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    ZPRect r = row.rect;
    ASSERT_EQ(CropClipToBox(&r, box), row.kept);
    if (row.kept) expectRect(r, row.want);
    else expectRect(r, row.rect);
  }
}

// The crop dialog cuts each page from its own CropBox by four margins (left, top, right, bottom):
// the crop tool's rectangle presets those that cut the current page to it.
TEST(CropTool, TheDialogsMarginsCutThePageToTheRectangle) {
  const struct {
    const char* name;
    ZPRect box, rect;
    bool kept;
    float margins[4];
  } table[] = {
      {"inside", ZPRect{792, 0, 0, 612}, ZPRect{300, 112, 100, 412}, true, {112, 492, 200, 100}},
      {"a box away from the origin", ZPRect{842, 50, 50, 662}, ZPRect{300, 112, 100, 412}, true, {62, 542, 250, 50}},
      {"beyond the box is clipped", ZPRect{792, 0, 0, 612}, ZPRect{900, -20, 100, 412}, true, {0, 0, 200, 100}},
      {"nothing of the page", ZPRect{792, 0, 0, 612}, ZPRect{300, 700, 100, 900}, false, {-1, -1, -1, -1}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    float margins[4] = {-1, -1, -1, -1};
    ASSERT_EQ(Margin::MarginsForRect(row.box, row.rect, margins), row.kept);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(margins[i], row.margins[i]) << i;
  }
}

// The margins dialog shows distances as the page is shown: a page turned a quarter clockwise shows
// its own left side at the top. Turning there and back gives the distances again.
TEST(CropTool, MarginDistancesFollowThePagesTurn) {
  const float own[4] = {1, 2, 3, 4};  // top, left, bottom, right of the unturned page
  const struct {
    int quarter;
    float shown[4];
  } table[] = {
      {0, {1, 2, 3, 4}},
      {1, {2, 3, 4, 1}},  // top shows the left side, left the bottom, bottom the right, right the top
      {2, {3, 4, 1, 2}},
      {3, {4, 1, 2, 3}},
      {-1, {4, 1, 2, 3}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.quarter);
    float shown[4], back[4];
    Margin::TurnDistances(own, row.quarter, true, shown);
    Margin::TurnDistances(shown, row.quarter, false, back);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(shown[i], row.shown[i]) << i;
      EXPECT_EQ(back[i], own[i]) << i;
    }
  }
}

TEST(CropTool, ArrowKeysNudgeByAPointAndTenWithShiftAsShown) {
  const struct {
    int key;
    bool shift;
    ZPPoint step;
  } table[] = {
      {WXK_LEFT, false, {-1, 0}}, {WXK_RIGHT, false, {1, 0}},   {WXK_UP, false, {0, 1}},
      {WXK_DOWN, false, {0, -1}}, {WXK_RIGHT, true, {10, 0}},   {WXK_NUMPAD_DOWN, true, {0, -10}},
      {WXK_HOME, false, {0, 0}},  {WXK_RETURN, true, {0, 0}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.key);
    const ZPPoint step = CropNudgeStep(CropNudgeDirection(row.key), row.shift);
    EXPECT_EQ(step.x, row.step.x);
    EXPECT_EQ(step.y, row.step.y);
  }
}

}  // namespace
