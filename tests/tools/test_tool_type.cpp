// tvtool type and the text steps of tvtool edit, on pdflatex and LibreOffice pages, hand-made turned
// and scanned pages and a new text box made at test time, judged by pdftotext, pdffonts, qpdf and
// pdftoppm: typed text lands where the click put the caret (typed into invisible text it stays
// invisible), keys act as the editor takes them, a typed font is embedded as a subset, and undoing
// every text step draws the page as before; the save writes the pages and fonts the typing did not
// touch as they were read, and a character a font lacks comes from a subset of an installed font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "pdftotext_words_testutil.h"
#include "raster_testutil.h"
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
      {in + " " + out + " 1 --at 10,20", 2, "one of --text, --keys, --delete and --backspace is needed"},
      {in + " " + out + " 1 --at 10,20 --text x --delete 1", 2, "one of --text"},
      {in + " " + out + " 1 --at 10,20 --delete 0", 2, "--delete '0' is not a count"},
      {in + " " + out + " 1 --at 10,20 --backspace x", 2, "--backspace 'x' is not a count"},
      {in + " " + out + " 1 --at 10,20 --text x --size 0", 2, "--size '0' is not a size"},
      {in + " " + out + " 1 --at 10,20 --delete 1 --keystrokes", 2, "--keystrokes needs --text"},
      {in + " " + out + " 1 --at 10,20 --keys 'text:a,Tab'", 2, "--keys: unknown key 'Tab'"},
      {in + " " + out + " 1 --at 10,20 --keys 'Backspace*0'", 2, "--keys: '0' is not a count of presses"},
      {in + " " + out + " 1 --at 10,20 --keys 'text:'", 2, "--keys: text: has no characters"},
      {in + " " + out + " 1 --at 10,20 --keys Enter --text x", 2, "one of --text, --keys"},
      {in + " " + out + " 1 --at 5,5 --text x", 1, "no text line of page 1 lies at 5,5"},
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

// Keys pressed after "several" of the second paragraph, each as the editor takes it: the text reads
// as the keys make it, Enter starts a paragraph (its first line indented like the paragraph's) and
// Shift+Enter a line of the same paragraph (at the left margin).
TEST_F(ToolType, KeysActAsTheEditorTakesThem) {
  struct Case {
    const char* keys;
    const char* prints;
    const char* reads;
  } cases[] = {
      {"text:Zq", "typed: 2\ndeleted: 0\n", "It has severalZq words as well"},
      {"text:Zq,Backspace,Backspace", "typed: 2\ndeleted: 2\n", "It has several words as well and continues"},
      {"Backspace*3", "typed: 0\ndeleted: 3\n", "It has seve words as well"},
      {"Delete*4", "typed: 0\ndeleted: 4\n", "It has severalds as well"},
      {"text:x\\,y", "typed: 3\ndeleted: 0\n", "It has severalx,y words"},
      {"enter,text:ab", "typed: 3\ndeleted: 0\n", "It has several ab words as well"},
      {"Shift+Enter,text:ab", "typed: 3\ndeleted: 0\n", "It has several ab words as well"},
  };
  double x = 0, y = 0, indent = 0, unused = 0;
  ASSERT_TRUE(before(paragraphs, "several", &x, &y));
  ASSERT_TRUE(before(paragraphs, "Second", &indent, &unused, 0));
  for (const Word& w : words(paragraphs))
    if (w.text == "several") x = w.x1 - 0.5;  // on its last letter: the caret goes after it
  const std::string point = std::to_string(x) + "," + std::to_string(y);
  for (const Case& c : cases) {
    std::string out = dir.file("out.pdf");
    ToolRun r = tvtool("type " + q(paragraphs) + " " + q(out) + " 1 --at " + point + " --keys '" + c.keys + "'");
    ASSERT_EQ(r.status, 0) << c.keys << "\n" << r.out;
    EXPECT_NE(r.out.find(c.prints), std::string::npos) << c.keys << "\n" << r.out;
    EXPECT_NE(squeeze(pdfText(out)).find(c.reads), std::string::npos) << c.keys << "\n" << pdfText(out);
    if (std::string(c.keys).find("Enter") == std::string::npos) continue;
    // "ab" starts the line below "several".
    double severalTop = -1, abTop = -1, abLeft = -1;
    for (const Word& w : words(out)) {
      if (w.text == "several") severalTop = w.y0;
      if (w.text == "ab") abTop = w.y0, abLeft = w.x0;
    }
    EXPECT_GT(abTop, severalTop + 5) << c.keys;
    if (c.keys[0] == 'e')
      EXPECT_NEAR(abLeft, indent, 0.5) << c.keys;
    else
      EXPECT_LT(abLeft, indent - 5) << c.keys;
  }
}

// Pages of two paragraphs, upright and turned by /Rotate 90, 270 and 180 (their text upright as
// shown), with their text drawn and invisible over a picture as a scan's recognised text is. A
// click as shown (--shown) after a word puts the typed word right after it on its line; typed into
// invisible text it is invisible too, so the page draws as before.
TEST_F(ToolType, TypedTextGoesWhereTheClickWasOnTurnedAndScannedPages) {
  ToolFiles& files = toolFiles(kProducers, "--caret");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const double shownHeight[] = {792, 612, 612, 792};
  for (const char* name : {"caret.pdf", "scan.pdf"}) {
    const std::string in = files.file(name);
    const bool invisible = std::string(name) == "scan.pdf";
    for (int page = 1; page <= 4; page++)
      for (const char* word : {"last.", "several"}) {
        SCOPED_TRACE(std::string(name) + " page " + std::to_string(page) + " after " + word);
        pdftotextwords::Word target;
        for (const pdftotextwords::Word& w : pdftotextwords::read(in, {page}))
          if (w.text == word) target = w;
        ASSERT_FALSE(target.text.empty());
        // On the word's last letter, half way up, in points from the shown page's lower-left corner.
        const std::string at = std::to_string(target.xMax - 0.5) + "," +
                               std::to_string(shownHeight[page - 1] - (target.yMin + target.yMax) / 2);
        const std::string out = dir.file("out.pdf");
        ToolRun r = tvtool("type " + q(in) + " " + q(out) + " " + std::to_string(page) + " --at " + at +
                           " --shown --text ' Zq'");
        ASSERT_EQ(r.status, 0) << r.out;
        pdftotextwords::Word typed;
        for (const pdftotextwords::Word& w : pdftotextwords::read(out, {page}))
          if (w.text == "Zq") typed = w;
        ASSERT_FALSE(typed.text.empty()) << pdfText(out);
        EXPECT_NEAR(typed.yMin, target.yMin, 0.5);
        EXPECT_GT(typed.xMin, target.xMax);
        EXPECT_LT(typed.xMin, target.xMax + 8);
        const std::string p = std::to_string(page);
        const std::string was = runStdout("pdftoppm -r 36 -gray -f " + p + " -l " + p + " " + q(in)).out;
        const std::string is = runStdout("pdftoppm -r 36 -gray -f " + p + " -l " + p + " " + q(out)).out;
        ASSERT_FALSE(was.empty());
        EXPECT_EQ(was == is, invisible) << "the typed word is " << (invisible ? "shown" : "not shown");
      }
  }
}

