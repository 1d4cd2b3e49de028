// The text highlight tool in the real program, driven by xdotool as a user's pointer: in the Text
// edit tool a double click selects a word and the tool's button highlights it, each time, for four
// words in turn (the first use asks for the author's name first); the saved file has a /Highlight
// for each whose quadrilateral covers its word, as pdftotext places the words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "pdftotext_words_testutil.h"
#include "tools/tool_files_fixture.h"

namespace {

using pdftotextwords::Lines;
using pdftotextwords::Word;

TEST(HighlightXdo, EachSelectedWordIsHighlightedByTheToolAndSavedOverItsWord) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  const std::string made = toolFiles("tools/type_producers.py", "").file("paragraphs.pdf");
  if (made.empty()) GTEST_SKIP() << "pdflatex is not installed";
  WindowUser user;
  const std::string pdf = user.dir.file("page.pdf");
  ASSERT_EQ(run("cp " + q(made) + " " + q(pdf)).status, 0);
  const std::string info = runStdout("pdfinfo " + q(pdf)).out;
  double width = 0, height = 0;
  const size_t at = info.find("Page size:");
  ASSERT_TRUE(at != std::string::npos && sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height) == 2);
  const Lines lines = pdftotextwords::lines(pdftotextwords::read(pdf, {1, true}));
  ASSERT_GE(lines.size(), 4u);
  // A word of each of four lines (the first of its second word on that has no ligature, which the
  // editor and pdftotext spell differently).
  std::vector<Word> words;
  for (size_t l = 0; l < lines.size() && words.size() < 4; l++)
    for (size_t k = 1; k < lines[l].size(); k++) {
      const std::string& t = lines[l][k].text;
      if (t.size() < 3 || t.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos ||
          t.find("fl") != std::string::npos || t.find("fi") != std::string::npos || t.find("ff") != std::string::npos)
        continue;
      words.push_back(lines[l][k]);
      break;
    }
  ASSERT_EQ(words.size(), 4u);

  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3166", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 10", 90)) << readFile(log);
  const std::string tool = stateQuery(state, "'%d %d' % (s['frame']['x'] + (s['toolRects']['4474'][0] + "
                                             "s['toolRects']['4474'][2]) // 2, s['frame']['y'] + "
                                             "(s['toolRects']['4474'][1] + s['toolRects']['4474'][3]) // 2)");
  ASSERT_FALSE(tool.empty()) << readFile(state);
  for (const Word& w : words) {
    const std::string over = screenPointOnPage(state, 0, (w.xMin + w.xMax) / 2 / width, (w.yMin + w.yMax) / 2 / height);
    ASSERT_EQ(xdo(state, "mousemove " + over + " sleep 0.3 click 1 sleep 0.5 click --repeat 2 --delay 80 1").status, 0);
    ASSERT_TRUE(waitForState(state, "s['textEditor']['selection'].strip() == '" + w.text + "'", 30))
        << w.text << "\n" << readFile(state);
    ASSERT_EQ(xdo(state, "mousemove " + tool + " sleep 0.3 click 1 sleep 0.5").status, 0);
    // The first use asks for the author's name and makes nothing; the tool is given again.
    if (&w == &words.front()) {
      ASSERT_TRUE(waitForState(user.state + "/dialogs.json", "s[0]['title'] == 'User Name'", 30)) << readFile(log);
      ASSERT_EQ(xdo(state, "mousemove " + tool + " sleep 0.3 click 1 sleep 0.5").status, 0);
    }
    ASSERT_TRUE(waitForState(state, "s['document']['modified']", 30)) << w.text << "\n" << readFile(state);
  }
  ASSERT_TRUE(saveWithCtrlS(state, screenPointOnPage(state, 0, 0.5, 0.97))) << readFile(state) << readFile(log);

  // The highlights as qpdf reads them: their quadrilaterals' boxes, in pdftotext's top-down points.
  const std::string boxes =
      runStdout("qpdf --json=2 --json-key=qpdf " + q(pdf) + " | /usr/bin/python3 -c " +
                q("import json,sys\n"
                  "o=json.load(sys.stdin)['qpdf'][1]\n"
                  "for e in o.values():\n"
                  "  v=e.get('value') if isinstance(e,dict) else None\n"
                  "  if isinstance(v,dict) and v.get('/Subtype')=='/Highlight':\n"
                  "    q=v['/QuadPoints']; xs=q[0::2]; ys=q[1::2]\n"
                  "    print(min(xs),max(xs),min(ys),max(ys))\n"))
          .out;
  struct Box {
    double x0, x1, y0, y1;
  };
  std::vector<Box> found;
  for (size_t from = 0; from < boxes.size();) {
    const size_t end = boxes.find('\n', from);
    Box b{};
    if (sscanf(boxes.c_str() + from, "%lf %lf %lf %lf", &b.x0, &b.x1, &b.y0, &b.y1) == 4) found.push_back(b);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  ASSERT_EQ(found.size(), words.size()) << boxes << readFile(state);
  for (const Word& w : words) {
    bool covered = false;
    for (const Box& b : found)
      covered = covered || (b.x0 <= w.xMin + 0.5 && b.x1 >= w.xMax - 0.5 && height - b.y1 <= w.yMin + 1 &&
                            height - b.y0 >= w.yMax - 1);
    EXPECT_TRUE(covered) << w.text << " at " << w.xMin << "," << w.yMin << "\n" << boxes;
  }
}

}  // namespace
