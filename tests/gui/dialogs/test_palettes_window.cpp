// The text spacing palette, the transform palette and the text fitting dialog in a real window
// under Xvfb: each is opened from its frame command on a file written in the test, a value is
// changed through its fields, and the saved file shows the change to pdftotext, pdftoppm and qpdf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zptlselect_attribs.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/galleyfittingdlg.h"
#include "gui/dialogs/textspacingdlg.h"
#include "gui/dialogs/transformdlg.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/view/autofitdefaults.h"
#include "gui/view/dravikwinutils.h"
#include "platform/gui/profile.h"
#include "text/zptlautofit.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_PALETTES_WINDOW_TEST";

class PalettesWindow : public TextEditWindowTest {
 protected:
  PalettesWindow() : TextEditWindowTest(kInner) {}

  // The colour pdftoppm gives a page point of a 792-point-high page at 72 dpi.
  std::array<int, 3> colourAt(const std::string& pdf, int x, int y, const std::string& name) {
    const Raster r = renderPdftoppm(dir, pdf, 1, name);
    const size_t at = (size_t(792 - y) * r.width + x) * r.channels;
    if (r.channels != 3 || at + 2 >= r.samples.size()) return {-1, -1, -1};
    return {uint8_t(r.samples[at]), uint8_t(r.samples[at + 1]), uint8_t(r.samples[at + 2])};
  }
  int undoSteps(ZPSelect* select, COrvaloUnekView& view) {
    int steps = 0;
    while (zpSelectCanUndo(select) && steps < 20) {
      view.OnEditUndo();
      steps++;
    }
    return steps;
  }
};