// Only a line in or near a box under the point takes the caret: a point inside a paragraph puts it
// in that paragraph, and a point far from every box is refused, not sent to the nearest far line.
TEST_F(ToolType, TheCaretStaysInTheParagraphUnderThePoint) {
  ToolFiles& files = toolFiles(kProducers, "--caret");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string in = files.file("caret.pdf"), out = dir.file("out.pdf");
  // Right of the short last line of the first paragraph, within its box: the caret goes to the
  // line's end.
  ToolRun r = tvtool("type " + q(in) + " " + q(out) + " 1 --at 300,661 --text ' Zq'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(squeeze(pdfText(out)).find("until the fourth line ends it at last. Zq Beta"), std::string::npos)
      << pdfText(out);
  // Far below both paragraphs, and between the page's edge and the paragraphs.
  for (const char* point : {"300,200", "20,661"}) {
    std::remove(out.c_str());
    r = tvtool("type " + q(in) + " " + q(out) + " 1 --at " + point + " --text ' Zq'");
    EXPECT_EQ(r.status, 1) << point << "\n" << r.out;
    EXPECT_NE(r.out.find(std::string("no text line of page 1 lies at ") + point), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out)) << point;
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

// Whether the word stands in the other list with the same text, across where it was and down by dy.
bool movedIn(const Word& w, const std::vector<Word>& other, double dy, double slack) {
  return std::any_of(other.begin(), other.end(), [&](const Word& v) {
    return v.text == w.text && std::fabs(v.x0 - w.x0) <= 0.01 && std::fabs(v.x1 - w.x1) <= 0.01 &&
           std::fabs(v.y0 - w.y0 - dy) <= slack && std::fabs(v.y1 - w.y1 - dy) <= slack;
  });
}

class ToolTypeBreaks : public ToolType, public ::testing::WithParamInterface<Producer> {};

// Enter, Shift+Enter and a Backspace after them, pressed before a word of the middle paragraph's
// first or second line: Enter starts a paragraph with that word, at the paragraph's first-line
// indent and spaced from the line above as the page spaces its paragraphs; Shift+Enter starts a
// line of the same paragraph at its left edge. The words before the caret keep their places, and
// the paragraph after moves down whole, by as much as the edited one grew. Backspace joins the
// parts again as the page had them. The same on the page as the editor wrote it, whose paragraphs
// take the attributes it stored rather than those read from the page.
TEST_P(ToolTypeBreaks, EnterSplitsTheParagraphAndBackspaceJoinsItBack) {
  ToolFiles& files = toolFiles(kProducers, GetParam().args);
  if (files.make().status == 77) GTEST_SKIP() << files.make().out;
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file(GetParam().file), base = dir.file("base.pdf"), out = dir.file("out.pdf");
  // The page as made, and as the editor wrote it, with its paragraphs' attributes stored.
  ASSERT_EQ(tvtool("edit-open " + q(page) + " " + q(base)).status, 0);
  for (const std::string& in : {page, base}) {
    SCOPED_TRACE(in == page ? "as made" : "as the editor wrote it");
    double height = 0;
    const std::vector<Word> before = words(in, &height);
    const std::vector<std::vector<Word>> was = lines(before);
    size_t second = 0;
    while (second < was.size() && was[second][0].text != "Second") second++;
    ASSERT_LT(second + 3, was.size()) << "the producer's paragraphs changed";
    ASSERT_EQ(was[second + 2][0].text, "Third") << "the producer's paragraphs changed";
    const double pitch = was[second + 1][0].y0 - was[second][0].y0;
    // From the paragraph's last line to the next paragraph's first: a line and the paragraph spacing.
    const double gap = was[second + 2][0].y0 - was[second + 1][0].y0;
    enum Shows { kNewParagraph, kNewLine, kAsBefore };
    const struct Case {
      const char* word;
      size_t line;  // of the paragraph
      const char* keys;
      Shows shows;
    } cases[] = {
        {"paragraph", 0, "Enter", kNewParagraph},
        {"further", 1, "Enter", kNewParagraph},
        {"paragraph", 0, "Shift+Enter", kNewLine},
        {"paragraph", 0, "Enter,Backspace", kAsBefore},
        {"further", 1, "Enter,Backspace", kAsBefore},
        {"paragraph", 0, "Shift+Enter,Backspace", kAsBefore},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.keys) + " before " + c.word);
      const std::vector<Word>& line = was[second + c.line];
      const auto w = std::find_if(line.begin(), line.end(), [&](const Word& v) { return v.text == c.word; });
      ASSERT_NE(w, line.end());
      // On the word's first letter: the caret goes before it, after the blank.
      const std::string at = std::to_string(w->x0 + 0.5) + "," + std::to_string(height - (w->y0 + w->y1) / 2);
      ToolRun r = tvtool("type " + q(in) + " " + q(out) + " 1 --at " + at + " --keys '" + c.keys + "'");
      ASSERT_EQ(r.status, 0) << r.out;
      const std::vector<Word> after = words(out);
      // A paragraph laid out from its first line sets that line again from the page's spacing, which
      // the analysis reads to a hundredth.
      if (c.shows == kAsBefore) {
        for (const Word& v : before) {
          EXPECT_TRUE(movedIn(v, after, 0, 0.02)) << v.text << " at " << v.x0 << "," << v.y0;
        }
        continue;
      }
      // Everything above the caret stays, and so does what follows the paragraph after (pdflatex's
      // page number).
      for (size_t i = 0; i < second + c.line; i++)
        for (const Word& v : was[i]) {
          const bool kept = i < second ? keptIn(v, after) : movedIn(v, after, 0, 0.02);
          EXPECT_TRUE(kept) << v.text << " at " << v.x0 << "," << v.y0;
        }
      for (auto v = line.begin(); v != w; ++v) {
        EXPECT_TRUE(movedIn(*v, after, 0, 0.02)) << v->text << " at " << v->x0 << "," << v->y0;
      }
      for (size_t i = second + 4; i < was.size(); i++)
        for (const Word& v : was[i]) {
          EXPECT_TRUE(keptIn(v, after)) << v.text << " at " << v.x0 << "," << v.y0;
        }
      const std::vector<std::vector<Word>> now = lines(after);
      const auto starts = std::find_if(now.begin(), now.end(), [&](const std::vector<Word>& l) {
        return l[0].text == c.word && l[0].y0 > line[0].y0 + 1;
      });
      ASSERT_NE(starts, now.end()) << c.word << " starts no line";
      const Word& first = (*starts)[0];
      EXPECT_NEAR(first.x0, c.shows == kNewParagraph ? was[second][0].x0 : was[second + 1][0].x0, 0.01);
      EXPECT_NEAR(first.y0 - line[0].y0, c.shows == kNewParagraph ? gap : pitch, 0.05);
      // The paragraph's last word tells how much it grew.
      const Word& end = was[second + 1].back();
      const auto moved = std::find_if(after.begin(), after.end(), [&](const Word& v) { return v.text == end.text; });
      ASSERT_NE(moved, after.end());
      const double grew = moved->y0 - end.y0;
      EXPECT_GT(grew, pitch - 0.05);
      for (size_t i = second + 2; i < second + 4; i++)
        for (const Word& v : was[i]) {
          EXPECT_TRUE(movedIn(v, after, grew, 0.02)) << v.text << " at " << v.x0 << "," << v.y0 << " down " << grew;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, ToolTypeBreaks, ::testing::ValuesIn(kParagraphPages),
                         [](const ::testing::TestParamInfo<Producer>& info) { return std::string(info.param.name); });

// Baselines 12.85 apart, each rounded to a tenth: Enter and Backspace inside the long middle
// paragraph lay it out twice, growing and shrinking it by a line. The lines of the last paragraph
// come back exactly where they stood, and the middle one's lines within rounding.
TEST_F(ToolType, EnterAndBackspaceLeaveLinesOfRoundedBaselinesWhereTheyStood) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("rounded-paragraphs.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> before = words(page);
  const auto second = std::find_if(before.begin(), before.end(), [](const Word& w) { return w.text == "Second"; });
  const auto third = std::find_if(before.begin(), before.end(), [](const Word& w) { return w.text == "Third"; });
  ASSERT_TRUE(second != before.end() && third != before.end());
  ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, "paragraph") +
                     " --keys 'Enter,Backspace'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Word> after = words(out);
  for (const Word& w : before) {
    if (w.y0 < second->y0 - 1) continue;
    if (w.y0 >= third->y0 - 1) EXPECT_TRUE(keptIn(w, after)) << w.text << " at " << w.x0 << "," << w.y0;
    else EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const Word& v) {
      return v.text == w.text && std::fabs(v.x0 - w.x0) <= 0.01 && std::fabs(v.y0 - w.y0) <= 0.06;
    })) << w.text << " of the middle paragraph off its place";
  }
}

