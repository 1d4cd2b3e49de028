// The flat icon button: where its icon and caption go and which frame it shows, as tables, and the
// button on a display: hover and pressed frames in screenshots, a double click as two clicks, the
// focus leaving a disabled button.
#include <gtest/gtest.h>

#include <string>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "gui/controls/buttonst.h"
#include "gui/controls/screenshot_testutil.h"
#include "gui/controls/themecolours.h"
#include "gui/gui_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

TEST(ButtonST, IconAndCaptionPlaces) {
  const struct Case {
    const char* what;
    bool caption, pressed;
    wxRect image, captionRect;
  } cases[] = {
      // A 60 x 30 button with a 16 x 16 icon.
      {"centred without caption", false, false, {22, 7, 16, 16}, {0, 0, 60, 30}},
      {"pressed moves by one", false, true, {23, 8, 16, 16}, {0, 0, 60, 30}},
      {"3 from the left with a caption", true, false, {3, 7, 16, 16}, {19, 0, 41, 30}},
      {"pressed with a caption", true, true, {4, 8, 16, 16}, {19, 0, 41, 30}},
  };
  for (const Case& c : cases) {
    wxRect caption(0, 0, 60, 30);
    EXPECT_EQ(ButtonSTImageRect(c.caption, wxRect(0, 0, 60, 30), caption, c.pressed, 16, 16), c.image) << c.what;
    EXPECT_EQ(caption, c.captionRect) << c.what;
  }
  // Odd sizes drop the half pixel; the rectangle's own origin counts.
  wxRect caption(10, 20, 61, 31);
  EXPECT_EQ(ButtonSTImageRect(false, wxRect(10, 20, 61, 31), caption, false, 16, 16), wxRect(32, 27, 16, 16));
}

