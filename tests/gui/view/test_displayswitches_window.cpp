// The frame's view switches reach the render workers of the page view and of the comparison view
// beside it, which draw on threads of their own: toggling a switch draws both views again with it,
// and toggling it back gives the first pictures again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analysis/dvkcomparedoc.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/comparisonview.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pagerenderthread.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_DISPLAY_SWITCHES_WINDOW_TEST";

// A page with a filled blue square and two words of black text, the first of them changed by an
// edit of an earlier session (the change id its save wrote).
std::string switchedPage(const TempDir& dir, const std::string& name) {
  const std::string content =
      "0 0 1 rg 40 120 160 120 re f 0 g BT /F1 36 Tf 40 60 Td /DravikCID << /CI 1 >> DP (Changed) Tj "
      "/DravikCID << /CI 0 >> DP ET BT /F1 36 Tf 40 20 Td (Same) Tj ET";
  const std::string pdf = makePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
  const std::string path = dir.file(name);
  writeFile(path, pdf);
  return path;
}

// Pixels of a picture that are blue, and red.
struct Colours {
  int blue = 0, red = 0;
};
Colours coloursOf(const std::shared_ptr<const OCPicture>& picture) {
  Colours c;
  if (!picture) return c;
  for (int32_t y = 0; y < picture->Height(); y++)
    for (int32_t x = 0; x < picture->Width(); x++) {
      const uint32_t rgb = picture->RGBAt(x, y);
      c.blue += rgb == 0x0000FF;
      c.red += rgb == 0xFF0000;
    }
  return c;
}

bool samePicture(const std::shared_ptr<const OCPicture>& a, const std::shared_ptr<const OCPicture>& b) {
  if (!a || !b || a->Width() != b->Width() || a->Height() != b->Height()) return false;
  for (int32_t y = 0; y < a->Height(); y++)
    for (int32_t x = 0; x < a->Width(); x++)
      if (a->RGBAt(x, y) != b->RGBAt(x, y)) return false;
  return true;
}

class DisplaySwitchesWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1100, 800)); }
};

TEST_F(DisplaySwitchesWindow, EachSwitchRedrawsThePageViewAndTheComparisonViewWithIt) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string one = switchedPage(dir, "one.pdf");
  const std::string two = switchedPage(dir, "two.pdf");
  AppPrefs* prefs = GetAppPrefs();
  prefs->showChanges = 0;
  prefs->changeColour = 0;  // red
  prefs->showFields = 0;
  prefs->showInvisibles = 0;
  prefs->showOutlines = 0;
  zpSetShowFields(0);
  zpSetShowOutlines(0);
  zpSetShowInvisibles(0);
  doctest::OpenedAndShown shown(one);
  ASSERT_TRUE(shown.ready);
  COrvaloUnekView* view = shown.file.view;
  ASSERT_EQ(zpDocOpenComparison(shown.file.pdf, two.c_str(), 1, nullptr, nullptr), 0) << dvkErrorGetMessage();
  CComparisonView* comparison = world->frame->OpenComparisonSplit(view, COMPARE_LAYOUT_SIDE_BY_SIDE);
  ASSERT_NE(comparison, nullptr);
  ASSERT_NE(view->GetRenderer(), nullptr);

  const auto state = [&] { return comparison->StateJson(wxPoint(0, 0)); };
  // Both views show finished pictures drawn with the switches the window has now.
  const auto settled = [&](const std::string& key, int value) {
    return PumpUntil([&] {
      const std::string s = state();
      return view->IsFullyDrawn() && s.find("\"drawn\": true") != std::string::npos &&
             s.find("\"drawn\": false") == std::string::npos &&
             s.find("\"" + key + "\": " + std::to_string(value)) != std::string::npos;
    });
  };
  ASSERT_TRUE(settled("showChanges", 0)) << state();
  // The pictures each view shows of page 1.
  const auto pageShown = [&] { return view->GetShownPagePicture(0); };
  const auto otherShown = [&] { return comparison->GetShownPagePicture(0); };
  const auto pageBefore = pageShown(), otherBefore = otherShown();
  const Colours page0 = coloursOf(pageBefore), other0 = coloursOf(otherBefore);
  ASSERT_NE(pageBefore, nullptr);
  ASSERT_NE(otherBefore, nullptr);
  ASSERT_GT(page0.blue, 5000);
  ASSERT_GT(other0.blue, 5000);
  EXPECT_EQ(page0.red + other0.red, 0);

  struct Case {
    unsigned command;
    const char* key;                           // the comparison worker's switch in its state
    int on;                                    // its value once switched on
    std::function<int()> pageWorker;           // the page view worker's switch
    std::function<bool(const Colours&)> seen;  // what a view's shot shows with the switch on
  } cases[] = {
      {ID_TOGGLE_OUTLINES, "showOutlines", 1, [&] { return view->GetRenderer()->GetDisplaySwitches().showOutlines; },
       [&](const Colours& c) { return c.blue < page0.blue / 4; }},
      {ID_TEXT_SHOWCHANGEDTEXT, "showChanges", 100000,
       [&] { return view->GetRenderer()->GetDisplaySwitches().showChanges; },
       [](const Colours& c) { return c.red > 100; }},
      // Show Fields shades fields in text and Show Invisibles the control font's marks, which
      // this page has none of: the pictures stay, drawn again with the switch.
      {ID_TOGGLE_TEXT_FIELDS, "showFields", 1, [&] { return view->GetRenderer()->GetDisplaySwitches().showFields; },
       nullptr},
      {ID_VIEW_SHOWINVISIBLES, "showInvisibles", 1,
       [&] { return view->GetRenderer()->GetDisplaySwitches().showInvisibles; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(world->frame->RunCommand(c.command));
    ASSERT_TRUE(settled(c.key, c.on)) << state();
    EXPECT_EQ(c.pageWorker(), c.on);
    const auto page = pageShown(), other = otherShown();
    if (c.seen) {
      EXPECT_TRUE(c.seen(coloursOf(page))) << coloursOf(page).blue << " blue, " << coloursOf(page).red << " red";
      EXPECT_TRUE(c.seen(coloursOf(other))) << coloursOf(other).blue << " blue, " << coloursOf(other).red << " red";
    } else {
      EXPECT_TRUE(samePicture(page, pageBefore));
      EXPECT_TRUE(samePicture(other, otherBefore));
    }
    ASSERT_TRUE(world->frame->RunCommand(c.command));
    ASSERT_TRUE(settled(c.key, 0)) << state();
    EXPECT_EQ(c.pageWorker(), 0);
    EXPECT_TRUE(samePicture(pageShown(), pageBefore));
    EXPECT_TRUE(samePicture(otherShown(), otherBefore));
  }
  world->frame->CloseComparison(view);
}

}  // namespace