// Prose in lines a producer broke well short of the column (the long first line sets its width):
// words typed into the middle paragraph's first line until it runs past the column go on into the
// line after it, which has room, rather than onto a line of their own; the paragraph keeps its
// lines and the last paragraph stays where it was.
TEST_F(ToolType, WordsTypedPastTheColumnGoOnIntoTheNextLineOfRaggedProse) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("rounded-paragraphs.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> before = words(page);
  const std::vector<std::vector<Word>> was = lines(before);
  ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, "Second", 36.5) +
                     " --text ' Zqxj Zqxj Zqxj Zqxj Zqxj Zqxj Zqxj Zqxj'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Word> after = words(out);
  EXPECT_EQ(lines(after).size(), was.size()) << "the typed words took a line of their own";
  const auto third = std::find_if(before.begin(), before.end(), [](const Word& w) { return w.text == "Third"; });
  ASSERT_NE(third, before.end());
  for (const Word& w : before)
    if (w.y0 >= third->y0 - 1) EXPECT_TRUE(keptIn(w, after)) << w.text << " at " << w.x0 << "," << w.y0;
}

// A paragraph TeX justified and hyphenated, whose last line has room: a word typed after its first
// word pushes words on from line to line until the last line takes them, as the page's breaks
// stand, rather than fill every line anew to the tightest spacing of its lines, which squeezed the
// paragraph into a line fewer and moved the paragraph after it up.
TEST_F(ToolType, TypingIntoAJustifiedParagraphPushesWordsOnUntilALineTakesThem) {
  const std::string page = file("justified.pdf"), base = dir.file("base.pdf"), out = dir.file("out.pdf");
  ASSERT_EQ(tvtool("edit-open " + q(page) + " " + q(base)).status, 0);
  const std::vector<Word> before = words(base);
  const std::vector<std::vector<Word>> was = lines(before);
  size_t second = 0;  // the line the second paragraph starts on
  while (second < was.size() && was[second][0].text != "A") second++;
  ASSERT_GE(second, 8u) << "pdflatex set the paragraph otherwise";
  ASSERT_LT(second, was.size());
  ToolRun r = tvtool("type " + q(base) + " " + q(out) + " 1 --at " + at(base, "Interpreters", 50.5) + " --text ' Zq'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Word> after = words(out);
  const std::vector<std::vector<Word>> now = lines(after);
  ASSERT_GT(now.size(), second);
  EXPECT_EQ(now[second][0].text, "A") << "the paragraph took " << second << " lines and now takes others";
  const std::string text = squeeze(pdfText(out));
  EXPECT_NE(text.find("Interpreters Zq justify into"), std::string::npos) << text;
  for (size_t i = second; i < was.size(); i++)
    for (const Word& w : was[i]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of " << textOf(was[i]);
}

// Words pushed on through a line the page ended with a hyphen: that line keeps the producer's
// hyphenated break (hyphenation is off, so no pattern would find it), and the lines after it keep
// their words, rather than the whole word pushing on.
TEST_F(ToolType, WordsPushedOnKeepAHyphenatedBreakOfThePage) {
  const std::string page = file("justified.pdf"), base = dir.file("base.pdf"), out = dir.file("out.pdf");
  ASSERT_EQ(tvtool("edit-open " + q(page) + " " + q(base)).status, 0);
  double height = 0;
  const std::vector<Word> before = words(base, &height);
  const std::vector<std::vector<Word>> was = lines(before);
  // The line typed into ends "be-", the next "mis-": the push reaches the second.
  size_t typed = 0;
  while (typed + 2 < was.size() && !(was[typed].back().text == "be-" && was[typed + 1].back().text == "mis-")) typed++;
  ASSERT_LT(typed + 2, was.size()) << "pdflatex set the paragraph otherwise";
  const Word& w = was[typed][1];
  const std::string point = std::to_string(w.x1 - 0.5) + "," + std::to_string(height - (w.y0 + w.y1) / 2);
  ToolRun r = tvtool("type " + q(base) + " " + q(out) + " 1 --at " + point + " --text ' Zq'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Word> after = words(out);
  const std::vector<std::vector<Word>> now = lines(after);
  ASSERT_GT(now.size(), typed + 1);
  EXPECT_EQ(now[typed + 1].back().text, "mis-") << textOf(now[typed + 1]);
  // The line after it keeps its words (spaced anew), the lines after that theirs; the next
  // paragraph stays in its place.
  size_t i = typed + 2;
  for (; i < was.size() && was[i][0].text != "A"; i++) EXPECT_EQ(textOf(now[i]), textOf(was[i]));
  ASSERT_LT(i, was.size());
  for (const Word& v : was[i]) EXPECT_TRUE(keptIn(v, after)) << v.text << " of " << textOf(was[i]);
}

// Lines set flush right whose producer broke them before the column's width: a word typed into
// the middle paragraph's first line pushes its last word on to the next line, and the lines
// after keep their breaks rather than take up words that would fit; the paragraph keeps its
// three lines and the last paragraph stays where it was.
TEST_F(ToolType, TypingIntoFlushRightTextKeepsTheProducersBreaksAfterTheTypedLine) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("flush-right.pdf"), out = dir.file("out.pdf");
  const std::vector<std::vector<Word>> was = lines(words(page));
  size_t second = 0;
  while (second < was.size() && was[second][0].text != "Second") second++;
  ASSERT_LT(second + 3, was.size());
  ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, "type") + " --text 'Zq '");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Word> after = words(out);
  const std::vector<std::vector<Word>> now = lines(after);
  EXPECT_EQ(now[second + 1][0].text, "into,") << "the typed line pushed no word on";
  ASSERT_EQ(now.size(), was.size()) << "the paragraphs took other lines";
  EXPECT_EQ(textOf(now[second + 2]), textOf(was[second + 2]));
  for (size_t i = second + 3; i < was.size(); i++)
    for (const Word& w : was[i]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of " << textOf(was[i]);
}

// Stanzas set flush right with a stanza of one line between them: a word typed at its end or at
// its start stays on its line, which still ends at the column's edge, rather than wrap into a line
// of its own that pushes the stanza after it down.
TEST_F(ToolType, TypingIntoALoneFlushRightLineKeepsItOnTheColumnsEdge) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("flush-right-stanzas.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> was = words(page);
  const std::vector<std::vector<Word>> wasLines = lines(was);
  ASSERT_EQ(wasLines.size(), 6u);
  ASSERT_EQ(textOf(wasLines[3]), "And the best will come back to you.");
  const Word& end = wasLines[3].back();
  const struct {
    const char* word;
    double dx;  // from the word's left edge
    const char* text;
  } cases[] = {{"you.", end.x1 - end.x0 - 0.5, " Zq"}, {"And", 0.5, "Zq "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, c.word, c.dx) + " --text '" + c.text + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Word> after = words(out);
    const std::vector<std::vector<Word>> now = lines(after);
    ASSERT_EQ(now.size(), wasLines.size()) << "the typed line wrapped";
    EXPECT_NE(textOf(now[3]).find("Zq"), std::string::npos) << textOf(now[3]);
    EXPECT_NEAR(now[3].back().x1, wasLines[3].back().x1, 0.5) << "the line left the column's edge";
    for (size_t i : {size_t(0), size_t(1), size_t(2), size_t(4), size_t(5)})
      for (const Word& w : wasLines[i]) EXPECT_TRUE(keptIn(w, after)) << w.text;
  }
}

// The last stanza set flush right is of two lines, the first short of the widest line of the box:
// its end is the stanza's, not a wrap. A word typed at either end of that line grows it to the
// left within the box, and the stanza keeps its two lines rather than push words on into a third
// line that moves what follows.
TEST_F(ToolType, TypingIntoATwoLineFlushRightStanzaGrowsTheLineToTheLeft) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("flush-right-stanzas.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> was = words(page);
  const std::vector<std::vector<Word>> wasLines = lines(was);
  ASSERT_EQ(wasLines.size(), 6u);
  ASSERT_EQ(textOf(wasLines[4]), "Give love, and love to your life will flow,");
  const Word& end = wasLines[4].back();
  const struct {
    const char* word;
    double dx;  // from the word's left edge
    const char* text;
  } cases[] = {{"Give", 0.5, "Zq "}, {"flow,", end.x1 - end.x0 - 0.5, " Zq"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, c.word, c.dx) + " --text '" + c.text + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Word> after = words(out);
    const std::vector<std::vector<Word>> now = lines(after);
    ASSERT_EQ(now.size(), wasLines.size()) << "the stanza took a line more";
    EXPECT_NE(textOf(now[4]).find("Zq"), std::string::npos) << textOf(now[4]);
    EXPECT_NE(textOf(now[4]).find("your life will flow,"), std::string::npos) << "a word was pushed on";
    EXPECT_EQ(textOf(now[5]), textOf(wasLines[5]));
    EXPECT_NEAR(now[4].back().x1, wasLines[4].back().x1, 0.5) << "the line left the column's edge";
    for (size_t i : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(5)})
      for (const Word& w : wasLines[i]) EXPECT_TRUE(keptIn(w, after)) << w.text;
  }
}

