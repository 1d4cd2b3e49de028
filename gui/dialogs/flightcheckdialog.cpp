/*
 * Walks the user through a list of preflight findings and drives the document view to each one.
 * SetResults has to come before DoModal, which fills the counts and boxes, may show the first
 * problem at once and then runs the window. Each step onward goes through FindNextShown, which
 * moves the cursor kept in m_nIndex and m_pItem and fills the labels, and then through
 * TakeViewToItem, which selects the object in the view. Either answer frees the results, so
 * another run needs a new SetResults.
 */
#include "gui/dialogs/flightcheckdialog.h"

#include <algorithm>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "content/zpvisual.h"
#include "document/zpdoccollection.h"
#include "document/zppage.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "text/zpflightcheck.h"
#include "text/zptlselect.h"

namespace {

constexpr const char* kWindowName = "FlightCheckDialog";
constexpr const char* kBoxLabels[CFlightCheckDialog::SHOWN_KINDS] = {"Non &CMYK objects", "&Low resolution images",
                                                                       "&Overflowing (overset) text"};

}  // namespace

CFlightCheckDialog::CFlightCheckDialog(wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "Problem Report") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Problems have been found which may effect print quality:"), 0,
             wxALL, 8);
  auto* show = new wxFlexGridSizer(3, 4, 8);
  show->Add(new wxStaticText(this, wxID_ANY, "Show: "));
  for (int kind = 0; kind < SHOWN_KINDS; kind++) {
    // The caption "Show: " stands in the first row only. Later rows put an empty text in its cell,
    // so that box and count stay in the second and third columns.
    if (kind) show->Add(new wxStaticText(this, wxID_ANY, wxString()));
    m_pBoxes[kind] = new wxCheckBox(this, wxID_ANY, kBoxLabels[kind]);
    show->Add(m_pBoxes[kind]);
    m_pCounts[kind] = new wxStaticText(this, wxID_ANY, "(0)");
    show->Add(m_pCounts[kind]);
  }
  sizer->Add(show, 0, wxLEFT | wxRIGHT, 8);
  auto* problem = new wxFlexGridSizer(2, 4, 8);
  problem->AddGrowableCol(1);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(new wxStaticText(this, wxID_ANY, "Problem "));
  m_pNumber = new wxStaticText(this, wxID_ANY, wxString());
  head->Add(m_pNumber);
  problem->Add(head);
  m_pProblem = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(280, -1));
  problem->Add(m_pProblem, 1, wxEXPAND);
  problem->Add(new wxStaticText(this, wxID_ANY, "Object Type:"));
  m_pObjectType = new wxStaticText(this, wxID_ANY, wxString());
  problem->Add(m_pObjectType, 1, wxEXPAND);
  problem->Add(new wxStaticText(this, wxID_ANY, "Page:"));
  m_pPage = new wxStaticText(this, wxID_ANY, wxString());
  problem->Add(m_pPage, 1, wxEXPAND);
  sizer->Add(problem, 0, wxALL | wxEXPAND, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* next = new wxButton(this, wxID_FORWARD, "&Show Next Problem");
  next->SetDefault();
  m_pSaveAnyway = new wxButton(this, wxID_OK, "Sa&ve Anyway...");
  buttons->Add(next, 0, wxRIGHT, 8);
  buttons->Add(m_pSaveAnyway, 0, wxRIGHT, 8);
  // The button labelled "OK" carries wxID_CANCEL: it closes the report without letting a save go
  // on, and Escape does the same.
  buttons->Add(new wxButton(this, wxID_CANCEL, "&OK"), 0, wxRIGHT, 8);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  buttons->Add(help);
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("ProblemReport"); });
  sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
  SetSizerAndFit(sizer);

  // These handlers do not call Skip, so wxDialog's own handling of OK and Cancel does not run, and
  // the dialog ends through OnOK and OnCancel, which free the results.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowNextProblem(); }, wxID_FORWARD);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
}

