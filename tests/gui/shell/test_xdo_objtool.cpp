// The Object tool of the real program, used with a pointer and keyboard that xdotool drives on the
// program's display, judged in the saved files: a box dragged 100 pixels and taken back with one
// Ctrl+Z saves as the original page; dragged again it saves 100/zoom points further right; Right
// held while the display repeats it is one step (one Ctrl+Z takes all the repeats back), and Shift
// makes each repeat ten points.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "pdf_testutil.h"

namespace {

// "X Y" moved by dx, dy.
// A click on the box, then a press there, moves in eight steps (each seen by the program) and the
// release.
std::string pickAndDrag(const std::string& from, int dx) {
  std::string steps = "mousemove " + from + " sleep 0.3 click 1 sleep 0.5 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++) steps += " mousemove " + offsetPoint(from, dx * i / 8, 0) + " sleep 0.1";
  return steps + " sleep 0.2 mouseup 1 sleep 0.5";
}

float field(const std::string& box, int index) {
  size_t at = 0;
  for (int i = 0; i < index; i++) at = box.find(' ', at) + 1;
  return std::stof(box.substr(at));
}

TEST(XdoObjectTool, ADraggedBoxMovesByThePointerAndOneCtrlZTakesBackADragOrAHeldArrow) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftoppm")) GTEST_SKIP() << "poppler-utils is needed";
  WindowUser user;
  const std::string original = user.dir.file("original.pdf");
  const std::string file = user.dir.file("page.pdf");
  // A blue box from (100, 500) to (200, 580) on a letter page.
  const std::string content = "0 0 1 rg 100 500 100 80 re f";
  writeFile(original, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                               "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                   "\nendstream"}));
  run("cp " + q(original) + " " + q(file));
  ASSERT_EQ(blueBox(user.dir, original), "100 500 200 580\n");
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3163", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"}));
  const std::string state = user.statePath();
  const std::string settled = std::string(kViewSettled) + " and s['view']['mouseMode'] == 12";
  ASSERT_TRUE(waitForState(state, settled, 90)) << readFile(state);
  const float zoom = std::stof(stateQuery(state, "s['view']['zoom']"));
  ASSERT_GT(zoom, 0);
  const std::string box = screenPointOnPage(state, 0, 150.0 / 612, (792 - 540) / 792.0);
  const std::string away = screenPointOnPage(state, 0, 0.7, 0.9);
  ASSERT_FALSE(box.empty());

  // A drag of 100 pixels and one Ctrl+Z: the saved page is the original one.
  ASSERT_EQ(xdo(state, pickAndDrag(box, 100) + " key ctrl+z sleep 0.5").status, 0);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  EXPECT_EQ(blueBox(user.dir, file), "100 500 200 580\n");

  // The same drag saved: 100/zoom points to the right.
  ASSERT_TRUE(objectToolAgain(state)) << readFile(state);
  const float zoomNow = std::stof(stateQuery(state, "s['view']['zoom']"));
  const std::string boxNow = screenPointOnPage(state, 0, 150.0 / 612, (792 - 540) / 792.0);
  ASSERT_EQ(xdo(state, pickAndDrag(boxNow, 100)).status, 0);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  const std::string moved = blueBox(user.dir, file);
  ASSERT_NE(moved.find(' '), std::string::npos) << moved;
  const float shift = 100 / zoomNow;
  EXPECT_NEAR(field(moved, 0), 100 + shift, 1.0) << moved;
  EXPECT_NEAR(field(moved, 2), 200 + shift, 1.0) << moved;
  EXPECT_NEAR(field(moved, 1), 500, 1.0) << moved;

  // Right held while the display repeats it, and one Ctrl+Z: all the repeats go back at once. Then
  // Shift+Right held: ten points a repeat. So the box ends a whole number (at least two) of tens of
  // points further right; a Ctrl+Z that took back only one repeat would leave a remainder.
  ASSERT_TRUE(objectToolAgain(state)) << readFile(state);
  const std::string now = screenPointOnPage(state, 0, (150 + shift) / 612, (792 - 540) / 792.0);
  const std::string held = "mousemove " + now + " sleep 0.3 click 1 sleep 0.5 keydown Right sleep 1.2 keyup Right sleep 0.5 "
                           "key ctrl+z sleep 0.5 keydown shift keydown Right sleep 1.2 keyup Right keyup shift sleep 0.5";
  ASSERT_EQ(xdo(state, held).status, 0);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  const std::string nudged = blueBox(user.dir, file);
  ASSERT_NE(nudged.find(' '), std::string::npos) << nudged;
  const float tens = (field(nudged, 0) - field(moved, 0)) / 10;
  EXPECT_GE(tens, 2) << moved << nudged;
  EXPECT_NEAR(tens, std::round(tens), 0.05) << moved << nudged;
  EXPECT_NEAR(field(nudged, 1), 500, 1.0) << nudged;
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  window.reset();
  if (have("qpdf")) {
    const ToolRun check = run("qpdf --check " + q(file));
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

}  // namespace
