// The find bar of the real program, driven with xdotool as a user's keyboard drives it: Ctrl+F
// opens it, Enter finds each occurrence of a word (the page turns to it), Shift+Enter goes back, a
// word that is not there is reported, Replace All changes every occurrence in the saved file and
// one Ctrl+Z puts them back, and a search through a long document reports its pages in the status
// bar and stops on Escape.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// Pages of text with a line "Here the Zephyr blows" for each time a page is listed; with dense,
// every page is full of text.
bool makeFindPdf(const TempDir& dir, const std::string& path, int pages, const std::string& wordPages, bool dense) {
  const std::string script = dir.file("make_find.py");
  writeFile(script,
            "import sys\n"
            "from reportlab.pdfgen import canvas\n"
            "out, n, dense = sys.argv[1], int(sys.argv[2]), sys.argv[4] == '1'\n"
            "on = [int(x) for x in sys.argv[3].split(',')]\n"
            "c = canvas.Canvas(out, pagesize=(612, 792))\n"
            "w = 'Zephyrus of black quartz judge my vow while five Zephyrean wizards jump quickly'.split()\n"
            "for p in range(1, n + 1):\n"
            "    if dense:\n"
            "        c.setFont('Helvetica', 4)\n"
            "        for line in range(120):\n"
            "            words = (w * 8)[line % 7:line % 7 + 32]\n"
            // A line ending "Zephyr" and one starting "blows" that are not one after the other: the
            // page may hold "Zephyr blows" as far as its plain text tells, so the find opens it.
            "            if line == 0: words = ['blows'] + words\n"
            "            if line == 119: words = words + ['Zephyr']\n"
            "            c.drawString(20, 780 - line * 6.2, ' '.join(words))\n"
            "    else:\n"
            "        c.setFont('Helvetica', 14)\n"
            "        c.drawString(72, 600, 'Sphinx of black quartz judge my vow on page %d' % p)\n"
            "    c.setFont('Helvetica', 14)\n"
            "    for k in range(on.count(p)):\n"
            "        c.drawString(72, 8 if dense else 700 - 40 * k, 'Here the Zephyr blows on page %d' % p)\n"
            "    c.showPage()\n"
            "c.save()\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(path) + " " + std::to_string(pages) + " " + q(wordPages) +
             (dense ? " 1" : " 0"))
                 .status == 0 &&
         exists(path);
}

// The find bar's window on the program's display (its caption is "Find" or "Replace"), empty when
// it does not show.
std::string barWindow(const std::string& state) {
  const ToolRun r = xdo(state, "search --sync --onlyvisible --name '^(Find|Replace)$'");
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// The pointer over the bar, so that the keys go to it (no window manager gives it the focus).
bool pointAtBar(const std::string& state) {
  const std::string bar = barWindow(state);
  return !bar.empty() && xdo(state, "mousemove --window " + bar + " 40 14 sleep 0.3").status == 0;
}

// One run of the program on a copy of a file.
struct FindRun {
  WindowUser user;
  std::optional<Child> window;
  std::string state, file;
  FindRun(const std::string& from, const std::vector<std::string>& env = {}) {
    file = user.dir.file("find.pdf");
    run("cp " + q(from) + " " + q(file));
    std::vector<std::string> all = {"TAVELO_TEST_ANSWERS=form=Ada Lovelace"};
    all.insert(all.end(), env.begin(), env.end());
    window.emplace(startWindow(user, {file}, all));
    state = user.statePath();
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  // Ctrl+F on the drawn page, and the pointer over the bar that opens.
  bool openBar() {
    return waitForState(state, kViewSettled, 90) && clickCanvasForKeys(state) && xdo(state, "key ctrl+f").status == 0 &&
           pointAtBar(state);
  }
  // A run started with the Replace command: the find and the replacement text typed into the bar.
  bool typeReplacement(const std::string& find, const std::string& replacement) {
    return waitForState(state, kViewSettled, 90) && pointAtBar(state) &&
           xdo(state, "type --delay 60 " + q(find)).status == 0 &&
           xdo(state, "key Tab sleep 0.3 type --delay 60 " + q(replacement)).status == 0;
  }
  // The keys go to the page view again: a click on the page above the bar, which stands in the
  // middle of the frame; the point clicked.
  std::string keysToPage() {
    const std::string top = screenPointOnPage(state, 0, 0.5, 0.1);
    if (top.empty() || xdo(state, "mousemove " + top + " click 1").status != 0) return "";
    return waitForState(state, "s['view']['focus']", 30) ? top : "";
  }
  std::string why() const { return readFile(state) + log(); }
  bool statusSays(const std::string& text, double seconds) const {
    return waitForState(state, "any(" + pyString(text) + " in t for t in s['status'])", seconds);
  }
  static std::string pyString(const std::string& text) { return "'" + text + "'"; }
};

std::string textOf(const std::string& pdf) { return run("pdftotext -layout " + q(pdf) + " -").out; }

int occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
  return n;
}

}  // namespace

