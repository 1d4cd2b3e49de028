// tvtool hit: the line and character found under points of a page whose text was laid out by the
// engine, judged against the word boxes pdftotext reads from the saved file; and the command
// line's errors.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

using pdftotextwords::Word;

// The words of page 1 as pdftotext -bbox-layout reads them, with their lines.
std::vector<Word> bboxWords(const std::string& file) { return pdftotextwords::read(file, {1, true}); }

struct Found {
  int line = 0, index = -1;
  std::string ch;
  double left = 0, bottom = 0, right = 0, top = 0;
};

// The command's answers in the order of the points; "none" gives line 0.
std::vector<Found> answers(const std::string& out) {
  std::vector<Found> found;
  std::regex hit(R"re(: line (\d+) index (\d+) char "([^"]*)" box ([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+))re");
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, hit))
      found.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3], std::stod(m[4]), std::stod(m[5]), std::stod(m[6]),
                       std::stod(m[7])});
    else if (l.find(": none") != std::string::npos)
      found.push_back({});
  }
  return found;
}

class ToolHit : public ::testing::Test {
 protected:
  TempDir dir;
  std::string in = dir.file("in.pdf");
  std::string out = dir.file("out.pdf");
  std::string text = dir.file("text.txt");
  static constexpr double kPageHeight = 792;
  std::string box = "--box 72,400,240,300";

  void SetUp() override {
    ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [612 792] >> setpagedevice showpage").status, 0);
  }
  ToolRun hit(const std::string& points, const std::string& options = "") {
    return tvtool("hit " + q(in) + " " + q(out) + " 1 " + points + " " + box + " --text " + q(text) + " " + options);
  }

  // At the centre of every word's box that pdftotext reads from OUT, the hit test finds a
  // character of that word, on one line of the engine's per line of the page, the lines in
  // reading order. Points and boxes are in the page's displayed space, shownHeight high.
  void expectWordCentresHitTheirWords(const std::string& options, double shownHeight) {
    std::vector<Word> words = bboxWords(out);
    ASSERT_GT(words.size(), 8u);
    std::string points;
    for (const Word& w : words) {
      char p[64];
      snprintf(p, sizeof p, " %.3f,%.3f", (w.xMin + w.xMax) / 2, shownHeight - (w.yMin + w.yMax) / 2);
      points += p;
    }
    ToolRun r = hit(points, options);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Found> found = answers(r.out);
    ASSERT_EQ(found.size(), words.size()) << r.out;
    std::map<int, int> engineLineOf;  // pdftotext's line -> the engine's
    for (size_t i = 0; i < words.size(); i++) {
      const Word& w = words[i];
      const Found& f = found[i];
      SCOPED_TRACE(w.text);
      ASSERT_GT(f.line, 0);
      EXPECT_FALSE(f.ch.empty());
      EXPECT_NE(w.text.find(f.ch), std::string::npos) << f.ch;
      // The character's box lies inside the word's.
      EXPECT_GE(f.left, w.xMin - 0.5);
      EXPECT_LE(f.right, w.xMax + 0.5);
      EXPECT_LE(shownHeight - f.top, w.yMax + 0.5);
      EXPECT_GE(shownHeight - f.bottom, w.yMin - 0.5);
      auto known = engineLineOf.emplace(w.line, f.line);
      EXPECT_EQ(known.first->second, f.line);
    }
    int previous = 0;
    for (const auto& [pageLine, engineLine] : engineLineOf) {
      EXPECT_GT(engineLine, previous) << pageLine;
      previous = engineLine;
    }
  }
};

