// The Snapshot tool of the real program, driven with xdotool as a user drives it: the tool's
// command, a rectangle dragged over page 1, the render dialog answered (72 dpi, PNG) and a file
// chosen; the picture has the size of the dragged area in points, and the document is not
// marked modified.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

int xOf(const std::string& point) { return std::stoi(point.substr(0, point.find(' '))); }
int yOf(const std::string& point) { return std::stoi(point.substr(point.find(' ') + 1)); }

std::string dragSteps(const std::string& from, const std::string& to) {
  const int x0 = xOf(from), y0 = yOf(from), x1 = xOf(to), y1 = yOf(to);
  std::string steps = "mousemove " + from + " sleep 0.3 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++)
    steps += " mousemove " + std::to_string(x0 + (x1 - x0) * i / 8) + " " + std::to_string(y0 + (y1 - y0) * i / 8) +
             " sleep 0.1";
  return steps + " sleep 0.2 mouseup 1";
}

// Width and height from a PNG file's header; 0 x 0 for anything else.
std::pair<uint32_t, uint32_t> pngSize(const std::string& path) {
  const std::string bytes = readFile(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
  const auto be = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; i++) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be(16), be(20)};
}

TEST(SnapshotXdo, ADraggedSnapshotWritesThePictureAndLeavesTheDocumentAlone) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool and xvfb-run are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("text.pdf");
  if (!makeWindowTestPdf(user.dir, "text", pdf)) GTEST_SKIP() << "reportlab is not installed";
  const std::string picture = user.dir.file("snap.png");
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=40124",
                                           "TAVELO_TEST_ANSWERS=form=72|PNG|RGB|[ ]|[ ];file=" + picture});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 7", 90))
      << readFile(state) << readFile(log);

  const std::string from = screenPointOnPage(state, 0, 0.2, 0.3);
  const std::string to = screenPointOnPage(state, 0, 0.6, 0.5);
  ASSERT_FALSE(from.empty());
  ASSERT_FALSE(to.empty());
  // The dragged area in page points (612 x 792): at 72 dpi, its size in pixels.
  const std::string pageWidth = stateQuery(state, "(lambda r: r[2] - r[0])(s['view']['pageRects'][0])");
  const std::string pageHeight = stateQuery(state, "(lambda r: r[3] - r[1])(s['view']['pageRects'][0])");
  ASSERT_FALSE(pageWidth.empty());
  const double width = (xOf(to) - xOf(from)) * 612.0 / std::stod(pageWidth);
  const double height = (yOf(to) - yOf(from)) * 792.0 / std::stod(pageHeight);

  ASSERT_EQ(xdo(state, dragSteps(from, to)).status, 0);
  ASSERT_TRUE(waitForState(state, "__import__('os').path.exists(" + q(user.state + "/dialogs.json") +
                                      ") and len(json.load(open(" + q(user.state + "/dialogs.json") + "))) == 2",
                           60))
      << readFile(state) << readFile(log);
  ASSERT_TRUE(waitForState(state, "__import__('os').path.getsize(" + q(picture) + ") > 100 if __import__('os').path.exists(" +
                                      q(picture) + ") else False",
                           60))
      << readFile(user.state + "/dialogs.json") << readFile(log);
  const auto [w, h] = pngSize(picture);
  EXPECT_NEAR(w, width, 2.0);
  EXPECT_NEAR(h, height, 2.0);
  const std::string dialogs = readFile(user.state + "/dialogs.json");
  EXPECT_NE(dialogs.find("\"title\": \"Snapshot\""), std::string::npos) << dialogs;
  EXPECT_NE(dialogs.find("\"answer\": \"form\""), std::string::npos) << dialogs;
  EXPECT_NE(dialogs.find("\"answer\": \"file\""), std::string::npos) << dialogs;
  EXPECT_EQ(stateQuery(state, "s['document']['modified']"), "False") << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

}  // namespace
