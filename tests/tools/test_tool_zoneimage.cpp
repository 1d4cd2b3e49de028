// tvtool zone-image: a zone of a page with the export's picture settings: its size follows the
// render resolution index, each picture type is what its file says (a depth the type cannot hold
// becoming the nearest it can), a turned page turns the zone,
// and the clipboard's bitmap and PNG hold the same pixels.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// A page turned a quarter (or not) with a blue square at (100, 500)-(200, 600) of its own units and
// red everywhere else on the left half.
std::string squarePdf(const TempDir& dir, bool turned) {
  const std::string content = "1 0 0 rg 0 0 306 792 re f 0 0 1 rg 100 500 100 100 re f";
  const std::string pdf = dir.file(turned ? "turned.pdf" : "upright.pdf");
  writeFile(pdf, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] ") +
                              (turned ? "/Rotate 90 " : "") + "/Contents 4 0 R >>",
                          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
  return pdf;
}

// "FORMAT WxH" of a picture, and the colour at a point.
std::string identify(const std::string& picture) { return run("identify -format '%m %wx%h' " + q(picture)).out; }
std::string colourAt(const std::string& picture, int x, int y) {
  return run("/usr/bin/python3 -c " +
             q("import sys; from PIL import Image\n"
               "print(Image.open(sys.argv[1]).convert('RGB').getpixel((int(sys.argv[2]), int(sys.argv[3]))))") +
             " " + q(picture) + " " + std::to_string(x) + " " + std::to_string(y))
      .out;
}

TEST(ToolZoneImage, SizeTypeAndTurnFollowTheSettings) {
  if (!have("identify")) GTEST_SKIP() << "ImageMagick's identify is needed";
  TempDir out;
  const std::string upright = squarePdf(out, false), turned = squarePdf(out, true);
  // The zone 100 wide and 50 high over the square's upper half.
  const std::string box = " --box 600,100,550,200";
  struct Case {
    const char* options;
    const char* name;
    const char* seen;
  } cases[] = {
      {"--rez 0", "a.png", "PNG 100x50"},
      {"", "b.png", "PNG 208x104"},  // the default index 2: 150 dpi
      {"--rez 3 --type jpeg", "c.jpg", "JPEG 416x208"},
      {"--rez 1 --type tiff --depth 3", "d.tif", "TIFF 138x69"},
      {"--rez 0 --type bmp", "e.bmp", "BMP3 100x50"},
  };
  for (const Case& c : cases) {
    const std::string picture = out.file(c.name);
    ToolRun r = tvtool("zone-image " + q(upright) + " 1 " + q(picture) + box + " " + c.options);
    ASSERT_EQ(r.status, 0) << c.options << "\n" << r.out;
    EXPECT_EQ(identify(picture), c.seen) << c.options;
  }
  EXPECT_EQ(colourAt(out.file("a.png"), 50, 25), "(0, 0, 255)\n");
  // On the turned page the zone comes out turned with it.
  const std::string png = out.file("turned.png");
  ASSERT_EQ(tvtool("zone-image " + q(turned) + " 1 " + q(png) + box + " --rez 0").status, 0);
  EXPECT_EQ(identify(png), "PNG 50x100");
  EXPECT_EQ(colourAt(png, 25, 50), "(0, 0, 255)\n");
  // A depth a type cannot hold becomes the nearest it can: a JPEG of a bitmap depth is grey.
  const std::string jpg = out.file("bitmap.jpg");
  ToolRun r = tvtool("zone-image " + q(upright) + " 1 " + q(jpg) + box + " --rez 0 --type jpeg --depth 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("identify -format '%m %[colorspace]' " + q(jpg)).out, "JPEG Gray");
  // Settings outside their ranges write nothing.
  EXPECT_EQ(tvtool("zone-image " + q(upright) + " 2 " + q(png) + box).status, 2);
  EXPECT_EQ(tvtool("zone-image " + q(upright) + " 1 " + q(png) + box + " --rez 9").status, 2);
  EXPECT_EQ(tvtool("zone-image " + q(upright) + " 1 " + q(png) + box + " --type gif").status, 2);
}

TEST(ToolZoneImage, TheClipboardsBitmapAndPngHoldTheSamePixels) {
  if (!have("compare")) GTEST_SKIP() << "ImageMagick's compare is needed";
  TempDir out;
  const std::string pdf = squarePdf(out, false);
  const std::string base = out.file("clip");
  ToolRun r = tvtool("zone-image " + q(pdf) + " 1 " + q(base) + " --box 620,80,480,260 --rez 0 --clipboard");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, base + ".dib\n" + base + ".png\n");
  // The bitmap with a file header in front is a whole BMP file of the zone.
  ASSERT_EQ(run("/usr/bin/python3 -c " +
                q("import struct, sys\n"
                  "d = open(sys.argv[1], 'rb').read()\n"
                  "size = struct.unpack('<I', d[:4])[0]\n"
                  "open(sys.argv[2], 'wb').write(b'BM' + struct.pack('<IHHI', 14 + len(d), 0, 0, 14 + size) + d)") +
                " " + q(base + ".dib") + " " + q(out.file("back.bmp")))
                .status,
            0);
  EXPECT_EQ(identify(out.file("back.bmp")), "BMP3 180x140");
  EXPECT_EQ(identify(base + ".png"), "PNG 180x140");
  EXPECT_EQ(run("compare -metric AE " + q(out.file("back.bmp")) + " " + q(base + ".png") + " null:").out, "0");
  EXPECT_EQ(colourAt(out.file("back.bmp"), 70, 70), "(0, 0, 255)\n");
}

}  // namespace
