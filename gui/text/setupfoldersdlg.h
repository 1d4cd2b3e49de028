// "Setup Folders": where a replacement over many files puts the changed files and the files that
// failed. An empty processed folder means every source file is overwritten (after the user's Yes);
// an empty error folder means failing files are copied nowhere.
#pragma once
#include <wx/string.h>

#include "platform/gui/dialog.h"

class wxCheckBox;
class wxTextCtrl;
class wxButton;

// ---- Rules (no display) ----------------------------------------------------------------------------

// What OK says about one option: the message for a checked option with an empty folder, or empty
// when the option may go on (unchecked, or checked with a folder named).
wxString SetupFoldersEmptyMessage(bool processed, bool checked, const wxString& folder);
// The question CheckFolder asks about a folder that does not exist.
wxString SetupFoldersCreateQuestion(const wxString& folder);
// The question OK asks when processed files are not kept apart.
extern const char* const kSetupFoldersOverwriteQuestion;

// ---- The dialog ------------------------------------------------------------------------------------

class CFileOptions : public CDialog {
 public:
  explicit CFileOptions(wxWindow* owner);

  // Starts from the profile each time.
  int DoModal() override;
  // The folders a confirmed run left; empty when not used.
  wxString m_processedFolder;
  wxString m_errorFolder;

  // For the owner's initialisation and tests: the two checks and their folder texts.
  void SetOptions(bool processed, const wxString& processedText, bool error, const wxString& errorText);
  // OK: false when the dialog stays open (after its message); true with the members set.
  bool Confirm();
  void UpdateControls();

 private:
  // True when the folder exists or the user had it created.
  bool CheckFolder(const wxString& path);
  void OnInitDialog();
  void Browse(bool processed);

  wxCheckBox* m_pProcessedCheck = nullptr;
  wxCheckBox* m_pErrorCheck = nullptr;
  wxTextCtrl* m_pProcessedText = nullptr;
  wxTextCtrl* m_pErrorText = nullptr;
  wxButton* m_pProcessedBrowse = nullptr;
  wxButton* m_pErrorBrowse = nullptr;
};
