// set-font, set-bold and set-colour of tvtool edit --script on text typed into a new box, judged
// by pdffonts, mutool trace, pdftotext and pdftoppm: bold, 14 pt and red reach the saved page, each
// step is one undo step, and undoing all three draws the page as before. On a page in the standard
// Times-Roman, set-italic and set-bold give the standard Times-Italic and Times-Bold.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "edit/reportlab_testutil.h"
#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

const char kProducers[] = "tools/type_producers.py";

class ToolCharAttrs : public ::testing::Test {
 protected:
  void SetUp() override {
    blank = toolFiles(kProducers).file("blank.pdf");
    if (blank.empty()) GTEST_SKIP() << "ghostscript or pdflatex is not installed";
  }

  ToolRun edit(const std::string& out, const std::string& steps) {
    std::string path = dir.file("script.txt");
    writeFile(path, kBox + steps);
    return run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(blank) + " " + q(out) +
               " --script " + q(path));
  }

  // What mutool trace says of the text of page 1.
  static std::string trace(const std::string& pdf) { return runStdout("mutool trace " + q(pdf) + " 1 2>/dev/null").out; }

  // The page drawn at 50 dpi as grey pixels.
  static std::string pixels(const std::string& pdf) {
    return runStdout("pdftoppm -r 50 -gray -f 1 -l 1 " + q(pdf) + " 2>/dev/null").out;
  }

  // A box in Liberation Serif 10 pt, a line typed into it, and its first word selected.
  const std::string kBox =
      "new-text-box 1 72 700 500 760 --font LiberationSerif --size 10\n"
      "type Plain words then more\n"
      "select-text 1 72 750 100 750\n";
  TempDir dir;
  std::string blank;
};

TEST_F(ToolCharAttrs, BoldFourteenPointRedReachTheSavedPage) {
  std::string base = dir.file("base.pdf"), edited = dir.file("edited.pdf");
  ASSERT_EQ(edit(base, "").status, 0);
  ToolRun r = edit(edited, "set-bold\nset-size 14\nset-colour 1 0 0\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("bold: all"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(edited)).status, 0);
  std::string fonts = runStdout("pdffonts " + q(edited)).out;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\+Liberation ?Serif[- ]?Bold )"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\+Liberation ?Serif {2,})"))) << fonts;  // the rest stays
  // The selected glyphs are drawn at 14 pt in red; the others stay black at 10 pt.
  std::string t = trace(edited);
  EXPECT_TRUE(std::regex_search(t, std::regex(R"re(<fill_text[^>]*color="1 0 0"[^>]*>\s*<span[^>]*Bold[^>]*trm="14 0 0 14")re")))
      << t;
  EXPECT_TRUE(std::regex_search(t, std::regex(R"re(<fill_text[^>]*color="0"[^>]*>\s*<span[^>]*trm="10 0 0 10")re")))
      << t;
  EXPECT_EQ(runStdout("pdftotext " + q(edited) + " - 2>/dev/null").out.find("Plain words then more"), 0u);
}

TEST_F(ToolCharAttrs, EachStepIsOneUndoStepAndAllThreeGiveThePageBack) {
  const std::string steps = "set-bold\nset-size 14\nset-colour 1 0 0\n";
  std::string base = dir.file("base.pdf"), one = dir.file("one.pdf"), all = dir.file("all.pdf");
  ASSERT_EQ(edit(base, "").status, 0);
  // One undo takes back the colour only: bold and 14 pt stay.
  ToolRun r = edit(one, steps + "undo\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("undone: change colour"), std::string::npos) << r.out;
  std::string t = trace(one);
  EXPECT_EQ(t.find("color=\"1 0 0\""), std::string::npos) << t;
  EXPECT_TRUE(std::regex_search(t, std::regex(R"re(<span[^>]*Bold[^>]*trm="14 0 0 14")re"))) << t;

  r = edit(all, steps + "undo\nundo\nundo\n");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* label : {"change colour", "Font Size", "Bold"})
    EXPECT_NE(r.out.find(std::string("undone: ") + label), std::string::npos) << label << "\n" << r.out;
  EXPECT_EQ(pixels(all), pixels(base));
  EXPECT_EQ(runStdout("pdffonts " + q(all)).out.find("Bold"), std::string::npos);
}

