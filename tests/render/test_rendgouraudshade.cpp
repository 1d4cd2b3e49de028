// The shading canvas and its Gouraud triangles: colours interpolated across a triangle, meshes
// without gaps between triangles, coordinates that are huge or not numbers; and whole pages of
// hostile shadings (hundreds of thousands of page-sized triangles and patches, lying streams)
// that end with a picture or an error, within bounded memory, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "render/rendgouraudshade.h"
#include "render/render_testutil.h"

namespace {

// A context of one band of width x height pixels, raster row y counted upwards from the bottom.
struct Band {
  RendStruct rs{};
  Band(int width, int height) {
    rs.geom.pixelWidth = width;
    rs.geom.pixelHeight = height;
    rs.geom.firstRow = 0;
    rs.geom.endRow = height;
    rs.geom.devLeft = 0;
    rs.geom.devBottom = 0;
    rs.clip.leftI = 0;
    rs.clip.rightI = width;
    rs.clip.bottomI = 0;
    rs.clip.topI = height;
  }
};

ZPRect box(float left, float bottom, float right, float top) { return ZPRect{top, left, bottom, right}; }

TEST(rendGouraudShade, ColoursAreInterpolatedAcrossATriangle) {
  Band band(40, 40);
  RipShadeCanvas canvas;
  ASSERT_EQ(ripShadeCanvasInit(&band.rs, &canvas, box(0, 0, 40, 40), 1), 0);
  ASSERT_FALSE(canvas.pixels.empty());
  // 0 at the left edge, 200 at x = 40: the value grows with x only.
  const double x[3] = {0, 40, 0}, y[3] = {0, 0, 40};
  const float values[3][RIP_SHADE_MAX_CHANNELS] = {{0}, {200}, {0}};
  ripGouraudTriangle(&band.rs, &canvas, x, y, values);
  int painted = 0;
  for (int32_t row = 0; row < canvas.height; row++)
    for (int32_t col = 0; col < canvas.width; col++) {
      double cx, cy;
      ripShadeCanvasCentre(&band.rs, &canvas, col, row, &cx, &cy);
      const uint8_t* p = canvas.at(col, row);
      const bool inside = cx + cy < 40 && cx > 0 && cy > 0;
      if (std::fabs(cx + cy - 40) < 1) continue;  // the slanted edge may go either way
      ASSERT_EQ(p[1] == 255, inside) << cx << "," << cy;
      if (inside) {
        painted++;
        EXPECT_NEAR(p[0], 200 * cx / 40, 0.6) << cx << "," << cy;
      }
    }
  EXPECT_GT(painted, 700);
}

TEST(rendGouraudShade, TrianglesOfASquareLeaveNoGap) {
  Band band(32, 32);
  RipShadeCanvas canvas;
  ASSERT_EQ(ripShadeCanvasInit(&band.rs, &canvas, box(0, 0, 32, 32), 3), 0);
  // A square of 24 x 24 pixels from (3.3, 4.7), cut along a diagonal at a pixel-centre slant.
  const double l = 3.3, b = 4.7, r = 27.3, t = 28.7;
  const float v[3][RIP_SHADE_MAX_CHANNELS] = {{10, 20, 30}, {10, 20, 30}, {10, 20, 30}};
  const double x1[3] = {l, r, r}, y1[3] = {b, b, t};
  const double x2[3] = {l, r, l}, y2[3] = {b, t, t};
  ripGouraudTriangle(&band.rs, &canvas, x1, y1, v);
  ripGouraudTriangle(&band.rs, &canvas, x2, y2, v);
  for (int32_t row = 0; row < canvas.height; row++)
    for (int32_t col = 0; col < canvas.width; col++) {
      double cx, cy;
      ripShadeCanvasCentre(&band.rs, &canvas, col, row, &cx, &cy);
      const bool inside = cx > l && cx < r && cy > b && cy < t;
      const uint8_t* p = canvas.at(col, row);
      ASSERT_EQ(p[3] == 255, inside) << cx << "," << cy;
      if (inside) {
        EXPECT_EQ(p[0] + p[1] + p[2], 60);
      }
    }
}

TEST(rendGouraudShade, HugeAndNotANumberCornersPaintNothingOutsideTheCanvas) {
  Band band(16, 16);
  RipShadeCanvas canvas;
  ASSERT_EQ(ripShadeCanvasInit(&band.rs, &canvas, box(-1e30f, -1e30f, 1e30f, 1e30f), 1), 0);
  // The canvas is cut to the band, whatever the box.
  EXPECT_LE(canvas.width, 16);
  EXPECT_LE(canvas.height, 16);
  const float v[3][RIP_SHADE_MAX_CHANNELS] = {{50}, {50}, {50}};
  const double nanX[3] = {NAN, 10, 0}, y[3] = {0, 0, 10};
  ripGouraudTriangle(&band.rs, &canvas, nanX, y, v);
  for (size_t i = 1; i < canvas.pixels.size(); i += 2) ASSERT_EQ(canvas.pixels[i], 0);
  // A triangle a trillion pixels across covers the canvas and nothing else.
  const double hx[3] = {-1e12, 1e12, 0}, hy[3] = {-1e12, -1e12, 1e12};
  ripGouraudTriangle(&band.rs, &canvas, hx, hy, v);
  for (size_t i = 1; i < canvas.pixels.size(); i += 2) ASSERT_EQ(canvas.pixels[i], 255);
}

// Pages of tests/tools/shading_producers.py's hostile-shadings, in order, with the error each
// gives (0: the page is drawn).
struct HostilePage {
  int page;
  int error;
  const char* what;
};

TEST(rendGouraudShade, HostileShadingsEndWithAPictureOrAnError) {
  RENDER_FIXTURE_FILE_OF(file, "tools/shading_producers.py", "shading-fixtures", "hostile-shadings");
  const HostilePage pages[] = {
      {1, 0, "400000 page-sized triangles"},
      {2, 0, "100000 page-sized patches"},
      {3, 0, "coordinates of 1e30"},
      {4, 15, "BitsPerCoordinate 7"},
      {5, 19, "a first patch that shares an edge"},
      {6, 0, "degenerate axial, radial and function-based geometry"},
      {7, 0, "a mesh stream cut short"},
  };
  TempDir dir;
  for (const HostilePage& p : pages) {
    std::string out = dir.file("page" + std::to_string(p.page) + ".png");
    ToolRun r = rendertest::renderOurs(file, p.page, 72, out);
    if (p.error == 0) {
      EXPECT_EQ(r.status, 0) << p.what << ": " << r.out;
    } else {
      EXPECT_EQ(r.status, 1) << p.what << ": " << r.out;
      EXPECT_NE(r.out.find("error " + std::to_string(p.error) + ":"), std::string::npos) << p.what << ": " << r.out;
    }
  }
  // The triangles that the page-sized meshes drew are there: the middle of the page is painted.
  EXPECT_NE(rendertest::pixelAt(dir.file("page1.png"), 306, 396), "255 255 255");
  EXPECT_NE(rendertest::pixelAt(dir.file("page2.png"), 306, 396), "255 255 255");
}

}  // namespace
