// The in-place text editor in the real program, driven by xdotool as a user's pointer and keyboard:
// the Text edit tool, a click into a paragraph of a page that reportlab makes, typing, Enter and
// Shift+Enter, Ctrl+Z, and Ctrl+S. Independent readers judge the saved file: pdftotext shows the
// typed text in its paragraph, and the words of the other paragraphs keep their places.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"

namespace {

// Three one-line paragraphs far apart on a letter page, in Helvetica 12; writes the click point
// (fractions of the page) just after the second paragraph's first word.
bool makeParagraphs(const TempDir& dir, const std::string& pdf, double* fx, double* fy) {
  const std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "from reportlab.pdfbase.pdfmetrics import stringWidth\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "c.setFont('Helvetica', 12)\n"
      "c.drawString(72, 700, 'Alpha paragraph stays as it was.')\n"
      "c.drawString(72, 500, 'Beta paragraph takes the typing.')\n"
      "c.drawString(72, 300, 'Gamma paragraph stays too.')\n"
      "c.showPage()\n"
      "c.save()\n"
      "x = 72 + stringWidth('Beta', 'Helvetica', 12) + 1.2  # nearer the blank's middle than the a's\n"
      "print('%.6f %.6f' % (x / 612.0, (792 - 504) / 792.0))\n";
  const std::string py = dir.file("paragraphs.py");
  writeFile(py, script);
  const ToolRun r = runStdout("/usr/bin/python3 " + q(py) + " " + q(pdf));
  return r.status == 0 && sscanf(r.out.c_str(), "%lf %lf", fx, fy) == 2;
}

// The words pdftotext -bbox finds on page 1: text -> (xMin, yMin, xMax, yMax).
std::multimap<std::string, std::vector<double>> wordBoxes(const std::string& pdf) {
  std::multimap<std::string, std::vector<double>> words;
  const ToolRun r = runStdout("pdftotext -bbox -f 1 -l 1 " + q(pdf) + " - 2>/dev/null");
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("<word ") == std::string::npos) continue;
    std::vector<double> box(4);
    if (sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &box[0], &box[1], &box[2],
               &box[3]) != 4)
      continue;
    const size_t open = line.find('>'), close = line.rfind("</word>");
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    words.emplace(line.substr(open + 1, close - open - 1), box);
  }
  return words;
}

// The text with each run of white space made one blank.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

std::string layoutText(const std::string& pdf) { return runStdout("pdftotext -layout " + q(pdf) + " - 2>/dev/null").out; }

// What the saved file is when a reader finds no text in it: its size, qpdf's and pdftotext's words
// on it and the end of the window's log (a save that lost the page's text has been seen under load).
std::string savedFileReport(const std::string& pdf, const std::string& windowLog) {
  std::string log = readFile(windowLog);
  if (log.size() > 4000) log = log.substr(log.size() - 4000);
  return "\nsize: " + runStdout("stat -c %s " + q(pdf)).out + "qpdf: " + run("qpdf --check " + q(pdf)).out +
         "pdftotext: " + run("pdftotext " + q(pdf) + " - >/dev/null").out + "content: " +
         runStdout("qpdf --qdf --object-streams=disable " + q(pdf) + " - 2>&1 | grep -a -c ' Tj\\| TJ'").out +
         "window log:\n" + log;
}

// Keys typed with the pointer over the page, until the editor's block reads as the expression
// wants (each try waited on for 30 s).
bool typeUntil(const std::string& state, const std::string& over, const std::string& keys, const std::string& want) {
  if (xdo(state, "mousemove " + over + " sleep 0.2 " + keys).status != 0) return false;
  return waitForState(state, want, 30);
}

