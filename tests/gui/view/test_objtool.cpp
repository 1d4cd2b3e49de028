// The object-selection tool's rules without a window: what the arrow keys nudge, the fixed point
// of a stretch, and the rotation read-out.
#include <gtest/gtest.h>

#include <cmath>

#include <wx/defs.h>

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

}  // namespace
