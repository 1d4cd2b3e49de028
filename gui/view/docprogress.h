// The progress window of a long document operation on the main thread (loading, saving). For the
// length of the scope an engine progress object drives a modeless progress dialog and is the
// thread's (and the run's) progress, so the engine's cancel tests read the dialog's Stop button;
// meanwhile only the dialog takes input. Without the window system (tests and tools running off
// the main thread) the scope still makes the progress object, with no dialog.
//
// The dialog lets the window's events run while the engine works (its cancel tests yield), so the
// paints, timers, idle work and posted calls that come meanwhile must leave the document alone:
// they ask DocWorkUnderWay and wait (a second serialisation inside a save, or a page loaded in the
// middle of one, spoils the file being written).
#pragma once
#include <memory>

#include <wx/string.h>

class CProgressDialog;
class wxWindow;
class wxWindowDisabler;
struct DVKProgress;
struct Runway;

// True while an operation of the program's run context holds the documents (a DocProgressScope or
// another owner of the run's progress is alive).
bool DocWorkUnderWay();

// The run's progress for the length of the scope, with no window of its own: an operation that shows
// its progress and lets events through itself (the find bar's Replace All) holds the documents so.
class DocWorkScope {
 public:
  explicit DocWorkScope(Runway* runway);
  ~DocWorkScope();
  DocWorkScope(const DocWorkScope&) = delete;
  DocWorkScope& operator=(const DocWorkScope&) = delete;

  // The progress object, null when it could not be made (the error is recorded).
  DVKProgress* Progress() const { return m_pProgress; }

 private:
  Runway* m_pRunway;
  DVKProgress* m_pProgress = nullptr;
  DVKProgress* m_pPrevious = nullptr;
};

class DocProgressScope {
 public:
  // caption: the dialog's text. parent: the window the dialog is centred on.
  DocProgressScope(wxWindow* parent, Runway* runway, const wxString& caption);
  ~DocProgressScope();
  DocProgressScope(const DocProgressScope&) = delete;
  DocProgressScope& operator=(const DocProgressScope&) = delete;

  // 0 when the scope is set up, else the error code (the operation must not run).
  int Error() const { return m_error; }
  bool Cancelled() const;
  CProgressDialog* Dialog() const { return m_pDialog; }

 private:
  CProgressDialog* m_pDialog = nullptr;
  std::unique_ptr<DocWorkScope> m_pWork;
  std::unique_ptr<wxWindowDisabler> m_pDisabler;
  int m_error = 0;
};
