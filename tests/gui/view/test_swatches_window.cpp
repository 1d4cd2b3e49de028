// The Swatches command in a real window under Xvfb, on a page with a red box under a blue one and
// a green line: the colour dialog opens on its Swatches tab and lists the document's colours (the
// Swatches dialog counts them), and the colour picked for the box's fill is what the saved file
// paints it with (qpdf shows the operators, pdftoppm the page), while the rest of the page renders
// as before.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <wx/checkbox.h>

#include "content/zpcolourcat.h"
#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "gui/annots/colourpicker.h"
#include "gui/annots/fillorline.h"
#include "gui/annots/swatchesdlg.h"
#include "gui/annots/swatchlist.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_SWATCHES_WINDOW_TEST";

class SwatchesWindow : public objwindow::ObjWindowTest {
 protected:
  SwatchesWindow() : ObjWindowTest(kInner) {}
  // The red box under the blue one, and a green line 4 pt wide.
  std::string page() {
    return pageFile("boxes.pdf", std::string(objwindow::kBoxes) + " 0 1 0 RG 4 w 300 300 m 400 300 l S");
  }
  // The red box picked alone in the Object mode.
  void pickRed(COrvaloUnekView& view) {
    world->frame->OnMouseSelect();
    click(view, at(view, 400, 600));
    click(view, at(view, 110, 510));
  }
  std::string save(ZPDoc* pdf) {
    const std::string out = saveAs(pdf);
    EXPECT_FALSE(out.empty()) << dvkErrorGetMessage();
    return out;
  }
};

std::vector<std::string> rowTexts(CSwatchList& list) {
  std::vector<std::string> out;
  for (long row = 0; row < list.GetItemCount(); row++) out.push_back(list.GetItemText(row, 1).utf8_string());
  return out;
}

TEST_F(SwatchesWindow, TheSecondSwatchBecomesTheBoxFillAndTheRestOfThePageStays) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and pdftoppm are needed";
  const std::string original = page();
  ShownFile shown(original);
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  pickRed(view);
  ASSERT_EQ(zpSelectCount(zpDocGetSelect(shown.pdf)), 1u);

  bool onSwatches = false, fillFirst = false;
  ColourValue startFill;
  std::vector<std::string> rows, textRows;
  world->dialog = [&](CDialog& d) {
    auto& picker = dynamic_cast<CColourPickerLineWidth&>(d);
    onSwatches = picker.IsSwatchMode() && picker.GetSwatchList()->IsShown();
    fillFirst = !picker.IsLineActive();
    startFill = picker.GetFillValue();
    rows = rowTexts(*picker.GetSwatchList());
    // Text colours only: the red that the default red merged with, and black.
    picker.OnRestrictToTextColours(true);
    textRows = rowTexts(*picker.GetSwatchList());
    picker.OnRestrictToTextColours(false);
    // The second colour for the fill.
    picker.OnSwatchChanged(1);
    EXPECT_EQ(picker.GetSwatchList()->GetMarkedRow(), 1);
    EXPECT_TRUE(picker.IsFromSwatch(true));
    return int(IDOK);
  };
  world->frame->OnSwatches();
  EXPECT_TRUE(onSwatches);
  EXPECT_TRUE(fillFirst);
  EXPECT_EQ(startFill.kind, COLOUR_KIND_COMPONENTS);
  EXPECT_EQ(std::vector<float>(startFill.components, startFill.components + 3), (std::vector<float>{255, 0, 0}));
  EXPECT_EQ(rows, (std::vector<std::string>{"R=255 G=0 B=0 ", "R=0 G=0 B=255 ", "R=0 G=255 B=0 ", "Gray=0 ",
                                            "No Colour"}));
  EXPECT_EQ(textRows, (std::vector<std::string>{"R=255 G=0 B=0 ", "Gray=0 ", "No Colour"}));
  const int* shownFill = world->frame->GetColourButtonFill();
  EXPECT_EQ(std::vector<int>(shownFill, shownFill + 3), (std::vector<int>{0, 0, 255}));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // The Swatches dialog counts the whole catalogue, also while it shows only the text colours.
  {
    CSwatches swatches(world->frame);
    EXPECT_EQ(swatches.GetCountText(), "No of Colours : 4");
    swatches.OnRestrictToTextColours(true);
    EXPECT_EQ(swatches.GetCountText(), "No of Colours : 4");
    EXPECT_EQ(rowTexts(*swatches.GetList()), textRows);
    // Its preview: a click off the swap icon switches between line and fill, even on neither
    // square; the swap icon exchanges the two colours.
    swatches.GetPreview()->SetClientSize(64, 64);
    const bool fillFirst = swatches.IsFillActive();
    swatches.OnPreviewClicked(wxPoint(2, 62));
    EXPECT_NE(swatches.IsFillActive(), fillFirst);
    const SwatchColour fillBefore = swatches.GetFill(), lineBefore = swatches.GetLine();
    swatches.OnPreviewClicked(wxPoint(60, 3));
    EXPECT_NE(swatches.IsFillActive(), fillFirst);
    EXPECT_EQ(swatches.GetLine().none, fillBefore.none);
    EXPECT_EQ(std::vector<float>(swatches.GetLine().rgb, swatches.GetLine().rgb + 3),
              std::vector<float>(fillBefore.rgb, fillBefore.rgb + 3));
    EXPECT_EQ(swatches.GetFill().none, lineBefore.none);
    EXPECT_EQ(swatches.GetPreview()->GetLineColour(), fillBefore.none ? 0u : RGB(0, 0, 255));
  }

  const std::string out = save(shown.pdf);
  const ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  const ToolRun plain = run("qpdf --qdf --object-streams=disable " + q(out) + " -");
  EXPECT_EQ(plain.out.find("1 0 0 rg"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("0 0 1 rg"), std::string::npos) << plain.out;

  // The box is blue now; every other pixel is as the original page had it.
  const Raster before = renderPdftoppm(dir, original, 1, "before");
  const Raster after = renderPdftoppm(dir, out, 1, "after");
  ASSERT_GT(before.width, 0);
  ASSERT_EQ(before.width, after.width);
  ASSERT_EQ(before.height, after.height);
  auto pixel = [](const Raster& r, int x, int y) {
    const size_t at = (size_t(792 - y) * r.width + x) * 3;
    return std::array<int, 3>{uint8_t(r.samples[at]), uint8_t(r.samples[at + 1]), uint8_t(r.samples[at + 2])};
  };
  EXPECT_EQ(pixel(after, 110, 510), (std::array<int, 3>{0, 0, 255}));
  int changedOutside = 0;
  for (int y = 1; y < 792; y++)
    for (int x = 0; x < 612; x++) {
      const bool inBox = x >= 99 && x <= 201 && y >= 499 && y <= 581;
      if (!inBox && pixel(before, x, y) != pixel(after, x, y)) changedOutside++;
    }
  EXPECT_EQ(changedOutside, 0);
}

