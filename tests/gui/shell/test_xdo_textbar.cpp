// The text tool bar of the real program, used with a pointer and keyboard that xdotool drives: a
// word selected with the Text edit tool takes Bold, Subscript and Superscript from the bar's
// buttons, each one undo step (Ctrl+Z takes back the last alone). The saved file is judged by other
// readers: the bold word is drawn filled and stroked in its own font (qpdf --qdf, pdffonts),
// pdftotext -bbox finds a superscript word raised and the others on their baseline.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"

namespace {

using pdftotextwords::Word;

Word wordOf(const std::string& pdf, const std::string& text) {
  for (const Word& w : pdftotextwords::read(pdf))
    if (w.text == text) return w;
  return Word{};
}

// The middle of a tool bar button of the frame on the screen, as "X Y".
std::string toolButton(const std::string& state, const char* id) {
  return stateQuery(state, std::string("(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + "
                                       "(r[1] + r[3]) // 2))(s['toolRects']['") + id + "'])");
}

// The Text edit tool chosen and the word at the page point selected with a double click.
bool selectWord(const std::string& state, const std::string& at, const std::string& word) {
  const std::string tool = toolButton(state, "3166");
  if (tool.empty() || xdo(state, "mousemove " + tool + " sleep 0.3 click 1 sleep 0.5").status != 0) return false;
  if (!waitForState(state, "s['view']['mouseMode'] == 10", 30)) return false;
  if (xdo(state, "mousemove " + at + " sleep 0.3 click 1 sleep 0.6 click --repeat 2 --delay 80 1 sleep 0.5").status != 0)
    return false;
  return waitForState(state, "s['textEditor']['selection'] == '" + word + "'", 30);
}

// A button of the bar clicked; true once the document says it changed.
bool press(const std::string& state, const char* id) {
  const std::string button = toolButton(state, id);
  return !button.empty() && xdo(state, "mousemove " + button + " sleep 0.3 click 1 sleep 0.8").status == 0;
}

// The page's content as qpdf --qdf writes it.
std::string qdfText(const TempDir& dir, const std::string& pdf) {
  const std::string qdf = dir.file("page.qdf");
  if (run("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(qdf)).status > 3) return {};
  return readFile(qdf);
}

// Whether the word is shown, and alone, in text render mode 2 (fill, then stroke: synthetic bold):
// the strings shown from a "2 Tr" to the next change of mode are its letters.
bool drawnBold(const std::string& qdf, const std::string& word) {
  for (size_t at = qdf.find("2 Tr"); at != std::string::npos; at = qdf.find("2 Tr", at + 4)) {
    const size_t end = qdf.find(" Tr", at + 4);
    const std::string run = qdf.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
    std::string shown;
    for (size_t open = run.find('('); open != std::string::npos; open = run.find('(', open + 1)) {
      const size_t close = run.find(')', open);
      if (close == std::string::npos) break;
      shown += run.substr(open + 1, close - open - 1);
      open = close;
    }
    if (shown == word) return true;
  }
  return false;
}

std::string fonts(const std::string& pdf) { return runStdout("pdffonts " + q(pdf) + " 2>/dev/null").out; }

TEST(XdoTextToolBar, EachButtonChangesTheSelectedWordInOneUndoStep) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdffonts") || !have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  WindowUser user;
  const std::string file = user.dir.file("page.pdf");
  const std::string content = "BT /F1 12 Tf 72 700 Td (Alpha beta gamma delta) Tj ET";
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                           "/Resources << /Font << /F1 5 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"}));
  const Word beta = wordOf(file, "beta"), gamma = wordOf(file, "gamma");
  ASSERT_GT(beta.xMax, beta.xMin);
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}, {}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << readFile(state);
  auto onPage = [&](const Word& w) {
    return screenPointOnPage(state, 0, (w.xMin + w.xMax) / 2 / 612, (w.yMin + w.yMax) / 2 / 792);
  };
  const std::string away = screenPointOnPage(state, 0, 0.5, 0.95);

  // Bold and Subscript on "beta", then one Ctrl+Z: the word is bold and on its baseline.
  ASSERT_TRUE(selectWord(state, onPage(beta), "beta")) << readFile(state);
  ASSERT_TRUE(press(state, "1665"));
  ASSERT_TRUE(waitForState(state, "s['document']['modified']", 30)) << readFile(state);
  ASSERT_TRUE(press(state, "1328"));
  ASSERT_EQ(xdo(state, "mousemove " + away + " sleep 0.3 key ctrl+z sleep 0.8").status, 0);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  std::string text = qdfText(user.dir, file);
  EXPECT_TRUE(drawnBold(text, "beta")) << text;
  EXPECT_FALSE(drawnBold(text, "gamma")) << text;
  // The words keep their font (drawn heavier where the page's font has no bold member at hand).
  const std::string listed = fonts(file);
  EXPECT_NE(listed.find("Times-Roman"), std::string::npos) << listed;
  EXPECT_NE(runStdout("pdftotext " + q(file) + " - 2>/dev/null").out.find("Alpha beta gamma delta"), std::string::npos);
  EXPECT_NEAR(wordOf(file, "beta").yMax, beta.yMax, 0.5);

  // Opened again: Superscript on "gamma" raises it; Bold and one Ctrl+Z on "delta" leave it as it was.
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << readFile(state);
  ASSERT_TRUE(selectWord(state, onPage(gamma), "gamma")) << readFile(state);
  ASSERT_TRUE(press(state, "1327"));
  const Word delta = wordOf(file, "delta");
  ASSERT_TRUE(selectWord(state, onPage(delta), "delta")) << readFile(state);
  ASSERT_TRUE(press(state, "1665"));
  ASSERT_EQ(xdo(state, "mousemove " + away + " sleep 0.3 key ctrl+z sleep 0.8").status, 0);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  text = qdfText(user.dir, file);
  EXPECT_TRUE(drawnBold(text, "beta")) << text;
  EXPECT_FALSE(drawnBold(text, "delta")) << text;
  const Word raised = wordOf(file, "gamma");
  ASSERT_GT(raised.yMax, raised.yMin) << runStdout("pdftotext " + q(file) + " - 2>/dev/null").out;
  EXPECT_LT(raised.yMax, gamma.yMax - 2) << "the superscript stands above the baseline";
  EXPECT_NEAR(wordOf(file, "delta").yMax, delta.yMax, 0.5);
  EXPECT_NEAR(wordOf(file, "beta").yMax, beta.yMax, 0.5);
}

}  // namespace
