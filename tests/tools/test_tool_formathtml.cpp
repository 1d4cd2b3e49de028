// format-html of tvtool edit --script: a fragment's paragraphs and weights reach the saved page,
// judged by pdftotext and pdffonts, and a fragment that does not parse is refused.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

const char kProducers[] = "tools/type_producers.py";

class ToolFormatHtml : public ::testing::Test {
 protected:
  void SetUp() override {
    blank = toolFiles(kProducers).file("blank.pdf");
    if (blank.empty()) GTEST_SKIP() << "ghostscript or pdflatex is not installed";
  }

  // A box in Liberation Serif 10 pt, a line typed into it and selected whole, then the steps.
  ToolRun edit(const std::string& out, const std::string& steps) {
    std::string path = dir.file("script.txt");
    writeFile(path,
              "new-text-box 1 72 700 500 760 --font LiberationSerif --size 10\n"
              "type Plain words then more\n"
              "select-text 1 72 750 500 750\n" +
                  steps);
    return run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(blank) + " " + q(out) +
               " --script " + q(path));
  }

  TempDir dir;
  std::string blank;
};

TEST_F(ToolFormatHtml, TwoParagraphsAndABoldRunReachTheSavedPage) {
  std::string out = dir.file("formatted.pdf");
  ToolRun r = edit(out, "format-html <Text><p>Plain words </p><p><strong>then more</strong></p></Text>\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("format records: "), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // The second paragraph starts a line of its own.
  std::string text = runStdout("pdftotext " + q(out) + " - 2>/dev/null").out;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Plain words\s*\n\s*then more)"))) << text;
  std::string fonts = runStdout("pdffonts " + q(out)).out;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\+Liberation ?Serif[- ]?Bold )"))) << fonts;
}

TEST_F(ToolFormatHtml, AFragmentThatDoesNotParseIsRefused) {
  std::string out = dir.file("bad.pdf");
  ToolRun r = edit(out, "format-html <p>Plain <strong>words</p>\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("format-html"), std::string::npos) << r.out;
}

}  // namespace
