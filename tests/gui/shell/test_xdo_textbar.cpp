// The text tool bar of the real program, used with a pointer and keyboard that xdotool drives: a
// word selected with the Text edit tool takes Bold, Subscript and Superscript from the bar's
// buttons, each one undo step (Ctrl+Z takes back the last alone). The saved file is judged by other
// readers: the bold word of a page in the standard Times-Roman is drawn in the standard Times-Bold
// (mutool trace, pdffonts), never as a stroked outline (qpdf --qdf), and pdftotext -bbox finds a
// superscript word raised and the others on their baseline.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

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

// The fonts mutool trace says draw the letters of the word, in order, each font once (the
// word found as a run of glyphs whose letters spell it).
std::string fontsOfWord(const std::string& pdf, const std::string& word) {
  const std::string trace = runStdout("mutool trace " + q(pdf) + " 1 2>/dev/null").out;
  std::string letters;
  std::vector<std::string> fonts;
  std::string font;
  for (size_t at = 0; at < trace.size();) {
    const size_t span = trace.find("<span ", at), glyph = trace.find("<g ", at);
    if (glyph == std::string::npos) break;
    if (span != std::string::npos && span < glyph) {
      const size_t f = trace.find("font=\"", span);
      font = f == std::string::npos ? "" : trace.substr(f + 6, trace.find('"', f + 6) - f - 6);
      at = span + 6;
      continue;
    }
    const size_t u = trace.find("unicode=\"", glyph);
    if (u == std::string::npos) break;
    letters += trace.substr(u + 9, 1);
    fonts.push_back(font);
    at = glyph + 3;
  }
  const size_t found = letters.find(word);
  if (found == std::string::npos) return {};
  std::string out, last;
  for (size_t i = found; i < found + word.size(); i++)
    if (fonts[i] != last) out += (out.empty() ? "" : " ") + (last = fonts[i]);
  return out;
}

// The words of the page, one space between each.
std::string words(const std::string& pdf) {
  std::string out;
  for (const Word& w : pdftotextwords::read(pdf)) out += (out.empty() ? "" : " ") + w.text;
  return out;
}

std::string fonts(const std::string& pdf) { return runStdout("pdffonts " + q(pdf) + " 2>/dev/null").out; }

// A page of one line of 12-point Times-Roman in the user's folder, and the user's name set.
std::string timesPage(WindowUser& user, const char* name = "page.pdf") {
  const std::string file = user.dir.file(name);
  const std::string content = "BT /F1 12 Tf 72 700 Td (Alpha beta gamma delta) Tj ET";
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                           "/Resources << /Font << /F1 5 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"}));
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  return file;
}

TEST(XdoTextToolBar, EachButtonChangesTheSelectedWordInOneUndoStep) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdffonts") || !have("pdftotext") || !have("qpdf") || !have("mutool"))
    GTEST_SKIP() << "poppler-utils, qpdf and mupdf-tools are needed";
  WindowUser user;
  const std::string file = timesPage(user);
  const Word beta = wordOf(file, "beta");
  ASSERT_GT(beta.xMax, beta.xMin);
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
  EXPECT_EQ(text.find("2 Tr"), std::string::npos) << "no stroked outline stands in for bold\n" << text;
  EXPECT_EQ(fontsOfWord(file, "beta"), "Times-Bold");
  EXPECT_EQ(fontsOfWord(file, "gamma"), "Times-Roman");
  // The others keep their font; the bold one is the standard font, which needs no program.
  const std::string listed = fonts(file);
  EXPECT_NE(listed.find("Times-Roman"), std::string::npos) << listed;
  EXPECT_TRUE(std::regex_search(listed, std::regex(R"(\nTimes-Bold +Type 1 +WinAnsi +no )"))) << listed;
  // The words stay (the wider bold word may carry the last one to a line of its own).
  EXPECT_EQ(words(file), "Alpha beta gamma delta");
  EXPECT_NEAR(wordOf(file, "beta").yMax, beta.yMax, 0.5);
  window.reset();

  // On the page as it was: Superscript on "gamma" raises it; Bold and one Ctrl+Z on "delta" leave
  // it as it was.
  const std::string second = timesPage(user, "second.pdf");
  const Word gamma = wordOf(second, "gamma"), delta = wordOf(second, "delta");
  window.emplace(startWindow(user, {second}, {}));
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['document']['path'].endswith('second.pdf')", 90))
      << readFile(state);
  ASSERT_TRUE(selectWord(state, onPage(gamma), "gamma")) << readFile(state);
  ASSERT_TRUE(press(state, "1327"));
  ASSERT_TRUE(selectWord(state, onPage(delta), "delta")) << readFile(state);
  ASSERT_TRUE(press(state, "1665"));
  ASSERT_EQ(xdo(state, "mousemove " + away + " sleep 0.3 key ctrl+z sleep 0.8").status, 0);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(second)).status, 0);
  EXPECT_EQ(fontsOfWord(second, "delta"), "Times-Roman");
  const Word raised = wordOf(second, "gamma");
  ASSERT_GT(raised.yMax, raised.yMin) << runStdout("pdftotext " + q(second) + " - 2>/dev/null").out;
  EXPECT_LT(raised.yMax, gamma.yMax - 2) << "the superscript stands above the baseline";
  EXPECT_NEAR(wordOf(second, "delta").yMax, delta.yMax, 0.5);
  EXPECT_NEAR(wordOf(second, "beta").yMax, beta.yMax, 0.5);
}

}  // namespace
