// Task dialogs: a question with a main instruction, a content text, command buttons that each carry
// their own answer id, an optional footer and an optional "don't ask again" box kept in the
// profile section "TaskDialog".
#pragma once
#include <utility>
#include <vector>

#include <wx/artprov.h>
#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class wxButton;
class wxCheckBox;
class wxWindow;

// Answers of the redaction question before a save.
enum : int { REDACT_SAVE_ANYWAY = 1, REDACT_DISABLE_BACKUPS = 10, REDACT_CANCEL_SAVE = 40146 };

inline constexpr const char* kTaskDialogSection = "TaskDialog";

// One command button: the dialog ends with id when it is pressed. A text "title\nnote" shows the
// note under the title.
struct TaskDialogButton {
  int id;
  wxString text;
};

// What one task dialog shows and how it answers.
struct TaskDialogConfig {
  wxString mainInstruction;
  wxString content;
  wxString footer;
  wxArtID mainIcon;    // empty: none
  wxArtID footerIcon;  // empty: none
  std::vector<TaskDialogButton> buttons;
  int defaultButton = 0;
  // The answer when the window is closed without a button (close box, Escape, or an answer that
  // is none of the buttons'); 0 when the dialog has no such answer.
  int cancelButton = 0;
  // The "don't ask again" box: shown when valueName is set. A value that is not 0 under valueName in
  // "TaskDialog" answers suppressedResult without showing anything.
  wxString valueName;
  wxString verificationText;
  int suppressedResult = 1;
};

class CTaskDialog : public CBCGPDialogStyled {
 public:
  CTaskDialog(wxWindow* parent, const TaskDialogConfig& config);
  // The id of the button that ended the dialog (or the test hook's answer); cancelButton when it
  // was closed otherwise.
  int DoModal() override;
  int ShowModal() override;
  // The button that answers id; null when none does.
  wxButton* GetButton(int id) const;
  // The "don't ask again" box; null when the dialog has none.
  wxCheckBox* GetVerificationBox() const { return m_pVerify; }
  bool IsVerificationChecked() const;

 private:
  void AddButtons(wxSizer* column);

  TaskDialogConfig m_config;
  // The buttons' window ids are the toolkit's: answers such as 40146 are beyond its range of ids.
  std::vector<std::pair<wxButton*, int>> m_buttons;
  wxCheckBox* m_pVerify = nullptr;
  bool m_bShown = false;
  int m_nShownResult = 0;
};

// The whole run of one task dialog: the answer without showing it while its value says so; else
// the dialog, and the value set to 1 when the "don't ask again" box was checked. 0 when it cannot
// be shown (no window system, or off the main thread), after telling so.
int DoTaskDialog(wxWindow* parent, const TaskDialogConfig& config);

// Before saving a document with redactions over itself while backups are on: asks what to do about
// the backup copy named backupName. REDACT_SAVE_ANYWAY without asking once "TaskDialog"/
// "redactTaskDlg" is set.
int ShowRedactTaskDialog(wxWindow* parent, const wxString& backupName);

// Send to layer chosen without a destination layer: tells where to choose one. IDOK.
int ShowChooseLayerTaskDialog(wxWindow* parent);
// Text hidden by a clip region after editing: asks whether the clip may be removed. IDYES (6) for
// "Remove the Clip.", IDNO (7) for "Keep the Clip." (also when closed); 1 without asking once
// "TaskDialog"/"delTextClipTaskDlg" is set.
int ShowDeleteTextClipTaskDialog(wxWindow* parent);

// The tab order of fields starts: how ordering works. IDOK; IDOK without showing once
// "TaskDialog"/"orderFieldsTaskDlg" is set.
int ShowOrderFieldsTaskDialog(wxWindow* parent);
