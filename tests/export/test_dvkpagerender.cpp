// Zones of pages rendered into picture files: the zone lands at the asked size with the page's
// content where it belongs, in colour or grey, smoothed or not; the boxes follow the page's
// rotation; the picture formats in each colour format they hold; formats a picture cannot hold are
// refused before any file is touched; and the reader takes
// back only whole pictures of its own kind. Pages printed in stripes: the stripe count of a
// resolution, stripes that cover the picture and the page once and meet where one picture's rows
// do, and the stripe run's refusals and stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "export/dvkpagerender.h"
#include "export/dvkstyle.h"
#include "content/content_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/zpmatrix.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A 200 x 100 page with a red box over its top left quarter (0..100 across, 50..100 up), upright
// or turned a quarter by /Rotate 90; its output style writes portable anymaps in colour.
class PageRenderTest : public ContentFileTest {
 protected:
  DVKStyle* style = nullptr;
  DVKPicStyle* pic = nullptr;

  void Open(int rotate) {
    close();
    ASSERT_NE(loadContent("1 0 0 rg 0 50 100 50 re f", "0 0 200 100", rotate ? "<< >> /Rotate 90" : "<< >>"),
              nullptr);
    if (!style) {
      style = dvkStyleCreate();
      pic = dvkPicStyleCreate();
      dvkStyleSetPicStyle(style, pic, 1);
    }
    dvkPicStyleSetFlags(pic, DVK_PICFMT_PNM);
    dvkPicStyleSetColourFormat(pic, DVK_COLFMT_COLOUR);
  }
  void TearDown() override {
    dvkStyleFree(style);
    ContentFileTest::TearDown();
  }
  int Render(const ZPRect* zone, int width, int height, bool smooth, const std::string& path) {
    dvkPicStyleSetResolution(pic, float(width), float(height), DVK_PICRES_PIXELS);
    DVKRenderRecord record{doc, page, zone, style, path.c_str(), nullptr, 0, smooth ? 1 : 0, 0};
    return smooth ? dvkPageRenderZoneSmooth(&record) : dvkPageRenderZone(&record);
  }
};

struct ZoneCase {
  const char* name;
  ZPRect zone;  // top, left, bottom, right
  bool grey, smooth;
  // Sampled pixels of the 200 x 50 picture: x, y and whether it is red.
  std::vector<std::tuple<int, int, bool>> samples;
};

TEST_F(PageRenderTest, ZoneLandsAtItsSizeWithTheContentWhereItBelongs) {
  Open(0);
  const std::vector<ZoneCase> cases = {
      // The top half: red on the left, white on the right.
      {"top half", {100, 0, 50, 200}, false, false, {{10, 10, true}, {90, 40, true}, {110, 10, false}, {190, 40, false}}},
      {"top half smoothed", {100, 0, 50, 200}, false, true, {{10, 10, true}, {110, 10, false}}},
      {"top half grey", {100, 0, 50, 200}, true, true, {{50, 25, true}, {150, 25, false}}},
      // The bottom half holds no red at all.
      {"bottom half", {50, 0, 0, 200}, false, false, {{10, 10, false}, {90, 40, false}, {150, 25, false}}},
      // A zone across the box's lower edge: red only in its upper half on the left.
      {"middle band", {75, 0, 25, 200}, false, true, {{50, 10, true}, {50, 40, false}, {150, 10, false}}},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    dvkPicStyleSetColourFormat(pic, c.grey ? DVK_COLFMT_GREY : DVK_COLFMT_COLOUR);
    const std::string path = dir.file(std::string(c.name) + ".pnm");
    ASSERT_EQ(Render(&c.zone, 200, 50, c.smooth, path), 0) << dvkErrorGetMessage();
    DVKPicture picture;
    ASSERT_EQ(dvkPictureReadPnm(path.c_str(), &picture), 0) << dvkErrorGetMessage();
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 50);
    ASSERT_EQ(picture.channels, c.grey ? 1 : 3);
    for (auto [x, y, red] : c.samples) {
      const uint8_t* px = &picture.samples[(size_t(y) * 200 + x) * picture.channels];
      if (c.grey) {
        // Red in grey is dark against the white paper.
        EXPECT_EQ(px[0] < 160, red) << x << "," << y << ": " << int(px[0]);
      } else {
        const bool isRed = px[0] > 200 && px[1] < 60 && px[2] < 60;
        const bool isWhite = px[0] > 240 && px[1] > 240 && px[2] > 240;
        EXPECT_TRUE(red ? isRed : isWhite) << x << "," << y << ": " << int(px[0]) << " " << int(px[1]) << " "
                                           << int(px[2]);
      }
    }
  }
}

