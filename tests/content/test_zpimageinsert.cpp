// Picture files put on pages: pictures made at test time with MagickWand are opened, turned into
// image objects and placed on a page of a small PDF; the saved file is judged by qpdf, pdfimages and
// pdftoppm.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <wand/MagickWand.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/dvkwand.h"
#include "content/zpimageinsert.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "tool_testutil.h"

namespace {

// Picks the one extra step makePicture() takes before writing. RGB takes none.
enum Kind { RGB, GREY, CMYK, DEEP };

// A w × h picture of one colour in the format (by the wand's format name).
void makePicture(const std::string& path, const char* format, size_t w, size_t h, const char* colour,
                 Kind kind = RGB) {
  MagickWandGenesis();
  MagickWand* wand = NewMagickWand();
  PixelWand* pixel = NewPixelWand();
  PixelSetColor(pixel, colour);
  // ASSERT returns from this helper and not from the test that called it, so a test goes on after
  // a failure here and then fails on the missing file.
  ASSERT_EQ(MagickNewImage(wand, w, h, pixel), MagickTrue);
  if (kind == GREY) MagickSetImageType(wand, GrayscaleType);
  // This converts the pixel values as well as the label, so a colour given as RGB is stored as the
  // matching CMYK.
  if (kind == CMYK) MagickTransformImageColorspace(wand, CMYKColorspace);
  if (kind == DEEP) MagickSetImageDepth(wand, 16);
  // The picture is written to an open FILE, which has no name to take a format from, so the format
  // has to be set here.
  MagickSetImageFormat(wand, format);
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(MagickWriteImageFile(wand, f), MagickTrue);
  // Closing flushes the buffered bytes. The caller opens the file by its path right afterwards and
  // needs it whole.
  fclose(f);
  DestroyPixelWand(pixel);
  DestroyMagickWand(wand);
}

// ---- Placement ----------------------------------------------------------------------------------

TEST(ImagePlacement, ModesAndAlignments) {
  // The first number is the top edge and the last one the right edge.
  const ZPRect rect{100, 0, 0, 200};  // 200 wide, 100 high
  struct Case {
    float w, h;
    // The alignments are letters, and 0 leaves the choice to the mode: fit centres the picture, as
    // the 50 in the third case shows.
    int mode, v, hAlign;
    ZPMatrix expected;
  } cases[] = {
      {20, 20, 0, 0, 0, {20, 0, 0, 20, 0, 0}},             // natural size at the left bottom
      {20, 20, 1, 0, 0, {200, 0, 0, 200, 0, -50}},         // fill: the height overflows equally
      {20, 20, 2, 0, 0, {100, 0, 0, 100, 50, 0}},          // fit, centred
      {20, 20, 2, 0, 'L', {100, 0, 0, 100, 0, 0}},
      {20, 20, 2, 0, 'R', {100, 0, 0, 100, 100, 0}},
      {40, 10, 2, 'T', 0, {200, 0, 0, 50, 0, 50}},
      {40, 10, 2, 'B', 0, {200, 0, 0, 50, 0, 0}},
      {40, 10, 2, 'M', 0, {200, 0, 0, 50, 0, 25}},
      {40, 10, 3, 0, 0, {200, 0, 0, 100, 0, 0}},           // stretch
      {40, 10, 7, 0, 0, {40, 0, 0, 10, 0, 0}},             // unknown mode: natural size at 0, 0
  };
  // Fill takes the larger of 200/20 and 100/20, so the scale is 10, the picture is 200 high and
  // the 100 too many is split into 50 above and 50 below. Fit takes the smaller, 5, leaving 100
  // across: 50 on the left when centred, 0 for L, 100 for R. A 40 x 10 picture fits at 5 as 200 x
  // 50, so T lifts it by 50 and M by 25.
  for (const Case& c : cases) {
    ZPMatrix m = zpImagePlacementMatrix(c.w, c.h, &rect, c.mode, c.v, c.hAlign, nullptr);
    // Copied into arrays so that the six items can be compared with a tolerance and a failure
    // names the item.
    const float got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    const float want[6] = {c.expected.a, c.expected.b, c.expected.c, c.expected.d, c.expected.e, c.expected.f};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(got[i], want[i], 1e-3) << "mode " << c.mode << " item " << i;
  }
  // Free placement: a 2000 × 1000 picture in a 600 × 800 frame is 600 × 300, centred; a small one
  // keeps its size.
  const ZPRect frame{800, 0, 0, 600};
  // The scale is the smaller of 600/2000 and 800/1000, which is 0.3. The height becomes 300, and
  // (800 - 300) / 2 puts it at 250.
  ZPMatrix big = zpImagePlacementMatrix(2000, 1000, nullptr, 0, 0, 0, &frame);
  EXPECT_NEAR(big.a, 600, 1e-3);
  EXPECT_NEAR(big.d, 300, 1e-3);
  EXPECT_NEAR(big.e, 0, 1e-3);
  EXPECT_NEAR(big.f, 250, 1e-3);
  // The same rule would enlarge this picture tenfold, so the scale must stop at 1. It is then
  // centred: (600 - 60) / 2 = 270 and (800 - 40) / 2 = 380.
  ZPMatrix small = zpImagePlacementMatrix(60, 40, nullptr, 0, 0, 0, &frame);
  EXPECT_NEAR(small.a, 60, 1e-3);
  EXPECT_NEAR(small.e, 270, 1e-3);
  EXPECT_NEAR(small.f, 380, 1e-3);
}

// ---- Opening picture files ----------------------------------------------------------------------

class ImageFiles : public DocTest {
 protected:
  // Holds the pictures the tests make; ImageInsertPage keeps its PDF and renderings here as well.
  TempDir dir;
};

TEST_F(ImageFiles, OpensEachFormat) {
  struct Case {
    const char* file;
    const char* format;
    Kind kind;
    const char* colour;
    // Alpha is not counted in components: alpha.png has 3, and its transparency is held in a
    // separate buffer.
    uint32_t code, components;
    bool alpha;
    // Not compared for the JPEG rows, whose data stays compressed and has no samples to look at.
    uint8_t first;  // first sample
  } cases[] = {
      {"rgb.jpg", "JPEG", RGB, "#ff0000", DVKIMAGE_JPEG, 3, false, 0},
      {"grey.jpg", "JPEG", GREY, "#808080", DVKIMAGE_JPEG, 1, false, 0},
      {"cmyk.jpg", "JPEG", CMYK, "#00ff00", DVKIMAGE_JPEG, 4, false, 0},
      {"rgb.png", "PNG", RGB, "#ff0000", DVKIMAGE_PNG, 3, false, 255},
      {"alpha.png", "PNG", RGB, "rgba(0,0,255,0.5)", DVKIMAGE_PNG, 3, true, 0},
      {"grey.png", "PNG", GREY, "#404040", DVKIMAGE_PNG, 1, false, 0x40},
      {"deep.png", "PNG", DEEP, "#ff0000", DVKIMAGE_PNG, 3, false, 255},
      {"pic.gif", "GIF", RGB, "#ff0000", DVKIMAGE_GIF, 3, false, 255},
      {"pic.bmp", "BMP", RGB, "#ff0000", DVKIMAGE_BMP, 3, false, 255},
      {"pic.tif", "TIFF", RGB, "#ff0000", DVKIMAGE_TIFF, 3, false, 255},
  };
  for (const Case& c : cases) {
    std::string path = dir.file(c.file);
    // Width and height differ so that swapping them would show.
    makePicture(path, c.format, 7, 5, c.colour, c.kind);
    ZPPictureFile* image = zpImageFileOpen(doc, path.c_str());
    ASSERT_NE(image, nullptr) << c.file << ": " << dvkErrorGetMessage();
    EXPECT_EQ(image->format, c.code) << c.file;
    EXPECT_EQ(image->width, 7u) << c.file;
    EXPECT_EQ(image->height, 5u) << c.file;
    EXPECT_EQ(image->components, c.components) << c.file;
    // This holds for deep.png too, for which the wand was asked for 16 bits: samples are expected
    // as 8 bits in any case.
    EXPECT_EQ(image->bitsPerComponent, 8u) << c.file;
    EXPECT_EQ(image->alpha != nullptr, c.alpha) << c.file;
    if (c.code == DVKIMAGE_JPEG) {
      // The file's own bytes are kept.
      std::string bytes = readFile(path);
      ASSERT_EQ(image->dataLength, static_cast<int64_t>(bytes.size())) << c.file;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(image->data), bytes.size()), bytes) << c.file;
    } else {
      // Decoded samples are packed without padding at the row ends, so the length is exactly 105
      // bytes for three components and 35 for one.
      ASSERT_EQ(image->dataLength, 7 * 5 * static_cast<int64_t>(c.components)) << c.file;
      EXPECT_NEAR(image->data[0], c.first, 1) << c.file;
      if (c.alpha) {
        // Half of 255 is 127.5, so the tolerance lets either rounding pass.
        EXPECT_NEAR(image->alpha[0], 128, 1) << c.file;
      }
    }
    dvkImageStreamFree(image);
  }
}