TEST(FindCommandsXdo, EnterFindsEachOccurrenceShiftEnterGoesBackAndAMissingWordIsReported) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  TempDir dir;
  const std::string pdf = dir.file("three.pdf");
  if (!makeFindPdf(dir, pdf, 3, "1,3", false)) GTEST_SKIP() << "reportlab is not installed";
  FindRun r(pdf);
  ASSERT_TRUE(r.openBar()) << r.why();

  ASSERT_EQ(xdo(r.state, "type --delay 60 Zephyr").status, 0);
  ASSERT_EQ(xdo(r.state, "key Return").status, 0);
  ASSERT_TRUE(r.statusSays("Found on page 1", 30)) << r.why();
  EXPECT_EQ(stateQuery(r.state, "s['view']['pageBox']"), "1 / 3");
  ASSERT_EQ(xdo(r.state, "key Return").status, 0);
  ASSERT_TRUE(waitForState(r.state, "s['view']['pageBox'] == '3 / 3'", 30)) << r.why();
  EXPECT_TRUE(r.statusSays("Found on page 3", 10)) << r.why();
  ASSERT_EQ(xdo(r.state, "key shift+Return").status, 0);
  ASSERT_TRUE(waitForState(r.state, "s['view']['pageBox'] == '1 / 3'", 30)) << r.why();
  EXPECT_TRUE(r.statusSays("Found on page 1", 10)) << r.why();
  EXPECT_EQ(stateQuery(r.state, "s['messages']"), "[]");

  ASSERT_EQ(xdo(r.state, "key ctrl+a type --delay 60 Quixotic").status, 0);
  ASSERT_EQ(xdo(r.state, "key Return").status, 0);
  EXPECT_TRUE(waitForState(r.state, "any('The specified text was not found.' in m for m in s['messages'])", 30))
      << r.why();
}

TEST(FindCommandsXdo, ReplaceAllChangesEveryOccurrenceAndOneUndoPutsThemBack) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  TempDir dir;
  const std::string pdf = dir.file("three.pdf");
  if (!makeFindPdf(dir, pdf, 3, "1,3", false)) GTEST_SKIP() << "reportlab is not installed";
  ASSERT_EQ(occurrences(textOf(pdf), "Zephyr"), 2);

  for (const bool undo : {false, true}) {
    // The Replace command opens the bar with its replacement field; the Hand tool takes the click
    // that gives the page the keys.
    FindRun r(pdf, {"TAVELO_TEST_VIEW_COMMANDS=3155,3071"});
    ASSERT_TRUE(r.typeReplacement("Zephyr", "Walrus")) << r.why();
    ASSERT_EQ(xdo(r.state, "sleep 0.3 key alt+p").status, 0);
    ASSERT_TRUE(waitForState(r.state, "any('Replaced 2 occurrences' in m for m in s['messages'])", 60)) << r.why();
    const std::string top = r.keysToPage();
    ASSERT_FALSE(top.empty()) << r.why();
    if (undo) ASSERT_EQ(xdo(r.state, "mousemove " + top + " sleep 0.3 key ctrl+z sleep 0.5").status, 0);
    ASSERT_TRUE(saveWithCtrlS(r.state, top)) << r.why();
    r.window.reset();
    const std::string text = textOf(r.file);
    EXPECT_EQ(run("qpdf --check " + q(r.file)).status, 0);
    EXPECT_EQ(occurrences(text, "Zephyr"), undo ? 2 : 0) << text;
    EXPECT_EQ(occurrences(text, "Walrus"), undo ? 0 : 2) << text;
    EXPECT_EQ(occurrences(text, "Sphinx of black quartz"), 3) << text;
  }
}

