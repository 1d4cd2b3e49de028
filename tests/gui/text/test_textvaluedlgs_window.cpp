// The frame's text dialogs in a real window under Xvfb: with a word selected in the in-place
// editor, each command's dialog (answered through the test hook as a user would fill it) changes
// the word, the saved file shows it to pdftotext and pdftoppm, and one undo step puts it back;
// outside text editing the commands open nothing. The font-size find dialog, preset from the
// selected word, gives every run of that size the new size as one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "document/zpdoc.h"
#include "document/zpdoccollection.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_attribs.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/tovekspicker.h"
#include "gui/text/decorationdlg.h"
#include "gui/text/findrepfontdlg.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/findrepfontsizedlg.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/text/textvaluedlgs.h"
#include "gui/text/oversetwarning.h"
#include "platform/gui/profile.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "pdf_testutil.h"
#include "pdftotext_words_testutil.h"
#include "raster_testutil.h"
#include "text/zptldecorate.h"
#include "text/zptlgalley.h"
#include "text/zptlstyle.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_TEXTDLGS_WINDOW_TEST";

class TextDialogsWindow : public TextEditWindowTest {
 protected:
  TextDialogsWindow() : TextEditWindowTest(kInner) {}

  // The editor edits the top box of the two with "Alpha" selected.
  CTextEditor* editAlpha(doctest::OpenedFile& opened) {
    showPrepared(opened);
    return TextEditWindowTest::editAlpha(*opened.view);
  }
  static double width(const pdftotextwords::Word& w) { return w.xMax - w.xMin; }

  // The frame's dialogs are answered by fill (true: OK was pressed and the dialog ended so).
  template <class Dialog>
  void answer(std::function<void(Dialog&)> fill) {
    world->dialog = [fill, this](CDialog& shown) {
      asked++;
      auto* dialog = dynamic_cast<Dialog*>(&shown);
      if (!dialog) {
        ADD_FAILURE() << "another dialog: " << shown.GetTitle().utf8_string();
        return int(IDCANCEL);
      }
      fill(*dialog);
      return dialog->GetReturnCode() == wxID_OK ? int(IDOK) : int(IDCANCEL);
    };
  }
  int asked = 0;
};

