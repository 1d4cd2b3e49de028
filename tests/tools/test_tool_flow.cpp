// tvtool flow: text laid into a new box (and linked boxes) on a page of a real file, judged by
// qpdf, pdftotext and pdftoppm; and the command line's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

TEST(ToolFlow, RefusesArgumentsItCannotUse) {
  TempDir dir;
  std::string text = dir.file("t.txt");
  writeFile(text, "words\n");
  std::string in = dir.file("in.pdf");
  ASSERT_EQ(ghostscriptPdf(in, "showpage").status, 0);
  std::string out = q(dir.file("out.pdf"));
  const struct {
    std::string args;
    std::string why;
  } cases[] = {
      {q(in) + " " + out + " 1 --text " + q(text), "--box and --text"},
      {q(in) + " " + out + " 1 --box 10,10,100 --text " + q(text), "X,Y,W,H"},
      {q(in) + " " + out + " 1 --box 10,10,0,100 --text " + q(text), "above 0"},
      {q(in) + " " + out + " 0 --box 10,10,100,100 --text " + q(text), "page number"},
      {q(in) + " " + out + " 1 --box 10,10,100,100 --text " + q(text) + " --align middle", "--align 'middle'"},
      {q(in) + " " + out + " 1 --box 10,10,100,100 --text " + q(text) + " --size -3", "--size '-3'"},
      {q(in) + " " + out + " 1 --box 10,10,100,100 --text " + q(dir.file("none.txt")), "cannot be read"},
      {q(in) + " " + out + " 1 --box 10,10,100,100 --text " + q(text) + " --link-box 0:1,1,5,5", "page number"},
      {q(in) + " " + out + " 3 --box 10,10,100,100 --text " + q(text), "past the last page"},
      {q(in) + " " + out + " 1 --box 10,10,100,100 --text " + q(text) + " --font NoSuchFontAnywhere", "--font"},
      {q(in) + " " + out + " 1 --box 10,10,100,100 --text " + q(text) + " --autofit squeeze", "--autofit 'squeeze'"},
  };
  for (const auto& c : cases) {
    ToolRun r = tvtool("flow " + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.why), std::string::npos) << c.args << "\n" << r.out;
  }
  writeFile(text, "\n  \n");
  ToolRun empty = tvtool("flow " + q(in) + " " + out + " 1 --box 10,10,100,100 --text " + q(text));
  EXPECT_EQ(empty.status, 2) << empty.out;
}

// ---- Text laid out, judged by outside readers ------------------------------------------------------

using pdftotextwords::Lines;
using pdftotextwords::Word;

// The lines of words of a page as pdftotext -bbox-layout gives them (y from the page's top).
Lines bboxLines(const std::string& file, int page) {
  return pdftotextwords::lines(pdftotextwords::read(file, {page, true}));
}

// The first n words of the file, white space collapsed to single spaces, paragraphs kept apart by
// blank lines as they are in the file.
std::string firstWords(const std::string& path, int n, int* paragraphs) {
  std::istringstream in(readFile(path));
  std::string out, line;
  int count = 0;
  *paragraphs = 1;
  bool blank = false;
  while (count < n && std::getline(in, line)) {
    std::istringstream words(line);
    std::string w;
    bool any = false;
    while (count < n && words >> w) {
      if (blank && !out.empty()) {
        out += "\n\n";
        ++*paragraphs;
      } else if (!out.empty()) {
        out += ' ';
      }
      blank = false;
      out += w;
      count++;
      any = true;
    }
    if (!any) blank = true;
  }
  return out + "\n";
}

// Whether "hy-phen-ation" (tvtool hyphenate's answer) has a break after the first n letters.
bool breaksAfter(const std::string& hyphenated, size_t n) {
  size_t letters = 0;
  for (size_t i = 0; i < hyphenated.size() && hyphenated[i] != '\n'; i++) {
    if (hyphenated[i] == '-') {
      if (letters == n) return true;
      continue;
    }
    letters++;
  }
  return false;
}

std::string collapse(const std::string& s) {
  std::string out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
  return out;
}

class ToolFlowLayout : public ::testing::Test {
 protected:
  TempDir dir;
  std::string in = dir.file("in.pdf");
  std::string out = dir.file("out.pdf");
  std::string text = dir.file("text.txt");
  int paragraphs = 0;
  // The box: 200 x 300 points, its lower-left corner at (72, 400) on a Letter page.
  static constexpr double kLeft = 72, kBottom = 400, kWidth = 200, kHeight = 300, kPageHeight = 792;

