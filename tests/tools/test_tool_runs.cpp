// tvtool runs against an independent reader: splitting every run at its white space, merging
// neighbouring runs, and both one after the other, on pages from real producers, leave pdftotext
// -bbox reading the same words at the same places (within 0.01 pt) from a file qpdf finds sound.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "pdftotext_words_testutil.h"
#include "text_fixtures.h"
#include "tool_testutil.h"

namespace {

using pdftotextwords::Word;

// The words pdftotext -bbox finds, page after page.
std::vector<Word> words(const std::string& pdf) {
  int status = -1;
  std::vector<Word> out = pdftotextwords::read(pdf, {}, &status);
  EXPECT_EQ(status, 0) << pdf;
  return out;
}

void expectSameWords(const std::vector<Word>& want, const std::vector<Word>& got) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE("word " + std::to_string(i) + " '" + want[i].text + "'");
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_NEAR(got[i].xMin, want[i].xMin, 0.01);
    EXPECT_NEAR(got[i].yMin, want[i].yMin, 0.01);
    EXPECT_NEAR(got[i].xMax, want[i].xMax, 0.01);
    EXPECT_NEAR(got[i].yMax, want[i].yMax, 0.01);
  }
}

class ToolRuns : public ::testing::TestWithParam<std::string> {};

TEST_P(ToolRuns, SplittingAndMergingKeepEveryWordWhereItWas) {
  TEXT_FIXTURE_FILE(pdf, GetParam());
  TempDir dir;
  std::vector<Word> original = words(pdf);
  ASSERT_FALSE(original.empty());
  struct Step {
    const char* name;
    const char* option;
    bool fromPrevious;  // works on the file the step before wrote
  } steps[] = {{"split", "--split", false}, {"merge", "--merge", false}, {"split-merge", "--merge", true}};
  std::string previous;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    std::string in = s.fromPrevious ? previous : pdf;
    std::string out = dir.file(std::string(s.name) + ".pdf");
    ToolRun r = tvtool("runs " + q(in) + " " + q(out) + " " + s.option);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("page 1: runs "), std::string::npos) << r.out;
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    expectSameWords(original, words(out));
    previous = out;
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, ToolRuns, ::testing::ValuesIn(textfixtures::producers()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return textfixtures::testName(info.param);
                         });

// A reportlab page whose lines are shown fragment by fragment, each fragment a string of its own
// placed where the one before it ends: runs a merge joins, between runs it must keep apart (a
// colour change, a raised fragment, a fragment a word space away, single letters, size 50).
constexpr const char* kFragments = R"py(
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase.pdfmetrics import stringWidth
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
def line(y, parts, size=12, font="Helvetica"):
    x = 40
    for text, dx, rise, colour in parts:
        x += dx
        t = c.beginText(x, y)
        t.setFont(font, size)
        t.setRise(rise)
        t.setFillColorRGB(*colour)
        t.textOut(text)
        c.drawText(t)
        x += stringWidth(text, font, size)
black, red = (0, 0, 0), (1, 0, 0)
line(700, [("Frag", 0, 0, black), ("ments", 0, 0, black), (" of one", 0, 0, black), ("line", 3, 0, black)])
line(670, [("Colour", 0, 0, black), ("ed", 0, 0, red), ("text", 0, 0, black), ("E=mc", 4, 0, black), ("10", 0, 0.3, black)])
line(640, [("A", 0, 0, black), ("B", 0, 0, black), ("Cde", 0, 0, black), ("fgh", 0.01, 0, black)])
line(560, [("Big", 0, 0, black), ("ger", 2.0, 0, black), ("text", 2.5, 0, black)], size=50, font="Times-Roman")
line(500, [("Kern", -0.5, 0, black), ("ing", -0.3, 0, black), ("works", 0, 0, black)], font="Courier")
c.showPage()
c.save()
)py";

int runsOf(const std::string& out, const char* which) {
  std::smatch m;
  static const std::regex counts(R"(page 1: runs (\d+) -> (\d+))");
  if (!std::regex_search(out, m, counts)) return -1;
  return std::stoi(m[std::string(which) == "before" ? 1 : 2]);
}

TEST(ToolRunsFragments, MergingFragmentsOfALineKeepsEveryWordWhereItWas) {
  TempDir dir;
  std::string script = dir.file("fragments.py"), pdf = dir.file("fragments.pdf");
  writeFile(script, kFragments);
  ToolRun made = run(std::string(textfixtures::kPython) + " " + q(script) + " " + q(pdf));
  if (made.status != 0 && made.out.find("No module named 'reportlab'") != std::string::npos)
    GTEST_SKIP() << "reportlab is not installed";
  ASSERT_EQ(made.status, 0) << made.out;
  std::vector<Word> original = words(pdf);
  ASSERT_FALSE(original.empty());
  std::string merged = dir.file("merged.pdf");
  ToolRun r = tvtool("runs " + q(pdf) + " " + q(merged) + " --merge");
  ASSERT_EQ(r.status, 0) << r.out;
  // 19 fragments; five joins: Frag|ments, Cde|fgh (0.01 apart), Big|ger (2 apart at size 50) and
  // Kern|ing|works (0.3 overlapping). The spaced, red, raised (0.3), single-letter and size-50 fragments
  // 2.5 apart stay as they are.
  EXPECT_EQ(runsOf(r.out, "before"), 19) << r.out;
  EXPECT_EQ(runsOf(r.out, "after"), 14) << r.out;
  ToolRun check = run("qpdf --check " + q(merged));
  EXPECT_EQ(check.status, 0) << check.out;
  expectSameWords(original, words(merged));
  // Merged runs split again at their white space read the same.
  std::string split = dir.file("split.pdf");
  r = tvtool("runs " + q(merged) + " " + q(split) + " --split");
  ASSERT_EQ(r.status, 0) << r.out;
  expectSameWords(original, words(split));
}

TEST(ToolRunsUsage, OneOfSplitAndMergeIsRequired) {
  TempDir dir;
  for (const char* options : {"", "--split --merge"}) {
    ToolRun r = tvtool(std::string("runs in.pdf ") + q(dir.file("out.pdf")) + " " + options);
    EXPECT_EQ(r.status, 2) << options << ": " << r.out;
  }
}

}  // namespace
