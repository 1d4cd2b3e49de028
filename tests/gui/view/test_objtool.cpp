// The object-selection tool's rules without a window: what the arrow keys nudge, the fixed point
// of a stretch, the rotation read-out, the handle a cursor shows under the left-edge lock and the
// cursors of the handles, and where a drag's pointer goes when the view scrolls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <wx/defs.h>

#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"

namespace {

TEST(ObjectToolRules, ArrowKeysNudgeByOnePointOrTenWithShiftOneDirectionAtATime) {
  const struct {
    int key;
    bool shift;
    uint8_t inProgress;
    bool leftLocked;
    NudgeStep want;
  } table[] = {
      {WXK_RIGHT, false, NUDGE_NONE, false, {NUDGE_RIGHT, 1, 0}},
      {WXK_LEFT, false, NUDGE_NONE, false, {NUDGE_LEFT, -1, 0}},
      {WXK_UP, false, NUDGE_NONE, false, {NUDGE_UP, 0, 1}},  // page y grows upwards
      {WXK_DOWN, true, NUDGE_NONE, false, {NUDGE_DOWN, 0, -10}},
      {WXK_RIGHT, true, NUDGE_RIGHT, false, {NUDGE_RIGHT, 10, 0}},  // the held key goes on
      {WXK_UP, false, NUDGE_RIGHT, false, {NUDGE_NONE, 0, 0}},      // another arrow meanwhile: nothing
      {WXK_LEFT, false, NUDGE_RIGHT, false, {NUDGE_NONE, 0, 0}},
      {WXK_RIGHT, false, NUDGE_NONE, true, {NUDGE_NONE, 0, 0}},  // a locked left edge stops Left and Right
      {WXK_LEFT, true, NUDGE_NONE, true, {NUDGE_NONE, 0, 0}},
      {WXK_UP, false, NUDGE_NONE, true, {NUDGE_UP, 0, 1}},  // but not Up and Down
      {'A', false, NUDGE_NONE, false, {NUDGE_NONE, 0, 0}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << "key " << row.key << " shift " << row.shift << " in progress "
                                    << int(row.inProgress) << " locked " << row.leftLocked);
    const NudgeStep got = ObjectNudgeStep(row.key, row.shift, row.inProgress, row.leftLocked);
    EXPECT_EQ(got.direction, row.want.direction);
    EXPECT_FLOAT_EQ(got.dx, row.want.dx);
    EXPECT_FLOAT_EQ(got.dy, row.want.dy);
  }
}

// Corners of ZPQuad: bottom-left, top-left, top-right, bottom-right.
ZPQuad box(float left, float bottom, float right, float top) {
  return ZPQuad{{{left, bottom}, {left, top}, {right, top}, {right, bottom}}};
}

TEST(ObjectToolRules, AStretchKeepsItsUnchangedCornerElseTheMiddleOfItsUnchangedEdge) {
  const ZPQuad old = box(100, 100, 200, 200);
  const ZPPoint frameAnchor{1, 2};
  const struct {
    const char* what;
    ZPQuad now;
    ZPPoint want;
  } table[] = {
      {"top-left kept", box(100, 50, 260, 200), {100, 200}},
      {"top-right kept", box(40, 50, 200, 200), {200, 200}},
      {"bottom-left kept", box(100, 100, 300, 300), {100, 100}},
      {"bottom-right kept", box(50, 100, 200, 260), {200, 100}},
      // Only the right edge moved out and the left in: the top edge's height is unchanged.
      {"top edge kept", box(90, 80, 210, 200), {150, 200}},
      {"bottom edge kept", box(90, 100, 210, 230), {150, 100}},
      {"left edge kept", box(100, 90, 150, 210), {100, 150}},
      {"right edge kept", box(50, 90, 200, 210), {200, 150}},
      {"nothing kept", box(90, 90, 210, 210), frameAnchor},
      // Tolerances: x within 0.001, y within 0.01.
      {"y within 0.01 counts", box(100, 50, 260, 200.005f), {100, 200}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.what);
    const ZPPoint got = FindStretchAnchor(old, row.now, frameAnchor);
    EXPECT_FLOAT_EQ(got.x, row.want.x);
    EXPECT_FLOAT_EQ(got.y, row.want.y);
  }
  // An x off by more than 0.001 is a moved corner.
  const ZPPoint moved = FindStretchAnchor(old, box(100.002f, 100, 300, 300), frameAnchor);
  EXPECT_FALSE(moved.x == 100 && moved.y == 100);
}

TEST(ObjectToolRules, TheRotationReadOutNamesItsDirectionOnceOneIsDecided) {
  EXPECT_EQ(RotationDegrees(M_PI / 2), 90);
  EXPECT_EQ(RotationDegrees(-M_PI / 2), 270);
  EXPECT_EQ(RotationDegrees(2 * M_PI), 0);
  EXPECT_EQ(RotationDegrees(0.0174), 0);  // truncated, not rounded
  EXPECT_EQ(RotationReadout(90, -1), "rotation = 90 degrees");
  EXPECT_EQ(RotationReadout(90, 1), "rotation = 90 degrees anti-clockwise");
  EXPECT_EQ(RotationReadout(270, 0), "rotation = 90 degrees clockwise");
  EXPECT_EQ(RotationReadout(0, 0), "rotation = 0 degrees clockwise");
}

// The lock takes away the handles of the edge that shows on the left of the screen: at 0 degrees
// handles 1, 3 and 5, at 90 handles 3, 4 and 7, at 180 handles 2, 4 and 6, at 270 handles 1, 2
// and 8. A surviving corner shows as the corner where it lies on screen; edges as themselves.
TEST(ObjectToolRules, TheCursorLosesTheHandlesTheLeftLockTakesAndShowsCornersWhereTheyLie) {
  const struct {
    int rotation;
    bool locked;
    const char* shown;  // the cursor's handle for handles 1 to 8, each corner shown as on screen 9
  } table[] = {
      {0, false, "99995678"}, {90, false, "99995678"},
      {0, true, "09090678"},  {90, true, "99005608"},
      {180, true, "90905078"}, {270, true, "00995670"},
  };
  for (const auto& row : table) {
    std::string got;
    for (int h = 1; h <= 8; h++) got += char('0' + ObjectCursorHandle(h, row.locked, row.rotation, 9));
    EXPECT_EQ(got, row.shown) << "rotation " << row.rotation << " locked " << row.locked;
  }
  EXPECT_EQ(ObjectCursorHandle(0, true, 0, 9), 0);  // no handle stays none
  EXPECT_EQ(ObjectCursorHandle(2, false, 0, 3), 3);  // a top-right handle lying bottom-left on screen
}

TEST(ObjectToolRules, HandlesGiveSizeCursorsAndInRotateModeRotationCursors) {
  const int size[9] = {0, CURSOR_SIZE_NWSE, CURSOR_SIZE_NESW, CURSOR_SIZE_NESW, CURSOR_SIZE_NWSE,
                       CURSOR_SIZE_WE, CURSOR_SIZE_WE, CURSOR_SIZE_NS, CURSOR_SIZE_NS};
  const int rotate[9] = {CURSOR_OBJECT, 1617, 1618, 1620, 1621, 1614, 1615, 1619, 1616};
  for (int h = 0; h <= 8; h++) {
    EXPECT_EQ(HandleCursorId(h), size[h]) << "handle " << h;
    EXPECT_EQ(RotateHandleCursorId(h), rotate[h]) << "handle " << h;
  }
  EXPECT_EQ(HandleCursorId(9), 0);
  EXPECT_EQ(RotateHandleCursorId(9), CURSOR_OBJECT);
  // The view's own cursors are not the tools'.
  for (int id : {1614, 1621, int(CURSOR_PEN_CLOSE), int(CURSOR_SIZE_NWSE), int(CURSOR_SIZE_ALL)}) EXPECT_TRUE(IsToolCursorId(id)) << id;
  for (int id : {int(CURSOR_OBJECT), int(CURSOR_PEN), 1613, 1622, int(CURSOR_ARROW)}) EXPECT_FALSE(IsToolCursorId(id)) << id;
}

TEST(ObjectToolRules, AScrollKeepsTheDragsPointerAtTheEdgeScrolledTowards) {
  const ViewPoint last{40, 30};
  const struct {
    int edge;
    ViewPoint want;
  } table[] = {{0, {0, 30}}, {1, {199, 30}}, {2, {40, 0}}, {3, {40, 99}}, {7, {40, 30}}};
  for (const auto& row : table) {
    const ViewPoint got = ScrolledDragPoint(last, row.edge, 200, 100);
    EXPECT_EQ(got.x, row.want.x) << "edge " << row.edge;
    EXPECT_EQ(got.y, row.want.y) << "edge " << row.edge;
  }
}

}  // namespace
