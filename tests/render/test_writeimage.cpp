// The file run's picture writers: device and format from a picture style, a page written band by
// band through each image stream (the same pixels as in one band), dithered one-bit TIFF pages, a
// TIFF stream the job keeps open over several runs, and runs that fail leave no stream open.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf_testutil.h"
#include "render/dvkimagestream.h"
#include "render/dvkpng.h"
#include "render/render.h"
#include "render/riporvalo.h"
#include "render/writeimage.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

TEST(WriteImage, FormatAndDeviceFromAPictureStyle) {
  ScopedGlobal global;
  struct Case {
    int32_t colour;
    uint32_t flags;
    int32_t alpha;
    int code;
    uint8_t device;
    uint32_t format;
    const char* says;
  } cases[] = {
      {4, DVK_PICSTYLE_PNG | DVK_PICSTYLE_BMP, 0, 0, RIP_DEVICE_RGB, RIP_FORMAT_PNG, nullptr},
      {4, DVK_PICSTYLE_JPEG | DVK_PICSTYLE_PNG, 1, 0, RIP_DEVICE_RGBA, RIP_FORMAT_JPEG, nullptr},
      {5, DVK_PICSTYLE_TIFF | DVK_PICSTYLE_TIFF_MULTIPAGE, 0, 0, RIP_DEVICE_CMYK, RIP_FORMAT_TIFF_OPEN, nullptr},
      {2, DVK_PICSTYLE_TIFF, 0, 0, RIP_DEVICE_DITHERED, RIP_FORMAT_TIFF, nullptr},
      {3, DVK_PICSTYLE_BMP, 0, 0, RIP_DEVICE_GREY, RIP_FORMAT_BMP, nullptr},
      {1, DVK_PICSTYLE_JPEG, 0, DVK_ERR_INVALID_ARG, 0, 0, "Bitmap output not available for JPEG"},
      {2, DVK_PICSTYLE_JPEG, 0, DVK_ERR_INVALID_ARG, 0, 0, "Dithered output not available for JPEG"},
      {5, DVK_PICSTYLE_PNG, 0, DVK_ERR_INVALID_ARG, 0, 0, "CMYK images supported for Tiff output only"},
      {6, DVK_PICSTYLE_TIFF, 0, DVK_ERR_UNEXPECTED_FORMAT, 0, 0, "Output format does not support colour depth requested"},
      {3, 0x400000, 0, DVK_ERR_UNEXPECTED_FORMAT, 0, 0, "Unknown image output format specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour * 1000 + (int)c.flags);
    dvkErrorClear();
    uint8_t device = 0;
    uint32_t format = 0;
    ASSERT_EQ(ripImageFormatFromStyle(c.colour, c.flags, c.alpha, &device, &format), c.code);
    if (c.says) {
      EXPECT_STREQ(dvkErrorGetMessage(), c.says);
    } else {
      EXPECT_EQ(device, c.device);
      EXPECT_EQ(format, c.format);
    }
  }
  EXPECT_EQ(ripImageColourType(32, RIP_DEVICE_RGBA), DVK_COLOUR_RGBA);
  EXPECT_EQ(ripImageColourType(32, RIP_DEVICE_CMYK), DVK_COLOUR_CMYK);
  EXPECT_EQ(ripImageColourType(8, RIP_DEVICE_GREY), DVK_COLOUR_GREY);
}

struct WriteImageRuns : ::testing::Test {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;
  ZPRect area{90, 0, 0, 120};

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    const std::string content = "1 0 0 rg 10 10 30 20 re f 0.5 g 60 40 50 40 re f 0 0 1 RG 4 w 0 0 m 120 90 l S";
    writeFile(dir.file("in.pdf"),
              makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 90] /Contents 4 0 R >>",
                       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
    doc = zpDocOpen(dir.file("in.pdf").c_str());
    ASSERT_NE(doc, nullptr);
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    if (page) zpPageRelease(page);
    if (doc) zpDocClose(doc);
  }
  // A file run of the page at 72 dpi; bandKB 0 draws one band.
  int renderTo(const std::string& path, uint32_t format, uint8_t device, int32_t bandKB = 0,
               DVKImageStream* open = nullptr) {
    Rip job{};
    job.doc = doc;
    job.page = page;
    job.area = &area;
    job.width = 120;
    job.height = 90;
    job.resolution = 72;
    job.outputFormat = format;
    job.colourDevice = device;
    job.outputMode = 1;
    job.glyphSizeLimit = 60;
    job.jpegQuality = 90;
    job.openStream = open;
    job.bandBudget = bandKB ? bandKB : 1024;
    job.forceBands = bandKB ? 1 : 0;
    snprintf(job.fileName, sizeof job.fileName, "%s", path.c_str());
    return ripRenderFile(&job);
  }
  // The decoded rows of a PNG our reader gives.
  std::string pngSamples(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    DVKImageStream* s = f ? dvkPNGFileDecompress(f, nullptr) : nullptr;
    EXPECT_NE(s, nullptr) << path;
    if (!s) {
      if (f) fclose(f);
      return "";
    }
    std::string out = path + ".raw";
    EXPECT_EQ(dvkPNGWriteDataToFile(s, out.c_str()), 0);
    dvkPNGStreamFree(s, 1);
    return readFile(out);
  }
};

