// Rebuilding a text box in the real program, driven by xdotool as a user's pointer and keyboard:
// the Text edit tool, a click into a paragraph, Shift+Ctrl+B, typing, and Ctrl+S. pdftotext judges
// the saved file: the typed text is in the rebuilt paragraph, the other paragraphs' words keep
// their places.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"

namespace {

// Three one-line paragraphs far apart on a letter page, in Helvetica 12 (made by Ghostscript).
const char* kParagraphs =
    "<< /PageSize [612 792] >> setpagedevice /Helvetica findfont 12 scalefont setfont "
    "72 700 moveto (Alpha paragraph stays as it was.) show "
    "72 500 moveto (Beta paragraph is rebuilt.) show "
    "72 300 moveto (Gamma paragraph stays too.) show showpage";

// The words pdftotext -bbox finds on page 1: text -> (xMin, yMin, xMax, yMax).
std::multimap<std::string, std::vector<double>> wordBoxes(const std::string& pdf) {
  std::multimap<std::string, std::vector<double>> words;
  const ToolRun r = runStdout("pdftotext -bbox -f 1 -l 1 " + q(pdf) + " - 2>/dev/null");
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<double> box(4);
    if (line.find("<word ") == std::string::npos ||
        sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &box[0], &box[1], &box[2],
               &box[3]) != 4)
      continue;
    const size_t open = line.find('>'), close = line.rfind("</word>");
    if (open != std::string::npos && close != std::string::npos && close > open)
      words.emplace(line.substr(open + 1, close - open - 1), box);
  }
  return words;
}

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
  const auto before = wordBoxes(pdf);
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
  const auto after = wordBoxes(pdf);
  int compared = 0;
  for (const auto& [word, box] : before) {
    if (word == "Beta" || word == "paragraph" || word == "is" || word == "rebuilt.") continue;
    bool same = false;
    auto range = after.equal_range(word);
    for (auto it = range.first; it != range.second; ++it) {
      bool all = true;
      for (int k = 0; k < 4; k++) all = all && std::fabs(it->second[k] - box[k]) <= 0.01;
      same = same || all;
    }
    EXPECT_TRUE(same) << word;
    compared++;
  }
  EXPECT_GE(compared, 8);
  if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(pdf)).status, 0);
}

}  // namespace
