// The text-box rules of the in-place editor without a display: the rectangle a dragged-out band
// gives a new box, the font size a new box takes from its preference, the marching frame's dash
// steps, and the border of a box's frame that moves the box.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/view/pallexselectrect.h"
#include "gui/view/texteditor.h"

namespace {

TEST(TextBoxRules, ADraggedBandGivesANormalisedBoxAtLeastOneAndAHalfLinesHigh) {
  const struct {
    ZPRect band;  // top, left, bottom, right as dragged (any corner first)
    bool minHeight, usable;
    ZPRect box;
  } cases[] = {
      {{700, 100, 600, 300}, true, true, {700, 100, 600, 300}},
      {{600, 300, 700, 100}, true, true, {700, 100, 600, 300}},  // dragged up and to the left
      {{700, 100, 690, 300}, true, true, {706.8f, 100, 690, 300}},  // raised to 1.4 sizes
      {{700, 100, 690, 300}, false, true, {700, 100, 690, 300}},
      {{700, 100, 600, 104.9f}, true, false, {}},  // narrower than 5 units
      {{700, 100, 700, 100}, true, false, {}},
  };
  for (const auto& c : cases) {
    bool usable = !c.usable;
    const ZPRect r = NewTextBoxRect(c.band, 12, c.minHeight, &usable);
    EXPECT_EQ(usable, c.usable) << c.band.left << " " << c.band.right;
    if (!c.usable) continue;
    EXPECT_NEAR(r.top, c.box.top, 1e-3);
    EXPECT_NEAR(r.left, c.box.left, 1e-3);
    EXPECT_NEAR(r.bottom, c.box.bottom, 1e-3);
    EXPECT_NEAR(r.right, c.box.right, 1e-3);
  }
}

TEST(TextBoxRules, TheFontSizePreferenceIsUsedBetween1And288) {
  const struct {
    const char* preference;
    float size;
  } cases[] = {{"12", 12}, {"9.5", 9.5f}, {"288", 288}, {"289", 12}, {"0", 12}, {"", 12}, {"big", 12}, {nullptr, 12}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(TextBoxFontSize(c.preference), c.size) << (c.preference ? c.preference : "null");
}

TEST(TextBoxRules, TheMarchingFrameDashesAreTwoOnThreeOffAndStepWithThePhase) {
  for (int32_t phase = 0; phase < 5; phase++) {
    int on = 0;
    for (int32_t k = 0; k < 5; k++) on += MarchingFrameDotOn(k, phase);
    EXPECT_EQ(on, 2) << phase;
    // One step of the phase moves the pattern one pixel back along the frame.
    for (int32_t k = 1; k < 20; k++) EXPECT_EQ(MarchingFrameDotOn(k, phase + 1), MarchingFrameDotOn(k + 1, phase));
  }
  EXPECT_TRUE(MarchingFrameDotOn(0, 0));
  EXPECT_TRUE(MarchingFrameDotOn(1, 0));
  EXPECT_FALSE(MarchingFrameDotOn(2, 0));
}

TEST(TextBoxRules, OnlyTheFramesBorderMovesTheBox) {
  CUnekTextRect frame;
  frame.frameRect = ViewRect{100, 50, 300, 150};
  const struct {
    ViewPoint at;
    int border;
  } cases[] = {
      {{150, 50}, 1},  {{150, 48}, 1}, {{100, 100}, 1}, {{302, 100}, 1}, {{200, 151}, 1},
      {{200, 100}, 0}, {{150, 45}, 0}, {{95, 100}, 0},  {{400, 100}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(frame.HitTestBorder(c.at), c.border) << c.at.x << "," << c.at.y;
  frame.frameRect = ViewRect{0, 0, 0, 0};
  EXPECT_EQ(frame.HitTestBorder(ViewPoint{0, 0}), 0);
}

}  // namespace
