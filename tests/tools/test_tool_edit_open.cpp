// tvtool edit-open: opening pages for editing (text lines and galleys built as the editor builds
// them) and saving without a change must change nothing a reader sees. pdftoppm and pdftotext judge
// every page of 30 multi-column files made at test time by pdflatex, ghostscript and LibreOffice
// (tools/edit_open_producers.py); tools/edit_open_compare.py does the judging. Hand-written pages
// hold the constructs of real files that a page written again once moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"
#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

const char kPython[] = "/usr/bin/python3";

ToolRun compare(const std::string& original, const std::string& saved) {
  return run(std::string(kPython) + " " + q(testFile("tools/edit_open_compare.py")) + " " + q(original) + " " +
             q(saved));
}

// A file of one page written by ghostscript from the PostScript; "" when ghostscript failed.
std::string psPage(const TempDir& dir, const std::string& name, const std::string& postscript) {
  std::string out = dir.file(name);
  ToolRun r = ghostscriptPdf(out, postscript);
  return r.status == 0 ? out : "";
}

const char kText[] =
    "/Helvetica findfont 12 scalefont setfont 72 700 moveto (A first line of plain words) show "
    "72 686 moveto (and a second line below it) show showpage";

// The words pdftotext -bbox finds on page n: text with its box.
struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};
std::vector<Word> wordsOf(const TempDir& dir, const std::string& pdf, int n) {
  std::string html = dir.file("bbox.html");
  run("pdftotext -bbox -f " + std::to_string(n) + " -l " + std::to_string(n) + " " + q(pdf) + " " + q(html));
  std::vector<Word> words;
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::string text = readFile(html);
  for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it)
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return words;
}

// The corpus, made once for the suite.
class EditOpenCorpus : public ::testing::Test {
 protected:
  struct File {
    std::string name, path;
    int pages = 0;
  };
  static ToolFiles& folder() { return toolFiles("tools/edit_open_producers.py", "--corpus"); }
  static std::vector<File>& files() {
    static std::vector<File> made;
    if (folder().ran()) return made;
    if (folder().make().status != 0) return made;
    std::istringstream lines(readFile(folder().path("corpus.tsv")));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string kind;
      File f;
      if (fields >> kind >> f.name >> f.pages && kind == "file") {
        f.path = folder().path(f.name + ".pdf");
        made.push_back(f);
      }
    }
    return made;
  }
  static void TearDownTestSuite() { folder().drop(); }
};

}  // namespace

TEST(EditOpenHarness, CompareJudgesPixelsAndText) {
  TempDir dir;
  std::string a = psPage(dir, "a.pdf", kText);
  std::string b = psPage(dir, "b.pdf",
                         "/Helvetica findfont 12 scalefont setfont 72 700 moveto (A first line of other words) show "
                         "72 686 moveto (and a second line below it) show showpage");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  ToolRun same = compare(a, a);
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("page 1: inf dB"), std::string::npos) << same.out;
  ToolRun differ = compare(a, b);
  EXPECT_EQ(differ.status, 1) << differ.out;
  EXPECT_NE(differ.out.find("pdftotext output differs"), std::string::npos) << differ.out;
  EXPECT_NE(differ.out.find("below 40"), std::string::npos) << differ.out;
  EXPECT_EQ(compare(a, dir.file("missing.pdf")).status, 2);
}

// The reference the text judge falls back on: every relative move of the text line matrix (Td, TD,
// T*, ' and ") written as the absolute matrix it gives, so the page draws and reads the same and its
// content holds no relative move.
TEST(EditOpenHarness, AbsoluteTextFormDrawsAndReadsTheSame) {
  TempDir dir;
  const std::string content =
      "BT /F1 12 Tf 2 0 0 2 0 0 Tm 36 350 Td (Scaled line) Tj 0 -9 TD (moved by TD) Tj T* (by T star) Tj "
      "(quoted) ' 1 0.5 (double quoted) \" ET q BT /F1 10 Tf 72 300 Td (second [object]) Tj 0 -14 Td "
      "(with \\) escapes \\() Tj ET Q";
  std::string original = dir.file("relative.pdf");
  writeFile(original, makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 800] /Contents 4 0 R "
                               "/Resources << /Font << /F1 5 0 R >> >> >>",
                               "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                   "\nendstream",
                               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  std::string absolute = dir.file("absolute.pdf");
  ToolRun made = run(std::string(kPython) + " " + q(testFile("tools/pdf_absolute_text.py")) + " " + q(original) +
                     " " + q(absolute));
  ASSERT_EQ(made.status, 0) << made.out;
  ToolRun judged = compare(original, absolute);
  EXPECT_EQ(judged.status, 0) << judged.out;
  EXPECT_NE(judged.out.find("page 1: inf dB"), std::string::npos) << judged.out;
  ToolRun dumped = run("qpdf --qdf --object-streams=disable " + q(absolute) + " -");
  EXPECT_EQ(dumped.out.find(" Td"), std::string::npos) << dumped.out;
  EXPECT_EQ(dumped.out.find("T*"), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("2 0 0 2 72 682 Tm"), std::string::npos) << dumped.out;
}