TEST_F(PageRenderTest, BoxesAreThoseOfThePageAsShown) {
  for (int rotate : {0, 90}) {
    SCOPED_TRACE(rotate);
    Open(rotate);
    float media[4], crop[4];
    ASSERT_EQ(dvkPageGetBoxes(page, media, crop), 0);
    const float wide = rotate ? 100 : 200, high = rotate ? 200 : 100;
    EXPECT_FLOAT_EQ(crop[3] - crop[2], wide);
    EXPECT_FLOAT_EQ(crop[0] - crop[1], high);
    EXPECT_FLOAT_EQ(media[3] - media[2], wide);
    EXPECT_FLOAT_EQ(media[0] - media[1], high);
  }
  EXPECT_EQ(dvkPageGetBoxes(nullptr, nullptr, nullptr), DVK_ERR_INVALID_ARG);
}

// The picture formats in each render colour format they hold, smoothed or not: the file opens in
// PIL at the zone's size in the mode of its colours, red where the page's box is and white beside
// it.
TEST_F(PageRenderTest, PictureFormatsWriteTheZoneInEachColourFormat) {
  Open(0);
  struct Case {
    uint32_t flags;
    int32_t colour;
    bool smooth;
    const char* name;
    const char* says;  // PIL's mode, then the pixels at (10, 10) in the box and (150, 10) beside it
  } cases[] = {
      {DVK_PICFMT_PNG, DVK_COLFMT_COLOUR, false, "rgb.png", "RGB (255, 0, 0) (255, 255, 255)"},
      {DVK_PICFMT_PNG, DVK_COLFMT_COLOUR, true, "smooth.png", "RGB (255, 0, 0) (255, 255, 255)"},
      {DVK_PICFMT_PNG, DVK_COLFMT_BILEVEL, false, "mono.png", "1 0 255"},
      {DVK_PICFMT_BMP, DVK_COLFMT_GREY, true, "grey.bmp", "L 77 255"},
      {DVK_PICFMT_TIFF, DVK_COLFMT_DITHERED, true, "dithered.tif", "1 0 255"},
      {DVK_PICFMT_TIFF, DVK_COLFMT_CMYK, false, "cmyk.tif", "CMYK (0, 255, 255, 0) (0, 0, 0, 0)"},
      {DVK_PICFMT_TIFF, DVK_COLFMT_CMYK, true, "smooth-cmyk.tif", "CMYK (0, 255, 255, 0) (0, 0, 0, 0)"},
      {DVK_PICFMT_JPEG, DVK_COLFMT_GREY, false, "grey.jpg", "L"},
      {DVK_PICFMT_JPEG, DVK_COLFMT_COLOUR, true, "rgb.jpg", "RGB"},
  };
  const ZPRect zone{100, 0, 50, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dvkPicStyleSetFlags(pic, c.flags);
    dvkPicStyleSetColourFormat(pic, c.colour);
    const std::string path = dir.file(c.name);
    ASSERT_EQ(Render(&zone, 200, 50, c.smooth, path), 0) << dvkErrorGetMessage();
    ToolRun r = run("/usr/bin/python3 -c " +
                    q("import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(im.mode, im.size)\n"
                      "if im.format != 'JPEG': print(im.getpixel((10, 10)), im.getpixel((150, 10)))\n"
                      "else: print(*[round(sum(im.convert('L').getpixel(p) for p in ((10, 10), (150, 10)))/255)])") +
                    " " + q(path));
    std::string says = c.says;
    const std::string mode = says.substr(0, says.find(' '));
    const std::string pixels = says.find(' ') == std::string::npos ? "1" : says.substr(says.find(' ') + 1);
    EXPECT_EQ(r.out, mode + " (200, 50)\n" + pixels + "\n") << r.out;
  }
}