TEST_F(TextDialogsWindow, EachDialogChangesTheSelectedWordInOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  const pdftotextwords::Word alpha = word(file, "Alpha"), beta = word(file, "beta");
  ASSERT_GT(height(alpha), 6);
  struct Row {
    const char* name;
    const char* label;
    std::function<void()> prepare;  // the answer to the dialog
    void (CMainFrame::*command)();
    std::function<void(const std::string& before, const std::string& changed)> check;
  } rows[] = {
      {"rise", "text rise",
       [&] {
         answer<CTextRiseDlg>([](CTextRiseDlg& d) {
           EXPECT_EQ(d.FieldText(0), "0.00");  // no rise yet
           d.SetFieldText(0, "50");
           d.OnOK();
         });
       },
       &CMainFrame::OnTextRise,
       [&](const std::string&, const std::string& changed) {
         // The word starts half its size (6 points) higher.
         bool found = false;
         for (const pdftotextwords::Word& w : pdftotextwords::read(changed))
           if (!w.text.empty() && w.text[0] == 'A' && std::fabs(w.xMin - alpha.xMin) < 0.5) {
             EXPECT_NEAR(w.yMin, alpha.yMin - 6, 1.0);
             found = true;
           }
         EXPECT_TRUE(found);
       }},
      {"scale", "Horizontal Scale",
       [&] {
         answer<CHorizScaleDlg>([](CHorizScaleDlg& d) {
           EXPECT_EQ(d.FieldText(0), "100");
           d.SetFieldText(0, "200");
           d.OnOK();
         });
       },
       &CMainFrame::OnHorizontalScale,
       [&](const std::string&, const std::string& changed) {
         EXPECT_GT(width(word(changed, "Alpha")), width(alpha) * 1.8);
         EXPECT_NEAR(width(word(changed, "beta")), width(beta), 0.5);
       }},
      {"letter spacing", "Letter Spacing",
       [&] {
         answer<CLetterSpaceDlg>([](CLetterSpaceDlg& d) {
           EXPECT_EQ(d.FieldText(0), "0.00");
           d.SetFieldText(0, "300");  // the word spacing is left as it was
           d.OnOK();
           EXPECT_TRUE(d.Result().letterChanged);
           EXPECT_FALSE(d.Result().wordChanged);
         });
       },
       &CMainFrame::OnLetterSpacing,
       [&](const std::string&, const std::string& changed) {
         // Alpha's letters spread and push beta along; beta keeps its own spacing.
         EXPECT_GT(word(changed, "beta").xMin, beta.xMin + 10);
         EXPECT_NEAR(width(word(changed, "beta")), width(beta), 0.5);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    doctest::OpenedFile opened(file, true);
    CTextEditor* editor = editAlpha(opened);
    ASSERT_NE(editor, nullptr);
    ZPSelect* select = zpDocGetSelect(opened.pdf);
    const std::string before = save(opened, std::string(r.name) + "-before.pdf");
    asked = 0;
    r.prepare();
    (world->frame->*r.command)();
    EXPECT_EQ(asked, 1);
    EXPECT_STREQ(zpSelectUndoGetLabel(select), r.label);
    EXPECT_TRUE(opened.doc->IsModified());
    const std::string changed = save(opened, std::string(r.name) + "-changed.pdf");
    r.check(before, changed);
    EXPECT_EQ(run("qpdf --check " + q(changed)).status, 0);
    opened.view->OnEditUndo();
    EXPECT_FALSE(zpSelectCanUndo(select));
    opened.view->ResetMouseMode();
    // Outside text editing the command asks nothing and changes nothing.
    asked = 0;
    (world->frame->*r.command)();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(zpSelectCanUndo(select));
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(TextDialogsWindow, OkWithoutAChangeAppliesNothingAndSpaceAfterSetsTheParagraph) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  CTextEditor* editor = editAlpha(opened);
  ASSERT_NE(editor, nullptr);
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  // The rise shown is the text's: OK as it stands, or with the field emptied, changes nothing.
  answer<CTextRiseDlg>([](CTextRiseDlg& d) { d.OnOK(); });
  world->frame->OnTextRise();
  answer<CTextRiseDlg>([](CTextRiseDlg& d) {
    d.SetFieldText(0, "");
    d.OnOK();
  });
  world->frame->OnTextRise();
  // Text that is no number keeps the dialog open; Cancel then leaves everything as it was.
  answer<CHorizScaleDlg>([&](CHorizScaleDlg& d) {
    d.SetFieldText(0, "wide");
    d.OnOK();
    EXPECT_NE(d.GetReturnCode(), wxID_OK);
    d.OnCancel();
  });
  world->frame->OnHorizontalScale();
  EXPECT_FALSE(zpSelectCanUndo(select));
  ASSERT_EQ(world->messages.size(), 1u);

  // Space after: a selection whose paragraph has none set shows an empty field; the value typed
  // is set as one step.
  answer<CSpaceAfterDlg>([](CSpaceAfterDlg& d) {
    EXPECT_EQ(d.FieldText(0), "");
    d.SetFieldText(0, "24");
    d.OnOK();
  });
  world->frame->OnSpaceAfter();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Paragraph Spacing");
  EXPECT_FLOAT_EQ(zpTLGetParaReal(editor->Cursor().CaretLine(), "SpaceAfter"), 24);
  // Shown again it starts from 24; the same value again adds no step.
  answer<CSpaceAfterDlg>([](CSpaceAfterDlg& d) {
    EXPECT_EQ(d.FieldText(0), "24.0");
    d.OnOK();
  });
  world->frame->OnSpaceAfter();
  opened.view->OnEditUndo();
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_FLOAT_EQ(zpTLGetParaReal(editor->Cursor().CaretLine(), "SpaceAfter"), 0);

}

TEST_F(TextDialogsWindow, SpaceAfterGoesToEveryParagraphOfTheSelection) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // A box of two paragraphs that tvtool flows onto a blank page, its top at 700 points.
  const std::string blank = dir.file("blank.pdf"), file = dir.file("paras.pdf"), text = dir.file("paras.txt");
  writeFile(blank, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"}));
  writeFile(text, "Alpha beta gamma\n\nDelta next words\n");
  const ToolRun flowed = tvtool("flow " + q(blank) + " " + q(file) + " 1 --box 72,500,300,200 --text " + q(text) +
                                " --font Times-Roman --size 12");
  ASSERT_EQ(flowed.status, 0) << flowed.out;
  ASSERT_NE(flowed.out.find("paragraphs: 2"), std::string::npos) << flowed.out;
  doctest::OpenedFile opened(file, true);
  int asked = -1;
  objwindow::showPreparedInObjectTool(*world->frame, opened, &asked);
  COrvaloUnekView& view = *opened.view;
  ZPTLine* first = pickBox(view, 80, 695);
  ASSERT_NE(first, nullptr);
  ZPTLine* second = first->next;
  while (second && second->count == 0) second = second->next;
  ASSERT_NE(second, nullptr);
  // From "beta" in the first paragraph to "next" in the second, the caret in the second.
  view.SelectTextEditMode();
  CTextEditor* editor = view.GetTextEditor();
  ASSERT_NE(editor, nullptr);
  editor->Cursor().Span(first, 6, second, 10);
  OwnedSelection range(zpTLSelectRange(first, 6, second, 9));
  editor->SetSelection(range.p);
  editor->ShowSelection();
  ASSERT_NE(editor->Cursor().Selection(), nullptr);
  answer<CSpaceAfterDlg>([](CSpaceAfterDlg& d) {
    d.SetFieldText(0, "24");
    d.OnOK();
  });
  world->frame->OnSpaceAfter();
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(opened.pdf)), "Paragraph Spacing");
  EXPECT_FLOAT_EQ(zpTLGetParaReal(first, "SpaceAfter"), 24);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(second, "SpaceAfter"), 24);
  EXPECT_NE(editor->Cursor().Selection(), nullptr);  // the text stays selected
}