// The widest line of ragged prose ends before a line that starts with "I": the next word would not
// have fitted, so the end is a wrap. A word typed into that line pushes its last word on to the
// next line, and the paragraph keeps its three lines rather than give the word a line of its own.
TEST_F(ToolType, AWidestLineBeforeAnUpperCaseLineIsAWrapThatTypingPushesOn) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("upper-case-wrap.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> was = words(page);
  const std::vector<std::vector<Word>> wasLines = lines(was);
  ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, "met", 0) + " --text 'Zq '");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Word> after = words(out);
  const std::vector<std::vector<Word>> now = lines(after);
  ASSERT_EQ(now.size(), wasLines.size()) << "the pushed word took a line of its own";
  EXPECT_EQ(now[2][0].text, "before");
  for (size_t i : {size_t(0), size_t(4), size_t(5)})
    for (const Word& w : wasLines[i]) EXPECT_TRUE(keptIn(w, after)) << w.text;
}

// Stanzas in a box as wide as their widest line, above prose whose lines reach the column's right
// edge far past them: a word typed into a stanza's widest line, or at the end of a stanza's last
// line, stays on that line within the column, rather than push the line's last word on from line to
// line until the stanza takes a line more and moves the stanza after it. Opening the page for
// editing, with its box as wide as the column, moves no word.
TEST_F(ToolType, AWordTypedIntoAStanzaTakesTheRoomOfItsColumn) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("column-stanzas.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> was = words(page);
  const std::vector<std::vector<Word>> wasLines = lines(was);
  ASSERT_EQ(wasLines.size(), 9u);
  ASSERT_EQ(textOf(wasLines[5]), "Or walk with Kings nor lose the common touch,");
  ASSERT_EQ(tvtool("edit-open " + q(page) + " " + q(out)).status, 0);
  const std::vector<Word> opened = words(out);
  for (const Word& w : was) EXPECT_TRUE(keptIn(w, opened)) << w.text << " moved at reading";
  // After the first word of the widest line, and at the end of the last stanza.
  const struct {
    size_t line;
    const Word& word;
    const char* last;  // the line's last word after the typing
  } cases[] = {{0, wasLines[0].front(), "winnings"}, {5, wasLines[5].back(), "Zq"}};
  double height = 0;
  words(page, &height);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word.text);
    const std::string point =
        std::to_string(c.word.x1 - 0.5) + "," + std::to_string(height - (c.word.y0 + c.word.y1) / 2);
    ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + point + " --text ' Zq'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Word> after = words(out);
    const std::vector<std::vector<Word>> now = lines(after);
    ASSERT_EQ(now.size(), wasLines.size()) << "the stanza took a line more";
    EXPECT_NE(textOf(now[c.line]).find(c.word.text + " Zq"), std::string::npos) << textOf(now[c.line]);
    EXPECT_EQ(now[c.line].back().text, c.last) << "a word was pushed on";
    for (size_t i = 0; i < wasLines.size(); i++)
      if (i != c.line)
        for (const Word& w : wasLines[i]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of " << textOf(wasLines[i]);
  }
}

