// tvtool type on paragraphs that reportlab sets at test time with leadings that are no multiple of
// 1.2 of the size: a character typed at the end of a paragraph's last line, where nothing rewraps,
// leaves every line's baseline where the page had it (pdftotext -bbox), the file sound (qpdf
// --check), and a paragraph further down drawn as before (pdftoppm); a centred paragraph stays
// centred. Lines placed by relative moves whose sums are no exact number draw as before, to the
// pixel, in pdftoppm and mutool after typing into another paragraph.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "edit/reportlab_testutil.h"
#include "pdf_bytes_testutil.h"
#include "pdftotext_words_testutil.h"
#include "raster_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Nine lines set as the page's author broke them; the last is short, so a typed character fits.
const char* const kLines[] = {
    "The quick brown fox jumps over the lazy dog and keeps on",
    "running through the field until the evening comes along at",
    "last, when the light fades and the stars begin to shine over",
    "the quiet hills that lie beyond the river and the old mill",
    "where the miller used to grind the corn for all the village",
    "people who came from far away to buy his flour and his bread",
    "every morning before the sun rose above the eastern woods and",
    "the birds began to sing their songs of joy to the new day that",
    "was coming over the land.",
};
constexpr int kLineCount = sizeof(kLines) / sizeof(kLines[0]);
constexpr double kTop = 700;  // baseline of the first line, points from the bottom

struct Case {
  const char* font;  // reportlab's name; "LibSerif" is Liberation Serif, a TrueType font
  double size, leading;
};

// The reportlab script of a page holding the paragraph in font at size with leading, and one line
// of another paragraph far below it.
std::string pageScript(const Case& c) {
  std::string s =
      "from reportlab.pdfbase import pdfmetrics\nfrom reportlab.pdfbase.ttfonts import TTFont\n"
      "pdfmetrics.registerFont(TTFont('LibSerif', "
      "'/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf'))\n";
  s += "t = c.beginText(72, " + std::to_string(kTop) + ")\n";
  s += "t.setFont('" + std::string(c.font) + "', " + std::to_string(c.size) + ", " + std::to_string(c.leading) + ")\n";
  for (const char* line : kLines) s += "t.textLine('" + std::string(line) + "')\n";
  s += "c.drawText(t)\nc.setFont('Helvetica', 10)\n"
       "c.drawString(72, 200, 'Another paragraph far away from the first one stays put.')\n";
  return s;
}

// The yMin of each line of the page (words whose yMin lies within half a point of the line's
// first word), from the top.
std::vector<double> lineTops(const std::string& pdf) {
  std::vector<double> tops;
  for (const pdftotextwords::Word& w : pdftotextwords::read(pdf))
    if (tops.empty() || std::fabs(w.yMin - tops.back()) > 0.5) tops.push_back(w.yMin);
  return tops;
}

// The area around the lower paragraph (page y 180 to 230 from the bottom), drawn by pdftoppm.
Raster lowerArea(const TempDir& dir, const std::string& pdf, const std::string& name) {
  const std::string base = dir.file(name);
  run("pdftoppm -q -r 72 -x 0 -y 562 -W 612 -H 50 -singlefile " + q(pdf) + " " + q(base));
  return readPnm(base + ".ppm");
}

TEST(ToolTypeBaselines, TypingAtTheEndOfALastLineMovesNoBaseline) {
  // Leadings that are 1.15, 1.245, 1.235, 1.167 and 1.237 times the size, round and not round,
  // in two standard fonts and a TrueType one.
  const Case cases[] = {
      {"Times-Roman", 12, 13.8}, {"Helvetica", 11, 13.7}, {"LibSerif", 10, 12.35},
      {"Times-Roman", 12, 14},   {"Helvetica", 9, 11.13},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string label = std::string(c.font) + " " + std::to_string(c.size) + "/" + std::to_string(c.leading);
    SCOPED_TRACE(label);
    const std::string in = reportlabtest::pdf(dir, "in.pdf", pageScript(c));
    if (in.empty()) GTEST_SKIP() << "reportlab or Liberation Serif is not installed";
    const std::string out = dir.file("out.pdf");
    const double lastBaseline = kTop - (kLineCount - 1) * c.leading;
    // A click just after the last word, as a user puts the caret there.
    double end = 0;
    for (const pdftotextwords::Word& w : pdftotextwords::read(in, {1}))
      if (w.text == "land.") end = w.xMax + 1;
    ASSERT_GT(end, 0);
    ToolRun r = tvtool("type " + q(in) + " " + q(out) + " 1 --at " + std::to_string(end) + "," +
                       std::to_string(lastBaseline + c.size * 0.3) + " --text X");
    ASSERT_EQ(r.status, 0) << r.out;

    const std::vector<double> before = lineTops(in), after = lineTops(out);
    ASSERT_EQ(before.size(), size_t(kLineCount + 1));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) EXPECT_NEAR(after[i], before[i], 0.01) << "line " << i;
    EXPECT_NE(runStdout("pdftotext -q " + q(out) + " - 2>/dev/null").out.find("land.X"), std::string::npos);

    EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
    const Raster was = lowerArea(dir, in, "was"), is = lowerArea(dir, out, "is");
    ASSERT_GT(was.width, 0);
    EXPECT_EQ(differingShare(was, is), 0.0);
  }
}

