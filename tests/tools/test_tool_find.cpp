// tvtool find on real files made at test time: the number of whole-word matches of a word (either
// case) equals the number of times pdftotext reads the word whole; words that a line end
// hyphenates are counted apart (pdftotext joins them in its plain text, the editor's find does not
// see the word there). Wildcards and regular expressions behave as the find dialog offers them.
// The search of the pages' extracted text finds what the search of the edited pages (--edit) finds,
// on the same pages with the same boxes, but for a match over a paragraph end, which only it finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "pdftotext_words_testutil.h"
#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A word as a whole-word search sees it: letters and digits with the punctuation around them gone.
std::string bare(const std::string& word) {
  size_t a = 0, b = word.size();
  while (a < b && !std::isalnum(static_cast<unsigned char>(word[a]))) a++;
  while (b > a && !std::isalnum(static_cast<unsigned char>(word[b - 1]))) b--;
  return lower(word.substr(a, b - a));
}

struct WordCount {
  int whole = 0;       // the word standing whole
  int hyphenated = 0;  // the word broken by a hyphen at a line end
};

WordCount countWord(const std::string& file, const std::string& word) {
  WordCount count;
  std::vector<pdftotextwords::Word> words = pdftotextwords::read(file);
  const std::string target = lower(word);
  for (size_t i = 0; i < words.size(); i++) {
    if (bare(words[i].text) == target) count.whole++;
    const std::string& w = words[i].text;
    if (i + 1 < words.size() && w.size() > 1 && w.back() == '-' && lower(w.substr(0, w.size() - 1)) + bare(words[i + 1].text) == target)
      count.hyphenated++;
  }
  return count;
}

int matchesOf(const ToolRun& r) {
  std::smatch m;
  static const std::regex line("matches: ([0-9]+)\n$");
  return std::regex_search(r.out, m, line) ? std::stoi(m[1]) : -1;
}

// The matched texts, in order.
std::vector<std::string> matchedTexts(const ToolRun& r) {
  std::vector<std::string> out;
  static const std::regex match(R"(^page [0-9]+ \[[^\]]*\]: .*?\[(.*)\].*$)");
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, match)) out.push_back(m[1]);
  }
  return out;
}

struct Hit {
  int page = 0;
  double box[4] = {};  // left bottom right top, points on the page as shown
  std::string text;
};

// The matches a run printed.
std::vector<Hit> hitsOf(const ToolRun& r) {
  std::vector<Hit> out;
  static const std::regex match(R"(^page ([0-9]+) \[([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\]: .*?\[(.*)\].*$)");
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, match)) continue;
    Hit h;
    h.page = std::stoi(m[1]);
    for (int i = 0; i < 4; i++) h.box[i] = std::stod(m[2 + i]);
    h.text = m[6];
    out.push_back(h);
  }
  return out;
}

// The text as both searches can give it: ligatures as their letters, without the spaces line ends
// read as (the edited lines give a joined word's line end as a space).
std::string comparable(std::string text) {
  for (size_t at; (at = text.find("\xef\xac\x81")) != std::string::npos;) text.replace(at, 3, "fi");  // U+FB01
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// A narrow pdflatex column that hyphenates a long word at line ends.
const char kHyphenTex[] = R"(\documentclass{article}
\usepackage[a5paper]{geometry}
\begin{document}
\parbox{5cm}{Information about information: the information desk gives information to anyone who
asks for information, and more information comes from the information office, where information is
kept. Information again, and information.}
\end{document}
)";

}  // namespace

