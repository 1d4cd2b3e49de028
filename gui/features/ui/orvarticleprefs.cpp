/*
 * Edits the information entries of an article thread and can copy one of its beads onto further
 * pages. LoadThread must succeed before DoModal, because it reads the entries into the string
 * members and keeps the document, thread and bead that the later steps use. DoModal fills the
 * controls from those members, and on OK TransferDataFromWindow reads them back, checks the page
 * and writes everything through SaveThread. A refused page or a failed write leaves the dialog
 * open.
 */
#include "gui/features/ui/orvarticleprefs.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "annots/zparticle.h"
#include "document/zpdocapi.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// Longest entry read, in characters; the buffer in infoOf has one more for the terminator.
constexpr int32_t kInfoRoom = 200;

// A negative length gives an empty string even for the title; only an entry that was read with
// length 0 can become the "Untitled" word.
wxString infoOf(ZPDict* thread, const char* key, bool untitledWhenEmpty) {
  ichar text[kInfoRoom + 1];
  const int32_t length = zpThreadGetiInfo(thread, key, text, kInfoRoom + 1);
  if (length < 0) return wxString();
  if (length == 0 && untitledWhenEmpty) {
    // The string table's word, so a translated table names it too.
    wxString untitled;
    return LoadString(297, untitled) ? untitled : wxString("Untitled");
  }
  return WxStringFromIstr(text);
}

// The converted text belongs to this function and is freed whether or not the entry could be
// stored. A failed conversion returns before the thread is touched.
int storeInfo(ZPDoc* doc, ZPDict* thread, const char* key, const wxString& value) {
  ichar* text = utf8toistrAlloc(value.utf8_str());
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const int rc = zpThreadSetInfo(doc, thread, key, text);
  free(text);
  return rc;
}

}  // namespace

COrvArticlePrefs::COrvArticlePrefs(wxWindow* parent) {
  Create(parent, wxID_ANY, "Article Properties");
  auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(6));
  grid->AddGrowableCol(1);
  // The label is created before its edit because on Windows the mnemonic of a static text moves
  // the focus to the next control in creation order.
  auto addEdit = [&](const char* label) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(240), -1));
    grid->Add(edit, 1, wxEXPAND);
    return edit;
  };
  m_pTitle = addEdit("&Title:");
  m_pSubject = addEdit("&Subject:");
  m_pAuthor = addEdit("&Author:");
  m_pKeywords = addEdit("&Keywords:");

  auto* group = new wxStaticBoxSizer(wxVERTICAL, this);
  m_pDuplicate = new wxCheckBox(group->GetStaticBox(), wxID_ANY, "&Duplicate:");
  group->Add(m_pDuplicate, 0, wxALL, FromDIP(4));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The controls of the group are children of the static box, not of the dialog, as wxWidgets
  // expects for a wxStaticBoxSizer.
  wxWindow* box = group->GetStaticBox();
  row->Add(new wxStaticText(box, wxID_ANY, "Bead:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
  m_pBeadNumber = new wxStaticText(box, wxID_ANY, wxString());
  row->Add(m_pBeadNumber, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(10));
  row->Add(new wxStaticText(box, wxID_ANY, "to &page:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
  // The validator filters typed characters only down to digits; TransferDataFromWindow still
  // checks the whole text against the page range.
  m_pPage = new wxTextCtrl(box, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(60), -1), 0,
                           wxTextValidator(wxFILTER_DIGITS));
  m_pPage->SetMaxLength(50);
  row->Add(m_pPage, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
  row->Add(new wxStaticText(box, wxID_ANY, "of"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
  m_pPageCount = new wxStaticText(box, wxID_ANY, wxString());
  row->Add(m_pPageCount, 0, wxALIGN_CENTER_VERTICAL);
  group->Add(row, 0, wxALL, FromDIP(4));

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND | wxALL, FromDIP(10));
  column->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  buttons->Add(help, 0, wxRIGHT, FromDIP(6));
  buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0);
  column->Add(buttons, 0, wxALL | wxALIGN_CENTER, FromDIP(8));
  SetSizerAndFit(column);
  BindHelpTopic(this, help, "Properties4");
  m_pDuplicate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDuplicate(); });
  ApplyVisualManagerStyle();
}

// The bead may be null, which only turns the Duplicate group off. A null thread fails before any
// member is changed.
int COrvArticlePrefs::LoadThread(ZPDoc* doc, ZPDict* thread, ZPDict* bead) {
  if (!thread) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "No thread provided to load data from.");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  m_strTitle = infoOf(thread, "Title", true);
  m_strSubject = infoOf(thread, "Subject", false);
  m_strAuthor = infoOf(thread, "Author", false);
  m_strKeywords = infoOf(thread, "Keywords", false);
  m_pThread = thread;
  m_pBead = bead;
  m_pDoc = doc;
  return 0;
}

