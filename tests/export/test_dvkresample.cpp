// Image resampling below the tool: which images a run takes (by resolution, size and kind, with
// the kinds it cannot work on counted), the safe resolution of a whole-page render, the picture
// library's failures as one error code with its message, one-bit pictures written in the fax
// coding their class asks for, a page area rendered into a picture with a removed image shown,
// and the pictures handed out for outside editing, kept once per image and deleted with the list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "content/content_testutil.h"
#include "content/pictures/dvkdownsampleimg.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "export/dvkimageextract.h"
#include "export/dvkresample.h"
#include "analysis/runway.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkprogress.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// An image XObject of w x h samples, hex-coded; every sample byte is fill.
std::string imageObject(int w, int h, const std::string& space, int bpc, const std::string& more = "",
                        int fill = 0x5A) {
  const int components = space == "/DeviceRGB" ? 3 : space == "/DeviceCMYK" ? 4 : 1;
  const int rowBytes = (w * components * bpc + 7) / 8;
  std::string hex;
  char byte[3];
  snprintf(byte, sizeof byte, "%02X", fill);
  for (int i = 0; i < rowBytes * h; i++) hex += byte;
  hex += ">";
  std::string dict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                     std::to_string(h) + " /BitsPerComponent " + std::to_string(bpc) +
                     (space.empty() ? "" : " /ColorSpace " + space) + " " + more +
                     " /Filter /ASCIIHexDecode /Length " + std::to_string(hex.size()) + " >>";
  return dict + "\nstream\n" + hex + "\nendstream";
}

class ResampleChoiceTest : public ContentFileTest {
 protected:
  std::vector<ZPVisual*> images;

  // Images 5 to 12, each drawn 72 x 72 units (one inch) unless said otherwise.
  void LoadImages() {
    const std::vector<std::string> objects = {
        imageObject(100, 100, "/DeviceRGB", 8),                      // 5: colour, 100 ppi
        imageObject(40, 100, "/DeviceRGB", 8),                       // 6: under 50 wide
        imageObject(100, 40, "/DeviceGray", 8),                      // 7: under 50 high
        imageObject(100, 100, "", 1, "/ImageMask true"),             // 8: stencil mask
        imageObject(100, 100, "[/Indexed /DeviceRGB 1 <FF000000FF00>]", 8, "", 0),  // 9: Indexed
        imageObject(100, 100, "/DeviceCMYK", 1),                     // 10: 1-bit CMYK
        imageObject(100, 100, "/DeviceGray", 8),                     // 11: grey, 100 ppi
        imageObject(100, 100, "/DeviceGray", 1),                     // 12: mono, 100 ppi
    };
    std::string content, xobjects;
    for (int i = 0; i < 8; i++) {
      const std::string name = "/I" + std::to_string(i);
      content += "q 72 0 0 72 " + std::to_string(10 + 80 * (i % 4)) + " " + std::to_string(10 + 80 * (i / 4)) +
                 " cm " + name + " Do Q\n";
      xobjects += name + " " + std::to_string(5 + i) + " 0 R ";
    }
    ASSERT_NE(loadContent(content, "0 0 400 200", "<< /XObject << " + xobjects + ">> >>", objects), nullptr);
    int32_t n = 0;
    ZPVisual** array = zpPageGetImageArray(page, &n, 0);
    ASSERT_EQ(n, 8);
    images.assign(array, array + n);
    free(array);
  }
};

