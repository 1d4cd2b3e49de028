// tvtool embed-fonts and pdfa-fonts on a reportlab file whose standard fonts and CJK font are not
// embedded: pdffonts, qpdf, pdftotext and pdftoppm judge the output.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "render/render_testutil.h"
#include "tool_testutil.h"
#include "tools/text_fixtures.h"

namespace {

// Builds one small PDF with reportlab, runs both font-embedding commands of tvtool on it and lets
// outside PDF tools judge the results. The suite setup does the producing and embedding once, and
// the tests read the shared paths and stored results. A conversion is not judged where it runs:
// the test concerned asserts its status first, before it looks at the output file. When a needed
// tool or the input file is absent, every test is skipped instead of failing.
const char kProducer[] = R"(
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
pdfmetrics.registerFont(UnicodeCIDFont('HeiseiMin-W3'))
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
y = 260
for name in ['Helvetica', 'Times-Roman', 'Courier', 'Helvetica-Bold']:
    c.setFont(name, 18)
    c.drawString(20, y, 'Quick %s fox: 123 (AVAWAY)' % name)
    y -= 40
# Readers draw the CJK font without its program in a sans face, we in the serif face a Mincho
# asks for: a short line keeps the pictures comparable.
c.setFont('HeiseiMin-W3', 14)
c.drawString(20, y, '\u65e5\u672c\u8a9e')
c.save()
)";

class ToolEmbedFonts : public ::testing::Test {
 protected:
  static TempDir* dir;
  static std::string in, embedded, pdfa;
  static ToolRun embedRun, pdfaRun;

  // Runs once, before the first test of the suite. The tests share these files, so a test must not
  // overwrite them; the extra files tests make in the same directory have names of their own.
  static void SetUpTestSuite() {
    dir = new TempDir;
    in = dir->file("standard.pdf");
    embedded = dir->file("embedded.pdf");
    pdfa = dir->file("pdfa.pdf");
    writeFile(dir->file("make.py"), kProducer);
    ToolRun made = run(std::string(textfixtures::kPython) + " " + q(dir->file("make.py")) + " " + q(in));
    if (made.status != 0) return;  // each test skips on the missing input
    embedRun = tvtool("embed-fonts " + q(in) + " " + q(embedded));
    pdfaRun = tvtool("pdfa-fonts " + q(in) + " " + q(pdfa));
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdffonts", "pdftotext", "pdftoppm"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    // The producer script writes its file only in the final save, so a failed import or font
    // registration leaves no input behind.
    if (!exists(in)) GTEST_SKIP() << "reportlab is needed";
  }

  // The pdffonts lines of a file (after the two heading lines).
  static std::vector<std::string> fontLines(const std::string& file) {
    std::istringstream lines(runStdout("pdffonts " + q(file)).out);
    std::vector<std::string> out;
    std::string line;
    for (int n = 0; std::getline(lines, line); n++)
      if (n >= 2) out.push_back(line);
    return out;
  }
};
TempDir* ToolEmbedFonts::dir = nullptr;
std::string ToolEmbedFonts::in, ToolEmbedFonts::embedded, ToolEmbedFonts::pdfa;
ToolRun ToolEmbedFonts::embedRun, ToolEmbedFonts::pdfaRun;

TEST_F(ToolEmbedFonts, EveryFontIsEmbeddedAndThePagesReadAndLookTheSame) {
  // Four standard fonts and one CJK font: this pins the input before the output is held to the
  // same number.
  ASSERT_EQ(fontLines(in).size(), 5u);
  ASSERT_EQ(embedRun.status, 0) << embedRun.out;
  EXPECT_NE(embedRun.out.find("embedded: 5 fonts"), std::string::npos) << embedRun.out;
  std::vector<std::string> fonts = fontLines(embedded);
  EXPECT_EQ(fonts.size(), 5u);
  // name, type, encoding, then "emb sub uni": embedded (and subset when the save subsets), with a
  // ToUnicode map.
  for (const std::string& line : fonts) EXPECT_TRUE(std::regex_search(line, std::regex(" yes +(yes|no) +yes "))) << line;
  EXPECT_EQ(run("qpdf --check " + q(embedded)).status, 0);
  EXPECT_EQ(runStdout("pdftotext " + q(in) + " -").out, runStdout("pdftotext " + q(embedded) + " -").out);

  // At 72 dpi a point is a pixel, so the page renders as 400 by 300. pdftoppm adds the page number
  // to the given prefix, hence a-1.png below.
  ASSERT_EQ(run("pdftoppm -r 72 -png " + q(in) + " " + q(dir->file("a"))).status, 0);
  ASSERT_EQ(run("pdftoppm -r 72 -png " + q(embedded) + " " + q(dir->file("b"))).status, 0);
  rendertest::Agreement agreement = rendertest::compare(dir->file("a-1.png"), dir->file("b-1.png"));
  EXPECT_TRUE(agreement.error.empty() && agreement.psnr >= 30.0) << agreement;
}

TEST_F(ToolEmbedFonts, PdfaFontsEmbedEveryFontWithItsToUnicodeMapAndCidSet) {
  ASSERT_EQ(pdfaRun.status, 0) << pdfaRun.out;
  std::vector<std::string> fonts = fontLines(pdfa);
  EXPECT_EQ(fonts.size(), 5u);
  for (const std::string& line : fonts) EXPECT_TRUE(std::regex_search(line, std::regex(" yes +(yes|no) +yes "))) << line;
  EXPECT_EQ(run("qpdf --check " + q(pdfa)).status, 0);
  EXPECT_EQ(runStdout("pdftotext " + q(in) + " -").out, runStdout("pdftotext " + q(pdfa) + " -").out);
  // Every font dictionary names its ToUnicode stream, and every CID font's descriptor a CIDSet;
  // the file claims no PDF/A conformance.
  std::string qdf = dir->file("pdfa-qdf.pdf");
  // The tests below search for plain text, so streams are uncompressed and dictionaries are kept
  // out of object streams, where a search could miss them.
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(pdfa) + " " + q(qdf)).status, 0);
  std::string text = readFile(qdf);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    // Each search resumes one byte after the last hit; without that step the same hit would be
    // found forever.
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at++) n++;
    return n;
  };
  size_t type0 = count("/Subtype /Type0"), toUnicode = count("/ToUnicode "), cidSets = count("/CIDSet ");
  // The four simple fonts must come out as composite fonts too, not just the CJK one, which is why
  // all three counts are five.
  EXPECT_EQ(type0, 5u);
  EXPECT_EQ(toUnicode, 5u);
  EXPECT_EQ(cidSets, 5u);
  EXPECT_EQ(readFile(pdfa).find("pdfaid"), std::string::npos);
}

TEST_F(ToolEmbedFonts, ArgumentsAndMissingFilesAreRefused) {
  // Leaving out the output path is a usage error, status 2; an input that does not exist is a
  // failure, status 1, and must leave no output file.
  EXPECT_EQ(tvtool("embed-fonts " + q(in)).status, 2);
  ToolRun missing = tvtool("pdfa-fonts " + q(dir->file("none.pdf")) + " " + q(dir->file("x.pdf")));
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_FALSE(exists(dir->file("x.pdf")));
}

}  // namespace
