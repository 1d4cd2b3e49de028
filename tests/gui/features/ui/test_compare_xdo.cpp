// Document comparison in the real program, driven with xdotool: two files that differ by one word
// are compared by text through the Compare Files dialog; the differences pane lists the page, a
// click on the difference shows its place in both views, and the views scroll together.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// Two pages of lines, each its own paragraph (two leading spaces start one); on page 2 of the
// second file "brown" reads "green".
bool makePair(const TempDir& dir, const std::string& one, const std::string& two) {
  const std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "for out, word in ((sys.argv[1], 'brown'), (sys.argv[2], 'green')):\n"
      "    c = canvas.Canvas(out, pagesize=(612, 792))\n"
      "    for page in range(2):\n"
      "        c.setFont('Helvetica', 14)\n"
      "        for line in range(30):\n"
      "            w = word if page == 1 and line == 20 else 'brown'\n"
      "            c.drawString(72, 720 - line * 20, '  Line %d of page %d: the quick %s fox' % (line + 1, page + 1, w))\n"
      "        c.showPage()\n"
      "    c.save()\n";
  const std::string py = dir.file("pair.py");
  writeFile(py, script);
  return run("/usr/bin/python3 " + q(py) + " " + q(one) + " " + q(two)).status == 0 && exists(one) && exists(two);
}

const char* kCompared =
    "s.get('comparison') and s['comparison']['pages'] and all(p['drawn'] for p in s['comparison']['pages'])"
    " and s['differences'] and len(s['differences']) >= 2";

// The comparison view's rectangle of each visible page, moved back by the distance between the two
// views, equals the page view's: the same places, whatever the scroll.
const char* kAligned =
    "(lambda c, v: [[r[0] - c['rect'][0] + v['canvasRect'][0], r[1] - c['rect'][1] + v['canvasRect'][1], "
    "r[2] - c['rect'][0] + v['canvasRect'][0], r[3] - c['rect'][1] + v['canvasRect'][1]] for r in "
    "[p['rect'] for p in c['pages']]] == [v['pageRects'][v['visiblePages'].index(p['page'])] for p in c['pages']])"
    "(s['comparison'], s['view'])";

TEST(CompareXdo, TheDifferencesPaneListsThePageAndAClickShowsThePlaceInBothViews) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (run("/usr/bin/python3 -c 'import reportlab'").status != 0) GTEST_SKIP() << "reportlab is not installed";
  WindowUser user;
  const std::string one = user.dir.file("one.pdf"), two = user.dir.file("two.pdf");
  ASSERT_TRUE(makePair(user.dir, one, two));
  // Compare PDFs: the first file is the open one, the second typed in; text mode.
  Child window = startWindow(user, {one}, {"TAVELO_TEST_KEYS=Cmd=40419", "TAVELO_TEST_ANSWERS=form=|" + two + "|#1"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  // The keys are done once the dialog was answered: the comparison is shown then.
  ASSERT_TRUE(waitForState(state, std::string(kViewDrawn) + " and s['driver'] == 'keys done' and " + kCompared, 120))
      << readFile(state) << readFile(log);

  // One difference, on page 2, reading as the second file's paragraph.
  EXPECT_EQ(stateQuery(state, "'|'.join('%d %s' % (e['depth'], e['label'].strip()) for e in s['differences'])"),
            "1 Page 2: Text difference|2 Line 21 of page 2: the quick green fox");
  EXPECT_EQ(stateQuery(state, "[p['shown'] for p in s['panes'] if p['name'] == 'Differences']"), "[True]");
  EXPECT_EQ(stateQuery(state, "s['comparison']['showDifferences']"), "True");
  EXPECT_EQ(stateQuery(state, kAligned), "True") << readFile(state);

  // A click on the difference: page 2 in the page view, its place framed in the comparison view
  // and inside both views.
  const std::string entry = stateQuery(
      state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
             "(s['differences'][1]['rect'])");
  ASSERT_FALSE(entry.empty()) << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + entry + " sleep 0.3 click 1").status, 0);
  const std::string inside =
      "(lambda m, c: c[0] <= m[0] and m[2] <= c[2] and c[1] <= m[1] and m[3] <= c[3])"
      "(s['comparison']['selected'], s['comparison']['rect'])";
  ASSERT_TRUE(waitForState(state, std::string("s['view']['pageBox'] == '2 / 2' and s['comparison']['selected'] and ") +
                                      inside + " and " + kCompared,
                           60))
      << readFile(state) << readFile(log);
  EXPECT_EQ(stateQuery(state, "s['differences'][1]['selected']"), "True");
  EXPECT_EQ(stateQuery(state, kAligned), "True") << readFile(state);
  // The mark's place in the comparison view is the line's place in the page view.
  EXPECT_EQ(stateQuery(state, "(lambda m, c, v: m[1] - c['rect'][1] >= 0 and m[3] - c['rect'][1] <= v['canvasRect'][3] - "
                              "v['canvasRect'][1])(s['comparison']['selected'], s['comparison'], s['view'])"),
            "True");

  // The wheel over the comparison view scrolls the page view, and the comparison view follows.
  const std::string scrolled = stateQuery(state, "s['view']['scroll'][1]");
  const std::string over = stateQuery(
      state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
             "(s['comparison']['rect'])");
  ASSERT_EQ(xdo(state, "mousemove " + over + " sleep 0.3 click 5 sleep 0.2 click 5 sleep 0.2 click 5").status, 0);
  ASSERT_TRUE(waitForState(state, "s['view']['scroll'][1] != " + scrolled + " and " + kCompared + " and " + kAligned, 60))
      << readFile(state);
}

TEST(CompareXdo, ByAppearanceThePaneListsTheDifferingPageAndTheViewShowsTheDifferencePictures) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (run("/usr/bin/python3 -c 'import reportlab'").status != 0) GTEST_SKIP() << "reportlab is not installed";
  WindowUser user;
  const std::string one = user.dir.file("one.pdf"), two = user.dir.file("two.pdf");
  ASSERT_TRUE(makePair(user.dir, one, two));
  // Compared with itself first: nothing to show; then with the other file.
  Child window = startWindow(user, {one}, {"TAVELO_TEST_KEYS=Cmd=40419,Cmd=40419",
                                           "TAVELO_TEST_ANSWERS=form=|" + one + "|#0;form=|" + two + "|#0"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewDrawn) + " and s['driver'] == 'keys done' and " +
                                      "s.get('comparison') and s['comparison']['pages'] and "
                                      "all(p['drawn'] for p in s['comparison']['pages']) and s['differences']",
                           120))
      << readFile(state) << readFile(user.dir.file("window.log"));
  EXPECT_EQ(stateQuery(state, "s['messages']"), "['The files are the same.']");
  // Only page 2 differs.
  EXPECT_EQ(stateQuery(state, "len(s['differences'])"), "1");
  EXPECT_EQ(stateQuery(state, "s['differences'][0]['label'].startswith('Page 2: ') and "
                              "s['differences'][0]['label'].endswith('% different')"),
            "True")
      << stateQuery(state, "s['differences']");
  EXPECT_EQ(stateQuery(state, "s['comparison']['showDifferences']"), "True");
  EXPECT_EQ(stateQuery(state, kAligned), "True") << readFile(state);
}

}  // namespace
