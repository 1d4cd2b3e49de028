// The progress dialog of a file download: it names the file and where it comes from, shows the
// per cent done, and downloads at its first paint on the main thread, closing itself when the
// download ends. Stop, or Escape, Backspace or Delete while it runs, ends the download (code 31,
// nothing left behind); the window's close is refused meanwhile.
#pragma once
#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "gui/controls/progressdialog.h"

class wxStaticText;
struct DVKProgress;

// The name the dialog shows for a destination path (UTF-8): its file-name part without the ".t"
// that marks a temporary download file.
wxString DownloadDisplayName(const char* destination);

class CDownloadDialog : public CProgressDialog {
 public:
  // What the dialog needs of the application; members left empty do nothing.
  struct Hooks {
    // The product's name: a named product other than the vendor's own ("Pallex") hides where the
    // file comes from.
    wxString productName;
    // Keeps the dialog's place when it closes (name "DownloadDialog").
    std::function<void(const wxString& name, wxWindow* dialog)> savePosition;
    // Told when the dialog goes (the status bar says "Ready" again).
    std::function<void()> gone;
  };

  // destination and source (UTF-8) stay the caller's for the dialog's life. progress: the engine
  // progress object the download reports to (its callbacks are the dialog's while it runs and are
  // given back after); null: one of the dialog's own.
  CDownloadDialog(const char* destination, const char* source, DVKProgress* progress, wxWindow* parent,
                  Hooks hooks = {});
  ~CDownloadDialog() override;

  // The window title; empty (the default) keeps the caption "Downloading File...".
  wxString m_strTitle;

  void SetDownloadPercent(int percent);
  bool IsDownloadStopped() const { return m_bCancelled != 0; }
  bool IsDownloadRunning() const { return m_bRunning; }
  // 0 after a download that succeeded, 31 after Stop, else the download's error code.
  int32_t GetResultCode() const { return m_nDownloadResult; }
  int GetDownloadPercent() const { return m_nPercent; }

  bool OnInitDialog() override;
  // The modal run: the download at the first paint, then the dialog closes itself.
  int DoModal() override;
  void Run(void* data) override;
  void UpdateProgress() override;
  void OnStop() override;

  wxStaticText* GetFileText() const { return m_pFile; }
  wxStaticText* GetSourceText() const { return m_pSourceText; }
  wxStaticText* GetSourceLabel() const { return m_pFromLabel; }
  wxStaticText* GetPercentText() const { return m_pPercent; }

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  // Keeps the dialog's place once per showing, however it ends.
  void SavePlace();

  const char* m_pDestination;
  const char* m_pSource;
  DVKProgress* m_pProgress;
  bool m_bOwnProgress = false;
  Hooks m_hooks;
  int m_nPercent = 0;
  bool m_bRunning = false;
  bool m_bPlaceSaved = false;
  int32_t m_nDownloadResult = 0;
  wxStaticText* m_pFile = nullptr;
  wxStaticText* m_pFromLabel = nullptr;
  wxStaticText* m_pSourceText = nullptr;
  wxStaticText* m_pPercent = nullptr;
};