namespace {

// A page of the content with Helvetica as /F1 and a picture of 16 by 16 grey samples in a checked
// pattern as /Im1.
std::string helveticaPicturePage(const std::string& content) {
  std::string samples;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) samples += (x + y) % 2 ? "1f" : (x * y) % 3 ? "e0" : "80";
  samples += ">";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8 /Filter /ASCIIHexDecode /Length " +
                      std::to_string(samples.size()) + " >>\nstream\n" + samples + "\nendstream"});
}

// Each letter of the text as a string of its own, the next one number thousandths along: [(a)-2(b)...].
std::string spacedTJ(const std::string& text, const std::string& number) {
  std::string tj = "[";
  for (char c : text) tj += std::string("(") + c + ")" + number;
  return tj + "] TJ";
}

}  // namespace

// Constructs of real pages that opening for editing once moved. Each page, opened and saved
// without a change, keeps every word where pdftotext found it (within 0.02 pt) and draws the same
// picture at 72 dpi.
TEST(EditOpenConstructs, EveryWordStaysWhereThePageDrewIt) {
  const std::string line = "Une ligne assez longue pour que les petits ecarts se voient a la fin";
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      // The line takes the header's baseline offset as its rise, not as noise to snap away.
      {"a header set 0.88 pt below the line it ends",
       "BT /F1 14.4 Tf 106 740 Td (Working Papers on Information Systems) Tj /F1 10 Tf 278.471 -0.88 Td "
       "(ISSN 1535-6078) Tj ET"},
      // Letters 0.005 pt closer than their widths: each gap is 0.0005 of the size-1 text space.
      {"a size-1 text state under a scaled matrix with small gaps",
       "BT /F1 1 Tf -0.0025 Tc 10 0 0 10 72 600 Tm " + spacedTJ(line, "-2") + " ET"},
      // The placement is written as it reads, not with the digits of its float (388.100006).
      {"a picture placed by a matrix of one decimal",
       "BT /F1 12 Tf 72 700 Td (Some words above the picture) Tj ET "
       "q 167.2 0 0 185.3 388.1 228.7 cm /Im1 Do Q"},
      // A clip a tenth of a point wider than its picture still cuts the picture's edge pixels.
      {"a picture in a clip that fits it",
       "BT /F1 12 Tf 72 700 Td (Some words above the picture) Tj ET "
       "q 388.1 228.7 167.3 185.3 re W* n q 167.2 0 0 185.3 388.1 228.7 cm /Im1 Do Q Q"},
      // The paragraph's box stands outside the strips: inside the first, it cut the other lines away.
      // Each cm is written again as read: their sum returns to the page's origin a hair from it in
      // a reader's arithmetic, and the lines that start on a pixel's edge start on its other side
      // when the page writes the text at the origin.
      {"a column placed by a chain of translations that returns to the page's origin",
       "q 1 0 0 1 93.9255 581.3979 cm 1 0 0 1 -39.9255 -11.2877 cm 1 0 0 1 -54 -570.1102 cm "
       "BT /F1 8.9664 Tf 54 559.9474 Td (" + line + ") Tj 0 -9.9627 Td (" + line + ") Tj 0 -9.9627 Td (" + line +
           ") Tj 0 -9.9626 Td (" + line + ") Tj ET Q"},
      {"a paragraph whose every line is clipped to a strip of its own",
       "q 60 690 400 14 re W n BT /F1 12 Tf 72 694 Td (The first line of a paragraph that goes on) Tj ET Q "
       "q 60 676 400 14 re W n BT /F1 12 Tf 72 680 Td (over a second line and then a third line) Tj ET Q "
       "q 60 662 400 14 re W n BT /F1 12 Tf 72 666 Td (which ends it with a full stop.) Tj ET Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string original = dir.file("original.pdf"), saved = dir.file("saved.pdf");
    writeFile(original, helveticaPicturePage(c.content));
    ToolRun r = tvtool("edit-open " + q(original) + " " + q(saved));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Word> before = wordsOf(dir, original, 1), after = wordsOf(dir, saved, 1);
    ASSERT_GE(before.size(), 4u);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
      EXPECT_EQ(after[i].text, before[i].text);
      EXPECT_NEAR(after[i].xMin, before[i].xMin, 0.02) << before[i].text;
      EXPECT_NEAR(after[i].xMax, before[i].xMax, 0.02) << before[i].text;
      EXPECT_NEAR(after[i].yMax, before[i].yMax, 0.02) << before[i].text;
    }
    Raster a = renderPdftoppm(dir, original, 1, "a"), b = renderPdftoppm(dir, saved, 1, "b");
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(differingShare(a, b, 48), 0);
  }
}