CFlightCheckDialog::~CFlightCheckDialog() { FreeResults(); }

// m_pItem comes from m_pResults and would dangle without it, so the two are cleared together and
// the cursor returns to its starting values.
void CFlightCheckDialog::FreeResults() {
  zpFlightCheckFree(m_pResults);
  m_pResults = nullptr;
  m_pItem = nullptr;
  m_nIndex = -1;
  m_nNumber = 0;
}

void CFlightCheckDialog::SetResults(COrvaloUnekView* view, ZPFlightCheck* results, bool showFirst) {
  // The earlier results go before the new pointer is stored, so a list the dialog already holds
  // must not be passed in again.
  FreeResults();
  m_pView = view;
  m_pResults = results;
  m_bShowFirst = showFirst;
  m_bSelectionTold = false;
}

// Folds a negative state to -1 and any other nonzero one to 1, so 7 is kept as 1. A kind out of
// range is ignored. The boxes themselves change when ApplyShowStates runs.
void CFlightCheckDialog::SetShowState(int kind, int state) {
  if (kind >= 0 && kind < SHOWN_KINDS) m_states[kind] = state < 0 ? -1 : state ? 1 : 0;
}

int CFlightCheckDialog::DoModal() {
  m_bEnded = false;
  // The labels are filled before the modal loop starts, while the results are still held; OnOK and
  // OnCancel free them.
  OnShowWindow();
  int answer = CBCGPDialogStyled::DoModal();
  // An answer given without the window (a test's hook) ends the dialog as its button would.
  if (!m_bEnded) answer == IDOK ? OnOK() : OnCancel();
  return answer;
}

void CFlightCheckDialog::OnShowWindow() {
  RestoreDialogPosition(kWindowName, this);
  for (int kind = 0; kind < SHOWN_KINDS; kind++) {
    m_pBoxes[kind]->SetValue(true);
    m_pCounts[kind]->SetLabel(wxString::Format("(%d)", std::max(0, zpFlightCheckGetKindCount(m_pResults, kind))));
  }
  // Comes after the loop has checked all the boxes, so a kind whose state is -1 opens checked each
  // time, whatever the user left there before.
  ApplyShowStates();
  m_pSaveAnyway->Show();
  Layout();
  // ShowItem hides the save button shown just above, so when a first problem is found here the
  // dialog opens without it.
  if (m_bShowFirst) OnShowNextProblem();
}

void CFlightCheckDialog::ApplyShowStates() {
  for (int kind = 0; kind < SHOWN_KINDS; kind++)
    if (m_states[kind] >= 0) m_pBoxes[kind]->SetValue(m_states[kind] == 1);
}

bool CFlightCheckDialog::IsKindShown(int32_t kind) const {
  return kind < 0 || kind >= SHOWN_KINDS || m_pBoxes[kind]->GetValue();
}

// Searches onward from the entry after m_nIndex. With findings of kinds 0, 1, 0 and box 1 cleared,
// index 0 is shown as "001:" and index 2 as "002:". The search after that reports the end and sets
// m_nIndex to -1, so the following one begins at index 0 and "001:" again.
bool CFlightCheckDialog::FindNextShown() {
  wxBusyCursor wait;
  for (int32_t i = m_nIndex + 1; const ZPFlightCheckItem* item = zpFlightCheckGetItem(m_pResults, i); i++) {
    if (!IsKindShown(item->kind)) continue;
    m_nIndex = i;
    m_pItem = item;
    ShowItem();
    return true;
  }
  ShowMessageUtf8("No more problems found");
  m_nIndex = -1;
  m_nNumber = 0;
  m_pItem = nullptr;
  return false;
}

