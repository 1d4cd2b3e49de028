// tvtool type and the text steps of tvtool edit, on pdflatex and LibreOffice pages and a new text
// box made at test time, judged by pdftotext, pdffonts, qpdf and pdftoppm: typed text lands where
// the caret was put, a typed font is embedded as a subset, and undoing every text step draws the
// page as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

const char kPython[] = "/usr/bin/python3";
const char kProducers[] = "tools/type_producers.py";

struct Word {
  std::string text;
  double x0, y0, x1, y1;  // pdftotext's box: from the top of the page
};

// The words of page 1 as pdftotext -bbox gives them, and the page's height.
std::vector<Word> words(const std::string& pdf, double* height = nullptr) {
  ToolRun r = runStdout("pdftotext -bbox -f 1 -l 1 " + q(pdf) + " - 2>/dev/null");
  std::vector<Word> out;
  std::smatch m;
  if (height && std::regex_search(r.out, m, std::regex(R"re(<page width="[0-9.]+" height="([0-9.]+)")re")))
    *height = std::stod(m[1]);
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& w = *it;
    out.push_back(Word{w[5], std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4])});
  }
  return out;
}

std::string pdfText(const std::string& pdf) { return runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out; }

// Runs of white space become one space, and the ends are trimmed.
std::string squeeze(const std::string& s) {
  std::istringstream in(s);
  std::string out;
  for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
  return out;
}

class ToolType : public ::testing::Test {
 protected:
  // The files, made once for both suites (removed at exit); "" when a producer is missing.
  static std::string file(const char* name) { return toolFiles(kProducers).file(name); }

  void SetUp() override {
    paragraphs = file("paragraphs.pdf");
    if (paragraphs.empty()) GTEST_SKIP() << "pdflatex or ghostscript is not installed";
  }

  // The point (user space) at the left edge of the first word of page 1 with that text, half way
  // up; false when there is none.
  bool before(const std::string& pdf, const std::string& text, double* x, double* y, double dx = 0.5) {
    double height = 0;
    for (const Word& w : words(pdf, &height))
      if (w.text == text) {
        *x = w.x0 + dx;
        *y = height - (w.y0 + w.y1) / 2;
        return true;
      }
    return false;
  }
  // "X,Y" of before.
  std::string at(const std::string& pdf, const std::string& text, double dx = 0.5) {
    double x = 0, y = 0;
    EXPECT_TRUE(before(pdf, text, &x, &y, dx)) << text;
    return std::to_string(x) + "," + std::to_string(y);
  }

  ToolRun edit(const std::string& in, const std::string& out, const std::string& script) {
    std::string path = dir.file("script.txt");
    writeFile(path, script);
    return run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(in) + " " + q(out) +
               " --script " + q(path));
  }

  TempDir dir;
  std::string paragraphs;
};

TEST_F(ToolType, BadArgumentsAreUsageErrors) {
  std::string in = q(paragraphs), out = q(dir.file("out.pdf"));
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {in + " " + out + " 1 --text x", 2, "--at '' is not X,Y in points"},
      {in + " " + out + " 1 --at 10 --text x", 2, "--at '10' is not X,Y"},
      {in + " " + out + " 1 --at 10,20", 2, "one of --text, --delete and --backspace is needed"},
      {in + " " + out + " 1 --at 10,20 --text x --delete 1", 2, "one of --text"},
      {in + " " + out + " 1 --at 10,20 --delete 0", 2, "--delete '0' is not a count"},
      {in + " " + out + " 1 --at 10,20 --backspace x", 2, "--backspace 'x' is not a count"},
      {in + " " + out + " 1 --at 10,20 --text x --size 0", 2, "--size '0' is not a size"},
      {in + " " + out + " 1 --at 10,20 --delete 1 --keystrokes", 2, "--keystrokes needs --text"},
      {in + " " + out + " 4 --at 10,20 --text x", 2, "page 4 is past the last page"},
      {in + " " + out + " 1 --at 10,20 --text x --font NoSuchFontAnywhere", 2, "--font 'NoSuchFontAnywhere'"},
      {q(file("blank.pdf")) + " " + out + " 1 --at 10,20 --text x", 1, "page 1 holds no text to edit"},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool("type " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(exists(dir.file("out.pdf")));
}

// The caret goes before the word nearest the point; typing, deleting forward and backward act there.
TEST_F(ToolType, TypesAndDeletesAtTheCaret) {
  struct Case {
    const char* action;
    const char* reads;
  } cases[] = {
      {"--text 'very '", "Second paragraph is the very one we type into."},
      // One keystroke at a time, each with its reflow: the caret follows what was typed.
      {"--text 'very ' --keystrokes", "Second paragraph is the very one we type into."},
      {"--delete 4", "Second paragraph is the we type into."},
      {"--backspace 4", "Second paragraph is one we type into."},
  };
  std::string point = at(paragraphs, "one");
  for (const Case& c : cases) {
    std::string out = dir.file("out.pdf");
    ToolRun r = tvtool("type " + q(paragraphs) + " " + q(out) + " 1 --at " + point + " " + c.action);
    ASSERT_EQ(r.status, 0) << c.action << "\n" << r.out;
    EXPECT_NE(squeeze(pdfText(out)).find(c.reads), std::string::npos) << c.action << "\n" << pdfText(out);
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0) << c.action;
  }
}

