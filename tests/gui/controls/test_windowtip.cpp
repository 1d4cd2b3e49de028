// The page view's tip window: wrapping, layout, placing and the request rules as tables, and the
// tip itself on a display: it comes after its delay, in its colours and at its size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>

#include "gui/controls/screenshot_testutil.h"
#include "gui/controls/windowtip.h"
#include "gui/gui_testutil.h"

namespace {

// Every character 7 pixels wide.
int sevenEach(const wxString& line) { return int(line.length()) * 7; }

std::vector<std::string> linesOf(const WindowTipLayout& layout) {
  std::vector<std::string> out;
  for (const wxString& line : layout.lines) out.push_back(line.utf8_string());
  return out;
}

}  // namespace

TEST(WindowTip, WrapsLongLinesAtTheirFirstBlankAfterThirtyCharacters) {
  const std::string thirty(30, 'a'), thirtyOne(31, 'b');
  struct Case {
    std::string text, wrapped;
  } cases[] = {
      {thirty, thirty},                                  // not over 30: as it is
      {thirtyOne, thirtyOne},                            // no blank: as it is
      {thirtyOne + " next word", thirtyOne + "\nnext word"},
      {"one two three four five six seven eight nine", "one two three four five six seven\neight nine"},
      {thirty + "x y", thirty + "x\ny"},
      // a line feed starts the count again
      {"short\n" + thirty + " tail", "short\n" + thirty + " tail"},
      // a line starting with a backspace is never broken; the next line is
      {"\b" + thirtyOne + " kept whole\n" + thirtyOne + " broken", "\b" + thirtyOne + " kept whole\n" + thirtyOne + "\nbroken"},
      // a backspace inside a line is a control character like any other
      {thirtyOne + "\bx", thirtyOne + "\nx"},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowTipWrap(wxString::FromUTF8(c.text)).utf8_string(), c.wrapped) << c.text;
}

TEST(WindowTip, LaysItsLinesOutAndSizesItself) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    int width, height;
  } cases[] = {
      {"", {}, 58, 2},  // the 50-pixel minimum plus 8; no line
      {"abc", {"abc"}, 58, 17},
      {"first line\nsecond", {"first line", "second"}, 78, 32},
      {"a\n", {"a"}, 58, 17},  // nothing after the last line feed: no line for it
      {"\bhidden mark\n\bnext", {"hidden mark", "next"}, 85, 32},
      {"a\tb", {"a     b"}, 58, 17},          // tabs become five spaces ...
      {"\ta\tb", {"\ta\tb"}, 58, 17},        // ... unless the text starts with one
      {std::string(20, 'x'), {std::string(20, 'x')}, 148, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const WindowTipLayout layout = LayWindowTipOut(wxString::FromUTF8(c.text), sevenEach);
    EXPECT_EQ(linesOf(layout), c.lines);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    for (size_t i = 0; i < layout.y.size(); i++) EXPECT_EQ(layout.y[i], 2 + 15 * int(i));
  }
  // A line over 2000 pixels breaks at its last blank that leaves it narrower; one without a blank
  // is drawn whole. Only lines before a line feed are measured so.
  const std::string word(100, 'w');  // 700 pixels
  const WindowTipLayout wide = LayWindowTipOut(wxString::FromUTF8(word + " " + word + " " + word + " " + word + "\n"), sevenEach);
  EXPECT_EQ(linesOf(wide), (std::vector<std::string>{word + " " + word, word + " " + word}));
  const WindowTipLayout solid = LayWindowTipOut(wxString::FromUTF8(std::string(400, 's') + "\n"), sevenEach);
  EXPECT_EQ(linesOf(solid), std::vector<std::string>{std::string(400, 's')});
  EXPECT_EQ(solid.width, 2808);
  // The window hangs below and right of the point asked for.
  EXPECT_EQ(WindowTipRect(wxPoint(100, 40), LayWindowTipOut("abc", sevenEach)), wxRect(106, 56, 58, 17));
}