// A page drawn in bands of 2 KB (several bands, the last one partial) writes the picture one band
// gives, through each writer.
TEST_F(WriteImageRuns, BandsWriteThePictureOneBandGives) {
  ASSERT_EQ(renderTo(dir.file("one.png"), RIP_FORMAT_PNG, RIP_DEVICE_RGB), 0) << dvkErrorGetMessage();
  ASSERT_EQ(renderTo(dir.file("bands.png"), RIP_FORMAT_PNG, RIP_DEVICE_RGB, 2), 0) << dvkErrorGetMessage();
  const std::string one = pngSamples(dir.file("one.png"));
  ASSERT_EQ(one.size(), 120u * 90 * 3);
  EXPECT_TRUE(one == pngSamples(dir.file("bands.png")));
  // The same pixels through BMP and TIFF, as PIL reads them.
  ASSERT_EQ(renderTo(dir.file("bands.bmp"), RIP_FORMAT_BMP, RIP_DEVICE_RGB, 2), 0) << dvkErrorGetMessage();
  ASSERT_EQ(renderTo(dir.file("bands.tif"), RIP_FORMAT_TIFF, RIP_DEVICE_RGB, 2), 0) << dvkErrorGetMessage();
  writeFile(dir.file("check.py"),
            "from PIL import Image\nimport sys\nfor n in sys.argv[2:]:\n"
            "    print(n, Image.open(n).convert('RGB').tobytes() == open(sys.argv[1], 'rb').read())\n");
  ToolRun r = runStdout("cd " + q(dir.path) + " && /usr/bin/python3 check.py one.png.raw bands.bmp bands.tif 2>&1");
  EXPECT_NE(r.out.find("bands.bmp True"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bands.tif True"), std::string::npos) << r.out;
}

// Grey dithered to one bit: a G4 TIFF of photometric 0 whose set pixels are the dark ones.
TEST_F(WriteImageRuns, DitheredPagesWriteOneBitTiff) {
  ASSERT_EQ(renderTo(dir.file("d.tif"), RIP_FORMAT_TIFF, RIP_DEVICE_DITHERED, 2), 0) << dvkErrorGetMessage();
  if (!have("tiffinfo")) GTEST_SKIP() << "needs libtiff-tools";
  ToolRun t = run("tiffinfo " + q(dir.file("d.tif")));
  EXPECT_NE(t.out.find("Bits/Sample: 1"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("min-is-white"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("CCITT Group 4"), std::string::npos) << t.out;
  EXPECT_EQ(t.out.find("rror"), std::string::npos) << t.out;
  writeFile(dir.file("dots.py"),
            "from PIL import Image\nim = Image.open('d.tif').convert('L')\n"
            "print(im.getpixel((25, 70)), im.getpixel((5, 5)), sum(1 for v in im.crop((62, 12, 108, 48)).getdata() if v == 0))\n");
  ToolRun r = runStdout("cd " + q(dir.path) + " && /usr/bin/python3 dots.py 2>&1");
  // Red is dark, the corner paper white, and the 50% grey box about half dots.
  int red = -1, paper = -1, dots = -1;
  ASSERT_EQ(sscanf(r.out.c_str(), "%d %d %d", &red, &paper, &dots), 3) << r.out;
  EXPECT_EQ(red, 0);
  EXPECT_EQ(paper, 255);
  EXPECT_GT(dots, 46 * 36 / 4);
  EXPECT_LT(dots, 46 * 36 * 3 / 4);
}

// A TIFF stream the job brings stays open across runs (a page each) until the job closes it; a run
// that fails closes what it opened and leaves the error it met.
TEST_F(WriteImageRuns, JobStreamsAndFailedRuns) {
  DVKImageStream* s = dvkImageStreamCreate(DVK_PICTURE_TIFF, dir.file("pages.tif").c_str());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(renderTo("", RIP_FORMAT_TIFF_OPEN, RIP_DEVICE_CMYK, 0, s), 0) << dvkErrorGetMessage();
  ASSERT_EQ(renderTo("", RIP_FORMAT_TIFF_OPEN, RIP_DEVICE_BILEVEL, 2, s), 0) << dvkErrorGetMessage();
  EXPECT_EQ(s->pageCount, 2);
  ASSERT_EQ(dvkImageStreamClose(s), 0);
  if (have("tiffinfo")) {
    ToolRun t = run("tiffinfo " + q(dir.file("pages.tif")));
    EXPECT_NE(t.out.find("InkSet: 1"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("min-is-white"), std::string::npos) << t.out;
  }
  dvkErrorClear();
  EXPECT_EQ(renderTo(dir.path + "/missing/out.png", RIP_FORMAT_PNG, RIP_DEVICE_RGB), DVK_ERR_CREATE_FAILED);
  EXPECT_EQ(renderTo(dir.path + "/missing/out.jpg", RIP_FORMAT_JPEG, RIP_DEVICE_GREY), DVK_ERR_CREATE_FAILED);
  EXPECT_EQ(renderTo("", RIP_FORMAT_BMP, RIP_DEVICE_RGB), DVK_ERR_BAD_FILENAME);
  // A device that takes no bytes: the picture fails part-way (in a band, or at its close), the
  // error says so, and the stream is closed (the sanitizer build finds one left open).
  if (!exists("/dev/full")) return;
  for (uint32_t format : {RIP_FORMAT_PNG, RIP_FORMAT_BMP, RIP_FORMAT_JPEG, RIP_FORMAT_TIFF}) {
    SCOPED_TRACE(format);
    dvkErrorClear();
    int rc = renderTo("/dev/full", format, RIP_DEVICE_RGB, 2);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(rc, dvkErrorGetCode()) << dvkErrorGetMessage();
  }
}

}  // namespace
