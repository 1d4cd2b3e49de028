// The frame's result windows and the find and redact dialog in a real window under Xvfb: Find All
// lists every match with its page and place, the command shows and hides the list, and View puts
// the editor on the row's match; the problem report lists a box that auto-fit shrank, filters it
// and edits it on View; Redact All and Redact Next take the words out of the saved file (pdftotext
// does not see them, qpdf finds the file sound) as undo steps; Replace All over fourteen pages
// replaces as many matches as Find All counts, on every page, and one undo takes them all back.
#include <gtest/gtest.h>

#include <map>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoccollection.h"
#include "text/zpflightcheck.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/findredactdlg.h"
#include "gui/text/findrepdialog.h"
#include "gui/text/findresults.h"
#include "gui/text/flightcheckresults.h"
#include "gui/text/textedit_window_testutil.h"
#include "gui/view/texteditor.h"
#include "pdf/zpfdict.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "tools/tool_files_fixture.h"

namespace {

constexpr const char* kInner = "TAVELO_FINDRESULTS_WINDOW_TEST";

class ResultsWindow : public TextEditWindowTest {
 protected:
  ResultsWindow() : TextEditWindowTest(kInner) {}

  // Two pages: "Zephyr" twice on the first, once on the second.
  std::string zephyrs() {
    const std::string one = "BT /F1 12 Tf 72 700 Td (Zephyr one and Zephyr two) Tj ET";
    const std::string two = "BT /F1 12 Tf 72 500 Td (then a last Zephyr here) Tj ET";
    const std::string file = dir.file("zephyrs.pdf");
    auto page = [](int contents) {
      return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(contents) +
             " 0 R /Resources << /Font << /F1 7 0 R >> >> >>";
    };
    auto stream = [](const std::string& s) {
      return "<< /Length " + std::to_string(s.size()) + " >>\nstream\n" + s + "\nendstream";
    };
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                             page(5), page(6), stream(one), stream(two),
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"}));
    return file;
  }

  static std::string text(const std::string& pdf) {
    std::string out;
    for (char ch : runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out) out += ch == '\n' || ch == '\f' ? ' ' : ch;
    return out;
  }

  // Whole-word occurrences of word on each page, as pdftotext reads them.
  static std::vector<int> perPage(const std::string& pdf, const std::string& word) {
    std::vector<int> counts;
    std::string all = runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out;
    if (!all.empty() && all.back() == '\f') all.pop_back();
    for (size_t from = 0;;) {
      const size_t end = all.find('\f', from);
      const std::string page = all.substr(from, end == std::string::npos ? std::string::npos : end - from);
      int n = 0;
      for (size_t at = page.find(word); at != std::string::npos; at = page.find(word, at + 1)) n++;
      counts.push_back(n);
      if (end == std::string::npos) break;
      from = end + 1;
    }
    return counts;
  }

  static std::string selectedText(CTextEditor* editor) {
    if (!editor || !editor->Cursor().Selection()) return "";
    ichar* chars = zpTLSelectGetText(editor->Cursor().Selection());
    char* utf8 = chars ? istrtoUTF8Alloc(chars) : nullptr;
    std::string out = utf8 ? utf8 : "";
    free(utf8);
    free(chars);
    return out;
  }
};

TEST_F(ResultsWindow, FindAllListsEveryMatchAndViewEditsTheRowsMatch) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(zephyrs(), true);
  showPrepared(opened);
  CFindResults* results = GetFindResults(world->frame);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(GetFindResults(world->frame), results);  // one window for the frame's life
  EXPECT_FALSE(results->IsShown());

  // The command toggles the window.
  world->frame->OnShowFindResults();
  EXPECT_TRUE(results->IsShown());
  world->frame->OnShowFindResults();
  EXPECT_FALSE(results->IsShown());

