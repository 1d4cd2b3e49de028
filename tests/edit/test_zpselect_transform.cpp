// The selection's transforms on pages read from small content streams: where the selected visuals
// end up, which way a stretch flips, which line widths stay, and the arrange commands' positions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "content/zpvisual_style.h"
#include "edit/zpselect_transform.h"
#include "runtime/diag.h"
#include "test_zpselect_fixture.h"

namespace {

class SelectTransformTest : public SelectPageTest {
 protected:
  // Loads the content on a 200 x 200 page and selects the paths whose boxes start at the lefts.
  void loadAndSelect(const std::string& content, std::vector<float> lefts) {
    ASSERT_NE(loadContent(content, "0 0 200 200"), nullptr);
    std::vector<ZPVisual*> visuals;
    for (float left : lefts) visuals.push_back(at(left));
    for (ZPVisual* v : visuals) {
      ASSERT_NE(v, nullptr);
      ASSERT_EQ(zpSelectAppend(sel(), page, v), 0);
    }
    chosen = visuals;
  }
  static ZPRect box(ZPVisual* v) {
    ZPRect b = zpVisualGetBBox(v);
    dvkRectNormalise(&b);
    return b;
  }
  static void expectBox(ZPVisual* v, float left, float bottom, float right, float top) {
    ZPRect b = box(v);
    EXPECT_NEAR(b.left, left, 0.01);
    EXPECT_NEAR(b.bottom, bottom, 0.01);
    EXPECT_NEAR(b.right, right, 0.01);
    EXPECT_NEAR(b.top, top, 0.01);
  }
  static ZPQuad quadOf(float left, float bottom, float right, float top) {
    return ZPQuad{{{left, bottom}, {left, top}, {right, top}, {right, bottom}}};
  }
  // The page's one path wrapped into the Signature group "Sig1".
  ZPVisual* signatureGroup() {
    ZPVisual* path = page->head->next;
    zpPageUnlinkVisual(page, path);
    zpVisualClearNext(path);
    ZPVisual* g = zpGroupCreateTyped(page, nullptr, ZPGROUP_SIGNATURE, path, "Signature");
    if (!g) return nullptr;
    EXPECT_EQ(zpDictPutName(reinterpret_cast<ZPGroup*>(g)->attributes, "SignatureID", "Sig1"), 0);
    zpPageAddVisual(page, g);
    zpGroupComputeQuad(g, 0);
    return g;
  }
  std::vector<ZPVisual*> chosen;
};

}  // namespace

TEST_F(SelectTransformTest, MovingShiftsEverySelectedVisualAndNeedsTheLoadedPage) {
  loadAndSelect("0 0 10 10 re f 50 50 20 20 re f 100 0 5 5 re f", {0, 50});
  const ZPRect from{10, 0, 0, 10}, to{17, 5, 7, 15};
  ASSERT_EQ(zpSelectMove(sel(), &from, &to, 0), 0) << dvkErrorGetMessage();
  expectBox(chosen[0], 5, 7, 15, 17);
  expectBox(chosen[1], 55, 57, 75, 77);
  expectBox(at(100), 100, 0, 105, 5);  // not selected
  EXPECT_NE(zpSelectMoveBy(sel(), 1, 1, 3), 0);
  expectBox(chosen[0], 5, 7, 15, 17);
}

