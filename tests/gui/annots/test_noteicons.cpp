// The sticky notes' icons: the icon of each Name with its pixel size, and the recolouring that puts
// the note's colour in place of the placeholder and makes the background transparent.
#include <gtest/gtest.h>

#include <wx/image.h>

#include "gui/annots/noteicons.h"

namespace {

int count(const wxImage& image, unsigned char r, unsigned char g, unsigned char b) {
  int n = 0;
  for (int y = 0; y < image.GetHeight(); y++)
    for (int x = 0; x < image.GetWidth(); x++)
      if (image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b) n++;
  return n;
}

}  // namespace

TEST(NoteIcons, EachNameHasItsIconAndSize) {
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"Note", 18, 20},         {"Comment", 19, 20},   {"Help", 21, 23}, {"Insert", 12, 13},
               {"Key", 25, 13},          {"NewParagraph", 21, 24}, {"Paragraph", 21, 24},
               // Unknown names and none show the note.
               {"Star", 18, 20},         {nullptr, 18, 20}};
  for (const Case& c : cases) {
    const int index = NoteIconIndex(c.name);
    const NoteIconSize size = NoteIconSizeOf(index);
    EXPECT_EQ(size.width, c.width) << (c.name ? c.name : "none");
    EXPECT_EQ(size.height, c.height) << (c.name ? c.name : "none");
    for (bool selected : {false, true}) {
      const wxImage image = NoteIconImage(index, selected);
      EXPECT_EQ(image.GetWidth(), c.width);
      EXPECT_EQ(image.GetHeight(), c.height);
      // Every icon has room for the note's colour and a background.
      EXPECT_GT(count(image, 255, 255, 0), 0) << index;
      EXPECT_GT(count(image, 255, 0, 0), 0) << index;
    }
  }
}

TEST(NoteIcons, RecolouringPutsTheColourInAndTheBackgroundOut) {
  const wxImage plain = NoteIconImage(0, false);
  const int placeholder = count(plain, 255, 255, 0), background = count(plain, 255, 0, 0);
  // A blue note: the placeholder turns blue, red is the transparent colour.
  wxImage blue = plain.Copy();
  NoteIconRecolour(&blue, 0x0000FF);
  EXPECT_EQ(count(blue, 0, 0, 255), placeholder);
  EXPECT_EQ(count(blue, 255, 255, 0), 0);
  ASSERT_TRUE(blue.HasMask());
  EXPECT_EQ(blue.GetMaskRed(), 255);
  EXPECT_EQ(blue.GetMaskGreen(), 0);
  // A pure red note: the background becomes green and transparent, so the red body stays.
  wxImage red = plain.Copy();
  NoteIconRecolour(&red, 0xFF0000);
  EXPECT_EQ(count(red, 255, 0, 0), placeholder);
  EXPECT_EQ(count(red, 0, 255, 0), background);
  ASSERT_TRUE(red.HasMask());
  EXPECT_EQ(red.GetMaskRed(), 0);
  EXPECT_EQ(red.GetMaskGreen(), 255);
  EXPECT_EQ(red.GetMaskBlue(), 0);
}
