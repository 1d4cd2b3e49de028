// tvtool resample-images and picture-convert on files made at test time (reportlab with a 300 ppi
// JPEG photo and PNG charts, tiff2pdf with a Group 4 image; tools/resample_files.py), judged by
// pdfimages -list, qpdf --check and the PSNR of pdftoppm's pictures before and after.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& resampleFiles() { return toolFiles("tools/resample_files.py", "make"); }

std::string script(const std::string& args) {
  return run("/usr/bin/python3 " + q(testFile("tools/resample_files.py")) + " " + args).out;
}
std::string listing(const std::string& pdf) { return script("list " + q(pdf)); }
double psnr(const std::string& before, const std::string& after, bool grey = false) {
  return atof(script("psnr " + q(before) + " " + q(after) + (grey ? " grey" : "")).c_str());
}

// Resamples photos.pdf with the options into OUT and checks what every run must hold.
ToolRun resample(const std::string& options, const std::string& out) {
  ToolRun r = tvtool("resample-images " + q(resampleFiles().path("photos.pdf")) + " " + q(out) + " " + options);
  if (r.status == 0) {
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << options << "\n" << check.out;
  }
  return r;
}

TEST(ToolResample, ImagesAboveTheThresholdAreHalvedInTheirFormatsAndLookTheSame) {
  ASSERT_EQ(resampleFiles().make().status, 0) << resampleFiles().make().out;
  const std::string photos = resampleFiles().path("photos.pdf");
  ASSERT_EQ(listing(photos),
            "0 600x600 rgb 8 jpeg\n1 400x200 rgb 8 image\n2 40x2000 rgb 8 image\n3 400x200 rgb 8 image\n"
            "4 30x30 rgb 8 image\n");
  TempDir work;
  struct Case {
    const char* options;
    const char* images;  // pdfimages -list after
  };
  const Case cases[] = {
      // The JPEG stays JPEG, the PNG charts become deflated samples; the strip (40 wide) and the
      // 30 x 30 image are too small to resample.
      {"--colour 150:150",
       "0 300x300 rgb 8 jpeg\n1 200x100 rgb 8 image\n2 40x2000 rgb 8 image\n3 200x100 rgb 8 image\n"
       "4 30x30 rgb 8 image\n"},
      // PNG asked for: the photo too.
      {"--colour 150:150:png",
       "0 300x300 rgb 8 image\n1 200x100 rgb 8 image\n2 40x2000 rgb 8 image\n3 200x100 rgb 8 image\n"
       "4 30x30 rgb 8 image\n"},
      // No threshold: every image of 50 x 50 and more above the target.
      {"--colour 0:100",
       "0 200x200 rgb 8 jpeg\n1 133x67 rgb 8 image\n2 40x2000 rgb 8 image\n3 133x67 rgb 8 image\n"
       "4 30x30 rgb 8 image\n"},
      // Nothing above 300 ppi.
      {"--colour 300:150", nullptr},
  };
  for (const Case& c : cases) {
    const std::string out = work.file("out.pdf");
    ToolRun r = resample(c.options, out);
    ASSERT_EQ(r.status, 0) << c.options << "\n" << r.out;
    EXPECT_EQ(listing(out), c.images ? c.images : listing(photos)) << c.options;
    EXPECT_GE(psnr(photos, out), 35.0) << c.options;
  }
}

// A replaced picture leaves the file: the output is smaller than a run that replaced nothing (the
// chart drawn twice shares one picture, which goes once both are replaced).
TEST(ToolResample, ReplacedPicturesLeaveTheFile) {
  ASSERT_EQ(resampleFiles().make().status, 0);
  TempDir work;
  const std::string same = work.file("same.pdf"), halved = work.file("halved.pdf");
  ASSERT_EQ(resample("--colour 300:150", same).status, 0);
  ASSERT_EQ(resample("--colour 150:150", halved).status, 0);
  auto size = [](const std::string& path) { return readFile(path).size(); };
  EXPECT_LT(size(halved), size(same)) << size(halved) << " of " << size(same);
}

TEST(ToolResample, ToGreyMakesEveryColourImageGrey) {
  ASSERT_EQ(resampleFiles().make().status, 0);
  TempDir work;
  const std::string out = work.file("grey.pdf");
  ToolRun r = resample("--to-grey", out);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("replaced: 5"), std::string::npos) << r.out;
  // Grey even where the resolution is low; without a target no size changes.
  EXPECT_EQ(listing(out),
            "0 600x600 gray 8 jpeg\n1 400x200 gray 8 image\n2 40x2000 gray 8 image\n3 400x200 gray 8 image\n"
            "4 30x30 gray 8 image\n");
  EXPECT_GE(psnr(resampleFiles().path("photos.pdf"), out, true), 30.0);
}

