// The stamps and the comments' properties in the real program, driven by xdotool on its display,
// on a page made at test time (an "Approved" stamp and a square, by tvtool): Tools > Stamps >
// "Draft" chooses the stamp tool; the stamp's right-click "Properties..." opens the stamp dialog,
// where "Draft" is chosen, and the square's opens the shape dialog, where it is filled and given a
// width of 4; Ctrl+S saves a file that qpdf checks, whose stamp is a Draft of the same height that
// pdftoppm draws, and whose square has the fill and the width.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/annots/commentfiles_testutil.h"
#include "gui/shell/xdo_testutil.h"

namespace {

// The page's comments; the stamp's rectangle is 40 344 169 380 (the artwork's size), the square's
// 40 40 140 100 on a page of 400 by 400 points.
const std::vector<CommentSpec> kComments = {
    {"Stamp 40,380,200,300 --name Approved"},
    {"Square 40,40,140,100 --colour 1,0,0"},
};

// The screen point at page coordinates (points, y up) of the 400-point page shown first.
std::string pagePoint(const std::string& state, double x, double y) {
  return screenPointOnPage(state, 0, x / 400, (400 - y) / 400);
}

// A right click at the point and the menu's first item ("Properties..." of a comment without a
// note window) taken with the keys.
std::string propertiesAt(const std::string& at) {
  return "mousemove " + at + " sleep 0.3 click 3 sleep 1 key Down sleep 0.3 key Return sleep 1";
}

TEST(XdoStamps, TheStampMenuChoosesTheToolAndThePropertiesDialogsChangeTheSavedComments) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  WindowUser user;
  const std::string file = user.dir.file("stamps.pdf");
  std::string log;
  ASSERT_TRUE(makeCommentedPage(user.dir, kComments, file, &log)) << log;
  // The author name in the profile: a save asks for it otherwise.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  // The stamp dialog takes "Draft" in its stamp list; the square's dialog ticks the fill and types
  // the width.
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_ANSWERS=form=Draft;form=[x]|4.00"}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << why();

  // Tools > Stamps > Draft: Stamps is the Tools menu's last item (Up from its first), Draft its
  // sixth stamp.
  const std::string over = pagePoint(state, 300, 250);
  ASSERT_FALSE(over.empty());
  std::string keys = "mousemove " + over + " sleep 0.3 key alt+t sleep 1 key Up sleep 0.3 key Right sleep 0.8";
  for (int i = 0; i < 5; i++) keys += " key Down sleep 0.1";
  keys += " key Return sleep 0.5";
  ASSERT_EQ(xdo(state, keys).status, 0);
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 36", 30)) << why();

  // The stamp's properties: it becomes a Draft.
  ASSERT_EQ(xdo(state, propertiesAt(pagePoint(state, 100, 362))).status, 0);
  ASSERT_TRUE(waitForState(state, "len(s['dialogs']) >= 1 and s['document']['modified']", 30)) << why();
  // The square's properties: filled, 4 points wide.
  ASSERT_EQ(xdo(state, propertiesAt(pagePoint(state, 90, 70))).status, 0);
  ASSERT_TRUE(waitForState(state, "len(s['dialogs']) >= 2", 30)) << why();
  ASSERT_TRUE(saveWithCtrlS(state, over)) << why();
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  window.reset();

  const std::string judged = judgeComments(user.dir, file);
  ASSERT_EQ(judged.rfind("check failed", 0), std::string::npos) << judged;
  const std::string stamp = judgedLine(judged, 0), square = judgedLine(judged, 1);
  EXPECT_EQ(stamp.rfind("Stamp ", 0), 0u) << judged;
  EXPECT_NE(stamp.find(" Name=/Draft "), std::string::npos) << stamp;
  EXPECT_NE(stamp.find(" H=36.0 "), std::string::npos) << stamp;
  EXPECT_GT(judgedCount(stamp, "ink"), 400) << stamp;
  EXPECT_EQ(square.rfind("Square ", 0), 0u) << judged;
  EXPECT_NE(square.find(" W=4 "), std::string::npos) << square;
  EXPECT_NE(square.find(" IC=["), std::string::npos) << square;
  EXPECT_NE(square.find(" C=[1.000, 0.000, 0.000] "), std::string::npos) << square;
  EXPECT_GT(judgedCount(square, "red"), 300) << square;
}

}  // namespace