// A page of each producer that lays out paragraphs.
struct Producer {
  const char* name;
  const char* args;  // of the producer script
  const char* file;
  const char* skip;  // why the row waits, or nullptr
};
const Producer kParagraphPages[] = {
    {"pdflatex", "", "paragraphs.pdf", nullptr},
    {"libreoffice", "--libreoffice", "libreoffice-paragraphs.pdf", nullptr},
};

class ToolTypeProducers : public ToolType, public ::testing::WithParamInterface<Producer> {};

// A wrapped line end of the page is a word space: the reflow of the typed paragraph keeps the
// words on either side apart, and no other paragraph moves.
TEST_P(ToolTypeProducers, TypingChangesOnlyItsParagraph) {
  if (GetParam().skip) GTEST_SKIP() << GetParam().skip;
  ToolFiles& files = toolFiles(kProducers, GetParam().args);
  if (files.make().status == 77) GTEST_SKIP() << files.make().out;
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  std::string page = files.file(GetParam().file), base = dir.file("base.pdf"), out = dir.file("out.pdf");
  // The page as the editor writes it without a change is what the typed page is held against.
  ASSERT_EQ(tvtool("edit-open " + q(page) + " " + q(base)).status, 0);
  // The point lies over the word's first letter: the character nearest to it takes the text before
  // it, and a justified space before a word can stand nearer to the word's very edge than the letter.
  ToolRun r = tvtool("type " + q(base) + " " + q(out) + " 1 --at " + at(base, "one", 1.5) + " --text 'very '");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string text = squeeze(pdfText(out));
  EXPECT_NE(text.find("Second paragraph is the very one we type into. It has several words as well and continues "
                      "further along."),
            std::string::npos)
      << text;
  // Every word of the other paragraphs keeps its box.
  std::vector<Word> before = words(base), after = words(out);
  double first = -1, last = -1;  // the tops of the typed paragraph's first and last lines
  for (const Word& w : before) {
    if (w.text == "Second") first = w.y0;
    if (w.text == "along.") last = w.y0;
  }
  ASSERT_TRUE(first >= 0 && last >= first) << "the typed paragraph is not where it was";
  size_t checked = 0;
  for (const Word& w : before) {
    if (w.y0 > first - 1 && w.y0 < last + 1) continue;
    bool kept = false;
    for (const Word& v : after)
      kept |= v.text == w.text && std::fabs(v.x0 - w.x0) <= 0.01 && std::fabs(v.y0 - w.y0) <= 0.01 &&
              std::fabs(v.x1 - w.x1) <= 0.01 && std::fabs(v.y1 - w.y1) <= 0.01;
    EXPECT_TRUE(kept) << w.text << " at " << w.x0 << "," << w.y0;
    checked++;
  }
  EXPECT_GT(checked, 20u);
}

INSTANTIATE_TEST_SUITE_P(Producers, ToolTypeProducers, ::testing::ValuesIn(kParagraphPages),
                         [](const ::testing::TestParamInfo<Producer>& info) { return std::string(info.param.name); });