TEST(ToolResample, OnlyAnImageReachingOffThePageIsCropped) {
  ASSERT_EQ(resampleFiles().make().status, 0);
  TempDir work;
  const std::string out = work.file("crop.pdf");
  ToolRun r = resample("--crop", out);
  ASSERT_EQ(r.status, 0) << r.out;
  // The chart at x 560 shows 52 of its 96 units (217 of 400 pixels), kept with 10 pixels more; the
  // images wholly on the page are left as they were.
  EXPECT_EQ(listing(out),
            "0 600x600 rgb 8 jpeg\n1 400x200 rgb 8 image\n2 40x2000 rgb 8 image\n3 227x200 rgb 8 image\n"
            "4 30x30 rgb 8 image\n");
  EXPECT_NE(r.out.find("replaced: 1"), std::string::npos) << r.out;
  EXPECT_GE(psnr(resampleFiles().path("photos.pdf"), out), 35.0);
}

TEST(ToolResample, OneBitImagesAreHalved) {
  ASSERT_EQ(resampleFiles().make().status, 0);
  TempDir work;
  const std::string mono = resampleFiles().path("mono.pdf"), out = work.file("mono.pdf");
  ASSERT_EQ(listing(mono), "0 600x400 gray 1 ccitt\n");
  ToolRun r = tvtool("resample-images " + q(mono) + " " + q(out) + " --mono 150:150");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // The Group 4 picture goes back through the TIFF's conversion, which keeps its coding.
  EXPECT_EQ(listing(out), "0 300x200 gray 1 ccitt\n");
  EXPECT_GE(psnr(mono, out), 15.0);
}

TEST(ToolResample, GreyImagesOfFewBitsKeepTheirShades) {
  ASSERT_EQ(resampleFiles().make().status, 0);
  TempDir work;
  const std::string grey = resampleFiles().path("grey4.pdf"), out = work.file("grey.pdf");
  ASSERT_EQ(listing(grey), "0 120x120 gray 4 image\n");
  ToolRun r = tvtool("resample-images " + q(grey) + " " + q(out) + " --grey 150:150");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(listing(out), "0 60x60 gray 8 image\n");
  // Dark stays dark: the samples are not turned into their negative on the way.
  EXPECT_GE(psnr(grey, out), 35.0);
}

TEST(ToolResample, AJpegWithASoftMaskKeepsItsMask) {
  ASSERT_EQ(resampleFiles().make().status, 0);
  TempDir work;
  const std::string masked = resampleFiles().path("jsmask.pdf"), out = work.file("masked.pdf");
  ToolRun r = tvtool("resample-images " + q(masked) + " " + q(out) + " --colour 150:150");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // A JPEG file cannot carry the mask: the picture goes back as deflated samples with its mask.
  EXPECT_EQ(listing(out), "0 150x150 rgb 8 image\n1 150x150 gray 8 image\n");
  EXPECT_NE(run("pdfimages -list " + q(out)).out.find(" smask "), std::string::npos);
  EXPECT_GE(psnr(masked, out), 35.0);
}

TEST(ToolResample, UsageAndPictureErrors) {
  ASSERT_EQ(resampleFiles().make().status, 0);
  TempDir work;
  const std::string photos = q(resampleFiles().path("photos.pdf")), out = q(work.file("o.pdf"));
  writeFile(work.file("broken.png"), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x'));
  struct Case {
    std::string command;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"resample-images " + photos + " " + out, 2, "nothing to do"},
      {"resample-images " + photos + " " + out + " --colour 150", 2, "--colour '150'"},
      {"resample-images " + photos + " " + out + " --mono 150:150:jpg", 2, "--mono '150:150:jpg'"},
      {"resample-images " + photos + " " + out + " --colour 150:150 --quality 0", 2, "--quality '0'"},
      {"resample-images " + q(work.file("missing.pdf")) + " " + out + " --crop", 1, "error "},
      {"picture-convert " + q(work.file("broken.png")) + " " + q(work.file("b.bmp")), 1, "error 56: "},
      {"picture-convert " + q(work.file("missing.png")) + " " + q(work.file("b.bmp")), 1, "error 5: "},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool(c.command);
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.command << "\n" << r.out;
  }
  // A good conversion: the PNG chart as a BMP of the same size.
  const std::string bmp = work.file("chart.bmp");
  ToolRun r = tvtool("picture-convert " + q(resampleFiles().path("chart.png")) + " " + q(bmp));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("identify -format '%m %wx%h' " + q(bmp)).out, "BMP 400x200");
}

}  // namespace
