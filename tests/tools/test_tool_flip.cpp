// tvtool flip: a page of text, a line, a filled square and a picture whose left half is black,
// mirrored: pdftotext -bbox finds the words at their mirrored place and still readable, pdftoppm
// finds the line and the square mirrored and the picture moved with its black half still on the
// left; flipping twice gives the page back as pdftoppm draws it; qpdf --check passes.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "edit/reportlab_testutil.h"
#include "tool_testutil.h"

namespace {

// Page 600 x 800: a line from x 10 to 110 at y 600, a black square [100 100 200 200], a 100 x 100
// picture at [300 300 400 400] black on its left half, and a line of text at x 72, y 700.
const char* kBody =
    "from PIL import Image\n"
    "im = Image.new('L', (20, 20), 255)\n"
    "for x in range(10):\n"
    "    for y in range(20): im.putpixel((x, y), 0)\n"
    "from reportlab.lib.utils import ImageReader\n"
    "c.setPageSize((600, 800))\n"
    "c.setLineWidth(4); c.line(10, 600, 110, 600)\n"
    "c.rect(100, 100, 100, 100, fill=1, stroke=0)\n"
    "c.drawImage(ImageReader(im), 300, 300, 100, 100)\n"
    "c.setFont('Helvetica', 12); c.drawString(72, 700, 'Readable text stays readable')\n";

// The grey value at (x, y) of the page in points (from the bottom left) of a 600 x 800 pgm drawn at
// 72 dpi; -1 outside.
int grey(const std::string& pgm, int x, int y) {
  std::smatch m;
  if (!std::regex_search(pgm, m, std::regex("^P5\\s+(\\d+)\\s+(\\d+)\\s+255\\s"))) return -1;
  const int w = std::stoi(m[1]), h = std::stoi(m[2]);
  const size_t header = size_t(m[0].length());
  const int row = h - 1 - y;
  if (x < 0 || x >= w || row < 0 || row >= h) return -1;
  return static_cast<unsigned char>(pgm[header + size_t(row) * size_t(w) + size_t(x)]);
}

std::string draw(const TempDir& dir, const std::string& file, const std::string& name) {
  const std::string root = dir.file(name);
  if (run("pdftoppm -q -r 72 -gray -singlefile " + q(file) + " " + q(root)).status != 0) return "";
  return readFile(root + ".pgm");
}

TEST(ToolFlip, MirrorsDrawingsMovesTextAndPicturesAndTwiceGivesThePageBack) {
  TempDir dir;
  const std::string in = reportlabtest::pdf(dir, "page.pdf", kBody);
  ASSERT_FALSE(in.empty()) << "reportlab did not make the page";
  const std::string once = dir.file("once.pdf"), twice = dir.file("twice.pdf");
  ToolRun r = tvtool("flip " + q(in) + " " + q(once) + " 1 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  r = tvtool("flip " + q(once) + " " + q(twice) + " 1 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(once) + " >/dev/null 2>&1").status, 0);

  const std::string before = draw(dir, in, "before"), after = draw(dir, once, "after");
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  struct Probe {
    int x, y;
    bool darkBefore, darkAfter;
  } probes[] = {
      {60, 600, true, false}, {540, 600, false, true},    // the line 10..110 runs 490..590
      {150, 150, true, false}, {450, 150, false, true},   // the square [100 200] is at [400 500]
      {320, 350, true, false}, {220, 350, false, true},   // the picture's black half stays on its left:
      {380, 350, false, false}, {280, 350, false, false}, // [300 400] goes to [200 300]
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(grey(before, p.x, p.y) < 128, p.darkBefore);
    EXPECT_EQ(grey(after, p.x, p.y) < 128, p.darkAfter);
  }
  // The words read as before, at their mirrored place (their box ends at 600 - 72).
  ToolRun words = runStdout("pdftotext -q -bbox " + q(once) + " - 2>/dev/null");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(words.out, m, std::regex(R"re(xMax="([0-9.]+)"[^>]*>readable</word>)re"))) << words.out;
  EXPECT_NEAR(std::stod(m[1]), 528, 2);
  EXPECT_NE(pdfPageTexts(once)[0].find("Readable text stays readable"), std::string::npos);

  EXPECT_TRUE(draw(dir, twice, "twice") == before) << "flipped twice, the page draws differently";
}

TEST(ToolFlip, APageThatIsNotThereIsAUsageError) {
  TempDir dir;
  const std::string in = reportlabtest::pdf(dir, "page.pdf", "c.drawString(72, 700, 'x')\n");
  ASSERT_FALSE(in.empty());
  EXPECT_EQ(tvtool("flip " + q(in) + " " + q(dir.file("o.pdf")) + " 2 2>&1").status, 2);
  EXPECT_EQ(tvtool("flip " + q(in) + " " + q(dir.file("o.pdf")) + " 0 2>&1").status, 2);
}

}  // namespace
