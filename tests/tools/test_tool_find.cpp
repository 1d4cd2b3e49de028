// tvtool find on real files made at test time: the number of whole-word matches of a word (either
// case) equals the number of times pdftotext reads the word whole; words that a line end
// hyphenates are counted apart (pdftotext joins them in its plain text, the editor's find does not
// see the word there). Wildcards and regular expressions behave as the find dialog offers them.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>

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
