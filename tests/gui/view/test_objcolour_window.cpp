// The object selection's rotate, scale, opacity, colour and extract commands in a real window under
// Xvfb, on a page with a red box under a blue one: each dialog, answered as a person would, changes
// what the object tool picked as one undo step; the saved file passes qpdf and pdftoppm shows the
// new colour and opacity; an extracted selection is a PDF of its own with only the picked objects.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_restrict.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_common.h"
#include "gui/annots/colourexchange.h"
#include "gui/annots/colourpicker.h"
#include "gui/annots/objtransformdlgs.h"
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

using doctest::ChooserAnswers;

using namespace objwindow;

// The fixture's base class and the OnTheDisplay call that opens each test take this same name, so
// the two have to stay in step.
constexpr const char* kInner = "TAVELO_OBJCOLOUR_WINDOW_TEST";

// Left, bottom, right and top in page points. Red is 100 by 80 about the centre (150, 540), and
// blue covers its top-right corner from (150, 540) to (200, 580). The expected boxes and the click
// points below are all worked out from these numbers.
const Box kRed{100, 500, 200, 580};
const Box kBlue{150, 540, 250, 620};

// The colour pdftoppm gives a page point (72 dpi, a page 792 points high).
std::array<int, 3> colourAt(const Raster& r, int x, int y) {
  // PDF heights count up from the bottom while raster rows count down from the top, so y = 510 is
  // read from row 792 - 510 = 282. Each pixel takes three samples.
  const size_t at = (size_t(792 - y) * r.width + x) * 3;
  // A raster without three channels, or a point past its end, gives -1 three times. No real sample
  // has that value, so the comparison in the test fails instead of reading outside the buffer.
  if (r.channels != 3 || at + 2 >= r.samples.size()) return {-1, -1, -1};
  return {uint8_t(r.samples[at]), uint8_t(r.samples[at + 1]), uint8_t(r.samples[at + 2])};
}

// Adds to the shared window fixture the two-box page, the picking of the red box and a save that
// reports its own failure. The tests then drive the commands through world->frame and answer the
// dialogs through world->dialog.
class ObjColourWindow : public ObjWindowTest {
 protected:
  ObjColourWindow() : ObjWindowTest(kInner) {}
  std::string boxesPage() { return pageFile("boxes.pdf", kBoxes); }
  // The red box picked alone in the Object mode.
  void pickRed(COrvaloUnekView& view) {
    world->frame->OnMouseSelect();
    // (400, 300) lies outside both boxes, so this click drops whatever was picked before.
    click(view, at(view, 400, 300));
    // (110, 510) is inside red but left of and below blue, which starts at (150, 540); a click in
    // the overlap would meet the blue box on top.
    click(view, at(view, 110, 510));
  }
  std::string save(ZPDoc* pdf) {
    const std::string out = saveAs(pdf);
    // ASSERT_NE returns without a value and so cannot stand in a function that returns a string.
    // After a failed save the caller goes on with an empty path.
    EXPECT_NE(out, "") << dvkErrorGetMessage();
    return out;
  }
};