TEST_F(ToolCharAttrs, SetFontChangesTheFaceAndBadStepsAreRefused) {
  std::string out = dir.file("font.pdf");
  ToolRun r = edit(out, "set-font DejaVuSans\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("font changed: 1"), std::string::npos) << r.out;
  std::string fonts = runStdout("pdffonts " + q(out)).out;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\+DejaVu ?Sans )"))) << fonts;

  struct Case {
    const char* steps;
    int status;
    const char* says;
  } cases[] = {
      {"set-colour 2 0 0\n", 2, "set-colour takes three components from 0 to 1"},
      {"set-colour 1 0\n", 2, "set-colour takes R G B"},
      {"set-font NoSuchFontAnywhere\n", 2, "NoSuchFontAnywhere"},
      {"type x\nset-bold\n", 1, "set-bold needs selected text"},
      {"type x\nset-italic\n", 1, "set-italic needs selected text"},
  };
  for (const Case& c : cases) {
    r = edit(dir.file("bad.pdf"), c.steps);
    EXPECT_EQ(r.status, c.status) << c.steps << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.steps << r.out;
  }
}

// The words of a text, one space between each.
std::string words(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST_F(ToolCharAttrs, ItalicAndBoldOnAStandardTimesPageTakeTheStandardTimesSiblings) {
  std::string times = reportlabtest::pdf(dir, "times.pdf", "c.setFont('Times-Roman', 12)\n"
                                                           "c.drawString(72, 700, 'Plain words then more')\n");
  if (times.empty()) GTEST_SKIP() << "reportlab is not installed";
  auto edit = [&](const std::string& out, const std::string& steps) {
    std::string path = dir.file("times-script.txt");
    writeFile(path, "select-text 1 72 703 100 703\n" + steps);
    return run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(times) + " " + q(out) +
               " --script " + q(path));
  };
  const std::string text = words(runStdout("pdftotext " + q(times) + " - 2>/dev/null").out);
  struct Case {
    const char* steps;
    const char* says;
    const char* font;  // the font the first word takes, not embedded
  } cases[] = {
      {"set-italic\n", "italic: all", "Times-Italic"},
      {"set-bold\n", "bold: all", "Times-Bold"},
      {"set-italic\nset-bold\n", "bold: all", "Times-BoldItalic"},
  };
  for (const Case& c : cases) {
    std::string out = dir.file("styled.pdf");
    ToolRun r = edit(out, c.steps);
    ASSERT_EQ(r.status, 0) << c.steps << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.steps << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0) << c.steps;
    std::string fonts = runStdout("pdffonts " + q(out)).out;
    EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string("\n") + c.font + R"( +Type 1 +WinAnsi +no )")))
        << c.steps << fonts;
    // Real faces, never the outline stroked for a simulated bold.
    std::string t = trace(out);
    EXPECT_TRUE(std::regex_search(t, std::regex(std::string("<span[^>]*font=\"") + c.font + "\"[^>]*>\\s*<g[^>]*"
                                                    "unicode=\"P\"")))
        << c.steps << t;
    EXPECT_EQ(t.find("stroke_text"), std::string::npos) << c.steps << t;
    EXPECT_EQ(words(runStdout("pdftotext " + q(out) + " - 2>/dev/null").out), text) << c.steps;
  }
  // Both undone: the page as it was, and no new font is written.
  std::string back = dir.file("back.pdf"), plain = dir.file("plain.pdf");
  ASSERT_EQ(edit(plain, "").status, 0);
  ToolRun r = edit(back, "set-italic\nset-bold\nundo\nundo\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(pixels(back), pixels(plain));
  std::string fonts = runStdout("pdffonts " + q(back)).out;
  EXPECT_EQ(fonts.find("Times-Italic"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("Times-Bold"), std::string::npos) << fonts;
}

}  // namespace