TEST(ButtonST, FrameAndColourStates) {
  const struct Case {
    bool border, pressed, hover;
    bool framed;
    int topLeft, bottomRight;
  } cases[] = {
      {true, false, false, false, 0, 0},
      {true, false, true, true, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {true, true, false, true, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
      {true, true, true, true, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
      {false, true, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    int topLeft = 0, bottomRight = 0;
    EXPECT_EQ(ButtonSTFrameColours(c.border, c.pressed, c.hover, topLeft, bottomRight), c.framed);
    if (c.framed) {
      EXPECT_EQ(topLeft * 100 + bottomRight, c.topLeft * 100 + c.bottomRight);
    }
  }
  EXPECT_EQ(ButtonSTColourState(true, false, true), 0);
  EXPECT_EQ(ButtonSTColourState(false, true, false), 0);
  EXPECT_EQ(ButtonSTColourState(false, false, true), 1);
  EXPECT_EQ(ButtonSTColourState(false, false, false), 2);
}

// ---- On a display -------------------------------------------------------------------------------

namespace {

constexpr const char* kInner = "TAVELO_TEST_BUTTONST_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

// A 16 x 16 icon: a red square on a transparent ground.
wxIcon RedSquare() {
  wxImage image(16, 16);
  image.InitAlpha();
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
      image.SetRGB(x, y, 220, 0, 0);
      image.SetAlpha(x, y, inside ? 255 : 0);
    }
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(image));
  return icon;
}

// The x of the leftmost red pixel of a screenshot width pixels wide, -1 for none.
int leftmostRed(const std::string& rgb, int width) {
  int left = -1;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int x = int((i / 3) % size_t(width));
    if ((unsigned char)rgb[i] > 180 && (unsigned char)rgb[i + 1] < 60 && (left < 0 || x < left)) left = x;
  }
  return left;
}

void ButtonOnADisplay() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Buttons", wxPoint(0, 0), wxSize(300, 200));
  auto* panel = new wxPanel(frame);
  auto* button = new CButtonST;
  ASSERT_TRUE(button->Create(panel, 21, "", wxPoint(10, 10), wxSize(40, 30)));
  auto* next = new wxButton(panel, 22, "Next", wxPoint(100, 10));
  int clicks = 0;
  panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { clicks += e.GetId() == 21; });
  EXPECT_EQ(button->SetIcon(RedSquare()), 0);
  EXPECT_EQ(button->IconSize(), wxSize(16, 16));
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return button->IsShownOnScreen(); }, 5));

  // Frame colours that the desktop's own could not be mistaken for.
  const ThemeColourSet saved = GetThemeColourSet();
  ThemeColourSet marked = saved;
  marked.windowFrame = RGB(40, 40, 160);
  marked.btnHighlight = RGB(250, 200, 50);
  SetThemeColourSet(marked);
  const std::string folder = ScreenShotFolder();
  const wxColour shadow = ColourFromRef(GetThemeColour(COLOR_BTNSHADOW));
  const wxColour light = ColourFromRef(GetThemeColour(COLOR_BTNHIGHLIGHT));
  // At rest: no frame, the icon centred (its red square 4 pixels into the 16-pixel icon).
  const std::string rest = ScreenShot(button, folder + "/buttonst-rest.ppm");
  ASSERT_FALSE(rest.empty()) << "no screenshot";
  EXPECT_EQ(leftmostRed(rest, 40), 12 + 4);
  EXPECT_NE(pixelAt(rest, 40, 20, 29), shadow);
  // In hover: raised, the light colour on top and the shadow at the bottom.
  button->SetHover(true);
  const std::string hover = ScreenShot(button, folder + "/buttonst-hover.ppm");
  EXPECT_EQ(pixelAt(hover, 40, 20, 0), light);
  EXPECT_EQ(pixelAt(hover, 40, 20, 29), shadow);
  EXPECT_EQ(leftmostRed(hover, 40), 16);

  // Pressed (a click held down): sunken, the icon one pixel right and down; a double click is a
  // second click.
  wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP), dclick(wxEVT_LEFT_DCLICK);
  for (wxMouseEvent* e : {&down, &up, &dclick}) {
    e->SetPosition(wxPoint(20, 15));
    e->SetEventObject(button);
  }
  button->GetEventHandler()->ProcessEvent(down);
  EXPECT_TRUE(button->IsPressed());
  const std::string pressed = ScreenShot(button, folder + "/buttonst-pressed.ppm");
  EXPECT_EQ(pixelAt(pressed, 40, 20, 0), shadow);
  EXPECT_EQ(pixelAt(pressed, 40, 20, 29), light);
  EXPECT_EQ(leftmostRed(pressed, 40), 17);
  button->GetEventHandler()->ProcessEvent(up);
  button->GetEventHandler()->ProcessEvent(dclick);
  button->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(button->IsPressed());

  // Without a border nothing frames it; leaving removes the hover.
  button->HideBorder();
  const std::string flat = ScreenShot(button, folder + "/buttonst-noborder.ppm");
  EXPECT_NE(pixelAt(flat, 40, 20, 0), light);
  button->CancelHover();
  EXPECT_FALSE(button->IsHover());

  // Disabled, it hands the focus on and shows its icon greyed.
  button->SetFocus();
  PumpUntil([&] { return button->HasFocus(); }, 2);
  button->SetHover(true);
  button->Disable();
  PumpUntil([&] { return !button->HasFocus(); }, 2);
  EXPECT_FALSE(button->HasFocus());
  EXPECT_FALSE(button->IsHover());
  const std::string disabled = ScreenShot(button, folder + "/buttonst-disabled.ppm");
  EXPECT_EQ(leftmostRed(disabled, 40), -1);
  (void)next;
  SetThemeColourSet(saved);
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}

}  // namespace

TEST(ButtonSTDisplay, HoverPressAndDisable) {
  if (!have("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "ButtonSTDisplay.HoverPressAndDisable");
    return;
  }
  ButtonOnADisplay();
}
