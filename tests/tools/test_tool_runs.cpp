// tvtool runs against an independent reader: splitting every run at its white space, merging
// neighbouring runs, and both one after the other, on pages from real producers, leave pdftotext
// -bbox reading the same words at the same places (within 0.01 pt) from a file qpdf finds sound.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "text_fixtures.h"
#include "tool_testutil.h"

namespace {

struct Word {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

// The words pdftotext -bbox finds, page after page.
std::vector<Word> words(const TempDir& dir, const std::string& pdf) {
  std::string html = dir.file("words.html");
  ToolRun r = run("pdftotext -bbox " + q(pdf) + " " + q(html));
  EXPECT_EQ(r.status, 0) << r.out;
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*)</word>)re");
  std::vector<Word> out;
  std::istringstream lines(readFile(html));
  std::string line;
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_search(line, m, word))
      out.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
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
  std::vector<Word> original = words(dir, pdf);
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
    expectSameWords(original, words(dir, out));
    previous = out;
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, ToolRuns, ::testing::ValuesIn(textfixtures::producers()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return textfixtures::testName(info.param);
                         });

TEST(ToolRunsUsage, OneOfSplitAndMergeIsRequired) {
  TempDir dir;
  for (const char* options : {"", "--split --merge"}) {
    ToolRun r = tvtool(std::string("runs in.pdf ") + q(dir.file("out.pdf")) + " " + options);
    EXPECT_EQ(r.status, 2) << options << ": " << r.out;
  }
}

}  // namespace
