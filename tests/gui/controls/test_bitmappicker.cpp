// The bitmap picker and the bitmap copy: item places as a table, the copy's colour replacement,
// bitmap and icon, and the picker on a display in a screenshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "gui/controls/bitmappicker.h"
#include "gui/controls/screenshot_testutil.h"
#include "gui/gui_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

TEST(BitmapPicker, ItemPlaces) {
  const wxSize largest(32, 40);
  // With a name: 2 from the left, centred on the item's middle by the largest height.
  EXPECT_EQ(BitmapPickerImagePos(wxRect(0, 100, 200, 46), wxSize(24, 24), largest, true), wxPoint(2, 103));
  EXPECT_EQ(BitmapPickerTextLeft(wxRect(5, 100, 200, 46), largest), 41);
  // Without one: centred in the item by its own size.
  EXPECT_EQ(BitmapPickerImagePos(wxRect(0, 100, 200, 46), wxSize(24, 24), largest, false), wxPoint(88, 111));
}

namespace {
// Needs the window system only for the toolkit's bitmaps; the picture is 32-bit RGB.
constexpr const char* kInner = "TAVELO_TEST_BITMAPPICKER_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

// A note icon: yellow (the placeholder) with a blue frame and a white pixel at (5, 6).
wxBitmap NoteIcon(int width, int height) {
  wxImage image(width, height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      if (frame)
        image.SetRGB(x, y, 0, 0, 200);
      else
        image.SetRGB(x, y, 255, 255, 0);
    }
  image.SetRGB(5, 6, 255, 255, 255);
  return wxBitmap(image);
}

void CopyAndPicker() {
  // The copy: rows bottom up, 0x00RRGGBB.
  CCloneBitmap clone;
  EXPECT_FALSE(clone.ReplaceColour(0xFFFF00, 0xFF0000));
  EXPECT_FALSE(clone.MakeIcon(0xFFFF00).IsOk());
  EXPECT_EQ(clone.MakeBitmap(), nullptr);
  EXPECT_FALSE(clone.Clone(wxBitmap()));
  ASSERT_TRUE(clone.Clone(NoteIcon(32, 32)));
  EXPECT_EQ(clone.Pixels()[0], 0x0000C8u);                        // bottom-left: the frame
  EXPECT_EQ(clone.Pixels()[size_t(32 - 1 - 6) * 32 + 5], 0xFFFFFFu);  // (5, 6) from the top
  EXPECT_EQ(clone.PixelAt(5, 6), 0xFFFFFFu);
  EXPECT_TRUE(clone.ReplaceColour(0x123456, 0xFF0000));
  EXPECT_EQ(clone.PixelAt(10, 10), 0xFFFF00u);
  EXPECT_TRUE(clone.ReplaceColour(0xFFFF00, 0x00FF00));
  EXPECT_EQ(clone.PixelAt(10, 10), 0x00FF00u);
  EXPECT_EQ(clone.PixelAt(0, 10), 0x0000C8u);
  const std::unique_ptr<wxBitmap> bitmap = clone.MakeBitmap();
  ASSERT_NE(bitmap, nullptr);
  const wxImage made = bitmap->ConvertToImage();
  EXPECT_EQ(made.GetSize(), wxSize(32, 32));
  EXPECT_EQ(made.GetGreen(10, 10), 255);
  EXPECT_EQ(made.GetRed(10, 10), 0);
  EXPECT_EQ(made.GetBlue(0, 10), 200);

  // The icon shows the page through every pixel of the transparent value.
  CCloneBitmap note;
  ASSERT_TRUE(note.Clone(NoteIcon(32, 32)));
  const wxIcon icon = note.MakeIcon(0xFFFF00);
  ASSERT_TRUE(icon.IsOk());
  wxBitmap page(32, 32, 24);
  {
    wxMemoryDC dc(page);
    dc.SetBackground(wxBrush(wxColour(10, 120, 30)));
    dc.Clear();
    dc.DrawIcon(icon, 0, 0);
  }
  const wxImage shown = page.ConvertToImage();
  EXPECT_EQ(wxColour(shown.GetRed(10, 10), shown.GetGreen(10, 10), shown.GetBlue(10, 10)), wxColour(10, 120, 30));
  EXPECT_EQ(wxColour(shown.GetRed(0, 10), shown.GetGreen(0, 10), shown.GetBlue(0, 10)), wxColour(0, 0, 200));
  EXPECT_EQ(wxColour(shown.GetRed(5, 6), shown.GetGreen(5, 6), shown.GetBlue(5, 6)), wxColour(255, 255, 255));

  // The picker: items as high as the largest bitmap + 6, measured largest + 2 wide.
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Icons", wxPoint(0, 0), wxSize(300, 200));
  auto* panel = new wxPanel(frame);
  auto* picker = new CBitmapPickerCombo;
  ASSERT_TRUE(picker->Create(panel, 31, wxPoint(10, 10), wxSize(200, -1)));
  const wxBitmap square = NoteIcon(32, 32), tall = NoteIcon(24, 40);
  EXPECT_EQ(picker->AddBitmap(&square, "Comment"), 0);
  EXPECT_EQ(picker->AddBitmap(&tall, ""), 1);
  EXPECT_EQ(picker->InsertBitmap(0, &square, "Key"), 0);
  EXPECT_EQ(picker->InsertBitmap(9, &square, "Far"), -1);
  EXPECT_EQ(picker->AddBitmap(nullptr, "None"), -1);
  EXPECT_EQ(picker->AddBitmap(&square, "\xFF\xFE"), -1);
  EXPECT_EQ(picker->GetCount(), 3u);
  EXPECT_EQ(picker->LargestBitmap(), wxSize(32, 40));
  EXPECT_EQ(picker->ItemHeight(), 46);
  EXPECT_EQ(picker->MeasureItem(), wxSize(34, 42));
  EXPECT_EQ(picker->GetItemBitmap(1), &square);
  EXPECT_EQ(picker->GetItemBitmap(2), &tall);
  EXPECT_EQ(picker->GetString(1), "Comment");
  picker->SetSelection(1);
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return picker->IsShownOnScreen(); }, 5));
  const std::string shot = ScreenShot(picker, ScreenShotFolder() + "/bitmappicker.ppm");
  ASSERT_FALSE(shot.empty()) << "no screenshot";
  // The selected item's icon: its yellow and its blue frame.
  EXPECT_GT(pixelsNear(shot, wxColour(255, 255, 0)), 200);
  EXPECT_GT(pixelsNear(shot, wxColour(0, 0, 200)), 40);
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}
}  // namespace

TEST(BitmapPickerDisplay, CopyIconAndPicker) {
  if (!have("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "BitmapPickerDisplay.CopyIconAndPicker");
    return;
  }
  CopyAndPicker();
}