TEST_F(SelectTransformTest, StretchingScalesAlongTheFrameAndDetectsFlips) {
  struct Case {
    const char* name;
    ZPPoint anchor;
    ZPQuad to;
    ZPRect expected;  // top, left, bottom, right
    bool mirrored;
    float lineWidth;
  };
  // The frame is the rectangle 0 0 100 50; the anchor is the handle that stays.
  const Case cases[] = {
      {"right edge in to 50", {0, 25}, quadOf(0, 0, 50, 50), {50, 0, 0, 50}, false, 4},
      {"the bottom-left corner fixed, doubled", {0, 0}, quadOf(0, 0, 200, 100), {100, 0, 0, 200}, false, 8},
      {"left handle across the right edge", {100, 0}, quadOf(100, 0, 150, 50), {50, 100, 0, 150}, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadAndSelect("4 w 0 0 100 50 re S", {-2});
    const ZPQuad from = quadOf(0, 0, 100, 50);
    ASSERT_EQ(zpSelectScale(sel(), c.anchor, &from, &c.to, 0, 1, 1), 0) << dvkErrorGetMessage();
    ZPRect b = box(chosen[0]);
    const float half = zpVisualGetLineWidth(chosen[0]) / 2;  // the box holds the stroke
    dvkRectGrow(&b, -half, -half);
    EXPECT_NEAR(b.left, c.expected.left, 0.01);
    EXPECT_NEAR(b.right, c.expected.right, 0.01);
    EXPECT_NEAR(b.bottom, c.expected.bottom, 0.01);
    EXPECT_NEAR(b.top, c.expected.top, 0.01);
    EXPECT_EQ(reinterpret_cast<ZPPath*>(chosen[0])->editMatrix.a < 0, c.mirrored);
    // The line-width factor is the scale nearer 1: 1 for a one-way stretch.
    EXPECT_NEAR(zpVisualGetLineWidth(chosen[0]), c.lineWidth, 1e-4);
  }
  // An anchor on no corner or edge of the new frame changes nothing.
  loadAndSelect("0 0 100 50 re f", {0});
  const ZPQuad from = quadOf(0, 0, 100, 50), to = quadOf(0, 0, 50, 50);
  EXPECT_EQ(zpSelectScale(sel(), ZPPoint{25, 25}, &from, &to, 0, 1, 1), DVK_ERR_UNEXPECTED_FORMAT);
  EXPECT_STREQ(dvkErrorGetMessage(), "stretchfrom variable not valid");
  expectBox(chosen[0], 0, 0, 100, 50);
}

TEST_F(SelectTransformTest, StretchingATurnedFrameKeepsItsTurn) {
  loadAndSelect("0 0 100 50 re f", {0});
  // The path and its frame turned by 30 degrees about the origin, then the frame doubled along its
  // own bottom edge with the origin fixed.
  ZPMatrix turn;
  ZPPoint origin{0, 0};
  zpMatrixMakeRotation(&turn, dvkDegToRad(30), &origin);
  ASSERT_EQ(zpSelectRotate(sel(), dvkDegToRad(30), origin, 0), 0);
  ZPQuad from = quadOf(0, 0, 100, 50), to = quadOf(0, 0, 200, 50);
  zpMatrixTransformQuad(&from, &turn, &from);
  zpMatrixTransformQuad(&to, &turn, &to);
  ASSERT_EQ(zpSelectScale(sel(), origin, &from, &to, 0, 1, 1), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(zpSelectGetRotation(sel()), 30, 0.01);
  const ZPMatrix& m = reinterpret_cast<ZPPath*>(chosen[0])->editMatrix;
  float sx = 0, sy = 0;
  zpMatrixGetScale(&sx, &sy, &m);
  EXPECT_NEAR(sx, 2, 1e-3);
  EXPECT_NEAR(sy, 1, 1e-3);
}

TEST_F(SelectTransformTest, ScalingByFactorsKeepsTheAnchorAndThickerLinesFollowTheLargerChange) {
  loadAndSelect("2 w 10 10 40 20 re S", {9});
  ASSERT_EQ(zpSelectScaleBy(sel(), ZPPoint{10, 10}, 2, 1, ZPPoint{30, 20}, 0, 1), 0) << dvkErrorGetMessage();
  ZPRect b = box(chosen[0]);
  EXPECT_NEAR(b.left, 9, 0.01);    // the anchor's side stays (less half the line width)
  EXPECT_NEAR(b.right, 91, 0.01);  // 10 + 80 plus half the line width
}

TEST_F(SelectTransformTest, SkewingSetsTheSkewRatherThanAddingToIt) {
  loadAndSelect("0 0 50 50 re f", {0});
  const ZPPoint centre{25, 25};
  ASSERT_EQ(zpSelectSkew(sel(), dvkDegToRad(10), centre, 0), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(zpSelectGetSkew(sel()), 10, 0.5);
  ASSERT_EQ(zpSelectSkew(sel(), dvkDegToRad(20), centre, 0), 0);
  EXPECT_NEAR(zpSelectGetSkew(sel()), 20, 0.5);
}

TEST_F(SelectTransformTest, AligningMovesToTheReferenceEdges) {
  struct Case {
    char code;
    float left[2];    // of the two boxes afterwards
    float bottom[2];
  };
  // Boxes 10..30 x 10..20 and 50..60 x 40..80; the reference rectangle is their union.
  const Case cases[] = {
      {'L', {10, 10}, {10, 40}}, {'R', {40, 50}, {10, 40}}, {'C', {25, 30}, {10, 40}},
      {'T', {10, 50}, {70, 40}}, {'B', {10, 50}, {10, 10}}, {'M', {10, 50}, {40, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    loadAndSelect("10 10 20 10 re f 50 40 10 40 re f", {10, 50});
    ZPRect reference{80, 10, 10, 60};
    ASSERT_EQ(zpSelectAlign(sel(), &reference, 0, c.code), 0) << dvkErrorGetMessage();
    for (int i = 0; i < 2; i++) {
      EXPECT_NEAR(box(chosen[i]).left, c.left[i], 0.01) << i;
      EXPECT_NEAR(box(chosen[i]).bottom, c.bottom[i], 0.01) << i;
    }
  }
  // One object aligns to the crop box, which is handed back.
  loadAndSelect("10 10 20 10 re f", {10});
  ZPRect reference{};
  ASSERT_EQ(zpSelectAlign(sel(), &reference, 0, 'L'), 0);
  EXPECT_NEAR(box(chosen[0]).left, 0, 0.01);
  EXPECT_NEAR(reference.right, 200, 0.01);
  // On a page turned a quarter, left in the view is the page's bottom.
  loadAndSelect("10 10 20 10 re f", {10});
  ASSERT_EQ(zpPageSetRotation(page, 90), 0);
  ASSERT_EQ(zpSelectAlign(sel(), &reference, 0, 'L'), 0);
  EXPECT_NEAR(box(chosen[0]).left, 10, 0.01);
  EXPECT_NEAR(box(chosen[0]).bottom, 0, 0.01);
}

TEST_F(SelectTransformTest, DistributingEvensTheGapsBetweenTheOuterObjects) {
  // Widths 10, 20 and 30 between x = 0 and x = 100, given out of order: gaps of 20.
  loadAndSelect("70 0 30 10 re f 0 0 10 10 re f 15 50 20 10 re f", {70, 0, 15});
  ASSERT_EQ(zpSelectDistribute(sel(), 0, 1), 0) << dvkErrorGetMessage();
  expectBox(chosen[1], 0, 0, 10, 10);
  expectBox(chosen[2], 30, 50, 50, 60);
  expectBox(chosen[0], 70, 0, 100, 10);
  // Vertically, top to bottom: heights 10, 10, 10 between y = 100 and y = 0.
  loadAndSelect("0 90 10 10 re f 20 5 10 10 re f 40 0 10 10 re f", {0, 20, 40});
  ASSERT_EQ(zpSelectDistribute(sel(), 0, 2), 0);
  expectBox(chosen[1], 20, 45, 30, 55);
  // Two objects stay where they are.
  loadAndSelect("0 0 10 10 re f 50 50 10 10 re f", {0, 50});
  ASSERT_EQ(zpSelectDistribute(sel(), 0, 1), 0);
  expectBox(chosen[1], 50, 50, 60, 60);
}

TEST_F(SelectTransformTest, RepositioningALineGivesItNewEnds) {
  loadAndSelect("1 w 10 10 m 60 10 l S", {10});
  ASSERT_EQ(zpSelectRepositionLine(sel(), ZPPoint{10, 10}, ZPPoint{60, 10}, ZPPoint{20, 30}, ZPPoint{20, 90}, 0), 0)
      << dvkErrorGetMessage();
  ZPPoint start{}, end{};
  ASSERT_EQ(zpSelectGetLineEnds(sel(), &start, &end), 1);
  EXPECT_NEAR(start.x, 20, 1e-3);
  EXPECT_NEAR(start.y, 30, 1e-3);
  EXPECT_NEAR(end.y, 90, 1e-3);
}

TEST_F(SelectTransformTest, ASignatureGroupHandsOverItsPlacementAndIsPlacedAboutItsCorner) {
  const std::string content = "10 10 40 20 re f";
  ASSERT_NE(loadContent(content, "0 0 200 200"), nullptr);
  ZPVisual* group = signatureGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(zpSelectAppend(sel(), page, group), 0);
  // A turn leaves its linear part on the group; taking it resets it.
  ASSERT_EQ(zpSelectRotate(sel(), dvkDegToRad(90), ZPPoint{0, 0}, 0), 0);
  ZPMatrix taken{};
  EXPECT_EQ(zpSelectTakeSignatureMatrix(page, sel(), &taken, "Other"), 0);
  ASSERT_EQ(zpSelectTakeSignatureMatrix(page, sel(), &taken, "Sig1"), 1);
  EXPECT_NEAR(taken.b, 1, 1e-5);
  EXPECT_NEAR(taken.e, 0, 1e-5);
  EXPECT_TRUE(zpMatrixIsIdentity(&reinterpret_cast<ZPGroup*>(group)->signatureMatrix));

  // Doubled about the bottom-left corner, then centred in the target.
  ASSERT_NE(loadContent(content, "0 0 200 200"), nullptr);
  group = signatureGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(zpSelectAppend(sel(), page, group), 0);
  const ZPMatrix twice{2, 0, 0, 2, 0, 0};
  const ZPRect target{200, 0, 0, 200};
  ZPRect out{};
  const int rc = zpPagePlaceSignatureGroup(page, group, &twice, &target, &out);
  EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
  const ZPRect b = box(group);
  EXPECT_NEAR(b.right - b.left, 80, 0.01);
  EXPECT_NEAR((b.left + b.right) / 2, 100, 0.01);
  EXPECT_NEAR((b.bottom + b.top) / 2, 100, 0.01);
  EXPECT_NEAR(out.right - out.left, 80, 0.01);
}
