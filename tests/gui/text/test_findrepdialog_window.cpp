// The find and replace dialog and its format and range dialogs in a real window under Xvfb: Find
// Format opened on a selection of 12 pt text shows that font and "12" and puts its parts on the
// link; Replace Format with "Apply Style" off gives no format whatever its lists show, keeps that
// state in the profile, and its reflow choice shows the matching alignment list; a page range
// limits Find All to its pages; without the find text the dialog searches only by a format; and
// the portfolio range goes on into the portfolio's members.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include <string>
#include <vector>

#include "document/zpdoccollection.h"
#include "edit/dvkfind.h"
#include "gui/annots/colourpicker.h"
#include "gui/annots/colourbuttons.h"
#include "gui/text/findrepdialog.h"
#include "gui/text/findresults.h"
#include "gui/text/repformatdlg.h"
#include "gui/text/textedit_window_testutil.h"
#include "pdf/zpserialise.h"
#include "platform/gui/profile.h"

namespace {

constexpr const char* kInner = "TAVELO_FINDREPDIALOG_WINDOW_TEST";

class FindRepDialogWindow : public TextEditWindowTest {
 protected:
  FindRepDialogWindow() : TextEditWindowTest(kInner) {}
};

}  // namespace

TEST_F(FindRepDialogWindow, FormatDialogsShowTheSelectionAndApplyStyleOffGivesNoFormat) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  ASSERT_NE(editAlpha(*opened.view), nullptr);
  CFindRepDialog* find = world->frame->GetFindRepDialog();
  ASSERT_NE(find, nullptr);
  world->frame->OnReplace();
  ASSERT_TRUE(find->IsReplaceLayout());
  EXPECT_EQ(find->GetFindFormatText(), "Character formatting");
  EXPECT_EQ(find->GetReplaceFormatText(), "reflow paragraph");
  EXPECT_EQ(find->GetRangeText(), "Search all pages in current document");

  // Find Format shows the selected text's font and size, and OK puts them on the link.
  wxString shownFont, shownSize;
  SetModalHook([&](CDialog& dialog) {
    auto* format = dynamic_cast<CFindRepFormatDialog*>(&dialog);
    if (!format) return IDCANCEL;
    shownFont = format->FontList()->GetValue();
    shownSize = format->SizeBox()->GetValue();
    format->TransferDataFromWindow();
    return IDOK;
  });
  find->EditFindFormat();
  EXPECT_NE(shownFont.Lower().Find("times"), wxNOT_FOUND) << shownFont;
  EXPECT_EQ(shownSize, "12");
  EXPECT_EQ(find->GetFindFormatText(), "font,  size");
  EXPECT_TRUE(find->UsesFindFormat());

  // Replace Format with "Apply Style" off: no font, no size, no colours, whatever the lists show.
  WriteProfileInt("Replace Format", "Use Style", 1);
  bool styleShownOn = false;
  SetModalHook([&](CDialog& dialog) {
    auto* format = dynamic_cast<CRepFormatDialog*>(&dialog);
    if (!format) return IDCANCEL;
    styleShownOn = format->ApplyStyleCheck()->GetValue();
    format->ApplyStyleCheck()->SetValue(false);
    format->EnableStyleControls();
    EXPECT_FALSE(format->FontList()->IsEnabled());
    format->FontList()->SetSelection(1);
    format->SizeBox()->SetValue("18");
    format->FillCheck()->SetValue(true);
    // "New Text Only" shows the three-way list and leaves fitting off.
    format->ReflowList()->SetSelection(0);
    format->UpdateReflowControls();
    EXPECT_TRUE(format->Align3List()->IsShown());
    EXPECT_FALSE(format->AlignList()->IsShown());
    EXPECT_FALSE(format->FitCheck()->IsEnabled());
    format->Align3List()->SetSelection(1);
    format->TransferDataFromWindow();
    return IDOK;
  });
  find->EditReplaceFormat();
  SetModalHook(nullptr);
  EXPECT_TRUE(styleShownOn);
  CRepFormatDialog* replace = find->GetReplaceFormatDialog();
  EXPECT_TRUE(replace->m_fontName.empty());
  EXPECT_EQ(replace->m_fSize, 0);
  EXPECT_EQ(replace->m_nFill, 0);
  EXPECT_FALSE(find->UsesReplaceFormat());
  EXPECT_EQ(find->GetReplaceFormatText(), "reflow text, align centre");
  // The state of "Apply Style" is kept for the next session.
  EXPECT_EQ(GetProfileInt("Replace Format", "Use Style", -1), 0);
  // "Containing Paragraph" enables fitting again.
  replace->ReflowList()->SetSelection(2);
  replace->UpdateReflowControls();
  EXPECT_TRUE(replace->FitCheck()->IsEnabled());
  EXPECT_FALSE(replace->AlignList()->IsEnabled());
}

