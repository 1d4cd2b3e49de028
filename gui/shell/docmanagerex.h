// The application's document manager: a file is opened as the preference "Open in:" says, in a
// new tab, in place of the active document, or in a window of its own (another instance).
#pragma once
#include <wx/docview.h>

class COrvaloUnekDoc;

// The preference's values, in the order of its entries.
enum DocOpenMode { DOC_OPEN_NEW_TAB = 0, DOC_OPEN_CURRENT_TAB = 1, DOC_OPEN_NEW_WINDOW = 2 };

// What opening a file does.
enum DocOpenAction {
  DOC_OPEN_IN_TAB,        // a new tab of this window
  DOC_ACTIVATE_OPEN,      // the file is open already: its tab comes forward
  DOC_REPLACE_ACTIVE,     // the active document closes (asked first when modified) and the file takes its tab
  DOC_START_INSTANCE,     // another instance of the program opens it
};

// The action for the mode, whether a document window is active, and whether the file is open
// already. Any other mode opens in a tab; without an active window every mode does.
DocOpenAction DocOpenActionFor(int mode, bool frameActive, bool alreadyOpen);

class CDocManagerEx : public wxDocManager {
 public:
  // Opens path as the preference says; the document shown, or null when it was handed to another
  // instance, refused (a modified document kept) or could not be opened (recorded).
  COrvaloUnekDoc* OpenDocumentFile(const wxString& path, wxDocTemplate* docTemplate);
};
