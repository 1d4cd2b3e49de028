/*
 * Asks how much of an article thread to delete and keeps the answer for the caller. SetBead has to
 * come before DoModal, because DoModal calls OnInitDialog, which fills the controls from the
 * stored thread and bead. Each radio handler sets m_nMode and enables the matching fields, and
 * OnOK checks the typed range for that mode. The caller reads GetMode first; the bead and page
 * ranges have a meaning only in their own modes.
 */
#include "gui/dialogs/articledeletedlg.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "annots/zparticle.h"
#include "document/zpdocapi.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {

// A field's whole text as a 1-based number made 0-based; -1 for anything else (the range check
// then refuses it).
int32_t zeroBased(const wxTextCtrl* edit) {
  // Blanks at both ends are dropped, so " 7 " gives 6. "7a", "0", "+3", an empty field and a
  // number too large for 32 bits all give -1.
  const std::string text = wxString(edit->GetValue()).Trim(true).Trim(false).Left(50).utf8_string();
  int32_t value = 0;
  auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || at != text.data() + text.size() || value < 1) return -1;
  return value - 1;
}

// The thread's information Title, empty when there is none.
wxString threadTitle(ZPDict* thread) {
  ZPDict* info = thread ? zpDictProbeDict(thread, "I") : nullptr;
  ZPObj* value = info ? zpDictProbe(info, "Title") : nullptr;
  // A Title that is missing or not a string object counts as no title, and OnInitDialog then shows
  // "Untitled".
  if (!value || value->kind != ZPOBJ_STRING) return wxString();
  char* text = zpObjGetUTF8(value);
  wxString title = text ? wxString::FromUTF8(text).Left(200) : wxString();
  // The converted text belongs to this function; it is freed once the wxString has its own copy.
  free(text);
  return title;
}

}  // namespace

CArticleDeleteDialog::CArticleDeleteDialog(wxWindow* parent) {
  Create(parent, wxID_ANY, "Delete Article Thread");
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticText(this, wxID_ANY, "&Delete from article:"), 0, wxRIGHT, gap);
  m_pThreadLabel = new wxStaticText(this, wxID_ANY, "<Article title>");
  top->Add(m_pThreadLabel, 1);
  column->Add(top, 0, wxALL | wxEXPAND, 2 * gap);

  const char* labels[4] = {"&This bead", "&Beads with IDs:", "Beads on &pages:", "&Entire thread"};
  // Six columns: radio, first field, "to", last field, "of" and the count. Rows without fields
  // must add five spacers, or the following radios would slide into the wrong columns.
  auto* grid = new wxFlexGridSizer(6, gap, gap);
  for (int i = 0; i < 4; i++) {
    // Only the first radio starts a group, so the other three join it and exclude one another.
    m_pRadio[i] = new wxRadioButton(this, wxID_ANY, labels[i], wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    grid->Add(m_pRadio[i], 0, wxALIGN_CENTER_VERTICAL);
    if (i == 1 || i == 2) {
      // Points at the pair of fields for this row, so one loop builds both the bead row and the
      // page row.
      wxTextCtrl** edits = i == 1 ? m_pBeadEdit : m_pPageEdit;
      for (int k = 0; k < 2; k++) {
        edits[k] = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(50), -1));
        grid->Add(edits[k], 0, wxALIGN_CENTER_VERTICAL);
        if (k == 0) grid->Add(new wxStaticText(this, wxID_ANY, "to"), 0, wxALIGN_CENTER_VERTICAL);
      }
      grid->Add(new wxStaticText(this, wxID_ANY, "of"), 0, wxALIGN_CENTER_VERTICAL);
      (i == 1 ? m_pBeadCount : m_pPageCount) = new wxStaticText(this, wxID_ANY, "0");
      grid->Add(i == 1 ? m_pBeadCount : m_pPageCount, 0, wxALIGN_CENTER_VERTICAL);
    } else {
      for (int k = 0; k < 5; k++) grid->AddSpacer(0);
    }
  }
  column->Add(grid, 0, wxLEFT | wxRIGHT, 2 * gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  ok->SetDefault();
  for (wxButton* button : {help, ok, cancel}) buttons->Add(button, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 2 * gap);
  SetSizerAndFit(column);

  m_pRadio[0]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnThisBead(); });
  m_pRadio[1]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBeadIds(); });
  m_pRadio[2]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBeadPages(); });
  m_pRadio[3]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnEntireThread(); });
  BindHelpTopic(this, help, "Deleting3");
  ApplyVisualManagerStyle();
}

// Keeps the pointers without taking ownership; they must stay valid until the dialog is finished
// with.
void CArticleDeleteDialog::SetBead(ZPDoc* doc, ZPDict* thread, ZPDict* bead) {
  m_pDoc = doc;
  m_pThread = thread;
  m_pBead = bead;
}

void CArticleDeleteDialog::EnableEdits(bool beads, bool pages) {
  for (int k = 0; k < 2; k++) {
    m_pBeadEdit[k]->Enable(beads);
    m_pPageEdit[k]->Enable(pages);
  }
}

