// The box Text Plus typing goes into: the smallest drawn rectangle around the click, a drawn line
// with the area above it, small near-square boxes as check boxes, and nothing for boxes too small
// for the text or a click on bare page.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/zptextplus.h"
#include "test_zpselect_fixture.h"

namespace {

using TextPlusBoxTest = SelectPageTest;

TEST_F(TextPlusBoxTest, TheSmallestBoxAroundTheClickTakesTheTyping) {
  // A frame with a smaller frame inside, a horizontal rule, a 10-point square, a 5-point square,
  // and a horizontal guide-less filled bar that is a rectangle too.
  ASSERT_NE(loadContent("72 500 200 100 re S 100 520 50 40 re S 300 300 m 500 300 l S "
                        "400 600 10 10 re S 20 20 5 5 re S",
                        "0 0 612 792"),
            nullptr);
  const struct {
    float x, y, size;
    int request;
    bool found;
    ZPRect rect;  // top, left, bottom, right
    int line, check;
  } cases[] = {
      {110, 530, 12, 0, true, {560, 100, 520, 150}, 0, 0},  // the inner frame, not the outer
      {80, 590, 12, 0, true, {600, 72, 500, 272}, 0, 0},
      {400, 305, 10, 0, true, {314, 300, 300, 500}, 1, 0},  // 1.4 sizes above the rule
      {400, 320, 10, 0, false, {}, 0, 0},                   // above that area
      {405, 605, 12, 0, true, {610, 400, 600, 410}, 0, 1},  // small and square: a check box
      {405, 605, 5, 0, true, {610, 400, 600, 410}, 0, 0},   // not small for 5-point text
      {110, 530, 12, 1, true, {560, 100, 520, 150}, 0, 1},  // asked for as a check box
      {22, 22, 12, 0, false, {}, 0, 0},                     // 5 points: too small for 12-point text
      {22, 22, 0, 0, false, {}, 0, 0},                      // nor for the default size
      {22, 22, 8, 0, true, {25, 20, 20, 25}, 0, 1},
      {50, 700, 12, 0, false, {}, 0, 0},                    // bare page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
    ZPTextPlusBox box{};
    ASSERT_EQ(zpPageFindTextPlusBox(page, ZPPoint{c.x, c.y}, c.size, c.request, &box), c.found ? 1 : 0);
    if (!c.found) continue;
    EXPECT_NEAR(box.rect.top, c.rect.top, 1.5);  // the stroke's width widens the bounds a little
    EXPECT_NEAR(box.rect.left, c.rect.left, 1.5);
    EXPECT_NEAR(box.rect.bottom, c.rect.bottom, 1.5);
    EXPECT_NEAR(box.rect.right, c.rect.right, 1.5);
    EXPECT_EQ(box.isLine, c.line);
    EXPECT_EQ(box.checkBox, c.check);
    EXPECT_EQ(box.group, nullptr);
  }
  ZPTextPlusBox box{};
  EXPECT_EQ(zpPageFindTextPlusBox(nullptr, ZPPoint{1, 1}, 12, 0, &box), 0);
}

}  // namespace
