// Picking into the selection by point, marquee, select all and range, on display lists read from
// small content streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/test_zpselect_fixture.h"
#include "content/content_testutil.h"
#include "document/zpdoc_state.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

namespace {

class SelectPickTest : public SelectPageTest {
 protected:
  int pick(float x, float y, int* removed = nullptr) { return zpSelectPickAt(sel(), 0, ZPPoint{x, y}, removed, 1); }
};

}  // namespace

TEST_F(SelectPickTest, AClickTogglesTheTopmostObjectUnderThePoint) {
  // b lies over a; c is apart; d inside a Select group with e.
  ASSERT_NE(loadContent("0 0 20 20 re f 10 10 20 20 re f 50 0 5 5 re f 70 0 5 5 re f 80 0 5 5 re f", "0 0 200 200"),
            nullptr);
  ZPVisual *a = at(0), *b = at(10), *d = at(70), *e = at(80);
  ZPVisual* g = groupOf(d, e);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(pick(150, 150), 0);  // an empty spot
  EXPECT_EQ(zpSelectCount(sel()), 0u);
  int removed = 0;
  ASSERT_EQ(pick(15, 15, &removed), 0);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{b});
  ASSERT_EQ(pick(15, 15, &removed), 0);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(zpSelectCount(sel()), 0u);
  // A locked object on top is not passed through: nothing is selected.
  zpVisualSetLocked(b, 1);
  ASSERT_EQ(pick(15, 15), 0);
  EXPECT_EQ(zpSelectCount(sel()), 0u);
  ASSERT_EQ(pick(5, 5), 0);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{a});
  // A member selects its group.
  ASSERT_EQ(pick(72, 2), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{a, g}));
  EXPECT_TRUE(zpSelectContainsPoint(sel(), ZPPoint{82, 2}));
  EXPECT_TRUE(zpSelectIsHitAt(sel(), 0, ZPPoint{82, 2}, 1));
  EXPECT_FALSE(zpSelectIsHitAt(sel(), 0, ZPPoint{52, 2}, 1));
  // A page that is not there gives the look-up's error.
  EXPECT_EQ(zpSelectPickAt(sel(), 5, ZPPoint{1, 1}, nullptr, 1), DVK_ERR_OUT_OF_RANGE);
}

TEST_F(SelectPickTest, ClickingThroughCyclesFromTheTopToTheBottomAndBack) {
  // Three stacked objects, the middle one inside a Clip group, a locked one between that is passed.
  ASSERT_NE(loadContent("0 0 30 30 re f q 0 0 50 50 re W n 1 1 30 30 re f Q 2 2 30 30 re f 3 3 30 30 re f",
                        "0 0 200 200"),
            nullptr);
  ZPVisual *bottom = at(0), *clipped = at(1), *locked = at(2), *top = at(3);
  ASSERT_TRUE(bottom && clipped && locked && top);
  zpVisualSetLocked(locked, 1);
  ZPPoint p{10, 10};
  EXPECT_EQ(zpPageTopVisualAtPreferSelected(page, page->head->next, p, 1, sel()), top);
  EXPECT_EQ(zpPageGetVisualBelowAt(page, top, p), clipped);
  EXPECT_EQ(zpPageGetVisualBelowAt(page, clipped, p), bottom);
  EXPECT_EQ(zpPageGetVisualBelowAt(page, bottom, p), top);
  // Alone under the point, the object is its own successor.
  EXPECT_EQ(zpPageGetVisualBelowAt(page, top, ZPPoint{32.5f, 32.5f}), top);
}

