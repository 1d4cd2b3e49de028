// tvtool stripes, the page as printing draws it in stripes: a portrait, a landscape and a turned
// page at 72 and 150 dpi (in colour and in grey) agree with pdftoppm in size and pixels; a page
// whose height is no multiple of the stripe count has its rows meet at every stripe border where
// pdftoppm's whole page has them; a page out of range, a file that cannot be read, a bad resolution
// and a page too large to draw fail with a message and leave OUT as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

// The size and kind ("P5" or "P6") in the header of a binary portable anymap; 0 x 0 when it is none.
struct PnmHeader {
  std::string kind;
  int width = 0, height = 0;
};

PnmHeader pnmHeader(const std::string& path) {
  PnmHeader h;
  char kind[3] = {0};
  if (sscanf(readFile(path).c_str(), "%2s %d %d", kind, &h.width, &h.height) == 3) h.kind = kind;
  return h;
}

// Three pages of coloured areas and text as Ghostscript writes them: portrait (240 x 360),
// landscape (360 x 240) and portrait turned a quarter by /Rotate 90. Their sizes are whole pixels
// at 72 and 150 dpi, so that no reader's rounding of the size is judged.
bool threePages(const std::string& path) {
  const std::string page =
      "/pg { /t exch def /y exch def /Helvetica findfont 12 scalefont setfont "
      "1 0 0 setrgbcolor 24 24 96 48 rectfill 0 0.6 0 setrgbcolor 132 144 84 72 rectfill "
      "0 0 1 setrgbcolor 36 120 moveto 180 216 lineto 204 96 lineto closepath fill "
      "0 setgray 24 y moveto t show } def ";
  const std::string ps = page +
                         "<< /PageSize [240 360] >> setpagedevice 300 (Portrait page, stripes) pg showpage "
                         "<< /PageSize [360 240] >> setpagedevice 200 (Landscape page, stripes) pg showpage "
                         "<< /PageSize [240 360] >> setpagedevice [{ThisPage} << /Rotate 90 >> /PUT pdfmark "
                         "300 (Turned page, stripes) pg showpage";
  return ghostscript("-sDEVICE=pdfwrite -dAutoRotatePages=/None", path, ps).status == 0;
}

TEST(TvtoolStripes, PagesAgreeWithPdftoppm) {
  if (!have("gs") || !have("pdftoppm")) GTEST_SKIP() << "ghostscript or pdftoppm is missing";
  TempDir dir;
  const std::string file = dir.file("in.pdf");
  ASSERT_TRUE(threePages(file));
  struct Case {
    int page, dpi;
    bool grey;
    int width, height, stripes;
  } cases[] = {
      {1, 72, false, 240, 360, 2}, {1, 150, false, 500, 750, 3}, {2, 72, false, 360, 240, 2},
      {2, 150, false, 750, 500, 3}, {3, 72, false, 360, 240, 2},  {3, 150, false, 750, 500, 3},
      {1, 150, true, 500, 750, 3},  {3, 150, true, 750, 500, 3},
  };
  for (const Case& c : cases) {
    const std::string name = "p" + std::to_string(c.page) + "-" + std::to_string(c.dpi) + (c.grey ? "-grey" : "");
    SCOPED_TRACE(name);
    const std::string ours = dir.file(name + ".pnm"), peer = dir.file(name + "-peer");
    ToolRun r = tvtool("stripes " + q(file) + " " + std::to_string(c.page) + " " + q(ours) + " --dpi " +
                       std::to_string(c.dpi) + (c.grey ? " --grey" : ""));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("in " + std::to_string(c.stripes) + " stripes"), std::string::npos) << r.out;
    const PnmHeader h = pnmHeader(ours);
    EXPECT_EQ(h.kind, c.grey ? "P5" : "P6");
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    const std::string p = std::to_string(c.page);
    ASSERT_EQ(run("pdftoppm -r " + std::to_string(c.dpi) + " -f " + p + " -l " + p + (c.grey ? " -gray" : "") +
                  " -singlefile -png " + q(file) + " " + q(peer))
                  .status,
              0);
    EXPECT_EQ(rendertest::pngSize(peer + ".png"), std::make_pair(uint32_t(c.width), uint32_t(c.height)));
    // Printing smooths each stripe by averaging a render of twice the size, which draws the edges
    // of text a little softer than a reader does: the bound of smoothed pictures.
    const rendertest::Agreement a = rendertest::compare(ours, peer + ".png");
    EXPECT_TRUE(rendertest::meetsBounds(a, rendertest::kMinPsnrEffects)) << a;
  }
}