  ASSERT_EQ(results->FindAll(opened.view, "zephyr", false, false), 3) << dvkErrorGetMessage();
  EXPECT_TRUE(results->IsShown());
  wxListCtrl* list = results->GetList();
  ASSERT_EQ(list->GetItemCount(), 3);
  const char* pages[] = {"1", "1", "2"};
  const char* ordinals[] = {"1", "2", "1"};
  for (long row = 0; row < 3; row++) {
    EXPECT_EQ(list->GetItemText(row, RESULTS_COL_PAGE), pages[row]) << row;
    EXPECT_EQ(list->GetItemText(row, RESULTS_COL_OCCURRENCE), ordinals[row]) << row;
    EXPECT_NE(list->GetItemText(row, RESULTS_COL_LOCATION).Lower().Find("zephyr"), wxNOT_FOUND) << row;
    EXPECT_EQ(list->GetItemText(row, RESULTS_COL_MEMBER), "-");
  }
  EXPECT_EQ(results->GetCounter()->GetLabel(), "&Matches Found:3");
  EXPECT_TRUE(results->GetViewButton()->IsEnabled());
  // Hidden columns stay hidden when their divider is dragged.
  EXPECT_FALSE(results->DividerDragAllowed(RESULTS_COL_PATH));
  EXPECT_TRUE(results->DividerDragAllowed(RESULTS_COL_LOCATION));

  // View of the second page's row: the editor selects that match there.
  results->SelectRow(2);
  results->View();
  EXPECT_EQ(opened.view->GetCurPageNum(), 1);
  EXPECT_EQ(selectedText(opened.view->FindTextEditor()), "Zephyr");
  // Looking at a match is no change to undo.
  EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(opened.pdf)));

  // The second match of the first page.
  results->SelectRow(1);
  results->View();
  EXPECT_EQ(opened.view->GetCurPageNum(), 0);
  CTextEditor* editor = opened.view->FindTextEditor();
  ASSERT_NE(editor, nullptr);
  ZPTLine* line = nullptr;
  int32_t index = 0;
  ASSERT_TRUE(editor->Cursor().Selection() && zpTLSelectGetStart(editor->Cursor().Selection(), &line, &index));
  EXPECT_EQ(index, 15);  // "Zephyr one and " comes first

  // A search without matches says so; Clear empties the list.
  EXPECT_EQ(results->FindAll(opened.view, "absent", false, false), 0);
  EXPECT_EQ(results->GetCounter()->GetLabel(), "No Matches Found");
  results->Clear();
  EXPECT_EQ(results->GetCounter()->GetLabel(), "&Matches Found:0");

  // Escape hides the window.
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  escape.SetEventObject(results);
  results->GetEventHandler()->ProcessEvent(escape);
  EXPECT_FALSE(results->IsShown());

  // The find dialog's Find All fills the same window, and its Show Results button toggles it.
  CFindRepDialog* find = world->frame->GetFindRepDialog();
  ASSERT_NE(find, nullptr);
  find->SetSearch("zephyr", false, false);
  find->OnFindAll();
  EXPECT_TRUE(results->IsShown());
  EXPECT_EQ(results->GetList()->GetItemCount(), 3);
  find->OnShowResults();
  EXPECT_FALSE(results->IsShown());
  find->OnShowResults();
  EXPECT_TRUE(results->IsShown());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ResultsWindow, TheProblemReportListsAShrunkBoxFiltersItAndEditsIt) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  // Nothing to report yet.
  world->frame->OnFlightCheck();
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "No problems detected");
  CFlightCheckResults* results = GetFlightCheckResults(world->frame);
  ASSERT_NE(results, nullptr);
  EXPECT_FALSE(results->IsShown());

  // The top box's text shrunk by auto-fit to 80%.
  ZPTLine* top = pickBox(*opened.view, 80, 750);
  ASSERT_NE(top, nullptr);
  ZPTextGalley* galley = top->galley;
  ZPDict* attribs = zpGalleyGetAttribs(&galley->group.header);
  ASSERT_NE(attribs, nullptr);
  ASSERT_EQ(zpStyleSetReal(attribs, "TS", 0.8f), 0);
  ASSERT_EQ(zpStyleSetInt(attribs, "ShrinkFonts", 1), 0);
  // A locked box is shown all the same and stays locked.
  zpVisualSetLocked(&galley->group.header, 1);

  world->frame->OnFlightCheck();
  EXPECT_EQ(world->messages.size(), 1u);
  EXPECT_TRUE(results->IsShown());
  wxListCtrl* list = results->GetList();
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(0, RESULTS_COL_OCCURRENCE), "Auto-fit size change (20%)");
  EXPECT_EQ(list->GetItemText(0, RESULTS_COL_LOCATION), "Alpha beta gamma");
  EXPECT_EQ(list->GetItemText(0, RESULTS_COL_PAGE), "1");
  EXPECT_EQ(results->GetCounter()->GetLabel(), "1");

  // The first finding is viewed once the window is up: the editor is on the box.
  ASSERT_TRUE(PumpUntil([&] { return results->GetSelectedObject() != nullptr; }));
  EXPECT_EQ(results->GetSelectedObject(), &galley->group.header);
  EXPECT_TRUE(opened.view->IsEditingText());
  EXPECT_EQ(selectedText(opened.view->FindTextEditor()), "Alpha beta gamma");
  EXPECT_EQ(zpVisualIsLocked(&galley->group.header), 1);
  // Auto Fix mends overset text only.
  EXPECT_EQ(results->SelectedKind(), ZPFLIGHT_AUTOFIT);
  EXPECT_FALSE(results->GetAutoFixButton()->IsEnabled());

  // Its filter off, the row goes; on again, it comes back.
  results->SetFilter(ZPFLIGHT_AUTOFIT, false);
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(results->GetCounter()->GetLabel(), "0");
  EXPECT_FALSE(results->GetFilterBox(ZPFLIGHT_AUTOFIT)->GetValue());
  results->SetFilter(ZPFLIGHT_AUTOFIT, true);
  EXPECT_EQ(list->GetItemCount(), 1);

  // Closing gives the findings up and hides the window.
  results->Close();
  EXPECT_FALSE(results->IsShown());
  EXPECT_EQ(results->GetResults(), nullptr);
  EXPECT_EQ(list->GetItemCount(), 0);
}