// A column of short lines stands beside the widest line of the stanzas: a word typed into that
// line wraps within the stanzas' own width rather than run on over the column beside it, whose
// words stay where they were.
TEST_F(ToolType, AColumnBesideAStanzaBoundsTheRoomItTakes) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("column-beside.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> was = words(page);
  const auto column = std::find_if(was.begin(), was.end(), [](const Word& w) { return w.text == "A"; });
  ASSERT_NE(column, was.end());
  ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, "If", 5.5) + " --text ' Zq'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Word> after = words(out);
  EXPECT_NE(squeeze(pdfText(out)).find("If Zq you"), std::string::npos);
  for (const Word& w : was)
    if (w.x0 >= column->x0 - 0.5) EXPECT_TRUE(keptIn(w, after)) << w.text << " of the column beside";
  for (const Word& w : after)
    if (w.x0 < column->x0 - 0.5 && w.y0 < column->y1 + 30) EXPECT_LT(w.x1, column->x0) << w.text << " runs over the column";
}

// Prose set flush right, each line as full as its measure allowed, beside a wider paragraph of the
// same column: a word typed after the first word of the narrow paragraph's first line grows that
// line to the left, where the column has room, rather than push a word on from line to line until
// the paragraph takes a line more and moves what follows. Both where the wider paragraph shares the
// narrow one's box (it follows close below) and where the narrow one is a box of its own.
TEST_F(ToolType, AWordTypedIntoFlushRightProseGrowsItsLineToTheLeftWithinTheColumn) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("flush-right-column.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> was = words(page);
  const std::vector<std::vector<Word>> wasLines = lines(was);
  ASSERT_EQ(wasLines.size(), 11u);
  double height = 0;
  words(page, &height);
  for (size_t line : {size_t(0), size_t(7)}) {
    const Word& first = wasLines[line].front();
    SCOPED_TRACE(line == 0 ? "in the box of the wider paragraph" : "in a box of its own");
    const std::string point = std::to_string(first.x1 - 0.5) + "," + std::to_string(height - (first.y0 + first.y1) / 2);
    ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + point + " --text ' Zq'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Word> after = words(out);
    const std::vector<std::vector<Word>> now = lines(after);
    if (now.size() != wasLines.size()) {
      ADD_FAILURE() << "the paragraph took a line more";
      continue;
    }
    EXPECT_EQ(textOf(now[line]), first.text + " Zq" + textOf(wasLines[line]).substr(first.text.size()));
    EXPECT_NEAR(rightOf(now[line]), rightOf(wasLines[line]), 0.5) << "the line left the column's edge";
    EXPECT_LT(now[line].front().x0, first.x0 - 10);
    for (size_t i = 0; i < wasLines.size(); i++)
      if (i != line)
        for (const Word& w : wasLines[i]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of " << textOf(wasLines[i]);
  }
}

// A justified paragraph set out to the left of a list's items, its first line as far below the last
// item as the items stand apart and ending a sentence: that line opens the paragraph of the lines
// after it rather than close the item's. A word typed into it is taken by the paragraph's lines, and
// nothing else on the page moves.
TEST_F(ToolType, ALineSetOutBelowAListItemOpensTheParagraphAfterIt) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("after-items.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> was = words(page);
  const std::vector<std::vector<Word>> wasLines = lines(was);
  ASSERT_EQ(wasLines.size(), 10u);
  ASSERT_EQ(wasLines[5].front().text + " " + wasLines[5][1].text, "The canonical");
  double height = 0;
  words(page, &height);
  const Word& the = wasLines[5].front();
  const std::string point = std::to_string(the.x1 - 0.5) + "," + std::to_string(height - (the.y0 + the.y1) / 2);
  ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + point + " --text ' Zq'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Word> after = words(out);
  const std::vector<std::vector<Word>> now = lines(after);
  ASSERT_EQ(now.size(), wasLines.size()) << "the paragraph took a line more";
  EXPECT_EQ(textOf(now[5]).rfind("The Zq canonical", 0), 0u) << textOf(now[5]);
  // The paragraph's other lines keep their words (spaced again within the measure); the rest stays.
  for (size_t i = 0; i < wasLines.size(); i++)
    if (i > 5 && i < 9)
      EXPECT_EQ(textOf(now[i]), textOf(wasLines[i]));
    else if (i != 5)
      for (const Word& w : wasLines[i]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of " << textOf(wasLines[i]);
}

// Words typed into ragged prose push words on through the lines after; taking the typing back
// with Backspace (after an Enter and its Backspace too) brings every pushed word back to the line
// and place its producer gave it, also where the producer broke lines short of the column.
TEST_F(ToolType, TypingTakenBackWithBackspaceBringsThePushedWordsBack) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const auto takenBack = [](const std::string& typed, const std::string& between) {
    std::string keys = "text:" + typed + between;
    for (size_t k = 0; k < typed.size(); k++) keys += ",Backspace";
    return keys;
  };
  const struct {
    const char* file;
    const char* word;
    std::string keys;
  } cases[] = {
      {"rounded-paragraphs.pdf", "Second", takenBack(" Zqxj Zqxj Zqxj Zqxj Zqxj Zqxj", "")},
      {"flush-right.pdf", "type", takenBack("Zq Zq Zq Zq Zq ", "")},
      {"flush-right.pdf", "type", takenBack("Zq Zq Zq Zq Zq ", ",Enter,Backspace")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.keys.substr(0, 40));
    const std::string page = files.file(c.file), out = dir.file("out.pdf");
    ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, c.word) + " --keys '" + c.keys + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Word> was = words(page), after = words(out);
    const std::vector<std::vector<Word>> wasLines = lines(was), nowLines = lines(after);
    ASSERT_EQ(nowLines.size(), wasLines.size());
    for (size_t i = 0; i < wasLines.size(); i++) EXPECT_EQ(textOf(nowLines[i]), textOf(wasLines[i]));
    // Where each word stands along its line; the typed paragraph's lines are set again with its
    // leading, which the rounded baselines of one fixture miss by a few hundredths.
    for (const Word& w : was)
      EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const Word& v) {
        return v.text == w.text && std::fabs(v.x0 - w.x0) <= 0.01 && std::fabs(v.x1 - w.x1) <= 0.01 &&
               std::fabs(v.y0 - w.y0) <= 0.1;
      })) << w.text << " at " << w.x0 << "," << w.y0;
  }
}

