#include "gui/controls/taskdialog.h"

int ShowRedactTaskDialog(wxWindow*, const wxString&) { return REDACT_CANCEL_SAVE; }