TEST_F(ObjColourWindow, EachDialogChangesThePickedBoxAsOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  struct Case {
    const char* label;
    void (CMainFrame::*command)();
    // Plays the person at the dialog: fills in the fields before the hook returns IDOK.
    std::function<void(CDialog&)> answer;
    Box red;  // the red box after the command
    // What the selection's opacity should read afterwards; 1 wherever the command leaves it alone.
    float opacity;
  };
  // Every transform keeps the centre (150, 540). A quarter turn makes 100 by 80 into 80 by 100, so
  // 110 to 190 across and 490 to 590 up, whether 90 is typed or taken from the radio button. Half
  // size is 50 by 40, so 125 to 175 and 520 to 560.
  const Case cases[] = {
      {"rotate", &CMainFrame::OnRotateObject,
       [](CDialog& d) { dynamic_cast<CRotateObjectDialog&>(d).GetAngleEdit()->SetValue("90"); },
       Box{110, 490, 190, 590}, 1},
      {"rotate", &CMainFrame::OnRotateObject, [](CDialog& d) { dynamic_cast<CRotateObjectDialog&>(d).CheckRadio(1); },
       Box{110, 490, 190, 590}, 1},
      {"scale", &CMainFrame::OnScaleObject,
       [](CDialog& d) { dynamic_cast<CScaleObjectDialog&>(d).GetUniformEdit()->SetValue("50"); },
       Box{125, 520, 175, 560}, 1},
      {"scale", &CMainFrame::OnScaleObject,
       [](CDialog& d) {
         auto& scale = dynamic_cast<CScaleObjectDialog&>(d);
         scale.OnNonUniform();
         // 200 percent across and 50 percent up make the box 200 by 40 about the same centre: 50
         // to 250 and 520 to 560.
         scale.GetHorizontalEdit()->SetValue("200");
         scale.GetVerticalEdit()->SetValue("50");
       },
       Box{50, 520, 250, 560}, 1},
      {"set opacity", &CMainFrame::OnOpacity,
       [](CDialog& d) {
         auto& opacity = dynamic_cast<COpacityDialog&>(d);
         // The dialog starts from the selection's opacity; a value above 100 is cut to 100.
         EXPECT_EQ(opacity.GetValue(), 100);
         // SetValue on a wxTextCtrl sends a text event just as typing does, so the dialog has
         // already reacted when the next line reads the field back.
         opacity.GetEdit()->SetValue("250");
         EXPECT_EQ(opacity.GetEdit()->GetValue(), "100");
         opacity.GetEdit()->SetValue("40");
         // The slider follows the field, so either control shows the same value.
         EXPECT_EQ(opacity.GetSlider()->GetValue(), 40);
       },
       kRed, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case opens the page afresh, with an empty undo list. That is what lets the CanUndo
    // check at the end prove that the command made one step and no more.
    ShownFile shown(boxesPage());
    ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
    ASSERT_TRUE(shown.show(0, 1.5));
    COrvaloUnekView& view = *shown.view;
    ZPSelect* select = zpDocGetSelect(shown.pdf);
    // Before the Object mode is chosen and a box is picked, the command is off.
    EXPECT_FALSE(view.TransformCommandState(ID_OPACITY));
    pickRed(view);
    ASSERT_EQ(zpSelectCount(select), 1u);
    for (unsigned id : {ID_OBJECT_ROTATESELECTION, ID_OBJECT_SCALESELECTION, ID_OPACITY})
      EXPECT_TRUE(view.TransformCommandState(id)) << id;
    // Counts the dialogs, so a command that opens none, or opens a second one, fails the case.
    int asked = 0;
    world->dialog = [&](CDialog& d) {
      asked++;
      c.answer(d);
      return int(IDOK);
    };
    (world->frame->*c.command)();
    EXPECT_EQ(asked, 1);
    // The list is in painting order, so this also shows that red stays under blue and that blue,
    // which was not picked, has not moved.
    EXPECT_EQ(boxes(shown.pdf), (std::vector<Box>{c.red, kBlue}));
    // The opacity is a float and 0.4 has no exact binary form, hence the small tolerance.
    EXPECT_NEAR(view.GetSelectionOpacity(), c.opacity, 1e-4);
    EXPECT_STREQ(zpSelectUndoGetLabel(select), c.label);
    EXPECT_TRUE(shown.doc->IsModified());

    view.OnEditUndo();
    EXPECT_EQ(boxes(shown.pdf), (std::vector<Box>{kRed, kBlue}));
    EXPECT_FALSE(zpSelectCanUndo(select));
    EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  }
}

TEST_F(ObjColourWindow, ANumberADialogCannotUseKeepsItOpenAndChangesNothing) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxesPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  // One document and one selection serve all the rows, since no row may change either.
  pickRed(view);
  struct Row {
    void (CMainFrame::*command)();
    std::function<void(CDialog&)> answer;
  };
  const Row rows[] = {
      {&CMainFrame::OnRotateObject, [](CDialog& d) { dynamic_cast<CRotateObjectDialog&>(d).GetAngleEdit()->SetValue("iv"); }},
      {&CMainFrame::OnRotateObject, [](CDialog& d) { dynamic_cast<CRotateObjectDialog&>(d).GetAngleEdit()->SetValue(""); }},
      // A zero factor would flatten the box to nothing.
      {&CMainFrame::OnScaleObject, [](CDialog& d) { dynamic_cast<CScaleObjectDialog&>(d).GetUniformEdit()->SetValue("0"); }},
  };
  for (const Row& r : rows) {
    // Emptied for each row, so that the comparison below means exactly one message from this
    // dialog.
    world->messages.clear();
    world->dialog = [&](CDialog& d) {
      r.answer(d);
      // The hook answers OK even though the number is unusable; it is the dialog that has to
      // refuse it with the message.
      return int(IDOK);
    };
    (world->frame->*r.command)();
    EXPECT_EQ(world->messages, std::vector<std::string>{kInsertNumberMessage});
    EXPECT_EQ(boxes(shown.pdf), (std::vector<Box>{kRed, kBlue}));
    EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(shown.pdf)));
  }
  // Cancel changes nothing either.
  world->messages.clear();
  world->dialog = [](CDialog& d) {
    // 10 is a usable opacity, so only the Cancel button keeps it off the box.
    dynamic_cast<COpacityDialog&>(d).GetEdit()->SetValue("10");
    return int(IDCANCEL);
  };
  world->frame->OnOpacity();
  EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(shown.pdf)));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// A document that keeps the aspect ratio of scaled objects offers one factor only; the "Scale line