TEST_F(ImageFiles, RefusesWhatIsNoPicture) {
  std::string text = dir.file("notes.txt");
  writeFile(text, "plain text\n");
  std::string script = dir.file("draw.mvg");  // a drawing script the library would run
  writeFile(script, "push graphic-context\nviewbox 0 0 10 10\nimage over 0,0 1,1 '/etc/passwd'\npop graphic-context\n");
  std::string broken = dir.file("broken.png");
  // The length 8 keeps exactly the PNG signature. The start of the file is therefore right, and it
  // has to be refused for what follows.
  writeFile(broken, std::string("\x89PNG\r\n\x1a\n", 8) + "no chunks at all");
  std::string pdf = dir.file("doc.pdf");
  writeFile(pdf, "%PDF-1.4\n%%EOF\n");
  for (const std::string& path : {text, script, broken, pdf}) {
    // Cleared on each pass so that the code and message checked below belong to this path and not
    // to the one before.
    dvkErrorClear();
    EXPECT_EQ(zpImageFileOpen(doc, path.c_str()), nullptr) << path;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT) << path;
    EXPECT_EQ(std::string(dvkErrorGetMessage()), "The file: \"" + path + "\" is not a valid/supported format");
  }
  dvkErrorClear();
  EXPECT_EQ(zpImageFileOpen(doc, dir.file("missing.png").c_str()), nullptr);
  // A file that can't be opened has its own code, apart from one that opens but holds no picture.
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  struct {
    ZPDoc* doc;
    const char* path;
  } bad[] = {{nullptr, text.c_str()}, {doc, nullptr}, {doc, ""}};
  // The first case has a readable path, so the missing document is what must be reported, ahead of
  // any complaint about the file's format.
  for (const auto& b : bad) {
    dvkErrorClear();
    EXPECT_EQ(zpImageFileOpen(b.doc, b.path), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  }
  // Freeing null must do nothing, so callers can clean up without a test.
  dvkImageStreamFree(nullptr);
}

