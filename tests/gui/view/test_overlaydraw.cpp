// The inverting overlays in the paint's off-screen buffer: what each draws, and that drawing it a
// second time gives the page back.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/view/dvkoffscreenclass.h"
#include "gui/view/overlaydraw.h"

namespace {

// A buffer at view position (10, 20) with a pattern that no overlay colour repeats.
struct Buffer {
  OCMemDC dc{OCRect{10, 20, 90, 100}};
  Buffer() {
    for (int32_t y = 0; y < dc.Bitmap().Height(); y++)
      for (int32_t x = 0; x < dc.Bitmap().Width(); x++) dc.Bitmap().Row(y)[x] = OCPixel(uint32_t(x * 2917 + y * 7919) * 2654435761u);
  }
  std::vector<uint32_t> Pixels() const {
    const OCPicture& p = dc.Bitmap();
    return std::vector<uint32_t>(p.Row(0), p.Row(0) + size_t(p.Width()) * p.Height());
  }
  // The view positions whose pixels differ from before.
  std::vector<std::pair<int, int>> Changed(const std::vector<uint32_t>& before) const {
    std::vector<std::pair<int, int>> out;
    const std::vector<uint32_t> now = Pixels();
    for (size_t i = 0; i < now.size(); i++)
      if (now[i] != before[i]) out.push_back({int(i % 80) + 10, int(i / 80) + 20});
    return out;
  }
  uint32_t At(int x, int y) const { return dc.Bitmap().RGBAt(x - 10, y - 20); }
};

ZPQuad Quad(float x0, float y0, float x1, float y1) {
  // Stored bottom-left, top-left, top-right, bottom-right (y grows downwards in the view).
  return ZPQuad{{{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}}};
}

}  // namespace

TEST(OverlayDraw, EveryOverlayDrawnTwiceLeavesThePage) {
  const ViewRect rect{30, 40, 60, 70};
  const struct Case {
    const char* what;
    std::function<void(OCMemDC&)> draw;
  } cases[] = {
      {"horizontal guide", [&](OCMemDC& dc) { XorHorizontalGuide(dc, rect, 55.7f); }},
      {"vertical guide", [&](OCMemDC& dc) { XorVerticalGuide(dc, rect, 44.2f); }},
      {"quad outline", [](OCMemDC& dc) { XorQuadOutline(dc, Quad(25.3f, 30.8f, 70.1f, 80.9f)); }},
      {"dotted rectangle", [&](OCMemDC& dc) { XorDottedRect(dc, rect); }},
      {"handle marker", [&](OCMemDC& dc) { XorHandleMarker(dc, rect); }},
      {"inverted quad", [](OCMemDC& dc) { InvertQuad(dc, Quad(25.3f, 30.8f, 70.1f, 80.9f)); }},
      {"inverted line", [](OCMemDC& dc) { InvertLine(dc, {12, 25}, {85, 97}); }},
      {"inverted triangle", [](OCMemDC& dc) { InvertRotatedTriangle(dc, {50, 50}, {40, 60}, 20, 30.0); }},
      {"cut by the buffer", [](OCMemDC& dc) { InvertQuad(dc, Quad(-1000.0f, -5e6f, 5e6f, 60.0f)); }},
  };
  for (const Case& c : cases) {
    Buffer b;
    const std::vector<uint32_t> before = b.Pixels();
    c.draw(b.dc);
    EXPECT_FALSE(b.Changed(before).empty()) << c.what;
    c.draw(b.dc);
    EXPECT_TRUE(b.Changed(before).empty()) << c.what;
  }
}