TEST_F(SwatchesWindow, CancelOrNoChoiceChangesNothingAndNoColourTakesTheLineAway) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(page());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  pickRed(view);
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  world->dialog = [](CDialog& d) {
    dynamic_cast<CColourPicker&>(d).OnSwatchChanged(1);
    return int(IDCANCEL);
  };
  world->frame->OnSwatches();
  world->dialog = [](CDialog&) { return int(IDOK); };
  world->frame->OnSwatches();
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_FALSE(shown.doc->IsModified());

  // The box gets the green line, then "No Colour" (the last row) takes it away again.
  for (const long row : {2L, -1L}) {
    world->dialog = [row](CDialog& d) {
      auto& picker = dynamic_cast<CColourPicker&>(d);
      picker.ChooseActive(false);
      EXPECT_TRUE(picker.IsLineActive());
      picker.OnSwatchChanged(row >= 0 ? row : picker.GetSwatchList()->GetItemCount() - 1);
      return int(IDOK);
    };
    world->frame->OnSwatches();
    int fill = -3, stroke = -3;
    view.GetSelectionPaintStates(&fill, &stroke);
    EXPECT_EQ(fill, 0);
    EXPECT_EQ(stroke, row >= 0 ? 0 : -1) << row;
  }
  EXPECT_TRUE(zpSelectCanUndo(select));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // The catalogue as the colour buttons take it: 0x00BBGGRR values and used-by-text flags.
  int* colours = nullptr;
  char* flags = nullptr;
  const int n = world->frame->GetDocumentSwatches(&colours, &flags);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::vector<int>(colours, colours + n), (std::vector<int>{0x0000FF, 0xFF0000, 0x00FF00, 0}));
  EXPECT_EQ(std::vector<char>(flags, flags + n), (std::vector<char>{1, 0, 0, 1}));
  delete[] colours;
  delete[] flags;
}

}  // namespace