// The lines of page 1 by their tops, top line first: words whose tops lie within 3 points (a typed
// word in a font of other metrics stands a little lower or higher).
std::vector<std::vector<Word>> lines(const std::vector<Word>& all) {
  std::vector<std::vector<Word>> out;
  for (const Word& w : all) {
    auto line = std::find_if(out.begin(), out.end(), [&](const auto& l) { return std::fabs(l[0].y0 - w.y0) < 3; });
    if (line == out.end()) out.push_back({w});
    else line->push_back(w);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a[0].y0 < b[0].y0; });
  return out;
}
double rightOf(const std::vector<Word>& line) {
  double r = 0;
  for (const Word& w : line) r = std::max(r, w.x1);
  return r;
}
std::string textOf(const std::vector<Word>& line) {
  std::string t;
  for (const Word& w : line) t += (t.empty() ? "" : " ") + w.text;
  return t;
}
// Whether the word stands in the other list with the same text and box.
bool keptIn(const Word& w, const std::vector<Word>& other) {
  return std::any_of(other.begin(), other.end(), [&](const Word& v) {
    return v.text == w.text && std::fabs(v.x0 - w.x0) <= 0.01 && std::fabs(v.y0 - w.y0) <= 0.01 &&
           std::fabs(v.x1 - w.x1) <= 0.01 && std::fabs(v.y1 - w.y1) <= 0.01;
  });
}

class ToolTypeShapes : public ToolType {
 protected:
  void SetUp() override {
    ToolType::SetUp();
    if (IsSkipped()) return;
    ToolFiles& files = toolFiles(kProducers, "--libreoffice-shapes");
    if (files.make().status == 77) GTEST_SKIP() << files.make().out;
    ASSERT_EQ(files.make().status, 0) << files.make().out;
    indented = files.file("libreoffice-indented.pdf");
    contents = files.file("libreoffice-contents.pdf");
  }
  std::string indented, contents;
};

