// The click-to-position slider, the flat tab strip and the tool-bar label: the slider's position
// under a point and the notifications of a press, a drag and a release as tables; where a tab's
// caption goes; how a label's text is cut and how long the label is, and where its field sits
// beside a combo box. On a display: a press on the slider moves its thumb there and the owner
// hears thumb track, end of track and thumb position in that order; a click on a tab selects it
// and says so; the label made by its class name sends its command.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "gui/controls/niceslider.h"
#include "gui/controls/tabctrlex.h"
#include "gui/controls/toolbarlabel.h"
#include "gui/gui_testutil.h"
#include "testutil.h"

TEST(NiceSlider, PositionUnderAPoint) {
  // A channel 0..220 with a 20-pixel thumb: positions 0..100 over 10..210.
  const struct {
    int min, max, coordinate, want;
  } cases[] = {
      {0, 100, 10, 0},   {0, 100, 210, 100}, {0, 100, 110, 50},  {0, 100, 111, 51},  // nearest position
      {0, 100, 0, 0},    {0, 100, 220, 100}, {0, 100, -40, 0},   {0, 100, 400, 100},  // held to the range
      {-50, 50, 110, 0}, {10, 20, 210, 20},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SliderPosFromPoint(c.min, c.max, 0, 220, 20, c.coordinate), c.want) << c.coordinate;
  // A channel no wider than the thumb.
  EXPECT_EQ(SliderPosFromPoint(0, 10, 0, 10, 20, 3), 0);
  EXPECT_EQ(SliderPosFromPoint(0, 10, 0, 10, 20, 30), 10);
}

TEST(NiceSlider, NotificationsOfAPressADragAndARelease) {
  using Codes = std::vector<int>;
  const struct {
    const char* name;
    bool down;
    std::vector<bool> moves;
    bool up;
    Codes want;
  } cases[] = {
      // A click on the current position moves nothing and sends nothing, nor does its release.
      {"click in place", false, {}, false, {}},
      {"click elsewhere", true, {}, false, {SLIDER_THUMB_TRACK, SLIDER_THUMB_POSITION}},
      {"drag", false, {true, false, true}, true,
       {SLIDER_THUMB_TRACK, SLIDER_THUMB_TRACK, SLIDER_END_TRACK, SLIDER_THUMB_POSITION}},
      // Back where it started: the thumb moved in between, so its position is still sent.
      {"drag back", true, {true}, false, {SLIDER_THUMB_TRACK, SLIDER_THUMB_TRACK, SLIDER_THUMB_POSITION}},
  };
  for (const auto& c : cases) {
    NiceSliderTracker t;
    Codes got = t.Down(c.down);
    for (bool moved : c.moves) {
      const Codes more = t.Move(moved);
      got.insert(got.end(), more.begin(), more.end());
    }
    const Codes last = t.Up(c.up);
    got.insert(got.end(), last.begin(), last.end());
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_FALSE(t.dragging);
    EXPECT_FALSE(t.changed);
  }
  // Without a press, moving and releasing are the slider's own.
  NiceSliderTracker idle;
  EXPECT_TRUE(idle.Move(true).empty());
  EXPECT_TRUE(idle.Up(true).empty());
  EXPECT_EQ(SliderScrollEventOfCode(SLIDER_THUMB_TRACK), wxEventType(wxEVT_SCROLL_THUMBTRACK));
  EXPECT_EQ(SliderScrollEventOfCode(SLIDER_END_TRACK), wxEventType(wxEVT_SCROLL_CHANGED));
  EXPECT_EQ(SliderScrollEventOfCode(SLIDER_THUMB_POSITION), wxEventType(wxEVT_SCROLL_THUMBRELEASE));
}

TEST(TabCtrlEx, TheSelectedCaptionIsCentredTheOthersSitAtTheBottom) {
  const wxRect item(10, 0, 80, 24);
  const TabCaptionPlace selected = TabCaptionPlaceFor(item, true, 2, 12);
  EXPECT_TRUE(selected.centred);
  EXPECT_EQ(selected.rect, item);
  EXPECT_EQ(selected.top, 6);
  const TabCaptionPlace other = TabCaptionPlaceFor(item, false, 2, 12);
  EXPECT_FALSE(other.centred);
  EXPECT_EQ(other.rect, wxRect(10, 2, 80, 22));
  EXPECT_EQ(other.top, 12);  // its bottom on the item's bottom
}

TEST(ToolbarLabel, TextIsCutOneCharacterAtATimeAndTheLabelIs180Long) {
  // Ten pixels a character.
  const auto measure = [](const wxString& t) { return int(t.length()) * 10; };
  EXPECT_EQ(ShortenToolbarLabel("Times", measure), "Times");
  EXPECT_EQ(ShortenToolbarLabel(wxString('x', 18), measure), wxString('x', 18));
  EXPECT_EQ(ShortenToolbarLabel(wxString('x', 19), measure), wxString('x', 15) + "...");
  EXPECT_EQ(ShortenToolbarLabel("Liberation Sans Narrow Bold Italic", measure), "Liberation Sans...");
  // When no cut fits, "..." alone.
  EXPECT_EQ(ShortenToolbarLabel("Long", [](const wxString&) { return 500; }), "...");
  EXPECT_EQ(ToolbarLabelSize(wxSize(40, 22), true), wxSize(180, 22));
  EXPECT_EQ(ToolbarLabelSize(wxSize(40, 22), false), wxSize(40, 180));
}

