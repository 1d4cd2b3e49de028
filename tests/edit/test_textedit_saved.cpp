// Text edits of a real page judged in the saved file: tvtool edit runs the editor's steps (the
// engine calls the text editor makes) on a hand-written page, pdftotext and pdftoppm read the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "pdftotext_words_testutil.h"
#include "raster_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A one-page file whose page draws content with Helvetica as /F1.
std::string onePage(const std::string& content) {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

class SavedTextEdit : public ::testing::Test {
 protected:
  TempDir dir;

  // Writes the page, runs the script on it and saves; tvtool's run.
  ToolRun edit(const std::string& content, const std::string& script, const std::string& out) {
    std::string in = dir.file("in.pdf"), steps = dir.file("script.txt");
    writeFile(in, onePage(content));
    writeFile(steps, script);
    return run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(in) + " " + q(out) +
               " --script " + q(steps));
  }

  static const pdftotextwords::Word* find(const std::vector<pdftotextwords::Word>& words, const std::string& text) {
    for (const auto& w : words)
      if (w.text == text) return &w;
    return nullptr;
  }
};

}  // namespace

// The size of text is what it shows, whether the file gives it in Tf or in the text matrix (this
// writer's own form): sizing one word to 24 points draws it 24 points high, the others stay.
TEST_F(SavedTextEdit, SettingASizeGivesThatRenderedSizeWhereverTheFileKeptTheSize) {
  struct Case {
    const char* form;
    const char* content;
  } cases[] = {
      {"size in the text matrix", "BT /F1 1 Tf 12 0 0 12 72 700 Tm (Alpha Beta Gamma) Tj ET"},
      {"size in Tf", "BT /F1 12 Tf 72 700 Td (Alpha Beta Gamma) Tj ET"},
      {"both", "BT /F1 4 Tf 3 0 0 3 72 700 Tm (Alpha Beta Gamma) Tj ET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    std::string out = dir.file("sized.pdf");
    ToolRun r = edit(c.content, "select-text 1 105 704 131 704\nset-size 24\n", out);
    ASSERT_EQ(r.status, 0) << r.out;
    auto words = pdftotextwords::read(out);
    const auto *alpha = find(words, "Alpha"), *beta = find(words, "Beta"), *gamma = find(words, "Gamma");
    ASSERT_TRUE(alpha && beta && gamma) << r.out;
    // Helvetica's box is 0.925 of its size high (pdftotext's ascent and descent).
    EXPECT_NEAR(beta->yMax - beta->yMin, 24 * 0.925, 0.5);
    EXPECT_NEAR(alpha->yMax - alpha->yMin, 12 * 0.925, 0.3);
    EXPECT_NEAR(gamma->yMax - gamma->yMin, 12 * 0.925, 0.3);
    EXPECT_NEAR(alpha->xMax - alpha->xMin, 30.684, 0.3);  // the word left alone keeps its width
  }
}

// Bold of a family without a bold face is simulated: the saved page draws the word emboldened, so
// that it holds clearly more ink than the same word left regular.
TEST_F(SavedTextEdit, SimulatedBoldIsDrawnInTheSavedFile) {
  if (runStdout("fc-list 'DejaVu Math TeX Gyre' family").out.empty()) GTEST_SKIP() << "DejaVu Math TeX Gyre is not installed";
  const std::string box =
      "new-text-box 1 72 700 500 760 --font DejaVuMathTeXGyre --size 20\n"
      "type Plain Boldword\n"
      "select-text 1 140 740 300 740\n";
  std::string base = dir.file("regular.pdf"), bold = dir.file("bold.pdf");
  ASSERT_EQ(edit("", box, base).status, 0);
  ToolRun r = edit("", box + "set-bold\n", bold);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(r.out.find("bold: all"), std::string::npos) << r.out;
  EXPECT_EQ(runStdout("pdffonts " + q(bold)).out.find("Bold"), std::string::npos) << "a bold face was found after all";
  EXPECT_EQ(run("qpdf --check " + q(bold)).status, 0);

  const auto words = pdftotextwords::read(base);
  const auto *plain = find(words, "Plain"), *word = find(words, "Boldword");
  ASSERT_TRUE(plain && word);
  // Dark pixels inside a word's box (points at 72 dpi are pixels).
  auto ink = [](const Raster& page, const pdftotextwords::Word& w) {
    int n = 0;
    for (int y = int(w.yMin); y <= int(w.yMax) && y < page.height; y++)
      for (int x = int(w.xMin); x <= int(w.xMax) && x < page.width; x++)
        n += static_cast<unsigned char>(page.samples[size_t(y * page.width + x) * size_t(page.channels)]) < 128;
    return n;
  };
  Raster before = renderPdftoppm(dir, base, 1, "regular"), after = renderPdftoppm(dir, bold, 1, "bold");
  ASSERT_GT(before.width, 0);
  ASSERT_EQ(after.width, before.width);
  EXPECT_GT(ink(after, *word), ink(before, *word) * 5 / 4) << "the bold word is drawn no darker";
  EXPECT_EQ(ink(after, *plain), ink(before, *plain));  // the word left alone stays as it was
}

// A typed character the box's font lacks is saved in an installed font that has it, embedded as a
// subset; one that no installed font has is left out and the rest of the page saved.
TEST_F(SavedTextEdit, ACharacterTheFontLacksNeverFailsTheSave) {
  struct Case {
    const char* typed;
    const char* saved;     // what pdftotext reads, spaces aside (a left-out character leaves its gap)
    const char* fallback;  // the font that draws it, NULL when it is left out
  } cases[] = {
      {"ab\u2603cd", "ab\u2603cd", "DejaVu Sans"},  // a snowman: Liberation Serif has none
      {"ab\uE000cd", "abcd", nullptr},             // private use: no installed font has it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    std::string out = dir.file("typed.pdf");
    ToolRun r = edit("", std::string("new-text-box 1 72 700 500 760 --font LiberationSerif --size 12\ntype ") + c.typed + "\n",
                     out);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    std::string text = pdfPageTexts(out).at(0);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    EXPECT_EQ(text, c.saved);
    std::string fonts = runStdout("pdffonts " + q(out)).out;
    if (c.fallback) EXPECT_NE(fonts.find(std::string("+") + c.fallback + " "), std::string::npos) << fonts;
    else EXPECT_EQ(fonts.find("DejaVu"), std::string::npos) << fonts;
    // Each font the text uses is embedded as a subset.
    for (const char* used : {"Liberation Serif", c.fallback})
      if (used) EXPECT_NE(fonts.find(std::string("+") + used), std::string::npos) << fonts;
  }
}