// A whole line of ragged prose deleted, with its line end, from its start or with Backspace from
// its end: the lines after it move up by one line each as they stand, those of its own paragraph
// and of the next, rather than take up words their producer broke onto other lines.
TEST_F(ToolType, DeletingAWholeLineMovesTheLinesAfterItUpAsTheyStand) {
  ToolFiles& files = toolFiles(kProducers, "--rounded");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  const std::string page = files.file("rounded-paragraphs.pdf"), out = dir.file("out.pdf");
  const std::vector<Word> before = words(page);
  const std::vector<std::vector<Word>> was = lines(before);
  size_t gone = 0;
  while (gone < was.size() && textOf(was[gone]) != "several words as well") gone++;
  ASSERT_LT(gone + 3, was.size()) << "the middle paragraph has other lines";
  const double pitch = was[gone + 1][0].y0 - was[gone][0].y0;
  const int length = int(textOf(was[gone]).size()) + 1;
  const struct {
    std::string at;
    std::string action;
  } cases[] = {{at(page, "several"), "--delete " + std::to_string(length)},
               {at(page, "well", was[gone].back().x1 - was[gone].back().x0 + 1.5),
                "--backspace " + std::to_string(length)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + c.at + " " + c.action);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Word> after = words(out);
    const std::vector<std::vector<Word>> now = lines(after);
    ASSERT_EQ(now.size(), was.size() - 1);
    for (size_t i = 0; i < gone; i++)
      for (const Word& w : was[i]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of " << textOf(was[i]);
    for (size_t i = gone + 1; i < was.size(); i++) {
      EXPECT_EQ(textOf(now[i - 1]), textOf(was[i]));
      for (const Word& w : was[i])
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const Word& v) {
          return v.text == w.text && std::fabs(v.x0 - w.x0) <= 0.01 && std::fabs(v.y0 - (w.y0 - pitch)) <= 0.05;
        })) << w.text << " of " << textOf(was[i]) << " is not one line higher";
    }
  }
}