// A line kerned by whole thousandths at a size of a fraction, as word processors write it: opened
// and saved, its TJ numbers are those whole numbers again (not -3.01 and -0.99 from the float
// places), so that readers sum them to the same glyph places.
TEST(EditOpenConstructs, WholeKerningNumbersAreWrittenAsTheyWere) {
  TempDir dir;
  std::string original = dir.file("original.pdf"), saved = dir.file("saved.pdf");
  std::string tj = "[";
  const char* words[] = {"When", "the", "sweet", "kind", "body", "who", "spends", "her", "days", "there"};
  const int kerns[] = {-4, 5, -3, 5, -10, 5, -3, -1, 1, -3, -5, 7, -8, 1, -5, 7, -10, 1, -8, 9};
  int k = 0;
  for (const char* w : words)
    for (const char* c = w; *c; c++) tj += std::string("(") + *c + ")" + std::to_string(kerns[k++ % 20]);
  tj += "( )-4]";
  writeFile(original, helveticaPicturePage("BT 56.8 724.7 Td /F1 10.5 Tf " + tj + " TJ ET"));
  ToolRun r = tvtool("edit-open " + q(original) + " " + q(saved));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string qdf = run("qpdf --qdf --object-streams=disable " + q(saved) + " -").out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(qdf, m, std::regex(R"(\[[^\]]*\]\s*TJ)"))) << qdf;
  const std::string written = m.str();
  EXPECT_FALSE(std::regex_search(written, std::regex(R"([)>]-?\d+\.\d)"))) << written;
}

// A line kerned by numbers of which several are the same, as read under no character spacing: the
// line is shown with its own moves, and its numbers and spacing are those of the file, not a common
// gap made the line's Tc with the numbers changed around it (readers sum those otherwise).
TEST(EditOpenConstructs, ALineShownWithItsMovesKeepsItsKerningAndSpacing) {
  TempDir dir;
  std::string original = dir.file("original.pdf"), saved = dir.file("saved.pdf");
  const int kerns[] = {-2, 3, -4, -7, 3, 3, 0, 0, -7, 4, -7, 3, -5, 2, 1, 1, 2};
  const std::string text = "Camp Fun and Frolics for the girls who are familiar";
  std::string tj = "[";
  std::vector<int> numbers;
  for (size_t i = 0; i < text.size(); i++) {
    const int k = kerns[i % 17];
    tj += std::string("(") + text[i] + ")" + std::to_string(k);
    if (k && i + 1 < text.size()) numbers.push_back(k);
  }
  tj += "]";
  writeFile(original, helveticaPicturePage("BT 56.8 724.7 Td /F1 10.5 Tf " + tj + " TJ 0 -12.9 Td " + tj +
                                           " TJ 0 -12.9 Td " + tj + " TJ ET"));
  ToolRun r = tvtool("edit-open " + q(original) + " " + q(saved));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string qdf = run("qpdf --qdf --object-streams=disable " + q(saved) + " -").out;
  EXPECT_EQ(qdf.find(" Tc"), std::string::npos) << qdf;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(qdf, m, std::regex(R"(\[\(C\)[^\]]*\]\s*TJ)"))) << qdf;
  std::vector<int> written;
  const std::string first = m.str();
  const std::regex number(R"([)>](-?\d+))");
  for (auto it = std::sregex_iterator(first.begin(), first.end(), number); it != std::sregex_iterator(); ++it)
    written.push_back(std::stoi((*it)[1]));
  EXPECT_EQ(written, numbers) << first;
}

// A chart drawn by a form placed by a matrix, after text and a line the page drew under states of
// their own: opening for editing makes the form's text lines, which change nothing it draws, so
// the form is drawn by its own stream as read, with the text and line state it was read with (the
// page written again leaves a character spacing and a line width in page units in force).
TEST(EditOpenConstructs, AFormPlacedByAMatrixIsDrawnAsRead) {
  auto stream = [](const std::string& dict, const std::string& content) {
    return "<< " + dict + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  };
  const std::string chart = "0.5 g 20 20 360 260 re f 0 g BT /F1 14 Tf 40 240 Td (Nested Tree) Tj 0 -30 Td "
                            "(Exit Guard label) Tj ET 40 40 m 360 200 l S";
  const std::string content =
      "BT /F1 12 Tf 72 720 Td (The first line of a paragraph of plain words that goes on) Tj 0 -14 Td "
      "(and a second line of it with a note) Tj 0 -14 Td (then a third line ends it.) Tj ET "
      "BT /F1 12 Tf 1 0 0 1 300.3 600.5 Tm [(a)-60(b)-60(c)-60(d)] TJ ET "
      "q 2 0 0 2 0 0 cm 1.5 w 36 280 m 150 280 l S Q "
      "q 1 0 0 1 138.0918 452.7684 cm q 0.97 0 0 0.97 0 0 cm q 1 0 0 1 -104.7432 -300.0109 cm /Fm1 Do Q Q Q";
  TempDir dir;
  std::string original = dir.file("original.pdf"), saved = dir.file("saved.pdf");
  writeFile(original, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                               "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm1 6 0 R >> >> >>",
                               stream("", content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                               stream("/Type /XObject /Subtype /Form /BBox [0 0 400 300] "
                                      "/Resources << /Font << /F1 5 0 R >> >>",
                                      chart)}));
  ToolRun r = tvtool("edit-open " + q(original) + " " + q(saved));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string qdf = run("qpdf --qdf --object-streams=disable " + q(saved) + " -").out;
  EXPECT_NE(qdf.find("/Fm1 Do"), std::string::npos) << qdf;
  EXPECT_NE(qdf.find(chart), std::string::npos) << qdf;
  Raster a = renderPdftoppm(dir, original, 1, "a"), b = renderPdftoppm(dir, saved, 1, "b");
  ASSERT_GT(a.width, 0);
  EXPECT_EQ(differingShare(a, b, 48), 0);
}

