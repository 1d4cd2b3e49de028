/*
 * Asks where a batch run puts processed and failed files, and sees to it that the chosen folders
 * exist before the dialog closes with OK. DoModal loads the last choices from the profile, the
 * checkboxes switch their rows on and off, and OK goes through Confirm, which asks its questions,
 * saves the choices and fills the two public folder members. Those members are meant to be read
 * after an OK result, since Browse and a refused Confirm change them too.
 */
#include "gui/text/setupfoldersdlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "platform/gui/profile.h"
#include "runtime/file.h"

namespace {
constexpr const char* kSection = "Batch";
}

const char* const kSetupFoldersOverwriteQuestion =
    "Your original files will be overwritten.\nPlease ensure you have backups.\n\nAre you sure you want to continue?";

// An unchecked option passes whatever its text is, so a disabled field may hold an old path or
// nothing.
wxString SetupFoldersEmptyMessage(bool processed, bool checked, const wxString& folder) {
  if (!checked || !folder.empty()) return wxString();
  return processed ? "Please choose a location for your processed files."
                   : "Please select a location to move the Error Files";
}

wxString SetupFoldersCreateQuestion(const wxString& folder) {
  return wxString::Format("Folder: \"%s\"\ndoes not exist.\n\nWould you like to create it now?", folder);
}

CFileOptions::CFileOptions(wxWindow* owner)
    : CDialog(owner, wxID_ANY, "Setup Folders", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const int gap = FromDIP(4);
  sizer->Add(new wxStaticText(this, wxID_ANY,
                              "Specify a destination folder for processed files and for those which cause an error."),
             0, wxALL, gap);
  // Builds one option row and hands its controls back through the pointer arguments. This lambda
  // may capture locals by reference because it is used within the constructor; the checkbox
  // handler outlives them and captures just this.
  auto row = [&](const char* check, const char* browse, wxCheckBox** box, wxTextCtrl** text, wxButton** button) {
    *box = new wxCheckBox(this, wxID_ANY, check);
    sizer->Add(*box, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    *text = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(320), -1));
    *button = new wxButton(this, wxID_ANY, browse);
    line->Add(*text, 1, wxALIGN_CENTRE_VERTICAL | wxALL, gap);
    line->Add(*button, 0, wxALL, gap);
    sizer->Add(line, 0, wxEXPAND);
    (*box)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); });
  };
  row("Save &processed files in:", "&Browse...", &m_pProcessedCheck, &m_pProcessedText, &m_pProcessedBrowse);
  row("Save &error files in:", "Bro&wse...", &m_pErrorCheck, &m_pErrorText, &m_pErrorBrowse);
  sizer->Add(new wxStaticText(this, wxID_ANY, "If you do not choose a folder, your original PDFs will be overwritten.",
                              wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
             0, wxEXPAND | wxALL, gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, wxID_ANY, "&Help");
  buttons->Add(help, 0, wxALL, gap);
  buttons->AddStretchSpacer();
  buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, gap);
  SetSizerAndFit(sizer);
  BindHelpTopic(this, help, "InFiles");
  m_pProcessedBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(true); });
  m_pErrorBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(false); });
  // This handler runs ahead of the standard OK handling of wxDialog. As it does not call Skip for
  // OK, the dialog stays open unless Confirm returns true.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    if (e.GetId() != wxID_OK) {
      e.Skip();
      return;
    }
    if (Confirm()) EndModal(wxID_OK);
  }, wxID_OK);
}

void CFileOptions::OnInitDialog() {
  SetOptions(GetProfileInt(kSection, "Processed Check", 0) != 0, GetProfileString(kSection, "Processed Path", ""),
             GetProfileInt(kSection, "Error Check", 0) != 0, GetProfileString(kSection, "Error Path", ""));
}

int CFileOptions::DoModal() {
  // Reloading before each modal loop drops edits left over from a cancelled showing.
  OnInitDialog();
  return CDialog::DoModal();
}

void CFileOptions::SetOptions(bool processed, const wxString& processedText, bool error, const wxString& errorText) {
  m_pProcessedCheck->SetValue(processed);
  m_pProcessedText->ChangeValue(processedText);
  m_pErrorCheck->SetValue(error);
  m_pErrorText->ChangeValue(errorText);
  // Setting the values by program sends no events, so the enabled state has to be brought in line
  // here.
  UpdateControls();
}

void CFileOptions::UpdateControls() {
  const bool processed = m_pProcessedCheck->GetValue(), error = m_pErrorCheck->GetValue();
  m_pProcessedText->Enable(processed);
  m_pProcessedBrowse->Enable(processed);
  m_pErrorText->Enable(error);
  m_pErrorBrowse->Enable(error);
}

// One flag picks the member, the field and the prompt together, so both Browse buttons share this
// method.
void CFileOptions::Browse(bool processed) {
  wxString& member = processed ? m_processedFolder : m_errorFolder;
  member.clear();
  wxString path = (processed ? m_pProcessedText : m_pErrorText)->GetValue();
  bool chosen = false;
  PickFolderDialog(this, processed ? "Choose a folder for completed files" : "Choose a folder for error files", path,
                   chosen);
  if (chosen) member = path;
  (processed ? m_pProcessedText : m_pErrorText)->ChangeValue(member);
}

bool CFileOptions::CheckFolder(const wxString& path) {
  if (dvkFileExists(path.utf8_string().c_str())) return true;
  // Answering No returns without a further message, while a failed creation is reported first. In
  // both cases Confirm stops and the dialog stays open.
  if (AfxMessageBox(SetupFoldersCreateQuestion(path), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  if (dvkMakePath(path.utf8_string().c_str()) != 0) {
    ShowLastError();
    return false;
  }
  return true;
}

// Settles the error folder before it looks at the processed one, so with both rows checked and
// empty the user hears about the error folder first. Paths saved and folders created before a
// later refusal remain.
bool CFileOptions::Confirm() {
  const bool error = m_pErrorCheck->GetValue(), processed = m_pProcessedCheck->GetValue();
  const wxString errorText = m_pErrorText->GetValue(), processedText = m_pProcessedText->GetValue();
  if (wxString message = SetupFoldersEmptyMessage(false, error, errorText); !message.empty()) {
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (error) {
    m_errorFolder = errorText;
    // Saved before the folder is checked, so the path is offered again even if the user declines
    // to create it.
    WriteProfileString(kSection, "Error Path", errorText);
    if (!CheckFolder(errorText)) return false;
  } else {
    // The member is emptied but the saved path is left alone, so the field shows it again,
    // disabled, at the next showing.
    m_errorFolder.clear();
  }
  if (wxString message = SetupFoldersEmptyMessage(true, processed, processedText); !message.empty()) {
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (processed) {
    m_processedFolder = processedText;
    WriteProfileString(kSection, "Processed Path", processedText);
    if (!CheckFolder(processedText)) return false;
  } else {
    m_processedFolder.clear();
    // With no processed folder the source files are replaced, so this takes an explicit Yes.
    if (AfxMessageBox(kSetupFoldersOverwriteQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  }
  // The two checks are saved after both rows are accepted, so a refused OK leaves the stored
  // checks unchanged.
  WriteProfileInt(kSection, "Error Check", error ? 1 : 0);
  WriteProfileInt(kSection, "Processed Check", processed ? 1 : 0);
  return true;
}