TEST_F(FindRepDialogWindow, APageRangeLimitsFindAllAndAFormatAloneIsASearch) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = timesPageFile("zephyrs.pdf", "BT /F1 12 Tf 72 700 Td (Zephyr and Zephyr) Tj ET");
  // The same page three times over.
  const std::string three = dir.file("three.pdf");
  ASSERT_EQ(run("qpdf --empty --pages " + q(file) + " " + q(file) + " " + q(file) + " -- " + q(three)).status, 0);
  doctest::OpenedFile opened(three, true);
  showPrepared(opened);
  CFindRepDialog* find = world->frame->GetFindRepDialog();
  world->frame->OnFind();
  find->SetSearch("Zephyr", false, false);

  FindSearchRange range;
  range.kind = SEARCH_PAGE_RANGE;
  range.from = 2;
  range.to = 3;
  range.oddEven = RESTRICT_ODD;
  find->SetRange(range);
  EXPECT_EQ(find->GetRangeText(), "Search pages 2 - 3 odd pages only");
  find->OnFindAll();
  CFindResults* results = GetFindResults(world->frame, false);
  ASSERT_NE(results, nullptr);
  wxListCtrl* list = results->GetList();
  ASSERT_EQ(list->GetItemCount(), 2);
  for (long row = 0; row < 2; row++) EXPECT_EQ(list->GetItemText(row, RESULTS_COL_PAGE), "3") << row;

  // Without the find text and without a format there is nothing to search for.
  find->GetFindTextCheck()->SetValue(false);
  wxCommandEvent unchecked(wxEVT_CHECKBOX, find->GetFindTextCheck()->GetId());
  unchecked.SetEventObject(find->GetFindTextCheck());
  find->GetFindTextCheck()->ProcessWindowEvent(unchecked);
  EXPECT_FALSE(find->CanSearch());
  EXPECT_FALSE(find->GetFindNextButton()->IsEnabled());
  // A size alone is a search: every run of 12 pt text of the range's page.
  SetModalHook([&](CDialog& dialog) {
    auto* format = dynamic_cast<CFindRepFormatDialog*>(&dialog);
    if (!format) return IDCANCEL;
    format->FontList()->SetSelection(0);
    format->SizeBox()->SetValue("12");
    format->TransferDataFromWindow();
    return IDOK;
  });
  find->EditFindFormat();
  SetModalHook(nullptr);
  EXPECT_EQ(find->GetFindFormatText(), " size");
  // A fill colour picked in the format dialog shows on its colour button and is kept with the format.
  COLORREF shownFill = 0;
  bool noFill = true;
  ColourValue keptFill;
  SetModalHook([&](CDialog& dialog) {
    if (auto* picker = dynamic_cast<CColourPicker*>(&dialog)) {
      picker->ChooseColour(true, 1, 0, 0);
      return IDOK;
    }
    auto* format = dynamic_cast<CFindRepFormatDialog*>(&dialog);
    if (!format) return IDCANCEL;
    format->FillCheck()->SetValue(true);
    format->EnableStyleControls();
    format->PickColour(false);
    shownFill = format->FillButton()->GetColour();
    noFill = format->FillButton()->IsNoColour();
    format->FillCheck()->SetValue(false);
    format->TransferDataFromWindow();
    keptFill = format->m_fill;
    return IDCANCEL;
  });
  find->EditFindFormat();
  SetModalHook(nullptr);
  EXPECT_EQ(shownFill, RGB(255, 0, 0));
  EXPECT_FALSE(noFill);
  uint8_t keptRgb[3] = {0, 0, 0};
  keptFill.GetRGBBytes(keptRgb);
  EXPECT_EQ(keptRgb[0], 255);
  EXPECT_EQ(keptRgb[1], 0);
  EXPECT_TRUE(find->CanSearch());
  range.oddEven = RESTRICT_NONE;
  range.from = range.to = 1;
  find->SetRange(range);
  find->OnFindAll();
  ASSERT_GE(list->GetItemCount(), 1);
  for (long row = 0; row < list->GetItemCount(); row++) EXPECT_EQ(list->GetItemText(row, RESULTS_COL_PAGE), "1");
  // Without "Zoom-in on results" a Find Next shows the match at the zoom the view has.
  find->GetFindTextCheck()->SetValue(true);
  find->SetSearch("Zephyr", false, false);
  range.kind = SEARCH_DOCUMENT;
  find->SetRange(range);
  opened.view->SetZoom(0.25, opened.view->GetZoomMode());
  const double zoom = opened.view->GetZoomFactor();
  find->GetZoomCheck()->SetValue(false);
  find->FindNext();
  EXPECT_TRUE(find->WasFound());
  EXPECT_EQ(opened.view->GetZoomFactor(), zoom);
  find->GetZoomCheck()->SetValue(true);
  find->FindNext();
  EXPECT_TRUE(find->WasFound());
  EXPECT_GT(opened.view->GetZoomFactor(), zoom);
  // The caret put on the last page: Find Next goes on from there, not from the last match shown.
  find->SetRange(FindSearchRange{});
  find->FindNext();
  ASSERT_TRUE(find->WasFound());
  ASSERT_EQ(find->GetFound().page, 0);
  DVKFind* third = dvkFindCreate(opened.doc->GetEditorDoc(), u"and", 0, 0);
  ASSERT_NE(third, nullptr);
  dvkFindSetPageRange(third, 2, 2);
  ZPTLSelect* there = dvkFindNext(third);
  dvkFindFree(third);
  ASSERT_NE(there, nullptr);
  ASSERT_EQ(opened.view->StartTextEdit(there, false), 0);
  free(there);
  find->FindNext();
  EXPECT_TRUE(find->WasFound());
  EXPECT_EQ(find->GetFound().page, 2);
  // The second "Zephyr" of its page, after the caret: Replace finds the match by that place.
  EXPECT_EQ(find->GetFound().ordinal, 1);
  // Whole words is no option for a text with a space.
  find->GetFindTextCheck()->SetValue(true);
  find->SetSearch("two words", false, true);
  EXPECT_FALSE(find->GetWholeWordsCheck()->GetValue());
  EXPECT_FALSE(find->GetWholeWordsCheck()->IsEnabled());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(FindRepDialogWindow, ThePortfolioRangeGoesOnIntoTheMembersAfterTheShownDocument) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // A portfolio of two documents; the window opens on its first member, which has no such word.
  const std::string first = timesPageFile("first.pdf", "BT /F1 12 Tf 72 700 Td (Alpha beta) Tj ET");
  const std::string second = timesPageFile("second.pdf", "BT /F1 12 Tf 72 700 Td (Zebra crossing) Tj ET");
  std::vector<const char*> paths = {first.c_str(), second.c_str()};
  ZPDoc* made = zpDocCreateCollection(paths.data(), 2, nullptr);
  ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
  const std::string portfolio = dir.file("portfolio.pdf");
  ASSERT_EQ(zpSerialise(portfolio.c_str(), made, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocFreeCollection(made);
  doctest::OpenedFile opened(portfolio, true);
  ASSERT_NE(opened.pdf, nullptr);
  ASSERT_TRUE(zpDocIsCollection(zpDocGetCollectionParent(opened.pdf)));
  EXPECT_EQ(zpDocGetCollectionIndex(opened.pdf), 0);
  showPrepared(opened);
  CFindRepDialog* find = world->frame->GetFindRepDialog();
  world->frame->OnFind();
  find->SetSearch("Zebra", false, false);
  FindSearchRange range;
  range.kind = SEARCH_PORTFOLIO;
  find->SetRange(range);
  EXPECT_EQ(find->GetRangeText(), "Search all pages in all documents in portfolio");
  // Not found in the first member: the search goes on into the members after it and finds the
  // word in the second, which the window shows.
  find->FindNext();
  EXPECT_TRUE(find->WasFound());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  // The document's own range searches it alone: the first member's word is not in the second.
  world->messages.clear();
  find->SetSearch("Alpha", false, false);
  range.kind = SEARCH_DOCUMENT;
  find->SetRange(range);
  find->FindNext();
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "The specified text was not found.");
  // From the portfolio's own pages, a word no member holds is searched for once in each member and
  // not found: the walk ends where it began among the members.
  world->messages.clear();
  ZPDoc* holder = zpDocGetCollectionParent(opened.view->GetPdfDoc());
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(opened.view->GetDocument()->ShowPortfolioDocument(holder, -1), 0) << dvkErrorGetMessage();
  ASSERT_TRUE(zpDocIsCollection(opened.view->GetPdfDoc()));
  find->SetSearch("Quagga", false, false);
  range.kind = SEARCH_PORTFOLIO;
  find->SetRange(range);
  find->FindNext();
  EXPECT_FALSE(find->WasFound());
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "The specified text was not found.");
}
