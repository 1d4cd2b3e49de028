// Picture files put on pages: pictures made at test time with MagickWand are opened through the
// picture readers, turned into image objects, linked into a page's display list and written by the
// save; the saved file is judged by qpdf, pdfimages and pdftoppm.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <wand/MagickWand.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/pictures/dvkwand.h"
#include "content/zpimage.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "render/dvkimagestream.h"
#include "render/dvktiff.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/quad.h"
#include "tool_testutil.h"

namespace {

// makePicture turns these into wand settings. RGB changes nothing, so a picture of that kind is
// whatever the wand makes of the colour and the format by default.
enum Kind { RGB, GREY, CMYK, DEEP, BILEVEL };

// A w × h picture of one colour in the format (by the wand's format name), with the ICC profile
// file's bytes when one is named.
void makePicture(const std::string& path, const char* format, size_t w, size_t h, const char* colour,
                 Kind kind = RGB, const char* profile = nullptr) {
  // The wand library must be initialised before the first wand exists, so each call does it again
  // and no test depends on another having run first.
  MagickWandGenesis();
  MagickWand* wand = NewMagickWand();
  PixelWand* pixel = NewPixelWand();
  PixelSetColor(pixel, colour);
  // An ASSERT in a helper returns from the helper only. The calling test goes on and fails later
  // when it opens a picture that was not written, so look for the first failure in the log.
  ASSERT_EQ(MagickNewImage(wand, w, h, pixel), MagickTrue);
  if (kind == GREY) MagickSetImageType(wand, GrayscaleType);
  if (kind == CMYK) MagickTransformImageColorspace(wand, CMYKColorspace);
  if (kind == DEEP) MagickSetImageDepth(wand, 16);
  // Group 4 holds one-bit samples only, so the type and the depth are set together with the
  // compression. Without all three, the TIFF would not be the CCITT picture that the bilevel cases
  // expect.
  if (kind == BILEVEL) {
    MagickSetImageType(wand, BilevelType);
    MagickSetImageDepth(wand, 1);
    MagickSetImageCompression(wand, Group4Compression);
  }
  // The picture goes out through a FILE pointer, which carries no file name, so the format has to
  // be named here. The extension in path plays no part in the choice.
  MagickSetImageFormat(wand, format);
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // EXPECT and not ASSERT: after a failed write the file is still closed and both wands are still
  // destroyed.
  EXPECT_EQ(MagickWriteImageFile(wand, f), MagickTrue);
  fclose(f);
  DestroyPixelWand(pixel);
  DestroyMagickWand(wand);
  // This step has to follow fclose, because convert is another process that reads the finished
  // file and then writes its result over the same path.
  if (profile) {
    // The profile is attached as it is (the picture has none to convert from).
    ToolRun attached = run("convert " + q(path) + " -profile " + q(profile) + " " + q(path));
    ASSERT_EQ(attached.status, 0) << attached.out;
  }
}

// ---- Placement ----------------------------------------------------------------------------------

TEST(ImagePlacement, ModesAndAlignments) {
  // ZPRect is initialised in the order top, left, bottom, right, here and in the rest of the file.
  // Swapping left and bottom would go unnoticed in this one, as both are 0.
  const ZPRect rect{100, 0, 0, 200};  // 200 wide, 100 high
  struct Case {
    float w, h;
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
  // Fill takes the larger of the two scales and fit the smaller. For 20 × 20 in 200 × 100 these
  // are 200 / 20 = 10 and 100 / 20 = 5. Fill gives 200 × 200 with f = (100 - 200) / 2 = -50, and
  // fit gives 100 × 100 with e = (200 - 100) / 2 = 50. For 40 × 10 the fit scale is 5, so the
  // picture is 50 high and 'T', 'M' and 'B' put its lower edge at 50, 25 and 0.
  for (const Case& c : cases) {
    ZPMatrix m = zpImagePlacementMatrix(c.w, c.h, &rect, c.mode, c.v, c.hAlign, nullptr);
    const float got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    // An image is drawn as the unit square, so a and d are its width and height on the page and e
    // and f its lower left corner. b and c stay 0 because none of these cases turns the picture.
    const float want[6] = {c.expected.a, c.expected.b, c.expected.c, c.expected.d, c.expected.e, c.expected.f};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(got[i], want[i], 1e-3) << "mode " << c.mode << " item " << i;
  }
  // Free placement: a 2000 × 1000 picture in a 600 × 800 frame is 600 × 300, centred; a small one
  // keeps its size.
  const ZPRect frame{800, 0, 0, 600};
  // The scale is the smaller of 600 / 2000 = 0.3 and 800 / 1000 = 0.8, and f = (800 - 300) / 2 =
  // 250.
  ZPMatrix big = zpImagePlacementMatrix(2000, 1000, nullptr, 0, 0, 0, &frame);
  EXPECT_NEAR(big.a, 600, 1e-3);
  EXPECT_NEAR(big.d, 300, 1e-3);
  EXPECT_NEAR(big.e, 0, 1e-3);
  EXPECT_NEAR(big.f, 250, 1e-3);
  // Both scales are above 1 here and are not used, as free placement does not enlarge. Only the
  // centring remains: e = (600 - 60) / 2 = 270 and f = (800 - 40) / 2 = 380.
  ZPMatrix small = zpImagePlacementMatrix(60, 40, nullptr, 0, 0, 0, &frame);
  EXPECT_NEAR(small.a, 60, 1e-3);
  EXPECT_NEAR(small.e, 270, 1e-3);
  EXPECT_NEAR(small.f, 380, 1e-3);
}


// ---- Opening picture files ----------------------------------------------------------------------

class ImageFiles : public DocTest {
 protected:
  // googletest builds a new fixture object for every test, so each test has its own TempDir object
  // and names such as red.png can be used again in the next one.
  TempDir dir;
};

// The table ties each written format to the code of the reader that takes it. The GIF row expects
// the PNG code, and the 16-bit PNG row expects 8 bits per sample, so both show a conversion made
// on opening. A 0 for components or bits switches that check off.
TEST_F(ImageFiles, OpensEachFormatThroughItsReader) {
  struct Case {
    const char* file;
    const char* format;
    Kind kind;
    const char* colour;
    uint8_t code;
    uint32_t components;  // 0: not asked
    int32_t bits;
    bool alpha;
    bool samples;         // false: a TIFF only the conversion to PDF takes
  } cases[] = {
      {"rgb.jpg", "JPEG", RGB, "#ff0000", DVK_PICTURE_JPEG, 3, 8, false, true},
      {"grey.jpg", "JPEG", GREY, "#808080", DVK_PICTURE_JPEG, 1, 8, false, true},
      {"cmyk.jpg", "JPEG", CMYK, "#00ff00", DVK_PICTURE_JPEG, 4, 8, false, true},
      {"rgb.png", "PNG", RGB, "#ff0000", DVK_PICTURE_PNG, 3, 8, false, true},
      {"alpha.png", "PNG", RGB, "rgba(0,0,255,0.5)", DVK_PICTURE_PNG, 3, 8, true, true},
      {"grey.png", "PNG", GREY, "#404040", DVK_PICTURE_PNG, 1, 8, false, true},
      {"deep.png", "PNG", DEEP, "#ff0000", DVK_PICTURE_PNG, 3, 8, false, true},
      {"pic.gif", "GIF", RGB, "#ff0000", DVK_PICTURE_PNG, 0, 0, false, true},  // as a PNG copy
      {"pic.bmp", "BMP", RGB, "#ff0000", DVK_PICTURE_BMP, 3, 8, false, true},
      {"pic.tif", "TIFF", RGB, "#ff0000", DVK_PICTURE_TIFF, 3, 8, false, true},
      {"deep.tif", "TIFF", DEEP, "#ff0000", DVK_PICTURE_TIFF, 0, 0, false, false},
      {"bilevel.tif", "TIFF", BILEVEL, "#000000", DVK_PICTURE_TIFF, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    std::string path = dir.file(c.file);
    makePicture(path, c.format, 7, 5, c.colour, c.kind);
    DVKImageStream* image = zpImageFileOpen(doc, path.c_str());
    ASSERT_NE(image, nullptr) << c.file << ": " << dvkErrorGetMessage();
    EXPECT_EQ(image->format, c.code) << c.file;
    // The question whether a stream is direct is put to TIFF streams only. For the other formats,
    // samples is true and serves just to switch on the size checks below.
    if (c.code == DVK_PICTURE_TIFF) {
      EXPECT_EQ(dvkTIFFStreamIsDirect(image) != 0, c.samples) << c.file;
    }
    if (c.samples) {
      EXPECT_EQ(image->width, 7) << c.file;
      EXPECT_EQ(image->height, 5) << c.file;
    }
    if (c.components) {
      EXPECT_EQ(image->components, c.components) << c.file;
    }
    if (c.bits) {
      EXPECT_EQ(image->bits, c.bits) << c.file;
    }
    EXPECT_EQ(image->alpha != nullptr, c.alpha) << c.file;
    // An opacity of 0.5 is 127.5 of 255, so the tolerance of 1 accepts rounding either way. The
    // null check above does not stop the test, which is why only rows that expect alpha read its
    // first byte.
    if (c.alpha) {
      EXPECT_NEAR(image->alpha[0], 128, 1) << c.file;
    }
    zpImageStreamRelease(image);
  }
}

// Four files with different contents must end in the same error code and the same message with
// their path in it. The cases after them must each keep a code of their own, so that a caller can
// tell an unknown file from an unsupported, a missing or an unnamed one.
TEST_F(ImageFiles, RefusesWhatIsNoPicture) {
  std::string text = dir.file("notes.txt");
  writeFile(text, "plain text\n");
  std::string script = dir.file("draw.mvg");  // a drawing script the library would run
  writeFile(script, "push graphic-context\nviewbox 0 0 10 10\nimage over 0,0 1,1 '/etc/passwd'\npop graphic-context\n");
  std::string broken = dir.file("broken.png");
  // The eight bytes are the complete PNG signature, with no chunk behind it. A right beginning
  // alone must not make the file count as a picture.
  writeFile(broken, std::string("\x89PNG\r\n\x1a\n", 8) + "no chunks at all");
  std::string pdf = dir.file("doc.pdf");
  writeFile(pdf, "%PDF-1.4\n%%EOF\n");
  for (const std::string& path : {text, script, broken, pdf}) {
    // The error state outlives a call, so without clearing it the code left by the previous path
    // could satisfy the checks for this one.
    dvkErrorClear();
    EXPECT_EQ(zpImageFileOpen(doc, path.c_str()), nullptr) << path;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT) << path;
    EXPECT_EQ(std::string(dvkErrorGetMessage()), "The file: \"" + path + "\" is not a valid/supported format");
  }
  // An indexed BMP: the BMP reader's own verdict stands.
  std::string indexed = dir.file("indexed.bmp");
  std::string bmp = "BM";
  // BMP numbers are stored with the low byte first. Both helpers append to bmp, so the order of
  // the calls below is the layout of the file.
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto le16 = [&](uint16_t v) {
    bmp += static_cast<char>(v & 0xFF);
    bmp += static_cast<char>(v >> 8);
  };
  // The palette starts after 14 bytes of file header and 40 of info header and takes 2 × 4 bytes,
  // which puts the samples at 14 + 40 + 8 = 62. The single one-byte pixel is padded to a row of 4
  // bytes, so the file has 66.
  le32(66), le32(0), le32(62);                         // size, reserved, data offset
  le32(40), le32(1), le32(1), le16(1), le16(8);        // info size, 1 x 1, one plane, 8 bits
  le32(0), le32(4), le32(0), le32(0), le32(2), le32(0);  // no compression, 2 colours
  bmp += std::string(8, '\0') + std::string(4, '\0');  // palette, one row
  writeFile(indexed, bmp);
  dvkErrorClear();
  EXPECT_EQ(zpImageFileOpen(doc, indexed.c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PICTURE_UNSUPPORTED) << dvkErrorGetMessage();

  dvkErrorClear();
  EXPECT_EQ(zpImageFileOpen(doc, dir.file("missing.png").c_str()), nullptr);
  // A path that cannot be opened is reported as such and not as a wrong format, although in both
  // cases the result is null.
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  struct {
    ZPDoc* doc;
    const char* path;
  } bad[] = {{nullptr, text.c_str()}, {doc, nullptr}, {doc, ""}};
  // A null document, a null path and an empty path are all argument errors. The empty path in
  // particular must not come out as a file that failed to open.
  for (const auto& b : bad) {
    dvkErrorClear();
    EXPECT_EQ(zpImageFileOpen(b.doc, b.path), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  }
  // Releasing null has to do nothing. There is no result to check, so the test is that the call
  // returns.
  zpImageStreamRelease(nullptr);
}

// Reading reports failure by a null wand and the stored error code, while writing returns the code
// itself. The checks below follow that difference.
TEST_F(ImageFiles, WandReadsAndWrites) {
  std::string png = dir.file("pic.png");
  makePicture(png, "PNG", 9, 4, "#00ff00");
  MagickWand* wand = dvkWandRead(png.c_str(), 1);
  ASSERT_NE(wand, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(MagickGetImageWidth(wand), 9u);
  std::string jpg = dir.file("out.jpg");
  EXPECT_EQ(dvkWandWrite(wand, jpg.c_str(), JPEGCompression), 0) << dvkErrorGetMessage();
  // These three bytes begin a JPEG file, so the picture that was read as a PNG was really encoded
  // anew and not copied under another name.
  EXPECT_EQ(readFile(jpg).substr(0, 3), "\xFF\xD8\xFF");
  dvkErrorClear();
  EXPECT_EQ(dvkWandWrite(wand, dir.file("no/such/folder/x.png").c_str(), 0), DVK_ERR_CREATE_FAILED);
  EXPECT_EQ(dvkWandWrite(nullptr, jpg.c_str(), 0), DVK_ERR_INVALID_ARG);
  dvkWandFree(wand, 1);
  // Freeing a null wand must be harmless, whatever the second argument says.
  dvkWandFree(nullptr, 0);
  EXPECT_EQ(dvkWandRead(nullptr, 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

// ---- Placing on a page ----------------------------------------------------------------------------

// A 200 × 100 page whose contents scale by 2 without saving the state (a green 10 × 10 square
// becomes 20 × 20) and which already names an image Im1.
std::string pagePdf() {
  // The missing q and Q matter. An image placed at x 50 to 150 by operators simply added to these
  // contents would be doubled to 100 to 300. The name Im1 is taken but never drawn, so a new image
  // needs another name and pdfimages has nothing to list for the old one.
  std::string ops = "2 0 0 2 0 0 cm 0 1 0 rg 0 0 10 10 re f";
  // The objects refer to each other by their place in this list, counted from 1. A new object
  // belongs at the end, or the references have to be renumbered.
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

// A 300 × 300 page (turned by rotate) showing the grey image Im1 in the frame 50 50 150 150.
std::string framedPdf(int rotate = 0) {
  // The matrix maps the unit square to 100 × 100 points at 50, 50, while the image itself has a
  // single pixel. Size on the page and size in pixels are thus far apart, which the replacement
  // tests rely on.
  std::string ops = "q 100 0 0 100 50 50 cm /Im1 Do Q";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Rotate " + std::to_string(rotate) + " /Contents 4 0 R "
      "/Resources << /XObject << /Im1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
      "/Length 1 >>\nstream\n\x80\nendstream",
  });
}

// Fixture for tests that edit a page and judge the saved file. A test builds a zeroed request,
// runs it, looks at the visuals while it holds the page, releases the page and then calls save.
// images and pixel work on the saved file through outside tools, so they see only what was really
// written.
class ImageInsertPage : public ImageFiles {
 protected:
  // The unedited standard page on disk. Table tests open it again for each row, and the conversion
  // of a picture to a PDF uses it as the template.
  std::string pdfPath;
  void SetUp() override {
    ImageFiles::SetUp();
    ensureStopOperators();
    pdfPath = dir.file("page.pdf");
    writeFile(pdfPath, pagePdf());
    reopen(pdfPath);
  }

  // Opening from disk drops every edit that was not saved, so each table row starts from the same
  // page. Pages and visuals of the previous document must not be used after this call. The tests
  // release their page before the next round.
  void reopen(const std::string& path) {
    zpDocClose(doc);
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }

  // The request borrows the characters of path and the two rectangles, so they must outlive the
  // insert; a temporary string as path would leave r.path dangling. The zeroed rest means page 0,
  // no visual to replace and undo recorded. A null rect selects free placement, otherwise the
  // picture is fitted into the rect.
  ZPImageInsert request(const std::string& path, ZPRect* rect, ZPRect* changed) {
    ZPImageInsert r{};
    r.doc = doc;
    r.path = path.c_str();
    r.placementRect = rect;
    r.changedArea = changed;
    r.inRect = rect ? 1 : 0;
    r.scaleMode = 2;
    return r;
  }

  // A request to put the picture at path in the place of old, by the scale mode.
  ZPImageInsert replacement(const std::string& path, ZPVisual* old, uint8_t mode) {
    // placementRect and inRect stay zero: the place comes from the old image. Alignment, quad and
    // clip settings are zero as well until a test sets them. As in request, path is borrowed.
    ZPImageInsert r{};
    r.doc = doc;
    r.path = path.c_str();
    r.visual = old;
    r.scaleMode = mode;
    return r;
  }

  ZPDict* pageDict() { return zpDocGetPageDict(doc, 0); }

  // Both checks are EXPECTs, so the path is returned even after a failure and the caller's own
  // checks still run. Because the tests save through here, each file they go on to examine has
  // also been judged by qpdf.
  std::string save(const char* name) {
    std::string out = dir.file(name);
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    return out;
  }

  // The rows of pdfimages -list, each split into its columns (page num type width height color comp
  // bpc enc interp object ID x-ppi y-ppi size ratio).
  std::vector<std::vector<std::string>> images(const std::string& file) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(run("pdfimages -list " + q(file)).out);
    std::string line;
    for (int n = 0; std::getline(lines, line); n++) {
      if (n < 2) continue;  // the heading and its rule
      // Splitting at white space fixes the indexes the tests use: 2 is the type, 3 and 4 the size
      // in pixels, 5 the colour, 6 the components, 7 the bits and 8 the encoding.
      std::istringstream words(line);
      std::vector<std::string> row;
      for (std::string w; words >> w;) row.push_back(w);
      if (!row.empty()) rows.push_back(row);
    }
    return rows;
  }

  // The RGB of the pixel at (x, y) in PDF points of page 1 of the file, rendered at 72 dpi.
  std::vector<int> pixel(const std::string& file, int x, int y) {
    std::string prefix = dir.file("render");
    run("pdftoppm -r 72 -f 1 -l 1 -singlefile " + q(file) + " " + q(prefix));
    std::string ppm = readFile(prefix + ".ppm");
    int w = 0, h = 0, max = 0, used = 0;
    // %n stores how many characters the header took and is not counted in the result of sscanf,
    // hence the comparison with 3. A point outside the picture gives an empty vector, which no
    // expected colour equals.
    if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || x >= w || y >= h) return {};
    // One white space character follows the header, hence used + 1. At 72 dpi a pixel is a point,
    // but PDF counts y from the bottom and PPM rows from the top. On a 200 × 100 page the point
    // 100, 50 lies in row 100 - 1 - 50 = 49, so its colour starts (49 × 200 + 100) × 3 = 29700
    // bytes after the header.
    size_t at = static_cast<size_t>(used + 1) + (static_cast<size_t>(h - 1 - y) * w + x) * 3;
    if (at + 3 > ppm.size()) return {};
    return {static_cast<uint8_t>(ppm[at]), static_cast<uint8_t>(ppm[at + 1]), static_cast<uint8_t>(ppm[at + 2])};
  }

  // The first image of page 1's display list.
  ZPVisual* firstImage(ZPPage* page) {
    int status = 0;
    // The walk follows the order of the display list. The visual belongs to the page, so the tests
    // keep the page until they have finished with it.
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
      if (zpVisualIsImage(v)) return v;
    return nullptr;
  }
};

TEST_F(ImageInsertPage, FitsCentresAndKeepsTheContents) {
  std::string png = dir.file("red.png");
  makePicture(png, "PNG", 20, 20, "#ff0000");
  ZPRect rect{100, 0, 0, 200};
  ZPRect changed{};
  ZPImageInsert r = request(png, &rect, &changed);
  ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
  // The fit scale is 100 / 20 = 5, giving 100 × 100 points, and the 100 points left over in the
  // width are shared: 50 to 150.
  EXPECT_FLOAT_EQ(changed.left, 50);
  EXPECT_FLOAT_EQ(changed.right, 150);
  EXPECT_FLOAT_EQ(changed.bottom, 0);
  EXPECT_FLOAT_EQ(changed.top, 100);
  // A visual at the end of the page's list; the page's contents wait for the save.
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(r.result, nullptr);
  EXPECT_EQ(zpPageGetLastVisual(page), r.result);
  EXPECT_GT(zpPageGetEditCount(page), 0u);
  zpPageRelease(page);

  std::string out = save("out.pdf");
  auto rows = images(out);
  ASSERT_EQ(rows.size(), 1u);  // the old Im1 was never drawn
  // The image keeps its 20 × 20 pixels; the enlargement to 100 points is left to the matrix and no
  // samples are made up for it.
  EXPECT_EQ(rows[0][3] + "x" + rows[0][4] + " " + rows[0][5] + " " + rows[0][7] + " " + rows[0][8], "20x20 rgb 8 image");
  // Red in the middle, white beside it (the old scaling did not leak), the old square still green.
  EXPECT_EQ(pixel(out, 100, 50), (std::vector<int>{255, 0, 0}));
  // If the page's own scale by 2 still applied, the picture would reach from 100 to 300 and this
  // point would be red.
  EXPECT_EQ(pixel(out, 170, 50), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel(out, 10, 10), (std::vector<int>{0, 255, 0}));
}

TEST_F(ImageInsertPage, FreePlacementScalesDownIntoTheCropBox) {
  std::string gif = dir.file("wide.gif");
  makePicture(gif, "GIF", 400, 100, "#0000ff");
  ZPRect changed{};
  ZPImageInsert r = request(gif, nullptr, &changed);
  ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
  // The page names no crop box, so its media box of 200 × 100 counts. The scale is 200 / 400 =
  // 0.5, the picture becomes 200 × 50, and (100 - 50) / 2 = 25 is its lower edge. The point at y
  // 90 checked below therefore lies above it.
  EXPECT_FLOAT_EQ(changed.left, 0);
  EXPECT_FLOAT_EQ(changed.right, 200);
  EXPECT_FLOAT_EQ(changed.bottom, 25);
  EXPECT_FLOAT_EQ(changed.top, 75);
  std::string out = save("gif.pdf");
  EXPECT_EQ(pixel(out, 100, 50), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(pixel(out, 100, 90), (std::vector<int>{255, 255, 255}));
}

// Each picture format becomes the image object the Part asks for: what pdfimages lists of the saved
// file, and the colour the page shows in the middle of the placed picture.
TEST_F(ImageInsertPage, EachFormatBecomesItsImageObject) {
  const std::string icc = "/usr/share/color/icc/ghostscript/srgb.icc";
  if (!dvkFileExists(icc.c_str())) GTEST_SKIP() << icc << " is needed";
  struct Case {
    const char* file;
    const char* format;
    Kind kind;
    const char* colour;
    const char* profile;
    std::vector<std::string> rows;  // "type color comp bpc enc" per image
    std::vector<int> shown;
  } cases[] = {
      {"rgb.jpg", "JPEG", RGB, "#ff0000", nullptr, {"image rgb 3 8 jpeg"}, {255, 0, 0}},
      // Cyan as the viewer shows DeviceCMYK; without the inverted Decode it would be red.
      {"cmyk.jpg", "JPEG", CMYK, "#00ffff", nullptr, {"image cmyk 4 8 jpeg"}, {0, 173, 239}},
      {"alpha.png", "PNG", RGB, "rgba(0,0,255,0.5)", nullptr, {"image rgb 3 8 image", "smask gray 1 8 image"},
       {127, 127, 255}},
      {"grey.png", "PNG", GREY, "#404040", nullptr, {"image gray 1 8 image"}, {64, 64, 64}},
      {"pic.bmp", "BMP", RGB, "#00ff00", nullptr, {"image rgb 3 8 image"}, {0, 255, 0}},
      {"rgb.tif", "TIFF", RGB, "#0000ff", nullptr, {"image rgb 3 8 image"}, {0, 0, 255}},
      {"icc.tif", "TIFF", RGB, "#ff0000", icc.c_str(), {"image icc 3 8 image"}, {255, 0, 0}},
      {"rgba.tif", "TIFF", RGB, "rgba(0,0,255,0.5)", nullptr, {"image rgb 3 8 image", "smask gray 1 8 image"},
       {127, 127, 255}},
      {"bilevel.tif", "TIFF", BILEVEL, "#000000", nullptr, {"image gray 1 1 ccitt"}, {0, 0, 0}},
      // Refused by the conversion (as by Debian's tiff2pdf), read at 8 bits instead.
      {"deep.tif", "TIFF", DEEP, "#ff0000", nullptr, {"image rgb 3 8 image"}, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Without a new document, the pictures of earlier rows would still be on the page and would
    // appear in the list from pdfimages.
    reopen(pdfPath);
    std::string path = dir.file(c.file);
    makePicture(path, c.format, 8, 8, c.colour, c.kind, c.profile);
    ZPRect rect{100, 0, 0, 200};
    ZPImageInsert r = request(path, &rect, nullptr);
    ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
    ASSERT_NE(r.result, nullptr);
    if (c.profile) {
      // The profile reads back from the image's colour space as it was embedded.
      int64_t size = 0;
      uint8_t* profile = zpImageDictGetIccStream(doc, zpImageGetDict(r.result), &size);
      ASSERT_NE(profile, nullptr) << dvkErrorGetMessage();
      EXPECT_EQ(std::string(reinterpret_cast<char*>(profile), static_cast<size_t>(size)), readFile(c.profile));
      // The profile is handed over as a malloc block that the caller owns.
      free(profile);
    }
    std::string out = save("formats.pdf");
    std::vector<std::string> rows;
    for (const auto& row : images(out))
      if (row.size() > 8) rows.push_back(row[2] + " " + row[5] + " " + row[6] + " " + row[7] + " " + row[8]);
    // Comparing whole vectors checks the number and the order too: an alpha picture must give its
    // image and then one soft mask, and a picture without alpha must not give any mask.
    EXPECT_EQ(rows, c.rows);
    std::vector<int> shown = pixel(out, 100, 50);
    ASSERT_EQ(shown.size(), 3u);
    // The tolerance takes up JPEG loss and colour conversion. Half transparent blue over the white
    // page gives 127.5 for red and green, with blue staying at 255.
    for (int i = 0; i < 3; i++) EXPECT_NEAR(shown[i], c.shown[i], 12) << i;
    EXPECT_EQ(pixel(out, 10, 10), (std::vector<int>{0, 255, 0}));  // the rest of the page as before
  }
}

// This goes one level below the insert: the picture is opened and made into an image object, but
// no visual is placed on the page. The caller keeps the opened picture and releases it itself.
TEST_F(ImageInsertPage, CreatesXObjectsFromOpenedPictures) {
  std::string jpg = dir.file("cmyk.jpg");
  makePicture(jpg, "JPEG", 8, 8, "#00ffff", CMYK);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  DVKImageStream* image = zpImageFileOpen(doc, jpg.c_str());
  ASSERT_NE(image, nullptr);
  ZPDict* dict = nullptr;
  ZPStream* stream = zpImageCreateXObjectFromFile(page, image, jpg.c_str(), &dict);
  ASSERT_NE(stream, nullptr) << dvkErrorGetMessage();
  // Names are interned, so equal names are equal values and can be compared without looking at
  // their text.
  EXPECT_EQ(zpObjGetName(zpDictGet(dict, "Filter", ZPOBJ_NAME)), zpNameIntern("DCTDecode"));
  EXPECT_EQ(zpObjGetName(zpDictGet(dict, "ColorSpace", ZPOBJ_NAME)), zpNameIntern("DeviceCMYK"));
  // The file's own bytes are the stream's data.
  int64_t n = 0;
  // Raw data is the stream before its filter is undone. Equality with the file shows that the JPEG
  // was embedded without being decoded and compressed again, which would cost quality.
  uint8_t* raw = zpStreamGetRawData(stream, &n);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), static_cast<size_t>(n)), readFile(jpg));
  free(raw);
  zpImageStreamRelease(image);
  EXPECT_EQ(zpImageCreateXObjectFromFile(page, nullptr, jpg.c_str(), &dict), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  zpPageRelease(page);
}

TEST_F(ImageInsertPage, FailuresLeaveThePageAlone) {
  std::string text = dir.file("notes.txt");
  writeFile(text, "not a picture\n");
  std::string png = dir.file("red.png");
  makePicture(png, "PNG", 4, 4, "#ff0000");
  ZPRect rect{100, 0, 0, 200};
  // A zeroed visual that was never linked into the page. It stands for a caller passing a pointer
  // from somewhere else.
  ZPVisual dummy{};
  struct Case {
    std::string path;
    uint32_t page;
    ZPVisual* visual;
    int code;
  } cases[] = {
      {text, 0, nullptr, DVK_ERR_UNEXPECTED_FORMAT},
      {dir.file("missing.png"), 0, nullptr, DVK_ERR_OPEN_FAILED},
      {png, 0, &dummy, DVK_ERR_INVALID_ARG},  // a visual that is not an image of the page
      {png, 1, nullptr, DVK_ERR_OUT_OF_RANGE},
      {"", 0, nullptr, DVK_ERR_INVALID_ARG},
  };
  // zpDictGet returns a pointer to the entry, so the entry is copied by value. A kept pointer
  // would show the new state after the inserts and the comparison below would prove nothing.
  ZPObj before = *zpDictGet(pageDict(), "Contents", ZPOBJ_STREAM);
  for (const Case& c : cases) {
    ZPImageInsert r = request(c.path, &rect, nullptr);
    // Page indexes start at 0, so 1 is the first one outside this document of one page.
    r.pageIndex = c.page;
    r.visual = c.visual;
    dvkErrorClear();
    EXPECT_EQ(zpImageInsert(&r), c.code) << c.path;
    EXPECT_EQ(r.result, nullptr);
  }
  ZPObj* after = zpDictGet(pageDict(), "Contents", ZPOBJ_STREAM);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->payload.stream, before.payload.stream);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  // An unchanged contents stream is not enough as proof, because edits wait in the display list
  // until the save. The edit count shows that nothing is waiting there either.
  EXPECT_EQ(zpPageGetEditCount(page), 0u);
  zpPageRelease(page);
  EXPECT_EQ(zpImageInsert(nullptr), DVK_ERR_INVALID_ARG);
  ZPImageInsert noRect = request(png, nullptr, nullptr);
  // request sets inRect to match its rect. Setting it by hand gives the contradiction of a
  // placement in a rectangle that is not there.
  noRect.inRect = 1;
  EXPECT_EQ(zpImageInsert(&noRect), DVK_ERR_INVALID_ARG);
}

TEST_F(ImageInsertPage, OutOfMemoryDuringInsertIsReported) {
  std::string png = dir.file("red.png");
  makePicture(png, "PNG", 4, 4, "#ff0000");
  ZPRect rect{100, 0, 0, 200};
  bool placed = false;
  // Each round moves the simulated failure further along, and the loop ends with the first insert
  // that succeeds. Every round before it must fail with an error code set. All rounds use the same
  // document, so a failed insert must also leave it fit for the next one. The limit of 400 ends
  // the test if no round succeeds.
  for (int n = 1; n < 400 && !placed; n++) {
    ZPImageInsert r = request(png, &rect, nullptr);
    r.noUndo = 1;
    dvkErrorClear();
    dvkMallocFailAfter(n);
    int rc = zpImageInsert(&r);
    // The simulation is switched off before anything is checked, so that the checks and the next
    // request do not run into it.
    dvkMallocFailAfter(0);
    if (rc == 0) {
      placed = true;
    } else {
      EXPECT_NE(dvkErrorGetCode(), 0) << n;
    }
  }
  EXPECT_TRUE(placed);
}

TEST_F(ImageInsertPage, UndoTakesTheInsertBack) {
  std::string png = dir.file("red.png");
  makePicture(png, "PNG", 4, 4, "#ff0000");
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  // The contents are loaded first so that last is the page's own final visual. The test needs it
  // to show that undo removes the new image and nothing before it.
  ASSERT_EQ(zpPageLoadContents(page), 0);
  ZPVisual* last = zpPageGetLastVisual(page);
  ZPRect rect{100, 0, 0, 200};
  ZPImageInsert r = request(png, &rect, nullptr);
  ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
  ASSERT_TRUE(zpPageHasVisual(page, r.result));
  ZPUndoInfo* info = zpSelectUndoRun(zpDocGetSelect(doc));
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_FALSE(zpPageHasVisual(page, r.result));
  EXPECT_TRUE(zpPageHasVisual(page, last));
  // Without undo nothing is recorded.
  ZPImageInsert quiet = request(png, &rect, nullptr);
  quiet.noUndo = 1;
  ASSERT_EQ(zpImageInsert(&quiet), 0);
  // Null here says two things: the quiet insert left no record, and the undo above used up the
  // record of the first insert.
  EXPECT_EQ(zpSelectUndoRun(zpDocGetSelect(doc)), nullptr);
  EXPECT_TRUE(zpPageHasVisual(page, quiet.result));
  zpPageRelease(page);
}

// Replacing the framed 100 × 100 image by a 200 × 100 picture, by scale mode, alignment and quad.
TEST_F(ImageInsertPage, ReplacementPlacesInTheFrameOrQuad) {
  std::string framed = dir.file("framed.pdf");
  writeFile(framed, framedPdf());
  std::string turnedPage = dir.file("turned.pdf");
  writeFile(turnedPage, framedPdf(90));
  std::string wide = dir.file("wide.png");
  makePicture(wide, "PNG", 200, 100, "#ff0000");
  // A 100 × 50 target turned by 90 degrees about (200, 200): 50 wide and 100 high on the page.
  ZPQuad turned{{{225, 150}, {175, 150}, {175, 250}, {225, 250}}};
  // The corners of turned run left bottom, left top, right top, right bottom as seen by the
  // picture. Read in that order, these describe a half turn, yet the case expects the picture
  // upright at angle 0.
  ZPQuad reversed{{{150, 150}, {150, 50}, {50, 50}, {50, 150}}};  // upright, corners the other way
  struct Case {
    const char* what;
    uint8_t mode, alignV, alignH;
    int keepOrientation, useOwnQuad, noClip;
    ZPQuad* quad;
    ZPRect box;        // top, left, bottom, right
    double angle;      // of the new image's quad
    bool clipped;
  } cases[] = {
      {"fit, top", 2, 'T', 0, 0, 0, 0, nullptr, {150, 50, 100, 150}, 0, false},
      {"fit, bottom", 2, 'B', 0, 0, 0, 0, nullptr, {100, 50, 50, 150}, 0, false},
      {"fill, centred", 1, 0, 0, 0, 0, 0, nullptr, {150, 0, 50, 200}, 0, true},
      {"fill, unclipped", 1, 0, 'L', 0, 0, 1, nullptr, {150, 50, 50, 250}, 0, false},
      {"stretch", 3, 0, 0, 0, 0, 0, nullptr, {150, 50, 50, 150}, 0, false},
      {"natural, centred", 0, 'T', 0, 0, 0, 0, nullptr, {150, 0, 50, 200}, 0, false},
      {"own quad", 3, 0, 0, 1, 1, 0, nullptr, {150, 50, 50, 150}, 0, false},
      {"turned quad", 3, 0, 0, 1, 0, 0, &turned, {250, 175, 150, 225}, 90, false},
      {"reversed quad", 3, 0, 0, 1, 0, 0, &reversed, {150, 50, 50, 150}, 0, false},
      // On a page turned by 90 degrees the picture turns with it (100 × 200), then fits the frame.
      {"turned page, fit", 2, 0, 0, 0, 0, 0, nullptr, {150, 75, 50, 125}, 90, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's name selects the page, so renaming a case to or from the beginning "turned page"
    // changes what it tests. "turned quad" does not match and runs on the upright page.
    reopen(strncmp(c.what, "turned page", 11) == 0 ? turnedPage : framed);
    ZPPage* page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    ZPVisual* old = firstImage(page);
    ASSERT_NE(old, nullptr);
    ZPRect changed{};
    ZPImageInsert r = replacement(wide, old, c.mode);
    r.alignV = c.alignV;
    r.alignH = c.alignH;
    r.keepOrientation = c.keepOrientation;
    r.useOwnQuad = c.useOwnQuad;
    r.targetQuad = c.quad;
    r.noClip = c.noClip;
    r.changedArea = &changed;
    ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
    ZPVisual* now = r.result;
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(zpPageHasVisual(page, old));
    EXPECT_TRUE(zpPageHasVisual(page, now));
    // The frame is 50 to 150 both ways. Fit scales 200 × 100 by 0.5 to 100 × 50, which 'T' puts at
    // 100 to 150 and 'B' at 50 to 100. Fill keeps scale 1, so 200 points centred on the frame run
    // from 0 to 200, or from 50 to 250 with 'L'. On the turned page 100 × 200 becomes 50 × 100, at
    // 75 to 125.
    EXPECT_NEAR(now->bbox.top, c.box.top, 0.01);
    EXPECT_NEAR(now->bbox.left, c.box.left, 0.01);
    EXPECT_NEAR(now->bbox.bottom, c.box.bottom, 0.01);
    EXPECT_NEAR(now->bbox.right, c.box.right, 0.01);
    EXPECT_NEAR(dvkQuadAngle(&now->quad), c.angle, 0.01);
    // The natural size and the centred fill give the same box here, so only the clipping path
    // tells them apart: fill cuts off what sticks out of the frame, unless noClip is set.
    EXPECT_EQ(zpVisualGetClipPath(now) != nullptr, c.clipped);
    // The area to redraw must cover the old image as well as the new one, with at least 4 points
    // to spare. For the turned quad the new box starts at 175, but the old one started at 50, so
    // the area must reach 46 or less.
    EXPECT_LE(changed.left, std::min(c.box.left, 50.0f) - 4);
    EXPECT_EQ(zpVisualGetImage(now)->width, 200u);
    zpPageRelease(page);
    save("replaced.pdf");
  }
}

// The frame of a replaced image is what its clipping path shows of it: a clip that cuts the image
// narrows the frame, one round the whole page leaves it as the image's box.
TEST_F(ImageInsertPage, ReplacementFrameIsWhatTheClipShows) {
  std::string square = dir.file("square.png");
  makePicture(square, "PNG", 10, 10, "#ff0000");
  struct Case {
    const char* clip;
    ZPRect box;  // top, left, bottom, right
  } cases[] = {
      {"50 50 50 100 re W n", {150, 50, 50, 100}},  // the left half of the image shows
      {"0 0 300 300 re W n", {150, 50, 50, 150}},   // the whole page: the image's own box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    // The clip is set in the outer q and the image drawn in an inner one, so the frame has to come
    // from the clip in force at the image and not from its own q block.
    std::string ops = std::string("q ") + c.clip + " q 100 0 0 100 50 50 cm /Im1 Do Q Q";
    std::string clipped = makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
        "/Resources << /XObject << /Im1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
        "/Length 1 >>\nstream\n\x80\nendstream",
    });
    std::string path = dir.file("clipped.pdf");
    writeFile(path, clipped);
    reopen(path);
    ZPPage* page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    ZPVisual* old = firstImage(page);
    ASSERT_NE(old, nullptr);
    // Stretching fills the frame exactly, so the new image's box is the frame itself. In the first
    // case the square picture becomes 50 wide and 100 high.
    ZPImageInsert r = replacement(square, old, 3);
    ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
    ASSERT_NE(r.result, nullptr);
    EXPECT_NEAR(r.result->bbox.top, c.box.top, 0.01);
    EXPECT_NEAR(r.result->bbox.left, c.box.left, 0.01);
    EXPECT_NEAR(r.result->bbox.bottom, c.box.bottom, 0.01);
    EXPECT_NEAR(r.result->bbox.right, c.box.right, 0.01);
    zpPageRelease(page);
  }
}

// Replaced in its quad, an image's soft mask goes over to a picture without alpha of its own.
TEST_F(ImageInsertPage, ReplacementInTheQuadKeepsTheSoftMask) {
  std::string ops = "q 100 0 0 100 50 50 cm /Im1 Do Q";
  std::string masked = dir.file("masked.pdf");
  writeFile(masked, makePdf({
                        "<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
                        "/Resources << /XObject << /Im1 5 0 R >> >> >>",
                        "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream",
                        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                        "/ColorSpace /DeviceGray /SMask 6 0 R /Length 1 >>\nstream\n\x80\nendstream",
                        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                        "/ColorSpace /DeviceGray /Length 1 >>\nstream\n\x40\nendstream",
                    }));
  std::string plain = dir.file("plain.png");
  makePicture(plain, "PNG", 10, 10, "#ff0000");
  std::string alpha = dir.file("alpha.png");
  makePicture(alpha, "PNG", 10, 10, "rgba(255,0,0,0.5)");
  // The same replacement is run with and without alpha in the new picture. Both results must have
  // a soft mask, and the question is whose it is.
  for (const std::string& picture : {plain, alpha}) {
    SCOPED_TRACE(picture);
    reopen(masked);
    ZPPage* page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    ZPVisual* old = firstImage(page);
    ASSERT_NE(old, nullptr);
    ZPImageInsert r = replacement(picture, old, 3);
    r.keepOrientation = 1;
    r.useOwnQuad = 1;
    ASSERT_EQ(zpImageInsert(&r), 0) << dvkErrorGetMessage();
    ZPStream* smask = zpImageGetSMask(r.result);
    ASSERT_NE(smask, nullptr);
    // The masks are compared by object ID: the same ID as the old image's for the plain picture,
    // and another one for the picture that brings its own alpha. The old visual has left the
    // display list by now but is still read here, before the page is released.
    EXPECT_EQ(zpDictGetID(zpStreamGetDict(smask)) == zpDictGetID(zpStreamGetDict(zpImageGetSMask(old))),
              picture == plain);
    zpPageRelease(page);
    save("masked-out.pdf");
  }
}

TEST_F(ImageInsertPage, ReplacementDataKeepsTheImagesPlace) {
  std::string framed = dir.file("framed.pdf");
  writeFile(framed, framedPdf());
  reopen(framed);
  std::string square = dir.file("square.png");
  makePicture(square, "PNG", 30, 30, "#0000ff");
  std::string wide = dir.file("wide.png");
  makePicture(wide, "PNG", 30, 20, "#0000ff");
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPVisual* old = firstImage(page);
  ASSERT_NE(old, nullptr);
  ZPVisual* now = nullptr;
  dvkErrorClear();
  // The old image has 1 × 1 pixel and the 30 × 30 picture is accepted below, so the sizes need not
  // agree in pixels. What separates the two pictures is their proportions: 30 × 20 does not match
  // the square image.
  EXPECT_EQ(zpImageReplaceData(page, wide.c_str(), old, &now), DVK_ERR_MISMATCH);
  EXPECT_EQ(std::string(dvkErrorGetMessage()), "Image dimensions are not the same");
  // A refused replacement leaves the result pointer untouched and the old image in place.
  EXPECT_EQ(now, nullptr);
  EXPECT_TRUE(zpPageHasVisual(page, old));
  ASSERT_EQ(zpImageReplaceData(page, square.c_str(), old, &now), 0) << dvkErrorGetMessage();
  ASSERT_NE(now, nullptr);
  EXPECT_FALSE(zpPageHasVisual(page, old));
  EXPECT_NEAR(now->bbox.left, 50, 0.01);
  EXPECT_NEAR(now->bbox.top, 150, 0.01);
  EXPECT_EQ(zpVisualGetImage(now)->width, 30u);
  zpPageRelease(page);
  std::string out = save("data.pdf");
  // The middle of the old frame, which was grey, must now show the new picture's blue in the saved
  // file.
  EXPECT_EQ(pixel(out, 100, 100), (std::vector<int>{0, 0, 255}));
}

TEST_F(ImageInsertPage, PictureBecomesAOnePagePdf) {
  std::string png = dir.file("square.png");
  makePicture(png, "PNG", 20, 20, "#ff0000");
  std::string out = dir.file("picture.pdf");
  // The three paths are the picture, the template and the output. The fixture's open document is
  // not involved, so the result has to be opened with reopen before its page can be examined.
  ASSERT_EQ(zpImageFileToPDF(png.c_str(), pdfPath.c_str(), out.c_str()), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  // The crop box is the picture's box, fitted and centred on the template's 200 × 100 page.
  reopen(out);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  EXPECT_NEAR(crop.left, 50, 0.01);
  EXPECT_NEAR(crop.right, 150, 0.01);
  EXPECT_NEAR(crop.bottom, 0, 0.01);
  EXPECT_NEAR(crop.top, 100, 0.01);
  zpPageRelease(page);
  EXPECT_EQ(zpImageFileToPDF(dir.file("missing.png").c_str(), pdfPath.c_str(), out.c_str()), DVK_ERR_OPEN_FAILED);
}

}  // namespace
