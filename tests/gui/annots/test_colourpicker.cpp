// The colour dialog's sliders and boxes: a Shift-linked move scales or shifts every slider (a
// table), and under Xvfb each space shows its rows, the ramps show the colour each position
// gives, a typed component outside its range is refused with the range, the fixed buttons and
// "&Reset" set the active colour, and OK needs a fill or a line colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <wx/event.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/annots/colourpicker.h"
#include "gui/annots/fillorline.h"
#include "gui/annots/swatchlist.h"
#include "gui/controls/numspinctrl.h"
#include "gui/controls/tabctrlex.h"
#include "gui/controls/themecolours.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_COLOUR_PICKER_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_annots_tests");

using Four = std::array<int, 4>;

TEST(ColourPicker, LinkedSlidersScaleOrShiftTogether) {
  struct Case {
    const char* what;
    int anchorStart, anchorNow;
    Four starts, maxes, out;
  } cases[] = {
      {"R 100 to 200 doubles G and B, clamped", 100, 200, {100, 60, 150, 0}, {255, 255, 255, 255}, {200, 120, 255, 0}},
      {"halves round up", 2, 3, {2, 3, 5, 0}, {100, 100, 100, 100}, {3, 5, 8, 0}},
      {"from 0 adds the position to all four", 0, 30, {0, 10, 95, 50}, {100, 100, 100, 100}, {30, 40, 100, 80}},
      {"down to 0", 80, 0, {80, 40, 20, 10}, {100, 100, 100, 100}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Four out{-1, -1, -1, -1};
    LinkedSliderPositions(c.anchorStart, c.anchorNow, c.starts.data(), c.maxes.data(), out.data());
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST(ColourPicker, SliderKeysStepAsATrackBarsDo) {
  struct Case {
    int key, position, max, out;
  };
  const Case cases[] = {
      {WXK_RIGHT, 10, 255, 11}, {WXK_UP, 10, 255, 11},      {WXK_LEFT, 10, 255, 9},   {WXK_DOWN, 0, 255, 0},
      {WXK_RIGHT, 255, 255, 255}, {WXK_PAGEUP, 10, 255, 61}, {WXK_PAGEDOWN, 30, 100, 10},
      {WXK_PAGEDOWN, 3, 100, 0},  {WXK_PAGEUP, 0, 3, 1},     {WXK_HOME, 77, 360, 0},  {WXK_END, 7, 360, 360},
      {'A', 10, 255, -1},         {WXK_TAB, 10, 255, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColourSliderKeyPosition(c.key, c.position, c.max), c.out) << c.key << " at " << c.position;
}

std::array<int, 3> ramp(const CColourPickerLineWidth& d, int slider, int position) {
  uint8_t rgb[3];
  d.GetSlider(slider)->RampColour(position, rgb);
  return {rgb[0], rgb[1], rgb[2]};
}

ColourValue rgbValue(float r, float g, float b) { return ColourValue().Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, r, g, b); }

void SpacesRampsAndTypedComponents() {
  ScopedDialogHooks hooks;
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
  // Fill red (active), line CMYK.
  CColourPickerLineWidth d(nullptr, ColourValue().Init(COLOUR_SPACE_CMYK, COLOUR_KIND_COMPONENTS, 0, 0, 0, 100),
                           rgbValue(255, 0, 0), false, false);
  EXPECT_EQ(d.GetCurrentSpace(), COLOUR_SPACE_RGB);
  EXPECT_EQ(d.GetComponentLabel(1)->GetLabel(), "G");
  EXPECT_FALSE(d.GetSlider(3)->IsShown());
  EXPECT_EQ(d.GetSlider(0)->GetMax(), 255);
  EXPECT_EQ(d.GetComponentEdit(0)->GetValue(), "255");
  // A red colour: the R ramp runs from black to red, the G ramp from red to yellow.
  EXPECT_EQ(ramp(d, 0, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(ramp(d, 0, 255), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(ramp(d, 1, 255), (std::array<int, 3>{255, 255, 0}));

  // 300 is refused with the range, and the box shows the slider again; 12.6 sets 13.
  d.TypeComponent(1, "300");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Please enter a value between 0 and 255");
  EXPECT_EQ(d.GetComponentEdit(1)->GetValue(), "0");
  d.TypeComponent(1, "12.6");
  EXPECT_EQ(d.GetSlider(1)->GetValue(), 13);
  EXPECT_EQ(d.GetFillValue().components[1], 13);
  // The keyboard moves a slider as the mouse does: Right one step on, End to the range's end.
  for (const auto& [key, g] : {std::pair{WXK_RIGHT, 14}, std::pair{WXK_END, 255}, std::pair{WXK_LEFT, 254}}) {
    wxKeyEvent press(wxEVT_KEY_DOWN);
    press.m_keyCode = key;
    press.SetEventObject(d.GetSlider(1));
    d.GetSlider(1)->ProcessWindowEvent(press);
    EXPECT_EQ(d.GetSlider(1)->GetValue(), g) << key;
    EXPECT_EQ(d.GetFillValue().components[1], g) << key;
    EXPECT_EQ(d.GetComponentEdit(1)->GetValue(), wxString::Format("%d", g)) << key;
  }
  d.TypeComponent(1, "13");
  EXPECT_TRUE(d.GetFill().changed);
  EXPECT_FALSE(d.GetLine().changed);

  // The HSB tab: three rows, the hue ramp the full circle whatever the colour.
  d.ChooseSpace(COLOUR_SPACE_HSB);
  EXPECT_EQ(d.GetComponentLabel(0)->GetLabel(), "H");
  EXPECT_EQ(d.GetSlider(0)->GetMax(), 360);
  EXPECT_EQ(ramp(d, 0, 120), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(ramp(d, 0, 240), (std::array<int, 3>{0, 0, 255}));
  {
    // A grey that remembers its hue: the saturation ramp runs from that grey to the hue, and the
    // hue ramp still shows the full circle.
    CColourPickerLineWidth grey(nullptr, rgbValue(0, 0, 0),
                                ColourValue().Init(COLOUR_SPACE_HSB, COLOUR_KIND_COMPONENTS, 120, 0, 50), false, false);
    grey.ChooseSpace(COLOUR_SPACE_HSB);
    const std::array<int, 3> from = ramp(grey, 1, 0), to = ramp(grey, 1, 100);
    EXPECT_EQ(from[0], from[1]);
    EXPECT_EQ(from[1], from[2]);
    EXPECT_EQ(to[0], 0);
    EXPECT_GT(to[1], 100);
    EXPECT_EQ(to[2], 0);
    EXPECT_EQ(ramp(grey, 0, 0), (std::array<int, 3>{255, 0, 0}));
  }

  // The line is CMYK: choosing it shows its tab with four rows.
  d.ChooseActive(false);
  EXPECT_EQ(d.GetCurrentSpace(), COLOUR_SPACE_CMYK);
  EXPECT_TRUE(d.GetSlider(3)->IsShown());
  EXPECT_EQ(d.GetComponentEdit(3)->GetValue(), "100");
  // White into a CMYK colour keeps it CMYK.
  d.OnWhite();
  EXPECT_EQ(d.GetLineValue().GetSpace(), COLOUR_SPACE_CMYK);
  EXPECT_EQ(d.GetLineValue().components[3], 0);

  // Without a colour the ramp runs over black; both colours none cannot end with OK.
  d.OnNoColour();
  d.ChooseSpace(COLOUR_SPACE_RGB);
  EXPECT_EQ(d.GetComponentEdit(0)->GetValue(), "");
  EXPECT_EQ(ramp(d, 0, 255), (std::array<int, 3>{255, 0, 0}));
  d.ChooseNone(true, true);
  EXPECT_FALSE(d.OnOkButton());
  EXPECT_EQ(messages.back(), "You must have a stroke colour or a fill colour");
  d.OnChangeAll();
  EXPECT_FALSE(d.IsChangeAll());

  // Black moves an RGB colour into grey; "&Reset" brings both colours back.
  d.ChooseColour(true, 0, 0, 1);
  d.OnBlack();
  EXPECT_EQ(d.GetFillValue().GetSpace(), COLOUR_SPACE_GREY);
  EXPECT_EQ(d.GetCurrentSpace(), COLOUR_SPACE_GREY);
  EXPECT_EQ(d.GetComponentLabel(0)->GetLabel(), "Grey");
  d.OnReset();
  EXPECT_EQ(d.GetFillValue().components[0], 255);
  EXPECT_EQ(d.GetLineValue().components[3], 100);
  EXPECT_FALSE(d.GetFill().changed || d.GetLine().changed);
  EXPECT_TRUE(d.OnOkButton());

  // A Shift-linked move from R 100 to 200 doubles G and B.
  d.ChooseColour(true, 100 / 255.0f, 60 / 255.0f, 150 / 255.0f);
  d.MoveSlider(0, 100, true);
  d.MoveSlider(0, 200, true);
  EXPECT_EQ(d.GetSlider(1)->GetValue(), 120);
  EXPECT_EQ(d.GetSlider(2)->GetValue(), 255);
  EXPECT_EQ(d.GetComponentEdit(2)->GetValue(), "255");
  d.ReleaseSlider();
  d.MoveSlider(1, 10, false);
  EXPECT_EQ(d.GetSlider(0)->GetValue(), 200);
  EXPECT_EQ(d.GetFillValue().components[1], 10);
}

bool same(const ColourValue& a, const ColourValue& b) {
  return a.space == b.space && a.kind == b.kind && std::equal(a.components, a.components + 4, b.components);
}

void CancelPreviewAndWidth() {
  ScopedDialogHooks hooks;
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
  const ColourValue blue = rgbValue(0, 0, 255), red = rgbValue(255, 0, 0);
  ColourValue line = blue, fill = red;

  // Cancel after changes: the caller's two colours are as they were.
  SetModalHook([](CDialog& d) {
    auto& picker = dynamic_cast<CColourPicker&>(d);
    picker.OnWhite();
    picker.SwapColours();
    picker.TypeComponent(0, "10");
    return int(IDCANCEL);
  });
  {
    CColourPicker picker(nullptr, nullptr, &line, &fill, false, true, false, false);
    EXPECT_EQ(picker.GetTabs()->GetItemCount(), 4);
    EXPECT_EQ(picker.GetSwatchList(), nullptr);
    EXPECT_EQ(picker.DoModal(), IDCANCEL);
  }
  EXPECT_TRUE(same(line, blue));
  EXPECT_TRUE(same(fill, red));

  // OK hands the edited colours over.
  SetModalHook([](CDialog& d) {
    dynamic_cast<CColourPicker&>(d).OnBlack();
    return int(IDOK);
  });
  {
    CColourPicker picker(nullptr, nullptr, &line, &fill, false, true, false, false);
    EXPECT_EQ(picker.DoModal(), IDOK);
  }
  EXPECT_EQ(line.GetSpace(), COLOUR_SPACE_GREY);
  EXPECT_EQ(line.components[0], 100);
  EXPECT_TRUE(same(fill, red));
  line = blue;

  // The preview: the swap icon exchanges the colours and keeps the line slot active; the back
  // square makes the fill active; the front one does nothing.
  CColourPicker picker(nullptr, nullptr, &line, &fill, false, true, false, true);
  CFillOrLine& preview = *picker.GetPreview();
  preview.SetClientSize(60, 60);
  EXPECT_EQ(picker.GetTabs()->GetItemCount(), 5);
  EXPECT_EQ(picker.GetTabs()->GetItemText(4), "Swatches");
  EXPECT_FALSE(picker.GetSwatchList()->IsShown());
  EXPECT_EQ(preview.GetLineColour(), RGB(0, 0, 255));
  picker.OnPreviewClicked(wxPoint(55, 4));
  EXPECT_TRUE(picker.IsLineActive());
  EXPECT_TRUE(same(picker.GetLineValue(), red));
  EXPECT_EQ(preview.GetLineColour(), RGB(255, 0, 0));
  EXPECT_EQ(preview.GetFillColour(), RGB(0, 0, 255));
  picker.OnPreviewClicked(wxPoint(10, 10));
  EXPECT_TRUE(picker.IsLineActive());
  picker.OnPreviewClicked(wxPoint(56, 56));
  EXPECT_FALSE(picker.IsLineActive());
  EXPECT_FALSE(preview.IsLineActive());
  // The Swatches tab shows the list (here without a document: only "No Colour") and hides the
  // rows; its "No Colour" row takes the active colour away.
  picker.ChooseSpace(4);
  EXPECT_TRUE(picker.IsSwatchMode());
  EXPECT_TRUE(picker.GetSwatchList()->IsShown());
  EXPECT_FALSE(picker.GetSlider(0)->IsShown());
  ASSERT_EQ(picker.GetSwatchList()->GetItemCount(), 1);
  EXPECT_EQ(picker.GetSwatchList()->GetItemText(0, 1), "No Colour");
  picker.OnSwatchChanged(0);
  EXPECT_EQ(picker.GetFillValue().kind, COLOUR_KIND_NONE);
  EXPECT_EQ(preview.GetFillKind(), COLOUR_KIND_NONE);
  EXPECT_FALSE(picker.IsFromSwatch(true));
  picker.ChooseSpace(COLOUR_SPACE_CMYK);
  EXPECT_FALSE(picker.GetSwatchList()->IsShown());
  EXPECT_TRUE(picker.GetSlider(3)->IsShown());
  // The spaces' tab strip: on the dialog's background, the shown space's tab selected, and a
  // click on a tab shows its space.
  CTabCtrlEx& tabs = *picker.GetTabs();
  const COLORREF dialogBackground = GetDialogBackgroundColour(&picker);
  EXPECT_EQ(tabs.m_crBackground, ColourFromRef(dialogBackground != CLR_INVALID
                                                   ? dialogBackground
                                                   : RefFromColour(picker.GetBackgroundColour())));
  EXPECT_EQ(tabs.GetCurSel(), int(COLOUR_SPACE_CMYK));
  tabs.SetClientSize(400, 28);
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetPosition(tabs.GetItemRect(COLOUR_SPACE_HSB).GetPosition() + wxPoint(3, 3));
  tabs.GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(picker.GetCurrentSpace(), COLOUR_SPACE_HSB);
  EXPECT_EQ(tabs.GetCurSel(), int(COLOUR_SPACE_HSB));
  EXPECT_EQ(picker.GetComponentLabel(0)->GetLabel().Left(1), "H");
  SetModalHook(nullptr);

  // The width: a mixed width leaves the box empty and stays -1; a width shows one decimal; a text
  // that is no number is refused and emptied.
  CColourPickerLineWidth widths(nullptr, blue, red, false, false);
  widths.SetLineWidth(-1);
  EXPECT_EQ(widths.GetWidthEdit()->GetValue(), "");
  EXPECT_EQ(widths.GetLineWidth(), -1);
  EXPECT_FALSE(widths.LineWidthChanged());
  widths.SetLineWidth(2);
  EXPECT_EQ(widths.GetWidthEdit()->GetValue(), "2.0");
  EXPECT_FALSE(widths.LineWidthChanged());
  EXPECT_EQ(widths.GetWidthSpin()->GetStepCount(), 100);
  widths.GetWidthEdit()->SetValue("thick");
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Please insert a numeric character in the 'line width' text box");
  EXPECT_EQ(widths.GetWidthEdit()->GetValue(), "");
  EXPECT_EQ(widths.GetLineWidth(), 2);
  widths.GetWidthEdit()->SetValue("1.5");
  EXPECT_EQ(widths.GetLineWidth(), 1.5f);
  EXPECT_TRUE(widths.LineWidthChanged());
  widths.GetWidthSpin()->Step(1);
  EXPECT_EQ(widths.GetWidthEdit()->GetValue(), "2.5");
  EXPECT_EQ(widths.GetLineWidth(), 2.5f);
  EXPECT_EQ(widths.GetSpaceNames()->GetLabel(), "None / None");
}

}  // namespace

TEST(ColourPicker, CancelKeepsTheCallersColoursThePreviewSwapsAndTheWidthIsCheckedUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return CancelPreviewAndWidth();
  ExpectPassesUnderXvfb(kInner, "ColourPicker.CancelKeepsTheCallersColoursThePreviewSwapsAndTheWidthIsCheckedUnderXvfb");
}

TEST(ColourPicker, SpacesRampsAndTypedComponentsUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return SpacesRampsAndTypedComponents();
  ExpectPassesUnderXvfb(kInner, "ColourPicker.SpacesRampsAndTypedComponentsUnderXvfb");
}
