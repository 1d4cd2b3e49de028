// The mouse tools of the real program, chosen by the frame's tool commands and used with a pointer
// that xdotool moves on the program's display: the Hand tool drags the page, the Zoom tool zooms
// about a click, out with Ctrl, and to a dragged rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// The program showing a five-page file, and the tool commands (ids separated by commas) the frame
// runs once the view has drawn ("mouseMode" shows the tool they chose).
struct ToolWindow {
  WindowUser user;
  std::optional<Child> window;
  std::string state;
  std::string skip;
  explicit ToolWindow(const std::string& toolCommands) {
    if (!haveXdotool()) {
      skip = "xdotool, xvfb-run and python3 are needed";
      return;
    }
    const std::string pdf = user.dir.file("five.pdf");
    if (!makeWindowTestPdf(user.dir, "pages:5", pdf)) {
      skip = "reportlab is not installed";
      return;
    }
    window.emplace(startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=" + toolCommands}));
    state = user.statePath();
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  double number(const std::string& expression) const {
    const std::string text = stateQuery(state, expression);
    return text.empty() ? NAN : std::stod(text);
  }
};

// "X Y" moved by dx, dy; empty stays empty.
std::string offsetPoint(const std::string& point, int dx, int dy) {
  if (point.empty()) return point;
  return std::to_string(std::stoi(point.substr(0, point.find(' '))) + dx) + " " +
         std::to_string(std::stoi(point.substr(point.find(' ') + 1)) + dy);
}

// xdotool steps that press at from, move there in steps (the program sees each move) and release.
std::string dragSteps(const std::string& from, const std::string& to) {
  const int x0 = std::stoi(from.substr(0, from.find(' '))), y0 = std::stoi(from.substr(from.find(' ') + 1));
  const int x1 = std::stoi(to.substr(0, to.find(' '))), y1 = std::stoi(to.substr(to.find(' ') + 1));
  std::string steps = "mousemove " + from + " sleep 0.3 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++)
    steps += " mousemove " + std::to_string(x0 + (x1 - x0) * i / 8) + " " + std::to_string(y0 + (y1 - y0) * i / 8) +
             " sleep 0.1";
  return steps + " sleep 0.2 mouseup 1";
}

TEST(MouseXdo, HandToolDragsThePageByTheDragsDistance) {
  // The document opens in the Text edit tool; the Object tool, then Zoom and then Hand change it, and
  // none of them says it is not available.
  ToolWindow run("3163,3156,3155");
  if (!run.skip.empty()) GTEST_SKIP() << run.skip;
  ASSERT_TRUE(waitForState(run.state, std::string(kViewSettled) + " and len(s['viewCommands']) == 3 and s['view']['mouseMode'] == 0", 90))
      << readFile(run.state) << run.log();
  EXPECT_EQ(stateQuery(run.state, "[m for m in s['messages'] if 'not available' in str(m)].__len__()"), "0")
      << readFile(run.state);
  const double x0 = run.number("s['view']['scroll'][0]"), y0 = run.number("s['view']['scroll'][1]");
  // Up by 240 pixels: the page follows the pointer, so the view scrolls down by as much.
  const std::string from = screenPointOnPage(run.state, 0, 0.5, 0.8);
  const std::string to = offsetPoint(from, 0, -240);
  ASSERT_FALSE(from.empty());
  ASSERT_EQ(xdo(run.state, dragSteps(from, to)).status, 0);
  EXPECT_TRUE(waitForState(run.state,
                           "abs(s['view']['scroll'][1] - " + std::to_string(y0 + 240) + ") <= 3 and abs(s['view']['scroll'][0] - " +
                               std::to_string(x0) + ") <= 3",
                           30))
      << "scroll was " << x0 << ", " << y0 << "\n" << readFile(run.state);
  // Back down by 100: the page follows again (the view scrolls back up).
  const std::string back = screenPointOnPage(run.state, 0, 0.5, 0.5);
  ASSERT_FALSE(back.empty());
  const std::string lower = offsetPoint(back, 0, 100);
  ASSERT_EQ(xdo(run.state, dragSteps(back, lower)).status, 0);
  EXPECT_TRUE(waitForState(run.state, "abs(s['view']['scroll'][1] - " + std::to_string(y0 + 140) + ") <= 3", 30))
      << readFile(run.state);
  EXPECT_EQ(stateQuery(run.state, "s['view']['mouseMode']"), "0");
}

TEST(MouseXdo, ZoomToolZoomsAboutAClickOutWithCtrlAndToADraggedRectangle) {
  ToolWindow run("3156");
  if (!run.skip.empty()) GTEST_SKIP() << run.skip;
  ASSERT_TRUE(waitForState(run.state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 1", 90))
      << readFile(run.state) << run.log();
  const double z0 = run.number("s['view']['zoom']");
  ASSERT_GT(z0, 0);

  // A click zooms in by one step of 1.5, and the page point under the pointer stays under it where
  // the view can scroll (down the page; a page narrower than the canvas stays centred across).
  const std::string at = screenPointOnPage(run.state, 0, 0.3, 0.3);
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(xdo(run.state, "mousemove " + at + " sleep 0.3 click 1").status, 0);
  const std::string zoomed = "abs(s['view']['zoom'] - " + std::to_string(z0 * 1.5) + ") < 0.002";
  ASSERT_TRUE(waitForState(run.state, zoomed + " and s['view']['fullyDrawn']", 30)) << readFile(run.state);
  const std::string py = at.substr(at.find(' ') + 1);
  EXPECT_EQ(stateQuery(run.state, "(lambda r: abs(" + py +
                                      " - s['frame']['y'] - r[1] - (r[3] - r[1]) * 0.3) <= 4)(s['view']['pageRects'][s['view']['visiblePages'].index(0)])"),
            "True")
      << readFile(run.state);

  // Ctrl+click zooms out by the same step.
  ASSERT_EQ(xdo(run.state, "mousemove " + at + " sleep 0.3 keydown ctrl click 1 keyup ctrl").status, 0);
  ASSERT_TRUE(waitForState(run.state, "abs(s['view']['zoom'] - " + std::to_string(z0) + ") < 0.002 and s['view']['fullyDrawn']", 30))
      << readFile(run.state);
  EXPECT_EQ(stateQuery(run.state, "s['view']['mouseMode']"), "1");

  // A drag zooms so that the dragged rectangle fills the canvas.
  const std::string from = screenPointOnPage(run.state, 0, 0.25, 0.2);
  const std::string to = screenPointOnPage(run.state, 0, 0.65, 0.45);
  ASSERT_FALSE(from.empty());
  ASSERT_FALSE(to.empty());
  const int w = std::abs(std::stoi(to.substr(0, to.find(' '))) - std::stoi(from.substr(0, from.find(' '))));
  const int h = std::abs(std::stoi(to.substr(to.find(' ') + 1)) - std::stoi(from.substr(from.find(' ') + 1)));
  const double cw = run.number("s['view']['canvasRect'][2] - s['view']['canvasRect'][0]");
  const double ch = run.number("s['view']['canvasRect'][3] - s['view']['canvasRect'][1]");
  const double expected = z0 * std::min(cw / w, ch / h);
  ASSERT_EQ(xdo(run.state, dragSteps(from, to)).status, 0);
  EXPECT_TRUE(waitForState(run.state, "abs(s['view']['zoom'] - " + std::to_string(expected) + ") < " + std::to_string(expected * 0.03),
                           30))
      << "expected " << expected << " from " << w << "x" << h << " in " << cw << "x" << ch << "\n" << readFile(run.state);
}

}  // namespace
