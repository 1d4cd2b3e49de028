// The drawing tools' geometry: the Shift rules of the rectangle band and the line, the edges that
// auto-scrolling moves a dragged corner to, and when a freehand stroke or a Pen shape closes.
#include <gtest/gtest.h>

#include "gui/view/bandtracker.h"
#include "gui/view/drawtools.h"

namespace {

TEST(DrawToolGeometry, TheBandFollowsThePointerAndWithShiftItsSideFollowsTheHeightInWholePoints) {
  const ZPRect press{100, 100, 100, 100};  // top, left, bottom, right: pressed at (100, 100)
  const struct {
    const char* what;
    ZPPoint pointer;
    bool shift;
    float bottom, right;
  } table[] = {
      {"free", {130.5f, 60.25f}, false, 60.25f, 130.5f},
      // 10.7 down and left: 10.7 high, the side truncated to 10, left of the press point.
      {"down left", {89.3f, 89.3f}, true, 89.3f, 90},
      {"down right", {140, 89.3f}, true, 89.3f, 110},
      {"up right", {110.7f, 110.7f}, true, 110.7f, 110},
      {"up left", {60, 110.7f}, true, 110.7f, 90},
      {"level", {150, 100}, true, 100, 100},
  };
  for (const auto& row : table) {
    const ZPRect band = BandTrackTo(press, row.pointer, row.shift);
    EXPECT_FLOAT_EQ(band.top, 100) << row.what;
    EXPECT_FLOAT_EQ(band.left, 100) << row.what;
    EXPECT_FLOAT_EQ(band.bottom, row.bottom) << row.what;
    EXPECT_NEAR(band.right, row.right, 1e-4) << row.what;
  }
  EXPECT_TRUE(BandIsEmpty(BandTrackTo(press, ZPPoint{100, 50}, false)));
  EXPECT_FALSE(BandIsEmpty(BandTrackTo(press, ZPPoint{101, 50}, false)));
}

TEST(DrawToolGeometry, ShiftMakesALineHorizontalVerticalOrFortyFiveDegrees) {
  const ZPPoint start{100, 100};
  const struct {
    const char* what;
    ZPPoint pointer, end;
  } table[] = {
      {"50 right 10 up: horizontal", {150, 110}, {150, 100}},
      {"50 right 13 up: 45 degrees", {150, 113}, {113, 113}},
      {"10 right 50 down: vertical", {110, 50}, {100, 50}},
      {"30 left 20 down: 45 degrees", {70, 80}, {80, 80}},
      {"30 right 20 down: 45 degrees", {130, 80}, {120, 80}},
      {"20 left 30 up: 45 degrees", {80, 130}, {70, 130}},
      {"on the start", {100, 100}, {100, 100}},
  };
  for (const auto& row : table) {
    const ZPPoint end = LineConstrainEnd(start, row.pointer);
    EXPECT_FLOAT_EQ(end.x, row.end.x) << row.what;
    EXPECT_FLOAT_EQ(end.y, row.end.y) << row.what;
  }
}

TEST(DrawToolGeometry, AutoScrollingMovesTheDraggedCornerToTheVisibleEdge) {
  const ZPRect visible{700, 20, 100, 500};
  const ZPRect start{300, 200, 250, 260};
  const struct {
    int edge;
    bool changed;
    ZPRect band;
    ZPPoint end;
  } table[] = {
      {0, true, {300, 200, 250, 20}, {20, 250}},
      {1, true, {300, 200, 250, 500}, {500, 250}},
      {2, true, {300, 200, 700, 260}, {260, 700}},
      {3, true, {300, 200, 100, 260}, {260, 100}},
      {7, false, start, {260, 250}},
  };
  for (const auto& row : table) {
    ZPRect band = start;
    EXPECT_EQ(BandScrollToEdge(&band, visible, row.edge), row.changed) << row.edge;
    EXPECT_FLOAT_EQ(band.bottom, row.band.bottom) << row.edge;
    EXPECT_FLOAT_EQ(band.right, row.band.right) << row.edge;
    EXPECT_FLOAT_EQ(band.top, 300) << row.edge;
    ZPPoint end{260, 250};
    EXPECT_EQ(PointScrollToEdge(&end, visible, row.edge), row.changed) << row.edge;
    EXPECT_FLOAT_EQ(end.x, row.end.x) << row.edge;
    EXPECT_FLOAT_EQ(end.y, row.end.y) << row.edge;
  }
  // Already at the edge (within 5e-4): nothing changes, so nothing is drawn again.
  ZPRect atEdge{300, 200, 250, 500.0002f};
  EXPECT_FALSE(BandScrollToEdge(&atEdge, visible, 1));
  ZPPoint endAtEdge{500.0002f, 250};
  EXPECT_FALSE(PointScrollToEdge(&endAtEdge, visible, 1));
}

TEST(DrawToolGeometry, StrokesAndPenShapesCloseWithinFourPointsOfTheirStart) {
  // A freehand stroke that ends 3.9 points from its start ends on it; one 4 points away stays open.
  std::vector<ZPPoint> closing = PencilShapePoints({{10, 10}, {60, 10}, {60, 60}, {13.9f, 10}});
  ASSERT_EQ(closing.size(), 4u);
  EXPECT_FLOAT_EQ(closing.back().x, 10);
  std::vector<ZPPoint> open = PencilShapePoints({{10, 10}, {60, 10}, {60, 60}, {14, 10}});
  ASSERT_EQ(open.size(), 4u);
  EXPECT_FLOAT_EQ(open.back().x, 14);
  EXPECT_TRUE(PencilShapePoints({{10, 10}}).empty());
  EXPECT_TRUE(PencilTakesSample(ZPPoint{0, 0}, ZPPoint{1, 0.5f}));
  EXPECT_FALSE(PencilTakesSample(ZPPoint{0, 0}, ZPPoint{1, 0}));

  // The Pen appends its first corner when the pointer was within 4 points of it.
  const std::vector<ZPPoint> corners{{10, 10}, {60, 10}, {60, 60}};
  const struct {
    float closeDistance;
    size_t count;
  } pen[] = {{3.9f, 4}, {4, 4}, {4.1f, 3}, {1000000, 3}};
  for (const auto& row : pen) {
    const std::vector<ZPPoint> shape = PenShapePoints(corners, row.closeDistance);
    ASSERT_EQ(shape.size(), row.count) << row.closeDistance;
    if (row.count == 4) {
      EXPECT_FLOAT_EQ(shape.back().y, 10);
    }
  }
  EXPECT_TRUE(PenShapePoints({{10, 10}}, 0).empty());
}

}  // namespace
