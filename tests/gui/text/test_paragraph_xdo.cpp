// Typing into a paragraph of several lines in the real program, driven by xdotool as a user's
// pointer and keyboard: the Text edit tool, a click after a paragraph's first word, a word typed
// (of letters the page's font subsets hold), Backspace twice, Enter and Ctrl+S, on pages of three paragraphs that LibreOffice and pdflatex
// make. The saved file is judged by other readers: pdftotext has the typed text less the two
// characters taken back and a new line after it, the paragraph above keeps every word in its place,
// the new paragraph stands a line and the page's paragraph spacing below the typed line, the one
// below keeps its words and moves down by as much, and qpdf finds the file sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "pdftotext_words_testutil.h"
#include "tools/tool_files_fixture.h"

namespace {

using pdftotextwords::Lines;
using pdftotextwords::Word;

// The text with each run of white space made one blank.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f';
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

// The page's width and height in points (pdfinfo), false when it cannot say.
bool pageSize(const std::string& pdf, double* width, double* height) {
  const std::string info = runStdout("pdfinfo " + q(pdf) + " 2>/dev/null").out;
  const size_t at = info.find("Page size:");
  return at != std::string::npos && sscanf(info.c_str() + at, "Page size: %lf x %lf", width, height) == 2;
}

// The index of the line that starts with word, -1 when none does.
int lineStarting(const Lines& lines, const std::string& word) {
  for (size_t i = 0; i < lines.size(); i++)
    if (!lines[i].empty() && lines[i][0].text == word) return int(i);
  return -1;
}

std::string place(const Word& w) { return w.text + " at " + std::to_string(w.xMin) + "," + std::to_string(w.yMin); }

bool samePlace(const Word& a, const Word& b, double dy) {
  return a.text == b.text && std::fabs(a.xMin - b.xMin) <= 0.5 && std::fabs(a.yMin + dy - b.yMin) <= 0.5;
}

// Keys sent with the pointer over the page, until the editor's state reads as the expression wants.
bool keysUntil(const std::string& state, const std::string& over, const std::string& keys, const std::string& want) {
  return xdo(state, "mousemove " + over + " sleep 0.2 " + keys).status == 0 && waitForState(state, want, 30);
}

struct Page {
  const char* args;  // type_producers.py's
  const char* file;
};

class ParagraphXdo : public ::testing::TestWithParam<Page> {};

TEST_P(ParagraphXdo, AWordTypedBackspaceTwiceAndEnterAreSavedAndTheOtherParagraphsKeepTheirWords) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  const std::string made = toolFiles("tools/type_producers.py", GetParam().args).file(GetParam().file);
  if (made.empty()) GTEST_SKIP() << "the producer of " << GetParam().file << " is not installed";
  WindowUser user;
  const std::string pdf = user.dir.file("page.pdf");
  ASSERT_EQ(run("cp " + q(made) + " " + q(pdf)).status, 0);
  double width = 0, height = 0;
  ASSERT_TRUE(pageSize(pdf, &width, &height));
  const Lines before = pdftotextwords::lines(pdftotextwords::read(pdf, {1, true}));
  // The second paragraph, of two lines, between the first and the third.
  const int second = lineStarting(before, "Second"), third = lineStarting(before, "Third");
  ASSERT_TRUE(second > 0 && third == second + 2 && size_t(third) + 2 <= before.size()) << "the producer's paragraphs changed";
  const Word& first = before[size_t(second)][0];
  const double pitch = before[size_t(second) + 1][0].yMin - first.yMin;
  // From a paragraph's last line to the next one's first: a line and the space between paragraphs.
  const double gap = before[size_t(third)][0].yMin - before[size_t(second) + 1][0].yMin;

  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3166", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 10", 90))
      << readFile(user.dir.file("window.log"));
  // Just after "Second": the caret goes between it and the blank.
  const std::string at = screenPointOnPage(state, 0, (first.xMax + 0.8) / width, (first.yMin + first.yMax) / 2 / height);
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(xdo(state, "mousemove " + at + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['textEditor']['editing'] and s['textEditor']['caretIndex'] == 6 and s['textEditor']['caretLine'].startswith('Second')", 30))
      << readFile(state);
  ASSERT_TRUE(keysUntil(state, at, "type --delay 80 ' pondst'", "'Second pondst paragraph' in s['textEditor']['block']"))
      << readFile(state);
  ASSERT_TRUE(keysUntil(state, at, "key --delay 150 BackSpace BackSpace", "'Second pond paragraph' in s['textEditor']['block']"))
      << readFile(state);
  ASSERT_TRUE(keysUntil(state, at, "key Return", "'Second pond\\n' in s['textEditor']['block']")) << readFile(state);
  ASSERT_TRUE(saveWithCtrlS(state, screenPointOnPage(state, 0, 0.5, 0.95))) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");

  EXPECT_EQ(run("qpdf --check " + q(pdf)).status, 0);
  const std::string text = squeezed(runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out);
  EXPECT_NE(text.find("Second pond paragraph is the one we type into."), std::string::npos) << text;
  EXPECT_EQ(text.find("pondst"), std::string::npos) << text;
  // Enter ended the line after the typing: the rest of the paragraph starts the next one.
  const Lines after = pdftotextwords::lines(pdftotextwords::read(pdf, {1, true}));
  const int typed = lineStarting(after, "Second");
  ASSERT_GE(typed, 0) << text;
  ASSERT_EQ(after[size_t(typed)].size(), 2u) << text;
  EXPECT_EQ(after[size_t(typed)][1].text, "pond");
  ASSERT_LT(size_t(typed) + 1, after.size());
  EXPECT_EQ(after[size_t(typed) + 1][0].text, "paragraph") << text;
  EXPECT_TRUE(samePlace(first, after[size_t(typed)][0], 0)) << place(first) << " is " << place(after[size_t(typed)][0]);
  // The new paragraph is spaced from the typed line as the page spaces its paragraphs.
  EXPECT_NEAR(after[size_t(typed) + 1][0].yMin - first.yMin, gap, 0.5) << " against a line of " << pitch;

  // The words of the first paragraph and of what follows the third (pdflatex's page number) stay
  // where they were; those of the third keep their text and places across, and all move down
  // alike: by the line and the paragraph spacing Enter added when the paragraphs share a box, not
  // at all when the second has one of its own.
  const int below = lineStarting(after, "Third");
  ASSERT_GT(below, typed) << text;
  ASSERT_EQ(after.size() - size_t(below), before.size() - size_t(third)) << text;
  auto keptIn = [](const Word& w, const Lines& lines, size_t from, size_t to, double dy) {
    for (size_t k = from; k < to && k < lines.size(); k++)
      for (const Word& v : lines[k])
        if (samePlace(w, v, dy)) return true;
    return false;
  };
  for (int l = 0; l < second; l++)
    for (const Word& w : before[size_t(l)]) EXPECT_TRUE(keptIn(w, after, 0, size_t(typed), 0)) << place(w);
  for (size_t l = size_t(third) + 2; l < before.size(); l++)
    for (const Word& w : before[l]) EXPECT_TRUE(keptIn(w, after, size_t(below) + 2, after.size(), 0)) << place(w);
  const double dy = after[size_t(below)][0].yMin - before[size_t(third)][0].yMin;
  EXPECT_TRUE(std::fabs(dy) <= 0.5 || std::fabs(dy - gap) <= 0.5) << dy << " against a line and spacing of " << gap;
  for (size_t l = 0; l < 2; l++) {
    const std::vector<Word>& was = before[size_t(third) + l];
    const std::vector<Word>& is = after[size_t(below) + l];
    ASSERT_EQ(is.size(), was.size()) << "line " << l + 1 << " of the third paragraph";
    for (size_t k = 0; k < was.size(); k++)
      EXPECT_TRUE(samePlace(was[k], is[k], dy)) << place(was[k]) << " is " << place(is[k]) << " down " << dy;
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, ParagraphXdo,
                         ::testing::Values(Page{"--libreoffice", "libreoffice-paragraphs.pdf"}, Page{"", "paragraphs.pdf"}),
                         [](const ::testing::TestParamInfo<Page>& info) {
                           return std::string(info.index == 0 ? "LibreOffice" : "Pdflatex");
                         });

}  // namespace