// A formula kerned by the same number between each of its glyphs, in a font whose glyph boxes are
// so tall that the analysis gives it a box of its own, and the comma right after it in a box of its
// own too (as pdflatex sets "if n > 2," in a math font). The kerning becomes the run's character
// spacing, which applies after its last glyph as well; the hidden mark that ends the formula's box
// stood there, 3.86 pt past the formula, inside the comma, and readers split "2," into two words.
// It stands where the formula ends.
TEST(EditOpenConstructs, TheMarkEndingAKernedRunStandsWhereItsLastGlyphEnds) {
  TempDir dir;
  const std::string original = dir.file("original.pdf"), saved = dir.file("saved.pdf");
  const std::string glyph = "500 0 d0 0 0 400 500 re f";
  std::string widths = "500";
  for (int code = 51; code <= 110; code++) widths += code == 62 || code == 110 ? " 500" : " 0";
  // The formula's glyphs are 5 pt wide at size 10 and kerned 3.86 pt apart: it ends at 342.72.
  const std::string content =
      "BT /F1 10 Tf 72 712 Td (The first line of a paragraph of plain words that goes on) Tj 0 -12 Td "
      "(over a second line of the same paragraph, where if) Tj ET "
      "BT /F2 10 Tf 1 0 0 1 320 700 Tm [(n)-386(>)-386(2)] TJ ET "
      "BT /F1 10 Tf 1 0 0 1 342.72 700 Tm (,) Tj ET "
      "BT /F1 10 Tf 72 688 Td (then a third line ends the paragraph with a stop.) Tj ET";
  writeFile(original,
            makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
                     "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                     "<< /Type /Font /Subtype /Type3 /FontBBox [0 -1500 1000 2500] /FontMatrix [0.001 0 0 0.001 0 0] "
                     "/CharProcs << /n 7 0 R /greater 7 0 R /two 7 0 R >> /Encoding << /Type /Encoding "
                     "/Differences [50 /two 62 /greater 110 /n] >> /FirstChar 50 /LastChar 110 /Widths [" +
                         widths + "] /Resources << >> >>",
                     "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream"}));
  ToolRun r = tvtool("edit-open " + q(original) + " " + q(saved));
  ASSERT_EQ(r.status, 0) << r.out;
  // mutool traces the hidden marks in the editor's control font with their places.
  const std::string trace = runStdout("mutool trace " + q(saved) + " 2>/dev/null").out;
  const std::regex mark(R"re(font="EditControl"[^>]*>\s*<g [^>]*x="([-\d.]+)" y="700")re");
  bool atFormulaEnd = false;
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), mark); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[1]);
    EXPECT_FALSE(x > 342.73 && x < 345.4) << "a mark inside the comma at " << x;
    atFormulaEnd = atFormulaEnd || std::fabs(x - 342.72) < 0.01;
  }
  EXPECT_TRUE(atFormulaEnd) << trace;
}