TEST_F(TextDialogsWindow, UnderlineOptionsSetTheLineWeightOfTheSelectedWord) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editAlpha(opened);
  ASSERT_NE(editor, nullptr);
  ZPSelect* select = zpDocGetSelect(opened.pdf);

  // Not underlined: every value control is disabled, and OK writes nothing.
  answer<CDecorationDlg>([](CDecorationDlg& d) {
    EXPECT_EQ(d.GetTitle(), "Underline Options");
    EXPECT_FALSE(d.WeightField()->IsEnabled());
    EXPECT_FALSE(d.AutoWeightBox()->IsEnabled());
    d.OnCancel();
  });
  world->frame->OnUnderlineOptions();
  EXPECT_FALSE(zpSelectCanUndo(select));

  editor->SetDecoration(editor->Cursor().Selection(), 0);
  const std::string thin = save(opened, "thin.pdf");
  // Underlined with the automatic weight of 12-point text: 0.59, its field disabled. Clearing Auto
  // and typing 3 makes the line three points thick.
  // The colour comes from the compact colour dialog, without its no-colour box.
  bool picked = false;
  const auto decoration = [&picked](CDecorationDlg& d) {
    EXPECT_EQ(d.EnableBox()->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(d.WeightField()->GetValue(), "0.59");
    EXPECT_FALSE(d.WeightField()->IsEnabled());
    d.AutoWeightBox()->Set3StateValue(wxCHK_UNCHECKED);
    d.OnBoxClicked(d.AutoWeightBox());
    EXPECT_TRUE(d.WeightField()->IsEnabled());
    d.WeightField()->ChangeValue("3");
    // Not the text's colour: the colour picked shows on the colour button, which chooses as
    // "C&hoose..." does.
    EXPECT_FALSE(d.ColourButton()->IsEnabled());
    d.SameColourBox()->Set3StateValue(wxCHK_UNCHECKED);
    d.OnBoxClicked(d.SameColourBox());
    EXPECT_TRUE(d.ColourButton()->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, d.ColourButton()->GetId());
    click.SetEventObject(d.ColourButton());
    d.ColourButton()->ProcessWindowEvent(click);
    EXPECT_TRUE(picked);
    EXPECT_EQ(d.ColourButton()->GetColour(), RGB(0, 0, 255));
    d.OnOK();
  };
  world->dialog = [&](CDialog& shown) {
    if (auto* picker = dynamic_cast<ToveksPicker*>(&shown)) {
      picked = true;
      EXPECT_EQ(picker->GetNoColourBox(), nullptr);
      picker->PickColour(RGB(0, 0, 255));
      return int(IDOK);
    }
    auto* d = dynamic_cast<CDecorationDlg*>(&shown);
    if (!d) {
      ADD_FAILURE() << "another dialog: " << shown.GetTitle().utf8_string();
      return int(IDCANCEL);
    }
    decoration(*d);
    return d->GetReturnCode() == wxID_OK ? int(IDOK) : int(IDCANCEL);
  };
  world->frame->OnUnderlineOptions();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Underline Options");
  ZPTextDecoration* common = zpTLSelectGetCommonDecoration(editor->Cursor().Selection(), 0);
  ASSERT_NE(common, nullptr);
  EXPECT_FLOAT_EQ(common->slot[0].width, 3);
  EXPECT_EQ(common->slot[0].widthAuto, 0);
  float rgb[3] = {0, 0, 0};
  zpColourGetRGB(nullptr, rgb, &common->slot[0].colour);
  EXPECT_FLOAT_EQ(rgb[2], 1);
  EXPECT_FLOAT_EQ(rgb[0], 0);
  free(common);
  const std::string thick = save(opened, "thick.pdf");
  const pdftotextwords::Word alpha = word(file, "Alpha");
  const int top = int(alpha.yMax) - 4, bottom = int(alpha.yMax) + 4;
  EXPECT_GT(darkPixels(thick, int(alpha.xMin), top, int(alpha.xMax), bottom, "thick"),
            darkPixels(thin, int(alpha.xMin), top, int(alpha.xMax), bottom, "thin") + 40);
  EXPECT_EQ(run("qpdf --check " + q(thick)).status, 0);
  // One step back is the thin line again.
  opened.view->OnEditUndo();
  common = zpTLSelectGetCommonDecoration(editor->Cursor().Selection(), 0);
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(common->slot[0].widthAuto, 1);
  free(common);
}