// width" box sets the engine's setting on OK.
TEST_F(ObjColourWindow, TheScaleDialogFollowsTheDocumentAndSetsLineWidthScaling) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxesPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  ASSERT_EQ(zpDocSetUserRestriction(shown.pdf, "PreserveAspectRatio", 1), 0);
  pickRed(*shown.view);
  // The setting belongs to the engine and not to a document, and the call hands back the value it
  // replaces. Starting from 0 means that the 1 read below can only have come from the dialog's
  // box.
  const uint8_t kept = zpSetScaleLineWidth(0);
  // Starts as true so that the check fails if the dialog never opens.
  bool nonUniform = true;
  world->dialog = [&](CDialog& d) {
    auto& scale = dynamic_cast<CScaleObjectDialog&>(d);
    nonUniform = scale.GetNonUniformRadio()->IsEnabled();
    scale.GetScaleLineWidth()->SetValue(true);
    scale.GetUniformEdit()->SetValue("50");
    return int(IDOK);
  };
  world->frame->OnScaleObject();
  EXPECT_FALSE(nonUniform);
  EXPECT_EQ(zpGetScaleLineWidth(), 1);
  // Put back for whatever runs later in the same process. The checks since the setting was changed
  // are EXPECTs, which carry on after a failure, so this line is still reached.
  zpSetScaleLineWidth(kept);
  EXPECT_EQ(boxes(shown.pdf), (std::vector<Box>{Box{125, 520, 175, 560}, kBlue}));
}