  void SetUp() override {
    const char* gpl = "/usr/share/common-licenses/GPL-3";
    if (!exists(gpl)) GTEST_SKIP() << "needs " << gpl;
    ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [612 792] >> setpagedevice /Times-Roman 12 selectfont 72 72 moveto"
                                 " (A page of a real file) show showpage showpage")
                  .status,
              0);
    writeFile(text, firstWords(gpl, 150, &paragraphs));
  }

  // Runs the command and checks its output file; false when the command failed.
  bool flow(const std::string& options) {
    ToolRun r = tvtool("flow " + q(in) + " " + q(out) + " 1 --box 72,400,200,300 --text " + q(text) + " " + options);
    printed = r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    return r.status == 0;
  }
  std::string printed;

  static bool insideBox(const Word& w) {
    double top = kPageHeight - (kBottom + kHeight), bottom = kPageHeight - kBottom;
    return w.xMin >= kLeft - 0.5 && w.xMax <= kLeft + kWidth + 0.5 && w.yMin >= top - 0.5 && w.yMax <= bottom + 0.5;
  }

  // The page's words joined as read, line-end hyphens that split a word joined again.
  static std::string joined(const Lines& lines) {
    std::string s;
    for (const auto& line : lines)
      for (const Word& w : line) {
        if (!s.empty() && s.back() == '-' && &w == &line.front()) {
          s.pop_back();
        } else if (!s.empty()) {
          s += ' ';
        }
        s += w.text;
      }
    return s;
  }
};

TEST_F(ToolFlowLayout, JustifiedTextFillsTheBoxFromEdgeToEdge) {
  ASSERT_TRUE(flow("--align justify --size 10"));
  Lines lines = bboxLines(out, 1);
  ASSERT_FALSE(lines.empty());
  Lines boxed;
  for (const auto& line : lines)
    if (!line.empty() && insideBox(line.front())) boxed.push_back(line);
  for (const auto& line : boxed)
    for (const Word& w : line) EXPECT_TRUE(insideBox(w)) << w.text << " " << w.xMin << "," << w.yMin;
  EXPECT_EQ(joined(boxed), collapse(readFile(text)));
  EXPECT_NE(printed.find("overset: no"), std::string::npos) << printed;
  // A line that ends its paragraph keeps its natural width; every other one reaches the edge.
  int ragged = 0;
  for (const auto& line : boxed)
    if (std::fabs(line.back().xMax - (kLeft + kWidth)) > 0.5) ragged++;
  EXPECT_LE(ragged, paragraphs);
}

TEST_F(ToolFlowLayout, StartAlignedTextHasAStraightLeftEdgeAndARaggedRight) {
  ASSERT_TRUE(flow("--align start"));
  Lines lines = bboxLines(out, 1);
  std::vector<double> rights;
  for (const auto& line : lines) {
    if (line.empty() || !insideBox(line.front())) continue;
    EXPECT_NEAR(line.front().xMin, kLeft, 0.5) << line.front().text;
    rights.push_back(line.back().xMax);
  }
  ASSERT_GT(rights.size(), 3u);
  double spread = 0;
  for (double r : rights) spread = std::fmax(spread, std::fabs(r - rights.front()));
  EXPECT_GT(spread, 0.5);
}

TEST_F(ToolFlowLayout, HyphensAtLineEndsAreAllowedBreaksAndNoneWithoutHyphenation) {
  ASSERT_TRUE(flow("--align justify"));
  std::string source = collapse(readFile(text));
  Lines lines = bboxLines(out, 1);
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    if (lines[i].empty() || lines[i + 1].empty()) continue;
    std::string end = lines[i].back().text, next = lines[i + 1].front().text;
    if (end.size() < 2 || end.back() != '-' || source.find(end + " " + next) != std::string::npos) continue;
    // A hyphen the layout added: the joined word must break there under the patterns.
    std::string whole = end.substr(0, end.size() - 1) + next;
    ToolRun h = tvtool("hyphenate " + q(whole));
    EXPECT_TRUE(breaksAfter(h.out, end.size() - 1)) << whole << " after " << end << ": " << h.out;
  }
  ASSERT_TRUE(flow("--align justify --no-hyphenate"));
  lines = bboxLines(out, 1);
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    if (lines[i].empty() || lines[i + 1].empty() || lines[i].back().text.back() != '-') continue;
    EXPECT_NE(source.find(lines[i].back().text + " " + lines[i + 1].front().text), std::string::npos)
        << lines[i].back().text;
  }
}

