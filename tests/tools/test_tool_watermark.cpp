// tvtool watermark and unwatermark against outside readers: a watermark placed on the pages of a
// range shows there and nowhere else, translucent when asked; taken off again, every page draws as
// it did before (pdftoppm) and qpdf finds the files sound. A page whose content cannot be read is
// named with its error and left as it was while the others are done; wrong arguments are usage
// errors that write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/watermark_fixtures.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

using watermarktest::kBrokenContent;
using watermarktest::kOwnContent;
using watermarktest::kSecondContent;

struct ToolWatermark : ::testing::Test {
  TempDir dir;
  std::string mark = dir.file("mark.pdf");
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftotext", "pdftoppm"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    writeFile(mark, watermarktest::markPage());
  }
  std::string text(const std::string& pdf, int page) {
    std::string n = std::to_string(page);
    return run("pdftotext -f " + n + " -l " + n + " " + q(pdf) + " -").out;
  }
  void expectSound(const std::string& pdf) {
    ToolRun check = run("qpdf --check " + q(pdf));
    EXPECT_EQ(check.status, 0) << check.out;
  }
  double differing(const std::string& a, const std::string& b, int page) {
    return differingShare(renderPdftoppm(dir, a, page, "a"), renderPdftoppm(dir, b, page, "b"));
  }
};

// Peak signal-to-noise ratio of two pictures of one size in dB (0 when they cannot be compared).
double psnr(const Raster& a, const Raster& b) {
  if (!a.width || a.width != b.width || a.height != b.height || a.channels != b.channels) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.samples.size(); i++) {
    double d = static_cast<uint8_t>(a.samples[i]) - static_cast<double>(static_cast<uint8_t>(b.samples[i]));
    sum += d * d;
  }
  double mse = sum / static_cast<double>(a.samples.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

// At 50 % the watermark is one transparency group drawn through an ExtGState of ca 0.5, so the
// page's own text shows through it as it does under the same mark laid over the page by qpdf,
// drawn as a transparency group at that opacity.
TEST_F(ToolWatermark, AHalfOpaqueWatermarkIsATransparencyGroupThePageShowsThrough) {
  const std::string box = "[0 0 300 200]";
  std::string in = dir.file("in.pdf");
  writeFile(in, watermarktest::pages({kOwnContent, kSecondContent}));
  const std::string markContent = "0.5 g 10 40 280 60 re f BT /F1 60 Tf 40 55 Td (DRAFT) Tj ET";
  std::string fullMark = dir.file("fullmark.pdf");
  writeFile(fullMark, watermarktest::pages({markContent}, box));
  std::string marked = dir.file("marked.pdf");
  ToolRun r = tvtool("watermark " + q(in) + " " + q(marked) + " " + q(fullMark) + " --opacity 50");
  ASSERT_EQ(r.status, 0) << r.out;
  expectSound(marked);
  std::string json = run("qpdf --json " + q(marked)).out;
  EXPECT_NE(json.find("\"/S\": \"/Transparency\""), std::string::npos);
  std::string qdf = run("qpdf --qdf --object-streams=disable " + q(marked) + " -").out;
  EXPECT_NE(qdf.find("/Group"), std::string::npos);
  EXPECT_NE(qdf.find("/ca 0.5"), std::string::npos);

  // The reference: the same mark as a transparency group form drawn at ca 0.5, laid over by qpdf.
  std::string form = "<< /Type /XObject /Subtype /Form /BBox " + box +
                     " /Group << /Type /Group /S /Transparency >> /Resources << /Font << /F1 << /Type /Font "
                     "/Subtype /Type1 /BaseFont /Helvetica >> >> >> /Length " +
                     std::to_string(markContent.size()) + " >>\nstream\n" + markContent + "\nendstream";
  std::string draw = "/G0 gs /Fm0 Do";
  std::string overlay = dir.file("overlay.pdf");
  writeFile(overlay, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox " + box +
                                  " /Contents 4 0 R /Resources << /XObject << /Fm0 5 0 R >> /ExtGState << /G0 "
                                  "<< /ca 0.5 /CA 0.5 >> >> >> >>",
                              watermarktest::stream(draw), form}));
  std::string reference = dir.file("reference.pdf");
  ASSERT_EQ(run("qpdf " + q(in) + " --overlay " + q(overlay) + " --repeat=1 -- " + q(reference)).status, 0);
  for (int page : {1, 2}) {
    Raster ours = renderPdftoppm(dir, marked, page, "ours");
    EXPECT_GE(psnr(ours, renderPdftoppm(dir, reference, page, "ref")), 30.0) << page;
    // The page's own text is still there under the mark.
    EXPECT_LT(psnr(ours, renderPdftoppm(dir, in, page, "plain")), 30.0) << page;
  }
  EXPECT_NE(text(marked, 1).find("Own text"), std::string::npos);
}

