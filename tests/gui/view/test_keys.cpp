// The arithmetic of the view's wheel, keypad codes and automatic scrolling.
#include <gtest/gtest.h>

#include <climits>

#include "gui/view/orvalounekview_keys.h"

TEST(ViewKeys, WheelCarriesTheRestAndStaysBoundedWhateverTheDeviceSends) {
  // The default three lines make a step of 90; no lines or page-wise scrolling count as one line.
  EXPECT_EQ(WheelStep(3), 90);
  EXPECT_EQ(WheelStep(0), 30);
  EXPECT_EQ(WheelStep(-1), 30);
  EXPECT_EQ(WheelStep(INT_MAX), 3000);
  // Rotations in other units count in notches of 120.
  EXPECT_EQ(WheelUnits(-240, 120), -240);
  EXPECT_EQ(WheelUnits(1, 10), 12);
  EXPECT_EQ(WheelUnits(120, 0), 120);
  const int most = kWheelNotch * kWheelMaxNotches;
  EXPECT_EQ(WheelUnits(INT_MAX, 1), most);
  EXPECT_EQ(WheelUnits(INT_MIN, 120), -most);
  // Same direction adds, a turn back discards, and the sum never passes the bound.
  EXPECT_EQ(WheelAccumulate(-30, -120), -150);
  EXPECT_EQ(WheelAccumulate(-30, 120), 120);
  EXPECT_EQ(WheelAccumulate(0, 60), 60);
  EXPECT_EQ(WheelAccumulate(most - 10, most), most);
  EXPECT_EQ(WheelAccumulate(-most, -most), -most);
  int a = 0;
  for (int i = 0; i < 100000; i++) a = WheelAccumulate(a, 120);
  EXPECT_EQ(a, most);
}

TEST(ViewKeys, WheelZoomStepsByATenthAndKeepsTheLimits) {
  const struct {
    double factor;
    int accumulator;
    double want;
    int rest;
  } cases[] = {
      {2.0, 120, 2.2, 30},               // one step away from the user, the rest carried
      {2.0, -180, 2.0 * 0.81, 0},        // two steps towards the user
      {2.0, 89, 2.0, 89},                // less than a step waits
      {30.0, 360, kOrvaloMaxZoom, 0},    // never beyond 32
      {0.09, -7680, kOrvaloMinZoom, -30},  // never below 0.0833, however far the wheel turned
  };
  for (const auto& c : cases) {
    int accumulator = c.accumulator;
    EXPECT_NEAR(WheelZoomFactor(c.factor, &accumulator, 90), c.want, 1e-9) << c.factor << " " << c.accumulator;
    EXPECT_EQ(accumulator, c.rest) << c.factor << " " << c.accumulator;
  }
}

TEST(ViewKeys, KeypadDigitsMakeACodeThatNeverPassesTheLargestCodePoint) {
  int code = 0;
  for (int digit : {2, 3, 3}) code = KeypadCodeAfterDigit(code, digit);
  EXPECT_EQ(code, 233);
  // Leading zeros and the largest code point itself are kept.
  code = 0;
  for (int digit : {0, 1, 1, 1, 4, 1, 1, 1}) code = KeypadCodeAfterDigit(code, digit);
  EXPECT_EQ(code, 0x10FFFF);
  // One digit more is no character: dropped, and the next digits start anew.
  code = KeypadCodeAfterDigit(code, 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(KeypadCodeAfterDigit(code, 7), 7);
  // Held down for long, the code never overflows.
  code = 0;
  for (int i = 0; i < 1000; i++) {
    code = KeypadCodeAfterDigit(code, 9);
    ASSERT_GE(code, 0);
    ASSERT_LE(code, 0x10FFFF);
  }
  EXPECT_EQ(KeypadCodeAfterDigit(12, 10), 0) << "not a digit";
}

TEST(ViewKeys, TrackingScrollsFasterTheFartherBeyondTheEdge) {
  // Client area from 100 to 500 along the axis; a row per pointer place: the ticks (1 to 12) that
  // scroll and the direction.
  const struct {
    int pointer;
    int period;
    int direction;
  } cases[] = {
      {300, 0, 0},    // inside: never
      {110, 0, 0},    // exactly 10 from the edge: not yet
      {109, 6, -1},   // within 10 pixels: every sixth tick
      {491, 6, 1},
      {80, 5, -1},    // 30 beyond the 10-pixel line: one tick sooner for each 20
      {520, 5, 1},
      {-1000, 1, -1},  // far beyond: every tick
      {INT_MAX, 1, 1},
  };
  for (const auto& c : cases)
    for (int tick = 1; tick <= 12; tick++) {
      const int want = c.period && tick % c.period == 0 ? c.direction : 0;
      EXPECT_EQ(TrackingScrollDirection(tick, c.pointer, 100, 500), want) << c.pointer << " tick " << tick;
    }
}

TEST(ViewKeys, DragAutoScrollMovesTowardsTheEdgesNearThePoint) {
  const ViewRect client{0, 0, 400, 300};
  const struct {
    ViewPoint p;
    ViewPoint want;
  } cases[] = {
      {{200, 150}, {0, 0}},    {{19, 150}, {-35, 0}},  {{20, 150}, {0, 0}},     {{381, 150}, {35, 0}},
      {{200, 5}, {0, -35}},    {{200, 299}, {0, 35}},  {{-50, 400}, {-35, 35}}, {{390, 10}, {35, -35}},
  };
  for (const auto& c : cases) {
    const ViewPoint got = DragAutoScrollOffset(c.p, client);
    EXPECT_EQ(got.x, c.want.x) << c.p.x << "," << c.p.y;
    EXPECT_EQ(got.y, c.want.y) << c.p.x << "," << c.p.y;
  }
  // A client area narrower than both margins: near both edges, no scrolling across.
  EXPECT_EQ(DragAutoScrollOffset(ViewPoint{15, 150}, ViewRect{0, 0, 30, 300}).x, 0);
}
