// Task dialogs on the toolkit's own windows: the instruction, the content, command-link buttons that
// end the dialog with their ids, the "don't ask again" box and the footer.
#include "gui/controls/taskdialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/commandlinkbutton.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

namespace {

// Dialog texts come from the string table so a translated table changes them too.
wxString text(unsigned id, const char* fallback) {
  wxString s;
  return LoadString(id, s) ? s : wxString::FromUTF8(fallback);
}

// A line of text with an optional icon before it, wrapped to the dialog's width.
// The large form is the main instruction's.
void addText(wxWindow* parent, wxSizer* column, const wxString& label, const wxArtID& icon, int width,
             bool large = false) {
  if (label.empty()) return;
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  if (!icon.empty()) {
    const wxSize size = large ? wxSize(32, 32) : wxSize(16, 16);
    row->Add(new wxStaticBitmap(parent, wxID_ANY, wxArtProvider::GetBitmapBundle(icon, wxART_MESSAGE_BOX, size)), 0,
             wxRIGHT | wxALIGN_TOP, parent->FromDIP(8));
  }
  auto* line = new wxStaticText(parent, wxID_ANY, wxString());
  if (large) line->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Scaled(1.25f).Bold());
  // File names may hold '&': it is no access key here.
  line->SetLabelText(label);
  line->Wrap(width);
  row->Add(line, 1, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, parent->FromDIP(12));
}

bool canShowWindows() { return dynamic_cast<wxApp*>(wxApp::GetInstance()) && wxIsMainThread(); }

}  // namespace

CTaskDialog::CTaskDialog(wxWindow* parent, const TaskDialogConfig& config)
    : CBCGPDialogStyled(parent, wxID_ANY, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()), m_config(config) {
  const int width = FromDIP(440);
  auto* column = new wxBoxSizer(wxVERTICAL);
  addText(this, column, m_config.mainInstruction, m_config.mainIcon, width, true);
  addText(this, column, m_config.content, wxArtID(), width);
  AddButtons(column);
  if (!m_config.valueName.empty()) {
    m_pVerify = new wxCheckBox(this, wxID_ANY, m_config.verificationText);
    column->Add(m_pVerify, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
  }
  addText(this, column, m_config.footer, m_config.footerIcon, width);
  column->AddSpacer(FromDIP(12));
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  CentreOnParent();
}

void CTaskDialog::AddButtons(wxSizer* column) {
  for (const TaskDialogButton& b : m_config.buttons) {
    const int cut = b.text.Find('\n');
    const wxString title = cut == wxNOT_FOUND ? b.text : b.text.Left(size_t(cut));
    const wxString note = cut == wxNOT_FOUND ? wxString() : b.text.Mid(size_t(cut) + 1);
    auto* button = new wxCommandLinkButton(this, wxID_ANY, title, note, wxDefaultPosition, wxDefaultSize, wxBU_LEFT);
    const int id = b.id;
    button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
    column->Add(button, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, FromDIP(12));
    m_buttons.emplace_back(button, b.id);
    if (b.id == m_config.defaultButton) {
      button->SetDefault();
      button->SetFocus();
    }
  }
  // The close box and Escape press the cancelling button; without one they close the dialog with an
  // answer that DoModal turns into cancelButton.
  wxButton* cancel = GetButton(m_config.cancelButton);
  SetEscapeId(cancel ? cancel->GetId() : wxID_CANCEL);
}

wxButton* CTaskDialog::GetButton(int id) const {
  for (const auto& [button, answer] : m_buttons)
    if (answer == id) return button;
  return nullptr;
}

int CTaskDialog::ShowModal() {
  m_bShown = true;
  m_nShownResult = CBCGPDialogStyled::ShowModal();
  return m_nShownResult;
}

int CTaskDialog::DoModal() {
  m_bShown = false;
  // The modal run maps every ending to IDOK or IDCANCEL; the button's own id is what it ended with.
  int answer = CBCGPDialogStyled::DoModal();
  if (m_bShown) answer = m_nShownResult;
  return GetButton(answer) ? answer : m_config.cancelButton;
}

bool CTaskDialog::IsVerificationChecked() const { return m_pVerify && m_pVerify->GetValue(); }

int DoTaskDialog(wxWindow* parent, const TaskDialogConfig& config) {
  if (!config.valueName.empty() && GetProfileInt(kTaskDialogSection, config.valueName, 0) != 0)
    return config.suppressedResult;
  if (!canShowWindows()) {
    AfxMessageBox(wxString::Format("The TaskDialog returned an error, Error Code:%X", unsigned(DVK_ERR_NOT_READY)),
                  MB_ICONEXCLAMATION);
    return 0;
  }
  CTaskDialog dialog(parent, config);
  const int answer = dialog.DoModal();
  if (dialog.IsVerificationChecked()) WriteProfileInt(kTaskDialogSection, config.valueName, 1);
  return answer;
}

int ShowRedactTaskDialog(wxWindow* parent, const wxString& backupName) {
  TaskDialogConfig config;
  config.valueName = "redactTaskDlg";
  config.verificationText = text(659, "Don't ask me again");
  config.suppressedResult = REDACT_SAVE_ANYWAY;
  config.mainIcon = wxART_WARNING;
  config.footerIcon = wxART_INFORMATION;
  config.mainInstruction = text(653, "Saving with redactions - security warning");
  // The name is put in by hand: a translated text is not trusted as a format.
  config.content = text(654, "Saving now will also save a backup copy of the document called '%s'.\n\nWhat do want to do?");
  config.content.Replace("%s", backupName, false);
  config.footer = text(660, "Note that there may already be backups of this file on your system.");
  config.buttons = {{REDACT_SAVE_ANYWAY, text(655, "Save anyway - I don't care about the backup file.")},
                    {REDACT_DISABLE_BACKUPS, text(656, "Disable backups for me then save.")},
                    {REDACT_CANCEL_SAVE, text(657, "Cancel the save.")}};
  config.defaultButton = REDACT_SAVE_ANYWAY;
  // Closing the question keeps the unredacted backup from being written.
  config.cancelButton = REDACT_CANCEL_SAVE;
  return DoTaskDialog(parent, config);
}

// Send to layer without a destination layer chosen in the layers pane: where to choose one.
int ShowChooseLayerTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.mainIcon = wxART_INFORMATION;
  config.mainInstruction = text(187, "Want to send an object to a different layer?");
  config.content = text(188,
                        "Please choose a destination layer in the layers window first. Then choose 'Send To Layer' "
                        "again.\nYou can open the Layers window from the View menu or by pressing Shift+F9");
  config.buttons = {{IDOK, "OK"}};
  config.defaultButton = IDOK;
  config.cancelButton = IDOK;
  return DoTaskDialog(parent, config);
}

int ShowDeleteTextClipTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.valueName = "delTextClipTaskDlg";
  config.verificationText = text(774, "Perform this operation for all clipped text in this document.");
  config.suppressedResult = 1;
  config.mainIcon = wxART_WARNING;
  config.mainInstruction = text(775, "Clipped Text");
  config.content = text(2455,
                        "Some of the text has become invisible due to a clip region.\nDo you want to delete the clip "
                        "region now to make it visible again?\n\nPress \"Remove the Clip\" and use the Object Select "
                        "tool to reshape or move the clip mask, then you can resume editing.");
  config.buttons = {{7, text(777, "Keep the Clip.")}, {6, text(776, "Remove the Clip.")}};
  config.defaultButton = 7;
  config.cancelButton = 7;
  return DoTaskDialog(parent, config);
}

// The field tab-order mode starts: what a click does and how the mode ends.
int ShowOrderFieldsTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.valueName = "orderFieldsTaskDlg";
  config.verificationText = text(180, "Don't tell me again");
  config.suppressedResult = 1;
  config.mainIcon = wxART_INFORMATION;
  config.mainInstruction = text(183, "First time ordering text tags?");
  config.content = text(184,
                        "* Click on each text field to assign it an order\n* The order number is shown as you click\n"
                        "* Restarting the process, resets all order numbers\n* Finish by choosing the "
                        "\"Text->Fields->Ordering...\" menu again");
  config.buttons = {{IDOK, "OK"}};
  config.defaultButton = IDOK;
  config.cancelButton = IDOK;
  return DoTaskDialog(parent, config);
}