TEST_F(PalettesWindow, TextSpacingShowsTheEditedWordAndAppliesEachBoxAsOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  ASSERT_FALSE(file.empty());
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  // Nothing edited: the palette shows, its boxes empty and disabled.
  world->frame->OnTextSpacing();
  TextSpacingDlg* palette = TextSpacingDlg::Find(world->frame);
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(palette->IsShown());
  EXPECT_FALSE(palette->GetLetterEdit()->IsEnabled());
  EXPECT_FALSE(palette->GetLineModeList()->IsEnabled());
  EXPECT_EQ(palette->GetLetterEdit()->GetValue(), "");

  // The editor's selection reaches the palette through the view's notification.
  CTextEditor* editor = editAlpha(view);
  ASSERT_NE(editor, nullptr);
  view.NotifyTextChanged();
  EXPECT_TRUE(palette->GetLetterEdit()->IsEnabled());
  EXPECT_EQ(palette->GetLetterEdit()->GetValue(), "0.00");
  EXPECT_EQ(palette->GetWordEdit()->GetValue(), "0.00");
  // The paragraph has no space after of its own: nothing common to show.
  EXPECT_EQ(palette->GetParaEdit()->GetValue(), "");
  const std::string before = save(opened, "before.pdf");
  const pdftotextwords::Word beta = word(before, "beta");
  ZPTLine* first = zpTLGetFirstLine(editor->Cursor().CaretLine());
  auto selectAlpha = [&] {
    first = zpTLGetFirstLine(editor->Cursor().CaretLine());
    editor->ClearSelection();
    editor->Cursor().Span(first, 0, first, 5);
    ZPTLSelect* alpha = zpTLSelectRange(first, 0, first, 4);
    ASSERT_NE(alpha, nullptr);
    editor->SetSelection(alpha);
    free(alpha);
    editor->ShowSelection();
  };

  // An unchanged value applies nothing.
  palette->ApplyLetterSpace();
  EXPECT_FALSE(zpSelectCanUndo(select));

  // Without a selection the boxes show the word at the caret, and a value typed changes that word.
  ZPTLine* line = first;
  editor->ClearSelection();
  editor->Cursor().PlaceAt(line, 13);  // in "gamma"
  view.NotifyTextChanged();
  EXPECT_EQ(palette->GetLetterEdit()->GetValue(), "0.00");
  palette->GetLetterEdit()->ChangeValue("100");
  palette->ApplyLetterSpace();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Letter Spacing");
  ZPTLSelect* gamma = zpTLSelectRange(line, 11, line, 15);
  ASSERT_NE(gamma, nullptr);
  float spacing = 0;
  EXPECT_EQ(zpTLSelectGetCharSpacing(gamma, &spacing), 1);
  EXPECT_FLOAT_EQ(spacing, 100);
  free(gamma);
  const std::string gammaSpaced = save(opened, "gamma.pdf");
  EXPECT_NEAR(word(gammaSpaced, "beta").xMin, beta.xMin, 0.5);
  selectAlpha();
  view.NotifyTextChanged();
  EXPECT_GT(word(gammaSpaced, "gamma").xMax - word(gammaSpaced, "gamma").xMin,
            word(before, "gamma").xMax - word(before, "gamma").xMin + 4);

  // A new value is one step under its label.
  palette->GetLetterEdit()->ChangeValue("300");
  palette->ApplyLetterSpace();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Letter Spacing");
  // The whole box holds two letter spacings: the box shows none, and left empty applies nothing.
  editor->SelectAll();
  view.NotifyTextChanged();
  EXPECT_EQ(palette->GetLetterEdit()->GetValue(), "");
  EXPECT_EQ(palette->GetWordEdit()->GetValue(), "0.00");
  palette->ApplyLetterSpace();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Letter Spacing");
  selectAlpha();
  view.NotifyTextChanged();
  EXPECT_EQ(palette->GetLetterEdit()->GetValue(), "300.00");
  palette->GetWordEdit()->ChangeValue("400");
  palette->ApplyWordSpace();
  const std::string spaced = save(opened, "spaced.pdf");
  EXPECT_GT(word(spaced, "beta").xMin, beta.xMin + 10);
  EXPECT_EQ(run("qpdf --check " + q(spaced)).status, 0);

  // The reset button puts both back, one step each.
  palette->OnReset();
  // The editor's update after the change shows the spacing the text now has.
  EXPECT_EQ(palette->GetLetterEdit()->GetValue(), "0.00");
  const std::string reset = save(opened, "reset.pdf");
  EXPECT_NEAR(word(reset, "beta").xMin, beta.xMin, 0.5);

  // Para Space in the paragraph unit (millimetres): 5 mm after the paragraph.
  EXPECT_EQ(palette->GetUnitList()->GetSelection(), 2);
  palette->GetParaEdit()->ChangeValue("5");
  palette->ApplyParaSpace();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Paragraph Spacing");
  EXPECT_NEAR(zpTLGetParaReal(editor->Cursor().CaretLine(), "SpaceAfter"), 5 * 72 / 25.4, 0.01);
  // A new unit shows the typed space in it.
  palette->GetUnitList()->SetSelection(1);
  palette->OnUnitChanged();
  EXPECT_EQ(palette->GetParaEdit()->GetValue(), "0.50");
  palette->GetUnitList()->SetSelection(2);
  palette->OnUnitChanged();

  // Line spacing: exactly 30 points, then a multiple of the same line height.
  palette->GetLineModeList()->SetSelection(LINESPACE_EXACTLY);
  palette->OnLineSpaceModeChanged();
  palette->GetLineEdit()->SetValue("30");
  palette->ApplyLineSpace();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "leading");
  EXPECT_NEAR(zpTLGetParaReal(editor->Cursor().CaretLine(), "Leading"), 30, 0.01);
  view.NotifyTextChanged();
  EXPECT_EQ(palette->GetLineEdit()->GetValue(), "30.0");
  EXPECT_EQ(palette->GetLineModeList()->GetSelection(), LINESPACE_EXACTLY);
  palette->GetLineModeList()->SetSelection(LINESPACE_MULTIPLE);
  palette->OnLineSpaceModeChanged();
  EXPECT_EQ(palette->GetLineUnitLabel()->GetLabel(), "lines");
  EXPECT_EQ(palette->GetLineEdit()->GetValue(), "2.08");  // 30 / (1.2 x 12)
  const std::string lined = save(opened, "lined.pdf");
  EXPECT_EQ(run("qpdf --check " + q(lined)).status, 0);

  // Gamma's and Alpha's letters, the words, the two resets, para space, the mode Exactly, 30
  // points and the multiple: one step each.
  EXPECT_EQ(undoSteps(select, view), 9);
  const std::string undone = save(opened, "undone.pdf");
  EXPECT_NEAR(word(undone, "beta").xMin, beta.xMin, 0.5);

  // Closing hides the palette and keeps its place.
  palette->Close();
  EXPECT_FALSE(palette->IsShown());
  EXPECT_EQ(TextSpacingDlg::Find(world->frame), palette);
  EXPECT_NE(GetProfileString(kWindowPositionsSection, "TextSpacingDialog"), "");
  view.ResetMouseMode();
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(PalettesWindow, TransformMovesScalesAndShowsThePickedBoxInTheRulerUnit) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = pageFile("box.pdf", kBox);  // blue, (100, 500) to (200, 580)
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  world->frame->OnTransform();
  TransformDlg* palette = TransformDlg::Find(world->frame);
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(palette->IsShown());
  // Nothing picked: all eight fields empty and disabled.
  for (int i = 0; i < 4; i++) {
    EXPECT_FALSE(palette->GetEdit(i)->IsEnabled()) << i;
    EXPECT_FALSE(palette->GetCombo(i)->IsEnabled()) << i;
    EXPECT_EQ(palette->GetEdit(i)->GetValue(), "") << i;
  }

  click(view, at(view, 150, 540));
  ASSERT_EQ(zpSelectCount(select), 1u);
  view.NotifySelectionChanged();
  // Centimetres, the reference point in the centre; Y counts down from the top of the page.
  EXPECT_EQ(palette->GetEdit(0)->GetValue(), "5.29 cm");
  EXPECT_EQ(palette->GetEdit(1)->GetValue(), "8.89 cm");
  EXPECT_EQ(palette->GetEdit(2)->GetValue(), "3.53 cm");
  EXPECT_EQ(palette->GetEdit(3)->GetValue(), "2.82 cm");
  EXPECT_EQ(palette->GetCombo(0)->GetValue(), "100%");
  EXPECT_EQ(palette->GetCombo(2)->GetValue(), wxString::FromUTF8("0\xC2\xB0"));

  // The bottom-right corner shows its place and moves nothing.
  palette->OnOriginChosen(9);
  EXPECT_EQ(palette->GetEdit(0)->GetValue(), "7.06 cm");
  EXPECT_EQ(palette->GetEdit(1)->GetValue(), "10.30 cm");
  EXPECT_FALSE(zpSelectCanUndo(select));
  // "100%" for an unscaled box changes nothing either.
  palette->GetCombo(0)->ChangeValue("100%");
  palette->OnHorizontalScale();
  EXPECT_FALSE(zpSelectCanUndo(select));

  // X of the bottom-right corner to 10 cm (283.46 points): the box moves right.
  palette->GetEdit(0)->ChangeValue("10 cm");
  palette->OnPositionOrSizeDone();
  EXPECT_EQ(boxes(opened.pdf), (std::vector<Box>{Box{183, 500, 283, 580}}));
  EXPECT_EQ(palette->GetEdit(0)->GetValue(), "10.00 cm");

  // 150 % with proportions kept scales both ways about the bottom-left corner, as one step.
  palette->GetCombo(0)->ChangeValue("150%");
  palette->OnHorizontalScale();
  EXPECT_EQ(boxes(opened.pdf), (std::vector<Box>{Box{183, 500, 333, 620}}));
  EXPECT_EQ(palette->GetCombo(1)->GetValue(), "150%");
  view.OnEditUndo();
  EXPECT_EQ(boxes(opened.pdf), (std::vector<Box>{Box{183, 500, 283, 580}}));
  // Without them only the horizontal axis changes, about the left edge.
  palette->OnKeepProportions();
  palette->GetCombo(0)->ChangeValue("200%");
  palette->OnHorizontalScale();
  EXPECT_EQ(boxes(opened.pdf), (std::vector<Box>{Box{183, 500, 383, 580}}));
  // A height typed about the bottom-right corner keeps that corner; the width goes with it as the
  // field shows it ("7.06 cm" is 200.13 points).
  palette->GetEdit(3)->ChangeValue("4.23 cm");  // 120 points
  palette->OnPositionOrSizeDone();
  EXPECT_EQ(boxes(opened.pdf), (std::vector<Box>{Box{183, 500, 384, 620}}));
  EXPECT_EQ(palette->GetEdit(3)->GetValue(), "4.23 cm");

  const std::string saved = saveAs(opened.pdf);
  ASSERT_NE(saved, "") << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  EXPECT_EQ(colourAt(saved, 370, 610, "moved"), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(colourAt(saved, 150, 540, "left"), (std::array<int, 3>{255, 255, 255}));

  // A rotation of 370 degrees turns the box by 10.
  palette->GetCombo(2)->ChangeValue("370");
  palette->OnRotation(false);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "rotate");
  EXPECT_EQ(palette->GetCombo(2)->GetValue(), wxString::FromUTF8("10\xC2\xB0"));
  // A skew entry chosen sets the skew; 200 typed is taken as 20, which it already is.
  palette->GetCombo(3)->SetSelection(7);  // "20°"
  palette->OnSkew(true);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "skew");
  EXPECT_EQ(palette->GetCombo(3)->GetValue(), wxString::FromUTF8("20\xC2\xB0"));
  EXPECT_EQ(palette->GetCombo(2)->GetValue(), wxString::FromUTF8("10\xC2\xB0"));
  const ZPUndoRecord* newest = zpSelectUndoPeek(select);
  palette->GetCombo(3)->ChangeValue("200");
  palette->OnSkew(false);
  EXPECT_EQ(zpSelectUndoPeek(select), newest);

  palette->Close();
  EXPECT_FALSE(palette->IsShown());
  EXPECT_NE(GetProfileString(kWindowPositionsSection, "TransformDialog"), "");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(PalettesWindow, TextFittingSetsTheEditedBoxOrTheDefaultsForNewBoxes) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ClearDefaultAutofitSettings();
  const std::string file = twoBoxes();
  doctest::OpenedFile opened(file, true);
  ASSERT_NO_FATAL_FAILURE(showPrepared(opened));
  COrvaloUnekView& view = *opened.view;
  CTextEditor* editor = editAlpha(view);
  ASSERT_NE(editor, nullptr);
  ZPTextGalley* box = editor->Cursor().CaretLine()->galley;

  int asked = 0;
  world->dialog = [&](CDialog& d) {
    asked++;
    auto& fitting = dynamic_cast<CGalleyFittingSimple&>(d);
    EXPECT_EQ(fitting.m_pGalley, box);
    // A box without fitting of its own has the negative size limits of spacing fits: the dialog
    // shows the scaling limits 0.7 and 1.3 instead.
    EXPECT_EQ(fitting.GetPercentList()->GetStringSelection(), "30");
    EXPECT_FLOAT_EQ(fitting.m_settings.maxFontSize, 1.3f);
    EXPECT_FALSE(fitting.GetBox(CGalleyFittingSimple::SHRINK)->GetValue());
    EXPECT_FALSE(fitting.GetBox(CGalleyFittingSimple::SHRINK_FONTS)->IsEnabled());
    EXPECT_FALSE(fitting.GetBox(CGalleyFittingSimple::SHRINK_LETTERS)->IsEnabled());
    fitting.GetBox(CGalleyFittingSimple::SHRINK)->SetValue(true);
    fitting.OnBoxChanged();
    EXPECT_TRUE(fitting.GetBox(CGalleyFittingSimple::SHRINK_FONTS)->IsEnabled());
    EXPECT_TRUE(fitting.GetBox(CGalleyFittingSimple::SHRINK_LETTERS)->GetValue());
    EXPECT_FALSE(fitting.GetPercentList()->IsEnabled());
    fitting.GetBox(CGalleyFittingSimple::SHRINK_FONTS)->SetValue(true);
    fitting.OnBoxChanged();
    EXPECT_TRUE(fitting.GetPercentList()->IsEnabled());
    fitting.GetPercentList()->SetSelection(3);  // "40"
    fitting.OnPercentChosen();
    return int(IDOK);
  };
  world->frame->OnTextBlockAlign(ID_TEXTFITTING);
  EXPECT_EQ(asked, 1);
  ZPAutofitSettings s;
  zpGalleyGetAutofit(&s, box);
  EXPECT_EQ(s.doShrink, 1);
  EXPECT_EQ(s.shrinkFonts, 1);
  EXPECT_NEAR(s.minFontSize, 0.6f, 1e-5);
  EXPECT_TRUE(opened.doc->IsModified());
  EXPECT_EQ(GetProfileInt(kGalleyFittingSection, "shrinkEnable", 0), 1);
  EXPECT_EQ(GetProfileInt(kGalleyFittingSection, "minFontSize", 0), 600);
  ZPAutofitSettings kept;
  EXPECT_FALSE(GetDefaultAutofitSettings(&kept));  // the box took them, not the defaults

  // The saved file carries the box's fitting; the text is still there.
  const std::string saved = save(opened, "fitted.pdf");
  const std::string qdf = dir.file("fitted-qdf.pdf");
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(saved) + " " + q(qdf)).status, 0);
  EXPECT_NE(runStdout("grep -a -c /DoShrink " + q(qdf)).out, "0\n");
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  word(saved, "Alpha");

  // Opened again on the box, the dialog shows the box's settings; Cancel stores nothing.
  world->dialog = [&](CDialog& d) {
    auto& fitting = dynamic_cast<CGalleyFittingSimple&>(d);
    EXPECT_TRUE(fitting.GetBox(CGalleyFittingSimple::SHRINK)->GetValue());
    EXPECT_EQ(fitting.GetPercentList()->GetStringSelection(), "40");
    fitting.GetBox(CGalleyFittingSimple::SHRINK)->SetValue(false);
    fitting.OnBoxChanged();
    return int(IDCANCEL);
  };
  world->frame->OnTextBlockAlign(ID_TEXTFITTING);
  zpGalleyGetAutofit(&s, box);
  EXPECT_EQ(s.doShrink, 1);

  // No box edited: the settings become the frame's defaults for new boxes.
  view.ResetMouseMode();
  world->dialog = [&](CDialog& d) {
    auto& fitting = dynamic_cast<CGalleyFittingSimple&>(d);
    EXPECT_EQ(fitting.m_pGalley, nullptr);
    EXPECT_TRUE(fitting.GetBox(CGalleyFittingSimple::SHRINK)->GetValue());  // from the profile
    fitting.GetBox(CGalleyFittingSimple::STRETCH)->SetValue(true);
    fitting.OnBoxChanged();
    return int(IDOK);
  };
  world->frame->OnTextBlockAlign(ID_TEXTFITTING);
  ASSERT_TRUE(GetDefaultAutofitSettings(&kept));
  EXPECT_EQ(kept.doShrink, 1);
  EXPECT_EQ(kept.doStretch, 1);
  ClearDefaultAutofitSettings();
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
