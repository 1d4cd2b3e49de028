// tvtool zone: a box of a reportlab page rendered into picture files as content export renders its
// zones, judged against pdftoppm's picture of the same box and read back by identify and tiffinfo.
#include <gtest/gtest.h>

#include <string>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& imageFiles() { return toolFiles("tools/image_files.py", "make"); }

// The box 120 units below the A4 page's top 360 units down, 40 to 300 across: at 144 dpi pdftoppm's
// rows 720 to 959 and columns 80 to 599.
const char* const kBox = "--box 481.89,40,361.89,300 --size 520x240";

// Mean absolute difference of two pictures' RGB samples; "size" when they differ in size.
std::string meanDifference(const std::string& a, const std::string& b) {
  return run("/usr/bin/python3 -c " +
             q("import sys; from PIL import Image\n"
               "a, b = (Image.open(p).convert('RGB') for p in sys.argv[1:3])\n"
               "d = [abs(x - y) for x, y in zip(a.tobytes(), b.tobytes())]\n"
               "print('%.2f' % (sum(d) / len(d)) if a.size == b.size else 'size')") +
             " " + q(a) + " " + q(b))
      .out;
}

TEST(ToolZone, ZoneMatchesPdftoppmOfTheSameBox) {
  ASSERT_EQ(imageFiles().make().status, 0) << imageFiles().make().out;
  const std::string pdf = imageFiles().path("rl_rgb.pdf");
  TempDir out;
  ASSERT_EQ(run("pdftoppm -r 144 -x 80 -y 720 -W 520 -H 240 -png " + q(pdf) + " " + q(out.file("ref"))).status, 0);
  for (const char* smooth : {"", " --smooth"}) {
    SCOPED_TRACE(smooth);
    const std::string png = out.file("zone.png");
    ToolRun r = tvtool("zone " + q(pdf) + " 1 " + q(png) + " " + kBox + smooth);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, png + " 520x240\n");
    const std::string mean = meanDifference(png, out.file("ref-1.png"));
    ASSERT_NE(mean, "size\n");
    EXPECT_LT(std::stod(mean), 3.0) << mean;
  }
}

// Each picture format in the colours it holds opens at its size; a one-bit TIFF is MinIsWhite and a
// CMYK TIFF separated; what a format cannot hold is an error and no picture.
TEST(ToolZone, PictureFormatsAndColours) {
  ASSERT_EQ(imageFiles().make().status, 0);
  const std::string pdf = imageFiles().path("rl_rgb.pdf");
  TempDir out;
  struct Case {
    const char* file;
    const char* colour;
    const char* identify;  // identify's format, size and type, or what tiffinfo says
  } cases[] = {
      {"rgb.bmp", "rgb", "BMP3 520x240 TrueColor"},  {"grey.jpg", "grey", "JPEG 520x240 Grayscale"},
      {"rgb.tif", "rgb", "TIFF 520x240 TrueColor"},  {"mono.tif", "mono", "min-is-white"},
      {"dither.png", "dither", "PNG 520x240 Bilevel"}, {"cmyk.tif", "cmyk", "separated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = out.file(c.file);
    ToolRun r = tvtool("zone " + q(pdf) + " 1 " + q(path) + " " + kBox + " --colour " + c.colour + " --smooth");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string says = std::string(c.identify).find(' ') == std::string::npos
                                 ? run("tiffinfo " + q(path)).out
                                 : run("identify -format '%m %wx%h %[type]' " + q(path)).out;
    EXPECT_NE(says.find(c.identify), std::string::npos) << says;
  }
  for (const char* refused : {"cmyk.png", "mono.jpg"}) {
    const std::string colour = std::string(refused).substr(0, 4);
    ToolRun r = tvtool("zone " + q(pdf) + " 1 " + q(out.file(refused)) + " " + kBox + " --colour " + colour);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("error 24: "), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out.file(refused)));
  }
  EXPECT_EQ(tvtool("zone " + q(pdf) + " 1 " + q(out.file("x.gif")) + " " + kBox).status, 2);
  EXPECT_EQ(tvtool("zone " + q(pdf) + " 1 " + q(out.file("x.png")) + " --box 1,2,3 --size 5x5").status, 2);
}

}  // namespace