TEST(OverlayDraw, GuidesAndOutlinesTouchTheirPixelsOnce) {
  const ViewRect rect{30, 40, 60, 70};
  {
    // From left - 1 up to right + 1 without the end point, at the truncated y; xor 80, 200, 220.
    Buffer b;
    const std::vector<uint32_t> before = b.Pixels();
    const uint32_t was = b.At(45, 55);
    XorHorizontalGuide(b.dc, rect, 55.9f);
    const auto changed = b.Changed(before);
    ASSERT_EQ(changed.size(), 32u);
    EXPECT_EQ(changed.front(), std::make_pair(29, 55));
    EXPECT_EQ(changed.back(), std::make_pair(60, 55));
    EXPECT_EQ(b.At(45, 55), ~(was ^ 0x50C8DCu) & 0xFFFFFFu);
  }
  {
    // From bottom + 1 up to top - 1 without the end point.
    Buffer b;
    const std::vector<uint32_t> before = b.Pixels();
    XorVerticalGuide(b.dc, rect, 44.9f);
    const auto changed = b.Changed(before);
    ASSERT_EQ(changed.size(), 32u);
    EXPECT_EQ(changed.front(), std::make_pair(44, 40));
    EXPECT_EQ(changed.back(), std::make_pair(44, 71));
  }
  {
    // A closed outline draws each corner once: 4 sides of 30 pixels, each without its end.
    Buffer b;
    const std::vector<uint32_t> before = b.Pixels();
    XorQuadOutline(b.dc, Quad(30.9f, 40.2f, 60.5f, 70.7f));
    EXPECT_EQ(b.Changed(before).size(), 120u);
    // The handle marker: int(60 - 4) .. int(60 + 4) across, round 70 - 30 / 6 = 65.
    Buffer m;
    XorHandleMarker(m.dc, rect);
    const auto marker = m.Changed(before);
    EXPECT_EQ(marker.size(), 32u);
    EXPECT_EQ(marker.front(), std::make_pair(56, 61));
    EXPECT_EQ(marker.back(), std::make_pair(64, 69));
    const ViewRect square = OverlayHandleMarkerRect(rect);
    EXPECT_EQ(square.left, 56);
    EXPECT_EQ(square.right, 64);
  }
  {
    // Three pixels on, three off, carried round the corners: 120 pixels of outline, 60 drawn.
    Buffer b;
    const std::vector<uint32_t> before = b.Pixels();
    XorDottedRect(b.dc, rect);
    const auto changed = b.Changed(before);
    EXPECT_EQ(changed.size(), 60u);
    EXPECT_NE(b.At(32, 40), before[(40 - 20) * 80 + 32 - 10] & 0xFFFFFFu);
    EXPECT_EQ(b.At(33, 40), before[(40 - 20) * 80 + 33 - 10] & 0xFFFFFFu);
  }
}

TEST(OverlayDraw, OutlinePointsAndTheRotationTriangle) {
  OverlayPoint points[5];
  MakeRectOutline(ViewRect{1, 2, 3, 4}, points);
  const int want[5][2] = {{1, 2}, {3, 2}, {3, 4}, {1, 4}, {1, 2}};
  for (int i = 0; i < 5; i++) EXPECT_EQ(points[i].x * 100 + points[i].y, want[i][0] * 100 + want[i][1]) << i;
  // Second, third, fourth, first corner and the second again, truncated.
  MakeQuadOutline(ZPQuad{{{1.9f, 9.9f}, {2.9f, 3.9f}, {7.9f, 4.9f}, {8.9f, 10.9f}}}, points);
  const int quad[5][2] = {{2, 3}, {7, 4}, {8, 10}, {1, 9}, {2, 3}};
  for (int i = 0; i < 5; i++) EXPECT_EQ(points[i].x * 100 + points[i].y, quad[i][0] * 100 + quad[i][1]) << i;

  // Unturned, the triangle runs from the point back by the width and down by 6; a negative width
  // puts it on the other side, its start one pixel to the right.
  OverlayPoint corners[3];
  RotatedTriangleCorners({50, 50}, {40, 60}, 20, 0.0, corners);
  EXPECT_EQ(corners[0].x * 1000 + corners[0].y, 50050);
  EXPECT_EQ(corners[1].x * 1000 + corners[1].y, 30050);
  EXPECT_EQ(corners[2].x * 1000 + corners[2].y, 50056);
  RotatedTriangleCorners({50, 50}, {40, 60}, -20, 0.0, corners);
  EXPECT_EQ(corners[0].x * 1000 + corners[0].y, 51050);
  EXPECT_EQ(corners[1].x * 1000 + corners[1].y, 70050);
  // A half turn about the point itself mirrors the triangle.
  RotatedTriangleCorners({50, 50}, {50, 50}, 20, 180.0, corners);
  EXPECT_EQ(corners[1].x * 1000 + corners[1].y, 70050);
  EXPECT_EQ(corners[2].x * 1000 + corners[2].y, 50044);
}