TEST_F(ToolFlowLayout, OverflowIsWrittenInvisibleButStaysText) {
  // At 12 points the 150 words overflow the box by some lines, which run on below it, still on the
  // page where readers look.
  std::string more = readFile(text);
  writeFile(text, more);
  ASSERT_TRUE(flow("--align start"));
  EXPECT_NE(printed.find("overset: yes"), std::string::npos) << printed;
  // Every word is still there for a reader of the text ...
  std::vector<std::string> pages = pdfPageTexts(out);
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(collapse(pages[0]).find(collapse(readFile(text)).substr(0, 40)) != std::string::npos, true);
  size_t words = 0;
  for (const auto& line : bboxLines(out, 1)) words += line.size();
  std::istringstream all(more);
  size_t written = 0;
  for (std::string w; all >> w;) written++;
  EXPECT_GE(words, written);
  // ... but nothing is drawn below the box (the page's own line at y = 72 is left of it).
  std::string png = dir.file("p");
  ASSERT_EQ(run("pdftoppm -r 72 -gray -f 1 -l 1 -x 72 -y 402 -W 200 -H 300 " + q(out) + " " + q(png)).status, 0);
  std::string picture = readFile(png + "-1.pgm");
  ASSERT_GT(picture.size(), 15u);
  size_t header = 0;
  for (int newlines = 0; header < picture.size() && newlines < 3; header++)
    if (picture[header] == '\n') newlines++;
  size_t dark = 0;
  for (size_t i = header; i < picture.size(); i++)
    if (static_cast<unsigned char>(picture[i]) < 128) dark++;
  EXPECT_EQ(dark, 0u);
}

TEST_F(ToolFlowLayout, LinkedBoxesOnTwoPagesTakeTheTextInOrder) {
  // The small second box beside the first holds two lines: the text runs through it into the box
  // on page 2, which holds its end.
  ASSERT_TRUE(flow("--align start --no-hyphenate --link-box 300,400,200,40 --link-box 2:72,400,200,300"));
  EXPECT_NE(printed.find("overset: no"), std::string::npos) << printed;
  std::vector<Word> boxes[3];
  for (int page = 1; page <= 2; page++)
    for (const auto& line : bboxLines(out, page))
      for (const Word& w : line)
        if (w.yMin < kPageHeight - 100) boxes[page == 2 ? 2 : w.xMin >= 290 ? 1 : 0].push_back(w);  // not the page's own line
  std::string read;
  for (auto& words : boxes) {
    EXPECT_FALSE(words.empty());
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
      return std::fabs(a.yMin - b.yMin) > 1 ? a.yMin < b.yMin : a.xMin < b.xMin;
    });
    for (const Word& w : words) read += (read.empty() ? "" : " ") + w.text;
  }
  EXPECT_EQ(read, collapse(readFile(text)));
}

// A picture inside the box (x 150..250, y 500..600): with --runaround the lines beside it keep to
// the wider room on its left and no word lies over it; without, words run across it.
TEST_F(ToolFlowLayout, RunaroundLinesLeaveRoomForAPicture) {
  ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [612 792] >> setpagedevice gsave 150 500 translate 100 100 scale"
                               " 2 2 8 [2 0 0 2 0 0] <00ff00ff> image grestore showpage")
                .status,
            0);
  for (bool around : {true, false}) {
    SCOPED_TRACE(around);
    ASSERT_TRUE(flow(std::string("--size 10 --align start") + (around ? " --runaround" : "")));
    EXPECT_EQ(printed.find("run-around boxes: 1") != std::string::npos, around) << printed;
    size_t over = 0;
    std::string read;
    for (const auto& line : bboxLines(out, 1))
      for (const Word& w : line) {
        // pdftotext measures y from the top: the picture spans 192..292 there.
        if (w.xMax > 150 && w.xMin < 250 && w.yMax > kPageHeight - 600 && w.yMin < kPageHeight - 500) over++;
        read += (read.empty() ? "" : " ") + w.text;
      }
    EXPECT_EQ(over == 0, around) << over;
    EXPECT_EQ(read, collapse(readFile(text)));
  }
}