TEST(WindowTip, WhichRequestsStartTheTimer) {
  const wxPoint asked(10, 10), other(20, 10);
  struct Case {
    bool showing;
    int id, shownId;
    wxPoint point;
    bool starts;
  } cases[] = {
      {false, 5, -1, other, true},   // a new request
      {false, 6, -1, asked, false},  // same point, new id: not again
      {false, 5, 5, other, false},   // the tip of this id shows already
      {false, -1, -1, other, true},  // -1 always counts as new
      {true, 6, 5, other, false},    // while a tip shows, nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowTipRequestStartsTimer(c.showing, c.id, c.shownId, c.point, asked), c.starts)
        << c.showing << " " << c.id << " " << c.shownId;
}

// ---- On a display -------------------------------------------------------------------------------

namespace {

constexpr const char* kInner = "TAVELO_TEST_WINDOWTIP_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

void TipComesAfterItsDelay() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Tips", wxPoint(0, 0), wxSize(400, 300));
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }, 5));
  // The frame owns the tip, as the view does.
  auto* owned = new CWindowTip;
  CWindowTip& tip = *owned;
  ASSERT_TRUE(tip.Create(frame));
  EXPECT_FALSE(tip.IsShown());
  tip.m_nDelay = 50;
  tip.ShowTip(wxPoint(20, 30), "Text field \"Name\": a long description of what goes into it", 7);
  EXPECT_TRUE(tip.IsTimerRunning());
  EXPECT_FALSE(tip.IsShown());
  EXPECT_EQ(tip.GetText(), "Text field \"Name\": a long description\nof what goes into it");
  ASSERT_TRUE(PumpUntil([&] { return tip.IsShown(); }, 5));
  EXPECT_TRUE(tip.m_bShowing);
  EXPECT_EQ(tip.m_nShownId, 7);
  EXPECT_FALSE(tip.IsTimerRunning());
  const WindowTipLayout layout = tip.Layout();
  ASSERT_EQ(layout.lines.size(), 2u);
  const wxPoint at = frame->ClientToScreen(wxPoint(20, 30));
  EXPECT_EQ(tip.GetScreenRect(), wxRect(at.x + 6, at.y + 16, layout.width, layout.height));
  // A request while it shows changes nothing, not even the text the tip was sized for.
  tip.ShowTip(wxPoint(200, 200), "other", 8);
  EXPECT_FALSE(tip.IsTimerRunning());
  EXPECT_EQ(tip.GetText(), "Text field \"Name\": a long description\nof what goes into it");

  const std::string shot = ScreenShot(&tip, ScreenShotFolder() + "/windowtip.ppm");
  ASSERT_FALSE(shot.empty()) << "no screenshot";
  const int area = layout.width * layout.height;
  // Light yellow inside a black frame, with dark text on both lines.
  EXPECT_GT(pixelsNear(shot, wxColour(255, 255, 200), 8), area / 2);
  const int frameLine = 2 * (layout.width + layout.height) - 4;
  EXPECT_GE(pixelsNear(shot, *wxBLACK, 60), frameLine + 40);
  auto darkInRows = [&](int top, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom; y++)
      for (int x = 2; x < layout.width - 2; x++)
        if ((unsigned char)shot[size_t(y * layout.width + x) * 3] < 100) dark++;
    return dark;
  };
  EXPECT_GT(darkInRows(3, 16), 20);
  EXPECT_GT(darkInRows(18, 31), 20);

  tip.HideTip();
  EXPECT_FALSE(tip.IsShown());
  EXPECT_EQ(tip.m_nShownId, -1);
  // After hiding, the same id at a new point asks again.
  tip.ShowTip(wxPoint(60, 30), "again", 7);
  EXPECT_TRUE(tip.IsTimerRunning());
  tip.HideTip();
  EXPECT_FALSE(tip.IsTimerRunning());
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}

}  // namespace

TEST(WindowTipDisplay, TipComesAfterItsDelay) {
  if (!have("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "WindowTipDisplay.TipComesAfterItsDelay");
    return;
  }
  TipComesAfterItsDelay();
}