TEST_F(ToolHit, TheCentreOfEveryWordFindsACharacterOfThatWord) {
  const struct {
    std::string text;
    std::string options;
  } cases[] = {
      {"The quick brown fox jumps over the lazy dog, while seven wizards quietly hex a jumbled pack of "
       "boxes. Sphinx of black quartz: judge my vow!\n\nA second paragraph, with café, naïve and "
       "façade, wraps over several lines of the box as well.\n",
       ""},
      {"Tiny\n\nwords\n\nin a row of short paragraphs I a i\n", "--size 20"},
      {"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. Съешь же ещё этих мягких французских булок, да выпей чаю.\n",
       "--font 'DejaVu Sans' --size 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile(text, c.text);
    ToolRun made = hit("", c.options);
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    expectWordCentresHitTheirWords(c.options, kPageHeight);
  }
}

// On a page shown turned, the new box's text stands upright as the page is seen: the words
// pdftotext reads there are found at their centres, line by line in reading order.
TEST_F(ToolHit, OnATurnedPageTheCentreOfEveryWordFindsACharacterOfThatWord) {
  writeFile(text, "The quick brown fox jumps over the lazy dog, while seven wizards quietly hex a jumbled "
                  "pack of boxes.\n\nA second paragraph, with café and naïve, wraps as well.\n");
  box = "--box 72,250,240,300";  // inside the page both upright and turned
  std::string upright = dir.file("upright.pdf");
  ASSERT_EQ(run("mv " + q(in) + " " + q(upright)).status, 0);
  for (int turn : {90, 180, 270}) {
    SCOPED_TRACE(turn);
    ASSERT_EQ(run("qpdf " + q(upright) + " --rotate=+" + std::to_string(turn) + ":1 " + q(in)).status, 0);
    ToolRun made = hit("");
    ASSERT_EQ(made.status, 0) << made.out;
    expectWordCentresHitTheirWords("", turn == 180 ? kPageHeight : 612);
  }
}

// A page shown turned by a quarter or a half: the box, the points and the boxes printed are all
// in the space in which the page is seen, so a point anywhere on the text is answered, and the
// centre of the box printed for a character finds that same character again.
TEST_F(ToolHit, OnATurnedPagePointsAndBoxesShareTheShownSpace) {
  writeFile(text, "Turned pages keep their points and boxes in one space: every word of this paragraph "
                  "is found again at the centre of the box printed for it.\n");
  box = "--box 72,250,240,300";  // inside the page both upright and turned
  std::string upright = dir.file("upright.pdf");
  ASSERT_EQ(run("mv " + q(in) + " " + q(upright)).status, 0);
  for (int turn : {90, 180, 270}) {
    SCOPED_TRACE(turn);
    ASSERT_EQ(run("qpdf " + q(upright) + " --rotate=+" + std::to_string(turn) + ":1 " + q(in)).status, 0);
    ASSERT_EQ(hit("").status, 0);
    double shownHeight = turn == 180 ? kPageHeight : 612;
    std::vector<Word> words = bboxWords(out);
    ASSERT_GT(words.size(), 8u);
    std::string points;
    for (const Word& w : words) {
      char p[64];
      snprintf(p, sizeof p, " %.3f,%.3f", (w.xMin + w.xMax) / 2, shownHeight - (w.yMin + w.yMax) / 2);
      points += p;
    }
    ToolRun r = hit(points);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Found> found = answers(r.out);
    ASSERT_EQ(found.size(), words.size()) << r.out;
    std::string centres;
    for (const Found& f : found) {
      ASSERT_GT(f.line, 0) << r.out;
      // The character lies where pdftotext sees the text.
      EXPECT_GE(f.right, 0);
      EXPECT_LE(f.left, turn == 180 ? 612 : kPageHeight);
      char p[64];
      snprintf(p, sizeof p, " %.3f,%.3f", (f.left + f.right) / 2, (f.bottom + f.top) / 2);
      centres += p;
    }
    ToolRun again = hit(centres);
    ASSERT_EQ(again.status, 0) << again.out;
    std::vector<Found> refound = answers(again.out);
    ASSERT_EQ(refound.size(), found.size()) << again.out;
    for (size_t i = 0; i < found.size(); i++) {
      EXPECT_EQ(refound[i].line, found[i].line) << i << "\n" << r.out << again.out;
      EXPECT_EQ(refound[i].index, found[i].index) << i << "\n" << r.out << again.out;
    }
  }
}

// The words the enumerator gives for a box are the words pdftotext reads from the saved page,
// each without the punctuation around it.
TEST_F(ToolHit, WordsOfTheBoxAreThoseOfThePage) {
  writeFile(text, "It's the words' turn: seven wizards (quietly) hex a jumbled pack of 42 boxes, then "
                  "judge my vow. Sphinx of black quartz!\n\nA second paragraph with café and naïve "
                  "wraps over several lines as well.\n");
  ToolRun r = hit("", "--words");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> ours;
  std::regex word(R"re(^word \d+,\d+ "([^"]*)"$)re");
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, word)) ours.push_back(m[1]);
  }
  // The range ends with the box's last character, which the last word reaches.
  EXPECT_NE(r.out.find("words end: the range end was passed"), std::string::npos) << r.out;
  // pdftotext's words, cut at every character that is neither a letter, a digit nor an
  // apostrophe (bytes of multi-byte letters count as letters). Words begin at letters: a number
  // ("42") is passed over, as a spelling check would.
  std::vector<std::string> theirs;
  for (const Word& w : bboxWords(out)) {
    std::string part;
    auto flush = [&] {
      if (!part.empty() && !std::isdigit(static_cast<unsigned char>(part[0]))) theirs.push_back(part);
      part.clear();
    };
    for (unsigned char c : w.text) {
      if (std::isalnum(c) || c >= 0x80 || c == '\'') part += char(c);
      else flush();
    }
    flush();
  }
  ASSERT_GT(theirs.size(), 20u);
  EXPECT_EQ(ours, theirs) << r.out;
}

