/*
 * Runs a modal editor that copies the node's text into the edit, and back again when the user
 * confirms. The caller sets the text and caption before DoModal and reads the text after it.
 */
#include "gui/controls/treenodetextdlg.h"

#include <wx/button.h>
#include <wx/sizer.h>

CDLG_TreeNodeText::CDLG_TreeNodeText(wxWindow* parent)
    : CBCGPDialogStyled(parent, IDD, "Dialog", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pEdit = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(320, 140)),
                           wxTE_MULTILINE | wxTE_PROCESS_ENTER);
  // Proportion 1 gives the edit the extra height when the dialog is resized.
  column->Add(m_pEdit, 1, wxEXPAND | wxALL, FromDIP(8));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, IDC_PROPERTIES, "Properties..."), 0, wxRIGHT, FromDIP(8));
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, FromDIP(8));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizerAndFit(column);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseProperties(); }, IDC_PROPERTIES);
  // The help button sits outside the visible area: F1 is its way in.
  Bind(wxEVT_HELP, [this](wxHelpEvent&) {
    if (m_showHelp) m_showHelp(HelpTopic(m_strCaption));
  });
}

const char* CDLG_TreeNodeText::HelpTopic(const wxString& caption) {
  // The comparison is case-sensitive: "text" gets "Adding1".
  if (caption == "Text") return "Adding";
  if (caption == "Stamp") return "Adding2";
  return "Adding1";
}

bool CDLG_TreeNodeText::TransferDataToWindow() {
  // ChangeValue, unlike SetValue, sends no text event.
  m_pEdit->ChangeValue(m_strNodeText);
  SetTitle(m_strCaption);
  m_pEdit->SetFocus();
  return true;
}

bool CDLG_TreeNodeText::TransferDataFromWindow() {
  m_strNodeText = m_pEdit->GetValue();
  return true;
}

void CDLG_TreeNodeText::ChooseProperties() {
  m_bProperties = true;
  // The modal loop ends as a cancel; m_bProperties carries the real answer to DoModal.
  if (IsModal()) EndModal(wxID_CANCEL);
}

int CDLG_TreeNodeText::DoModal() {
  // Cleared on each run, so that an earlier "Properties..." choice does not decide this one.
  m_bProperties = false;
  TransferDataToWindow();
  const int answer = CBCGPDialogStyled::DoModal();
  // Tested before the answer, which is a cancel in this case. Edits made before "Properties..."
  // are not copied to m_strNodeText.
  if (m_bProperties) return IDC_PROPERTIES;
  if (answer == IDOK) TransferDataFromWindow();
  return answer;
}
