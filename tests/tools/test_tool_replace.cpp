// tvtool replace: a word on four of six pages of a pdflatex document replaced by a shorter and by a
// longer word, judged by pdftotext (no old word left, the new one as often, with the case of what it
// replaced), pdftoppm (pages without the word draw as before), pdftotext -bbox (the changed
// paragraphs stay inside their column) and qpdf --check; the word redacted leaves no trace in the
// saved text; a word on every page of a long document is replaced on every page, in documents of
// lines and of paragraphs; a search without a match writes every page and font as it was read;
// text pushed off the page is kept as overset text and reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "edit/reportlab_testutil.h"
#include "raster_testutil.h"
#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

// Whole-word occurrences of word in text; with anyCase letters of either case.
int countWord(const std::string& text, const std::string& word, bool anyCase = true) {
  std::regex re("\\b" + word + "\\b", anyCase ? std::regex::icase | std::regex::ECMAScript : std::regex::ECMAScript);
  return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

struct Extent {
  double xMin = 1e9, xMax = -1e9;
  int words = 0;
};

// The horizontal extent and number of the words pdftotext -bbox gives for page n (1-based).
Extent wordExtent(const std::string& file, int n) {
  const std::string p = std::to_string(n);
  ToolRun r = runStdout("pdftotext -q -bbox -f " + p + " -l " + p + " " + q(file) + " - 2>/dev/null");
  Extent e;
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it) {
    e.xMin = std::min(e.xMin, std::stod((*it)[1]));
    e.xMax = std::max(e.xMax, std::stod((*it)[2]));
    e.words++;
  }
  return e;
}

// Page n of the file drawn by pdftoppm (grey, 50 dpi) as bytes; "" when it could not be drawn.
std::string picture(const TempDir& dir, const std::string& file, int n, const std::string& name) {
  const std::string p = std::to_string(n), root = dir.file(name);
  if (run("pdftoppm -q -r 50 -gray -singlefile -f " + p + " -l " + p + " " + q(file) + " " + q(root)).status != 0)
    return "";
  return readFile(root + ".pgm");
}

// The names of the fonts pdffonts lists for the file, one a line.
std::string fontNames(const std::string& file) {
  ToolRun r = runStdout("pdffonts " + q(file) + " 2>/dev/null | tail -n +3 | cut -d' ' -f1");
  return r.out;
}

class ToolReplace : public ::testing::Test {
 protected:
  static std::string file() { return toolFiles("tools/replace_producers.py").file("latex-harbour.pdf"); }
  static void TearDownTestSuite() { toolFiles("tools/replace_producers.py").drop(); }
  TempDir dir;
};

TEST_F(ToolReplace, AWordOnManyPagesByAShorterAndALongerOne) {
  const std::string in = file();
  ASSERT_FALSE(in.empty()) << "pdflatex did not make the document";
  const std::vector<std::string> before = pdfPageTexts(in);
  ASSERT_EQ(before.size(), 6u);
  const int perPage[6] = {3, 3, 0, 3, 3, 0};
  for (size_t i = 0; i < 6; i++) ASSERT_EQ(countWord(before[i], "harbour"), perPage[i]) << "page " << i + 1;

  for (const char* replacement : {"haven", "shoreline"}) {
    SCOPED_TRACE(replacement);
    const std::string out = dir.file(std::string(replacement) + ".pdf");
    ToolRun r = tvtool("replace " + q(in) + " " + q(out) + " harbour " + replacement);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "replaced: 12\npage 1: 3\npage 2: 3\npage 4: 3\npage 5: 3\n");
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);

    const std::vector<std::string> after = pdfPageTexts(out);
    ASSERT_EQ(after.size(), 6u);
    std::string capital = replacement;
    capital[0] = char(toupper(capital[0]));
    for (int i = 0; i < 6; i++) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      EXPECT_EQ(countWord(after[size_t(i)], "harbour"), 0);
      EXPECT_EQ(countWord(after[size_t(i)], replacement), perPage[i]);
      // "Harbour" opens the first paragraph: its replacement takes the capital.
      EXPECT_EQ(countWord(after[size_t(i)], capital, false), perPage[i] ? 1 : 0);
      if (perPage[i] == 0) {
        // Reading a page changes nothing it shows.
        EXPECT_EQ(after[size_t(i)], before[size_t(i)]);
        const std::string a = picture(dir, in, i + 1, "a"), b = picture(dir, out, i + 1, "b");
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b);
        continue;
      }
      // The changed paragraphs are laid out again inside the column the page set them in, and
      // every other word is still there.
      const Extent was = wordExtent(in, i + 1), is = wordExtent(out, i + 1);
      EXPECT_EQ(is.words, was.words);
      EXPECT_GE(is.xMin, was.xMin - 1);
      EXPECT_LE(is.xMax, was.xMax + 1);
    }
  }
}