// A form drawn at half size whose line of text makes opening write its content again, into the page
// or (a transparency group) into a stream of its own drawn in the page's space: the pattern that
// fills its square maps to the form's space, so it needs the form's placement on its Matrix, once.
// Opened again, the page stays as it was.
TEST(EditOpenConstructs, PatternInsideAScaledFormKeepsItsPlacement) {
  auto stream = [](const std::string& dict, const std::string& content) {
    return "<< " + dict + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  };
  const std::string hatching =
      stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
             "/Matrix [1 0 0 1 3 0] /Resources << >>",
             "0 0 0 RG 1.5 w 0 0 m 10 10 l S");
  struct Case {
    const char* name;
    std::string form, pattern;
  } cases[] = {
      {"a tiling pattern of hatching", "", hatching},
      {"a shading pattern", "",
       "<< /Type /Pattern /PatternType 2 /Matrix [1 0 0 1 40 0] /Shading << /ShadingType 2 /ColorSpace "
       "/DeviceRGB /Coords [0 0 500 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 "
       ">> >> >>"},
      {"a tiling pattern in a transparency group", "/Group << /S /Transparency >>", hatching},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string original = dir.file("original.pdf"), once = dir.file("once.pdf"), twice = dir.file("twice.pdf");
    writeFile(original,
              makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                       "/Resources << /XObject << /Fm1 5 0 R >> >> >>",
                       stream("", "q 0.5 0 0 0.5 36 200 cm /Fm1 Do Q"),
                       stream("/Type /XObject /Subtype /Form /BBox [0 0 600 700] " + c.form +
                                  " /Resources << /Font << /F1 6 0 R >> /Pattern << /P1 7 0 R >> >>",
                              "BT /F1 24 Tf 40 620 Td (A chart drawn in a form) Tj ET "
                              "/Pattern cs /P1 scn 40 40 500 500 re f"),
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", c.pattern}));
    ToolRun r = tvtool("edit-open " + q(original) + " " + q(once));
    ASSERT_EQ(r.status, 0) << r.out;
    r = tvtool("edit-open " + q(once) + " " + q(twice));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(once) + " >/dev/null").status, 0);
    Raster before = renderPdftoppm(dir, original, 1, "a");
    ASSERT_GT(before.width, 0);
    EXPECT_EQ(differingShare(before, renderPdftoppm(dir, once, 1, "b")), 0);
    EXPECT_EQ(differingShare(before, renderPdftoppm(dir, twice, 1, "c")), 0);
  }
}

TEST(EditOpen, ArgumentAndFileErrorsAreReportedWithoutWriting) {
  TempDir dir;
  std::string a = psPage(dir, "a.pdf", kText);
  ASSERT_FALSE(a.empty());
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {q(dir.file("none.pdf")) + " " + q(dir.file("out.pdf")), 1, "error"},
      {q(a) + " " + q(dir.file("out.pdf")) + " x-y", 2, "RANGE"},
      {q(a) + " " + q(dir.file("out.pdf")) + " 5", 1, "outside the document"},
      {q(a), 2, "edit-open"},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool("edit-open " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_FALSE(exists(dir.file("out.pdf"))) << c.args;
  }
}

TEST(EditOpen, PageWithoutTextIsSavedAsItWas) {
  TempDir dir;
  std::string a = psPage(dir, "a.pdf", "0 0 1 setrgbcolor 72 72 200 100 rectfill showpage");
  ASSERT_FALSE(a.empty());
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("edit-open " + q(a) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pages: 1\nboxes: 0\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null").status, 0);
  ToolRun judged = compare(a, out);
  EXPECT_EQ(judged.status, 0) << judged.out;
}

// Whatever the build can do, a page of text is either saved so that a reader sees it unchanged, or
// the command names the page and its error and writes nothing.
TEST(EditOpen, TextPageIsSavedFaithfullyOrReportedClearly) {
  TempDir dir;
  std::string a = psPage(dir, "a.pdf", kText);
  ASSERT_FALSE(a.empty());
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("edit-open " + q(a) + " " + q(out));
  if (r.status == 0) {
    ToolRun judged = compare(a, out);
    EXPECT_EQ(judged.status, 0) << judged.out;
  } else {
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("page 1: error [0-9]+: .+"))) << r.out;
    EXPECT_FALSE(exists(out));
  }
}

TEST_F(EditOpenCorpus, EveryPageOfThirtyMultiColumnFilesLooksAndReadsTheSame) {
  const std::vector<File>& corpus = files();
  ASSERT_EQ(corpus.size(), 30u) << "the producers did not make the corpus";
  for (const File& f : corpus) {
    std::string out = folder().path(f.name + "-open.pdf");
    ToolRun r = tvtool("edit-open " + q(f.path) + " " + q(out));
    ASSERT_EQ(r.status, 0) << f.name << "\n" << r.out;
    ToolRun judged = compare(f.path, out);
    EXPECT_EQ(judged.status, 0) << f.name << "\n" << judged.out;
  }
}

// A word processor's line of a Type 0 font, one glyph a block, whose blank after "qui" is drawn
// after the "i" and placed back inside the "u", in a frame that makes analysis take the words by
// their places: opened and saved without a change, the blank is drawn after the "i" again, and
// readers read "qui" and every other word where they were, not "qu" and "i".
TEST(EditOpenConstructs, ABlankDrawnAfterTheWordItIsPlacedInsideStaysAfterIt) {
  TempDir dir;
  std::string original = dir.file("cid.pdf"), saved = dir.file("saved.pdf");
  ToolRun made = run(std::string(kPython) + " " + q(testFile("tools/edit_open_producers.py")) + " --cid-blank " +
                     q(original));
  if (made.status == 77) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;
  ToolRun r = tvtool("edit-open " + q(original) + " " + q(saved));
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<Word> before = wordsOf(dir, original, 1), after = wordsOf(dir, saved, 1);
  ASSERT_GE(before.size(), 10u);
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const Word& w) { return w.text == "qui"; }));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); i++) {
    EXPECT_EQ(after[i].text, before[i].text);
    EXPECT_NEAR(after[i].xMin, before[i].xMin, 0.02) << before[i].text;
    EXPECT_NEAR(after[i].xMax, before[i].xMax, 0.02) << before[i].text;
  }
}