// The walk to the topmost pickable visual ends, with NULL, on a page where none is pickable,
// Clip groups included; so does the point search.
TEST_F(SelectPickTest, FindingTheLastPickableEndsWhenThereIsNone) {
  ASSERT_NE(loadContent("0 0 10 10 re f q 0 0 50 50 re W n 5 5 10 10 re f Q 20 20 5 5 re n", "0 0 200 200"), nullptr);
  zpVisualSetLocked(at(0), 1);
  zpVisualSetLocked(at(5), 1);
  EXPECT_EQ(zpPageLastPickable(page, page->head->next), nullptr);
  EXPECT_EQ(zpPageFindPickableAt(page, page->head->next, nullptr, ZPPoint{7, 7}, 0), nullptr);
  EXPECT_EQ(zpPageGetVisualBelowAt(page, at(5), ZPPoint{7, 7}), at(5));
  // Unlocked inside the clip: found from the page's end and from inside the group.
  zpVisualSetLocked(at(5), 0);
  EXPECT_EQ(zpPageLastPickable(page, page->head->next), at(5));
  EXPECT_EQ(zpPageLastPickable(page, at(5)), at(5));
  EXPECT_EQ(zpPageFindPickableAt(page, page->head->next, nullptr, ZPPoint{7, 7}, 0), at(5));
  // A guide is no pick while guides are hidden.
  reinterpret_cast<ZPPath*>(at(5))->guideFlags = 1;
  zpDocSetShowGuides(doc, 0);
  EXPECT_EQ(zpPageLastPickable(page, page->head->next), nullptr);
  EXPECT_EQ(zpPageFindPickableAt(page, page->head->next, nullptr, ZPPoint{7, 7}, 0), nullptr);
}

TEST_F(SelectPickTest, AMarqueeTogglesGroupsOnceAndClippedObjectsOneByOne) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f q 0 0 100 100 re W n 20 0 5 5 re f 30 0 5 5 re f Q "
                        "100 100 5 5 re f",
                        "0 0 200 200"),
            nullptr);
  ZPVisual* g = groupOf(at(0), at(10));
  ASSERT_NE(g, nullptr);
  ZPRect marquee{50, -1, -1, 50};
  ASSERT_EQ(zpSelectInRect(sel(), 0, &marquee), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{g, at(20), at(30)}));
  // Again: everything toggles off.
  ASSERT_EQ(zpSelectInRect(sel(), 0, &marquee), 0);
  EXPECT_EQ(zpSelectCount(sel()), 0u);
  // The touching and inside forms add and never remove.
  ASSERT_EQ(zpSelectAppend(sel(), page, at(20)), 0);
  ZPRect rects[2] = {{6, 19, -1, 26}, {6, 29, -1, 36}};
  ASSERT_EQ(zpSelectTouchingRects(sel(), 0, rects, 2), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{at(20), at(30)}));
  ZPRect around[2] = {{6, -1, -1, 6}, {106, 99, 99, 106}};
  ASSERT_EQ(zpSelectInRects(sel(), 0, around, 2), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{at(20), at(30), g, at(100)}));
}

TEST_F(SelectPickTest, AMarqueeOverGuidesAndShapesEndsWithTheShapes) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f", "0 0 200 200"), nullptr);
  reinterpret_cast<ZPPath*>(at(0))->guideFlags = 1;
  ZPRect marquee{50, -1, -1, 50};
  for (int shown : {0, 1}) {
    zpDocSetShowGuides(doc, shown);
    zpSelectClear(sel());
    ASSERT_EQ(zpSelectInRect(sel(), 0, &marquee), 0);
    EXPECT_EQ(held(), std::vector<ZPVisual*>{at(10)}) << "guides shown " << shown;
  }
  // Guides alone stay selected.
  zpSelectClear(sel());
  ZPRect guideOnly{6, -1, -1, 6};
  ASSERT_EQ(zpSelectInRect(sel(), 0, &guideOnly), 0);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{at(0)});
}