// Writer's justified paragraph with a first-line indent, broken at a soft hyphen: typed into or
// deleted from at its second line it stays justified and indented, its first line keeps every word
// where it was, the hyphen that no longer ends a line goes, and the paragraphs after it keep every
// word where it was.
TEST_F(ToolTypeShapes, EditingKeepsAJustifiedParagraphsIndentAndHyphenation) {
  std::string base = dir.file("base.pdf"), out = dir.file("out.pdf");
  ASSERT_EQ(tvtool("edit-open " + q(indented) + " " + q(base)).status, 0);
  std::vector<Word> before = words(base);
  std::vector<std::vector<Word>> was = lines(before);
  ASSERT_GE(was.size(), 7u);
  ASSERT_EQ(was[2].back().text, "counter-") << textOf(was[2]) << ": Writer no longer breaks the word there";
  const double indent = was[0][0].x0, left = was[1][0].x0, right = rightOf(was[1]);
  ASSERT_GT(indent - left, 20) << "the first line is not indented";
  const struct {
    const char* action;
    const char* reads;
  } cases[] = {{"--text 'very '", "are very justified"}, {"--delete 10", "are from edge"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    ToolRun r = tvtool("type " + q(indented) + " " + q(out) + " 1 --at " + at(indented, "justified", 1.5) + " " +
                       c.action);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Word> after = words(out);
    std::vector<std::vector<Word>> now = lines(after);
    // The edited paragraph: its lines down to the first that starts at the second paragraph's top.
    const double next = was[5][0].y0;
    std::vector<std::vector<Word>> para;
    for (const auto& l : now)
      if (l[0].y0 < next - 1) para.push_back(l);
    ASSERT_GE(para.size(), 4u);
    // The line before the caret's is not laid out again: every word of it stays where it was.
    for (const Word& w : was[0]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of the line before the caret";
    for (size_t i = 0; i + 1 < para.size(); i++) {
      EXPECT_NEAR(para[i][0].x0, i == 0 ? indent : left, 0.01) << textOf(para[i]);
      EXPECT_NEAR(rightOf(para[i]), right, 1.5) << "not justified: " << textOf(para[i]);
    }
    std::string text;
    for (const auto& l : para) text += textOf(l) + "\n";
    EXPECT_NE(text.find(c.reads), std::string::npos) << text;
    EXPECT_EQ(text.find("counter-revolutionary"), std::string::npos) << text;
    for (const Word& w : before)
      if (w.y0 >= next - 1) EXPECT_TRUE(keptIn(w, after)) << w.text << " at " << w.x0 << "," << w.y0;
  }
}

// Text typed at the end of a paragraph that takes it onto a new line moves the paragraphs after it
// down by one line, each keeping its lines and words as they were.
TEST_F(ToolTypeShapes, AParagraphThatGrowsMovesTheNextOnesWhole) {
  std::string base = dir.file("base.pdf"), out = dir.file("out.pdf");
  ASSERT_EQ(tvtool("edit-open " + q(indented) + " " + q(base)).status, 0);
  std::vector<Word> before = words(base);
  std::vector<std::vector<Word>> was = lines(before);
  ASSERT_GE(was.size(), 7u);
  ASSERT_EQ(was[4].back().text, "enough.") << textOf(was[4]);
  const double pitch = was[4][0].y0 - was[3][0].y0, next = was[5][0].y0;
  ToolRun r = tvtool("type " + q(indented) + " " + q(out) + " 1 --at " + at(indented, "enough.", 52) +
                     " --text ' Here come a good many more words, enough of them to fill the rest of the line and more.'");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<Word> after = words(out);
  EXPECT_EQ(lines(after).size(), was.size() + 1);
  size_t moved = 0;
  for (const Word& w : before) {
    if (w.y0 < next - 1) continue;
    Word shifted = w;
    shifted.y0 += pitch;
    shifted.y1 += pitch;
    bool kept = std::any_of(after.begin(), after.end(), [&](const Word& v) {
      return v.text == w.text && std::fabs(v.x0 - w.x0) <= 0.01 && std::fabs(v.x1 - w.x1) <= 0.01 &&
             std::fabs(v.y0 - shifted.y0) <= 0.05;
    });
    EXPECT_TRUE(kept) << w.text << " at " << w.x0 << "," << w.y0 << " is not one line lower";
    moved++;
  }
  EXPECT_GT(moved, 30u);
}

// Types a word before "shape" in the entry "The shape of the problem" of a table of contents (an
// entry, a dotted leader and a right-aligned page number a line): the word stays in its entry,
// unspaced, the entry keeps its page number on its line, and every other entry keeps its words.
// With numberKept the page number also keeps its place.
void typeIntoContentsEntry(TempDir& dir, const std::string& contents, bool numberKept) {
  std::string base = dir.file("base.pdf"), out = dir.file("out.pdf");
  ASSERT_EQ(tvtool("edit-open " + q(contents) + " " + q(base)).status, 0);
  std::vector<std::vector<Word>> was = lines(words(base));
  size_t entry = 0;
  while (entry < was.size() && textOf(was[entry]).find("The shape of the problem") == std::string::npos) entry++;
  ASSERT_LT(entry, was.size()) << "no entry of the shape of the problem";
  double x = 0, height = 0;
  words(contents, &height);
  for (const Word& w : was[entry])
    if (w.text == "shape") x = w.x0 + 1.5;
  const double y = height - (was[entry][0].y0 + was[entry][0].y1) / 2;
  ToolRun r = tvtool("type " + q(contents) + " " + q(out) + " 1 --at " + std::to_string(x) + "," + std::to_string(y) +
                     " --text 'Zqxj '");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<Word> after = words(out);
  std::vector<std::vector<Word>> now = lines(after);
  ASSERT_EQ(now.size(), was.size()) << "the entries took new lines";
  EXPECT_NE(textOf(now[entry]).find("The Zqxj shape of the problem"), std::string::npos) << textOf(now[entry]);
  EXPECT_EQ(now[entry].back().text.back(), was[entry].back().text.back()) << textOf(now[entry]);
  if (numberKept) EXPECT_NEAR(rightOf(now[entry]), rightOf(was[entry]), 0.5);
  for (size_t i = 0; i < was.size(); i++)
    if (i != entry)
      for (const Word& w : was[i]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of " << textOf(was[i]);
}

// Writer's entries: a tab to a right-aligned stop with a dotted leader.
TEST_F(ToolTypeShapes, TypingIntoAContentsEntryKeepsTheLines) { typeIntoContentsEntry(dir, contents, true); }

// pdflatex's entries: a leader of spaced dots drawn glyph by glyph. The build's own layout of the
// leaders is no edit: the entries not typed into keep their lines.
TEST_F(ToolType, TypingIntoALatexContentsEntryKeepsTheOtherEntries) {
  typeIntoContentsEntry(dir, file("contents.pdf"), false);
}

class ToolEditText : public ToolType {};

TEST_F(ToolEditText, NewBoxTakesSmartQuotesInAnEmbeddedSubset) {
  std::string out = dir.file("box.pdf");
  ToolRun r = edit(file("blank.pdf"), out,
                   "smart-quotes on\n"
                   "new-text-box 1 72 600 400 760 --font DejaVuSans --size 14\n"
                   "type He said \"it's\" \xC3\x9F\n"
                   "select-text 1 72 760 400 600\n"
                   "copy-text\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // The whole story but its last paragraph mark is selected and copied.
  EXPECT_NE(r.out.find("selected text: 16\nHe said \xE2\x80\x9Cit\xE2\x80\x99s\xE2\x80\x9D \xC3\x9F\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(squeeze(pdfText(out)), "He said \xE2\x80\x9Cit\xE2\x80\x99s\xE2\x80\x9D \xC3\x9F");
  std::string fonts = runStdout("pdffonts " + q(out)).out;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"([A-Z]{6}\+DejaVu ?Sans +\S+( \S+)? +\S+ +yes +yes)"))) << fonts;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // With smart quotes off the quotes stay straight.
  r = edit(file("blank.pdf"), out,
           "smart-quotes off\nnew-text-box 1 72 600 400 760 --font DejaVuSans\ntype \"it's\"\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(squeeze(pdfText(out)), "\"it's\"");
}

// A story runs on from a box into the box linked after it; keystrokes typed one at a time land
// together at the caret.
TEST_F(ToolEditText, LinkedBoxesTakeTheRestOfTheStory) {
  std::string out = dir.file("linked.pdf");
  ToolRun r = edit(file("blank.pdf"), out,
                   "new-text-box 1 72 700 300 760 --font DejaVuSans --size 12\n"
                   "link-text-box 1 72 500 300 560\n"
                   "type Alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho "
                   "sigma tau upsilon phi chi psi omega.\\nSecond paragraph.\n"
                   "select-text 1 72 760 72 760\n"
                   "keystrokes Go \n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("typed: 3\nkeystroke median: "), std::string::npos) << r.out;
  std::string text = squeeze(pdfText(out));
  EXPECT_EQ(text.rfind("Go Alpha beta gamma", 0), 0u) << text;
  EXPECT_NE(text.find("omega. Second paragraph."), std::string::npos) << text;
  double height = 0;
  bool inSecond = false;
  for (const Word& w : words(out, &height)) inSecond |= w.text == "Second" && height - w.y1 >= 500 && height - w.y0 <= 560;
  EXPECT_TRUE(inSecond) << "the second paragraph is not in the linked box";
}

// Type, delete across a paragraph mark, change size, superscript and spacing: each is one undo
// step, and undoing them all draws the page as the editor saves it untouched.
TEST_F(ToolEditText, UndoingEveryTextStepGivesThePageBack) {
  std::string base = dir.file("base.pdf");
  ASSERT_EQ(tvtool("edit-open " + q(paragraphs) + " " + q(base)).status, 0);
  double x = 0, y = 0, hx = 0, hy = 0, sx = 0, sy = 0, tx = 0, ty = 0;
  ASSERT_TRUE(before(base, "one", &x, &y));
  ASSERT_TRUE(before(base, "matters", &hx, &hy, 3));
  ASSERT_TRUE(before(base, "Second", &sx, &sy, 3));
  ASSERT_TRUE(before(base, "Third", &tx, &ty));
  auto pt = [](double a, double b) { return std::to_string(a) + " " + std::to_string(b); };
  std::string steps = "select-text 1 " + pt(x, y) + " " + pt(x, y) + "\ntype very \n" +
                      "select-text 1 " + pt(hx, hy) + " " + pt(sx, sy) + "\ndelete 1\n" +
                      "select-text 1 " + pt(tx, ty) + " " + pt(tx + 30, ty) + "\nset-size 16\nset-superscript\n" +
                      "set-space-after 12\n";
  std::string edited = dir.file("edited.pdf"), undone = dir.file("undone.pdf");
  ToolRun r = edit(base, edited, steps);
  ASSERT_EQ(r.status, 0) << r.out;
  std::string text = squeeze(pdfText(edited));
  EXPECT_NE(text.find("the very one"), std::string::npos) << text;
  EXPECT_EQ(text.find("matters here."), std::string::npos) << text;  // deleted across the mark
  EXPECT_NE(text, squeeze(pdfText(base)));

  r = edit(base, undone, steps + "undo\nundo\nundo\nundo\nundo\n");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* label : {"Typing", "Delete", "Font Size", "Superscript", "Paragraph Spacing"})
    EXPECT_NE(r.out.find(std::string("undone: ") + label), std::string::npos) << label << "\n" << r.out;
  EXPECT_EQ(pdfText(undone), pdfText(base));
  ToolRun compare = run(std::string(kPython) + " " + q(testFile("tools/edit_script_compare.py")) + " " + q(base) +
                        " " + q(undone) + " --renderer pdftoppm");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(compare.out, m, std::regex(R"(agree: ([0-9.]+))"))) << compare.out;
  EXPECT_GE(std::stod(m[1]), 99.9);
}

// A blank marker stands for a space the font cannot show: the copy reads it as a space.
TEST_F(ToolEditText, CopyTextOfAnalysedTextHasItsSpaces) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(before(paragraphs, "Second", &x0, &y0));
  ASSERT_TRUE(before(paragraphs, "is", &x1, &y1, -1.5));  // the space after "paragraph"
  ToolRun r = edit(paragraphs, dir.file("out.pdf"),
                   "select-text 1 " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
                       std::to_string(y1) + "\ncopy-text\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("selected text: 16\nSecond paragraph\n"), std::string::npos) << r.out;
}

TEST_F(ToolEditText, CopyHtmlPrintsTheSelectionAsHtml) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(before(paragraphs, "Second", &x0, &y0));
  ASSERT_TRUE(before(paragraphs, "is", &x1, &y1, -1.5));
  ToolRun r = edit(paragraphs, dir.file("out.pdf"),
                   "select-text 1 " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
                       std::to_string(y1) + "\ncopy-html\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("<[a-z]+[^>]*>[^<]*Second paragraph"))) << r.out;
}

TEST_F(ToolEditText, BadTextStepsAreRefused) {
  struct Case {
    const char* script;
    int status;
    const char* says;
  } cases[] = {
      {"type hello\n", 2, "line 1: type needs a place"},
      {"set-size 12\n", 2, "line 1: set-size needs text"},
      {"link-text-box 1 10 10 100 100\n", 2, "line 1: link-text-box needs a box"},
      {"smart-quotes maybe\n", 2, "line 1: smart-quotes takes on or off"},
      {"select-text 1 100 700 100 700\ndelete 0\n", 2, "line 2: delete takes a count"},
      {"select-text 1 100 700 100 700\nset-size 0\n", 2, "line 2: set-size takes a size"},
      {"new-text-box 1 10 10 100 100 --colour red\n", 2, "line 1: new-text-box takes"},
      {"select-text 1 100 700 100 700\nset-size 12\n", 1, "set-size needs selected text"},
      {"select-text 1 100 700 100 700\ncopy-html\n", 1, "needs selected text"},
      {"select-text 9 100 700 100 700\n", 2, "page 9"},
  };
  for (const Case& c : cases) {
    std::string out = dir.file("out.pdf");
    ToolRun r = edit(paragraphs, out, c.script);
    EXPECT_EQ(r.status, c.status) << c.script << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.script << r.out;
    EXPECT_FALSE(exists(out)) << c.script;
  }
}

}  // namespace