TEST(ToolbarLabel, TheFieldTakesTheComboBoxsHeightAndPlace) {
  const wxRect button(100, 2, 180, 26);
  // Beside a combo box whose middle is within the button: its top and bottom.
  EXPECT_EQ(ToolbarLabelFieldRect(button, wxRect(10, 4, 60, 22)), wxRect(102, 4, 176, 22));
  // A combo box elsewhere (another row): its height, centred in the button.
  EXPECT_EQ(ToolbarLabelFieldRect(button, wxRect(10, 40, 60, 20)), wxRect(102, 5, 176, 20));
  // No combo box: the button 2 smaller on each side, its top one up.
  EXPECT_EQ(ToolbarLabelFieldRect(button, std::nullopt), wxRect(102, 3, 176, 23));
}

// ---- On a display -------------------------------------------------------------------------------

namespace {

constexpr const char* kInner = "TAVELO_TEST_TABSLIDER_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

void ControlsOnAFrame() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Controls", wxPoint(0, 0), wxSize(500, 200));
  auto* panel = new wxPanel(frame);
  auto* slider = new CNiceSliderCtrl(panel, 21, 10, 0, 100, wxPoint(10, 10), wxSize(300, 30));
  auto* tabs = new CTabCtrlEx(panel, 22, wxPoint(10, 60), wxSize(300, 28));
  tabs->InsertItem(0, "Grey");
  tabs->InsertItem(1, "RGB");
  tabs->InsertItem(2, "CMYK");
  std::unique_ptr<wxObject> made(wxCreateDynamicObject("CToolbarLabel"));
  auto* byName = dynamic_cast<CToolbarLabel*>(made.get());
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->GetCommand(), 0u);
  EXPECT_TRUE(byName->IsLocked());
  auto* label = new CToolbarLabel(panel, 1560, 0, "Select Font", false, true);
  label->Move(10, 110);
  std::vector<std::pair<wxEventType, int>> heard;
  for (auto kind : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_THUMBRELEASE})
    panel->Bind(kind, [&heard](wxScrollEvent& e) { heard.emplace_back(e.GetEventType(), e.GetPosition()); });
  int changedTo = -1, commands = 0;
  panel->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [&](wxBookCtrlEvent& e) { changedTo = e.GetSelection(); });
  panel->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { commands += e.GetId() == 1560; });
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return slider->IsShownOnScreen() && tabs->IsShownOnScreen(); }, 5));

  // A press at the far end takes the thumb there; the drag back to the middle follows it.
  const int width = slider->GetClientSize().x, middle = slider->GetClientSize().y / 2;
  slider->OnLButtonDown(wxPoint(width - 1, middle));
  EXPECT_EQ(slider->GetValue(), 100);
  EXPECT_TRUE(slider->IsDragging());
  EXPECT_TRUE(slider->OnMouseMove(wxPoint(width / 2, middle)));
  EXPECT_TRUE(slider->OnLButtonUp(wxPoint(width / 2, middle)));
  EXPECT_NEAR(slider->GetValue(), 50, 1);
  PumpUntil([&] { return heard.size() >= 3; }, 2);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0], std::make_pair(wxEventType(wxEVT_SCROLL_THUMBTRACK), 100));
  EXPECT_EQ(heard[1].first, wxEventType(wxEVT_SCROLL_THUMBTRACK));
  EXPECT_EQ(heard[2].first, wxEventType(wxEVT_SCROLL_THUMBRELEASE));
  // Released where it stands: nothing more.
  heard.clear();
  slider->OnLButtonDown(wxPoint(width / 2, middle));
  slider->OnLButtonUp(wxPoint(width / 2, middle));
  PumpUntil([] { return false; }, 0.2);
  EXPECT_TRUE(heard.empty());

  EXPECT_EQ(tabs->GetCurSel(), 0);
  const wxRect cmyk = tabs->GetItemRect(2);
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetPosition(cmyk.GetPosition() + wxPoint(3, 3));
  tabs->GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(tabs->GetCurSel(), 2);
  EXPECT_EQ(changedTo, 2);
  EXPECT_EQ(label->GetSize().x, kToolbarLabelLength);
  wxMouseEvent click(wxEVT_LEFT_UP);
  label->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(commands, 1);
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}

}  // namespace

TEST(TabSliderDisplay, SliderTabsAndLabelOnAFrame) {
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "TabSliderDisplay.SliderTabsAndLabelOnAFrame");
    return;
  }
  ControlsOnAFrame();
}
