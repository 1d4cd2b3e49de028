// tvtool images: every image of files made at test time by reportlab, cairo, pdflatex, Ghostscript
// and by hand (tools/image_files.py) exported as PNG, TIFF, BMP and JPEG and judged against
// pdfimages -png, pngcheck, tiffinfo and identify.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& imageFiles() { return toolFiles("tools/image_files.py", "make"); }

// What Pillow reads of a picture: "MODE WIDTHxHEIGHT" and the given pixels, one a line.
std::string pillow(const std::string& path, const std::string& pixels = "") {
  return run("/usr/bin/python3 -c " +
             q("import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(im.mode, '%dx%d' % im.size)\n"
               "for xy in sys.argv[2:]: print(im.getpixel(tuple(int(v) for v in xy.split(','))))") +
             " " + q(path) + " " + pixels)
      .out;
}

TEST(ToolImages, EveryImageOfProducersFilesMatchesPdfimagesInEachFormat) {
  ASSERT_EQ(imageFiles().make().status, 0) << imageFiles().make().out;
  std::ifstream list(imageFiles().path("files.txt"));
  std::vector<std::string> names;
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) names.push_back(line);
  // Each producer made its file: a missing one would leave its kind of image untested.
  for (const char* expected : {"rl_grey.pdf", "rl_rgb.pdf", "rl_cmyk_jpeg.pdf", "rl_smask.pdf", "cairo_rgb.pdf",
                               "graphics.pdf", "gs_images.pdf", "hand_images.pdf"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  TempDir work;
  for (const std::string& name : names) {
    ToolRun r = run("/usr/bin/python3 " + q(testFile("tools/image_files.py")) + " judge " +
                    q(imageFiles().path(name)) + " " + q(taveloBinDir() + "/tvtool") + " " + q(work.file(name)));
    EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
  }
}

TEST(ToolImages, ColourSpacesMasksAndAlphaComeOutAsThePageShowsThem) {
  ASSERT_EQ(imageFiles().make().status, 0);
  TempDir out;
  ToolRun r = tvtool("images " + q(imageFiles().path("hand_images.pdf")) + " " + q(out.file("png")));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string dir = out.file("png");
  EXPECT_NE(r.out.find(dir + "/p1-1.png 32x24 Indexed 8"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dir + "/p1-2.png 32x24 DeviceGray 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dir + "/p1-4.png 5x4 DeviceGray 8"), std::string::npos) << r.out;
  // The indexed image becomes its palette's colours (first block red, second green).
  EXPECT_EQ(pillow(dir + "/p1-1.png", "0,0 20,0"), "RGB 32x24\n(255, 0, 0)\n(0, 255, 0)\n");
  // A stencil mask painted in red: its painted samples (0) dark, the rest light; one bit a pixel.
  EXPECT_EQ(pillow(dir + "/p1-3.png", "0,0 2,0"), "1 32x24\n0\n255\n");
  // The same mask in a TIFF (MinIsWhite) and a BMP reads the same.
  for (const char* format : {"tif", "bmp"}) {
    ToolRun t = tvtool("images " + q(imageFiles().path("hand_images.pdf")) + " " + q(out.file(format)) +
                       " --format " + format);
    ASSERT_EQ(t.status, 0) << t.out;
    EXPECT_EQ(pillow(out.file(format) + "/p1-3." + format, "0,0 2,0").substr(2), "32x24\n0\n255\n") << format;
  }
  // An image with a soft mask keeps it as alpha in PNG and TIFF, and the colour as pdfimages has it.
  for (const char* format : {"png", "tif"}) {
    const std::string folder = out.file(std::string("smask-") + format);
    ToolRun t = tvtool("images " + q(imageFiles().path("rl_smask.pdf")) + " " + q(folder) + " --format " + format);
    ASSERT_EQ(t.status, 0) << t.out;
    EXPECT_EQ(pillow(folder + "/p1-1." + format).substr(0, 4), "RGBA") << format;
  }
}

TEST(ToolImages, UsageAndFileErrors) {
  TempDir out;
  struct Case { std::string args; int status; const char* says; };
  const Case cases[] = {
      {q(testFile("tools/none.pdf")) + " " + q(out.file("a")) + " --format gif", 2, "--format 'gif'"},
      {q(out.file("missing.pdf")) + " " + q(out.file("a")), 1, "error "},
      {q(out.file("only-one-argument")), 2, "tvtool images"},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool("images " + c.args + " 2>&1");
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