TEST(FindCommandsXdo, ReplaceChangesTheMatchShownAndGoesOnToTheNext) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  TempDir dir;
  const std::string pdf = dir.file("three.pdf");
  if (!makeFindPdf(dir, pdf, 3, "1,1,3", false)) GTEST_SKIP() << "reportlab is not installed";
  FindRun r(pdf, {"TAVELO_TEST_VIEW_COMMANDS=3071"});
  ASSERT_TRUE(r.typeReplacement("Zephyr", "Walrus")) << r.why();
  // The first Replace only finds; each one after replaces the match shown and shows the next: the
  // second one of page 1, then the one of page 3.
  ASSERT_EQ(xdo(r.state, "key Return").status, 0);
  ASSERT_TRUE(r.statusSays("Found on page 1", 30)) << r.why();
  ASSERT_EQ(xdo(r.state, "sleep 0.5 key Return").status, 0);
  ASSERT_TRUE(waitForState(r.state, "s['document']['modified']", 30)) << r.why();
  ASSERT_TRUE(r.statusSays("Found on page 1", 30)) << r.why();
  ASSERT_EQ(xdo(r.state, "sleep 0.5 key Return").status, 0);
  ASSERT_TRUE(r.statusSays("Found on page 3", 30)) << r.why();
  // The last match is selected in the text editor, which zoomed in on it: Escape puts the bar
  // away and a click in the view gives it the keys.
  ASSERT_EQ(xdo(r.state, "key Escape sleep 0.3").status, 0);
  ASSERT_TRUE(clickCanvasForKeys(r.state)) << r.why();
  ASSERT_TRUE(saveWithCtrlS(r.state, screenPointOfCanvas(r.state))) << r.why();
  r.window.reset();
  const std::string text = textOf(r.file);
  EXPECT_EQ(occurrences(text, "Walrus"), 2) << text;
  EXPECT_EQ(occurrences(text, "Zephyr"), 1) << text;
  EXPECT_NE(text.find("Zephyr blows on page 3"), std::string::npos) << text;
}

TEST(FindCommandsXdo, ALongSearchReportsItsPagesAndEscapeStopsIt) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  TempDir dir;
  const std::string pdf = dir.file("hundred.pdf");
  if (!makeFindPdf(dir, pdf, 100, "100", true)) GTEST_SKIP() << "reportlab is not installed";
  FindRun r(pdf);
  ASSERT_TRUE(r.openBar()) << r.why();
  // Every page may hold the text as far as its plain text tells: each one is opened and read.
  ASSERT_EQ(xdo(r.state, "type --delay 60 'Zephyr blows'").status, 0);
  ASSERT_EQ(xdo(r.state, "key Return").status, 0);
  ASSERT_TRUE(r.statusSays("Searching page", 60)) << r.why();
  ASSERT_EQ(xdo(r.state, "key Escape").status, 0);
  // The search ends where it was: no match shown, nothing reported, the status bar emptied.
  ASSERT_TRUE(waitForState(r.state, "not any('Searching page' in t for t in s['status'])", 60)) << r.why();
  EXPECT_EQ(stateQuery(r.state, "s['messages']"), "[]");
  EXPECT_NE(stateQuery(r.state, "s['view']['pageBox']"), "100 / 100");
  EXPECT_EQ(stateQuery(r.state, "any('Found on page' in t for t in s['status'])"), "False");
  // The program answers again: the next search runs to the word.
  ASSERT_EQ(xdo(r.state, "key Return").status, 0);
  EXPECT_TRUE(waitForState(r.state, "s['view']['pageBox'] == '100 / 100'", 120)) << r.why();
}
