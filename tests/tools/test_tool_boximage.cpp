// tvtool box-image: a box of a page rendered as the editor's image boxes and snapshots are, judged
// against pdftoppm's picture of the same box; on a turned page the box (in the page's own units)
// comes out turned with the page; what a format cannot hold is an error and no picture.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& imageFiles() { return toolFiles("tools/image_files.py", "make"); }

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

TEST(ToolBoxImage, BoxMatchesPdftoppmAtTheResolution) {
  ASSERT_EQ(imageFiles().make().status, 0) << imageFiles().make().out;
  const std::string pdf = imageFiles().path("rl_rgb.pdf");
  TempDir out;
  // 120 units below the A4 page's top 360 units down, 40 to 300 across: at 144 dpi pdftoppm's rows
  // 720 to 959 and columns 80 to 599.
  ASSERT_EQ(run("pdftoppm -r 144 -x 80 -y 720 -W 520 -H 240 -png " + q(pdf) + " " + q(out.file("ref"))).status, 0);
  const std::string png = out.file("box.png");
  ToolRun r = tvtool("box-image " + q(pdf) + " 1 " + q(png) + " --box 481.89,40,361.89,300 --dpi 144");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, png + " 520x240\n");
  const std::string mean = meanDifference(png, out.file("ref-1.png"));
  ASSERT_NE(mean, "size\n");
  EXPECT_LT(std::stod(mean), 3.0) << mean;
}

TEST(ToolBoxImage, TurnedPageFormatsAndRefusals) {
  TempDir out;
  // A page turned a quarter with a blue square at (100, 500)-(200, 600) of its own units and red
  // everywhere else on the left half.
  const std::string content = "1 0 0 rg 0 0 306 792 re f 0 0 1 rg 100 500 100 100 re f";
  const std::string pdf = out.file("turned.pdf");
  writeFile(pdf, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Contents 4 0 R >>",
                          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
  // The box 100 wide and 50 high over the square's upper half: turned, 50 x 100 points.
  const std::string png = out.file("turned.png");
  ToolRun r = tvtool("box-image " + q(pdf) + " 1 " + q(png) + " --box 600,100,550,200 --dpi 72");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, png + " 50x100\n");
  const std::string seen = run("/usr/bin/python3 -c " +
                               q("import sys; from PIL import Image\n"
                                 "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                 "print(im.size, im.getpixel((25, 50)))") +
                               " " + q(png))
                               .out;
  EXPECT_EQ(seen, "(50, 100) (0, 0, 255)\n");

  for (const char* depth : {"grey", "bitmap", "dithered"}) {
    const std::string tif = out.file(std::string(depth) + ".tif");
    EXPECT_EQ(tvtool("box-image " + q(pdf) + " 1 " + q(tif) + " --box 600,100,550,200 --depth " + depth).status, 0) << depth;
    EXPECT_TRUE(exists(tif)) << depth;
  }
  const std::string jpg = out.file("bitmap.jpg");
  r = tvtool("box-image " + q(pdf) + " 1 " + q(jpg) + " --box 600,100,550,200 --depth bitmap");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error 24: "), std::string::npos) << r.out;
  EXPECT_FALSE(exists(jpg));
  EXPECT_EQ(tvtool("box-image " + q(pdf) + " 2 " + q(png) + " --box 600,100,550,200").status, 2);
  EXPECT_EQ(tvtool("box-image " + q(pdf) + " 1 " + q(png) + " --box 600,100,550,200 --dpi 0").status, 2);
  EXPECT_EQ(tvtool("box-image " + q(pdf) + " 1 " + q(out.file("x.bmp")) + " --box 600,100,550,200").status, 2);
}

}  // namespace
