// Task dialogs: a question with a main instruction, a content text, command buttons that each carry
// their own answer id, an optional footer and an optional "don't ask again" box kept in the
// profile section "TaskDialog".
#pragma once
#include <wx/string.h>

class wxWindow;

// Answers of the redaction question before a save.
enum : int { REDACT_SAVE_ANYWAY = 1, REDACT_DISABLE_BACKUPS = 10, REDACT_CANCEL_SAVE = 40146 };

// Before saving a document with redactions over itself while backups are on: asks what to do about
// the backup copy named backupName. REDACT_SAVE_ANYWAY without asking once "TaskDialog"/
// "redactTaskDlg" is set.
int ShowRedactTaskDialog(wxWindow* parent, const wxString& backupName);