// A TIFF style of one file over several pages writes each zone as one more page of the file its
// first zone made, in the zone's size and colours, plain or smoothed; closing the list finishes the
// file, which tiffinfo and ImageMagick read as those pages.
TEST_F(PageRenderTest, ZonesOfAMultiPageTiffStyleBecomePagesOfOneFile) {
  if (!have("tiffinfo") || !have("identify")) GTEST_SKIP() << "tiffinfo or identify missing";
  Open(0);
  dvkPicStyleSetFlags(pic, DVK_PICFMT_TIFF | 0x400000);
  const std::string path = dir.file("pages.tif"), unused = dir.file("unused.tif");
  const ZPRect zone{100, 0, 50, 200};
  struct Page {
    int32_t colour;
    int width, height;
    bool smooth;
  } pages[] = {{DVK_COLFMT_COLOUR, 200, 50, false}, {DVK_COLFMT_GREY, 100, 25, true}, {DVK_COLFMT_BILEVEL, 40, 10, false}};
  for (size_t n = 0; n < 3; n++) {
    dvkPicStyleSetColourFormat(pic, pages[n].colour);
    ASSERT_EQ(Render(&zone, pages[n].width, pages[n].height, pages[n].smooth, n ? unused : path), 0)
        << n << ": " << dvkErrorGetMessage();
    EXPECT_NE(dvkPicStyleGetImageList(pic), nullptr);
  }
  EXPECT_FALSE(exists(unused));
  dvkPicStyleCloseImageList(pic);
  EXPECT_EQ(dvkPicStyleGetImageList(pic), nullptr);
  ToolRun info = run("tiffinfo " + q(path));
  EXPECT_EQ(info.out.find("rror"), std::string::npos) << info.out;
  // Size, colour space and bits a sample of each page.
  ToolRun r = runStdout("identify -format '%w %h %[colorspace] %z\n' " + q(path));
  EXPECT_EQ(r.out, "200 50 sRGB 8\n100 25 Gray 8\n40 10 Gray 1\n") << r.out;

  // The next zone starts a file of its own.
  dvkPicStyleSetColourFormat(pic, DVK_COLFMT_GREY);
  const std::string next = dir.file("next.tif");
  ASSERT_EQ(Render(&zone, 20, 5, false, next), 0) << dvkErrorGetMessage();
  dvkPicStyleCloseImageList(pic);
  EXPECT_EQ(runStdout("identify -format '%w %h\n' " + q(next)).out, "20 5\n");
}

// What a format cannot hold is refused before the file is touched.
TEST_F(PageRenderTest, RefusedFormatsLeaveTheFileAsItWas) {
  Open(0);
  const std::string path = dir.file("kept.pnm");
  struct Case {
    uint32_t flags;
    int32_t colour;
    int code;
    const char* says;
  } cases[] = {
      {DVK_PICFMT_JPEG, DVK_COLFMT_BILEVEL, DVK_ERR_INVALID_ARG, "Bitmap output not available for JPEG"},
      {DVK_PICFMT_JPEG, DVK_COLFMT_DITHERED, DVK_ERR_INVALID_ARG, "Dithered output not available for JPEG"},
      {DVK_PICFMT_PNG, DVK_COLFMT_CMYK, DVK_ERR_INVALID_ARG, "CMYK images supported for Tiff output only"},
      {DVK_PICFMT_BMP, 6, DVK_ERR_UNEXPECTED_FORMAT, "Output format does not support colour depth requested"},
      {DVK_PICFMT_PNM, DVK_COLFMT_CMYK, DVK_ERR_UNEXPECTED_FORMAT, "Output format does not support colour depth"},
      {0, DVK_COLFMT_COLOUR, DVK_ERR_UNEXPECTED_FORMAT, "Unknown image output format specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    writeFile(path, "old");
    dvkPicStyleSetFlags(pic, c.flags);
    dvkPicStyleSetColourFormat(pic, c.colour);
    EXPECT_EQ(Render(nullptr, 20, 10, true, path), c.code);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.says), std::string::npos) << dvkErrorGetMessage();
    EXPECT_EQ(readFile(path), "old");
  }
  // A picture of no size is refused as well.
  dvkPicStyleSetFlags(pic, DVK_PICFMT_PNM);
  dvkPicStyleSetColourFormat(pic, DVK_COLFMT_COLOUR);
  EXPECT_EQ(Render(nullptr, 0, 10, false, path), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(readFile(path), "old");
}

TEST(PageStripes, StripeCountFollowsTheResolution) {
  struct Case {
    int rx, ry, stripes;
  };
  for (const Case& c : {Case{600, 600, 12}, Case{300, 300, 6}, Case{96, 96, 2}, Case{72, 72, 2}, Case{50, 50, 1},
                        Case{40, 51, 1}, Case{150, 600, 12}, Case{1200, 1200, 24}}) {
    EXPECT_EQ(dvkStripeCount(c.rx, c.ry), c.stripes) << c.rx << " x " << c.ry;
  }
}