// A row of a portfolio member: View brings that member on show and selects the match there.
TEST_F(ResultsWindow, ViewOfAPortfolioMembersRowShowsThatMember) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string plain = timesPageFile("plain.pdf", "BT /F1 12 Tf 72 748 Td (Nothing to see) Tj ET");
  const std::string words = zephyrs();
  std::vector<const char*> paths = {plain.c_str(), words.c_str()};
  ZPDoc* made = zpDocCreateCollection(paths.data(), 2, nullptr);
  ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
  const std::string file = dir.file("portfolio.pdf");
  ASSERT_EQ(zpSerialise(file.c_str(), made, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocFreeCollection(made);
  doctest::OpenedFile opened(file, true);
  ZPDoc* portfolio = doctest::PortfolioOf(opened);
  ASSERT_TRUE(zpDocIsCollection(portfolio));
  const int32_t wordsAt = zpDocFindCollectionFile(portfolio, "zephyrs.pdf");
  ASSERT_GE(wordsAt, 0);
  ASSERT_EQ(opened.doc->OpenCollectionMember(1 - wordsAt), 0) << dvkErrorGetMessage();
  showPrepared(opened);
  ZPDoc* plainDoc = opened.view->GetPdfDoc();

  CFindResults* results = GetFindResults(world->frame);
  ASSERT_NE(results, nullptr);
  results->Clear();
  results->SetSearch("zephyr", false, false);
  const wxString path = wxString::FromUTF8(zpDocGetPath(portfolio));
  ASSERT_FALSE(results->AddRow(path, "portfolio.pdf", "2", 1, "then a last Zephyr here", -1, "zephyrs.pdf"));
  ASSERT_FALSE(results->AddRow(path, "portfolio.pdf", "1", 1, "Nothing", -1, "absent.pdf"));
  // A member the portfolio does not have leaves the shown one.
  results->SelectRow(1);
  results->View();
  EXPECT_EQ(opened.view->GetPdfDoc(), plainDoc);
  results->SelectRow(0);
  results->View();
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  ASSERT_GT(count, wordsAt);
  EXPECT_NE(files[wordsAt].doc, nullptr);
  EXPECT_EQ(opened.view->GetPdfDoc(), files[wordsAt].doc);
  EXPECT_EQ(opened.view->GetCurPageNum(), 1);
  EXPECT_EQ(selectedText(opened.view->FindTextEditor()), "Zephyr");
}

// In a portfolio the report covers every member: a finding in a member that is not on show names
// that member, and View brings the member on show with the editor on the box.
TEST_F(ResultsWindow, TheProblemReportOfAPortfolioViewsAFindingInAnotherMember) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string plain = timesPageFile("plain.pdf", "BT /F1 12 Tf 72 748 Td (Nothing to see) Tj ET");
  const std::string boxes = twoBoxes();
  std::vector<const char*> paths = {plain.c_str(), boxes.c_str()};
  ZPDoc* made = zpDocCreateCollection(paths.data(), 2, nullptr);
  ASSERT_NE(made, nullptr) << dvkErrorGetMessage();
  const std::string file = dir.file("portfolio.pdf");
  ASSERT_EQ(zpSerialise(file.c_str(), made, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocFreeCollection(made);
  doctest::OpenedFile opened(file, true);
  ZPDoc* portfolio = doctest::PortfolioOf(opened);
  ASSERT_TRUE(zpDocIsCollection(portfolio));
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  ASSERT_EQ(count, 2);
  const int32_t boxesAt = std::string(files[0].name) == "boxes.pdf" ? 0 : 1;
  const std::string boxesName = files[boxesAt].name;

  // The member with the boxes: its top box shrunk by auto-fit to 80%.
  ASSERT_EQ(opened.doc->OpenCollectionMember(boxesAt), 0) << dvkErrorGetMessage();
  showPrepared(opened);
  ZPDoc* boxesDoc = opened.view->GetPdfDoc();
  ASSERT_NE(boxesDoc, portfolio);
  ZPTLine* top = pickBox(*opened.view, 80, 750);
  ASSERT_NE(top, nullptr);
  ZPTextGalley* galley = top->galley;
  ZPDict* attribs = zpGalleyGetAttribs(&galley->group.header);
  ASSERT_NE(attribs, nullptr);
  ASSERT_EQ(zpStyleSetReal(attribs, "TS", 0.8f), 0);
  ASSERT_EQ(zpStyleSetInt(attribs, "ShrinkFonts", 1), 0);
  // An edited page stays loaded while another member is on show.
  ZPPage* edited = zpDocGetLoadedPage(boxesDoc, 0);
  ASSERT_NE(edited, nullptr);
  zpPageSetEdited(edited);
  // The other member on show; the check runs over both.
  ASSERT_EQ(opened.doc->OpenCollectionMember(1 - boxesAt), 0) << dvkErrorGetMessage();
  ASSERT_NE(opened.view->GetPdfDoc(), boxesDoc);
  zpDocSetCollectionMarks(portfolio, 1);
  ZPFlightCheck* check = zpDocFlightCheck(opened.view->GetPdfDoc(), 1, nullptr);
  ASSERT_NE(check, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpFlightCheckGetCount(check), 1);
  ShowFlightCheckResults(world->frame, opened.view, check, false, 1);
  CFlightCheckResults* results = GetFlightCheckResults(world->frame, false);
  ASSERT_NE(results, nullptr);
  wxListCtrl* list = results->GetList();
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(0, RESULTS_COL_OCCURRENCE), "Auto-fit size change (20%)");
  EXPECT_EQ(list->GetItemText(0, RESULTS_COL_LOCATION), "Alpha beta gamma");
  EXPECT_EQ(list->GetItemText(0, RESULTS_COL_MEMBER), wxString::FromUTF8(boxesName));

  // View: the member with the box comes on show, the editor on the box.
  ASSERT_TRUE(PumpUntil([&] { return results->GetSelectedObject() != nullptr; }));
  EXPECT_EQ(opened.view->GetPdfDoc(), boxesDoc);
  EXPECT_EQ(results->GetSelectedObject(), &galley->group.header);
  EXPECT_TRUE(opened.view->IsEditingText());
  EXPECT_EQ(selectedText(opened.view->FindTextEditor()), "Alpha beta gamma");
  // Filling again with the other member's document on show still names and reads the finding.
  results->SetFilter(ZPFLIGHT_AUTOFIT, true);
  EXPECT_EQ(list->GetItemText(0, RESULTS_COL_LOCATION), "Alpha beta gamma");
  EXPECT_EQ(list->GetItemText(0, RESULTS_COL_MEMBER), wxString::FromUTF8(boxesName));
  results->Close();
}

TEST_F(ResultsWindow, AutoFixLetsAnOversetBoxShrinkItsTextAndTheReportComesBackClean) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  // The bottom box's line is taken for one that did not fit.
  ZPTLine* bottom = pickBox(*opened.view, 80, 150);
  ASSERT_NE(bottom, nullptr);
  ZPTextGalley* galley = bottom->galley;
  // (The report's own run lays overset pages out afresh, which would find the line fits: the
  // preflight's findings are handed over as the run hands them.)
  bottom->fitFailed = 1;
  ZPFlightCheck* check = zpDocFlightCheck(opened.pdf, 1, nullptr);
  ASSERT_NE(check, nullptr);
  ShowFlightCheckResults(world->frame, opened.view, check, false, 1);
  CFlightCheckResults* results = GetFlightCheckResults(world->frame, false);
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->IsShown());
  ASSERT_EQ(results->GetList()->GetItemCount(), 1);
  EXPECT_EQ(results->GetList()->GetItemText(0, RESULTS_COL_OCCURRENCE), "Overset text");
  EXPECT_EQ(results->GetList()->GetItemText(0, RESULTS_COL_LOCATION), "Other words stay");
  // Auto Fix waits for the finding to be viewed in the editor.
  ASSERT_TRUE(PumpUntil([&] { return results->GetSelectedObject() != nullptr; }));
  EXPECT_EQ(results->SelectedKind(), ZPFLIGHT_OVERSET);
  EXPECT_TRUE(results->GetAutoFixButton()->IsEnabled());

  results->OnAutoFix();
  ZPAutofitSettings settings;
  zpGalleyGetAutofit(&settings, galley);
  EXPECT_EQ(settings.doShrink, 1);
  EXPECT_EQ(settings.shrinkFonts, 1);
  EXPECT_EQ(settings.shrinkLeading, 1);
  EXPECT_FLOAT_EQ(settings.minFontSize, 0.3f);
  EXPECT_TRUE(opened.doc->IsModified());
  // The box laid out again fits: the refreshed report finds nothing.
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "No problems detected");
  EXPECT_EQ(results->GetResults(), nullptr);
  EXPECT_EQ(results->GetList()->GetItemCount(), 0);
}

