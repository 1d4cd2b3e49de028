// Task dialogs: a question with a main instruction, a content text, command buttons that each carry
// their own answer id, optional details shown on request, an optional footer and an optional
// "don't ask again" box kept in the profile section "TaskDialog".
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
  // Details under the content, shown when the user opens them with the expand control, whose
  // label is collapsedControlText while they are hidden and expandedControlText while shown.
  wxString expandedInformation;
  wxString collapsedControlText;
  wxString expandedControlText;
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
  // false: the value does not silence the dialog (it is shown whatever the value says).
  bool readValue = true;
  // true: the value is written after the dialog whether the box was checked (1) or not (0).
  bool writeValueAlways = false;
};

// A dialog text from the string table, so that a translated table changes it too; fallback when
// the table has none.
wxString TaskDialogText(unsigned id, const char* fallback);
// Gives the dialog the details text with the "See details"/"Hide details" control.
void SetTaskDialogDetails(TaskDialogConfig& config, const wxString& details);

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
  const TaskDialogConfig& GetConfig() const { return m_config; }
  // The label of the details' expand control as it shows now; empty without details.
  const wxString& GetDetailsControlText() const { return m_strDetailsControl; }

 private:
  void AddButtons(wxSizer* column);
  void AddDetails(wxSizer* column, int width);

  TaskDialogConfig m_config;
  // The buttons' window ids are the toolkit's: answers such as 40146 are beyond its range of ids.
  std::vector<std::pair<wxButton*, int>> m_buttons;
  wxCheckBox* m_pVerify = nullptr;
  // The GTK pane answers no label of its own.
  wxString m_strDetailsControl;
  bool m_bShown = false;
  int m_nShownResult = 0;
};

// The whole run of one task dialog: the answer without showing it while its value says so; else
// the dialog, and the value set to 1 when the "don't ask again" box was checked. 0 when it cannot
// be shown (no window system, or off the main thread), after telling so.
int DoTaskDialog(wxWindow* parent, const TaskDialogConfig& config);

// The concrete dialogs. Each answers the id of the chosen button, the fixed answer of a silenced
// dialog, or 0 when it could not be shown (after telling so). Closing a dialog without a button
// gives its safe answer, named with each.

// A document with an XML (LiveCycle) form opened: XFA_KEEP_FORM (6501, also when closed) leaves the
// form components unloaded, XFA_LOAD_FORM (4696) loads them.
enum : int { XFA_KEEP_FORM = 6501, XFA_LOAD_FORM = 4696 };
int ShowXfaFormTaskDialog(wxWindow* parent);

// Text overflows its box in the in-place editor: the answer is always "Enlarge the text box"
// (557), without asking.
enum : int { TEXT_OVERFLOW_ENLARGE = 557 };
int AskTextOverflowAction(wxWindow* parent);

// The chosen spell-check language is not installed: 1 (default) downloads the installer of
// language (its dictionary when dictionary is set), SPELL_LANGUAGE_CANCEL (11, also when closed)
// goes back to the preferences.
enum : int { SPELL_LANGUAGE_CANCEL = 11 };
int ShowSpellLanguageTaskDialog(wxWindow* parent, const wxString& language, bool dictionary);

// Before the OCR corrections mode starts: 1 starts it, 10 (also when closed) does not.
int ShowOcrCorrectionTaskDialog(wxWindow* parent);

// Before saving a document with redactions over itself while backups are on: asks what to do about
// the backup copy named backupName. The default (and closing) is REDACT_CANCEL_SAVE: the backup
// holds what the redaction removes. REDACT_SAVE_ANYWAY without asking once "TaskDialog"/
// "redactTaskDlg" is set.
int ShowRedactTaskDialog(wxWindow* parent, const wxString& backupName);

// Hints with one OK button (IDOK), each silenced by its value ("orderFieldsTaskDlg",
// "formFillOnlyTaskDlg", "cropTaskDlg", "saveFinalTaskDlg", "savePDFATaskDlg", "lineWidthTaskDlg",
// "addSignatureSaveTaskDlg", "addSignatureDragTaskDlg") except the layer hint.
// The tab order of fields starts: how ordering works.
int ShowOrderFieldsTaskDialog(wxWindow* parent);
// The document only permits filling in forms and adding comments.
int ShowFormFillOnlyTaskDialog(wxWindow* parent);
// Send to layer chosen without a destination layer: tells where to choose one.
int ShowChooseLayerTaskDialog(wxWindow* parent);
// First use of the crop tool: how to resize, move, finish and delete the crop box.
int ShowCropTaskDialog(wxWindow* parent);
// Before saving a final version / as PDF/A: what that save does.
int ShowSaveFinalTaskDialog(wxWindow* parent);
int ShowSavePdfaTaskDialog(wxWindow* parent);
// A line width set without a stroke colour: the change shows once a colour is chosen.
int ShowLineWidthTaskDialog(wxWindow* parent);
// After a signature was added: save the document; before the signature area is dragged out.
int ShowAddSignatureSaveTaskDialog(wxWindow* parent);
int ShowAddSignatureDragTaskDialog(wxWindow* parent);

// Before bookmarks are deleted: 1 deletes them, 40146 (also when closed) keeps them; 1 without
// asking once "bookmarkDeleteTaskDlg" is set.
int ShowBookmarkDeleteTaskDialog(wxWindow* parent);

// Before saving with overflowing text boxes: IDNO (7, default, also when closed) shows the
// problems, IDYES (6) saves anyway.
int ShowTextOverflowTaskDialog(wxWindow* parent);

// Before recognising page pageIndex (0-based) that already has text: IDNO (7, default) skips the
// page, IDYES (6) recognises it, 40146 (also when closed) stops. Unless force is set, 1 without
// asking once "ocrTaskDlg" is set; after the dialog the value is 1 when the box was checked, else 0.
int ShowOcrTaskDialog(wxWindow* parent, bool force, int pageIndex);

// Replacement text uses characters the font lacks: IDNO (7, default, also when closed) stops,
// IDYES (6) skips this text; 2 without asking once "missCharTaskDlg" is set (for this search).
int ShowMissingCharsTaskDialog(wxWindow* parent);
// A new search starts: the missing-characters question is asked again.
void ResetMissingCharsTaskDialog();

// Text hidden by a clip region after editing: asks whether the clip may be removed. IDYES (6) for
// "Remove the Clip.", IDNO (7) for "Keep the Clip." (also when closed); 1 without asking once
// "TaskDialog"/"delTextClipTaskDlg" is set.
int ShowDeleteTextClipTaskDialog(wxWindow* parent);

// Before a whole font's encoding is corrected: 1 goes on, 40146 (also when closed) does not.
int ShowAutoCorrectTaskDialog(wxWindow* parent);

// Editing a signed document: IDYES (6, default) reverts to the signed version, IDNO (7, also when
// closed) keeps editing.
int ShowSignatureInvalidatedTaskDialog(wxWindow* parent);

// Before a comparison is refreshed: whether to save the document at path first; IDYES (6,
// default) or IDNO (7, also when closed).
int ShowSaveBeforeCompareTaskDialog(wxWindow* parent, const wxString& path);
