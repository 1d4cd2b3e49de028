// Pattern and shading paint of paths, through tvtool render of small hand-written pages: where a
// shading pattern is placed (the default space of the content that uses it, a form's too), its
// Background and BBox, the plain colour that stands for a shading where one colour must do (text),
// and Pattern colours that cannot be painted.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "render/render_testutil.h"

namespace {

std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A 200 x 200 page with the content and resources; more objects follow as objects 5 on.
std::string page(const std::string& content, const std::string& resources, const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R >>",
      stream("", content),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return makePdf(objects);
}

const char* kRedToBlue = "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1";

struct Drawn {
  ToolRun run;
  std::string png;
};

Drawn draw(const TempDir& dir, const std::string& name, const std::string& pdf) {
  std::string file = dir.file(name + ".pdf");
  writeFile(file, pdf);
  Drawn d{rendertest::renderOurs(file, 1, 72, dir.file(name + ".png")), dir.file(name + ".png")};
  return d;
}

// "R G B" of a pixel (x right, y down from the top left) as three numbers.
std::vector<int> rgb(const std::string& png, int x, int y) {
  std::istringstream in(rendertest::pixelAt(png, x, y));
  std::vector<int> v(3, -1);
  in >> v[0] >> v[1] >> v[2];
  return v;
}

bool near(const std::vector<int>& got, std::vector<int> want, int tolerance) {
  for (size_t i = 0; i < 3; i++)
    if (std::abs(got[i] - want[i]) > tolerance) return false;
  return true;
}

TEST(rendPattern, AShadingPatternInAFormIsPlacedInTheFormsSpace) {
  // The axis runs over x 0..100 of the form's space, which the form's Matrix and the CTM at Do
  // move to page x 50..150; the CTM at the colour operator (a further cm) does not move it.
  std::string form = stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 50 0] "
                            "/Resources << /Pattern << /P0 6 0 R >> >>",
                            "0.5 0 0 1 0 0 cm /Pattern cs /P0 scn 0 0 200 100 re f");
  std::string pattern = std::string("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                                    "/Coords [0 0 100 0] /Function << ") + kRedToBlue + " >> >> >>";
  TempDir dir;
  Drawn d = draw(dir, "form", page("q 1 0 0 1 0 50 cm /Fm0 Do Q", "<< /XObject << /Fm0 5 0 R >> >>", {form, pattern}));
  ASSERT_EQ(d.run.status, 0) << d.run.out;
  // Page rows 50..150 from the bottom: y = 100 from the top is inside.
  EXPECT_TRUE(near(rgb(d.png, 52, 100), {250, 0, 5}, 12)) << rendertest::pixelAt(d.png, 52, 100);
  EXPECT_TRUE(near(rgb(d.png, 100, 100), {128, 0, 128}, 12)) << rendertest::pixelAt(d.png, 100, 100);
  EXPECT_TRUE(near(rgb(d.png, 147, 100), {5, 0, 250}, 12)) << rendertest::pixelAt(d.png, 147, 100);
}

TEST(rendPattern, BackgroundAndBBoxOfAShadingPattern) {
  // A radial shading not extended, over a Background of green, cut by a BBox to its left half.
  std::string pattern = std::string("<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB "
                                    "/Background [0 1 0] /BBox [0 0 100 200] "
                                    "/Coords [100 100 0 100 100 50] /Function << ") +
                        kRedToBlue + " >> >> >>";
  TempDir dir;
  Drawn d = draw(dir, "bg", page("/Pattern cs /P0 scn 20 20 160 160 re f", "<< /Pattern << /P0 5 0 R >> >>", {pattern}));
  ASSERT_EQ(d.run.status, 0) << d.run.out;
  EXPECT_TRUE(near(rgb(d.png, 30, 30), {0, 255, 0}, 2)) << "Background outside the circles";
  EXPECT_TRUE(near(rgb(d.png, 98, 100), {250, 0, 5}, 12)) << "the shading near its centre";
  EXPECT_TRUE(near(rgb(d.png, 150, 100), {255, 255, 255}, 0)) << "cut by the BBox";
  EXPECT_TRUE(near(rgb(d.png, 10, 10), {255, 255, 255}, 0)) << "outside the filled rectangle";
}

TEST(rendPattern, TextInAShadingColourTakesItsMiddleColour) {
  std::string pattern = std::string("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                                    "/Coords [0 0 200 0] /Function << ") +
                        kRedToBlue + " >> >> >>";
  TempDir dir;
  Drawn d = draw(dir, "text",
                 page("/Pattern cs /P0 scn BT /F0 120 Tf 20 60 Td (I) Tj ET",
                      "<< /Pattern << /P0 5 0 R >> /Font << /F0 6 0 R >> >>",
                      {pattern, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"}));
  ASSERT_EQ(d.run.status, 0) << d.run.out;
  // The upright of the I, about 13 points wide from x = 27.
  EXPECT_TRUE(near(rgb(d.png, 36, 100), {128, 0, 128}, 8)) << rendertest::pixelAt(d.png, 36, 100);
}

TEST(rendPattern, PatternColoursThatCannotBePainted) {
  TempDir dir;
  // A PatternType the standard does not know paints nothing.
  Drawn unknown = draw(dir, "type3", page("/Pattern cs /P0 scn 20 20 160 160 re f", "<< /Pattern << /P0 5 0 R >> >>",
                                          {"<< /PatternType 3 >>"}));
  ASSERT_EQ(unknown.run.status, 0) << unknown.run.out;
  EXPECT_EQ(rendertest::pixelAt(unknown.png, 100, 100), "255 255 255");
  // A shading without a colour space, or of an unknown type, is an error of the page.
  for (const std::string& shading : {std::string("<< /ShadingType 2 /Coords [0 0 1 0] >>"),
                                     std::string("<< /ShadingType 9 /ColorSpace /DeviceRGB >>")}) {
    Drawn bad = draw(dir, "bad", page("/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>", {shading}));
    EXPECT_EQ(bad.run.status, 1) << shading;
    EXPECT_NE(bad.run.out.find("error 3:"), std::string::npos) << bad.run.out;
  }
}

TEST(rendPattern, ATilingPatternInsideAGlyphProcedurePaintsBlack) {
  // A coloured glyph whose procedure fills its square with a red tiling pattern.
  std::string tile = stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                            "/Resources << >>",
                            "1 0 0 rg 0 0 10 10 re f");
  std::string proc = stream("", "500 0 d0 /Pattern cs /P0 scn 0 0 500 500 re f");
  std::string font =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /sq 7 0 R >> /Encoding << /Type /Encoding /Differences [65 /sq] >> /FirstChar 65 /LastChar 65 "
      "/Widths [500] /Resources << /Pattern << /P0 6 0 R >> >> >>";
  TempDir dir;
  Drawn d = draw(dir, "t3", page("BT /F0 200 Tf 50 50 Td (A) Tj ET", "<< /Font << /F0 5 0 R >> >>", {font, tile, proc}));
  ASSERT_EQ(d.run.status, 0) << d.run.out;
  // The square covers page x 50..150, y 50..150.
  EXPECT_TRUE(near(rgb(d.png, 100, 100), {0, 0, 0}, 8)) << rendertest::pixelAt(d.png, 100, 100);
  EXPECT_EQ(rendertest::pixelAt(d.png, 20, 20), "255 255 255");
}

}  // namespace