bool COrvArticlePrefs::OnInitDialog() {
  // ChangeValue sets the text without sending a text event, unlike SetValue.
  m_pTitle->ChangeValue(m_strTitle);
  m_pSubject->ChangeValue(m_strSubject);
  m_pAuthor->ChangeValue(m_strAuthor);
  m_pKeywords->ChangeValue(m_strKeywords);
  m_pDuplicate->SetValue(false);
  // Without a bead there is nothing to copy; the box stays disabled and TransferDataFromWindow
  // then takes the branch without a copy.
  m_pDuplicate->Enable(m_pBead != nullptr);
  if (m_pBead) {
    m_pBeadNumber->SetLabel(wxString::Format("%d", int(zpBeadGetIndex(m_pThread, m_pBead) + 1)));
    m_nBeadPage = zpBeadGetPageIndex(m_pDoc, m_pBead);
    // Indexes are 0-based and the labels 1-based: a bead on page index 2 puts 3 in the edit.
    m_pPage->ChangeValue(wxString::Format("%d", int(m_nBeadPage + 1)));
    m_pPageCount->SetLabel(wxString::Format("%d", int(zpDocGetPageCount(m_pDoc))));
  }
  // Both start disabled to match the unchecked box; OnDuplicate enables them.
  m_pPage->Enable(false);
  m_pBeadNumber->Enable(false);
  Layout();
  m_pTitle->SetFocus();
  m_pTitle->SelectAll();
  return false;  // the focus is set
}

int COrvArticlePrefs::DoModal() {
  // The controls are refilled from the members at each run, so edits left from an earlier run do
  // not remain.
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

void COrvArticlePrefs::OnDuplicate() {
  const bool on = m_pDuplicate->GetValue();
  m_pPage->Enable(on);
  m_pBeadNumber->Enable(on);
  if (on) {
    // The number is selected so that typing replaces it.
    m_pPage->SetFocus();
    m_pPage->SelectAll();
  }
}

bool COrvArticlePrefs::TransferDataFromWindow() {
  if (m_pDuplicate->IsEnabled() && m_pDuplicate->GetValue()) {
    // Spaces at both ends are dropped, and the cut at 50 characters matches the edit's maximum
    // length.
    const std::string text = m_pPage->GetValue().Trim(true).Trim(false).utf8_string().substr(0, 50);
    long value = 0;
    // from_chars stops at the first character that is not part of the number, so "12a" leaves the
    // end pointer short of the text's end and is refused. A number too large for long sets ec and
    // leaves value at 0, which is why ec is tested as well.
    auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number that does not read, or too large to read, is out of range too.
    if (text.empty() || ec != std::errc() || at != text.data() + text.size() || value > zpDocGetPageCount(m_pDoc) ||
        value < m_nBeadPage) {
      AfxMessageBox("Please enter a valid page range", MB_OK | MB_ICONEXCLAMATION);
      m_pPage->SetFocus();
      return false;
    }
    m_nLastPage = int32_t(value);
  } else {
    // The bead's own page index stands for no copy; SaveThread compares against it.
    m_nLastPage = m_nBeadPage;
  }
  // The members take the typed strings before the save, so they hold them even when the save
  // fails.
  m_strTitle = m_pTitle->GetValue();
  m_strSubject = m_pSubject->GetValue();
  m_strAuthor = m_pAuthor->GetValue();
  m_strKeywords = m_pKeywords->GetValue();
  if (SaveThread() != 0) {
    ShowLastError();
    return false;
  }
  return true;
}

// The first failure ends the sequence, and entries written before it stay written. The copy comes
// last, so beads are added only once all four entries are stored.
int COrvArticlePrefs::SaveThread() {
  if (int rc = storeInfo(m_pDoc, m_pThread, "Subject", m_strSubject)) return rc;
  if (int rc = storeInfo(m_pDoc, m_pThread, "Author", m_strAuthor)) return rc;
  if (int rc = storeInfo(m_pDoc, m_pThread, "Keywords", m_strKeywords)) return rc;
  if (int rc = storeInfo(m_pDoc, m_pThread, "Title", m_strTitle)) return rc;
  // The typed page is turned into an index. With the bead on index 2, a typed 6 differs from 2 and
  // passes 5, while an unchecked box leaves 2 and nothing is copied.
  if (m_nLastPage != m_nBeadPage) return zpThreadAddBeadsToPages(m_pDoc, m_pThread, m_pBead, m_nLastPage - 1);
  return 0;
}