// The rows (from the top) of a column of a picture that are dark.
std::vector<int> darkRows(const std::string& picture, int x, int height) {
  std::vector<std::pair<int, int>> points;
  for (int y = 0; y < height; y++) points.emplace_back(x, y);
  std::vector<rendertest::Rgb> column = rendertest::pixelsAt(picture, points);
  std::vector<int> rows;
  for (int y = 0; y < int(column.size()); y++)
    if (column[y][0] < 128) rows.push_back(y);
  return rows;
}

// The runs of consecutive rows, as first and last.
std::vector<std::pair<int, int>> runsOf(const std::vector<int>& rows) {
  std::vector<std::pair<int, int>> runs;
  for (int y : rows) {
    if (!runs.empty() && runs.back().second + 1 == y)
      runs.back().second = y;
    else
      runs.emplace_back(y, y);
  }
  return runs;
}

TEST(TvtoolStripes, RowsMeetAtStripeBordersWhereAWholePagesDo) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is missing";
  TempDir dir;
  // 129.5 points high is 1079 rows at 600 dpi, in 12 stripes of 89 rows and a last of 100. Two
  // black bands a point high cross the borders of stripes 6 and 7 (row 534) and of 11 and 12 (row
  // 979); red fills the page's lower part below them, across the last border.
  const std::string content = "0 g 0 65 300 1 re f 0 11.5 300 1 re f 1 0 0 rg 0 0 300 5 re f";
  const std::string file = dir.file("in.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 129.5] /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                               "\nendstream"}));
  const std::string ours = dir.file("ours.pnm"), peer = dir.file("peer");
  ToolRun r = tvtool("stripes " + q(file) + " 1 " + q(ours) + " --dpi 600");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("2500 x 1079 pixels at 600 dpi in 12 stripes"), std::string::npos) << r.out;
  ASSERT_EQ(run("pdftoppm -r 600 -singlefile -png " + q(file) + " " + q(peer)).status, 0);

  for (int x : {10, 1250, 2490}) {
    SCOPED_TRACE(x);
    const auto mine = runsOf(darkRows(ours, x, 1079)), theirs = runsOf(darkRows(peer + ".png", x, 1079));
    // One unbroken band each, no row of it doubled or lost at the border it crosses.
    ASSERT_EQ(mine.size(), 2u);
    ASSERT_EQ(theirs.size(), 2u);
    const int borders[2] = {534, 979};
    for (int i = 0; i < 2; i++) {
      EXPECT_LE(mine[i].first, borders[i]);
      EXPECT_GE(mine[i].second, borders[i]);
      EXPECT_NEAR(mine[i].first, theirs[i].first, 1);
      EXPECT_NEAR(mine[i].second, theirs[i].second, 1);
    }
  }
  const rendertest::Agreement a = rendertest::compare(ours, peer + ".png");
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

TEST(TvtoolStripes, FailuresSayWhyAndLeaveOutAsItWas) {
  TempDir dir;
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
  writeFile(dir.file("two.pdf"), makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page, page}));
  // Wider than the rasteriser draws at any resolution.
  writeFile(dir.file("wide.pdf"),
            makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 3000000 90] >>"}));
  writeFile(dir.file("text.pdf"), "not a PDF at all\n");
  struct Case {
    const char* file;
    const char* page;
    const char* options;
    int status;
    const char* says;
  } cases[] = {
      {"two.pdf", "3", "", 2, "PAGE '3' is past the last page (2)"},
      {"two.pdf", "0", "", 2, "PAGE '0' is not a page number"},
      {"missing.pdf", "1", "", 1, "error "},
      {"text.pdf", "1", "", 1, "error "},
      {"two.pdf", "1", "--dpi 0", 2, "--dpi '0' is not a resolution"},
      {"two.pdf", "1", "--dpi -72", 2, "--dpi '-72' is not a resolution"},
      {"two.pdf", "1", "--dpi 72.5", 2, "--dpi '72.5' is not a resolution"},
      {"two.pdf", "1", "--dpi abc", 2, "--dpi 'abc' is not a resolution"},
      {"two.pdf", "1", "--dpi 2401", 2, "--dpi '2401' is not a resolution"},
      {"wide.pdf", "1", "", 1, "error 19: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.page + " " + c.options);
    writeFile(dir.file("out.pnm"), "old");
    ToolRun r = tvtool("stripes " + q(dir.file(c.file)) + " " + c.page + " " + q(dir.file("out.pnm")) + " " +
                       c.options);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(readFile(dir.file("out.pnm")), "old");
  }
  // Nothing but OUT was left in the folder.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
  EXPECT_EQ(files, 4u);
}

}  // namespace