TEST_F(ObjColourWindow, CopyRotatesACopyAndOneUndoTakesBoth) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxesPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  pickRed(view);
  world->dialog = [](CDialog& d) {
    auto& rotate = dynamic_cast<CRotateObjectDialog&>(d);
    rotate.GetAngleEdit()->SetValue("90");
    // The angle goes in first, because Copy acts on what the field holds when it is pressed.
    rotate.OnCopy();
    return int(IDOK);
  };
  world->frame->OnRotateObject();
  const Box turned{110, 490, 190, 590};
  // The original keeps its place at the back, and the turned copy is painted last, above blue.
  EXPECT_EQ(boxes(shown.pdf), (std::vector<Box>{kRed, kBlue, turned}));
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "copy and rotate");
  // Copying and rotating share one step: a single undo removes the copy, and nothing is left to
  // undo.
  view.OnEditUndo();
  EXPECT_EQ(boxes(shown.pdf), (std::vector<Box>{kRed, kBlue}));
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ObjColourWindow, TheSavedPageShowsTheNewColourAndOpacity) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and pdftoppm are needed";
  ShownFile shown(boxesPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  pickRed(view);

  // The colour dialog starts from the red fill; green goes on as one undo step.
  PickedColour startFill;
  world->dialog = [&](CDialog& d) {
    auto& picker = dynamic_cast<CColourPickerLineWidth&>(d);
    // Read before ChooseColour replaces it, so this is the colour the dialog opened with.
    startFill = picker.GetFill();
    // A first argument of true sets the fill; false, used further down, sets the line.
    picker.ChooseColour(true, 0, 1, 0);
    return int(IDOK);
  };
  world->frame->OnColour();
  EXPECT_FALSE(startFill.none);
  EXPECT_EQ(std::vector<float>(startFill.rgb, startFill.rgb + 3), (std::vector<float>{1, 0, 0}));
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "object attributes");
  const int* shownFill = world->frame->GetColourButtonFill();
  // The button holds its colour as 0 to 255, while the picker and the graphics state use 0 to 1.
  EXPECT_EQ(std::vector<int>(shownFill, shownFill + 3), (std::vector<int>{0, 255, 0}));
  // New objects are drawn green too.
  ZPColour attributesFill{};
  zpvGStateGetFillColour(world->frame->GetDrawingAttributes(), &attributesFill);
  EXPECT_EQ(attributesFill.components[1], 1.0f);

  // The blue box at 40 percent through the ribbon's path and the opacity dialog.
  click(view, at(view, 400, 300));
  // (240, 610) is inside blue and beyond red's top-right corner at (200, 580), so blue alone is
  // picked.
  click(view, at(view, 240, 610));
  world->dialog = [](CDialog& d) {
    dynamic_cast<COpacityDialog&>(d).GetEdit()->SetValue("40");
    return int(IDOK);
  };
  world->frame->OnOpacity();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "set opacity");

  const std::string out = save(shown.pdf);
  // qpdf exits with a nonzero status for warnings as well as errors, so a file it merely warns
  // about fails too.
  const ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  // QDF form without object streams leaves the dictionaries as plain text, so the fill opacity
  // entry /ca can be found by a simple search.
  const ToolRun plain = run("qpdf --qdf --object-streams=disable " + q(out) + " -");
  EXPECT_NE(plain.out.find("/ca 0.4"), std::string::npos);
  const Raster page = renderPdftoppm(dir, out, 1, "page");
  ASSERT_GT(page.width, 0);
  // This point is outside the overlap, so the pale blue does not tint it.
  EXPECT_EQ(colourAt(page, 110, 510), (std::array<int, 3>{0, 255, 0}));
  // Blue at 40 percent over white; over the green box where they overlap.
  const std::array<int, 3> pale = colourAt(page, 240, 610);
  // Blue has no red or green of its own, so 60 percent of the white page shows through: 0.6 x 255
  // = 153. The blue channel is 255 in both layers and stays exact.
  EXPECT_NEAR(pale[0], 153, 3);
  EXPECT_NEAR(pale[1], 153, 3);
  EXPECT_EQ(pale[2], 255);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ObjColourWindow, TheRibbonColourAndNoColourReachTheSelection) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxesPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  // Nothing selected: the colour dialog sets what new objects get, and the page stays as it is.
  world->frame->OnMouseSelect();
  world->dialog = [](CDialog& d) {
    auto& picker = dynamic_cast<CColourPickerLineWidth&>(d);
    picker.ChooseColour(false, 0, 0, 1);
    picker.ChooseLineWidth(3);
    return int(IDOK);
  };
  world->frame->OnColour();
  ZPGState* attributes = world->frame->GetDrawingAttributes();
  ZPColour attributesLine{};
  zpvGStateGetStrokeColour(attributes, &attributesLine);
  EXPECT_EQ(std::vector<float>(attributesLine.components, attributesLine.components + 3),
            (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(zpvGStateGetLineWidth(attributes), 3.0f);
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_FALSE(shown.doc->IsModified());
  // With nothing selected, setting a fill reports 0.
  EXPECT_EQ(view.SetFillColour(nullptr, 0), 0);
  pickRed(view);
  // The lowest byte is red and the third is blue, so this value is full blue. The second argument
  // chooses the fill over the line, and the third asks for no colour at all.
  world->frame->SetSelectionColour(0x00FF0000, false, false);  // a blue line
  ZPColour fill{}, line{};
  int32_t fillKind = -3, lineKind = -3, stroked = 0;
  float width = -1;
  EXPECT_EQ(view.GetSelectionColours(&fill, &line, &fillKind, &lineKind, &width, &stroked), 1);
  EXPECT_EQ(fillKind, ZPSELECT_COMMON);
  EXPECT_EQ(lineKind, ZPSELECT_COMMON);
  EXPECT_EQ(std::vector<float>(line.components, line.components + 3), (std::vector<float>{0, 0, 1}));
  const int* shownLine = world->frame->GetColourButtonLine();
  EXPECT_EQ(std::vector<int>(shownLine, shownLine + 3), (std::vector<int>{0, 0, 255}));
  // No fill: the box keeps its line alone.
  world->frame->SetSelectionColour(0, true, true);
  view.GetSelectionColours(&fill, &line, &fillKind, &lineKind, &width, &stroked);
  EXPECT_EQ(fillKind, ZPSELECT_NONE);
  EXPECT_EQ(lineKind, ZPSELECT_COMMON);
  const int* shownFill = world->frame->GetColourButtonFill();
  // -1 marks "no colour" on the button, which keeps it apart from black at 0, 0, 0.
  EXPECT_EQ(std::vector<int>(shownFill, shownFill + 3), (std::vector<int>{-1, -1, -1}));
  // The first undo brings the fill back and the second takes the blue line away. The box had no
  // line to begin with, so its line kind ends as none.
  view.OnEditUndo();
  view.OnEditUndo();
  view.GetSelectionColours(&fill, &line, &fillKind, &lineKind, &width, &stroked);
  EXPECT_EQ(fillKind, ZPSELECT_COMMON);
  EXPECT_EQ(lineKind, ZPSELECT_NONE);
  EXPECT_FALSE(zpSelectCanUndo(select));
}

// The colour dialogs start from the current colours: with nothing to show they come in the space the
// page paints with most; a picked box gives its fill, names its missing line "None", and the
// drawing attributes take both, so that what is drawn next matches.
TEST_F(ObjColourWindow, CurrentColoursFollowTheSelectionIntoTheDrawingAttributes) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // Two boxes are painted in CMYK and a small one in RGB, so CMYK is the space used most.
  ShownFile shown(pageFile("cmyk.pdf", "0 1 1 0 k 100 500 100 80 re f 1 0 0 0 k 150 540 100 80 re f "
                                       "0 0 1 rg 300 300 10 10 re f"));
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  EXPECT_EQ(GetPageColourSpace(&view), ZP_CS_DEVICE_CMYK);
  EXPECT_EQ(GetPageColourSpace(nullptr), -1);
  world->frame->OnMouseSelect();
  ZPGState* attributes = world->frame->GetDrawingAttributes();
  const ZPColour none{};
  // Clears both colours and sets a width of 2, so that with nothing picked there is no colour to
  // show.
  zpvGStateSetPaint(attributes, &none, &none, 2);

  ColourValue fill, line;
  float width = 0;
  std::string fillName, lineName;
  int32_t stroked = -1;
  EXPECT_TRUE(GetCurrentColours(&view, &fill, &line, &width, &fillName, &lineName, &stroked));
  EXPECT_EQ(fillName, "None");
  EXPECT_EQ(lineName, "None");
  EXPECT_EQ(fill.kind, COLOUR_KIND_NONE);
  // Even without a colour the value carries the page's space, so a dialog opened on it starts in
  // CMYK.
  EXPECT_EQ(fill.GetSpace(), COLOUR_SPACE_CMYK);
  EXPECT_EQ(line.GetSpace(), COLOUR_SPACE_CMYK);
  ZPColour attributesFill{}, attributesLine{};
  zpvGStateGetFillColour(attributes, &attributesFill);
  EXPECT_EQ(attributesFill.kind, ZP_CS_BAD);
  EXPECT_EQ(zpvGStateGetLineWidth(attributes), 2.0f);

  click(view, at(view, 400, 300));
  click(view, at(view, 110, 510));
  EXPECT_TRUE(GetCurrentColours(&view, &fill, &line, &width, &fillName, &lineName, &stroked));
  EXPECT_EQ(fillName, "CMYK");
  EXPECT_EQ(lineName, "None");
  EXPECT_EQ(fill.kind, COLOUR_KIND_COMPONENTS);
  // ColourValue counts components in percent, ZPColour from 0 to 1: the page's 0 1 1 0 reads as 0,
  // 100, 100, 0 here and goes into the drawing attributes as 0, 1, 1, 0 again.
  EXPECT_EQ(std::vector<float>(fill.components, fill.components + 4), (std::vector<float>{0, 100, 100, 0}));
  EXPECT_EQ(line.kind, COLOUR_KIND_NONE);
  zpvGStateGetFillColour(attributes, &attributesFill);
  zpvGStateGetStrokeColour(attributes, &attributesLine);
  EXPECT_EQ(attributesFill.kind, ZP_CS_DEVICE_CMYK);
  EXPECT_EQ(std::vector<float>(attributesFill.components, attributesFill.components + 4),
            (std::vector<float>{0, 1, 1, 0}));
  EXPECT_EQ(attributesLine.kind, ZP_CS_BAD);
  // Both boxes: their fills differ, so the fill is mixed and new objects get none.
  click(view, at(view, 400, 300));
  // The band encloses both large boxes, which span 100 to 250 and 500 to 620, and stays clear of
  // the small one at (300, 300).
  band(view, at(view, 90, 490), at(view, 260, 630));
  EXPECT_TRUE(GetCurrentColours(&view, &fill, &line, &width, &fillName, &lineName, &stroked));
  EXPECT_EQ(fill.kind, COLOUR_KIND_MIXED);
  zpvGStateGetFillColour(attributes, &attributesFill);
  // The CMYK fill taken over from the single box is dropped, not kept on from the earlier
  // selection.
  EXPECT_EQ(attributesFill.kind, ZP_CS_BAD);
  // Reading the colours changed nothing in the document.
  EXPECT_FALSE(shown.doc->IsModified());
}