TEST_F(ResampleChoiceTest, ImagesAboveTheThresholdAndLargeEnoughAreTakenOthersCountedBySkipReason) {
  LoadImages();
  // Class by colour space and depth.
  EXPECT_EQ(zpImageClass(page, images[0]), ZPIMAGE_CLASS_COLOUR);
  EXPECT_EQ(zpImageClass(page, images[6]), ZPIMAGE_CLASS_GREY);
  EXPECT_EQ(zpImageClass(page, images[7]), ZPIMAGE_CLASS_MONO);

  struct Case {
    int32_t threshold;
    int image;
    int expected;
  };
  const Case cases[] = {
      {0, 0, 1},     // no threshold: any image of 50 x 50 and more
      {99, 0, 1},    // 100 ppi exceeds 99
      {100, 0, 0},   // ... but not 100
      {150, 0, 0},
      {0, 1, 0},     // 40 pixels wide: never
      {0, 2, 0},     // 40 pixels high: never
  };
  for (const Case& c : cases) {
    float x = 0, y = 0;
    ASSERT_EQ(zpImageGetResolution(page, images[c.image], &x, &y, nullptr, nullptr), 0);
    EXPECT_EQ(zpImageNeedsResample(images[c.image], c.threshold, x, y), c.expected)
        << "threshold " << c.threshold << " image " << c.image;
  }

  DVKImageOptimise options{};
  options.colourThreshold = options.greyThreshold = options.monoThreshold = 50;
  options.colourTarget = options.greyTarget = options.monoTarget = 50;
  DVKImageOptimiseStats stats{};
  int32_t count = -1, error = -1;
  DVKImageEntry* entries =
      loadImageArrayWithDPI(page, &options, images.data(), int32_t(images.size()), &count, &error, &stats);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(entries[0].visual, images[0]);
  EXPECT_EQ(entries[0].imageClass, ZPIMAGE_CLASS_COLOUR);
  EXPECT_NEAR(entries[0].resolution, 100, 0.5);
  EXPECT_EQ(entries[1].visual, images[6]);
  EXPECT_EQ(entries[2].visual, images[7]);
  EXPECT_EQ(entries[2].imageClass, ZPIMAGE_CLASS_MONO);
  free(entries);
  EXPECT_EQ(stats.skipped, 3);
  EXPECT_EQ(stats.stencil, 1);
  EXPECT_EQ(stats.indexed, 1);
  EXPECT_EQ(stats.cmykOneBit, 1);

  // Nothing above the thresholds: no array, no error.
  options.colourThreshold = options.greyThreshold = options.monoThreshold = 300;
  EXPECT_EQ(loadImageArrayWithDPI(page, &options, images.data(), int32_t(images.size()), &count, &error, nullptr),
            nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(error, 0);
  // To grey takes every colour image, however low its resolution.
  options.toGrey = 1;
  entries = loadImageArrayWithDPI(page, &options, images.data(), int32_t(images.size()), &count, &error, nullptr);
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(entries[0].visual, images[0]);
  EXPECT_EQ(entries[1].visual, images[1]);
  free(entries);
}

TEST_F(ResampleChoiceTest, AnImagePlacedWithoutWidthIsLeftAlone) {
  ASSERT_NE(loadContent("q 0 0 0 72 10 10 cm /I0 Do Q", "0 0 100 100", "<< /XObject << /I0 5 0 R >> >>",
                        {imageObject(100, 100, "/DeviceRGB", 8)}),
            nullptr);
  int32_t n = 0;
  ZPVisual** array = zpPageGetImageArray(page, &n, 0);
  ASSERT_EQ(n, 1);
  DVKImageOptimise options{};
  options.colourTarget = 50;
  options.toGrey = options.crop = 1;
  int32_t count = -1, error = -1;
  EXPECT_EQ(loadImageArrayWithDPI(page, &options, array, n, &count, &error, nullptr), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(error, 0);
  free(array);
}

TEST(ResampleSafeRenderDPI, ResolutionFallsByFifthsUntilThePictureFits) {
  struct Case {
    float width, height;
    int32_t resolution, kind, expected;
  };
  const Case cases[] = {
      {612, 792, 300, 4, 300},    // 25 MB as asked
      {612, 792, 1200, 6, 491},   // 539 MB, 345, 221, 141, then 90 MB at 491
      {612, 792, 1200, 4, 491},
      {612, 792, 1200, 1, 1200},  // one bit a pixel: 16 MB
      {612, 792, 1200, 3, 960},   // one byte a pixel
      {2384, 3370, 600, 5, 126},  // A0
      {1e9f, 1e9f, 300, 4, 2},    // a hostile box ends at the smallest resolution, not in a loop
  };
  for (const Case& c : cases)
    EXPECT_EQ(zpSafeRenderDPI(c.width, c.height, c.resolution, c.kind), c.expected)
        << c.width << "x" << c.height << " at " << c.resolution << " kind " << c.kind;
  EXPECT_EQ(zpRenderPictureBytes(612, 792, 72, 1), 77 * 792);
}

TEST(ResampleWand, LibraryFailuresGiveCode56WithTheLibrarysMessage) {
  ScopedGlobal global;
  TempDir dir;
  // A PNG signature over nothing the library can read.
  const std::string broken = dir.file("broken.png");
  writeFile(broken, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x'));
  dvkErrorClear();
  EXPECT_EQ(zpWandOpen(broken.c_str(), 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_WAND);
  std::string message = dvkErrorGetMessage();
  EXPECT_NE(message.find("tvcore/dvkdownsampleimg ThrowWandException "), std::string::npos) << message;
  EXPECT_NE(message.find(broken), std::string::npos) << message;
  EXPECT_EQ(zpPictureFileConvert(broken.c_str(), dir.file("out.bmp").c_str()), 0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_WAND);

  // A good picture written in a format the library does not know.
  const std::string good = dir.file("red.png");
  ASSERT_EQ(redRectanglePng(good).status, 0);
  MagickWand* wand = zpWandOpen(good.c_str(), 1);
  ASSERT_NE(wand, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpWandWrite(wand, dir.file("out.nosuchformat").c_str(), 0), DVK_ERR_WAND);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("ThrowWandException"), std::string::npos);
  zpWandClose(wand, 1);
  // Files that are not pictures at all keep their own codes.
  writeFile(dir.file("text.png"), "not a picture");
  EXPECT_EQ(zpWandOpen(dir.file("text.png").c_str(), 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);
}

// A document of one page made by tiff2pdf from a one-bit Group 4 TIFF of 600 x 400 at 300 ppi.
class ResampleMonoTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;
  ZPVisual* image = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    const std::string tif = dir.file("mono.tif"), pdf = dir.file("mono.pdf");
    ToolRun made = run("/usr/bin/python3 -c " +
                       q("import sys\nfrom PIL import Image, ImageDraw\n"
                         "im = Image.new('1', (600, 400), 1); d = ImageDraw.Draw(im)\n"
                         "d.rectangle([100, 100, 300, 200], fill=0); d.line([(0, 0), (600, 400)], fill=0, width=5)\n"
                         "im.save(sys.argv[1], compression='group4', dpi=(300, 300))") +
                       " " + q(tif) + " && tiff2pdf -o " + q(pdf) + " " + q(tif));
    ASSERT_EQ(made.status, 0) << made.out;
    doc = zpDocOpen(pdf.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    int status = 0;
    zpPageGetVisList(page, &status);
    int32_t n = 0;
    ZPVisual** array = zpPageGetImageArray(page, &n, 0);
    ASSERT_EQ(n, 1);
    image = array[0];
    free(array);
  }
  void TearDown() override {
    if (page) zpPageRelease(page);
    if (doc) zpDocClose(doc);
  }
};

TEST_F(ResampleMonoTest, OneBitPicturesAreHalvedAndWrittenInTheirClasssCoding) {
  ASSERT_EQ(zpImageClass(page, image), ZPIMAGE_CLASS_MONO);
  const std::string exported = dir.file("exported.tif");
  ASSERT_EQ(dvkImageExtractVisual(page, image, exported.c_str(), DVK_EXTRACT_TIFF), 0) << dvkErrorGetMessage();
  struct Case {
    int32_t compression;
    const char* scheme;  // as tiffinfo names it
  };
  const Case cases[] = {
      {DVK_RESAMPLE_AUTO, "CCITT Group 4"},  // a Group 4 source keeps Group 4
      {DVK_RESAMPLE_MONO_G3, "CCITT Group 3"},
      {DVK_RESAMPLE_MONO_ZIP, "Deflate"},
  };
  for (const Case& c : cases) {
    DVKImageOptimise options{};
    options.monoThreshold = options.monoTarget = 150;
    options.monoCompression = c.compression;
    DVKImageEntry entry{image, ZPIMAGE_CLASS_MONO, 300};
    char out[512];
    snprintf(out, sizeof out, "%s", dir.file("out" + std::to_string(c.compression)).c_str());
    int written = 0;
    ZPQuad quad{};
    ASSERT_EQ(zpImageResampleFile(page, &entry, exported.c_str(), out, sizeof out, &options, &written, &quad, 1), 0)
        << dvkErrorGetMessage();
    EXPECT_EQ(written, 1);
    ASSERT_EQ(std::string(out), dir.file("out" + std::to_string(c.compression)) + ".tif");
    ToolRun info = run("tiffinfo " + q(out));
    EXPECT_NE(info.out.find("Image Width: 300 Image Length: 200"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Bits/Sample: 1"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(c.scheme), std::string::npos) << c.scheme << "\n" << info.out;
  }
}

// Page areas and pictures for outside editing need an editor page over the document.
class ResampleEditorPageTest : public ContentFileTest {
 protected:
  Runway* runway = nullptr;
  DVKDoc* dvkdoc = nullptr;
  DVKPage* dpage = nullptr;
  ZPVisual* image = nullptr;

  // A red 60 x 40 RGB image drawn 120 x 80 units at (20, 10) on a 200 x 100 page.
  void Load() {
    ASSERT_NE(loadContent("q 120 0 0 80 20 10 cm /I0 Do Q", "0 0 200 100", "<< /XObject << /I0 5 0 R >> >>",
                          {imageObject(60, 40, "/DeviceRGB", 8, "/Decode [1 1 0 0 0 0]", 0xFF)}),
              nullptr);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    dvkdoc = dvkDocCreateFromZPDoc(runway, doc, 0);
    ASSERT_NE(dvkdoc, nullptr);
    dpage = dvkDocGetPage(dvkdoc, 0);
    ASSERT_NE(dpage, nullptr);
    int32_t n = 0;
    ZPVisual** array = zpPageGetImageArray(dpage->corePage, &n, 0);
    ASSERT_EQ(n, 1);
    image = array[0];
    free(array);
  }
  void TearDown() override {
    dvkPageFree(dpage);
    if (dvkdoc) dvkDocFreeKeepZPDoc(dvkdoc);
    runwayFree(runway);
    ContentFileTest::TearDown();
  }
  std::string pillow(const std::string& path, const std::string& pixels) {
    return run("/usr/bin/python3 -c " +
               q("import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(im.mode, '%dx%d' % im.size)\n"
                 "for xy in sys.argv[2:]: print(im.getpixel(tuple(int(v) for v in xy.split(','))))") +
               " " + q(path) + " " + pixels)
        .out;
  }
};

TEST_F(ResampleEditorPageTest, RedactedImagePictureShowsTheImageAtItsPixelSizeEvenWhenRemoved) {
  Load();
  image->removed = 1;
  char* path = createRedactedImage(runway, dpage, image, dir.path.c_str());
  ASSERT_NE(path, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(image->removed, 1);
  // The image is (1, 0, 0) after its Decode: red all over, at 60 x 40.
  EXPECT_EQ(pillow(path, "1,1 30,20 58,38"), "RGB 60x40\n(255, 0, 0)\n(255, 0, 0)\n(255, 0, 0)\n");
  free(path);
}

TEST_F(ResampleEditorPageTest, PicturesForOutsideEditingAreMadeOncePerImageAndDeletedWithTheList) {
  Load();
  int32_t count = 0;
  DVKBuffer* first = zpImagesExportForEdit(dpage, &image, 1, &count);
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(count, 1);
  ZPImageEditEntry entry = *reinterpret_cast<ZPImageEditEntry*>(dvkBufferGetData(first));
  dvkBufferFree(first);
  EXPECT_EQ(entry.visual, image);
  EXPECT_EQ(entry.pageNumber, 0);
  EXPECT_GT(entry.modTime, 0);
  const std::string path = entry.path;
  ASSERT_EQ(path.substr(path.size() - 4), ".png");
  EXPECT_EQ(pillow(path, "0,0"), "RGB 60x40\n(255, 0, 0)\n");

  // Asked again: the same entry, no second file.
  DVKBuffer* again = zpImagesExportForEdit(dpage, &image, 1, &count);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(reinterpret_cast<ZPImageEditEntry*>(dvkBufferGetData(again))->path, path.c_str());
  dvkBufferFree(again);
  int32_t listed = 0;
  ASSERT_NE(zpPageGetEditEntries(dpage->corePage, &listed), nullptr);
  EXPECT_EQ(listed, 1);

  zpPageFreeEditList(dpage->corePage);
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(zpPageGetEditEntries(dpage->corePage, &listed), nullptr);
  EXPECT_EQ(listed, 0);
}

TEST_F(ResampleEditorPageTest, AResampledImageTakesTheOldOnesPlaceAndACancelEndsTheRunInOrder) {
  Load();
  DVKImageOptimise options{};
  options.colourTarget = 36;  // the image is drawn at 36 ppi across, 36 down: nothing to resample
  options.toGrey = 1;
  const ZPRect before = image->bbox;

  // Cancelled before the first image: nothing replaced, no error.
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(progress, nullptr, nullptr, [](void*) { return 1; }, nullptr, nullptr);
  runwaySetProgress(runway, progress);
  int32_t replaced = -1;
  EXPECT_EQ(zpPageResampleImages(dpage, &options, &replaced, nullptr, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(replaced, 0);
  int32_t n = 0;
  ZPVisual** array = zpPageGetImageArray(dpage->corePage, &n, 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(array[0], image);
  free(array);

  // Not cancelled: the image is replaced by a grey one in the same place.
  dvkProgressSetCallbacks(progress, nullptr, nullptr, nullptr, nullptr, nullptr);
  ZPRect changed{};
  EXPECT_EQ(zpPageResampleImages(dpage, &options, &replaced, &changed, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(replaced, 1);
  array = zpPageGetImageArray(dpage->corePage, &n, 0);
  ASSERT_EQ(n, 1);
  ZPVisual* now = array[0];
  free(array);
  EXPECT_NE(now, image);
  EXPECT_EQ(zpImageClass(dpage->corePage, now), ZPIMAGE_CLASS_GREY);
  EXPECT_EQ(zpVisualGetImage(now)->width, 60u);
  EXPECT_NEAR(now->bbox.left, before.left, 0.01);
  EXPECT_NEAR(now->bbox.right, before.right, 0.01);
  EXPECT_NEAR(now->bbox.top, before.top, 0.01);
  EXPECT_NEAR(now->bbox.bottom, before.bottom, 0.01);
  EXPECT_NEAR(changed.left, before.left, 0.01);
  EXPECT_NEAR(changed.right, before.right, 0.01);
  runwaySetProgress(runway, nullptr);
  dvkProgressFree(progress);
}

TEST(ResamplePictureFiles, APictureIsRewrittenAsPngUnderItsOwnName) {
  ScopedGlobal global;
  TempDir dir;
  const std::string png = dir.file("red.png"), bmp = dir.file("red.bmp");
  ASSERT_EQ(redRectanglePng(png).status, 0);
  ASSERT_EQ(zpPictureFileConvert(png.c_str(), bmp.c_str()), 1) << dvkErrorGetMessage();
  ASSERT_EQ(readFile(bmp).substr(0, 2), "BM");
  ASSERT_EQ(zpPictureFileToPNG(bmp.c_str()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(readFile(bmp).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(run("identify -format '%m %wx%h' " + q(bmp)).out, run("identify -format '%m %wx%h' " + q(png)).out);

  // The PDF holds one page of the picture's size showing it.
  char pdf[512];
  ASSERT_EQ(zpPictureFileToPDF(png.c_str(), pdf, sizeof pdf), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(pdf)).status, 0);
  const std::string list = run("pdfimages -list " + q(pdf)).out;
  EXPECT_NE(list.find("image"), std::string::npos) << list;
  EXPECT_NE(run("pdfinfo " + q(pdf)).out.find("Pages:           1"), std::string::npos);
  std::remove(pdf);
  // A file that is no picture leaves nothing behind.
  EXPECT_NE(zpPictureFileToPDF(dir.file("missing.png").c_str(), pdf, sizeof pdf), 0);
  EXPECT_STREQ(pdf, "");
}

}  // namespace
