// The colour windows' own buttons: a colour button's face (grey border, the colour, or the red
// stripe of no colour), the Fill Colour tool button drawn over its image (nothing without fill and
// line, grey when disabled), and the fill/line preview's squares, swap icon and hits.
#include <gtest/gtest.h>

#include <array>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "gui/annots/colourbuttons.h"
#include "gui/annots/fillorline.h"
#include "gui/controls/colourvalue.h"
#include "gui/gui_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_COLOUR_BUTTONS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_annots_tests");

using RGBs = std::array<int, 3>;
RGBs at(const wxImage& image, int x, int y) { return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; }

TEST(ColourButtons, TheFaceIsTheColourInAGreyBorderOrTheStripeOfNoColour) {
  const wxImage red = ColourButtonFace(30, 20, RGB(255, 0, 0), false);
  ASSERT_EQ(red.GetWidth(), 20);
  ASSERT_EQ(red.GetHeight(), 10);
  EXPECT_EQ(at(red, 0, 0), (RGBs{0xC0, 0xC0, 0xC0}));
  EXPECT_EQ(at(red, 19, 9), (RGBs{0xC0, 0xC0, 0xC0}));
  EXPECT_EQ(at(red, 10, 5), (RGBs{255, 0, 0}));

  const wxImage none = ColourButtonFace(30, 20, 0, true);
  // Row 1 has the stripe in columns 17 and 18 (19 is the border), row 2 in 16 to 18, and each row
  // further down one column further left (row 8 in 10 to 12).
  const RGBs stripe{128, 0, 0}, white{255, 255, 255};
  EXPECT_EQ(at(none, 17, 1), stripe);
  EXPECT_EQ(at(none, 18, 1), stripe);
  EXPECT_EQ(at(none, 16, 1), white);
  EXPECT_EQ(at(none, 16, 2), stripe);
  EXPECT_EQ(at(none, 18, 2), stripe);
  EXPECT_EQ(at(none, 15, 2), white);
  EXPECT_EQ(at(none, 10, 8), stripe);
  EXPECT_EQ(at(none, 2, 8), white);
  EXPECT_EQ(at(none, 19, 1), (RGBs{0xC0, 0xC0, 0xC0}));
  // Too small for a face.
  EXPECT_FALSE(ColourButtonFace(10, 30, 0, false).IsOk());
}

TEST(FillOrLine, TheSquaresAndTheSwapIconOfAControl) {
  wxRect line, fill;
  FillOrLineSquares(wxRect(0, 0, 60, 60), &line, &fill);
  EXPECT_EQ(line, wxRect(0, 0, 40, 40));
  EXPECT_EQ(fill, wxRect(20, 20, 40, 40));
  EXPECT_EQ(FillOrLineSwapRect(wxRect(0, 0, 60, 60)), wxRect(50, 0, 10, 10));
}

void ToolButtonAndPreview() {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
  wxBitmap image(20, 20);
  {
    wxMemoryDC dc(image);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
  }
  const wxImage plain = image.ConvertToImage();
  // Nothing shown: the image as the bar drew it.
  CColourToolbarButton button;
  button.SetFill(true, 0, 0, 0);
  button.SetLine(false, -1, -1, -1);
  EXPECT_FALSE(button.IsFillShown() || button.IsLineShown());
  const wxImage nothing = button.DrawOver(image, ToolbarButtonDraw{}).ConvertToImage();
  int differ = 0;
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) differ += at(nothing, x, y) != at(plain, x, y);
  EXPECT_EQ(differ, 0);
  // A red fill inside a blue frame: the frame's two pixels from the image's edge, the fill in the
  // middle.
  button.SetFill(false, 255, 0, 0);
  button.SetLine(false, 0, 0, 255);
  const wxImage shown = button.DrawOver(image, ToolbarButtonDraw{}).ConvertToImage();
  EXPECT_EQ(at(shown, 10, 10), (RGBs{255, 0, 0}));
  EXPECT_EQ(at(shown, 1, 10), (RGBs{0, 0, 255}));
  EXPECT_EQ(at(shown, 2, 10), (RGBs{0, 0, 255}));
  EXPECT_EQ(at(shown, 0, 10), (RGBs{255, 255, 255}));
  // Disabled: grey for both.
  ToolbarButtonDraw disabled;
  disabled.disabled = true;
  const wxImage grey = button.DrawOver(image, disabled).ConvertToImage();
  EXPECT_EQ(at(grey, 10, 10), at(grey, 1, 10));
  EXPECT_NE(at(grey, 10, 10), (RGBs{255, 0, 0}));
  EXPECT_NE(at(grey, 1, 10), (RGBs{0, 0, 255}));

  // The preview: the line in front at first; the swap icon counts before the squares.
  auto* preview = new CFillOrLine(frame, wxID_ANY, wxSize(60, 60));
  preview->SetClientSize(60, 60);
  EXPECT_TRUE(preview->IsLineActive());
  EXPECT_TRUE(preview->HitSwapIconAt(wxPoint(55, 5)));
  EXPECT_TRUE(preview->HitActiveSwatchAt(wxPoint(30, 30)));   // where both overlap: the front one
  EXPECT_FALSE(preview->HitInactiveSwatchAt(wxPoint(30, 30)));
  EXPECT_TRUE(preview->HitInactiveSwatchAt(wxPoint(55, 55)));
  EXPECT_FALSE(preview->HitActiveSwatchAt(wxPoint(55, 5)) && preview->HitInactiveSwatchAt(wxPoint(55, 5)));
  preview->SetActiveLine(false);
  EXPECT_TRUE(preview->HitActiveSwatchAt(wxPoint(30, 30)));
  EXPECT_TRUE(preview->HitInactiveSwatchAt(wxPoint(5, 5)));
  // The same colour again is no repaint; a new one is.
  preview->TakeRepaints();
  EXPECT_TRUE(preview->SetFillSwatch(COLOUR_KIND_COMPONENTS, RGB(1, 2, 3)));
  EXPECT_FALSE(preview->SetFillSwatch(COLOUR_KIND_COMPONENTS, RGB(1, 2, 3)));
  EXPECT_FALSE(preview->SetActiveSwatch(COLOUR_KIND_COMPONENTS, RGB(1, 2, 3)));
  EXPECT_EQ(preview->TakeRepaints(), 1);
  preview->SetLineSwatch(COLOUR_KIND_NONE, 0);
  preview->SwapSwatches();
  EXPECT_EQ(preview->GetFillKind(), COLOUR_KIND_NONE);
  EXPECT_EQ(preview->GetLineColour(), RGB(1, 2, 3));
  // Single mode: one square, no swap icon.
  preview->SetSingle();
  EXPECT_FALSE(preview->HitSwapIconAt(wxPoint(55, 5)));
  EXPECT_TRUE(preview->HitActiveSwatchAt(wxPoint(55, 55)));
  frame->Destroy();
}

}  // namespace

TEST(ColourButtons, TheToolButtonAndThePreviewUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ToolButtonAndPreview();
  ExpectPassesUnderXvfb(kInner, "ColourButtons.TheToolButtonAndThePreviewUnderXvfb");
}