TEST_F(ToolReplace, CaseAndWholeWordsNarrowTheMatches) {
  const std::string in = file();
  ASSERT_FALSE(in.empty());
  const struct {
    const char* args;
    const char* printed;
  } cases[] = {
      {"Harbour Haven --case", "replaced: 4\npage 1: 1\npage 2: 1\npage 4: 1\npage 5: 1\n"},
      {"harb bay --words", "replaced: 0\n"},
  };
  for (const auto& c : cases) {
    const std::string out = dir.file("out.pdf");
    ToolRun r = tvtool("replace " + q(in) + " " + q(out) + " " + c.args);
    EXPECT_EQ(r.status, 0) << c.args << ": " << r.out;
    EXPECT_EQ(r.out, c.printed) << c.args;
  }
}

TEST_F(ToolReplace, AFontWritesTheNewWordsInItAndAnUnknownOneChangesNothing) {
  const std::string in = file();
  ASSERT_FALSE(in.empty());
  const std::string out = dir.file("bold.pdf");
  ToolRun r = tvtool("replace " + q(in) + " " + q(out) + " harbour haven --font 'Liberation Sans Bold'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("replaced: 12\n", 0), 0u) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(fontNames(in).find("Liberation"), std::string::npos);
  EXPECT_NE(fontNames(out).find("Liberation"), std::string::npos) << fontNames(out);
  EXPECT_EQ(countWord(runStdout("pdftotext " + q(out) + " -").out, "haven"), 12);
  // A font that is neither the document's nor installed is an error, not a silent plain replacement.
  const std::string none = dir.file("none.pdf");
  ToolRun missing = tvtool("replace " + q(in) + " " + q(none) + " harbour haven --font NoSuchFontAnywhere 2>&1");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("not available"), std::string::npos) << missing.out;
}

TEST_F(ToolReplace, RedactLeavesNoneOfTheWordInTheSavedText) {
  const std::string in = file();
  ASSERT_FALSE(in.empty());
  const std::vector<std::string> before = pdfPageTexts(in);
  ASSERT_EQ(before.size(), 6u);
  const std::string out = dir.file("redacted.pdf");
  ToolRun r = tvtool("replace " + q(in) + " " + q(out) + " harbour --redact");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "redacted: 12\npage 1: 3\npage 2: 3\npage 4: 3\npage 5: 3\n");
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::vector<std::string> after = pdfPageTexts(out);
  ASSERT_EQ(after.size(), 6u);
  for (size_t i = 0; i < 6; i++) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_EQ(after[i].find("arbour"), std::string::npos);
    // Only the word goes: the page keeps every other word it had.
    const Extent was = wordExtent(in, int(i) + 1), is = wordExtent(out, int(i) + 1);
    EXPECT_EQ(is.words, was.words - countWord(before[i], "harbour"));
  }
}

// Every page of a fourteen-page document holds the word (109 times in all): each one is replaced,
// as many as pdftotext counts, on every page. The documents: one-line paragraphs; pdflatex pages
// of justified paragraphs with the word at line ends; and those pages with every font's BaseFont a
// text string, whose programs, loaded for the first replacement, renamed the fonts, after which
// every later page was passed over. The fonts keep their BaseFont as the file wrote it.
TEST_F(ToolReplace, AWordOnEveryPageOfALongDocument) {
  const std::string lines = reportlabtest::pdf(dir, "harbours.pdf",
                                               "for p in range(14):\n"
                                               "    c.setFont('Helvetica', 12)\n"
                                               "    for k in range(8 if p < 11 else 7):\n"
                                               "        c.drawString(72, 760 - 16 * k, 'Line %d of page %d: the harbour wall.' % (k + 1, p + 1))\n"
                                               "    c.showPage()\n");
  ToolFiles& latex = toolFiles("tools/replace_producers.py");
  for (const std::string& in : {lines, latex.file("latex-harbours14.pdf"), latex.file("latex-harbours14-strings.pdf")}) {
    SCOPED_TRACE(in);
    if (in.empty()) {
      ADD_FAILURE() << "reportlab, pdflatex or qpdf did not make the document";
      continue;
    }
    const std::vector<std::string> before = pdfPageTexts(in);
    ASSERT_EQ(before.size(), 14u);
    std::string printed = "replaced: 109\n";
    int total = 0;
    for (size_t i = 0; i < before.size(); i++) {
      const int n = countWord(before[i], "harbour");
      ASSERT_GT(n, 0) << "page " << i + 1;
      total += n;
      printed += "page " + std::to_string(i + 1) + ": " + std::to_string(n) + "\n";
    }
    ASSERT_EQ(total, 109);

    const std::string out = dir.file("havens.pdf");
    ToolRun r = tvtool("replace " + q(in) + " " + q(out) + " harbour haven");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, printed);
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    const std::vector<std::string> after = pdfPageTexts(out);
    ASSERT_EQ(after.size(), 14u);
    for (size_t i = 0; i < after.size(); i++) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      EXPECT_EQ(countWord(after[i], "harbour"), 0);
      EXPECT_EQ(countWord(after[i], "haven"), countWord(before[i], "harbour"));
    }
    // The saved file lists the fonts it had under their names, before the editor's own.
    EXPECT_EQ(fontNames(out).rfind(fontNames(in), 0), 0u) << fontNames(out);
  }
}