TEST_F(TextDialogsWindow, FontSizeSearchGivesEveryRunOfTheSelectedSizeTheNewSize) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = twoBoxes();
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editAlpha(opened);
  ASSERT_NE(editor, nullptr);
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  const double before = height(word(file, "Other"));

  world->frame->OnFindRepFontSize();
  auto* dialog = dynamic_cast<FindRepFontSizeDlg*>(wxWindow::FindWindowByName("FindRepFontSizeDlg", world->frame));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsShown());
  // Preset from the selected word, in a list of "Any" and the document's fonts only.
  EXPECT_EQ(dialog->FontCombo()->GetValue(), "Times-Roman");
  EXPECT_EQ(dialog->FontCombo()->GetString(0), "Any");
  for (unsigned i = 1; i < dialog->FontCombo()->GetCount(); i++)
    EXPECT_EQ(dialog->FontCombo()->GetString(i).Find("---"), wxNOT_FOUND) << i;
  EXPECT_EQ(dialog->FontCombo()->Shape().installedFonts, 0);
  EXPECT_EQ(dialog->FindSizeCombo()->GetValue(), "12");
  dialog->NewSizeCombo()->SetValue("20");
  dialog->OnReplaceAll(true);
  EXPECT_GT(dialog->GetTotal(), 0);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Replace All");
  const std::string changed = save(opened, "sized.pdf");
  // Both boxes' words, not only the selected one.
  for (const char* w : {"Alpha", "gamma", "Other", "stay"}) EXPECT_NEAR(height(word(changed, w)), before * 20 / 12, 1.0) << w;
  EXPECT_EQ(run("qpdf --check " + q(changed)).status, 0);
  opened.view->OnEditUndo();
  EXPECT_FALSE(zpSelectCanUndo(select));
  // Closed, it keeps its sizes for the next time it is shown without a selection.
  dialog->OnClose();
  EXPECT_FALSE(dialog->IsShown());
  editor->ClearSelection();
  world->frame->OnFindRepFontSize();
  EXPECT_EQ(dialog->FindSizeCombo()->GetValue(), "12");
  EXPECT_EQ(dialog->NewSizeCombo()->GetValue(), "20");
  dialog->OnClose();
}