TEST(ToolFind, WholeWordCountsAgreeWithPdftotext) {
  struct Case {
    const char* producer;
    std::vector<const char*> words;
  } cases[] = {
      {"ghostscript", {"the", "of", "jugs"}},
      {"reportlab", {"the", "of", "wine"}},
      {"reportlab-ttf", {"the", "of"}},
      {"pdflatex", {"the", "of"}},
      {"pdflatex-ligatures", {"the", "office"}},  // office is set with its ffi ligature
      {"libreoffice", {"the", "of"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string file = dir.file(std::string(c.producer) + ".pdf");
    ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/text_producers.py")) + " " + c.producer + " " + q(file) + " 3");
    if (made.status == 77) continue;  // the producer is not installed
    ASSERT_EQ(made.status, 0) << c.producer;
    for (const char* word : c.words) {
      const WordCount expected = countWord(file, word);
      ToolRun r = tvtool("find " + q(file) + " " + word + " --words");
      ASSERT_EQ(r.status, 0) << c.producer << " " << word << "\n" << r.out;
      EXPECT_GT(expected.whole, 0) << c.producer << " " << word;
      EXPECT_EQ(matchesOf(r), expected.whole) << c.producer << " " << word << "\n" << r.out;
    }
  }
}

// A word the page breaks at a line end with a hyphen is found as the word: the hyphen only marks
// the break, as in pdftotext's plain text.
TEST(ToolFind, LineEndHyphenationsAreFoundAsTheWord) {
  TempDir dir;
  writeFile(dir.file("h.tex"), kHyphenTex);
  ToolRun latex = run("cd " + q(dir.path) + " && pdflatex -interaction=batchmode h.tex >/dev/null 2>&1");
  ASSERT_EQ(latex.status, 0);
  const std::string file = dir.file("h.pdf");
  const WordCount expected = countWord(file, "information");
  ASSERT_GT(expected.hyphenated, 0) << "the column no longer hyphenates the word";
  // pdftotext's plain text joins the hyphenated words again: both counts together make its count.
  ToolRun text = runStdout("pdftotext " + q(file) + " - | grep -o -i -w information | wc -l");
  EXPECT_EQ(std::stoi(text.out), expected.whole + expected.hyphenated);
  ToolRun r = tvtool("find " + q(file) + " information --words");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(matchesOf(r), expected.whole + expected.hyphenated) << r.out;
}

TEST(ToolFind, WildcardAndRegexTables) {
  TempDir dir;
  const std::string file = dir.file("w.pdf");
  ToolRun made = ghostscriptPdf(file,
                                "/Helvetica findfont 12 scalefont setfont "
                                "72 700 moveto (cats and dogs; axb axyzb ab cat) show "
                                "72 680 moveto (order 10-20 and 3-4, What? whats) show showpage");
  ASSERT_EQ(made.status, 0);
  struct Case {
    const char* args;
    std::vector<std::string> expected;
  } cases[] = {
      {"'cat*' --wildcards --words", {"cats", "cat"}},
      {"'a+b' --wildcards --words", {"axb", "axyzb"}},
      {"'c?t' --wildcards --words", {"cat"}},
      {"'what?'", {"What?"}},
      {"'what?' --case", {}},
      {"'[0-9]+-[0-9]+' --regex", {"10-20", "3-4"}},
      {"'\\bwhat\\w*' --regex", {"What", "whats"}},
      {"'\\bwhat\\w*' --regex --case", {"whats"}},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool("find " + q(file) + " " + c.args);
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.out;
    EXPECT_EQ(matchedTexts(r), c.expected) << c.args << "\n" << r.out;
  }
}

TEST(ToolFind, ErrorsAndUsage) {
  TempDir dir;
  const std::string file = dir.file("e.pdf");
  ASSERT_EQ(ghostscriptPdf(file, "/Helvetica findfont 12 scalefont setfont 72 700 moveto (text) show showpage").status, 0);
  struct Case {
    const char* args;
    int status;
  } cases[] = {
      {"'(a' --regex", 1},                 // a pattern that does not compile
      {"text --pages 3-4", 1},             // beyond the document
      {"text --even --odd", 2},
      {"text --regex --wildcards", 2},
      {"''", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(tvtool("find " + q(file) + " " + c.args + " 2>/dev/null").status, c.status) << c.args;
  // A pattern that would backtrack without end fails with an error, never a hang.
  const std::string many = dir.file("a.pdf");
  ASSERT_EQ(ghostscriptPdf(many, "/Helvetica findfont 12 scalefont setfont 72 700 moveto (" + std::string(40, 'a') +
                                     "b) show showpage")
                .status,
            0);
  ToolRun r = tvtool("find " + q(many) + " '(a+)+$' --regex 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error 28:"), std::string::npos) << r.out;
}

// Ligatures, a hyphenated line end, words broken apart by a line end, two columns, a turned page and
// odd or even pages: the search of the extracted text gives the matches of the edited pages' search
// on the same pages, boxes within a point.
TEST(ToolFind, PageTextSearchFindsWhatTheEditedPagesFind) {
  TempDir dir;
  const char* cases[] = {
      "alpha --words", "alpha --odd", "alpha --even", "alpha --pages 2-3", "example", "office --words", "fi",
      "\"dog's\"", "'qu?ck' --wildcards", "'gam*' --wildcards --words", "'exa*' --wildcards --words", "'the dog' --case", "'The dog' --case",
      "'dogsleeps' --skip-white-space", "'brown words alpha'", "'turned page'",
  };
  for (const char* producer : {"reportlab", "ghostscript"}) {
    const std::string file = dir.file(std::string(producer) + ".pdf");
    ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/find_producers.py")) + " " + producer + " " + q(file));
    if (made.status == 77) continue;  // the producer is not installed
    ASSERT_EQ(made.status, 0) << producer << made.out;
    for (const char* args : cases) {
      SCOPED_TRACE(std::string(producer) + ": " + args);
      ToolRun text = tvtool("find " + q(file) + " " + args);
      ToolRun edited = tvtool("find " + q(file) + " " + args + " --edit");
      ASSERT_EQ(text.status, 0) << text.out;
      ASSERT_EQ(edited.status, 0) << edited.out;
      const std::vector<Hit> a = hitsOf(text), b = hitsOf(edited);
      EXPECT_GT(b.size(), 0u) << edited.out;
      ASSERT_EQ(a.size(), b.size()) << text.out << "--edit:\n" << edited.out;
      EXPECT_EQ(matchesOf(text), static_cast<int>(a.size()));
      for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].page, b[i].page) << i;
        EXPECT_EQ(comparable(a[i].text), comparable(b[i].text)) << i;
        for (int k = 0; k < 4; k++) EXPECT_NEAR(a[i].box[k], b[i].box[k], 1.0) << i << " edge " << k;
      }
    }
    // What pdftotext reads of the same words: a whole word's box begins and ends where its word does
    // (words standing alone, without punctuation).
    ToolRun words = tvtool("find " + q(file) + " 'quick' --words --pages 1-2");
    const std::vector<Hit> quick = hitsOf(words);
    ASSERT_EQ(quick.size(), 2u) << words.out;
    std::vector<pdftotextwords::Word> read = pdftotextwords::read(file);
    for (const Hit& h : quick) {
      bool seen = false;
      for (const pdftotextwords::Word& w : read)
        if (w.page == h.page && w.text == "quick" && std::fabs(w.xMin - h.box[0]) < 1 && std::fabs(w.xMax - h.box[2]) < 1 &&
            792 - w.yMax > h.box[1] - 1 && 792 - w.yMin < h.box[3] + 1)
          seen = true;
      EXPECT_TRUE(seen) << "page " << h.page << " [" << h.box[0] << " " << h.box[1] << " " << h.box[2] << " " << h.box[3]
                        << "]";
    }
    // A match over a paragraph end: the extracted text knows no paragraphs and finds it; the edited
    // lines end the paragraph there and do not.
    ToolRun over = tvtool("find " + q(file) + " 'sleeps. Another'");
    ASSERT_EQ(over.status, 0);
    ASSERT_EQ(hitsOf(over).size(), 1u) << over.out;
    EXPECT_EQ(hitsOf(over)[0].page, 1);
    EXPECT_EQ(matchesOf(tvtool("find " + q(file) + " 'sleeps. Another' --edit")), 0);
  }
}