// A word space a page draws inside the character before it and takes back ("soc iale"): typing
// into the next paragraph leaves its line as pdftotext read it, blank and all, and typing at its
// line's start moves the words after the caret along together, the blank pushing none of them.
TEST_F(ToolType, ABlankDrawnInsideTheCharacterBeforeItStaysWhileItsLineStands) {
  const std::string content =
      "BT /F1 11 Tf 72 700 Td (The first paragraph holds a word drawn with a) Tj ET\n"
      "BT /F1 11 Tf 72 687 Td [(blank inside the soc) 400 ( ) -122 (iale word here,)] TJ ET\n"
      "BT /F1 11 Tf 72 674 Td (and a last line.) Tj ET\n"
      "BT /F1 11 Tf 72 648 Td (Second paragraph is where the typing goes in,) Tj ET\n"
      "BT /F1 11 Tf 72 635 Td (with a second line as well.) Tj ET\n";
  const std::string page = dir.file("inside-blank.pdf"), out = dir.file("out.pdf");
  writeFile(page, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
                           ">> >> /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
  const std::vector<Word> before = words(page);
  const std::vector<std::vector<Word>> was = lines(before);
  ASSERT_EQ(was.size(), 5u);
  ASSERT_EQ(textOf(was[1]), "blank inside the soc iale word here,") << "pdftotext reads the blank otherwise";

  ToolRun r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, "Second") + " --text 'Zq '");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<Word> after = words(out);
  for (size_t i = 0; i < 3; i++)
    for (const Word& w : was[i]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of " << textOf(was[i]);

  r = tvtool("type " + q(page) + " " + q(out) + " 1 --at " + at(page, "blank") + " --text 'Zq '");
  ASSERT_EQ(r.status, 0) << r.out;
  after = words(out);
  const std::vector<std::vector<Word>> now = lines(after);
  ASSERT_EQ(now.size(), was.size());
  ASSERT_EQ(now[1].front().text, "Zq") << textOf(now[1]);
  const double moved = now[1][1].x0 - was[1][0].x0;
  EXPECT_GT(moved, 10);
  EXPECT_NEAR(now[1].back().x1 - was[1].back().x1, moved, 0.05) << textOf(now[1]);
  for (size_t i = 3; i < was.size(); i++)
    for (const Word& w : was[i]) EXPECT_TRUE(keptIn(w, after)) << w.text << " of " << textOf(was[i]);
}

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
  // Past the middle of the space after "paragraph": the selection takes the space.
  ASSERT_TRUE(before(paragraphs, "is", &x1, &y1, -1.0));
  ToolRun r = edit(paragraphs, dir.file("out.pdf"),
                   "select-text 1 " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
                       std::to_string(y1) + "\ncopy-text\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("selected text: 17\nSecond paragraph \n"), std::string::npos) << r.out;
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
  // A selection of no characters at a place in the text.
  double x = 0, y = 0;
  ASSERT_TRUE(before(paragraphs, "Second", &x, &y));
  const std::string select = "select-text 1 " + std::to_string(x) + " " + std::to_string(y) + " " +
                             std::to_string(x) + " " + std::to_string(y) + "\n";
  struct Case {
    std::string script;
    int status;
    const char* says;
  } cases[] = {
      {"type hello\n", 2, "line 1: type needs a place"},
      {"set-size 12\n", 2, "line 1: set-size needs text"},
      {"link-text-box 1 10 10 100 100\n", 2, "line 1: link-text-box needs a box"},
      {"smart-quotes maybe\n", 2, "line 1: smart-quotes takes on or off"},
      {select + "delete 0\n", 2, "line 2: delete takes a count"},
      {select + "set-size 0\n", 2, "line 2: set-size takes a size"},
      {"new-text-box 1 10 10 100 100 --colour red\n", 2, "line 1: new-text-box takes"},
      {select + "set-size 12\n", 1, "set-size needs selected text"},
      {select + "copy-html\n", 1, "needs selected text"},
      {"select-text 9 100 700 100 700\n", 2, "page 9"},
      {"select-text 1 5 5 5 5\n", 1, "no text line of page 1 lies at 5,5"},
  };
  for (const Case& c : cases) {
    std::string out = dir.file("out.pdf");
    ToolRun r = edit(paragraphs, out, c.script);
    EXPECT_EQ(r.status, c.status) << c.script << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.script << r.out;
    EXPECT_FALSE(exists(out)) << c.script;
  }
}

// Files whose fonts the save must keep: pdflatex pages made over by ghostscript (Type 1C fonts with
// built-in encodings, math minus signs, ligatures), a reportlab subset font, and a subset font
// beside a font of the same name without its program.
class ToolTypeFonts : public ::testing::Test {
 protected:
  static ToolFiles& files() { return toolFiles(kProducers, "--fonts"); }
  void SetUp() override {
    if (files().make().status == 77) GTEST_SKIP() << files().make().out;
    ASSERT_EQ(files().make().status, 0) << files().make().out;
  }
  // Types text after the word of page 1 (by default "here.", which ends the paragraph), into out.
  ToolRun typeAfter(const std::string& in, const std::string& out, const std::string& text,
                    const std::string& word = "here.") {
    double height = 0;
    for (const Word& w : words(in, &height))
      if (w.text == word)
        return tvtool("type " + q(in) + " " + q(out) + " 1 --at " + std::to_string(w.x1 + 1) + "," +
                      std::to_string(height - (w.y0 + w.y1) / 2) + " --text " + q(text));
    ADD_FAILURE() << in << " has no word '" << word << "'";
    return ToolRun{};
  }
  TempDir dir;
};

// The name of the font mutool trace draws the first glyph of ch with on page 1; "" when none.
std::string fontOfChar(const std::string& pdf, const std::string& ch) {
  ToolRun r = runStdout("mutool trace " + q(pdf) + " 1 2>/dev/null");
  std::smatch m;
  std::regex span(R"re(<span font="([^"]*)")re");
  const std::string glyph = "<g unicode=\"" + ch + "\"";
  std::string font;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, span)) font = m[1];
    if (line.find(glyph) != std::string::npos) return font;
  }
  return "";
}

// Typing on page 1 of a book leaves pages 2 and 3 as they were read: their text (minus signs and
// ligatures too), their pictures and their fonts, which stay Type 1C fonts of their own encodings.
TEST_F(ToolTypeFonts, TypingOnOnePageLeavesTheOtherPagesAndTheirFontsAsRead) {
  const std::string book = files().file("book.pdf"), out = dir.file("typed.pdf");
  ToolRun r = typeAfter(book, out, " Zq");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> before = pdfPageTexts(book), after = pdfPageTexts(out);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_NE(after[0].find("here. Zq"), std::string::npos) << after[0];
  EXPECT_EQ(after[0].substr(after[0].size() - 1), "1") << "the page number is gone: " << after[0];
  EXPECT_NE(before[1].find("\u2212"), std::string::npos) << "the book shows no minus sign: " << before[1];
  for (int page = 2; page <= 3; page++) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_EQ(after[size_t(page - 1)], before[size_t(page - 1)]);
    Raster a = renderPdftoppm(dir, book, page, "a"), b = renderPdftoppm(dir, out, page, "b");
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(differingShare(a, b), 0.0);
  }
  EXPECT_EQ(pdfFontLines(out, 2, 3), pdfFontLines(book, 2, 3));
}

