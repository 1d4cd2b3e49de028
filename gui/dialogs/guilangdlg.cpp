/*
 * Asks for the user-interface language with one drop-down list, making the window on its first
 * showing. DoDataExchange carries the selection between the list and m_nSelection and looks up the
 * code. DoModal answers IDOK only when that exchange finds the selection inside m_codes, so empty
 * lists end in IDCANCEL.
 */
#include "gui/dialogs/guilangdlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

int CGUILangDlg::DoModal() {
  // The selection indexes both lists, so lists of unequal length are refused before anything is
  // shown.
  if (m_codes.size() != m_names.size()) return IDCANCEL;
  const int rc = CBCGPDialogStyled::DoModal();
  if (rc != IDOK || !DoDataExchange(true)) return IDCANCEL;
  return IDOK;
}

int CGUILangDlg::ShowModal() {
  // A second showing reuses the window and its list, so names changed after the first showing do
  // not appear.
  if (!GetHandle()) {
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!Create(parent, wxID_ANY, "Select User Interface Language")) return IDCANCEL;
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Please select the user interface language:"), 0, wxALL, FromDIP(10));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "&Language:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    wxArrayString items;
    for (const wxString& name : m_names) items.Add(name);
    m_pList = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
    row->Add(m_pList, 1);
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    column->Add(ok, 0, wxALIGN_RIGHT | wxALL, FromDIP(10));
    SetEscapeId(wxID_CANCEL);
    SetSizerAndFit(column);
    CentreOnScreen();
    DoDataExchange(false);
  }
  return CBCGPDialogStyled::ShowModal();
}

bool CGUILangDlg::DoDataExchange(bool save) {
  // Without a list, or with nothing selected in it, m_nSelection keeps the caller's value.
  if (save && m_pList && m_pList->GetSelection() != wxNOT_FOUND) m_nSelection = m_pList->GetSelection();
  if (m_nSelection < 0 || size_t(m_nSelection) >= m_codes.size()) return false;
  if (!save && m_pList) m_pList->SetSelection(m_nSelection);
  m_code = m_codes[size_t(save ? m_nSelection : 0)];
  return true;
}
