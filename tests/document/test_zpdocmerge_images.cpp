// Picture files joined as pages: a JPEG and a PNG made by Ghostscript at test time go after the
// pages of a PDF, each on a page of its own; qpdf, pdfimages and pdftoppm judge the output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zpdocmerge.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "tool_testutil.h"
#include "content/pictures/zpdocjoin.h"

namespace {

// The lines of pdfimages -list for one page.
std::vector<std::string> imagesOnPage(const std::string& file, int page) {
  ToolRun r = run("pdfimages -list " + q(file));
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    int p = 0;
    // The table opens with a heading and a row of dashes. Neither parses as a number, so just the
    // rows whose first column equals the page are kept.
    if (sscanf(line.c_str(), "%d", &p) == 1 && p == page) lines.push_back(line);
  }
  return lines;
}

// The RGB of the middle pixel of the page's crop box rendered at 20 dpi.
std::vector<int> middlePixel(const std::string& file, int page, const std::string& prefix) {
  std::string n = std::to_string(page);
  // With -singlefile, pdftoppm adds no page number to the name, so the picture is at exactly
  // prefix.ppm.
  run("pdftoppm -cropbox -r 20 -f " + n + " -l " + n + " -singlefile " + q(file) + " " + q(prefix));
  std::string ppm = readFile(prefix + ".ppm");
  int w = 0, h = 0, max = 0, used = 0;
  // %n stores the header's length but does not count as a conversion, so 3 means that width,
  // height and maximum were all read.
  if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return {};
  // One whitespace byte separates the header from the pixels, hence used + 1. For a 165 x 55 image
  // with a 13-byte header, the middle is row 27, column 82: 14 + (27 * 165 + 82) * 3 = 13625.
  size_t at = static_cast<size_t>(used + 1) + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
  // A short file gives an empty vector, which fails the callers' comparisons instead of reading
  // past the end.
  if (at + 3 > ppm.size()) return {};
  // Where char is signed, a full channel would come out as -1 without the cast to uint8_t.
  return {static_cast<uint8_t>(ppm[at]), static_cast<uint8_t>(ppm[at + 1]), static_cast<uint8_t>(ppm[at + 2])};
}

// Makes one input of each kind for the join tests: a PDF page with text, a JPEG, a PNG, and a text
// file that has to be refused.
class JoinPictures : public ::testing::Test {
 protected:
  TempDir dir;
  std::string pdf, jpg, png, text;

  void SetUp() override {
    for (const char* tool : {"gs", "qpdf", "pdfimages", "pdftoppm", "pdftotext"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    pdf = dir.file("a.pdf");
    ASSERT_EQ(ghostscriptPdf(pdf, "<< /PageSize [300 200] >> setpagedevice /Helvetica findfont 20 scalefont "
                                  "setfont 40 100 moveto (Alpha page) show showpage")
                  .status,
              0);
    // A blue 40 × 30 JPEG and a red 60 × 20 PNG.
    jpg = dir.file("x.jpg");
    // At 72 dpi one point is one pixel, so -g sets the exact pixel size that the tests later look
    // for in the pdfimages listing.
    ASSERT_EQ(ghostscript("-sDEVICE=jpeg -r72 -g40x30", jpg, "0 0 1 setrgbcolor clippath fill showpage").status, 0);
    png = dir.file("y.png");
    ASSERT_EQ(ghostscript("-sDEVICE=png16m -r72 -g60x20", png, "1 0 0 setrgbcolor clippath fill showpage").status, 0);
    text = dir.file("notes.txt");
    writeFile(text, "neither a PDF nor a picture\n");
  }
};

TEST_F(JoinPictures, PicturesBecomePagesInOrder) {
  std::string out = dir.file("joined.pdf");
  ToolRun r = tvtool("join -o " + q(out) + " " + q(pdf) + " " + q(jpg) + " " + q(png));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pages: 3"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --show-npages " + q(out)).out, "3\n");
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(run("pdftotext -f 1 -l 1 " + q(out) + " -").out.find("Alpha page"), std::string::npos);

  std::vector<std::string> second = imagesOnPage(out, 2);
  ASSERT_EQ(second.size(), 1u);
  // The columns are width, height, colour space, components, bits per component and encoding;
  // "jpeg" shows that the picture is stored as JPEG data in the PDF.
  EXPECT_NE(second[0].find("   40    30  rgb     3   8  jpeg"), std::string::npos) << second[0];
  std::vector<std::string> third = imagesOnPage(out, 3);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_NE(third[0].find("   60    20  rgb     3   8  image"), std::string::npos) << third[0];
  EXPECT_TRUE(imagesOnPage(out, 1).empty());

  // The page is cropped to the picture, which shows its colour in the middle.
  EXPECT_EQ(middlePixel(out, 3, dir.file("p3")), (std::vector<int>{255, 0, 0}));
  std::vector<int> blue = middlePixel(out, 2, dir.file("p2"));
  ASSERT_EQ(blue.size(), 3u);
  // JPEG is lossy, so the blue is checked against bounds, while the PNG's red must match exactly.
  EXPECT_LT(blue[0], 30);
  EXPECT_LT(blue[1], 30);
  EXPECT_GT(blue[2], 220);
  ToolRun info = run("pdfinfo -f 3 -l 3 -box " + q(out));
  // The 60 x 20 picture is scaled to a width of 594 points, which makes its height 594 * 20 / 60 =
  // 198.
  EXPECT_NE(info.out.find("Page    3 size:  594 x 198 pts"), std::string::npos) << info.out;
}

