// Borders, backgrounds and dashes of a selection on pages read from small content streams: the
// Border group's children and dictionary, replacing and removing, the common border width, and the
// dash set on and read back from selected paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/zpgstate.h"
#include "content/zppath.h"
#include "edit/zpselect_border.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "test_zpselect_fixture.h"

namespace {

class SelectBorderTest : public SelectPageTest {
 protected:
  void select(const std::vector<ZPVisual*>& visuals) {
    zpSelectClear(sel());
    for (ZPVisual* v : visuals) ASSERT_EQ(zpSelectAppend(sel(), page, v), 0) << dvkErrorGetMessage();
  }
  static ZPGState widthState(float width) {
    ZPGState s;
    zpvGStateReset(&s);
    s.lineWidth = width;
    return s;
  }
  // The dash of a path as integers; empty for none.
  static std::vector<float> dashOf(ZPVisual* v) {
    std::vector<float> out;
    ZPArray* a = zpPathGetDashArray(v);
    for (int32_t i = 0; a && i < zpArrayGetCount(a); i++) out.push_back(zpObjGetReal(zpArrayGet(a, i)));
    return out;
  }
  static ZPVisual* child(ZPVisual* g, int n) {
    ZPVisual* c = zpGroupGetFirstChild(g);
    while (c && n-- > 0) c = c->next;
    return c;
  }
};

TEST_F(SelectBorderTest, BorderWrapsTheObjectAndIsReplacedNotAdded) {
  ASSERT_NE(loadContent("0 0 1 rg 20 20 30 10 re f", "0 0 100 100"), nullptr);
  ZPVisual* box = at(20);
  ASSERT_NE(box, nullptr);
  select({box});
  ZPGState two = widthState(2);
  ASSERT_EQ(zpSelectAddBorder(sel(), 0, &two), 0) << dvkErrorGetMessage();
  ZPVisual* group = held()[0];
  ASSERT_TRUE(zpVisualIsBorderGroup(group));
  EXPECT_EQ(child(group, 0), box);
  ZPVisual* border = child(group, 1);
  ASSERT_NE(border, nullptr);
  EXPECT_TRUE(zpPathIsBorderFill(border));
  // Widened by half the width on every side, stroked black.
  EXPECT_NEAR(border->bbox.left, 19 - 1, 1e-3);  // the stroke's own half width widens the box too
  EXPECT_EQ(reinterpret_cast<ZPPath*>(border)->paintType, ZPPAINT_STROKE);
  EXPECT_FLOAT_EQ(zpSelectGetBorderWidth(sel()), 2);
  EXPECT_TRUE(zpSelectIsAllBorder(sel()));

  // One undo takes the border off again and leaves the box selected where the group was.
  ZPUndoInfo* info = zpSelectUndoRun(sel());
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_EQ(page->head->next, box);
  EXPECT_TRUE(zpSelectHasNoBorder(sel()));
  expectLinksConsistent(page->head);
  ASSERT_EQ(zpSelectAddBorder(sel(), 0, &two), 0) << dvkErrorGetMessage();
  group = held()[0];
  ASSERT_TRUE(zpVisualIsBorderGroup(group));

  ZPGState three = widthState(3);
  ASSERT_EQ(zpSelectAddBorder(sel(), 0, &three), 0) << dvkErrorGetMessage();
  group = held()[0];
  EXPECT_EQ(zpVisualListCount(zpGroupGetFirstChild(group)), 2);
  EXPECT_FLOAT_EQ(zpSelectGetBorderWidth(sel()), 3);
  expectLinksConsistent(page->head);

  // Removing the border of a group without a background leaves the object where the group was.
  ASSERT_EQ(zpSelectRemoveBorder(sel(), 0, ZP_BORDER_KIND_BORDER), 0);
  EXPECT_EQ(held()[0], box);
  EXPECT_EQ(page->head->next, box);
  EXPECT_TRUE(zpSelectHasNoBorder(sel()));
  expectLinksConsistent(page->head);
  // Backgrounds are for text boxes: a path is passed over.
  EXPECT_EQ(zpSelectAddBackground(sel(), 0, 1), 0) << dvkErrorGetMessage();
  EXPECT_EQ(held()[0], box);
  EXPECT_EQ(page->head->next, box);
}

TEST_F(SelectBorderTest, BackgroundFirstObjectThenBorderLast) {
  ASSERT_NE(loadContent("0 0 1 rg 20 20 30 10 re f", "0 0 100 100"), nullptr);
  ZPVisual* box = at(20);
  ZPVisual* group = zpPageAddBorderBackground(page, box, nullptr, ZP_BORDER_KIND_BACKGROUND, 1, 1);
  ASSERT_NE(group, nullptr) << dvkErrorGetMessage();
  ZPGState one = widthState(1);
  ASSERT_EQ(zpPageAddBorderBackground(page, box, &one, ZP_BORDER_KIND_BORDER, 0, 1), group);
  ASSERT_EQ(zpVisualListCount(zpGroupGetFirstChild(group)), 3);
  EXPECT_TRUE(zpPathIsBackground(child(group, 0)));
  EXPECT_EQ(child(group, 1), box);
  EXPECT_TRUE(zpPathIsBorderFill(child(group, 2)));
  ZPColour* background = zpVisualGetBackgroundColour(box);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->components[0], 1.0f);
  ASSERT_NE(zpVisualGetBorderColour(group), nullptr);