TEST_F(ResultsWindow, RedactAllAndRedactNextTakeTheWordsOutOfTheSavedFile) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  world->frame->OnFindRedact();
  CFindRedactDialog* dialog = GetFindRedactDialog(world->frame);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(dialog->GetTitle(), "Find & Redact Text");
  // Shown twice, the replace-only controls stay hidden.
  world->frame->OnFindRedact();
  // Only the text to redact, its two options, the redaction buttons and the status line show: no
  // replacement, formats, range, find buttons, results or the find dialog's own help.
  std::map<std::string, int> shown;
  for (wxWindow* child : dialog->GetChildren())
    if (!child->IsTopLevel() && child->IsShown()) shown[child->GetLabel().utf8_string()]++;
  for (const char* hidden : {"R&eplace:", "&Find Next", "Find Pre&vious", "Match &case", "&Replace", "&Replace >>",
                             "Find &All", "Show &Results", "Hide &Results", "Find Format:", "Replace Format:", "Search:",
                             "Character formatting", "&Zoom-in on results", "&Hyperlinks"})
    EXPECT_EQ(shown.count(hidden), 0u) << hidden;
  for (const char* visible : {"&Redact:", "&Whole words", "&Use wildcards", "Redact &Next", "Redact &All", "&Style...",
                              "&Help"})
    EXPECT_EQ(shown[visible], 1) << visible;
  EXPECT_EQ(dialog->GetRedactAllButton()->GetLabel(), "Redact &All");
  EXPECT_TRUE(dialog->GetStyleButton()->IsShown());

  // Redact All: every "beta" (case ignored), one undo step.
  dialog->SetSearch("BETA", false, true);
  ASSERT_TRUE(dialog->CanRedact());
  dialog->OnReplaceAll();
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Redacted 1 occurrences");
  EXPECT_EQ(dialog->GetRedactAllButton()->GetLabel(), "Redact &All");
  ZPSelect* select = zpDocGetSelect(opened.pdf);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Redact All");
  const std::string all = save(opened, "all.pdf");
  EXPECT_EQ(run("qpdf --check " + q(all)).status, 0);
  EXPECT_EQ(text(all).find("beta"), std::string::npos) << text(all);
  EXPECT_NE(text(all).find("Alpha"), std::string::npos) << text(all);
  EXPECT_NE(text(all).find("gamma"), std::string::npos) << text(all);

  // Redact Next: the first press finds the word, the second redacts it.
  dialog->SetSearch("words", false, false);
  dialog->OnRedactNext();
  ASSERT_TRUE(dialog->WasFound());
  EXPECT_EQ(selectedText(opened.view->FindTextEditor()), "words");
  dialog->OnRedactNext();
  const std::string next = save(opened, "next.pdf");
  EXPECT_EQ(run("qpdf --check " + q(next)).status, 0);
  EXPECT_EQ(text(next).find("words"), std::string::npos) << text(next);
  EXPECT_NE(text(next).find("Other"), std::string::npos) << text(next);
  EXPECT_EQ(text(next).find("beta"), std::string::npos) << text(next);
  // The search after the redaction found nothing more, and said so.
  ASSERT_EQ(world->messages.size(), 2u);
  EXPECT_EQ(world->messages[1], "The specified text was not found.");
}

