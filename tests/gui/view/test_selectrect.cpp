// The selection frame's rules without a window: handle squares and the order they are hit in, the
// left-edge lock, stretch anchors, free and proportional stretches, the move axes, the snapping of
// a rotation and the corner a handle shows at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/view/pallexselectrect.h"
#include "runtime/zpmatrix.h"

namespace {

// Coordinates to a thousandth.
std::string str(const ZPPoint& p) {
  // Adding 0.0 after the rounding turns a negative zero into plain zero: -0.0002 rounds to -0,
  // which %g would print as "-0", and the comparison with "0" would fail on the sign alone. %g
  // also drops trailing zeros, so whole coordinates read as "20".
  char buffer[64];
  snprintf(buffer, sizeof buffer, "(%g,%g)", std::round(p.x * 1000) / 1000 + 0.0, std::round(p.y * 1000) / 1000 + 0.0);
  return buffer;
}

// Corners print in storage order, so a quad with the right outline but reordered corners still
// fails a comparison.
std::string str(const ZPQuad& q) { return str(q.pt[0]) + str(q.pt[1]) + str(q.pt[2]) + str(q.pt[3]); }

std::string str(const ViewRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// 20 wide, 10 high, from the page origin.
constexpr ZPQuad kBox{{{0, 0}, {0, 10}, {20, 10}, {20, 0}}};

TEST(SelectRectGeometry, HandleSquaresAreSevenPixelsDrawnAndEightHit) {
  const ViewRect square = SelectHandleSquare(10, 10);
  EXPECT_EQ(str(square), "7,7,14,14");  // drawn as a rectangle: 7 to 13
  EXPECT_TRUE(SelectSquareHolds(square, ViewPoint{14, 14})) << "the right and bottom lines hit";
  EXPECT_TRUE(SelectSquareHolds(square, ViewPoint{7, 7}));
  EXPECT_FALSE(SelectSquareHolds(square, ViewPoint{15, 10}));
  EXPECT_FALSE(SelectSquareHolds(square, ViewPoint{10, 6}));
  // The edges are the centre less 3 and plus 4, cut to whole pixels: 10.6 gives 7 and 14, where
  // rounding would give 8 and 15.
  EXPECT_EQ(str(SelectHandleSquare(10.6, 20.4)), "7,17,14,24") << "each edge truncated";
  // The right and bottom lines count as hits, so an all-zero square would hold the point (0,0) if
  // empty squares were not ruled out separately.
  EXPECT_FALSE(SelectSquareHolds(ViewRect{0, 0, 0, 0}, ViewPoint{0, 0})) << "a square never computed holds nothing";
}

// Every square in one place: the first handle of the order that is offered (and not locked) wins.
TEST(SelectRectGeometry, HitOrderByKindAndLeftLockByRotation) {
  CUnekSelectRect frame;  // no view: no click mode, no document
  frame.frameRect = ViewRect{0, 0, 10, 10};
  for (ViewRect& r : frame.handleRects) r = ViewRect{0, 0, 10, 10};
  const ViewPoint p{5, 5};
  struct KindCase {
    int kind, handle;
  };
  for (const KindCase& c : {KindCase{0, 0}, {1, 5}, {2, 5}, {3, 1}, {4, 5}}) {
    frame.handleKind = uint8_t(c.kind);
    EXPECT_EQ(frame.HitTestHandle(p), c.handle) << "kind " << c.kind;
  }
  frame.handleKind = SELRECT_HANDLES_ALL;
  // Zero width alone makes the frame empty, although its height is still 10.
  frame.frameRect = ViewRect{0, 0, 0, 10};
  EXPECT_EQ(frame.HitTestHandle(p), 0) << "an empty frame has no handles";
  EXPECT_EQ(frame.HitTestGrabHandle(p), 1) << "a grab tests the squares whatever the frame";

  struct LockCase {
    int rotation, grabbed;
    bool horizontalMove;
  };
  frame.lockLeft = 1;
  // With the squares stacked, the winner is the first unlocked handle of the order. Rotation 0
  // locks 1, 3 and 5, which leaves 8 ahead of 2, 4, 6 and 7; rotation 270 locks 1, 2 and 8, which
  // leaves 5 first. Horizontal means the page's x: at 90 and 270 the edge shown at the left is a y
  // edge, so x stays free.
  for (const LockCase& c : {LockCase{0, 8, false}, {90, 1, true}, {180, 1, false}, {270, 5, true}}) {
    frame.pageRotation = c.rotation;
    EXPECT_EQ(frame.HitTestGrabHandle(p), c.grabbed) << "rotation " << c.rotation;
    EXPECT_EQ(!SelectLockStopsHorizontalMove(c.rotation), c.horizontalMove) << "rotation " << c.rotation;
  }
  // Locked handles: 1, 3, 5 / 3, 4, 7 / 2, 4, 6 / 1, 2, 8.
  const char* locked[4] = {"135", "347", "246", "128"};
  // Each set is one side of the unturned frame, two corners and a middle: left, bottom, right,
  // then top. That is the side that shows at the left once the page is turned by q quarter turns.
  for (int q = 0; q < 4; q++) {
    std::string got;
    for (int h = 1; h <= 8; h++)
      if (SelectHandleLocked(h, q * 90)) got += char('0' + h);
    EXPECT_EQ(got, locked[q]) << "rotation " << q * 90;
  }
}

TEST(SelectRectGeometry, AnchorsAreTheOppositeCornerOrEdgeMiddle) {
  // Handles count from 1, so entry 0 is a filler. Page y grows upward: handle 1 is the top left
  // corner (0,10), and its anchor is the bottom right one, (20,0).
  const char* expected[9] = {"", "(20,0)", "(0,0)", "(20,10)", "(0,10)", "(20,5)", "(0,5)", "(10,10)", "(10,0)"};
  for (int h = 1; h <= 8; h++) EXPECT_EQ(str(SelectStretchAnchor(kBox, h)), expected[h]) << "handle " << h;
}

TEST(SelectRectGeometry, FreeStretchByEachHandle) {
  struct Case {
    int handle;
    ZPPoint to;
    const char* quad;
  };
  // Corner handles take both coordinates, edge handles only the one across their side. The 99 in
  // the edge rows is the coordinate to be ignored; if it leaked in, it would show in the quad.
  const Case cases[] = {
      {1, {-5, 12}, "(-5,0)(-5,12)(20,12)(20,0)"}, {2, {25, 12}, "(0,0)(0,12)(25,12)(25,0)"},
      {3, {-5, -2}, "(-5,-2)(-5,10)(20,10)(20,-2)"}, {4, {25, -2}, "(0,-2)(0,10)(25,10)(25,-2)"},
      {5, {-5, 99}, "(-5,0)(-5,10)(20,10)(20,0)"},   {6, {25, 99}, "(0,0)(0,10)(25,10)(25,0)"},
      {7, {99, -2}, "(0,-2)(0,10)(20,10)(20,-2)"},   {8, {99, 12}, "(0,0)(0,12)(20,12)(20,0)"},
  };
  for (const Case& c : cases) {
    ZPQuad q = kBox;
    SelectStretchQuad(&q, c.handle, c.to, false, false);
    EXPECT_EQ(str(q), c.quad) << "handle " << c.handle;
  }
  // A line's ends follow the point whole.
  ZPQuad line{{{0, 0}, {0, 0}, {20, 10}, {20, 10}}};
  // Handle 6 takes only x from a box, but with the line flag y = -4 arrives too. Both corners of
  // that end move together, so the line keeps no width.
  SelectStretchQuad(&line, 6, ZPPoint{30, -4}, false, true);
  EXPECT_EQ(str(line), "(0,0)(0,0)(30,-4)(30,-4)");
  // A turned frame stretches along its own sides: the anchor stays, the angle too.
  ZPQuad turned = kBox;
  zpQuadRotate(&turned, 30, 0, 0);
  // Read before the stretch, which rewrites the quad in place. For handle 4 the anchor is pt[1],
  // and the dragged corner is pt[3].
  const ZPPoint anchor = SelectStretchAnchor(turned, 4);
  ZPPoint to{30, -6};
  SelectStretchQuad(&turned, 4, to, false, false);
  EXPECT_NEAR(turned.pt[1].x, anchor.x, 1e-3);
  EXPECT_NEAR(turned.pt[1].y, anchor.y, 1e-3);
  EXPECT_NEAR(turned.pt[3].x, 30, 1e-3);
  EXPECT_NEAR(turned.pt[3].y, -6, 1e-3);
  EXPECT_NEAR(dvkQuadAngle(&turned), 30, 1e-2);
}

TEST(SelectRectGeometry, ProportionalStretchKeepsTheShape) {
  struct Case {
    int handle;
    ZPPoint to;
    const char* quad;
  };
  // For a corner, the smaller of the two displacements decides. Handle 4 starts at (20,0) with its
  // anchor at (0,10): going to (40,-4) is 20 across and 4 down, so the height becomes 14 and the
  // width 28. For handle 6 at x = 40 the width doubles, so the height goes from 10 to 20, 5 more
  // above and 5 below.
  const Case cases[] = {
      // Farther away across: the point's y sets the corner, the width follows.
      {4, {40, -4}, "(0,-4)(0,10)(28,10)(28,-4)"},
      // Farther away up or down: its x sets the corner, the height follows.
      {4, {22, -30}, "(0,-1)(0,10)(22,10)(22,-1)"},
      // Equally far: y.
      {4, {25, -5}, "(0,-5)(0,10)(30,10)(30,-5)"},
      {1, {-20, 12}, "(-4,0)(-4,12)(20,12)(20,0)"},
      // Edges: half the change on each side.
      {6, {40, 99}, "(0,-5)(0,15)(40,15)(40,-5)"},
      {8, {99, 20}, "(-10,0)(-10,20)(30,20)(30,0)"},
  };
  for (const Case& c : cases) {
    ZPQuad q = kBox;
    SelectStretchQuad(&q, c.handle, c.to, true, false);
    EXPECT_EQ(str(q), c.quad) << "handle " << c.handle << " to " << c.to.x << "," << c.to.y;
  }
}

TEST(SelectRectGeometry, LeftLockKeepsTheShownLeftEdgeAndRefusesInsideOut) {
  struct Case {
    int rotation;
    ZPQuad step;
    const char* kept;
  };
  // One side is pinned per rotation: x = 0 at 0, x = 20 at 180, y = 0 at 90 and y = 10 at 270. A
  // step whose free side crosses the pinned one is dropped whole and the starting box returns: at
  // rotation 0 a right side of -5 lies left of 0, so the result is kBox, not a box clamped to zero
  // width.
  const Case cases[] = {
      {0, {{{5, 0}, {5, 10}, {25, 10}, {25, 0}}}, "(0,0)(0,10)(25,10)(25,0)"},
      {0, {{{0, 0}, {0, 10}, {-5, 10}, {-5, 0}}}, "(0,0)(0,10)(20,10)(20,0)"},
      {180, {{{-5, 0}, {-5, 10}, {25, 10}, {25, 0}}}, "(-5,0)(-5,10)(20,10)(20,0)"},
      {180, {{{30, 0}, {30, 10}, {20, 10}, {20, 0}}}, "(0,0)(0,10)(20,10)(20,0)"},
      {90, {{{0, -3}, {0, 12}, {20, 12}, {20, -3}}}, "(0,0)(0,12)(20,12)(20,0)"},
      {90, {{{0, 0}, {0, -4}, {20, -4}, {20, 0}}}, "(0,0)(0,10)(20,10)(20,0)"},
      {270, {{{0, -3}, {0, 12}, {20, 12}, {20, -3}}}, "(0,-3)(0,10)(20,10)(20,-3)"},
      {270, {{{0, 14}, {0, 10}, {20, 10}, {20, 14}}}, "(0,0)(0,10)(20,10)(20,0)"},
  };
  for (const Case& c : cases) {
    ZPQuad q = c.step;
    SelectApplyLeftLock(&q, kBox, c.rotation);
    EXPECT_EQ(str(q), c.kept) << "rotation " << c.rotation << " step " << str(c.step);
  }
}

TEST(SelectRectGeometry, MoveAxesAndWhatCountsAsAMove) {
  struct Case {
    int flags, rotation;
    float dx, dy;
  };
  // The flags speak of screen axes, so a quarter turn swaps the page coordinate they clear: 0x20
  // clears dx at 0 but dy at 90. With both bits set, 0x30 at 180 still lets dy through instead of
  // stopping the move altogether.
  const Case cases[] = {{0x20, 0, 0, 4}, {0x10, 0, 3, 0},  {0x30, 180, 0, 4}, {0x20, 90, 3, 0},
                        {0x10, 90, 0, 4}, {0x10, 270, 0, 4}, {0, 90, 3, 4}};
  for (const Case& c : cases) {
    float dx = 3, dy = 4;
    SelectApplyAxisFlags(c.flags, c.rotation, &dx, &dy);
    EXPECT_EQ(dx, c.dx) << "flags " << c.flags << " rotation " << c.rotation;
    EXPECT_EQ(dy, c.dy) << "flags " << c.flags << " rotation " << c.rotation;
  }
  // The limit applies to the size of the movement, whatever its sign, and lies between 0.0004 and
  // 0.001.
  EXPECT_FALSE(SelectHasMoved(0, 0));
  EXPECT_FALSE(SelectHasMoved(4e-4, -4e-4)) << "a click without movement";
  EXPECT_TRUE(SelectHasMoved(0, -1e-3));
}

// Whole degrees, truncated: 45-degree steps taken within 10 degrees past them, else held.
TEST(SelectRectGeometry, RotationSnapsInFortyFiveDegreeSteps) {
  const double turns[][2] = {{5, 0},  {30, 0},   {45.3, 45},  {60, 45},   {89.7, 45},  {90.3, 90},
                             {80, 90}, {56.5, 90}, {55.5, 45},  {30, 45},   {11.5, 45},  {10.5, 0},
                             {-50.5, -45}, {-40, -45}, {-9, 0}};
  double snapped = 0;
  for (const auto& t : turns) {
    // Each result is fed back as the held angle, so the order of the rows matters. 30 gives 0 on
    // the way up and 45 on the way down. 55.5 truncates to 55, 10 past 45, and is taken; 56.5
    // gives 56, 11 past, and keeps 90. Negative turns count away from zero: -50.5 is 5 past -45.
    snapped = SelectSnapRotation(dvkDegToRad(t[0]), snapped);
    EXPECT_NEAR(dvkRadToDeg(snapped), t[1], 1e-9) << "at " << t[0] << " degrees";
  }
}

TEST(SelectRectGeometry, CornersOnScreenGuidesAndTurnedPoints) {
  const ViewRect frame{0, 0, 100, 50};
  // The number comes from where the square lies on the frame, not from which handle owns it: 1 and
  // 2 along the top, 3 and 4 along the bottom.
  EXPECT_EQ(SelectCornerOnScreen(SelectHandleSquare(0, 0), frame), 1);
  EXPECT_EQ(SelectCornerOnScreen(SelectHandleSquare(100, 0), frame), 2);
  EXPECT_EQ(SelectCornerOnScreen(SelectHandleSquare(0, 50), frame), 3);
  EXPECT_EQ(SelectCornerOnScreen(SelectHandleSquare(100, 50), frame), 4);

  struct Guide {
    double angle;
    bool shows;
  };
  // What counts is the distance to the nearest quarter turn: -179.6 is 0.4 degrees off and passes,
  // 0.6 is too far.
  for (const Guide& g : {Guide{0, true}, {90.3, true}, {-179.6, true}, {45, false}, {0.6, false}}) {
    ZPQuad q = kBox;
    zpQuadRotate(&q, g.angle, 0, 0);
    EXPECT_EQ(SelectGuidesShow(q), g.shows) << g.angle;
  }

  ZPPoint p[2] = {{20, 10}, {10, 20}};
  // This takes radians, while zpQuadRotate above takes degrees. A positive angle turns x towards
  // y: (20,10) lies 10 along x from the centre and ends 10 along y, at (10,20).
  SelectRotateAbout(p, 2, ZPPoint{10, 10}, dvkDegToRad(90));
  EXPECT_NEAR(p[0].x, 10, 1e-4);
  EXPECT_NEAR(p[0].y, 20, 1e-4);
  EXPECT_NEAR(p[1].x, 0, 1e-4);
  EXPECT_NEAR(p[1].y, 10, 1e-4);
}

// The squares of a frame 100 x 50 at the client origin, as Draw would place them.
void placeSquares(PallexSelectRect& frame) {
  frame.frameRect = ViewRect{0, 0, 100, 50};
  // Indexed by handle number, with row 0 as filler. These are client pixels with y growing
  // downward, so handle 1, at the top left, has y = 0 here.
  const double at[9][2] = {{0, 0}, {0, 0}, {100, 0}, {0, 50}, {100, 50}, {0, 25}, {100, 25}, {50, 50}, {50, 0}};
  // The squares are stored by slot, not by handle number, so the index has to go through
  // SelectHandleSlot.
  for (int h = 1; h <= 8; h++) frame.handleRects[SelectHandleSlot(h)] = SelectHandleSquare(at[h][0], at[h][1]);
}

TEST(SelectRectPress, LockedHandlesAndSeveralObjectsTakeThePressWithoutAStretch) {
  CUnekSelectRect frame;
  placeSquares(frame);
  frame.handleKind = SELRECT_HANDLES_ALL;
  frame.lockLeft = 1;
  EXPECT_EQ(frame.OnButtonDown(ViewPoint{0, 0}, 1, 0), 0) << "handle 1 is locked on an unturned page";
  // The second argument is the number of selected objects. The return value tells only whether the
  // press was taken; the state tells whether a stretch began.
  EXPECT_EQ(frame.OnButtonDown(ViewPoint{100, 1}, 2, 0), 1) << "two objects: taken";
  EXPECT_EQ(frame.state, SELRECT_IDLE) << "... but nothing starts";
  EXPECT_EQ(frame.OnButtonDown(ViewPoint{100, 1}, 1, 0), 1);
  EXPECT_EQ(frame.state, SELRECT_STRETCHING);
  EXPECT_EQ(frame.dragHandle, 2);
  // Handle 2 is the top right corner, so its anchor is the bottom left one, pt[0].
  EXPECT_EQ(str(frame.anchor), str(frame.quad.pt[0]));
  frame.EndStretch(0);
  EXPECT_EQ(frame.state, SELRECT_IDLE);
}

TEST(SelectRectPress, TextFrameLocksItsLeftHandleAndReportsTheOversetMark) {
  CUnekTextRect frame;
  placeSquares(frame);
  frame.handleKind = SELRECT_HANDLES_EDGES;
  frame.lockLeft = 1;
  frame.oversetRect = ViewRect{96, 36, 104, 44};
  frame.oversetShown = 1;
  struct Case {
    int rotation;
    ViewPoint at;
    int hit;
  };
  // Hit 9 is the overset mark, numbered after the eight handles. At 90 the locked side is the
  // bottom one, so handle 5 is free again. The point (104,44) is the mark's last pixel, as its
  // right and bottom lines count too.
  const Case cases[] = {{0, {0, 25}, 0}, {90, {0, 25}, 5}, {0, {100, 25}, 6},
                        {0, {0, 0}, 0} /* corners are not offered */, {0, {104, 44}, 9}};
  for (const Case& c : cases) {
    frame.pageRotation = c.rotation;
    EXPECT_EQ(frame.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y << " at " << c.rotation;
  }
  frame.pageRotation = 0;
  EXPECT_EQ(frame.Press(ViewPoint{100, 40}), 1);
  EXPECT_EQ(frame.lastHit, 9);
  EXPECT_EQ(frame.state, SELRECT_IDLE) << "the overset mark starts no stretch";
  // Handle 8 is not on the locked left side, so this press starts a stretch. Both presses return
  // 1, and only state and dragHandle tell them apart.
  EXPECT_EQ(frame.Press(ViewPoint{50, 0}), 1);
  EXPECT_EQ(frame.state, SELRECT_STRETCHING);
  EXPECT_EQ(frame.dragHandle, 8);
}

}  // namespace