void CFlightCheckDialog::ShowItem() {
  char description[ZP_VISUAL_DESCRIBE_SIZE] = "";
  // The description is written to the local buffer before the page is released. If the page does
  // not load or the object is not found, the buffer stays empty and so does the type label.
  if (ZPPage* page = zpDocGetPage(m_pItem->doc, m_pItem->pageIndex)) {
    if (zpPageLoadContents(page) == 0)
      if (ZPVisual* v = zpPageFindFlightCheckObject(page, m_pItem)) zpVisualDescribe(v, description);
    zpPageRelease(page);
  }
  dvkErrorClear();
  m_pObjectType->SetLabel(wxString::FromUTF8(description));
  m_pProblem->SetLabel(wxString::FromUTF8(zpFlightCheckItemGetText(m_pItem)));
  m_pPage->SetLabel(wxString::Format("%d", m_pItem->pageIndex + 1));
  m_nNumber++;
  m_pNumber->SetLabel(wxString::Format("%03d:", m_nNumber));
  m_pSaveAnyway->Hide();
  Layout();
}

void CFlightCheckDialog::TakeViewToItem(const ZPFlightCheckItem* item) {
  if (!m_pView) return;
  int rc = 0;
  if (item->doc != m_pView->GetPdfDoc()) {
    // Another member of the portfolio is shown in the view first; its object is then selected as
    // any other.
    rc = m_pView->OpenCollectionMember(zpDocGetCollectionIndex(item->doc));
  }
  // The document is compared again after the member was opened; unless the view now holds the
  // finding's document, page and selection are left alone.
  if (rc == 0 && item->doc == m_pView->GetPdfDoc()) {
    // pageIndex counts from 0 but GoToPageNum takes a number from 1, so index 4 is passed as 5.
    if (item->pageIndex != m_pView->GetCurPageNum()) m_pView->GoToPageNum(item->pageIndex + 1);
    // A member just opened shows its page before the page's contents are read.
    ZPPage* shown = m_pView->GetCurPage();
    ZPVisual* v = shown && zpPageLoadContents(shown) == 0 ? zpPageFindFlightCheckObject(shown, item) : nullptr;
    if (v) {
      // A locked object is selected all the same, and stays locked.
      const int locked = zpVisualIsLocked(v);
      // The lock is lifted only while the object is selected and is put back below, also when the
      // selection failed.
      if (locked) zpVisualSetLocked(v, 0);
      if (zpVisualIsGroup(v) && zpGroupIsText(v)) {
        m_pView->SelectTextEditMode();
        // The editor takes a text selection: the whole box.
        ZPTLSelect* all = zpTLSelectGalley(v);
        rc = all ? m_pView->StartTextEdit(all, true) : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
        free(all);
      } else if (UnekSelectObj* tool = m_pView->GetSelectObj()) {
        // Any other object becomes the object tool's selection, ready to be fixed.
        tool->SelectVisual(v);
        m_pView->SelectObjectMode();
      } else {
        rc = dvkErrorCodeOr(DVK_ERR_INTERNAL);
      }
      if (locked) zpVisualSetLocked(v, 1);
    }
    // Runs even if the object was not found, because the page or document may have changed.
    m_pView->RedrawAll();
  }
  // What could not be done is said once per report, not at every problem.
  if (rc && !m_bSelectionTold) {
    m_bSelectionTold = true;
    // The message has to be read before dvkErrorClear below.
    ShowMessageUtf8(dvkErrorGetMessage());
  }
  dvkErrorClear();
}

bool CFlightCheckDialog::OnShowNextProblem() {
  // At the end of the list m_pItem is null, so there is nothing to take the view to.
  if (!FindNextShown()) return false;
  TakeViewToItem(m_pItem);
  return true;
}

void CFlightCheckDialog::OnOK() {
  SaveWindowPosition(kWindowName, this);
  FreeResults();
  m_bEnded = true;
  // DoModal also calls this when an answer came without a modal loop, and EndModal is valid only
  // while one runs.
  if (IsModal()) EndModal(wxID_OK);
}

void CFlightCheckDialog::OnCancel() {
  SaveWindowPosition(kWindowName, this);
  FreeResults();
  m_bEnded = true;
  if (IsModal()) EndModal(wxID_CANCEL);
}