// The marquee takes what its shape meets; with the switch on it takes a visual only when what its
// clip leaves of it lies within the marquee.
TEST_F(SelectPickTest, AMarqueeCanMeasureVisualsCutByTheirClips) {
  ASSERT_NE(loadContent("q 0 0 20 20 re W n 0 0 100 5 re f Q", "0 0 200 200"), nullptr);
  ZPVisual* bar = at(0);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->bbox.right, 100);
  struct Case {
    ZPRect marquee;
    uint8_t clip;
    bool taken;
  } cases[] = {
      {{50, -1, -1, 50}, 0, true},   // the bar meets it
      {{50, -1, -1, 50}, 1, true},   // the clipped bar lies within it
      {{50, 10, -1, 50}, 0, true},   // the bar meets it
      {{50, 10, -1, 50}, 1, false},  // the clipped bar sticks out on the left
      {{50, 30, -1, 60}, 0, true},   // the bar meets it where the clip hides it
      {{50, 30, -1, 60}, 1, false},  // only the part the clip hides is inside
  };
  for (const Case& c : cases) {
    uint8_t was = zpSetMarqueeUsesClip(c.clip);
    zpSelectClear(sel());
    ASSERT_EQ(zpSelectInRect(sel(), 0, &c.marquee), 0);
    EXPECT_EQ(zpSelectContains(sel(), bar) != 0, c.taken) << "marquee left " << c.marquee.left << " uses clip " << int(c.clip);
    zpSetMarqueeUsesClip(was);
  }
}

TEST_F(SelectPickTest, SelectAllTakesEveryPickableObjectOfThePage) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f 30 0 5 5 re f q 0 0 100 100 re W n 40 0 5 5 re f Q "
                        "50 0 5 5 re n 60 0 5 5 re f 70 0 5 5 re f",
                        "0 0 200 200"),
            nullptr);
  zpVisualSetLocked(at(0), 1);
  zpVisualSetHidden(at(10), 1);
  zpVisualSetRemoved(at(20), 1);
  ZPVisual* g = groupOf(at(60), at(70));
  ASSERT_EQ(zpSelectAppend(sel(), page, at(0)), 0);  // cleared first
  ASSERT_EQ(zpSelectAll(sel(), 0), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{at(30), at(40), g}));
  EXPECT_EQ(zpSelectAll(sel(), 3), DVK_ERR_OUT_OF_RANGE);
}

TEST_F(SelectPickTest, PlacedContentIsSelectedFromItsAnchor) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re n 30 0 5 5 re f 40 0 5 5 re f", "0 0 200 200"),
            nullptr);
  reinterpret_cast<ZPPath*>(at(30))->guideFlags = 1;
  ZPRect out{1, 1, 1, 1};
  ASSERT_EQ(zpSelectPlaced(sel(), page, at(0), at(40), 0, nullptr, &out, 0, nullptr), 0);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{at(10)});
  ASSERT_EQ(zpSelectPlaced(sel(), page, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{at(0), at(10), at(40)}));
  // A range takes unpainted paths and guides too, but not locked ones.
  zpSelectClear(sel());
  zpVisualSetLocked(at(10), 1);
  ASSERT_EQ(zpSelectAddRange(sel(), page, at(10), at(40)), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{at(20), at(30)}));
  zpVisualSetLocked(at(10), 0);
  // Moved into place keeping its offset to the crop box: the source page's lay 50 left of and 30
  // below this one's. Moved wholly off the page, it says so.
  ZPRect source{170, -50, -30, 150};
  ASSERT_EQ(zpSelectPlaced(sel(), page, at(0), nullptr, 1, nullptr, &out, 0, &source), 0);
  EXPECT_FLOAT_EQ(out.left, 60);
  EXPECT_FLOAT_EQ(out.bottom, 30);
  ASSERT_NE(at(60), nullptr);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{at(60), at(90)}));
  ZPRect far{1000, -1000, -1000, -800};
  EXPECT_EQ(zpSelectPlaced(sel(), page, at(0), nullptr, 1, nullptr, &out, 0, &far), ZPSELECT_PLACED_OFF_PAGE);
  // Centred in a rectangle (cut to the crop box): the run's centre meets the rectangle's.
  ZPRect centreIn{300, 100, 100, 300};
  ASSERT_EQ(zpSelectPlaced(sel(), page, at(0), nullptr, 1, &centreIn, &out, 1, nullptr), 0);
  EXPECT_FLOAT_EQ((out.left + out.right) / 2, 150);
  EXPECT_FLOAT_EQ((out.top + out.bottom) / 2, 150);
}