// A search without a match changes nothing: on pdflatex pages made over by ghostscript (Type 1C
// fonts with built-in encodings and math minus signs) and on a column on a vertical CMap, every
// page keeps its text and its picture, and every font its kind and encoding.
TEST_F(ToolReplace, ASearchWithoutAMatchWritesEveryPageAndFontAsRead) {
  ToolFiles& files = toolFiles("tools/type_producers.py", "--fonts");
  if (files.make().status == 77) GTEST_SKIP() << files.make().out;
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  for (const char* name : {"book.pdf", "vertical.pdf"}) {
    SCOPED_TRACE(name);
    const std::string in = files.file(name), out = dir.file("out.pdf");
    ToolRun r = tvtool("replace " + q(in) + " " + q(out) + " quagmire bog");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "replaced: 0\n");
    const std::vector<std::string> before = pdfPageTexts(in), after = pdfPageTexts(out);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      EXPECT_EQ(after[i], before[i]);
      Raster a = renderPdftoppm(dir, in, int(i) + 1, "a"), b = renderPdftoppm(dir, out, int(i) + 1, "b");
      ASSERT_GT(a.width, 0);
      EXPECT_EQ(differingShare(a, b), 0.0);
    }
    const int pages = int(before.size());
    EXPECT_EQ(pdfFontLines(out, 1, pages), pdfFontLines(in, 1, pages));
  }
}

// A longer word in a justified column that ends near the foot of the page pushes its last lines
// below the page. They stay in the document as overset text, hidden, with the page marked overset,
// and the command says so; they were once drawn off the page without a word.
TEST_F(ToolReplace, TextPushedOffThePageIsKeptAsOversetAndReported) {
  const std::string in = reportlabtest::pdf(dir, "foot.pdf",
                                            "from reportlab.platypus import Frame, Paragraph\n"
                                            "from reportlab.lib.styles import ParagraphStyle\n"
                                            "st = ParagraphStyle('b', fontName='Times-Roman', fontSize=11, leading=13, alignment=4)\n"
                                            "t = 'The harbour lights shone over the water while the boats came home. ' * 6\n"
                                            "Frame(72, 10, 220, 200).addFromList([Paragraph(t, st)], c)\n"
                                            "c.showPage()\n");
  ASSERT_FALSE(in.empty()) << "reportlab did not make the document";
  const std::string out = dir.file("foot-out.pdf");
  ToolRun r = tvtool("replace " + q(in) + " " + q(out) + " the theeeeeeeeeeeeeeee --words");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\noverset: page 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::string qdf = runStdout("qpdf --qdf --object-streams=disable " + q(out) + " - 2>/dev/null").out;
  EXPECT_NE(qdf.find("/Overset true"), std::string::npos);
  EXPECT_NE(qdf.find("\n3 Tr"), std::string::npos);
}

TEST_F(ToolReplace, ErrorsAndUsage) {
  EXPECT_EQ(tvtool("replace " + q(dir.file("none.pdf")) + " " + q(dir.file("o.pdf")) + " a b").status, 1);
  EXPECT_EQ(tvtool("replace " + q(dir.file("none.pdf")) + " " + q(dir.file("o.pdf")) + " '' b").status, 2);
  EXPECT_EQ(tvtool("replace in.pdf out.pdf only-three").status, 2);
  EXPECT_EQ(tvtool("replace in.pdf out.pdf word other --redact").status, 2);
}

}  // namespace
