// The rulers of the real program, used with a pointer that xdotool drives: a guide dragged from the
// horizontal ruler and one from the vertical ruler onto the page tell their distances from the
// page's edges in the status bar while they move, land on the page where they are released,
// shown, and are saved with the document, so that they come back when it is opened again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "pdf_testutil.h"

namespace {

// The middle of a ruler on the screen, as "X Y"; empty while it is hidden.
std::string rulerMiddle(const std::string& state, const char* name) {
  return stateQuery(state, std::string("(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + "
                                       "(r[1] + r[3]) // 2))(s['rulers']['") +
                               name + "'])");
}

int coordinate(const std::string& point, int index) {
  return std::stoi(index == 0 ? point.substr(0, point.find(' ')) : point.substr(point.find(' ') + 1));
}

// A press at from, eight moves to a pixel short of to, each seen by the program, and after a pause
// the last pixel (the status bar takes a change at most every quarter second); the button stays down.
std::string pressAndMove(const std::string& from, const std::string& to) {
  std::string steps = "mousemove " + from + " sleep 0.3 mousedown 1 sleep 0.3";
  const int x0 = coordinate(from, 0), y0 = coordinate(from, 1), x1 = coordinate(to, 0) - 1, y1 = coordinate(to, 1) - 1;
  for (int i = 1; i <= 8; i++)
    steps += " mousemove " + std::to_string(x0 + (x1 - x0) * i / 8) + " " + std::to_string(y0 + (y1 - y0) * i / 8) +
             " sleep 0.1";
  return steps + " sleep 0.5 mousemove " + to + " sleep 1";
}

// A drag of a guide from the ruler to the page point: while the button is held the status bar
// shows the distances; true once it did and the button is up again.
bool dragGuide(const std::string& state, const char* ruler, const std::string& to, std::string* status) {
  const std::string from = rulerMiddle(state, ruler);
  if (from.empty() || xdo(state, pressAndMove(from, to)).status != 0) return false;
  const bool shown = waitForState(state, "any('->||<-' in t for t in s['status'])", 20);
  *status = stateQuery(state, "[t for t in s['status'] if '->||<-' in t]");
  return xdo(state, "mouseup 1 sleep 0.5").status == 0 && shown;
}

TEST(XdoRulers, GuidesDraggedFromBothRulersShowTheirDistancesAndLandWhereReleased) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string file = user.dir.file("page.pdf");
  // A blue box from (100, 500) to (200, 580) on a letter page.
  const std::string content = "0 0 1 rg 100 500 100 80 re f";
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                               "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                   "\nendstream"}));
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  // The author name is known, so that the save asks nothing.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  std::optional<Child> window;
  // In the Object tool, View > Rulers shows both rulers.
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3163", "TAVELO_TEST_KEYS=Cmd=3019"}));
  const std::string ready = "s.get('view') and s['view']['fullyDrawn'] and s['driver'] == 'keys done' and "
                            "s['view']['mouseMode'] == 12 and s['rulers']['Ruler'] and s['rulers']['VRuler']";
  ASSERT_TRUE(waitForState(state, ready, 90)) << readFile(state) << readFile(log);
  const float zoom = std::stof(stateQuery(state, "s['view']['zoom']"));
  ASSERT_GT(zoom, 0);

  // A horizontal guide 392 points down the page (y 400), a vertical one 300 points across.
  std::string status;
  ASSERT_TRUE(dragGuide(state, "Ruler", screenPointOnPage(state, 0, 0.5, (792 - 400) / 792.0), &status))
      << readFile(state);
  float down = 0, up = 0;
  ASSERT_EQ(sscanf(status.c_str(), "['%f ->||<- %f", &down, &up), 2) << status;
  EXPECT_NEAR(down, 392 / 28.346457, 1.5 / zoom / 28.346457) << status;  // centimetres by default
  EXPECT_NEAR(down + up, 792 / 28.346457, 0.01) << status;
  ASSERT_TRUE(dragGuide(state, "VRuler", screenPointOnPage(state, 0, 300 / 612.0, 0.7), &status)) << readFile(state);
  ASSERT_EQ(sscanf(status.c_str(), "['%f ->||<- %f", &down, &up), 2) << status;
  EXPECT_NEAR(down, 300 / 28.346457, 1.5 / zoom / 28.346457) << status;
  ASSERT_TRUE(waitForState(state, "len(s['view']['guides']['x']) == 1 and len(s['view']['guides']['y']) == 1 and "
                                  "s['view']['guides']['shown']", 30))
      << readFile(state);
  const float x = std::stof(stateQuery(state, "s['view']['guides']['x'][0]"));
  const float y = std::stof(stateQuery(state, "s['view']['guides']['y'][0]"));
  EXPECT_NEAR(x, 300, 1.5 / zoom);
  EXPECT_NEAR(y, 400, 1.5 / zoom);

  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");

  ASSERT_TRUE(saveWithCtrlS(state, screenPointOnPage(state, 0, 0.5, 0.9))) << readFile(state) << readFile(log);
  window.reset();
  const ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
  // Opened again, the page has its two guides where they were dropped.
  std::remove(state.c_str());
  window.emplace(startWindow(user, {file}, {}));
  ASSERT_TRUE(waitForState(state, "s.get('view') and s['view']['fullyDrawn'] and len(s['view']['guides']['x']) == 1 and "
                                  "len(s['view']['guides']['y']) == 1", 90))
      << readFile(state) << readFile(log);
  EXPECT_NEAR(std::stof(stateQuery(state, "s['view']['guides']['x'][0]")), x, 0.01);
  EXPECT_NEAR(std::stof(stateQuery(state, "s['view']['guides']['y'][0]")), y, 0.01);
}

}  // namespace
