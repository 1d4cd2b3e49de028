// Snapping in the real program, driven by xdotool: a box dragged with the Object tool so that its
// right edge comes within the snap distance of a vertical guide is put with that edge on the guide,
// as the saved file's content stream says (qpdf --qdf); with the document's grid shown and snapped
// to, the corner comes onto the nearest grid lines instead, and the shown grid draws nothing into
// the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "pdf_testutil.h"

namespace {

// A click on the box, then a press there, moves in eight steps (each seen by the program) and the
// release.
std::string pickAndDrag(const std::string& from, int dx) {
  std::string steps = "mousemove " + from + " sleep 0.3 click 1 sleep 0.5 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++) steps += " mousemove " + offsetPoint(from, dx * i / 8, 0) + " sleep 0.1";
  return steps + " sleep 0.3 mouseup 1 sleep 0.5";
}

// The numbers of the page's content as qpdf --qdf writes it, for its first rectangle: the four
// operands of re, moved by a cm before it when there is one (a translation is all a drag writes).
bool firstRectangle(const TempDir& dir, const std::string& pdf, double box[4], std::string* content) {
  const std::string qdf = dir.file("snap.qdf");
  if (run("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(qdf)).status > 3) return false;
  *content = readFile(qdf);
  const std::regex re("(-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) re");
  std::smatch m;
  if (!std::regex_search(*content, m, re)) return false;
  double x = std::stod(m[1]), y = std::stod(m[2]), w = std::stod(m[3]), h = std::stod(m[4]);
  const std::regex cm("1 0 0 1 (-?[0-9.]+) (-?[0-9.]+) cm");
  std::smatch t;
  const std::string before = content->substr(0, size_t(m.position(0)));
  if (std::regex_search(before, t, cm)) {
    x += std::stod(t[1]);
    y += std::stod(t[2]);
  }
  box[0] = x;
  box[1] = y;
  box[2] = x + w;
  box[3] = y + h;
  return true;
}

// A blue box from (100, 500) to (200, 580) on a letter page.
void writeBoxPage(const std::string& file) {
  const std::string content = "0 0 1 rg 100 500 100 80 re f";
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                               "\nendstream"}));
}

TEST(XdoSnapping, ADraggedBoxsEdgeSnapsOntoAGuide) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  WindowUser user;
  const std::string plain = user.dir.file("plain.pdf");
  const std::string file = user.dir.file("page.pdf");
  // A blue box from (100, 500) to (200, 580) on a letter page, and a vertical guide at x 250.
  writeBoxPage(plain);
  const ToolRun guides = tvtool("guides " + q(plain) + " " + q(file) + " 1 --x 250");
  ASSERT_EQ(guides.status, 0) << guides.out;
  // The author name is known, so that the save asks nothing.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  std::optional<Child> window;
  // The Object tool, and View > Show Guides.
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3163", "TAVELO_TEST_KEYS=Cmd=4151"}));
  const std::string state = user.statePath();
  const std::string ready = "s.get('view') and s['view']['fullyDrawn'] and s['driver'] == 'keys done' and "
                            "s['view']['mouseMode'] == 12";
  ASSERT_TRUE(waitForState(state, ready, 90)) << readFile(state);
  ASSERT_TRUE(waitForState(state, "s['view']['guides']['shown'] and s['view']['guides']['x'] == [250]", 20))
      << readFile(state);
  const float zoom = std::stof(stateQuery(state, "s['view']['zoom']"));
  ASSERT_GT(zoom, 0);
  // Dragged 47 points to the right, the right edge would stand at 247: 3 points from the guide,
  // within the snap distance of 5.
  const int dx = int(std::lround(47 * zoom));
  ASSERT_GT(std::fabs(200 + dx / zoom - 250), 0.5) << "the drag alone would reach the guide";
  const std::string box = screenPointOnPage(state, 0, 150.0 / 612, (792 - 540) / 792.0);
  ASSERT_FALSE(box.empty());
  ASSERT_EQ(xdo(state, pickAndDrag(box, dx)).status, 0);
  ASSERT_TRUE(saveWithCtrlS(state, screenPointOnPage(state, 0, 0.7, 0.9))) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  double moved[4] = {0, 0, 0, 0};
  std::string text;
  ASSERT_TRUE(firstRectangle(user.dir, file, moved, &text)) << text;
  EXPECT_NEAR(moved[2], 250, 0.1) << text;
  EXPECT_NEAR(moved[0], 150, 0.1) << text;
  EXPECT_NEAR(moved[1], 500, 0.1) << text;
}

TEST(XdoSnapping, ADraggedBoxsCornerSnapsOntoTheGrid) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  WindowUser user;
  const std::string plain = user.dir.file("plain.pdf");
  const std::string file = user.dir.file("page.pdf");
  writeBoxPage(plain);
  // A grid of 36 points, shown and snapped to.
  const ToolRun grid = tvtool("grid " + q(plain) + " " + q(file) + " 36 1 --show 1 --snap 1");
  ASSERT_EQ(grid.status, 0) << grid.out;
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3163"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 12", 90)) << readFile(state);
  const float zoom = std::stof(stateQuery(state, "s['view']['zoom']"));
  ASSERT_GT(zoom, 0);
  // Dragged about 50 points to the right: no edge of the box on a grid line before the drag, and
  // the corners pass within the snap distance (5) of the lines at x 144 or 252 and y 576.
  const int dx = int(std::lround(50 * zoom));
  const std::string box = screenPointOnPage(state, 0, 150.0 / 612, (792 - 540) / 792.0);
  ASSERT_FALSE(box.empty());
  ASSERT_EQ(xdo(state, pickAndDrag(box, dx)).status, 0);
  ASSERT_TRUE(saveWithCtrlS(state, screenPointOnPage(state, 0, 0.7, 0.9))) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  double moved[4] = {0, 0, 0, 0};
  std::string text;
  ASSERT_TRUE(firstRectangle(user.dir, file, moved, &text)) << text;
  // One corner on the grid: a vertical and a horizontal edge each on a multiple of 36 points, the
  // box's size kept.
  auto onGrid = [](double at) { return std::fabs(at / 36 - std::round(at / 36)) * 36 < 0.1; };
  EXPECT_TRUE(onGrid(moved[0]) || onGrid(moved[2])) << text;
  EXPECT_TRUE(onGrid(moved[1]) || onGrid(moved[3])) << text;
  EXPECT_NEAR(moved[2] - moved[0], 100, 0.1) << text;
  EXPECT_NEAR(moved[3] - moved[1], 80, 0.1) << text;
  EXPECT_GT(moved[0], 135) << text;
  EXPECT_LT(moved[0], 165) << text;
  // The grid is no content: the saved page shows the box alone, where the file says it is.
  char shown[64];
  snprintf(shown, sizeof shown, "%d %d %d %d\n", int(std::lround(moved[0])), int(std::lround(moved[1])),
           int(std::lround(moved[2])), int(std::lround(moved[3])));
  EXPECT_EQ(blueBox(user.dir, file), shown);
}

}  // namespace
