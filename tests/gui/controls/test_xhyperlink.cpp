// The hyperlink control: its colour, underline, fitting and opening rules as tables, and the
// control itself on a display: what a click opens (through a recording xdg-open), how it looks
// before and after, in a screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "gui/controls/xhyperlink.h"
#include "gui/gui_testutil.h"
#include "gui/controls/controlshot_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

// Tests the hyperlink control in two stages. The first three tests feed tables straight into free
// functions for colour, underline, accepted addresses and fitted rectangle, so they need no
// window. The last test runs itself again under a virtual display, where ClickOpensAndTurnsVisited
// puts a stub xdg-open at the front of PATH, builds four controls on one panel and drives them by
// direct calls. The stub's log shows what was opened and screenshots show the colours, so order
// matters: the unvisited look is captured before the click that changes it.
TEST(XHyperLink, ColourAndUnderlineRules) {
  const wxColour link(0, 0, 238), visited(85, 26, 139), hover(200, 0, 0);
  struct Case {
    bool over, visitedState;
    wxColour colour;
  } colours[] = {{false, false, link}, {false, true, visited}, {true, false, hover}, {true, true, hover}};
  // Hover outranks visited: with both flags set the expected colour is (200, 0, 0), not (85, 26,
  // 139).
  for (const Case& c : colours)
    EXPECT_EQ(XHyperLinkTextColour(link, visited, hover, c.over, c.visitedState), c.colour) << c.over << c.visitedState;
  struct Underline {
    // Mode 1 underlines whether or not the pointer is over the link, 0 never does, and -1 does so
    // only while it is over.
    int mode;
    bool over, underlined;
  } lines[] = {{1, false, true}, {1, true, true}, {0, false, false}, {0, true, false}, {-1, false, false}, {-1, true, true}};
  for (const Underline& u : lines) EXPECT_EQ(XHyperLinkUnderlined(u.mode, u.over), u.underlined) << u.mode << u.over;
}

TEST(XHyperLink, OnlyWebAndMailAddressesOpen) {
  // A scheme with nothing behind it is refused, and the scheme's case is ignored. Text without a
  // scheme is refused too, even a plain host name such as "example.org".
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/a", true}, {"HTTP://example.org", true}, {"mailto:ann@example.org", true},
      {"http://", false},              {"mailto:", false},           {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},  {"/usr/bin/xterm", false},    {"-e", false},
      {"example.org", false},          {"", false},
  };
  for (const auto& [address, openable] : cases) EXPECT_EQ(XHyperLinkOpenable(address), openable) << address;
}

// Fitting keeps the top or the vertical centre, and the left edge, the centre or the right edge.
TEST(XHyperLink, FittingKeepsTheAnchoredEdge) {
  // The right edge is 100 + 40 = 140, so right alignment gives x = 140 - 80 = 60. The centre is
  // 120, giving x = 120 - 40 = 80. Keeping the vertical centre at 60 gives y = 60 - 15 = 45.
  const wxRect now(100, 50, 40, 20);
  const wxSize grown(80, 30);
  struct Case {
    long align;
    bool centre;
    wxRect fitted;
  } cases[] = {
      {0, false, wxRect(100, 50, 80, 30)},
      {wxALIGN_RIGHT, false, wxRect(60, 50, 80, 30)},
      {wxALIGN_CENTRE_HORIZONTAL, false, wxRect(80, 50, 80, 30)},
      {0, true, wxRect(100, 45, 80, 30)},
  };
  for (const Case& c : cases) EXPECT_EQ(XHyperLinkFitRect(now, grown, c.align, c.centre), c.fitted) << c.align;
}

// ---- On a display -------------------------------------------------------------------------------

