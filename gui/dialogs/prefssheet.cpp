/*
 * Runs a tabbed sheet whose pages are filled lazily and stored together. Activating a page, by tab
 * or by ShowPage, ends in OnActivatePage, which initialises it once and records it as the last
 * pane; Apply later visits just the pages marked there. A derived sheet has to call AddPages
 * before DoModal, as that is where the buttons are bound and the first page is opened.
 */
#include "gui/dialogs/prefssheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include "gui/view/helptopic.h"
#include "platform/gui/profile.h"

CPrefsPage::CPrefsPage(wxWindow* parent) : wxPanel(parent, wxID_ANY) { SetSizer(new wxBoxSizer(wxVERTICAL)); }

wxCheckBox* CPrefsPage::AddCheck(wxSizer* column, const wxString& label) {
  auto* box = new wxCheckBox(this, wxID_ANY, label);
  column->Add(box, 0, wxALL, FromDIP(4));
  return box;
}

CPrefsSheet::CPrefsSheet(wxWindow* parent, const wxString& title, const char* section, std::vector<const char*> captions)
    : CBCGPPropertySheetStyled(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxRESIZE_BORDER),
      m_section(section),
      m_captions(std::move(captions)) {}

// Pages and captions are matched by position; a page beyond the captions gets an empty one.
void CPrefsSheet::AddPages(std::vector<CPrefsPage*> pages) {
  m_pages = std::move(pages);
  for (size_t i = 0; i < m_pages.size(); i++) AddPage(m_pages[i], i < m_captions.size() ? m_captions[i] : "");
  LayoutSheet();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // A refused Apply returns without EndModal, so the modal loop goes on. m_bApplied is set
    // before the loop ends to keep DoModal from storing the pages a second time.
    if (!Apply()) return;
    m_bApplied = true;
    EndModal(wxID_OK);
  }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, wxID_HELP);
  GetBookCtrl()->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    OnActivatePage(event.GetSelection());
    event.Skip();
  });
  const int last = GetProfileInt(m_section, "LastPane", 0);
  // A stored index that has no page falls back to the first page.
  if (!ShowPage(last)) ShowPage(0);
}

CPrefsSheet::~CPrefsSheet() { WriteProfileInt(m_section, "LastPane", m_nLastPane); }

CPrefsPage* CPrefsSheet::GetPage(int index) const {
  return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

bool CPrefsSheet::ShowPage(int index) {
  if (!GetPage(index)) return false;
  SetActivePage(index);
  // Called directly because SetActivePage need not raise a page-changed event, for instance when
  // the page is already active. If the event does come, this runs twice, and m_bShown keeps
  // OnInitDialog to one call.
  OnActivatePage(index);
  return true;
}

void CPrefsSheet::OnActivatePage(int index) {
  CPrefsPage* page = GetPage(index);
  if (!page) return;
  if (!page->m_bShown) {
    page->m_bShown = true;
    page->OnInitDialog();
  } else {
    page->OnSetActive();
  }
  m_nLastPane = index;
}

bool CPrefsSheet::Apply() {
  for (size_t i = 0; i < m_pages.size(); i++) {
    CPrefsPage* page = m_pages[i];
    // Controls of a page never shown were never filled, so storing them would overwrite settings
    // with blanks.
    if (!page->m_bShown) continue;
    if (!page->OnApply()) {
      ShowPage(int(i));
      return false;
    }
  }
  return true;
}

void CPrefsSheet::OnHelp() {
  if (m_captions.empty()) return;
  const bool known = m_nLastPane >= 0 && m_nLastPane < int(m_captions.size());
  ShowHelpTopic(m_captions[known ? size_t(m_nLastPane) : 0]);
}

int CPrefsSheet::DoModal() {
  m_bApplied = false;
  const int rc = CBCGPPropertySheetStyled::DoModal();
  // An answer given for the sheet (a test's) did not press OK: apply as OK would have.
  if (rc == IDOK && !m_bApplied && !Apply()) return IDCANCEL;
  return rc;
}