// A page whose contents cannot be read is passed over, named with its error; the search goes on and
// gives the matches of the other pages, then fails.
TEST(ToolFind, APageThatCannotBeReadIsNamedAndTheOthersAreSearched) {
  TempDir dir;
  const std::string text = "BT /F1 12 Tf 72 700 Td (word here) Tj ET";
  const std::string file = dir.file("bad.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Resources << /Font << /F1 3 0 R >> >> >>",
                           // The second page's contents are a number.
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 8 0 R /Resources << /Font << /F1 3 0 R >> >> >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Resources << /Font << /F1 3 0 R >> >> >>",
                           "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream", "42"}));
  for (const char* mode : {"", " --edit"}) {
    SCOPED_TRACE(mode);
    ToolRun r = runStdout(taveloBinDir() + "/tvtool find " + q(file) + " word" + mode + " 2>" + q(dir.file("err.txt")));
    EXPECT_EQ(r.status, 1) << r.out;
    std::vector<int> pages;
    for (const Hit& h : hitsOf(r)) pages.push_back(h.page);
    EXPECT_EQ(pages, (std::vector<int>{1, 3})) << r.out;
    EXPECT_EQ(matchesOf(r), 2) << r.out;
    const std::string err = readFile(dir.file("err.txt"));
    EXPECT_NE(err.find("page 2 could not be"), std::string::npos) << err;
  }
}
