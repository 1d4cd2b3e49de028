// tvtool redact on a pdflatex page whose word also stands in a bookmark, the document information,
// an annotation and the XMP packet: after the redaction, a page inserted and the undo stack
// flushed, the saved file holds the word nowhere (pdftotext, and qpdf's expanded file searched as
// text, UTF-16BE and hexadecimal), and the page shows the box where the word was.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "tool_testutil.h"

namespace {

// "Zanzibar" in every place a reader may find it; "Zanzibarian" only begins with it.
const char kLatex[] = R"tex(\pdfcompresslevel=9
\documentclass{article}
\usepackage[pdftitle={Zanzibar accounts},pdfsubject={The zanzibar file}]{hyperref}
\immediate\pdfobj stream attr {/Type /Metadata /Subtype /XML} {<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns\#">
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" dc:source="zanzibar archive">
<dc:title>Report on Zanzibar</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>
<?xpacket end="w"?>}
\pdfcatalog{/Metadata \the\pdflastobj\space 0 R}
\begin{document}
\section{Zanzibar details}
The Zanzibar invoice is due. Zanzibarian spices stay.
\pdfannot width 4cm height 1cm depth 0pt {/Subtype /Text /Contents (Note about ZANZIBAR here) /T (Zanzibar)}
Second line of text here.
\end{document}
)tex";

struct Box {
  double x0, y0, x1, y1;  // pdftotext's box: points from the top left
};

// The boxes of the words of page 1 equal to text.
std::vector<Box> wordBoxes(const std::string& pdf, const std::string& text) {
  std::string xml = runStdout("pdftotext -bbox -f 1 -l 1 " + q(pdf) + " - 2>/dev/null").out;
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<Box> out;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it)
    if ((*it)[5] == text) out.push_back(Box{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}

// The share of dark pixels inside the box on page 1 drawn at 72 dpi.
double darkShare(const std::string& pdf, const Box& b) {
  std::string pgm = runStdout("pdftoppm -gray -r 72 -f 1 -l 1 " + q(pdf) + " 2>/dev/null").out;
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (magic != "P5" || pixels.size() < size_t(w) * size_t(h)) return -1;
  int dark = 0, all = 0;
  // The inner part of the box: the word's own box reaches past its glyphs.
  for (int y = int(b.y0) + 3; y < int(b.y1) - 2 && y < h; y++)
    for (int x = int(b.x0) + 2; x < int(b.x1) - 2 && x < w; x++, all++)
      if (static_cast<unsigned char>(pixels[size_t(y) * size_t(w) + size_t(x)]) < 100) dark++;
  return all ? double(dark) / all : -1;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Where the word (lower case, ASCII) still stands in the bytes, ignoring case: as text not followed
// by more letters, as UTF-16BE, and as either in hexadecimal. "" when nowhere.
std::string findWord(const std::string& bytes, const std::string& word) {
  std::string low = lower(bytes);
  std::string utf16, hex8, hex16;
  static const char kHex[] = "0123456789abcdef";
  for (char c : word) {
    utf16 += '\0';
    utf16 += c;
    hex8 += kHex[(c >> 4) & 15];
    hex8 += kHex[c & 15];
    hex16 += std::string("00") + kHex[(c >> 4) & 15] + kHex[c & 15];
  }
  for (size_t at = low.find(word); at != std::string::npos; at = low.find(word, at + 1)) {
    size_t end = at + word.size();
    if (end >= low.size() || !std::isalpha(static_cast<unsigned char>(low[end]))) return "text: " + bytes.substr(at > 40 ? at - 40 : 0, 100);
  }
  if (low.find(utf16) != std::string::npos) return "UTF-16BE";
  if (low.find(hex8) != std::string::npos) return "hexadecimal";
  if (low.find(hex16) != std::string::npos) return "UTF-16BE in hexadecimal";
  return "";
}

class ToolRedact : public ::testing::Test {
 protected:
  static TempDir* dir;
  static std::string source;

  static void SetUpTestSuite() {
    dir = new TempDir;
    writeFile(dir->file("doc.tex"), kLatex);
    // Twice: the bookmarks are written from the first run's list.
    std::string latex = "cd " + q(dir->path) + " && pdflatex -interaction=batchmode doc.tex >/dev/null 2>&1";
    if (have("pdflatex") && run(latex).status == 0 && run(latex).status == 0) source = dir->file("doc.pdf");
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    for (const char* tool : {"pdflatex", "qpdf", "pdftotext", "pdftoppm"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_FALSE(source.empty()) << "pdflatex did not make the page";
  }
};
TempDir* ToolRedact::dir = nullptr;
std::string ToolRedact::source;

TEST_F(ToolRedact, TheWordIsGoneFromEveryPartOfTheFileAndTheBoxShows) {
  // The source holds the word in each place the test then searches.
  std::string before = dir->file("before.qdf");
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(source) + " " + q(before)).status, 0);
  std::string sourceBytes = readFile(before);
  for (const char* place : {"/Contents (Note about ZANZIBAR here)", "Report on Zanzibar", "dc:source=\"zanzibar"})
    ASSERT_NE(sourceBytes.find(place), std::string::npos) << place;
  ASSERT_NE(findWord(sourceBytes, "zanzibar"), "");
  std::vector<Box> words = wordBoxes(source, "Zanzibar");
  ASSERT_EQ(words.size(), 2u);

  std::string out = dir->file("out.pdf");
  ToolRun r = tvtool("redact " + q(source) + " " + q(out) + " 1 --text zanzibar --insert-blank --flush");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("redacted: 2"), std::string::npos) << r.out;

  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(qpdfPages(out), 2);
  std::string text = runStdout("pdftotext " + q(out) + " - 2>/dev/null").out;
  EXPECT_EQ(findWord(text, "zanzibar"), "") << text;
  // Whole words only, and the rest of the line where it was.
  EXPECT_NE(text.find("Zanzibarian spices stay."), std::string::npos) << text;
  EXPECT_EQ(wordBoxes(out, "invoice").size(), 1u);
  if (!wordBoxes(out, "invoice").empty() && !wordBoxes(source, "invoice").empty()) {
    EXPECT_NEAR(wordBoxes(out, "invoice")[0].x0, wordBoxes(source, "invoice")[0].x0, 0.5);
  }

  std::string expanded = dir->file("out.qdf");
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(out) + " " + q(expanded)).status, 0);
  std::string bytes = readFile(expanded);
  EXPECT_EQ(findWord(bytes, "zanzibar"), "");
  for (const char* place : {"/Contents (Note about XXXX here)", "Report on XXXX", "(XXXX details)"})
    EXPECT_NE(bytes.find(place), std::string::npos) << place;

  for (const Box& b : words) EXPECT_GT(darkShare(out, b), 0.8) << b.x0 << "," << b.y0;
  EXPECT_LT(darkShare(source, words[1]), 0.5);
}

