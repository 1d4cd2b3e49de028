// The colour dialog and the ribbon's colour over characters selected in the in-place text editor,
// in a real window under Xvfb: the dialog starts from the characters' own colour and its choice
// reaches those characters alone, as the saved file drawn by pdftoppm shows.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "gui/annots/colourexchange.h"
#include "gui/annots/colourpicker.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"

namespace {

constexpr const char* kInner = "TAVELO_TEXTCOLOUR_WINDOW_TEST";

class TextColourWindow : public TextEditWindowTest {
 protected:
  TextColourWindow() : TextEditWindowTest(kInner) {}

  // Pixels of the page drawn at 72 dpi in a rectangle of points from the page's top-left whose
  // colour is clearly red, and those that are dark in every channel.
  struct Counts {
    int red = 0, black = 0;
  };
  Counts count(const std::string& pdf, int left, int top, int right, int bottom, const std::string& name) {
    const Raster r = renderPdftoppm(dir, pdf, 1, name);
    Counts c;
    if (r.channels < 3) return c;
    for (int y = std::max(top, 0); y < std::min(bottom, r.height); y++)
      for (int x = std::max(left, 0); x < std::min(right, r.width); x++) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(r.samples.data()) +
                                 (size_t(y) * r.width + x) * r.channels;
        if (p[0] > 150 && p[1] < 100 && p[2] < 100) c.red++;
        if (p[0] < 100 && p[1] < 100 && p[2] < 100) c.black++;
      }
    return c;
  }
};

TEST_F(TextColourWindow, TheColourDialogAndTheRibbonColourTheSelectedCharactersAlone) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is needed";
  doctest::OpenedFile opened(twoBoxes(), true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ASSERT_NE(editAlpha(view), nullptr);
  ASSERT_NE(view.EditedTextSelection(), nullptr);

  // The characters' black fill is what the picker is given; they have no outline.
  ColourValue fill, line;
  float width = 0;
  std::string fillName, lineName;
  ASSERT_TRUE(GetCurrentColours(&view, &fill, &line, &width, &fillName, &lineName, nullptr));
  EXPECT_EQ(fill.kind, COLOUR_KIND_COMPONENTS);
  EXPECT_EQ(line.kind, COLOUR_KIND_NONE);
  EXPECT_EQ(lineName, "None");
  float r = -1, g = -1, b = -1;
  int32_t kind = 0;
  fill.Get(COLOUR_SPACE_RGB, &kind, &r, &g, &b, nullptr);
  EXPECT_EQ((std::array<float, 3>{r, g, b}), (std::array<float, 3>{0, 0, 0}));

  world->dialog = [](CDialog& d) {
    dynamic_cast<CColourPickerLineWidth&>(d).ChooseColour(true, 1, 0, 0);
    return int(IDOK);
  };
  world->frame->OnColour();
  EXPECT_TRUE(opened.doc->IsModified());
  const std::string red = save(opened, "red.pdf");
  // "Alpha" (x 72..104, baseline 94 from the top) is red; "beta gamma" and the lower box stay black.
  const Counts alpha = count(red, 70, 82, 104, 97, "alpha"), rest = count(red, 110, 82, 180, 97, "rest");
  EXPECT_GT(alpha.red, 20);
  EXPECT_EQ(alpha.black, 0);
  EXPECT_EQ(rest.red, 0);
  EXPECT_GT(rest.black, 20);
  EXPECT_GT(count(red, 70, 682, 180, 697, "lower").black, 20);

  // The ribbon's "no colour" removes the fill: the word disappears from the drawn page.
  world->frame->SetSelectionColour(0, true, true);
  const std::string none = save(opened, "none.pdf");
  const Counts gone = count(none, 70, 82, 104, 97, "gone");
  EXPECT_EQ(gone.red + gone.black, 0);
  EXPECT_GT(count(none, 110, 82, 180, 97, "kept").black, 20);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
