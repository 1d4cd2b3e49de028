/*
 * Shows a modal dialog for a page number and accepts it only within 1 .. m_nPageCount. m_nPage
 * carries the number both ways: OnInitDialog puts it in the field before the modal loop starts,
 * and TransferDataFromWindow overwrites it once the text has passed the checks. The limit comes
 * from the constructor, while the count on screen is the separate m_strPageCount, to be set before
 * DoModal.
 */
#include "gui/features/ui/gotopagedlg.h"

#include <charconv>
#include <string>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "platform/gui/msgbox.h"

COrvGoToPage::COrvGoToPage(int pageCount, wxWindow* parent) : m_nPageCount(pageCount) {
  Create(parent, wxID_ANY, "Go to Page");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "&Page:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  m_pEdit = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(70), -1), wxTE_PROCESS_ENTER,
                           wxTextValidator(wxFILTER_DIGITS));
  row->Add(m_pEdit, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  row->Add(new wxStaticText(this, wxID_ANY, "of"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  m_pCount = new wxStaticText(this, wxID_ANY, wxString());
  row->Add(m_pCount, 0, wxALIGN_CENTER_VERTICAL);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, 0, wxALL, FromDIP(10));
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER, FromDIP(8));
  SetSizerAndFit(column);
  // Enter closes the dialog only when the number was accepted.
  m_pEdit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
    if (TransferDataFromWindow()) EndModal(wxID_OK);
  });
  ApplyVisualManagerStyle();
}

bool COrvGoToPage::OnInitDialog() {
  m_pEdit->ChangeValue(wxString::Format("%d", int(m_nPage)));
  m_pCount->SetLabel(m_strPageCount);
  Layout();
  m_pEdit->SetFocus();
  // Showing the end moves the caret there on GTK: the selection comes after it.
  m_pEdit->ShowPosition(m_pEdit->GetLastPosition());
  m_pEdit->SelectAll();
  return false;  // the focus is set
}

int COrvGoToPage::DoModal() {
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

bool COrvGoToPage::TransferDataFromWindow() {
  const std::string text = m_pEdit->GetValue().Trim(true).Trim(false).utf8_string();
  long value = 0;
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  // from_chars takes no leading spaces, hence the trimming. "12a" stops at the "a", so at != end;
  // an overlong number consumes its digits and reports out of range, which the second check
  // handles.
  auto [at, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec == std::errc::invalid_argument || at != end) {
    AfxMessageBox("Enter an integer.", MB_OK | MB_ICONEXCLAMATION);
    m_pEdit->SetFocus();
    return false;
  }
  // A number too large to read is out of range too.
  if (ec != std::errc() || value < 1 || value > m_nPageCount) {
    AfxMessageBox(wxString::Format("Enter an integer between %d and %d.", 1, int(m_nPageCount)), MB_OK | MB_ICONEXCLAMATION);
    m_pEdit->SetFocus();
    return false;
  }
  m_nPage = int32_t(value);
  return true;
}