// The leaders become tabs with "." leader stops, and a page opened without a change keeps the dots
// it drew: they end where they did and the page numbers keep their right edge.
TEST(EditOpenToc, LeaderDotsEndWhereTheyDidAndPageNumbersStayRightAligned) {
  TempDir dir;
  std::string toc = dir.file("toc.pdf");
  ASSERT_EQ(run(std::string(kPython) + " " + q(testFile("tools/edit_open_producers.py")) + " --toc " + q(toc)).status, 0);
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("edit-open " + q(toc) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun judged = compare(toc, out);
  EXPECT_EQ(judged.status, 0) << judged.out;
  // The last dot of each leader line, by line (its baseline), before and after.
  auto leaderEnds = [&](const std::string& pdf) {
    std::map<long, double> ends;
    for (const Word& w : wordsOf(dir, pdf, 1))
      if (w.text.find_first_not_of('.') == std::string::npos) {
        long line = std::lround(w.yMax);
        ends[line] = std::max(ends[line], w.xMax);
      }
    return ends;
  };
  std::map<long, double> before = leaderEnds(toc), after = leaderEnds(out);
  ASSERT_GE(before.size(), 8u);
  ASSERT_EQ(after.size(), before.size());
  for (auto b = before.begin(), a = after.begin(); b != before.end(); ++b, ++a)
    EXPECT_NEAR(a->second, b->second, 1.0) << "line at " << b->first;
  // Page numbers: the numbers alone on the right keep one right edge.
  double right = -1;
  for (const Word& w : wordsOf(dir, out, 1)) {
    if (w.xMin < 400 || w.text.find_first_not_of("0123456789") != std::string::npos) continue;
    if (right < 0) right = w.xMax;
    EXPECT_NEAR(w.xMax, right, 1.0) << w.text;
  }
  EXPECT_GT(right, 0);
}

TEST(EditOpenStored, SaveReopenSaveKeepsLayoutDataAndContentAndAChangedDateRebuilds) {
  TempDir dir;
  std::string a = psPage(dir, "a.pdf", kText);
  ASSERT_FALSE(a.empty());
  std::string b = dir.file("b.pdf"), c = dir.file("c.pdf");
  ASSERT_EQ(tvtool("edit-open " + q(a) + " " + q(b)).status, 0);
  ASSERT_EQ(tvtool("edit-open " + q(b) + " " + q(c)).status, 0);
  // Each file's objects as they hang from its trailer, the dates of the save and its change log
  // (which gains this editing period's record) aside.
  auto tree = [&](const std::string& pdf) {
    ToolRun r = runStdout(std::string(kPython) + " " + q(testFile("tools/pdf_tree.py")) + " " + q(pdf) +
                    " --skip ModDate --skip LastModified --skip Changes");
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  };
  std::string saved = tree(b);
  EXPECT_NE(saved.find("/Galley"), std::string::npos) << "no layout data was stored";
  EXPECT_EQ(saved, tree(c));
  // A paragraph attribute the save stored is taken back as it was stored, not found again.
  std::string qdf = dir.file("b.qdf"), centred = dir.file("centred.pdf"), again = dir.file("again.pdf");
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(b) + " " + q(qdf)).status, 0);
  std::string text = readFile(qdf);
  const std::string start = "/TextAlign /Start";
  size_t at = text.find(start);
  ASSERT_NE(at, std::string::npos) << "no paragraph attributes were stored";
  writeFile(qdf, text.replace(at, start.size(), "/TextAlign /Center"));
  ASSERT_EQ(run("fix-qdf " + q(qdf) + " > " + q(centred)).status, 0);
  ASSERT_EQ(tvtool("edit-open " + q(centred) + " " + q(again)).status, 0);
  EXPECT_NE(tree(again).find("\"/TextAlign\": \"/Center\""), std::string::npos);
  // A date changed by another program: the stored layout data is no longer trusted.
  ASSERT_TRUE(have("exiftool")) << "exiftool (libimage-exiftool-perl) is not installed";
  ASSERT_EQ(run("exiftool -q -overwrite_original -ModifyDate='2001:02:03 04:05:06' " + q(b)).status, 0);
  ToolRun r = tvtool("edit-open " + q(b) + " " + q(c));
  ASSERT_EQ(r.status, 0) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("boxes: ([0-9]+)"))) << r.out;
  EXPECT_GT(std::stoi(m[1]), 0) << "the galleys were not rebuilt by detection";
  ToolRun judged = compare(a, c);
  EXPECT_EQ(judged.status, 0) << judged.out;
}