// Points beside the text: right of a line's end, between lines, outside the box; each finds the
// line the pointer would mean, never a character out of its line.
TEST_F(ToolHit, PointsBesideTheTextFindTheNearestLine) {
  writeFile(text, "alpha beta\n\ngamma\n");
  ASSERT_EQ(hit("").status, 0);
  std::vector<Word> words = bboxWords(out);
  ASSERT_EQ(words.size(), 3u);
  auto y = [&](const Word& w) { return kPageHeight - (w.yMin + w.yMax) / 2; };
  char points[256];
  snprintf(points, sizeof points, "%.3f,%.3f %.3f,%.3f %.3f,%.3f %.3f,%.3f", words[1].xMax + 50, y(words[1]),
           words[2].xMin + 1, y(words[2]) - 150, 20.0, y(words[0]), 300.0, 780.0);
  ToolRun r = hit(points);
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<Found> found = answers(r.out);
  ASSERT_EQ(found.size(), 4u) << r.out;
  // Right of "beta": the place before the paragraph mark after its last letter.
  EXPECT_EQ(found[0].line, 1);
  EXPECT_EQ(found[0].ch, "U+000A") << r.out;
  EXPECT_EQ(found[0].index, 10);
  // Far below the last line (still in the box): that line; left of the box: the first line's start.
  EXPECT_GT(found[1].line, 1);
  EXPECT_EQ(found[1].ch, "g");
  EXPECT_EQ(found[2].line, 1);
  EXPECT_EQ(found[2].index, 0);
  // Above the box: the first line.
  EXPECT_EQ(found[3].line, 1);
}

TEST_F(ToolHit, RefusesArgumentsItCannotUse) {
  writeFile(text, "words\n");
  const struct {
    std::string args;
    std::string why;
  } cases[] = {
      {"1 10,10 --text " + q(text), "--box and --text"},
      {"1 10 --box 10,10,100,100 --text " + q(text), "point '10'"},
      {"1 10,x --box 10,10,100,100 --text " + q(text), "point '10,x'"},
      {"1 --box 10,10,0,100 --text " + q(text), "--box"},
      {"0 --box 10,10,100,100 --text " + q(text), "page number"},
      {"3 --box 10,10,100,100 --text " + q(text), "past the last page"},
      {"1 --box 10,10,100,100 --text " + q(dir.file("none.txt")), "cannot be read"},
      {"1 --box 10,10,100,100 --text " + q(text) + " --size 0", "--size '0'"},
      {"1 --box 10,10,100,100 --text " + q(text) + " --font NoSuchFontAnywhere", "--font"},
  };
  for (const auto& c : cases) {
    ToolRun r = tvtool("hit " + q(in) + " " + q(out) + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.why), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