namespace {

constexpr const char* kInner = "TAVELO_TEST_XHYPERLINK_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

void ClickOpensAndTurnsVisited() {
  TempDir dir;
  const std::string bin = dir.file("bin"), log = dir.file("opened.txt");
  run("mkdir -p " + q(bin));
  writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " + q(log) + "\n");
  // A file that is not executable is passed over in the PATH search, and a real xdg-open could
  // then run.
  run("chmod 755 " + q(bin + "/xdg-open"));
  const char* path = std::getenv("PATH");
  const std::string searched = bin + ":" + (path ? path : "");
  ScopedEnv onPath{"PATH", searched.c_str()};

  // Paints come through an event loop, as in the program.
  wxEventLoop loop;
  // Declared after the loop, so it is destroyed first and never leaves a dead loop active.
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Links", wxPoint(0, 0), wxSize(400, 200));
  auto* panel = new wxPanel(frame);
  panel->SetBackgroundColour(*wxWHITE);
  auto* web = new CXHyperLink;
  web->Create(panel, 11, "Our web site", "https://example.org/a b", wxPoint(10, 10));
  auto* empty = new CXHyperLink;
  empty->Create(panel, 12, "", "", wxPoint(10, 50));
  auto* program = new CXHyperLink;
  program->Create(panel, 13, "Run it", "file:///usr/bin/xterm", wxPoint(10, 90));
  auto* fitted = new CXHyperLink;
  fitted->m_bAdjustToFit = true;
  fitted->Create(panel, 14, "x", "https://example.org/", wxPoint(200, 130), wxSize(100, 25), wxALIGN_RIGHT);
  int notified = 0;
  // Adding up the ids checks sender and count together: 11 means one notice from web, while a
  // second one would make 22.
  panel->Bind(wxEVT_XHYPERLINK_CLICKED, [&](wxCommandEvent& e) { notified += e.GetId(); });
  web->m_bNotifyParent = true;
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return web->IsShownOnScreen(); }, 5));

  EXPECT_EQ(web->GetToolTipText(), "https://example.org/a b");
  EXPECT_FALSE(web->IsUnderlinedNow());
  web->SetHover(true);
  EXPECT_TRUE(web->IsUnderlinedNow());
  // Hover must end before the screenshot, or the text would be drawn in the hover colour.
  web->SetHover(false);
  const std::string artefacts = ScreenShotFolder();
  const std::string before = ScreenShot(web, artefacts + "/xhyperlink-link.ppm");
  ASSERT_FALSE(before.empty()) << "no screenshot";
  EXPECT_GT(pixelsNear(before, wxColour(0, 0, 238)), 20);
  EXPECT_EQ(pixelsNear(before, wxColour(85, 26, 139)), 0);

  EXPECT_TRUE(web->OnClicked());
  EXPECT_TRUE(web->IsVisited());
  EXPECT_EQ(notified, 11);
  // An empty address opens nothing and still counts; a program's path is never opened.
  EXPECT_TRUE(empty->OnClicked());
  EXPECT_TRUE(empty->IsVisited());
  EXPECT_FALSE(program->OnClicked());
  EXPECT_FALSE(program->IsVisited());
  // Read after all three clicks, so the single line also shows that the empty address and the file
  // address launched nothing.
  EXPECT_EQ(readFile(log), "1|https://example.org/a b\n");
  const std::string after = ScreenShot(web, artefacts + "/xhyperlink-visited.ppm");
  EXPECT_GT(pixelsNear(after, wxColour(85, 26, 139)), 20);
  EXPECT_EQ(pixelsNear(after, wxColour(0, 0, 238)), 0);

  // SetColours makes the visited colour blue.
  web->SetColours(wxColour(0, 128, 0));
  EXPECT_EQ(web->m_crVisitedColour, wxColour(0, 0, 255));
  // A control that fits its text and is right-aligned grows to the left.
  const int right = fitted->GetRect().GetRight();
  fitted->SetLinkText("a much longer link text");
  EXPECT_EQ(fitted->GetRect().GetRight(), right);
  EXPECT_LT(fitted->GetRect().x, 200);
  // Destroy on a top-level window only schedules its deletion; the pumping that follows, with a
  // condition that stays false, gives the loop time to carry it out.
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}

}  // namespace

TEST(XHyperLinkDisplay, ClickOpensAndTurnsVisited) {
  if (!have("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "XHyperLinkDisplay.ClickOpensAndTurnsVisited");
    return;
  }
  ClickOpensAndTurnsVisited();
}