TEST(TextEditorXdo, TypingUndoBackspaceEnterAndShiftEnterInAParagraphAreSavedForOtherReaders) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  WindowUser user;
  const std::string pdf = user.dir.file("paragraphs.pdf");
  double fx = 0, fy = 0;
  if (!makeParagraphs(user.dir, pdf, &fx, &fy)) GTEST_SKIP() << "reportlab is not installed";
  const auto before = wordBoxes(pdf);
  ASSERT_FALSE(before.empty());

  // The Text edit tool from the start; the first save asks for the user's name.
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3166", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 10", 90))
      << readFile(user.dir.file("window.log"));

  // A click after "Beta" puts the caret there; the block is the paragraph, the in-place keys on.
  const std::string at = screenPointOnPage(state, 0, fx, fy);
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(xdo(state, "mousemove " + at + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['textEditor']['editing'] and s['textEditor']['caretIndex'] == 4", 30)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['textEditor']['block'].startswith('Beta paragraph')"), "True") << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['textEditor']['accelTable']"), "1002");

  // Typing goes in at the caret, which follows it; Ctrl+Z takes the last character back and
  // Backspace the one before the caret.
  ASSERT_TRUE(typeUntil(state, at, "type --delay 80 abc",
                        "s['textEditor']['block'].startswith('Betaabc paragraph') and s['textEditor']['caretIndex'] == 7"))
      << readFile(state);
  ASSERT_TRUE(typeUntil(state, at, "key ctrl+z", "s['textEditor']['block'].startswith('Betaab paragraph')")) << readFile(state);
  ASSERT_TRUE(typeUntil(state, at, "key BackSpace", "s['textEditor']['block'].startswith('Betaa paragraph')"))
      << readFile(state);
  ASSERT_TRUE(typeUntil(state, at, "type --delay 80 bc", "s['textEditor']['block'].startswith('Betaabc paragraph')"))
      << readFile(state);

  const std::string away = screenPointOnPage(state, 0, 0.5, 0.95);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  // The paragraph keeps its box's width (the words after the typing may wrap).
  const std::string text = layoutText(pdf);
  EXPECT_NE(squeezed(text).find("Betaabc paragraph takes the typing."), std::string::npos)
      << text << savedFileReport(pdf, user.dir.file("window.log"));
  EXPECT_NE(text.find("Alpha paragraph stays as it was."), std::string::npos) << text;
  EXPECT_NE(text.find("Gamma paragraph stays too."), std::string::npos) << text;
  // The words of the paragraphs not edited stand where they stood.
  const auto after = wordBoxes(pdf);
  int compared = 0;
  for (const auto& [word, box] : before) {
    if (word == "Beta" || word == "paragraph" || word == "takes" || word == "the" || word == "typing.") continue;
    auto range = after.equal_range(word);
    ASSERT_NE(range.first, range.second) << word;
    bool same = false;
    for (auto it = range.first; it != range.second; ++it) {
      bool all = true;
      for (int k = 0; k < 4; k++) all = all && std::fabs(it->second[k] - box[k]) <= 0.01;
      same = same || all;
    }
    EXPECT_TRUE(same) << word;
    compared++;
  }
  EXPECT_GE(compared, 8);

  // Enter starts a new paragraph, Shift+Enter breaks the line within it; saved, the text stands on
  // three lines. (xdotool's type takes the rest of its arguments as text.)
  const std::string caretAt = screenPointOnPage(state, 0, fx, fy);
  ASSERT_EQ(xdo(state, "mousemove " + caretAt + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['textEditor']['editing'] and s['textEditor']['caretIndex'] == 4", 30)) << readFile(state);
  // Ctrl+End: the end of the block (the in-place editing command of the frame).
  ASSERT_TRUE(typeUntil(state, caretAt, "key ctrl+End", "s['textEditor']['caretLine'].startswith('typing.')")) << readFile(state);
  ASSERT_TRUE(typeUntil(state, caretAt, "key Return", "s['textEditor']['block'].endswith('typing.\\n\\n')")) << readFile(state);
  ASSERT_TRUE(typeUntil(state, caretAt, "type Next", "s['textEditor']['block'].endswith('typing.\\nNext\\n')")) << readFile(state);
  ASSERT_TRUE(typeUntil(state, caretAt, "key shift+Return", "s['textEditor']['block'].endswith('typing.\\nNext\\n\\n')"))
      << readFile(state);
  ASSERT_TRUE(typeUntil(state, caretAt, "type Line", "s['textEditor']['block'].endswith('Next\\nLine\\n')")) << readFile(state);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  const std::string lines = layoutText(pdf);
  const size_t typed = lines.find("typing.");
  const size_t next = lines.find("Next", typed == std::string::npos ? 0 : typed);
  const size_t line = lines.find("Line", next == std::string::npos ? 0 : next);
  ASSERT_NE(typed, std::string::npos) << lines << savedFileReport(pdf, user.dir.file("window.log"));
  ASSERT_NE(next, std::string::npos) << lines;
  ASSERT_NE(line, std::string::npos) << lines;
  // Each on a line of its own.
  EXPECT_NE(lines.substr(typed, next - typed).find('\n'), std::string::npos) << lines;
  EXPECT_NE(lines.substr(next, line - next).find('\n'), std::string::npos) << lines;
  if (have("qpdf")) {
    const ToolRun check = run("qpdf --check " + q(pdf));
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

}  // namespace

namespace {

TEST(TextEditorXdo, DoubleAndTripleClicksSelectTheWordAndTheLineShiftArrowsExtendAndArrowsCollapse) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("paragraphs.pdf");
  double fx = 0, fy = 0;
  if (!makeParagraphs(user.dir, pdf, &fx, &fy)) GTEST_SKIP() << "reportlab is not installed";
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3166"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 10", 90))
      << readFile(user.dir.file("window.log"));
  // The middle of "paragraph", the second word of the second paragraph.
  const std::string word = screenPointOnPage(state, 0, fx + 30.0 / 612, fy);
  ASSERT_EQ(xdo(state, "mousemove " + word + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['textEditor']['editing']", 30)) << readFile(state);
  ASSERT_TRUE(typeUntil(state, word, "click --repeat 2 --delay 80 1", "s['textEditor']['selection'].startswith('paragraph')"))
      << readFile(state);
  // A press right after a double click (a triple click) selects the whole line.
  ASSERT_TRUE(typeUntil(state, word, "sleep 0.7 click --repeat 3 --delay 80 1",
                        "s['textEditor']['selection'].startswith('Beta paragraph takes the typing.')"))
      << readFile(state);

  // A plain click, then Shift+Right twice: two characters selected; Left collapses to the start.
  ASSERT_EQ(xdo(state, "mousemove " + word + " sleep 0.7 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['textEditor']['editing'] and s['textEditor']['selection'] == ''", 30)) << readFile(state);
  const std::string start = stateQuery(state, "s['textEditor']['caretIndex']");
  ASSERT_TRUE(typeUntil(state, word, "key shift+Right shift+Right", "len(s['textEditor']['selection']) == 2")) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['textEditor']['caretIndex']"), std::to_string(std::stoi(start) + 2));
  ASSERT_TRUE(typeUntil(state, word, "key Left", "s['textEditor']['selection'] == ''")) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['textEditor']['caretIndex']"), start);
  // Home goes to the line's start, End before its last character (the paragraph mark).
  ASSERT_TRUE(typeUntil(state, word, "key Home", "s['textEditor']['caretIndex'] == 0")) << readFile(state);
  ASSERT_TRUE(typeUntil(state, word, "key End", "s['textEditor']['caretIndex'] == len(s['textEditor']['caretLine']) - 1"))
      << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

}  // namespace