TEST_F(ImageFiles, WandReadsAndWrites) {
  std::string png = dir.file("pic.png");
  makePicture(png, "PNG", 9, 4, "#00ff00");
  MagickWand* wand = dvkWandRead(png.c_str(), 1);
  ASSERT_NE(wand, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(MagickGetImageWidth(wand), 9u);
  std::string jpg = dir.file("out.jpg");
  EXPECT_EQ(dvkWandWrite(wand, jpg.c_str(), JPEGCompression), 0) << dvkErrorGetMessage();
  // These are the bytes a JPEG starts with. The wand was read from a PNG, so they show that the
  // picture was really converted and not just given another name.
  EXPECT_EQ(readFile(jpg).substr(0, 3), "\xFF\xD8\xFF");
  dvkErrorClear();
  // The folder does not exist, so the output file can't be created.
  EXPECT_EQ(dvkWandWrite(wand, dir.file("no/such/folder/x.png").c_str(), 0), DVK_ERR_CREATE_FAILED);
  EXPECT_EQ(dvkWandWrite(nullptr, jpg.c_str(), 0), DVK_ERR_INVALID_ARG);
  dvkWandFree(wand, 1);
  dvkWandFree(nullptr, 0);
  EXPECT_EQ(dvkWandRead(nullptr, 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

// Moves the point of failure one step further on each pass until opening succeeds, so the failure
// points before that are tried in turn. The picture has alpha so that its extra buffer is part of
// the run.
TEST_F(ImageFiles, OutOfMemoryIsReported) {
  std::string png = dir.file("alpha.png");
  makePicture(png, "PNG", 6, 6, "rgba(255,0,0,0.5)");
  bool opened = false;
  for (int n = 1; n < 20 && !opened; n++) {
    dvkErrorClear();
    dvkMallocFailAfter(n);
    ZPPictureFile* image = zpImageFileOpen(doc, png.c_str());
    // Switched off at once, before the checks, so that nothing but the call under test meets the
    // failure.
    dvkMallocFailAfter(0);
    if (image) {
      opened = true;
      dvkImageStreamFree(image);
    } else {
      EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY) << n;
    }
  }
  // Without this the test would pass even if the loop ran out with the picture still not opened.
  EXPECT_TRUE(opened);
}

// ---- Placing on a page ----------------------------------------------------------------------------

// A 200 × 100 page whose contents scale by 2 without saving the state (a green 10 × 10 square
// becomes 20 × 20) and which already names an image Im1.
std::string pagePdf() {
  // The scaling stays in force at the end of the contents. A picture appended without restoring
  // the state would come out at twice its size and offset.
  std::string ops = "2 0 0 2 0 0 cm 0 1 0 rg 0 0 10 10 re f";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
      "/Resources << /XObject << /Im1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
      "/Length 1 >>\nstream\n\x80\nendstream",
  });
}

// Adds a one-page PDF to the picture files. The tests change or inspect it through doc and judge
// the result by the dictionaries, by the saved file or by its rendering.
class ImageInsertPage : public ImageFiles {
 protected:
  std::string pdfPath;
  void SetUp() override {
    ImageFiles::SetUp();
    ensureStopOperators();
    pdfPath = dir.file("page.pdf");
    writeFile(pdfPath, pagePdf());
    // The document from the base set-up is closed before its pointer is replaced by the test's own
    // PDF.
    zpDocClose(doc);
    doc = zpDocOpen(pdfPath.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }

  // The request keeps pointers to the path, the rectangle and the changed area and copies none of
  // them. All three must outlive it, so a temporary string must not be passed as the path.
  ZPImageInsert request(const std::string& path, ZPRect* rect, ZPRect* changed) {
    ZPImageInsert r{};
    r.doc = doc;
    r.path = path.c_str();
    r.placementRect = rect;
    r.changedArea = changed;
    // Without a rectangle the picture is placed freely on the page. The remaining fields stay
    // zero, so the page index means the first page.
    r.inRect = rect ? 1 : 0;
    r.scaleMode = 2;
    return r;
  }

  ZPDict* pageDict() { return zpDocGetPageDict(doc, 0); }

  // The RGB of the pixel at (x, y) in PDF points of page 1 of the file, rendered at 72 dpi.
  std::vector<int> pixel(const std::string& file, int x, int y) {
    std::string prefix = dir.file("render");
    // With -singlefile the output is named prefix.ppm, without a page number. At 72 dpi one pixel
    // is one point, so PDF coordinates can be used directly.
    run("pdftoppm -r 72 -f 1 -l 1 -singlefile " + q(file) + " " + q(prefix));
    std::string ppm = readFile(prefix + ".ppm");
    int w = 0, h = 0, max = 0, used = 0;
    // %n is not counted in the result of sscanf, so 3 means that all the numbers were read. The
    // empty vector returned on failure can't equal an expected colour, so the check in the test
    // fails.
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || x >= w || y >= h) return {};
    // One whitespace byte follows the header, hence used + 1. PPM rows run from the top and PDF's
    // y from the bottom, so y is flipped: on the 200 x 100 page, (10, 10) is in row 89, which is
    // 53430 bytes into the samples.
    size_t at = static_cast<size_t>(used + 1) + (static_cast<size_t>(h - 1 - y) * w + x) * 3;
    if (at + 3 > ppm.size()) return {};
    // char may be signed, and without the cast 255 could come out as -1.
    return {static_cast<uint8_t>(ppm[at]), static_cast<uint8_t>(ppm[at + 1]), static_cast<uint8_t>(ppm[at + 2])};
  }
};

TEST_F(ImageInsertPage, FitsCentresAndKeepsTheContents) {
  std::string png = dir.file("red.png");
  makePicture(png, "PNG", 20, 20, "#ff0000");
  ZPRect rect{100, 0, 0, 200};
  ZPRect changed{};
  ZPImageInsert r = request(png, &rect, &changed);
  ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
  // The 20 x 20 picture fits the 200 x 100 rectangle at scale 5, so it is 100 wide with 50 free on
  // either side.
  EXPECT_FLOAT_EQ(changed.left, 50);
  EXPECT_FLOAT_EQ(changed.right, 150);
  EXPECT_FLOAT_EQ(changed.bottom, 0);
  EXPECT_FLOAT_EQ(changed.top, 100);
  EXPECT_EQ(r.result, nullptr);  // the page was not parsed

  // A fresh name beside the old image, and the old contents between q and the new drawing.
  ZPDict* page = pageDict();
  ZPObj* resources = zpDictGet(page, "Resources", ZPOBJ_DICT);
  ZPObj* xobjects = resources ? zpDictGet(resources->payload.dict, "XObject", ZPOBJ_DICT) : nullptr;
  ASSERT_NE(xobjects, nullptr);
  EXPECT_NE(zpDictFind(xobjects->payload.dict, zpNameIntern("Im1")), nullptr);
  EXPECT_NE(zpDictFind(xobjects->payload.dict, zpNameIntern("Im2")), nullptr);
  // The page started with a single stream here. Asking for an array checks that the old contents
  // were wrapped and not rewritten.
  ZPObj* contents = zpDictGet(page, "Contents", ZPOBJ_ARRAY);
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(zpArrayGetCount(contents->payload.array), 3);

  std::string out = dir.file("out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  std::string list = run("pdfimages -list " + q(out)).out;
  EXPECT_NE(list.find("   20    20  rgb     3   8  image"), std::string::npos) << list;
  // Red in the middle, white beside it (the old scaling did not leak), the old square still green.
  EXPECT_EQ(pixel(out, 100, 50), (std::vector<int>{255, 0, 0}));
  // If the page's scaling by 2 leaked, the picture would cover 100 to 300 across and this point
  // would be red.
  EXPECT_EQ(pixel(out, 170, 50), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel(out, 10, 10), (std::vector<int>{0, 255, 0}));
}

TEST_F(ImageInsertPage, FreePlacementScalesDownIntoTheCropBox) {
  std::string gif = dir.file("wide.gif");
  makePicture(gif, "GIF", 400, 100, "#0000ff");
  ZPRect changed{};
  ZPImageInsert r = request(gif, nullptr, &changed);
  ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
  // The 400 x 100 picture is halved to fit the width of 200. It is then 50 high, which leaves 25
  // above and below. The page has no CropBox, so its MediaBox counts.
  EXPECT_FLOAT_EQ(changed.left, 0);
  EXPECT_FLOAT_EQ(changed.right, 200);
  EXPECT_FLOAT_EQ(changed.bottom, 25);
  EXPECT_FLOAT_EQ(changed.top, 75);
}

TEST_F(ImageInsertPage, JpegDataAndAlphaBecomeImageObjects) {
  std::string jpg = dir.file("cmyk.jpg");
  makePicture(jpg, "JPEG", 8, 8, "#00ffff", CMYK);
  std::string png = dir.file("alpha.png");
  makePicture(png, "PNG", 5, 3, "rgba(0,0,255,0.5)");
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);

  ZPPictureFile* image = zpImageFileOpen(doc, jpg.c_str());
  ASSERT_NE(image, nullptr);
  ZPDict* dict = nullptr;
  ZPStream* stream = zpImageCreateXObjectFromFile(page, image, jpg.c_str(), &dict);
  ASSERT_NE(stream, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpObjGetName(zpDictGet(dict, "Filter", ZPOBJ_NAME)), zpNameIntern("DCTDecode"));
  EXPECT_EQ(zpObjGetName(zpDictGet(dict, "ColorSpace", ZPOBJ_NAME)), zpNameIntern("DeviceCMYK"));
  // A pair of numbers for each of the four components, 8 in all. The pair 1 0 reverses the
  // samples, because CMYK JPEGs of this kind store their inks inverted.
  ZPObj* decode = zpDictGet(dict, "Decode", ZPOBJ_ARRAY);
  ASSERT_NE(decode, nullptr);
  ASSERT_EQ(zpArrayGetCount(decode->payload.array), 8);
  EXPECT_EQ(zpObjGetInt(zpArrayGet(decode->payload.array, 0)), 1);
  EXPECT_EQ(zpObjGetInt(zpArrayGet(decode->payload.array, 1)), 0);
  int64_t n = 0;
  uint8_t* raw = zpStreamGetRawData(stream, &n);
  ASSERT_NE(raw, nullptr);
  // The JPEG goes into the PDF byte for byte, without being decoded and compressed again.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), static_cast<size_t>(n)), readFile(jpg));
  free(raw);
  // Having no alpha is not an error: the call succeeds and the dictionary gets no SMask.
  EXPECT_EQ(zpImageAddSoftmask(doc, image, dict), 0);  // no alpha: nothing
  EXPECT_EQ(zpDictFind(dict, zpNameIntern("SMask")), nullptr);
  dvkImageStreamFree(image);

  image = zpImageFileOpen(doc, png.c_str());
  ASSERT_NE(image, nullptr);
  stream = zpImageCreateXObjectFromFile(page, image, png.c_str(), &dict);
  ASSERT_NE(stream, nullptr);
  // A PNG arrives as decoded samples, so they are compressed afresh, unlike the JPEG above.
  EXPECT_EQ(zpObjGetName(zpDictGet(dict, "Filter", ZPOBJ_NAME)), zpNameIntern("FlateDecode"));
  ASSERT_EQ(zpImageAddSoftmask(doc, image, dict), 0);
  ZPObj* mask = zpDictGet(dict, "SMask", ZPOBJ_STREAM);
  ASSERT_NE(mask, nullptr);
  ZPDict* maskDict = mask->payload.stream->dict;
  EXPECT_EQ(zpObjGetName(zpDictGet(maskDict, "ColorSpace", ZPOBJ_NAME)), zpNameIntern("DeviceGray"));
  EXPECT_EQ(zpObjGetInt(zpDictGet(maskDict, "Width", ZPOBJ_INT)), 5);
  // The mask's samples read back through its filter.
  ASSERT_EQ(zpStreamReset(mask->payload.stream), 0);
  uint8_t samples[32] = {};
  // 5 x 3 samples of one byte make 15. The buffer is larger, so a mask that is too long would show
  // in the count.
  EXPECT_EQ(zpStreamRead(mask->payload.stream, samples, sizeof samples), 15);
  EXPECT_NEAR(samples[0], 128, 1);
  zpStreamReleaseFeeds(mask->payload.stream);
  dvkImageStreamFree(image);
  EXPECT_EQ(zpImageCreateXObjectFromFile(page, nullptr, png.c_str(), &dict), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  zpPageRelease(page);

  // Placed on the page, the soft mask goes into the saved file.
  ZPRect rect{100, 0, 0, 200};
  ZPImageInsert r = request(png, &rect, nullptr);
  ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
  std::string out = dir.file("alpha.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  std::string list = run("pdfimages -list " + q(out)).out;
  EXPECT_NE(list.find("smask"), std::string::npos) << list;
}

// With the contents loaded before the insert, the new picture must also appear among the page's
// visuals and be handed back in result, which stays null for a page not yet parsed.
TEST_F(ImageInsertPage, ParsedPageGetsTheVisual) {
  std::string png = dir.file("red.png");
  makePicture(png, "PNG", 10, 10, "#ff0000");
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageLoadContents(page), 0) << dvkErrorGetMessage();
  ZPRect rect{100, 0, 0, 200};
  ZPImageInsert r = request(png, &rect, nullptr);
  ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
  ASSERT_NE(r.result, nullptr);
  EXPECT_EQ(r.result->type, ZPVISUAL_IMAGE);
  EXPECT_NEAR(r.result->bbox.left, 50, 0.01);
  EXPECT_NEAR(r.result->bbox.right, 150, 0.01);
  // The new visual is the last in the page's order, as its drawing comes last in the contents.
  EXPECT_EQ(zpPageGetLastVisual(page), r.result);
  EXPECT_GT(zpPageGetEditCount(page), 0u);
  page->editCount = 0;
  zpPageRelease(page);
}

// Whatever the reason for refusing, the page must still have its old Contents entry and the
// request no result. Page index 1 is out of range because indices start at 0 and there is one
// page.
TEST_F(ImageInsertPage, FailuresLeaveThePageAlone) {
  std::string text = dir.file("notes.txt");
  writeFile(text, "not a picture\n");
  std::string png = dir.file("red.png");
  makePicture(png, "PNG", 4, 4, "#ff0000");
  ZPRect rect{100, 0, 0, 200};
  ZPVisual dummy{};
  struct Case {
    std::string path;
    uint32_t page;
    ZPVisual* visual;
    int code;
  } cases[] = {
      {text, 0, nullptr, DVK_ERR_UNEXPECTED_FORMAT},
      {dir.file("missing.png"), 0, nullptr, DVK_ERR_OPEN_FAILED},
      {png, 0, &dummy, DVK_ERR_INVALID_ARG},  // a visual that is not an image cannot be replaced
      {png, 1, nullptr, DVK_ERR_OUT_OF_RANGE},
      {"", 0, nullptr, DVK_ERR_INVALID_ARG},
  };
  // zpDictGet follows the reference, so this holds the stream itself. Its pointer is compared at
  // the end to show that the same object is still in use.
  ZPObj before = *zpDictGet(pageDict(), "Contents", ZPOBJ_STREAM);
  for (const Case& c : cases) {
    ZPImageInsert r = request(c.path, &rect, nullptr);
    r.pageIndex = c.page;
    r.visual = c.visual;
    dvkErrorClear();
    EXPECT_EQ(zpImageInsert(&r), c.code) << c.path;
    EXPECT_EQ(r.result, nullptr);
    // Looks at the entry as stored, without following it. It must still be a reference; an array
    // put in its place by a half-finished insert would show here.
    ZPDictEntry* entry = zpDictFind(pageDict(), zpNameIntern("Contents"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value.kind, ZPOBJ_REF) << c.path;
  }
  ZPObj* after = zpDictGet(pageDict(), "Contents", ZPOBJ_STREAM);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->payload.stream, before.payload.stream);
  EXPECT_EQ(zpImageInsert(nullptr), DVK_ERR_INVALID_ARG);
  // inRect asks for a placement in a rectangle that isn't given. This must be refused and not
  // treated as free placement.
  ZPImageInsert noRect = request(png, nullptr, nullptr);
  noRect.inRect = 1;
  EXPECT_EQ(zpImageInsert(&noRect), DVK_ERR_INVALID_ARG);
}

TEST_F(ImageInsertPage, OutOfMemoryDuringInsertIsReported) {
  std::string png = dir.file("red.png");
  makePicture(png, "PNG", 4, 4, "#ff0000");
  ZPRect rect{100, 0, 0, 200};
  bool placed = false;
  // The document is not reopened between passes, so a failed insert must also leave it fit for the
  // next try.
  for (int n = 1; n < 200 && !placed; n++) {
    // Built anew on each pass so that nothing a failed call left in the request reaches the next
    // one.
    ZPImageInsert r = request(png, &rect, nullptr);
    dvkErrorClear();
    dvkMallocFailAfter(n);
    int rc = zpImageInsert(&r);
    dvkMallocFailAfter(0);
    if (rc == 0) {
      placed = true;
    } else {
      // Any other code would mean that the lack of memory was mistaken for a different failure on
      // the way up.
      EXPECT_EQ(rc, DVK_ERR_NO_MEMORY) << n << ": " << dvkErrorGetMessage();
    }
  }
  EXPECT_TRUE(placed);
}

}  // namespace
