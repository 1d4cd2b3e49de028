// The text editor's clipboard in the real program, driven by xdotool as a user's pointer and
// keyboard, and read by another program of the display (xclip): a word chosen by a double click
// and copied with Ctrl+C is offered as plain text and as HTML with its font's style; a click
// elsewhere in the text and Ctrl+V put it in again, and the saved page holds the word twice for
// pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// One line on a letter page: "Plain" and "again" in Helvetica 12 around "Copyme" in
// Helvetica-Bold 14. Writes the points (fractions of the page) of the bold word's middle and of
// a point inside its last word (the box frame's handles and overset square sit on its right edge).
bool makeLine(const TempDir& dir, const std::string& pdf, double word[2], double end[2]) {
  const std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "from reportlab.pdfbase.pdfmetrics import stringWidth\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "x = 72\n"
      "for text, font, size in (('Plain ', 'Helvetica', 12), ('Copyme', 'Helvetica-Bold', 14),\n"
      "                         (' again', 'Helvetica', 12)):\n"
      "    c.setFont(font, size)\n"
      "    c.drawString(x, 500, text)\n"
      "    if text == 'Copyme': middle = x + stringWidth(text, font, size) / 2\n"
      "    x += stringWidth(text, font, size)\n"
      "c.showPage()\n"
      "c.save()\n"
      "print('%.6f %.6f %.6f %.6f' % (middle / 612.0, (792 - 504) / 792.0, (x - 10) / 612.0, (792 - 504) / 792.0))\n";
  const std::string py = dir.file("line.py");
  writeFile(py, script);
  const ToolRun r = runStdout("/usr/bin/python3 " + q(py) + " " + q(pdf));
  return r.status == 0 && sscanf(r.out.c_str(), "%lf %lf %lf %lf", &word[0], &word[1], &end[0], &end[1]) == 4;
}

// What the program offers on the clipboard as type (empty: its default, text), read by xclip on
// its display; empty when nothing is offered.
std::string clipboard(const std::string& state, const std::string& type = "") {
  const std::string display = "DISPLAY=" + q(stateQuery(state, "s['process']['display']")) +
                              " XAUTHORITY=" + q(stateQuery(state, "s['process']['xauthority']"));
  return runStdout(display + " timeout 20 xclip -o -selection clipboard" + (type.empty() ? "" : " -t " + q(type)) +
                   " 2>/dev/null")
      .out;
}

// Keys (or clicks) with the pointer over the page at at, until the state reads as want (each of
// up to three tries waited on for 20 s, only while the state still reads as unchanged).
bool inputUntil(const std::string& state, const std::string& at, const std::string& input, const std::string& want,
                const std::string& unchanged = "True") {
  for (int attempt = 0; attempt < 3; attempt++) {
    if (attempt > 0 && stateQuery(state, "bool(" + unchanged + ")") != "True") return false;
    if (xdo(state, "mousemove " + at + " sleep 0.3 " + input).status != 0) return false;
    if (waitForState(state, want, 20)) return true;
  }
  return false;
}

TEST(TextClipboardXdo, AWordCopiedWithItsStyleIsPastedElsewhereAndSaved) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("xclip") || !have("pdftotext")) GTEST_SKIP() << "xclip and poppler-utils are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("line.pdf");
  double word[2] = {}, end[2] = {};
  if (!makeLine(user.dir, pdf, word, end)) GTEST_SKIP() << "reportlab is not installed";

  // The Text edit tool from the start; the first save asks for the user's name.
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3166", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 10", 90))
      << readFile(user.dir.file("window.log"));

  // A click puts the caret in the line; a double click on the word selects it.
  const std::string onWord = screenPointOnPage(state, 0, word[0], word[1]);
  ASSERT_FALSE(onWord.empty());
  ASSERT_TRUE(inputUntil(state, onWord, "click 1", "s['textEditor']['editing']")) << readFile(state);
  ASSERT_TRUE(inputUntil(state, onWord, "sleep 0.7 click --repeat 2 --delay 80 1",
                         "s['textEditor']['selection'].strip() == 'Copyme'"))
      << readFile(state);

  // Ctrl+C: other programs read the word, and HTML that names its bold face and size.
  ASSERT_EQ(xdo(state, "mousemove " + onWord + " sleep 0.3 key ctrl+c").status, 0);
  std::string text;
  for (int tries = 0; tries < 30 && text.find("Copyme") == std::string::npos; tries++) {
    text = clipboard(state);
    if (text.find("Copyme") == std::string::npos) run("sleep 1");
  }
  EXPECT_EQ(text.substr(0, text.find_last_not_of(" \n") + 1), "Copyme");
  const std::string html = clipboard(state, "text/html");
  EXPECT_NE(html.find("Copyme"), std::string::npos) << html;
  EXPECT_NE(html.find("font-weight: bold"), std::string::npos) << html;
  EXPECT_NE(html.find("font-size: 14px"), std::string::npos) << html;
  EXPECT_NE(html.find("Helvetica"), std::string::npos) << html;

  // A click at the line's end puts the caret there, the selection gone; Ctrl+V puts the word in.
  const std::string atEnd = screenPointOnPage(state, 0, end[0], end[1]);
  ASSERT_TRUE(inputUntil(state, atEnd, "sleep 0.7 click 1",
                         "s['textEditor']['editing'] and s['textEditor']['selection'] == ''"))
      << readFile(state);
  ASSERT_TRUE(inputUntil(state, atEnd, "key ctrl+v", "s['textEditor']['block'].count('Copyme') == 2",
                         "s['textEditor']['block'].count('Copyme') == 1"))
      << readFile(state);

  const std::string away = screenPointOnPage(state, 0, 0.5, 0.95);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  const std::string saved = runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out;
  size_t first = saved.find("Copyme");
  ASSERT_NE(first, std::string::npos) << saved;
  EXPECT_NE(saved.find("Copyme", first + 1), std::string::npos) << saved;
  EXPECT_NE(saved.find("Plain"), std::string::npos) << saved;
  if (have("qpdf")) {
    const ToolRun check = run("qpdf --check " + q(pdf));
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

}  // namespace