namespace {

// A one-page file of Helvetica (not embedded) with the given content and more objects (from 6 on,
// after the catalog, pages, page, font and content); catalogExtras and resourceExtras go into the
// catalog and the page's resources.
std::string helveticaPage(const std::string& content, const std::string& catalogExtras = "",
                          const std::string& pageExtras = "", const std::string& resourceExtras = "",
                          const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtras + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageExtras +
          " /Resources << /Font << /F1 4 0 R >> " + resourceExtras + " >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  objects.insert(objects.end(), more.begin(), more.end());
  return makePdf(objects);
}

std::string line(int y, const std::string& text, double x = 72) {
  std::ostringstream s;
  s << "BT /F1 12 Tf 1 0 0 1 " << x << " " << y << " Tm (" << text << ") Tj ET ";
  return s.str();
}

// The marked-content operators of a file's content in order, each with its MCID or ActualText.
std::vector<std::string> marksOf(const std::string& pdf) {
  std::string text = run("qpdf --qdf --object-streams=disable " + q(pdf) + " -").out;
  std::vector<std::string> marks;
  std::regex mark(R"re((/MCID [0-9]+|/ActualText *\([^)]*\)|/OC /[A-Za-z0-9]+ *BDC|\bEMC\b))re");
  for (std::sregex_iterator it(text.begin(), text.end(), mark), end; it != end; ++it) {
    std::string m = std::regex_replace((*it)[1].str(), std::regex(" +"), " ");
    marks.push_back(m);
  }
  return marks;
}

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += s + "\n";
  return out;
}

}  // namespace

// Paragraphs of one box, each in its own tagged span (the structure tree refers to each MCID), the
// first beginning with an ActualText span and the last in a layer: opening the page for editing,
// and typing into its last line, keep every span around the text it held (an ActualText span
// around the whole box would make readers read the box as its two letters).
TEST(EditOpenMarks, TaggedSpansActualTextAndLayersStayAroundTheirText) {
  TempDir dir;
  const std::string content =
      "/P <</MCID 0>> BDC /Span <</ActualText (fi)>> BDC " + line(700, "fi") + "EMC " +
      line(700, "nally the first paragraph starts here", 78.67) + line(686, "and goes on to a second line.") +
      "EMC\n/P <</MCID 1>> BDC " + line(672, "Then a second paragraph comes") +
      line(658, "with two lines of its own text.") + "EMC\n/OC /L1 BDC /P <</MCID 2>> BDC " +
      line(644, "A layer holds this third paragraph") + line(630, "over two lines as well.") + "EMC EMC\n";
  std::string a = dir.file("a.pdf");
  writeFile(a, helveticaPage(content,
                             "/MarkInfo << /Marked true >> /StructTreeRoot 6 0 R /OCProperties << /OCGs [10 0 R] "
                             "/D << /Order [10 0 R] >> >>",
                             "/StructParents 0", "/Properties << /L1 10 0 R >>",
                             {"<< /Type /StructTreeRoot /K [7 0 R] /ParentTree 11 0 R /ParentTreeNextKey 1 >>",
                              "<< /Type /StructElem /S /Document /P 6 0 R /K [8 0 R 9 0 R 12 0 R] >>",
                              "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 0 >>",
                              "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 1 >>",
                              "<< /Type /OCG /Name (Layer) >>", "<< /Nums [0 [8 0 R 9 0 R 12 0 R]] >>",
                              "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 2 >>"}));
  const std::vector<std::string> marks = marksOf(a);
  ASSERT_EQ(marks.size(), 10u) << join(marks);
  const std::vector<std::string> lines = pdfPageTexts(a);
  ASSERT_EQ(lines.size(), 1u);
  struct Case {
    const char* name;
    std::string args;
    const char* typed;
  } cases[] = {
      {"edit-open", "edit-open " + q(a) + " " + q(dir.file("open.pdf")), nullptr},
      {"type", "type " + q(a) + " " + q(dir.file("type.pdf")) + " 1 --at 260,632 --text ' Zq'", " Zq"},
  };
  for (const Case& c : cases) {
    std::string out = dir.file(std::string(c.typed ? "type" : "open") + ".pdf");
    ToolRun r = tvtool(c.args);
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null").status, 0) << c.name;
    EXPECT_EQ(join(marksOf(out)), join(marks)) << c.name;
    EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + q(out) + " -").out.find("/StructDef"), std::string::npos)
        << c.name << ": the reader's link to the structure element was written";
    std::string expected = lines[0];
    if (c.typed) expected.replace(expected.find("as well."), 8, std::string("as well.") + c.typed);
    std::vector<std::string> saved = pdfPageTexts(out);
    ASSERT_EQ(saved.size(), 1u) << c.name;
    EXPECT_EQ(saved[0], expected) << c.name;
    if (!c.typed) {
      ToolRun judged = compare(a, out);
      EXPECT_EQ(judged.status, 0) << judged.out;
    }
  }
}

