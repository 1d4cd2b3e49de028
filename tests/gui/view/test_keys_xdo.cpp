// The wheel on the real program, turned with xdotool as a user's mouse does: notches scroll whole
// lines and carry the rest, a burst of notches stops at the end of the document, and with Ctrl
// held the wheel zooms by a tenth a step about the pointer.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// The view's vertical scroll position, -1 without a state.
int scrollY(const std::string& state) {
  const std::string y = stateQuery(state, "s['view']['scroll'][1]");
  return y.empty() ? -1 : std::stoi(y);
}

// A frame point on a page at the canvas's middle height (the middle of the canvas may fall between
// two pages of a row) as "X Y", empty when none.
std::string framePointOnPage(const std::string& state) {
  return stateQuery(state,
                    "(lambda y: next(('%d %d' % ((r[0] + r[2]) // 2, y) for r in s['view']['pageRects']"
                    " if r[1] <= y < r[3]), ''))((s['view']['canvasRect'][1] + s['view']['canvasRect'][3]) // 2)");
}

// The page point under a frame point as "PAGE FX FY" (fractions of the page's width and height
// from its top-left corner), empty when no page is there.
std::string pagePointAt(const std::string& state, int x, int y) {
  return stateQuery(state, "next(('%d %.4f %.4f' % (p, (" + std::to_string(x) + " - r[0]) / (r[2] - r[0]), (" +
                               std::to_string(y) +
                               " - r[1]) / (r[3] - r[1])) for p, r in zip(s['view']['visiblePages'], "
                               "s['view']['pageRects']) if r[0] <= " + std::to_string(x) + " < r[2] and r[1] <= " +
                               std::to_string(y) + " < r[3]), '')");
}

TEST(KeysXdo, WheelNotchesScrollLinesStopAtTheEndAndCtrlZoomsAboutThePointer) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("five.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:5", pdf)) GTEST_SKIP() << "reportlab is not installed";
  Child window = startWindow(user, {pdf});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << readFile(log);
  ASSERT_TRUE(clickCanvasForKeys(state)) << readFile(state);
  int px = 0, py = 0;
  ASSERT_EQ(sscanf(framePointOnPage(state).c_str(), "%d %d", &px, &py), 2) << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + screenPointOfFrame(state, px, py)).status, 0);

  // A line is a tenth of two thirds of the client height (the canvas less any horizontal bar); the
  // desktop's three lines a notch make a step of 90 wheel units, so notches of 120 scroll 1, 1 and
  // 2 lines, and a turn back one line.
  const int height = std::stoi(stateQuery(state, "s['view']['canvasRect'][3] - s['view']['canvasRect'][1]"));
  const int y0 = scrollY(state);
  ASSERT_EQ(xdo(state, "click 5").status, 0);
  ASSERT_TRUE(waitForState(state, "s['view']['scroll'][1] > " + std::to_string(y0), 30)) << readFile(state);
  const int line = scrollY(state) - y0;
  EXPECT_LE(line, height / 3 * 2 / 10);
  EXPECT_GE(line, (height - 30) / 3 * 2 / 10);
  const struct {
    const char* button;
    int lines;
  } notches[] = {{"5", 2}, {"5", 4}, {"4", 3}};
  for (const auto& n : notches) {
    ASSERT_EQ(xdo(state, std::string("click ") + n.button).status, 0);
    const int want = y0 + n.lines * line;
    EXPECT_TRUE(waitForState(state, "s['view']['scroll'][1] == " + std::to_string(want), 30))
        << "button " << n.button << ": want " << want << ", scroll " << scrollY(state);
  }

  // Ctrl with the wheel: one step away from the user zooms by 1.1, towards the user by 0.9, and
  // the page point under the pointer stays under it. The notch down first leaves a rest towards
  // the user that the Ctrl turn discards. The first step makes the zoom free, which may flow the
  // pages in rows; the second one shows the pointer's place kept.
  ASSERT_EQ(xdo(state, "click 5").status, 0);
  ASSERT_TRUE(waitForState(state, "s['view']['scroll'][1] == " + std::to_string(y0 + 4 * line), 30));
  const double zoom = std::stod(stateQuery(state, "s['view']['zoom']"));
  auto zoomIs = [&](double want) {
    return waitForState(state, "abs(s['view']['zoom'] - " + std::to_string(want) + ") < 1e-3 and s['view']['fullyDrawn']", 60);
  };
  ASSERT_EQ(xdo(state, "keydown ctrl click 4 keyup ctrl").status, 0);
  ASSERT_TRUE(zoomIs(zoom * 1.1)) << readFile(state);
  ASSERT_EQ(sscanf(framePointOnPage(state).c_str(), "%d %d", &px, &py), 2) << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + screenPointOfFrame(state, px, py)).status, 0);
  const std::string under = pagePointAt(state, px, py);
  ASSERT_EQ(xdo(state, "keydown ctrl click 4 keyup ctrl").status, 0);
  ASSERT_TRUE(zoomIs(zoom * 1.1 * 1.1)) << readFile(state);
  const std::string after = pagePointAt(state, px, py);
  int page0 = -1, page1 = -2;
  double fx0 = 0, fy0 = 0, fx1 = 1, fy1 = 1;
  ASSERT_EQ(sscanf(under.c_str(), "%d %lf %lf", &page0, &fx0, &fy0), 3) << readFile(state);
  ASSERT_EQ(sscanf(after.c_str(), "%d %lf %lf", &page1, &fx1, &fy1), 3) << readFile(state);
  EXPECT_EQ(page1, page0);
  // Down the page the place is kept; across, the pages are centred while they fit the width.
  EXPECT_NEAR(fy1, fy0, 0.01) << under << " / " << after;
  ASSERT_EQ(xdo(state, "keydown ctrl click 5 keyup ctrl").status, 0);
  EXPECT_TRUE(zoomIs(zoom * 1.1 * 1.1 * 0.9)) << readFile(state);

  // A burst of quick notches scrolls to the end of the last page and no further: the last page's
  // bottom stays inside the client area, and a turn back scrolls one line up from there.
  ASSERT_EQ(xdo(state, "click --repeat 150 --delay 2 5").status, 0);
  const std::string atEnd =
      "s['view']['currentPage'] == 4 and s['view']['visiblePages'][-1] == 4 and "
      "s['view']['pageRects'][-1][3] <= s['view']['canvasRect'][3]";
  ASSERT_TRUE(waitForState(state, atEnd, 60)) << readFile(state);
  // The state is written 200 ms after a drawing: wait until the position holds still.
  int end = -1;
  for (int i = 0; i < 50 && end != scrollY(state); i++) {
    end = scrollY(state);
    ASSERT_EQ(xdo(state, "sleep 0.5").status, 0);
  }
  ASSERT_EQ(xdo(state, "click 5").status, 0);
  ASSERT_EQ(xdo(state, "sleep 0.5").status, 0);
  EXPECT_EQ(scrollY(state), end) << "scrolled beyond the end";
  // The turn back scrolls one line (the line follows the client height, which the horizontal bar
  // of the larger zoom may have changed by a pixel or two).
  ASSERT_EQ(xdo(state, "click 4").status, 0);
  EXPECT_TRUE(waitForState(state, "0 < " + std::to_string(end) + " - s['view']['scroll'][1] <= " + std::to_string(line + 2), 30))
      << "end " << end << ", line " << line << ", scroll " << scrollY(state);
}

}  // namespace