TEST(PageStripes, StripesCoverThePictureAndThePageOnceAtThePicturesScale) {
  // A height in pixels that leaves a remainder: the last stripe takes it.
  const float box[4] = {792, 0, 0, 612};
  const int height = 6599, count = 12;
  ASSERT_NE(height % count, 0);
  int y = 0;
  double top = box[0];
  for (int j = 0; j < count; j++) {
    SCOPED_TRACE(j);
    const DVKStripe s = dvkStripeAt(box, height, count, j);
    EXPECT_EQ(s.y, y);
    EXPECT_EQ(s.height, j + 1 < count ? height / count : height - 11 * (height / count));
    EXPECT_EQ(s.top, top);
    EXPECT_GT(s.top, s.bottom);
    // Each edge is where the row of that number lies in one picture of the whole box.
    EXPECT_NEAR(s.top, box[0] - s.y * 792.0 / height, 1e-9);
    EXPECT_NEAR(s.bottom, box[0] - (s.y + s.height) * 792.0 / height, 1e-6);
    y += s.height;
    top = s.bottom;
  }
  EXPECT_EQ(y, height);
  EXPECT_EQ(top, box[1]);
}

TEST_F(PageRenderTest, StripeRunRefusesAnEmptyPictureAndStopsWhereTheTakerSays) {
  Open(0);
  float box[4];
  ASSERT_EQ(dvkPageGetBoxes(page, nullptr, box), 0);
  const std::string path = dir.file("stripe.pnm");
  struct Taken {
    std::vector<std::pair<int, int>> rows;  // each stripe's top row and height
    int stopAt = -1;
  } taken;
  auto take = [](void* user, const DVKPicture& p, int32_t y) {
    auto* t = static_cast<Taken*>(user);
    t->rows.emplace_back(y, p.height);
    return int(t->rows.size()) - 1 == t->stopAt ? 77 : 0;
  };
  // Five rows in twelve stripes: a stripe a row, none empty.
  DVKStripeRecord record{doc, page, box, 40, 5, 12, 0, 0, path.c_str(), nullptr, nullptr, take, &taken, nullptr};
  ASSERT_EQ(dvkPageRenderStripes(&record), 0) << dvkErrorGetMessage();
  EXPECT_EQ(taken.rows, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  // The taker's code ends the run at once.
  taken = Taken{{}, 1};
  EXPECT_EQ(dvkPageRenderStripes(&record), 77);
  EXPECT_EQ(taken.rows.size(), 2u);
  // A picture without rows is refused before anything is rendered.
  taken = Taken{};
  record.height = 0;
  EXPECT_EQ(dvkPageRenderStripes(&record), DVK_ERR_OUT_OF_RANGE);
  EXPECT_TRUE(taken.rows.empty());
}

TEST(PictureReadPnm, TakesOnlyWholePicturesOfItsOwnKind) {
  ScopedGlobal global;
  TempDir dir;
  const std::string path = dir.file("p.pnm");
  writeFile(path, "P6\n2 1\n255\n" + std::string("\x01\x02\x03\x04\x05\x06", 6));
  DVKPicture good;
  ASSERT_EQ(dvkPictureReadPnm(path.c_str(), &good), 0);
  EXPECT_EQ(good.width, 2);
  EXPECT_EQ(good.channels, 3);
  EXPECT_EQ(good.samples, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

  const std::vector<std::pair<const char*, std::string>> bad = {
      {"short", "P6\n2 2\n255\n" + std::string(11, 'x')},
      {"long", "P5\n2 2\n255\n" + std::string(5, 'x')},
      {"text samples", "P3\n1 1\n255\n1 2 3\n"},
      {"16-bit samples", "P5\n1 1\n65535\nxx"},
      {"beyond the limits", "P5\n2000000 2000000\n255\n"},
      {"no size", "P5\n0 4\n255\n"},
      {"negative size", "P5\n-1 4\n255\n"},
      {"not a picture", "%PDF-1.4\n"},
      {"empty", ""},
  };
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(name);
    writeFile(path, bytes);
    DVKPicture picture;
    EXPECT_EQ(dvkPictureReadPnm(path.c_str(), &picture), DVK_ERR_INVALID_IMAGE);
    EXPECT_TRUE(picture.samples.empty());
    EXPECT_EQ(picture.width, 0);
  }
  EXPECT_EQ(dvkPictureReadPnm(dir.file("missing").c_str(), &good), DVK_ERR_OPEN_FAILED);
}

}  // namespace