TEST_F(ObjColourWindow, ExtractSelectionWritesAPdfOfThePickedBoxAlone) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and pdftoppm are needed";
  ShownFile shown(boxesPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  std::vector<std::string> opened;
  auto& opener = CMainFrame::ExtractedFileOpener();
  // Plain auto makes a copy of the handler; a reference would change along with the assignment
  // below.
  const auto kept = opener;
  // Records the path instead of opening the extracted file, so the test can see which file was
  // handed on and how often.
  opener = [&](const std::string& path) {
    opened.push_back(path);
    return 0;
  };
  EXPECT_FALSE(view.CanExtractSelection());
  pickRed(view);
  ASSERT_TRUE(view.CanExtractSelection());
  EXPECT_EQ(view.ExtractSelectionProposal(), "selection from boxes.pdf");
  {
    // Cancel in the chooser writes nothing.
    ChooserAnswers cancel({""}, true);
    world->frame->OnExtractSelection();
    // Shows that the chooser did appear, so the empty list below is due to Cancel and not to a
    // command that never ran.
    EXPECT_EQ(cancel.asked, 1);
  }
  EXPECT_TRUE(opened.empty());
  {
    // The chosen name has no extension; the file is expected as part.pdf.
    ChooserAnswers answer({dir.file("part")}, true);
    world->frame->OnExtractSelection();
  }
  opener = kept;
  const std::string part = dir.file("part.pdf");
  ASSERT_EQ(opened, std::vector<std::string>{part});
  const ToolRun check = run("qpdf --check " + q(part));
  EXPECT_EQ(check.status, 0) << check.out;
  const Raster page = renderPdftoppm(dir, part, 1, "part");
  ASSERT_GT(page.width, 0);
  // Red is found at its old page position, so extracting does not move it, and the spot where only
  // blue was painted is now white.
  EXPECT_EQ(colourAt(page, 110, 510), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(colourAt(page, 240, 610), (std::array<int, 3>{255, 255, 255}));
  // Taking a copy out changes nothing in the document.
  EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(shown.pdf)));
  EXPECT_FALSE(shown.doc->IsModified());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