// At 12 points the words need more than the box's 300 points: the growing box takes them all,
// the page's own line below it moves down with it, and the page grows to a multiple of 72 points.
TEST_F(ToolFlowLayout, AGrowingBoxGrowsTheLetterPage) {
  ASSERT_TRUE(flow("--align start --grow 72"));
  EXPECT_NE(printed.find("overset: no"), std::string::npos) << printed;
  ToolRun info = run("pdfinfo -f 1 -l 1 " + q(out));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info.out, m, std::regex(R"(Page +1 size: +([0-9.]+) x ([0-9.]+))"))) << info.out;
  const double height = std::stod(m[2]);
  EXPECT_DOUBLE_EQ(std::stod(m[1]), 612);
  EXPECT_GT(height, kPageHeight);
  EXPECT_DOUBLE_EQ(std::fmod(height, 72), 0) << height;
  // Every word is on the page, in order, above the page's own line that moved down.
  const std::string read = joined(bboxLines(out, 1));
  const std::string source = collapse(readFile(text));
  EXPECT_EQ(read.substr(0, source.size()), source);
  EXPECT_NE(read.find("A page of a real file", source.size()), std::string::npos) << read;
}

// The text overflows the box at 12 points (as above): a shrinking box scales it down until every
// word lies inside the box, all of it, in order.
TEST_F(ToolFlowLayout, AnAutofitBoxShrinksOverflowingTextIntoItself) {
  for (const char* align : {"justify", "start"}) {
    SCOPED_TRACE(align);
    ASSERT_TRUE(flow(std::string("--autofit shrink --align ") + align));
    EXPECT_NE(printed.find("overset: no"), std::string::npos) << printed;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(printed, m, std::regex(R"(text scale: ([0-9.]+))"))) << printed;
    EXPECT_LT(std::stod(m[1]), 0.95);
    Lines boxed;
    for (const auto& line : bboxLines(out, 1))
      if (!line.empty() && line.front().yMin < kPageHeight - 100) boxed.push_back(line);  // not the page's own line
    for (const auto& line : boxed)
      for (const Word& w : line) EXPECT_TRUE(insideBox(w)) << w.text << " " << w.xMin << "," << w.yMax;
    EXPECT_EQ(joined(boxed), collapse(readFile(text)));
  }
}

// Short text in a stretching box grows, its leading with it: the lines do not overlap and every
// word stays inside the box.
TEST_F(ToolFlowLayout, AnAutofitBoxStretchesShortTextWithItsLeading) {
  int unused = 0;
  writeFile(text, firstWords("/usr/share/common-licenses/GPL-3", 40, &unused));
  ASSERT_TRUE(flow("--align start --autofit stretch"));
  EXPECT_NE(printed.find("overset: no"), std::string::npos) << printed;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(printed, m, std::regex(R"(text scale: ([0-9.]+))"))) << printed;
  EXPECT_GT(std::stod(m[1]), 1.1);
  Lines boxed;
  for (const auto& line : bboxLines(out, 1))
    if (!line.empty() && line.front().yMin < kPageHeight - 100) boxed.push_back(line);
  ASSERT_GT(boxed.size(), 2u);
  for (size_t i = 0; i < boxed.size(); i++) {
    for (const Word& w : boxed[i]) EXPECT_TRUE(insideBox(w)) << w.text;
    if (i > 0) {
      EXPECT_GE(boxed[i].front().yMin, boxed[i - 1].front().yMax - 0.5) << boxed[i].front().text;
    }
  }
  EXPECT_EQ(joined(boxed), collapse(readFile(text)));
}

// Text that fits is laid out exactly as without auto-fit.
TEST_F(ToolFlowLayout, AnAutofitBoxLeavesTextThatFitsAsItIs) {
  auto words = [&] {
    std::string all;
    for (const auto& line : bboxLines(out, 1))
      for (const Word& w : line)
        all += w.text + " " + std::to_string(w.xMin) + "," + std::to_string(w.yMin) + "," + std::to_string(w.xMax) + "\n";
    return all;
  };
  ASSERT_TRUE(flow("--align start --size 10"));
  const std::string plain = words();
  ASSERT_FALSE(plain.empty());
  for (const char* mode : {"shrink", "fit"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(flow(std::string("--align start --size 10 --autofit ") + mode));
    EXPECT_NE(printed.find("text scale: 1.0000"), std::string::npos) << printed;
    EXPECT_EQ(words(), plain);
  }
}

}  // namespace