void CArticleDeleteDialog::OnThisBead() {
  m_nMode = kThisBead;
  EnableEdits(false, false);
}

void CArticleDeleteDialog::OnBeadIds() {
  m_nMode = kBeadIds;
  EnableEdits(true, false);
  // Focus can only go to a field that is enabled, so EnableEdits comes first. Selecting the text
  // lets typing replace the number filled in.
  m_pBeadEdit[0]->SetFocus();
  m_pBeadEdit[0]->SelectAll();
}

void CArticleDeleteDialog::OnBeadPages() {
  m_nMode = kBeadPages;
  EnableEdits(false, true);
  m_pPageEdit[0]->SetFocus();
  m_pPageEdit[0]->SelectAll();
}

void CArticleDeleteDialog::OnEntireThread() {
  m_nMode = kEntireThread;
  EnableEdits(false, false);
}

bool CArticleDeleteDialog::OnInitDialog() {
  m_nBeadCount = zpThreadGetBeadCount(m_pThread);
  m_nPageCount = m_pDoc ? zpDocGetPageCount(m_pDoc) : 0;
  // Deleting the only bead amounts to deleting the thread, so just the last choice is left open.
  if (m_nBeadCount <= 1) {
    for (int i = 0; i < 3; i++) m_pRadio[i]->Disable();
    m_pRadio[3]->SetValue(true);
    // Setting a radio from code sends no event, so its handler is called directly; otherwise the
    // mode would stay kNone.
    OnEntireThread();
  } else {
    m_pRadio[0]->SetValue(true);
    OnThisBead();
  }
  if (m_nPageCount <= 1) {
    m_pRadio[2]->Disable();
    m_pPageEdit[0]->Disable();
    m_pPageEdit[1]->Disable();
  }
  // The bead's own number and page fill both fields of each range.
  int32_t beadNo = 1;
  // Beads are matched with zpDictSame rather than by pointer. If none matches, the number stays 1.
  for (int32_t i = 0; i < m_nBeadCount; i++)
    if (zpDictSame(zpThreadGetBead(m_pThread, i), m_pBead)) {
      beadNo = i + 1;
      break;
    }
  // Made 1-based for display; a result of 0 or less is shown as page 1 below.
  const int32_t pageNo = zpBeadGetPageIndex(m_pDoc, m_pBead) + 1;
  for (int k = 0; k < 2; k++) {
    m_pBeadEdit[k]->ChangeValue(wxString::Format("%d", int(beadNo)));
    m_pPageEdit[k]->ChangeValue(wxString::Format("%d", int(pageNo > 0 ? pageNo : 1)));
  }
  wxString title = threadTitle(m_pThread);
  if (title.empty()) title = "Untitled";
  m_pThreadLabel->SetLabel(
      wxString::Format("%d - \"%s\"", int(zpDocGetThreadIndex(m_pDoc, m_pThread) + 1), title));
  // Replaces the "This bead" label from the constructor with the bead's number.
  m_pRadio[0]->SetLabel(wxString::Format("Bead %d only", int(beadNo)));
  m_pBeadCount->SetLabel(wxString::Format("%d", int(m_nBeadCount)));
  m_pPageCount->SetLabel(wxString::Format("%d", int(m_nPageCount)));
  // The real title and numbers can be wider than the placeholders, so the dialog is laid out and
  // sized again.
  Layout();
  Fit();
  return true;
}

// In a thread of 10 beads, "3" to "5" is stored as 2 and 4. "1" to "10" gives 0 and 9, which is
// the whole thread, so the mode changes. The modes without fields pass unchecked.
bool CArticleDeleteDialog::OnOK() {
  if (m_nMode == kBeadIds) {
    m_nFirstBead = zeroBased(m_pBeadEdit[0]);
    m_nLastBead = zeroBased(m_pBeadEdit[1]);
    if (m_nFirstBead == 0 && m_nLastBead == m_nBeadCount - 1) {
      m_nMode = kEntireThread;
    } else if (m_nFirstBead < 0 || m_nFirstBead > m_nLastBead || m_nLastBead >= m_nBeadCount) {
      AfxMessageBox("Please enter a valid range for the bead IDs.", MB_OK | MB_ICONEXCLAMATION);
      m_pBeadEdit[0]->SetFocus();
      return false;
    }
  } else if (m_nMode == kBeadPages) {
    m_nFirstPage = zeroBased(m_pPageEdit[0]);
    m_nLastPage = zeroBased(m_pPageEdit[1]);
    // Unlike the bead range, a page range over the whole document stays in page mode.
    if (m_nFirstPage < 0 || m_nFirstPage > m_nLastPage || m_nLastPage >= m_nPageCount) {
      AfxMessageBox("Please enter a valid page range", MB_OK | MB_ICONEXCLAMATION);
      m_pPageEdit[0]->SetFocus();
      return false;
    }
  }
  return true;
}

int CArticleDeleteDialog::DoModal() {
  // Called by hand before the dialog is shown, so the fields are filled by the time the user sees
  // them.
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}
