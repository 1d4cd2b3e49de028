// The password dialogs: one prompt, a masked edit and, from the second attempt on, a "try again"
// line. The caller runs them in its retry loop and counts the attempts; the dialog never checks
// the password.
#pragma once
#include <wx/string.h>

#include "gui/controls/styledwrappers.h"
#include "runtime/dvktypes.h"

class wxStaticText;
class wxTextCtrl;

class PasswordDlg : public CBCGPDialogStyled {
 public:
  // attempt 0 is the first of a loop; the window and its controls are made at once.
  PasswordDlg(int attempt, wxWindow* parent);
  // Caption and prompt (owned by the caller, either may be null). An empty caption keeps the
  // template's caption; a prompt, even an empty one, replaces the prompt line.
  void SetTexts(const ichar* caption, const ichar* prompt);
  // Shows or hides the try-again line by the attempt, applies the texts, focuses the edit.
  virtual bool OnInitDialog();
  // OnInitDialog first, then the modal run (or the test hook); after IDOK m_strPassword holds the
  // typed text.
  int DoModal() override;
  // The edit's text into m_strPassword.
  bool TransferDataFromWindow() override;

  wxStaticText* GetPromptLine() const { return m_pPrompt; }
  wxStaticText* GetRetryLine() const { return m_pRetry; }
  wxTextCtrl* GetPasswordEdit() const { return m_pEdit; }

  const ichar* m_pszCaption = nullptr;
  const ichar* m_pszPrompt = nullptr;
  wxString m_strPassword;
  int m_nAttempt = 0;

 protected:
  // Both templates: the caption and prompt differ.
  PasswordDlg(int attempt, wxWindow* parent, const wxString& prompt);

 private:
  void Build(const wxString& prompt);
  wxStaticText* m_pPrompt = nullptr;
  wxStaticText* m_pRetry = nullptr;
  wxTextCtrl* m_pEdit = nullptr;
};

// The same dialog for a certificate file's password; it has no parent.
class SigPasswordDlg : public PasswordDlg {
 public:
  explicit SigPasswordDlg(int attempt);
};

// The texts of the two templates (tests and the callers' logs compare against them).
wxString PasswordDlgPromptText();
wxString SigPasswordDlgPromptText();
wxString PasswordDlgRetryText();
