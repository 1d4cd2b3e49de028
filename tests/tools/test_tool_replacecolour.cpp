// tvtool replace-colour on a hand-written document of two pages: the old colour gives way to the
// new one where it was and only there (qpdf --qdf shows the operators), near colours count, fill
// and stroke are chosen apart, a range keeps other pages as they were, and pdftoppm draws an
// unrelated area unchanged.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

// Page 1: a red box, a blue box, a red line. Page 2: a nearly red box (within 12 of red in each
// byte) and a blue box.
std::string twoPages() {
  const std::string first = "1 0 0 rg 100 500 100 80 re f 0 0 1 rg 300 500 100 80 re f 1 0 0 RG 4 w 100 300 m 400 300 l S";
  const std::string second = "0.96 0.02 0.02 rg 100 500 100 80 re f 0 0 1 rg 300 500 100 80 re f";
  auto stream = [](const std::string& s) {
    return "<< /Length " + std::to_string(s.size()) + " >>\nstream\n" + s + "\nendstream";
  };
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>", stream(first),
                  stream(second)});
}

// How often each text occurs in the file's uncompressed form.
int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

std::array<int, 3> colourAt(const Raster& r, int x, int y) {
  const size_t at = (size_t(792 - y) * r.width + x) * 3;
  if (r.channels != 3 || at + 2 >= r.samples.size()) return {-1, -1, -1};
  return {uint8_t(r.samples[at]), uint8_t(r.samples[at + 1]), uint8_t(r.samples[at + 2])};
}

class ToolReplaceColour : public ::testing::Test {
 protected:
  TempDir dir;
  std::string in = dir.file("in.pdf");
  void SetUp() override {
    if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and pdftoppm are needed";
    writeFile(in, twoPages());
  }
  // The saved file's operators, checked by qpdf first.
  std::string replace(const std::string& args, const std::string& out, const std::string& expectOut) {
    const ToolRun r = tvtool("replace-colour " + q(in) + " " + q(out) + " " + args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(expectOut), std::string::npos) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    return run("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
  }
};

TEST_F(ToolReplaceColour, FillColourChangesOnEveryPageAndOnlyWhereItWas) {
  const std::string out = dir.file("fill.pdf");
  const std::string ops = replace("rgb:1,0,0 rgb:0,1,0 --fill", out, "page 1: 1\npage 2: 1\npages: 2\n");
  // Both red boxes are green; the red line (a stroke) and the blue boxes stay.
  EXPECT_EQ(occurrences(ops, "0 1 0 rg"), 2) << ops;
  EXPECT_EQ(occurrences(ops, "1 0 0 rg"), 0);
  EXPECT_EQ(occurrences(ops, "0.96"), 0);
  EXPECT_EQ(occurrences(ops, "1 0 0 RG"), 1);
  EXPECT_EQ(occurrences(ops, "0 0 1 rg"), 2);
  for (int page : {1, 2}) {
    const Raster r = renderPdftoppm(dir, out, page, "p" + std::to_string(page));
    ASSERT_GT(r.width, 0);
    EXPECT_EQ(colourAt(r, 150, 540), (std::array<int, 3>{0, 255, 0})) << page;
    EXPECT_EQ(colourAt(r, 350, 540), (std::array<int, 3>{0, 0, 255})) << page;
    EXPECT_EQ(colourAt(r, 500, 100), (std::array<int, 3>{255, 255, 255})) << page;
  }
}

TEST_F(ToolReplaceColour, StrokesAndRangesAreChosenApart) {
  struct Case {
    const char* args;
    const char* printed;
    int greenFills, greenStrokes, redFills;
  };
  const Case cases[] = {
      {"rgb:1,0,0 cmyk:0,0,1,0 --stroke", "page 1: 1\npages: 2\nsaved: ", 0, 0, 1},
      {"rgb:1,0,0 rgb:0,1,0 2", "page 2: 1\npages: 2\nsaved: ", 1, 0, 1},
      {"rgb:1,0,0 rgb:0,1,0 1 --paths", "page 1: 2\npages: 2\nsaved: ", 1, 1, 0},
      {"rgb:1,1,0 rgb:0,1,0", "changed: 0", 0, 0, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string out = dir.file("case" + std::to_string(n++) + ".pdf");
    const std::string ops = replace(c.args, out, c.printed);
    EXPECT_EQ(occurrences(ops, "0 1 0 rg"), c.greenFills) << c.args;
    EXPECT_EQ(occurrences(ops, "0 1 0 RG"), c.greenStrokes) << c.args;
    EXPECT_EQ(occurrences(ops, "1 0 0 rg"), c.redFills) << c.args;
  }
  // The CMYK replacement of the stroke is written as CMYK.
  const std::string ops = run("qpdf --qdf --object-streams=disable " + q(dir.file("case0.pdf")) + " -").out;
  EXPECT_EQ(occurrences(ops, "0 0 1 0 K"), 1) << ops;
}

TEST_F(ToolReplaceColour, WrongColoursAreUsageErrors) {
  for (const char* args : {"rgb:1,0 rgb:0,1,0", "rgb:1,0,0 hsv:0,1,0", "rgb:2,0,0 rgb:0,1,0", "gray:x rgb:0,1,0"}) {
    const ToolRun r = tvtool("replace-colour " + q(in) + " " + q(dir.file("x.pdf")) + " " + args);
    EXPECT_EQ(r.status, 2) << args << r.out;
    EXPECT_FALSE(exists(dir.file("x.pdf")));
  }
}

}  // namespace
