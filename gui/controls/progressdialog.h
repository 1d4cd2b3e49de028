// The progress dialog of long operations on the main thread. Modal: the caller hands it a piece of
// work, which runs once at the dialog's first paint and closes it when it returns. Modeless: the
// caller shows it around work it runs itself (loading a document) and the engine's progress object
// drives it through the bridge below; Stop only sets a flag that the work's next cancel test reads.
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"
#include "runtime/dvktypes.h"

struct DVKProgress;
class wxButton;
class wxGauge;
class wxStaticText;

// The Stop button (its id is the window's: tests press it).
constexpr int kProgressStopId = 1130;

using ProgressWorkFn = int32_t (*)(void* data);

class CProgressDialog : public CBCGPDialogStyled {
 public:
  // Modal use: the window is made at once (template 4022).
  CProgressDialog(unsigned templateId, void* userData, wxWindow* parent);
  // Modeless use: nothing is made until Create.
  CProgressDialog();

  // Makes the window (template 4022) over parent, centred on it.
  bool Create(wxWindow* parent);

  void SetWork(ProgressWorkFn work, void* data);
  // At most 99 characters are kept; from the first paint on the caption changes at once.
  void SetText(const ichar* text);
  void SetStopText(const ichar* text);
  // 1 without a window (nothing changes); 0 for an upper end of 0 or less; else the bar's range
  // becomes 0..upper.
  int SetRange(int32_t upper);
  // 0 for a percentage outside 0..100; 1 otherwise (also without a window, where nothing moves).
  int SetPercent(int percent);
  // Line 0 sets status line 0 and empties line 1; 2 sets line 2; -1 changes no text; any other
  // line sets line 1. Then UpdateProgress runs and the dialog repaints.
  void SetStatusLine(int line, const wxString& text);

  virtual void Run(void* data);
  virtual void UpdateProgress() {}
  virtual bool OnInitDialog();
  int DoModal() override;
  // Escape while the work runs: the work's next cancel test answers "cancelled" once (m_bCancelled
  // stays clear); other keys typed during the work are dropped. Without running work the key is
  // handled as usual.
  void OnCharHook(wxKeyEvent& event);
  // Whether an Escape is waiting for the cancel test; taking it clears it.
  bool TakeEscape();
  // Stop: the work's next cancel test answers "cancelled". The dialog stays open.
  virtual void OnStop();

  // The bar's position (tests and callers that show it elsewhere).
  int GetBarPosition() const;
  wxButton* GetStopButton() const { return m_pStop; }
  wxStaticText* GetStatusLine(int line) const { return line >= 0 && line < 3 ? m_pLines[line] : nullptr; }

  int32_t m_bWorkPending = 1;
  int32_t m_nResult = 0;
  int32_t m_bCancelled = 0;
  int32_t m_bCanCancel = 1;
  int32_t m_nLower = 0, m_nUpper = 100, m_nStep = 1;
  void* m_pUserData = nullptr;
  ichar m_szText[100] = {};
  const ichar* m_pStopText = nullptr;
  ProgressWorkFn m_pfnWork = nullptr;

 private:
  void Build();
  void OnPaint(wxPaintEvent& event);
  bool m_bBuilt = false;
  bool m_bWorkRunning = false;
  bool m_bEscape = false;
  wxStaticText* m_pLines[3] = {};
  wxGauge* m_pBar = nullptr;
  wxButton* m_pStop = nullptr;
};

// The dialog of the export run (the text-export engine's pages or article threads) on template
// 4022. exportSettings is the ExportJob to run (gui/controls/exportjob.h); without one it is a
// plain progress dialog whose caller hands in the work.
class COrvaloProgress : public CProgressDialog {
 public:
  COrvaloProgress(void* exportSettings, wxWindow* parent);
  // The export by pages (m_bPages) or by article threads (all of them with m_bAllThreads); the
  // run's result code becomes m_nResult.
  void Run(void* settings) override;

  int32_t m_bAllThreads = 0;
  int32_t m_bPages = 1;
};

struct ExportJob;
// Runs the job in a modal export progress dialog over parent (may be null); the run's result code
// (0 success, 31 when the user stopped it).
int RunExportWithProgressDialog(ExportJob& job, wxWindow* parent);

// The bridge from the engine's progress object to a dialog: installs the message, percentage and
// cancel-test callbacks with the dialog as user data (a null dialog never cancels).
void SetProgressDialogBridge(DVKProgress* progress, CProgressDialog* dialog);
// The bridge's cancel test: pending window events are handled (at most every 50 ms), then 1 when
// the user pressed Stop.
int ProgressDialogCancelTest(void* dialog);