// A centred paragraph keeps its alignment when it is read for editing: a character typed at the end
// of its last line leaves that line centred where it stood, not moved to the paragraph's left edge.
TEST(ToolTypeBaselines, TypingIntoACentredParagraphLeavesItCentred) {
  const std::string script =
      "c.setFont('Times-Roman', 12)\n"
      "y = 700\n"
      "for l in ['A centred line of words set here', 'and a second one a little longer too', 'then the last']:\n"
      "    c.drawCentredString(306, y, l)\n"
      "    y -= 14.4\n";
  TempDir dir;
  const std::string in = reportlabtest::pdf(dir, "centred.pdf", script);
  if (in.empty()) GTEST_SKIP() << "reportlab is not installed";
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("type " + q(in) + " " + q(out) + " 1 --at 345,674 --text X");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto centreOf = [](const std::string& pdf, const std::string& first, const std::string& last) {
    double left = -1, right = -1;
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf)) {
      if (w.text == first) left = w.xMin;
      if (w.text == last) right = w.xMax;
    }
    return left >= 0 && right >= 0 ? (left + right) / 2 : -1.0;
  };
  EXPECT_NEAR(centreOf(out, "then", "lastX"), 306, 0.5);
  EXPECT_NEAR(centreOf(out, "and", "too"), centreOf(in, "and", "too"), 0.01);
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
}

// A page of two paragraphs in one text object whose lines go back to the margin by Td moves that
// undo a move along the line: 54 + 20.1 - 20.1 is a hair under 54 in poppler's arithmetic, so a
// line written again at 54 puts its first glyph in another subpixel cell. Typing into the first
// paragraph leaves the second drawn as before by pdftoppm and by mutool.
TEST(ToolTypeBaselines, LinesPlacedByRelativeMovesDrawAsBeforeAfterTypingElsewhere) {
  const std::string content =
      "BT /F1 10 Tf\n"
      "54 700 Td (The) Tj 20.1 0 Td (first paragraph has words on its first line) Tj\n"
      "-20.1 -12 Td (and its second line is here too) Tj\n"
      "0 -12 Td (and a third line ends it.) Tj\n"
      "0 -36 Td (The) Tj 20.1 0 Td (other paragraph starts on this line) Tj\n"
      "-20.1 -12 Td (with a second line of text under it) Tj\n"
      "0 -12 Td (and its third line ends.) Tj\n"
      "ET";
  TempDir dir;
  const std::string in = dir.file("moves.pdf"), out = dir.file("out.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                         "/Resources << /Font << /F1 5 0 R >> >> >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
  double end = 0;
  for (const pdftotextwords::Word& w : pdftotextwords::read(in, {1}))
    if (w.text == "it.") end = w.xMax + 1;
  ASSERT_GT(end, 0);
  ToolRun r = tvtool("type " + q(in) + " " + q(out) + " 1 --at " + std::to_string(end) + ",679 --text \" Zq\"");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(runStdout("pdftotext -q " + q(out) + " - 2>/dev/null").out.find("it. Zq"), std::string::npos);
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);

  // The second paragraph's lines (baselines 640 to 616), as each reader draws them.
  const auto area = [&](const std::string& pdf, const std::string& name, bool mutool) {
    const std::string base = dir.file(name);
    if (mutool) {
      run("mutool draw -q -r 72 -o " + q(base + ".ppm") + " " + q(pdf) + " 1");
    } else {
      run("pdftoppm -q -r 72 -singlefile " + q(pdf) + " " + q(base));
    }
    Raster page = readPnm(base + ".ppm");
    const int top = 140, height = 44;
    Raster cut = page;
    if (page.height < top + height) return Raster{};
    const size_t row = size_t(page.width) * page.channels;
    cut.height = height;
    cut.samples.assign(page.samples.begin() + top * row, page.samples.begin() + (top + height) * row);
    return cut;
  };
  for (bool mutool : {false, true}) {
    if (mutool && !have("mutool")) continue;
    SCOPED_TRACE(mutool ? "mutool" : "pdftoppm");
    const Raster was = area(in, "was", mutool), is = area(out, "is", mutool);
    ASSERT_GT(was.width, 0);
    EXPECT_EQ(differingShare(was, is), 0.0);
  }
}

}  // namespace