// Many boxes on a page, each paragraph of each box in a marked-content span of its own, so that
// every box is drawn in stretches: opening the page for editing keeps every span around its own
// paragraph's text, however many boxes there are (the writer once lost the stretches of some of
// them, writing their text into the first span and leaving the others empty).
TEST(EditOpenMarks, EveryBoxDrawnInStretchesKeepsItsTextInItsSpans) {
  TempDir dir;
  struct Case {
    int boxes, paragraphs;
  } cases[] = {{4, 4}, {9, 4}, {12, 2}};
  for (const Case& c : cases) {
    std::ostringstream content;
    int mcid = 0;
    for (int b = 0; b < c.boxes; b++) {
      const int x = 40 + (b % 3) * 190, y = 760 - (b / 3) * (c.paragraphs * 30 + 30);
      for (int p = 0; p < c.paragraphs; p++) {
        content << "/P <</MCID " << mcid++ << ">> BDC\n";
        for (int l = 0; l < 2; l++)
          content << "BT /F1 8 Tf 1 0 0 1 " << x << " " << y - p * 30 - l * 11 << " Tm (Box " << b << " para " << p
                  << " line " << l << " words) Tj ET\n";
        content << "EMC\n";
      }
    }
    const std::string name = std::to_string(c.boxes) + "x" + std::to_string(c.paragraphs);
    const std::string a = dir.file(name + ".pdf"), out = dir.file(name + "-open.pdf");
    writeFile(a, helveticaPage(content.str()));
    ToolRun r = tvtool("edit-open " + q(a) + " " + q(out));
    ASSERT_EQ(r.status, 0) << name << "\n" << r.out;
    EXPECT_EQ(join(marksOf(out)), join(marksOf(a))) << name;
    const std::string written = run("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
    std::string empty;
    int spans = 0;
    std::regex span(R"re(/MCID ([0-9]+) *>>\s*BDC([\s\S]*?)\bEMC\b)re");
    for (std::sregex_iterator it(written.begin(), written.end(), span), end; it != end; ++it, spans++)
      if (!std::regex_search((*it)[2].str(), std::regex(R"(T[jJ])"))) empty += " " + (*it)[1].str();
    EXPECT_EQ(spans, mcid) << name;
    EXPECT_EQ(empty, "") << name << ": spans written without their text";
    ToolRun judged = compare(a, out);
    EXPECT_EQ(judged.status, 0) << name << "\n" << judged.out;
  }
}

// A paragraph whose lines stand each on a white box drawn just before it (the box shorter than the
// line), in a font the file does not embed: its text stays above the boxes when the page is
// opened for editing, and when it is typed into.
TEST(EditOpenMarks, TextStaysAboveTheBoxesDrawnUnderEachLine) {
  TempDir dir;
  const char* texts[] = {"A first line of the paragraph runs here", "and a second line of it follows on",
                         "and a third line goes on with it", "and a fourth line ends the paragraph."};
  std::string content;
  for (int i = 0; i < 4; i++) {
    int y = 700 - 14 * i;
    content += "1 1 1 rg 72 " + std::to_string(y - 2) + " 220 11 re f 0 g " + line(y, texts[i]) + "\n";
  }
  std::string a = dir.file("a.pdf"), open = dir.file("open.pdf"), typed = dir.file("typed.pdf");
  writeFile(a, helveticaPage(content));
  ToolRun r = tvtool("edit-open " + q(a) + " " + q(open));
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun judged = compare(a, open);
  EXPECT_EQ(judged.status, 0) << judged.out;
  // Typed at the end of the last line (a click within the paragraph's box): the lines above are
  // unchanged, in text and in pixels.
  r = tvtool("type " + q(a) + " " + q(typed) + " 1 --at 268.5,660 --text ' Zq'");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> before = pdfPageTexts(a), after = pdfPageTexts(typed);
  ASSERT_EQ(after.size(), 1u);
  // The typed word may wrap onto a line of its own.
  auto words = [](std::string text) { return std::regex_replace(text, std::regex("\\s+"), " "); };
  EXPECT_EQ(words(after[0]), words(before[0]) + " Zq");
  std::string pa = dir.file("pa"), pb = dir.file("pb");
  ASSERT_EQ(run("pdftoppm -r 72 -gray -x 0 -y 0 -W 612 -H 125 " + q(a) + " " + q(pa)).status, 0);
  ASSERT_EQ(run("pdftoppm -r 72 -gray -x 0 -y 0 -W 612 -H 125 " + q(typed) + " " + q(pb)).status, 0);
  EXPECT_TRUE(readFile(pa + "-1.pgm") == readFile(pb + "-1.pgm")) << "the lines above the edit changed";
}