  // Taking the background off keeps the group for its border; then the border off leaves the box.
  EXPECT_EQ(zpPageRemoveBorderBackground(page, box, ZP_BORDER_KIND_BACKGROUND), group);
  EXPECT_EQ(zpGroupGetFirstChild(group), box);
  EXPECT_EQ(zpPageRemoveBorderBackground(page, box, ZP_BORDER_KIND_BORDER), box);
  EXPECT_EQ(page->head->next, box);
  EXPECT_EQ(zpPageRemoveBorderBackground(page, box, ZP_BORDER_KIND_BORDER), nullptr);
}

TEST_F(SelectBorderTest, BorderWidthIsCommonWithinATolerance) {
  ASSERT_NE(loadContent("0 0 10 10 re f 40 0 10 10 re f", "0 0 100 100"), nullptr);
  struct Case {
    float second;
    float expected;
  } cases[] = {{1.0003f, 1.0f}, {1.001f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    ASSERT_NE(loadContent("0 0 10 10 re f 40 0 10 10 re f", "0 0 100 100"), nullptr);
    ZPGState a = widthState(1), b = widthState(c.second);
    ZPVisual* g1 = zpPageAddBorderBackground(page, at(0), &a, ZP_BORDER_KIND_BORDER, 0, 0);
    ZPVisual* g2 = zpPageAddBorderBackground(page, at(40), &b, ZP_BORDER_KIND_BORDER, 0, 0);
    ASSERT_TRUE(g1 && g2) << dvkErrorGetMessage();
    select({g1, g2});
    EXPECT_FLOAT_EQ(zpSelectGetBorderWidth(sel()), c.expected);
  }
}

TEST_F(SelectBorderTest, DashIsSetOnStrokedPathsWithUndo) {
  ASSERT_NE(loadContent("0 0 m 50 0 l S 0 10 m 50 10 l S 0 20 50 10 re f", "0 0 100 100"), nullptr);
  ZPVisual* line1 = page->head->next;
  ZPVisual* line2 = line1->next;
  ZPVisual* filled = line2->next;
  select({line1, line2, filled});
  struct Case {
    std::vector<int32_t> dash;
    std::vector<float> expected;
    int preset;
  } cases[] = {
      {{3}, {3, 3}, 3},
      {{2, 2}, {2, 2}, 1},
      {{5, 7}, {5, 7}, 2},
      {{4, 0}, {}, 0},  // no gap: solid
      {{}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dash.size());
    ASSERT_EQ(zpSelectSetDash(sel(), 0, c.dash.data(), static_cast<int32_t>(c.dash.size())), 0)
        << dvkErrorGetMessage();
    EXPECT_EQ(dashOf(line1), c.expected);
    EXPECT_EQ(dashOf(line2), c.expected);
    EXPECT_EQ(zpPathGetDashArray(filled), nullptr);
    EXPECT_EQ(zpSelectGetDashPreset(sel(), 0), c.preset);
  }
  // Each call was one undo step: undoing the last two brings back [5 7].
  for (int i = 0; i < 2; i++) {
    ZPUndoInfo* info = zpSelectUndoRun(sel());
    ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
    zpUndoInfoFree(info);
  }
  EXPECT_EQ(dashOf(line1), (std::vector<float>{5, 7}));
}

TEST_F(SelectBorderTest, CommonDashRoundsAndReportsMixed) {
  ASSERT_NE(loadContent("[2 2] 0 d 0 0 m 50 0 l S [2.4 1.6] 0 d 0 10 m 50 10 l S [] 0 d 0 20 m 50 20 l S",
                        "0 0 100 100"),
            nullptr);
  ZPVisual* a = page->head->next;
  ZPVisual* b = a->next;
  ZPVisual* solid = b->next;
  select({a, b});
  int32_t n = 0;
  int same = 0;
  int32_t* dash = zpSelectGetCommonDash(sel(), 0, &n, &same);
  ASSERT_NE(dash, nullptr);
  EXPECT_EQ(same, 1);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(dash[0], 2);
  EXPECT_EQ(dash[1], 2);
  free(dash);
  EXPECT_EQ(zpSelectGetDashPreset(sel(), 0), 1);

  select({a, solid});
  EXPECT_EQ(zpSelectGetCommonDash(sel(), 0, &n, &same), nullptr);
  EXPECT_EQ(same, 0);
  EXPECT_EQ(zpSelectGetDashPreset(sel(), 0), -1);
  select({solid});
  EXPECT_EQ(zpSelectGetDashPreset(sel(), 0), 0);
}

TEST_F(SelectBorderTest, GroupContentFlags) {
  ASSERT_NE(loadContent("q 0 0 10 10 re W n 0 0 m 5 5 l S Q", "0 0 100 100"), nullptr);
  ZPVisual* clipGroup = page->head->next;
  ASSERT_TRUE(zpVisualIsGroup(clipGroup));
  int image = 0, text = 0;
  // A stroked line is neither an image nor text nor unpainted.
  EXPECT_EQ(zpGroupGetImageTextFlags(clipGroup, &image, &text), 0);
  EXPECT_TRUE(zpGroupIsDashable(clipGroup));
  EXPECT_EQ(zpDashPreset(3, &text), nullptr);
  EXPECT_EQ(text, 0);
}

}  // namespace