TEST_F(JoinPictures, APictureFirstStartsANewDocument) {
  std::string out = dir.file("joined.pdf");
  ToolRun r = tvtool("join -o " + q(out) + " " + q(png) + " " + q(pdf));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --show-npages " + q(out)).out, "2\n");
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  ASSERT_EQ(imagesOnPage(out, 1).size(), 1u);
  EXPECT_EQ(middlePixel(out, 1, dir.file("p1")), (std::vector<int>{255, 0, 0}));
  EXPECT_NE(run("pdftotext -f 2 -l 2 " + q(out) + " -").out.find("Alpha page"), std::string::npos);
}

// The page before the picture has a rotation of 90, which the new page must not take over;
// otherwise its size and text direction would appear turned.
TEST_F(JoinPictures, PicturePageAfterATurnedPageIsUpright) {
  std::string turned = dir.file("turned.pdf");
  ASSERT_EQ(run("qpdf --rotate=+90 " + q(pdf) + " " + q(turned)).status, 0);
  std::string out = dir.file("joined.pdf");
  ToolRun r = tvtool("join -o " + q(out) + " " + q(turned) + " " + q(png));
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun info = run("pdfinfo -f 1 -l 2 -box " + q(out));
  EXPECT_NE(info.out.find("Page    1 rot:   90"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Page    2 rot:   0"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Page    2 size:  594 x 198 pts"), std::string::npos) << info.out;
  EXPECT_EQ(middlePixel(out, 2, dir.file("p2")), (std::vector<int>{255, 0, 0}));
}

TEST_F(JoinPictures, FilesThatAreNoPicturesFail) {
  std::string out = dir.file("out.pdf");
  std::string before = readFile(pdf);
  struct Case {
    // In the second case a picture has already been joined when the text file fails, so an error
    // late in the list must leave no output either.
    std::string args;
    int code;
  } cases[] = {
      {"join -o " + q(out) + " " + q(pdf) + " " + q(text), 14},
      {"join -o " + q(out) + " " + q(pdf) + " " + q(png) + " " + q(text), 14},
      {"join -o " + q(out) + " " + q(pdf) + " " + q(dir.file("missing.png")), 5},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    // rfind with position 0 is a test for a prefix, and the colon keeps code 5 from matching a
    // longer number such as 50.
    EXPECT_EQ(r.out.rfind("error " + std::to_string(c.code) + ":", 0), 0u) << c.args << "\n" << r.out;
    EXPECT_FALSE(exists(out)) << c.args;
    ::unlink(out.c_str());
  }
  EXPECT_EQ(readFile(pdf), before);
}

// Calls the library inside the test process instead of through tvtool. The document is closed in
// TearDown, before the members zpd and global are destroyed in that order.
class AppendPicture : public JoinPictures {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  ZPDoc* doc = nullptr;
  void SetUp() override {
    JoinPictures::SetUp();
    // GTEST_SKIP only returns from the base SetUp, so without this check the code would go on to
    // open a PDF that was never made.
    if (IsSkipped()) return;
    ensureStopOperators();
    doc = zpDocOpen(pdf.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when doc is still null.
    if (doc) zpDocClose(doc);
  }
};

TEST_F(AppendPicture, ErrorsAddNoPage) {
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {dir.file("missing.jpg"), DVK_ERR_OPEN_FAILED},
      {text, DVK_ERR_UNEXPECTED_FORMAT},
      {"", DVK_ERR_INVALID_ARG},
  };
  for (const Case& c : cases) {
    // Clearing first makes sure that the code read below was set by this call and not by the case
    // before it.
    dvkErrorClear();
    EXPECT_EQ(zpDocAppendDocument(doc, c.path.c_str(), 0, nullptr), c.code) << c.path;
    EXPECT_EQ(dvkErrorGetCode(), c.code) << c.path;
    // All cases share one document, so a page added by a failing call would show here and in the
    // cases after it.
    EXPECT_EQ(doc->pageCount, 1) << c.path;
  }
  EXPECT_EQ(zpDocAppendDocument(doc, nullptr, 0, nullptr), DVK_ERR_INVALID_ARG);
  // Without a document the call does nothing and reports success, unlike the null path above.
  EXPECT_EQ(zpDocAppendDocument(nullptr, png.c_str(), 0, nullptr), 0);
}

TEST_F(AppendPicture, FirstPutsThePictureOnPageOne) {
  // The third argument, 1, puts the picture on the existing page, so the count stays at 1; with 0,
  // as further down, a page is added.
  ASSERT_EQ(zpDocAppendDocument(doc, png.c_str(), 1, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(doc->pageCount, 1);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  // The 60 × 20 picture fits the 300 × 200 page as 300 × 100, centred, and the page is cropped to it.
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  EXPECT_NEAR(crop.left, 0, 0.01);
  EXPECT_NEAR(crop.right, 300, 0.01);
  // The scale is the smaller of 300 / 60 = 5 and 200 / 20 = 10, which leaves (200 - 100) / 2 = 50
  // points free below and above.
  EXPECT_NEAR(crop.bottom, 50, 0.01);
  EXPECT_NEAR(crop.top, 150, 0.01);
  ZPRect media{};
  zpPageGetMediaBox(page, &media);
  // Just the crop box shrinks to the picture; the media box keeps the full page height.
  EXPECT_NEAR(media.top, 200, 0.01);
  zpPageRelease(page);

  // A second picture goes on a new 594 × 828 page after the first.
  ASSERT_EQ(zpDocAppendDocument(doc, jpg.c_str(), 0, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(doc->pageCount, 2);
  std::string out = dir.file("appended.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  ToolRun info = run("pdfinfo -f 1 -l 2 -box " + q(out));
  EXPECT_NE(info.out.find("Page    2 MediaBox:      0.00     0.00   594.00   828.00"), std::string::npos) << info.out;
  EXPECT_EQ(middlePixel(out, 1, dir.file("p1")), (std::vector<int>{255, 0, 0}));
}

}  // namespace