// A typed character that the paragraph's subset font lacks is drawn from a subset of an installed
// font that has it (for TimesNewRoman the one the alias table names, never the document's font of
// that name that carries no program), reads as typed, and grows the file by little. So is one
// typed into text of that font without its program, whose codes no reader can tell, and one typed
// into Times-Roman without its program, which another reader's stand-in need not have.
TEST_F(ToolTypeFonts, ACharacterOutsideASubsetFontComesFromASubsetOfAnInstalledFont) {
  const struct {
    const char* file;
    const char* after;  // the word typed after
    const char* typed;
    const char* from;  // the beginning of the substitute font's name
  } cases[] = {{"subset.pdf", "here.", " Zq\u0436", "DejaVu"},
               {"same-name.pdf", "here.", " Zq\u0436", "Liberation Serif"},
               {"same-name.pdf", "Words", "Zq\u0436", "Liberation Serif"},
               {"book.pdf", "here.", " Zq\u0436", ""},
               {"times.pdf", "here.", " Zq\u0436", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " after " + c.after);
    const std::string in = files().file(c.file), out = dir.file("typed.pdf");
    ToolRun r = typeAfter(in, out, c.typed, c.after);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(pdfPageTexts(out).at(0).find("Zq\u0436"), std::string::npos) << pdfPageTexts(out).at(0);
    EXPECT_LT(readFile(out).size(), readFile(in).size() + 50 * 1024);
    const std::string font = fontOfChar(out, "\u0436");
    ASSERT_FALSE(font.empty());
    EXPECT_EQ(font.find(std::string("+") + c.from), 6u) << font;  // a subset tag of six letters
    bool embedded = false;
    for (const std::string& line : pdfFontLines(out, 1, 1))
      embedded |= line.rfind(font + " ", 0) == 0 && line.find(" yes yes ") != std::string::npos;
    EXPECT_TRUE(embedded) << font << " is not embedded as a subset";
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  }
}

// Letters the paragraph's subset font has are typed in it, on a page that was never drawn too:
// the save embeds no other font for them.
TEST_F(ToolTypeFonts, LettersTheSubsetFontHasAreTypedInIt) {
  const std::string in = files().file("subset.pdf"), out = dir.file("typed.pdf");
  ToolRun r = typeAfter(in, out, " that");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(pdfPageTexts(out).at(0).find("here. that"), std::string::npos) << pdfPageTexts(out).at(0);
  for (const std::string& line : pdfFontLines(out, 1, 1))
    EXPECT_EQ(line.find("DejaVu Sans"), std::string::npos) << "an installed font was typed in: " << line;
}

// Text typed into a paragraph whose text was all deleted looks like what was there: the paragraph
// remembers the font and the colour of its first character.
TEST_F(ToolTypeFonts, TextTypedIntoAnEmptiedParagraphKeepsItsFontAndColour) {
  const std::string in = files().file("coloured.pdf"), out = dir.file("typed.pdf");
  double height = 0;
  const Word *first = nullptr, *last = nullptr;
  const std::vector<Word> before = words(in, &height);
  for (const Word& w : before) {
    if (w.text == "Red") first = &w;
    if (w.text == "line.") last = &w;
  }
  ASSERT_TRUE(first && last);
  auto at = [&](double x, const Word* w) { return std::to_string(x) + " " + std::to_string(height - (w->y0 + w->y1) / 2); };
  const std::string script = dir.file("script.txt");
  writeFile(script, "select-text 1 " + at(first->x0 - 0.5, first) + " " + at(last->x1, last) +
                        "\ndelete 1\ntype Zq new\n");
  ToolRun r = tvtool("edit " + q(in) + " " + q(out) + " --script " + q(script));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(squeeze(pdfPageTexts(out).at(0)).rfind("Zq new Black words", 0), 0u) << pdfPageTexts(out).at(0);
  EXPECT_EQ(fontOfChar(out, "Z"), "Times-Roman");
  // Every inked pixel of the typed words is red.
  const Word* typed = nullptr;
  const std::vector<Word> after = words(out);
  for (const Word& w : after)
    if (w.text == "Zq") typed = &w;
  ASSERT_NE(typed, nullptr);
  Raster page = renderPdftoppm(dir, out, 1, "typed");
  ASSERT_EQ(page.channels, 3);
  int red = 0, other = 0;
  for (int y = int(typed->y0); y <= int(typed->y1) && y < page.height; y++)
    for (int x = int(typed->x0); x <= int(typed->x1) && x < page.width; x++) {
      const auto* p = reinterpret_cast<const uint8_t*>(page.samples.data()) + (size_t(y) * page.width + x) * 3;
      if (p[0] > 150 && p[1] < 100 && p[2] < 100) red++;
      else if (p[0] < 150) other++;
    }
  EXPECT_GT(red, 10);
  EXPECT_EQ(other, 0);
}

// Letters that the encoding of a font without its program codes, the standard Latin set that every
// reader's stand-in has, are typed in that font, whatever this machine's stand-in has besides.
TEST_F(ToolTypeFonts, LettersANonEmbeddedFontCodesAreTypedInIt) {
  const std::string in = files().file("times.pdf"), out = dir.file("typed.pdf");
  ToolRun r = typeAfter(in, out, " th\u00e9 \u00c6ther");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(pdfPageTexts(out).at(0).find("here. th\u00e9 \u00c6ther"), std::string::npos) << pdfPageTexts(out).at(0);
  for (const char* letter : {"\u00e9", "\u00c6"}) EXPECT_EQ(fontOfChar(out, letter), "Times-Roman") << letter;
  const std::vector<std::string> fonts = pdfFontLines(out, 1, 1);
  for (const std::string& line : fonts)
    EXPECT_EQ(line.find(" yes "), std::string::npos) << "a font was embedded for the letters: " << line;
}

}  // namespace
