// The task dialogs of the shell's commands: the kind of a new document, and the offer of a newer
// version.
#pragma once
#include <wx/string.h>

class wxWindow;

// Answers of the update offer.
enum : int { UPDATE_DOWNLOAD_NOW = 601, UPDATE_LATER = 602, UPDATE_SKIP = 603 };

// What kind of document to make: the command to carry out (57600 blank, 4727 from the scanner,
// 40005 a portfolio), 0 when the dialog was cancelled or could not be shown.
int ShowNewDocumentTaskDialog(wxWindow* parent);

// The version in an update text: the text up to its first ':', all of it without one.
wxString OfferedVersionOf(const wxString& updateText);
// A newer version is offered to the running major.minor.build: download now, later, or skip it
// (UPDATE_*); 0 when it could not be shown. platform "Mac" offers the web page in place of the
// download.
int ShowNewVersionTaskDialog(wxWindow* parent, const wxString& updateText, const wxString& platform, int major,
                             int minor, const wxString& build);