// Fourteen pages of paragraphs whose fonts a producer named by text strings: loading a font's
// program for the first replacement renamed it, and every page the view had not opened before
// then was passed over (16 of 109 replaced, on pages 1 to 3).
TEST_F(ResultsWindow, ReplaceAllReplacesWhatFindAllCountsOnEveryPageAndOneUndoTakesItAllBack) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string pdf = toolFiles("tools/replace_producers.py").file("latex-harbours14-strings.pdf");
  if (pdf.empty()) GTEST_SKIP() << "pdflatex or qpdf is not installed";
  const std::vector<int> before = perPage(pdf, "harbour");
  ASSERT_EQ(before.size(), 14u);
  int total = 0;
  for (int n : before) total += n;
  ASSERT_EQ(total, 109);

  doctest::OpenedFile opened(pdf, true);
  showPrepared(opened);
  CFindRepDialog* find = world->frame->GetFindRepDialog();
  ASSERT_NE(find, nullptr);
  find->SetSearch("harbour", false, true);
  find->OnFindAll();
  CFindResults* results = GetFindResults(world->frame);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->GetList()->GetItemCount(), total);

  find->SetReplacement("haven");
  find->OnReplaceAll();
  ASSERT_FALSE(world->messages.empty());
  EXPECT_EQ(world->messages.back(), "Replaced 109 occurrences in text\n");
  const std::string replaced = save(opened, "replaced.pdf");
  EXPECT_EQ(run("qpdf --check " + q(replaced)).status, 0);
  const std::vector<int> left = perPage(replaced, "harbour"), havens = perPage(replaced, "haven");
  ASSERT_EQ(left.size(), 14u);
  for (size_t p = 0; p < 14; p++) {
    EXPECT_EQ(left[p], 0) << "page " << p + 1;
    EXPECT_EQ(havens[p], before[p]) << "page " << p + 1;
  }

  ZPSelect* select = zpDocGetSelect(opened.pdf);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Replace All");
  opened.view->OnEditUndo();
  const std::string undone = save(opened, "undone.pdf");
  EXPECT_EQ(perPage(undone, "harbour"), before);
  EXPECT_EQ(perPage(undone, "haven"), std::vector<int>(14, 0));
}

}  // namespace
