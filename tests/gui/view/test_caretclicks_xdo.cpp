// Clicks into a line of text in the real program, driven by xdotool as a user's pointer: with the
// Text edit tool the first click enters the line and every later click elsewhere in it moves the
// caret there at once, on a line written as reportlab writes one and on a hand-written one. No
// click is tried twice: a click that is dropped fails the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "gui/view/helvetica_testutil.h"

namespace {

// The characters clicked, by index into the line: wide letters of its words, each clicked on its
// middle ("Beta paragraph takes the typing.": B, p, g, k, p, e).
const std::vector<int> kClicked = {0, 5, 9, 17, 27, 1};

// Writes the line at (72, 500) in Helvetica 12 with reportlab into file and gives the middles of
// the clicked characters as fractions of the 612 x 792 page, "x y" each.
bool clickPoints(const TempDir& dir, const std::string& reportlabFile, std::vector<std::string>* fractions) {
  std::string list;
  for (int i : kClicked) list += std::to_string(i) + ",";
  const std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "from reportlab.pdfbase.pdfmetrics import stringWidth\n"
      "text = 'Beta paragraph takes the typing.'\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "c.setFont('Helvetica', 12)\n"
      "c.drawString(72, 500, text)\n"
      "c.showPage()\n"
      "c.save()\n"
      "for i in (" + list + "):\n"
      "    x = 72 + stringWidth(text[:i], 'Helvetica', 12) + stringWidth(text[i], 'Helvetica', 12) / 2\n"
      "    print('%.6f %.6f' % (x / 612.0, (792 - 504) / 792.0))\n";
  const std::string py = dir.file("line.py");
  writeFile(py, script);
  const ToolRun r = runStdout("/usr/bin/python3 " + q(py) + " " + q(reportlabFile));
  if (r.status != 0) return false;
  fractions->clear();
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) fractions->push_back(line);
  return fractions->size() == kClicked.size();
}

std::string handWritten(const TempDir& dir) {
  const std::string content = "BT /F1 12 Tf 72 500 Td (Beta paragraph takes the typing.) Tj ET";
  const std::string file = dir.file("hand.pdf");
  writeFile(file, helveticaPagePdf(content));
  return file;
}

// The file opened with the Text edit tool; each click (pointer moved there first, clicks far
// enough apart never to make a double click) must put the caret before its character.
void clickThroughTheLine(const std::string& pdf, const std::vector<std::string>& fractions) {
  WindowUser user;
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3166"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 10", 90))
      << readFile(user.dir.file("window.log"));
  for (size_t k = 0; k < kClicked.size(); k++) {
    double fx = 0, fy = 0;
    ASSERT_EQ(sscanf(fractions[k].c_str(), "%lf %lf", &fx, &fy), 2);
    const std::string at = screenPointOnPage(state, 0, fx, fy);
    ASSERT_FALSE(at.empty());
    ASSERT_EQ(xdo(state, "mousemove " + at + " sleep 0.3 click 1").status, 0);
    const std::string want = "s['textEditor'] and s['textEditor']['editing'] and s['textEditor']['caretIndex'] == " +
                             std::to_string(kClicked[k]) + " and s['textEditor']['selection'] == ''";
    ASSERT_TRUE(waitForState(state, want, 30)) << "click " << k << " on character " << kClicked[k] << "\n"
                                               << readFile(state);
    EXPECT_EQ(stateQuery(state, "s['textEditor']['caretLine'].startswith('Beta paragraph takes the typing.')"), "True");
  }
  EXPECT_EQ(stateQuery(state, "s['view']['mouseMode']"), "10");
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

TEST(CaretClicksXdo, EveryClickInALineMovesTheCaretOnReportlabAndHandWrittenPages) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  TempDir dir;
  const std::string reportlab = dir.file("reportlab.pdf");
  std::vector<std::string> fractions;
  if (!clickPoints(dir, reportlab, &fractions)) GTEST_SKIP() << "reportlab is not installed";
  {
    SCOPED_TRACE("reportlab");
    clickThroughTheLine(reportlab, fractions);
  }
  {
    SCOPED_TRACE("hand-written");
    clickThroughTheLine(handWritten(dir), fractions);
  }
}

}  // namespace