TEST_F(ToolRedact, RedactsTheCharactersInARectangle) {
  std::vector<Box> words = wordBoxes(source, "invoice");
  ASSERT_EQ(words.size(), 1u);
  double height = 792;  // the article class's letter page
  const Box& b = words[0];
  std::ostringstream rect;
  rect << b.x0 - 1 << "," << height - b.y1 << "," << b.x1 + 1 << "," << height - b.y0;
  std::string out = dir->file("rect.pdf");
  ToolRun r = tvtool("redact " + q(source) + " " + q(out) + " 1 --rect " + rect.str());
  ASSERT_EQ(r.status, 0) << r.out;
  std::string text = runStdout("pdftotext " + q(out) + " - 2>/dev/null").out;
  EXPECT_EQ(text.find("invoice"), std::string::npos) << text;
  EXPECT_NE(text.find("is due."), std::string::npos) << text;
}

TEST_F(ToolRedact, RefusesWhatItCannotRedact) {
  std::string out = dir->file("refused.pdf");
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"1", 2},                                  // neither --text nor --rect
      {"1 --text a --rect 0,0,10,10", 2},        // both
      {"1 --rect 10,10,0,0", 2},                 // an empty rectangle
      {"3 --text due", 2},                       // past the last page
      {"1 --text Mombasa", 1},                   // not on the page
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool("redact " + q(source) + " " + q(out) + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
    EXPECT_FALSE(exists(out)) << c.args;
  }
}

}  // namespace