// A font chosen from the installed ones heads the document section of both font boxes, once, and
// is still the font it was.
TEST_F(TextDialogsWindow, AFontJustUsedHeadsBothFontBoxes) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  ASSERT_NE(opened.pdf, nullptr);
  auto* first = new CCustFontComboBox(world->frame, wxID_ANY, false);
  auto* second = new CCustFontComboBox(world->frame, wxID_ANY, false);
  ASSERT_TRUE(first->FillFromView(opened.pdf, "Any"));
  second->FillFromView(opened.pdf, "Any");
  const FontListShape before = first->Shape();
  if (before.installedFonts == 0) GTEST_SKIP() << "no installed fonts";
  const unsigned count = first->GetCount();
  const wxString installed = first->GetString(count - 1);
  first->SetSelection(int(count - 1));
  ZPFont* chosen = first->GetChosenFont();
  ASSERT_NE(chosen, nullptr) << dvkErrorGetMessage();
  first->AddRecentFont(installed, second);
  for (CCustFontComboBox* box : {first, second}) {
    EXPECT_EQ(box->GetString(0), "Any");
    EXPECT_EQ(box->GetString(1), installed);
    EXPECT_EQ(box->GetSelection(), 1);
    EXPECT_EQ(box->GetCount(), count);
    EXPECT_EQ(box->Shape().documentFonts, before.documentFonts + 1);
    EXPECT_EQ(box->Shape().installedFonts, before.installedFonts - 1);
    EXPECT_EQ(box->FindString(installed, true), 1);
  }
  EXPECT_NE(first->GetChosenFont(), nullptr) << dvkErrorGetMessage();
  // Already first: nothing changes, in either box.
  second->SetSelection(0);
  first->AddRecentFont(installed, second);
  EXPECT_EQ(first->GetCount(), count);
  EXPECT_EQ(second->GetSelection(), 0);
  first->Destroy();
  second->Destroy();
}

TEST_F(TextDialogsWindow, FontSearchGivesTheChosenFontToTheTextAndPutsItFirst) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  CTextEditor* editor = editAlpha(opened);
  ASSERT_NE(editor, nullptr);
  world->frame->OnFindRepFont();
  auto* dialog = dynamic_cast<FindRepFontDlg*>(wxWindow::FindWindowByName("FindRepFontDialog", world->frame));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->FindFontCombo()->GetValue(), "Times-Roman");  // the selected word's
  const int mono = dialog->NewFontCombo()->FindString("DejaVu Sans Mono");
  ASSERT_NE(mono, wxNOT_FOUND);
  dialog->NewFontCombo()->SetSelection(mono);
  dialog->OnReplaceAll(true);
  EXPECT_GT(dialog->GetTotal(), 0);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(opened.pdf)), "Replace All");
  EXPECT_EQ(dialog->FindFontCombo()->GetString(1), "DejaVu Sans Mono");
  EXPECT_EQ(dialog->NewFontCombo()->GetString(0), "DejaVu Sans Mono");
  // The new font is chosen in both lists, once each.
  EXPECT_EQ(dialog->FindFontCombo()->GetValue(), "DejaVu Sans Mono");
  EXPECT_EQ(dialog->NewFontCombo()->GetValue(), "DejaVu Sans Mono");
  EXPECT_EQ(dialog->NewFontCombo()->FindString("DejaVu Sans Mono", true), 0);
  const std::string changed = save(opened, "font.pdf");
  const std::string fonts = runStdout("pdffonts " + q(changed)).out;
  EXPECT_NE(fonts.find("DejaVu Sans Mono"), std::string::npos) << fonts;
  EXPECT_EQ(run("qpdf --check " + q(changed)).status, 0);
  // Every word of both boxes is in the new font: wider than in Times.
  EXPECT_GT(width(word(changed, "stay")), width(word(twoBoxes(), "stay")) * 1.2);
  dialog->OnClose();
  EXPECT_FALSE(dialog->IsShown());
}

}  // namespace