TEST_F(ToolWatermark, AWatermarkOnARangeComesOffAndThePagesDrawAsBefore) {
  std::string in = dir.file("in.pdf");
  writeFile(in, watermarktest::pages({kOwnContent, kSecondContent, kOwnContent}));
  std::string marked = dir.file("marked.pdf");
  ToolRun r = tvtool("watermark " + q(in) + " " + q(marked) + " " + q(mark) + " 1,3 --opacity 40");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("watermarked: 2"), std::string::npos) << r.out;
  expectSound(marked);
  for (int page : {1, 2, 3})
    EXPECT_EQ(text(marked, page).find("DRAFT") != std::string::npos, page != 2) << page;
  EXPECT_NE(run("qpdf --qdf --object-streams=disable " + q(marked) + " -").out.find("/ca 0.4"), std::string::npos);
  EXPECT_GT(differing(in, marked, 1), 0.01);

  std::string out = dir.file("out.pdf");
  r = tvtool("unwatermark " + q(marked) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("page 1: removed 1 ["), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("page 2:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("page 3: removed 1 ["), std::string::npos) << r.out;
  expectSound(out);
  EXPECT_EQ(run("pdftotext " + q(out) + " -").out.find("DRAFT"), std::string::npos);
  for (int page : {1, 2, 3}) EXPECT_EQ(differing(in, out, page), 0.0) << page;

  // A range leaves the other pages' watermarks.
  r = tvtool("unwatermark " + q(marked) + " " + q(out) + " 3");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(text(out, 1).find("DRAFT"), std::string::npos);
  EXPECT_EQ(text(out, 3).find("DRAFT"), std::string::npos);
}

TEST_F(ToolWatermark, APageThatCannotBeReadIsNamedAndLeftAsItWas) {
  std::string in = dir.file("in.pdf");
  writeFile(in, watermarktest::pages({kBrokenContent, kSecondContent}));
  std::string marked = dir.file("marked.pdf");
  ASSERT_EQ(tvtool("watermark " + q(in) + " " + q(marked) + " " + q(mark)).status, 0);
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("unwatermark " + q(marked) + " " + q(out));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("page 1: error "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("page 2: removed 1"), std::string::npos) << r.out;
  expectSound(out);
  EXPECT_EQ(differing(marked, out, 1), 0.0);
  EXPECT_EQ(differing(in, out, 2), 0.0);
}

TEST_F(ToolWatermark, WrongArgumentsAreUsageErrorsAndWriteNothing) {
  std::string in = dir.file("in.pdf");
  writeFile(in, watermarktest::pages({kOwnContent}));
  std::string out = dir.file("out.pdf");
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"watermark " + q(in) + " " + q(out), 2, "missing SOURCE"},
      {"watermark " + q(in) + " " + q(out) + " " + q(mark) + " 0", 2, "RANGE '0'"},
      {"watermark " + q(in) + " " + q(out) + " " + q(mark) + " --page 0", 2, "--page '0'"},
      {"watermark " + q(in) + " " + q(out) + " " + q(mark) + " --opacity 0", 2, "--opacity '0'"},
      {"watermark " + q(in) + " " + q(out) + " " + q(mark) + " --opacity 101", 2, "--opacity '101'"},
      {"watermark " + q(in) + " " + q(out) + " " + q(mark) + " --opacity half", 2, "--opacity 'half'"},
      {"watermark " + q(in) + " " + q(out) + " " + q(mark) + " --page 2", 1, "error "},
      {"watermark " + q(in) + " " + q(out) + " " + q(dir.file("none.pdf")), 1, "error "},
      {"unwatermark " + q(in), 2, "missing OUT"},
      {"unwatermark " + q(in) + " " + q(out) + " 1 2", 2, "unexpected argument"},
      {"unwatermark " + q(dir.file("none.pdf")) + " " + q(out), 1, "error "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun r = tvtool(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out));
  }
}

// A run of a page's own objects drawn as one translucent piece: the black square at 50 % shows
// half-tone over the white page and the blue band alike, the band elsewhere draws as before, and
// objects outside the page's count are a usage of the command that writes nothing.
TEST_F(ToolWatermark, ARunOfThePagesObjectsIsDrawnAsOneTranslucentPiece) {
  const std::string in = dir.file("in.pdf");
  const std::string content = "0 0 1 rg 0 0 300 60 re f 0 g 100 20 100 160 re f";
  writeFile(in, watermarktest::pages({content}, "[0 0 300 200]"));
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("opacity-group " + q(in) + " " + q(out) + " 1 2 2 50");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("grouped: 1 objects as a transparency form"), std::string::npos) << r.out;
  expectSound(out);
  const std::string qdf = run("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
  EXPECT_NE(qdf.find("/S /Transparency"), std::string::npos);
  EXPECT_NE(qdf.find("/ca 0.5"), std::string::npos);
  const Raster before = renderPdftoppm(dir, in, 1, "before"), after = renderPdftoppm(dir, out, 1, "after");
  ASSERT_TRUE(after.width == 300 && after.height == 200 && after.channels == 3);
  auto pixel = [&](const Raster& p, int x, int y) {
    const size_t at = (size_t(y) * p.width + x) * 3;
    return std::to_string(uint8_t(p.samples[at])) + " " + std::to_string(uint8_t(p.samples[at + 1])) + " " +
           std::to_string(uint8_t(p.samples[at + 2]));
  };
  auto near = [](const std::string& got, int r0, int g0, int b0) {
    int c[3] = {};
    return sscanf(got.c_str(), "%d %d %d", &c[0], &c[1], &c[2]) == 3 && std::abs(c[0] - r0) <= 3 &&
           std::abs(c[1] - g0) <= 3 && std::abs(c[2] - b0) <= 3;
  };
  EXPECT_TRUE(near(pixel(after, 150, 80), 128, 128, 128)) << pixel(after, 150, 80);  // over white
  EXPECT_TRUE(near(pixel(after, 150, 170), 0, 0, 128)) << pixel(after, 150, 170);    // over the band
  EXPECT_EQ(pixel(after, 50, 170), pixel(before, 50, 170));                          // the band alone
  EXPECT_EQ(pixel(after, 250, 50), pixel(before, 250, 50));

  const std::string none = dir.file("none.pdf");
  r = tvtool("opacity-group " + q(in) + " " + q(none) + " 1 2 3 50");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("draws 2 objects"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(none));
  EXPECT_NE(tvtool("opacity-group " + q(in) + " " + q(none) + " 1 2 2 150").status, 0);
}
