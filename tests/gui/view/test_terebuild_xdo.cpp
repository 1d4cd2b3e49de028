// Rebuilding a text box in the real program, driven by xdotool as a user's pointer and keyboard:
// the Text edit tool, a click into a paragraph, Shift+Ctrl+B, typing, and Ctrl+S. pdftotext judges
// the saved file: the typed text is in the rebuilt paragraph, the other paragraphs' words keep
// their places.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "pdftotext_words_testutil.h"

namespace {

// Three one-line paragraphs far apart on a letter page, in Helvetica 12 (made by Ghostscript).
const char* kParagraphs =
    "<< /PageSize [612 792] >> setpagedevice /Helvetica findfont 12 scalefont setfont "
    "72 700 moveto (Alpha paragraph stays as it was.) show "
    "72 500 moveto (Beta paragraph is rebuilt.) show "
    "72 300 moveto (Gamma paragraph stays too.) show showpage";

bool typeUntil(const std::string& state, const std::string& over, const std::string& keys, const std::string& want) {
  if (xdo(state, "mousemove " + over + " sleep 0.2 " + keys).status != 0) return false;
  return waitForState(state, want, 30);
}

TEST(TextRebuildXdo, ShiftCtrlBRebuildsTheClickedBoxAndTypingGoesIntoIt) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext") || !have("gs")) GTEST_SKIP() << "poppler-utils and ghostscript are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("paragraphs.pdf");
  ASSERT_EQ(ghostscriptPdf(pdf, kParagraphs).status, 0);
  const auto before = pdftotextwords::read(pdf, {1});
  ASSERT_FALSE(before.empty());

  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3166", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 10", 90))
      << readFile(user.dir.file("window.log"));
  // Into "Beta", a little after its first letter.
  const std::string at = screenPointOnPage(state, 0, (72 + 20) / 612.0, (792 - 504) / 792.0);
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(xdo(state, "mousemove " + at + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['textEditor']['editing'] and s['textEditor']['block'].startswith('Beta paragraph')", 30))
      << readFile(state);
  // The rebuilt box takes the caret at its start.
  ASSERT_TRUE(typeUntil(state, at, "key shift+ctrl+b",
                        "s['textEditor']['block'].startswith('Beta paragraph') and s['textEditor']['caretIndex'] == 0"))
      << readFile(state);
  ASSERT_TRUE(typeUntil(state, at, "type X", "s['textEditor']['block'].startswith('XBeta paragraph')")) << readFile(state);

  const std::string away = screenPointOnPage(state, 0, 0.5, 0.95);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  // The box keeps its width: a word after the typing may wrap.
  std::string text;
  for (char c : runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out) {
    if (c != ' ' && c != '\n' && c != '\f') text += c;
    else if (!text.empty() && text.back() != ' ') text += ' ';
  }
  EXPECT_NE(text.find("XBeta paragraph is rebuilt."), std::string::npos) << text;
  EXPECT_NE(text.find("Alpha paragraph stays as it was."), std::string::npos) << text;
  EXPECT_NE(text.find("Gamma paragraph stays too."), std::string::npos) << text;
  // The words of the other paragraphs stand where they stood.
  const auto after = pdftotextwords::read(pdf, {1});
  int compared = 0;
  for (const auto& w : before) {
    if (w.text == "Beta" || w.text == "paragraph" || w.text == "is" || w.text == "rebuilt.") continue;
    bool same = false;
    for (const auto& a : after)
      same = same || (a.text == w.text && std::fabs(a.xMin - w.xMin) <= 0.01 && std::fabs(a.yMin - w.yMin) <= 0.01 &&
                      std::fabs(a.xMax - w.xMax) <= 0.01 && std::fabs(a.yMax - w.yMax) <= 0.01);
    EXPECT_TRUE(same) << w.text;
    compared++;
  }
  EXPECT_GE(compared, 8);
  if (have("qpdf")) {
    EXPECT_EQ(run("qpdf --check " + q(pdf)).status, 0);
  }
}

}  // namespace