namespace {

// Text typed into a box until it no longer fits marks that box for the overset warning, and the
// warning is shown once for each box: again for the same box nothing, for another box once more,
// and never after "Don't tell me again".
// In a portfolio the font replacement goes through every member once, from the one on show round
// to those before it, and stops there.
TEST_F(TextDialogsWindow, FontReplacementInAPortfolioReachesEveryMember) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string a = timesPageFile("a.pdf", "BT /F1 12 Tf 72 748 Td (Alpha beta gamma) Tj ET");
  const std::string b = timesPageFile("b.pdf", "BT /F1 12 Tf 72 748 Td (Other words stay) Tj ET");
  const std::string c = timesPageFile("c.pdf", "BT /F1 12 Tf 72 748 Td (Third member here) Tj ET");
  std::vector<const char*> paths = {a.c_str(), b.c_str(), c.c_str()};
  ZPDoc* made = zpDocCreateCollection(paths.data(), 3, nullptr);
  ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
  const std::string file = dir.file("portfolio.pdf");
  ASSERT_EQ(zpSerialise(file.c_str(), made, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocFreeCollection(made);
  doctest::OpenedFile opened(file, true);
  ZPDoc* portfolio = doctest::PortfolioOf(opened);
  ASSERT_TRUE(zpDocIsCollection(portfolio));
  ASSERT_EQ(opened.doc->OpenCollectionMember(1), 0) << dvkErrorGetMessage();

  world->frame->OnFindRepFont();
  auto* dialog = dynamic_cast<FindRepFontDlg*>(wxWindow::FindWindowByName("FindRepFontDialog", world->frame));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->FindFontCombo()->GetValue(), "Any");
  const int mono = dialog->NewFontCombo()->FindString("DejaVu Sans Mono");
  ASSERT_NE(mono, wxNOT_FOUND);
  dialog->NewFontCombo()->SetSelection(mono);
  dialog->OnReplaceAll(true);
  EXPECT_EQ(dialog->GetTotal(), 3) << "the one line of each of the three members";
  // A second run finds no text in the old font anywhere: the walk came round once, and no further.
  const int times = dialog->FindFontCombo()->FindString("Times-Roman", true);
  ASSERT_NE(times, wxNOT_FOUND);
  dialog->FindFontCombo()->SetSelection(times);
  dialog->OnReplaceAll(true);
  EXPECT_EQ(dialog->GetTotal(), 0);
  dialog->OnClose();
}

TEST_F(TextDialogsWindow, TheOversetWarningIsShownOncePerOverflowingBox) {
  if (!doctest::OnTheDisplay(kInner)) return;
  WriteProfileInt(kOversetSection, kOversetDoNotAsk, 0);
  doctest::OpenedFile opened(twoBoxes(), true);
  CTextEditor* editor = editAlpha(opened);
  ASSERT_NE(editor, nullptr);
  editor->TakeOversetPending();
  // Lines typed: the box keeps its size and the text runs out of it.
  for (int i = 0; i < 60; i++)
    for (char c : std::string("overflowing words\r")) editor->OnChar(uint32_t(c));
  wxYield();
  const uintptr_t box = editor->TakeOversetPending();
  ASSERT_NE(box, 0u) << "typing past the box's end marks it as overset";
  EXPECT_EQ(box, reinterpret_cast<uintptr_t>(editor->Cursor().CaretLine()->galley));

  int shown = 0;
  bool tickedFirst = true;
  world->dialog = [&](CDialog& dialog) {
    auto* notice = dynamic_cast<OversetWarning*>(&dialog);
    if (!notice) return int(IDCANCEL);
    shown++;
    tickedFirst = notice->DoNotTellBox()->GetValue();
    if (shown == 2) notice->DoNotTellBox()->SetValue(true);
    notice->OnOK();
    return int(IDOK);
  };
  OversetNotices notices;
  EXPECT_TRUE(ShowOversetNotice(world->frame, notices, box));
  EXPECT_FALSE(tickedFirst);
  EXPECT_FALSE(ShowOversetNotice(world->frame, notices, box));
  EXPECT_EQ(shown, 1);
  // Another box overflowing is told about once too; this time "Don't tell me again" is ticked.
  EXPECT_TRUE(ShowOversetNotice(world->frame, notices, box + 8));
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(GetProfileInt(kOversetSection, kOversetDoNotAsk, 0), 1);
  EXPECT_FALSE(ShowOversetNotice(world->frame, notices, box + 16));
  EXPECT_EQ(shown, 2);
  world->dialog = nullptr;
  WriteProfileInt(kOversetSection, kOversetDoNotAsk, 0);
}

// Enter, Escape and Space do not close the notice; OK does.
TEST_F(TextDialogsWindow, OnlyOkClosesTheOversetWarning) {
  if (!doctest::OnTheDisplay(kInner)) return;
  WriteProfileInt(kOversetSection, kOversetDoNotAsk, 0);
  auto* notice = new OversetWarning(world->frame);
  notice->Show();
  wxYield();
  for (int key : {int(WXK_RETURN), int(WXK_ESCAPE), int(WXK_SPACE)}) {
    wxKeyEvent press(wxEVT_CHAR_HOOK);
    press.m_keyCode = key;
    press.SetEventObject(notice);
    notice->GetEventHandler()->ProcessEvent(press);
    wxYield();
    EXPECT_TRUE(notice->IsShown()) << key;
  }
  notice->OnOK();
  EXPECT_FALSE(notice->IsShown());
  EXPECT_EQ(notice->GetReturnCode(), wxID_OK);
  // Unticked, OK leaves the notice on.
  EXPECT_EQ(GetProfileInt(kOversetSection, kOversetDoNotAsk, 0), 0);
  notice->Destroy();
}

}  // namespace
