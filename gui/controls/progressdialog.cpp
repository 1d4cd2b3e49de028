/*
 * Runs a piece of work from inside a dialog's first paint and shows its progress there. DoModal
 * applies the stored texts and enters the modal loop; the first paint runs the work, and a queued
 * call then closes the window. Work and window share the GUI thread, so during the work window
 * events are handled only when the cancel test yields, and Stop and Escape merely set flags which
 * that test reads. The export wrapper ties a job's callbacks to such a dialog for one run and
 * unties them before the dialog is destroyed.
 */
#include "gui/controls/progressdialog.h"

#include "gui/controls/exportjob.h"

#include <chrono>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/controls/messagebox.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

namespace {
constexpr int kBarId = 1083;

void bridgeMessage(void* user, int level, const char* text) {
  if (user) static_cast<CProgressDialog*>(user)->SetStatusLine(level, wxString::FromUTF8(text ? text : ""));
}
void bridgePercent(void* user, int percent, int64_t, int64_t) {
  if (user) static_cast<CProgressDialog*>(user)->SetPercent(percent);
}
}  // namespace

CProgressDialog::CProgressDialog(unsigned, void* userData, wxWindow* parent) : m_pUserData(userData) {
  Create(parent);
}

CProgressDialog::CProgressDialog() = default;

bool CProgressDialog::Create(wxWindow* parent) {
  if (m_bBuilt) return true;
  if (!CBCGPDialogStyled::Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxCAPTION))
    return false;
  Build();
  if (parent) CentreOnParent();
  // Set only once the controls exist: the setters test this flag before they touch the bar, the
  // button or the lines.
  m_bBuilt = true;
  return true;
}

void CProgressDialog::Build() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  for (auto*& line : m_pLines) {
    // The fixed width keeps a long message from resizing the label; the text is cut with an
    // ellipsis instead.
    line = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(340), -1),
                            wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    column->Add(line, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, FromDIP(6));
  }
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pBar = new wxGauge(this, kBarId, 100);
  m_pStop = new wxButton(this, kProgressStopId, "&Stop");
  m_pStop->SetDefault();
  row->Add(m_pBar, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
  row->Add(m_pStop, 0);
  column->Add(row, 0, wxALL | wxEXPAND, FromDIP(6));
  SetSizerAndFit(column);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); }, kProgressStopId);
  Bind(wxEVT_PAINT, &CProgressDialog::OnPaint, this);
  Bind(wxEVT_CHAR_HOOK, &CProgressDialog::OnCharHook, this);
  ApplyVisualManagerStyle();
}

void CProgressDialog::SetWork(ProgressWorkFn work, void* data) {
  m_pfnWork = work;
  m_pUserData = data;
}

void CProgressDialog::SetText(const ichar* text) {
  size_t n = 0;
  // Stops at 99 so that the last of the 100 elements stays free for the terminator. A null text
  // gives an empty caption.
  for (; text && text[n] && n < 99; n++) m_szText[n] = text[n];
  m_szText[n] = 0;
  if (!m_bWorkPending && m_bBuilt) SetTitle(WxStringFromIstr(m_szText));
}

void CProgressDialog::SetStopText(const ichar* text) {
  // Only the pointer is kept, so the text must stay alive until OnInitDialog has read it.
  m_pStopText = text;
  if (!m_bWorkPending && m_bBuilt && text) m_pStop->SetLabel(WxStringFromIstr(text));
}

int CProgressDialog::SetRange(int32_t upper) {
  if (!m_bBuilt) return 1;
  if (upper <= 0) return 0;
  m_pBar->SetRange(upper);
  m_nLower = 0;
  m_nUpper = upper;
  m_nStep = 1;
  return 1;
}

int CProgressDialog::SetPercent(int percent) {
  if (!m_bBuilt) return 1;
  if (percent < 0 || percent > 100) return 0;
  // Rounds to the nearest position: with a range of 0..250, 25 percent gives 62.5 + 0.5, so
  // position 63.
  int position = int(float(m_nUpper - m_nLower) * (float(percent) / 100.0f) + 0.5f);
  // Setting past the position and back makes the bar jump instead of easing towards it.
  m_pBar->SetValue(position);
  if (position < m_nUpper) {
    m_pBar->SetValue(position + 1);
    m_pBar->SetValue(position);
  } else {
    // At the upper end there is no position to step past, so the range grows by one for the
    // detour. For 100 the value goes to 101 and back to 100 before the range shrinks again, so it
    // never lies outside the range.
    m_pBar->SetRange(m_nUpper + 1);
    m_pBar->SetValue(m_nUpper + 1);
    m_pBar->SetValue(m_nUpper);
    m_pBar->SetRange(m_nUpper);
  }
  m_pBar->Show();
  return 1;
}

int CProgressDialog::GetBarPosition() const { return m_pBar ? m_pBar->GetValue() : 0; }

void CProgressDialog::SetStatusLine(int line, const wxString& text) {
  if (!m_bBuilt) return;
  if (line == 0) {
    m_pLines[0]->SetLabel(text);
    m_pLines[0]->Update();
    m_pLines[1]->SetLabel(wxString());
  } else if (line == 2) {
    m_pLines[2]->SetLabel(text);
  } else if (line != -1) {
    m_pLines[1]->SetLabel(text);
  }
  UpdateProgress();
  Refresh();
  // Asks for the repaint now, since the running work keeps the event loop from getting to it.
  Update();
}

void CProgressDialog::Run(void* data) {
  if (m_pfnWork) m_nResult = m_pfnWork(data);
}

bool CProgressDialog::OnInitDialog() {
  if (!m_bBuilt) return false;
  SetTitle(WxStringFromIstr(m_szText));
  if (m_pStopText) m_pStop->SetLabel(WxStringFromIstr(m_pStopText));
  m_pStop->Show(m_bCanCancel != 0);
  return true;
}

int CProgressDialog::DoModal() {
  // Captions set before the first paint were only stored, so they are put on the window here,
  // ahead of the modal loop.
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

void CProgressDialog::OnStop() { m_bCancelled = 1; }

void CProgressDialog::OnCharHook(wxKeyEvent& event) {
  if (!m_bWorkRunning) {
    event.Skip();
    return;
  }
  // Swallowed: the dialog's own Escape would close it under the running work.
  if (event.GetKeyCode() == WXK_ESCAPE) m_bEscape = true;
}

// Reading clears the flag, so one Escape answers one cancel test, while m_bCancelled stays set
// until the next work starts.
bool CProgressDialog::TakeEscape() {
  const bool escape = m_bEscape;
  m_bEscape = false;
  return escape;
}

void CProgressDialog::OnPaint(wxPaintEvent&) {
  // A paint handler has to create this even when it draws nothing, or the window's area can stay
  // marked for painting.
  wxPaintDC dc(this);
  if (!m_bWorkPending) return;
  // Cleared before the work starts: the work yields to window events, and a further paint would
  // otherwise start it a second time.
  m_bWorkPending = 0;
  m_bCancelled = 0;
  m_bEscape = false;
  m_bWorkRunning = true;
  // A function given by SetWork takes precedence; an override of Run is reached only without one,
  // and has to set m_nResult itself.
  if (m_pfnWork) m_nResult = m_pfnWork(m_pUserData);
  else Run(m_pUserData);
  m_bWorkRunning = false;
  m_bEscape = false;
  // Closing through Cancel ends the modal loop; callers judge by m_nResult and m_bCancelled. A
  // modeless window whose caller left the work pending closes (hides) the same way.
  CallAfter([this] {
    // Runs from the event queue after the paint handler has returned, so the window is not closed
    // in the middle of its own painting.
    if (IsModal()) EndModal(wxID_CANCEL);
    else Hide();
  });
}

void SetProgressDialogBridge(DVKProgress* progress, CProgressDialog* dialog) {
  dvkProgressSetCallbacks(progress, bridgeMessage, bridgePercent, ProgressDialogCancelTest, nullptr, dialog);
}

int ProgressDialogCancelTest(void* user) {
  auto* dialog = static_cast<CProgressDialog*>(user);
  if (!dialog) return 0;
  // Window events may be handled on the GUI thread only; a test from another thread just reads the
  // flags.
  if (!dialog->m_bCancelled && OnGuiThread()) {
    // The engine tests often; handling window events at most every 50 ms keeps the work fast and
    // the Stop button alive.
    static thread_local std::chrono::steady_clock::time_point last;
    auto now = std::chrono::steady_clock::now();
    if (now - last >= std::chrono::milliseconds(50)) {
      last = now;
      // With true, a yield inside another yield returns quietly instead of being reported as an
      // error.
      wxTheApp->Yield(true);
    }
  }
  // Read after the yield, so a Stop handled just now already counts in this call.
  if (dialog->m_bCancelled) return 1;
  return dialog->TakeEscape() ? 1 : 0;
}

COrvaloProgress::COrvaloProgress(void* exportSettings, wxWindow* parent) : CProgressDialog(4022, exportSettings, parent) {}

void COrvaloProgress::Run(void* settings) {
  if (!settings) return;
  auto* job = static_cast<ExportJob*>(settings);
  job->articles = !m_bPages;
  // For an export by pages the job's allThreads keeps the value the caller gave it.
  if (job->articles) job->allThreads = m_bAllThreads != 0;
  m_nResult = RunExportJob(*job);
}


int RunExportWithProgressDialog(ExportJob& job, wxWindow* parent) {
  // No work function is set, so the first paint falls through to Run with the job as its data.
  COrvaloProgress dialog(&job, parent);
  // Run turns these flags back into the job's fields: articles true gives m_bPages 0, which gives
  // articles true again.
  dialog.m_bPages = job.articles ? 0 : 1;
  dialog.m_bAllThreads = job.allThreads ? 1 : 0;
  // The run reports to the dialog, and Stop (or Escape) ends it after the step it is in.
  dialog.m_bCanCancel = 1;
  job.progressMessage = bridgeMessage;
  job.progressPercent = bridgePercent;
  job.cancelTest = ProgressDialogCancelTest;
  job.progressUser = &dialog;
  const std::u16string text = IstrFromWxString("Exporting Document");
  dialog.SetText(reinterpret_cast<const ichar*>(text.c_str()));
  dvkErrorClear();
  dialog.DoModal();
  // A dialog answered without being shown (a test's answer) never painted: its work is still to do.
  if (dialog.m_bWorkPending) {
    dialog.m_bWorkPending = 0;
    dialog.Run(&job);
  }
  // The job belongs to the caller and outlives the dialog, which is a local here; callbacks left
  // in place would point at a destroyed window.
  job.progressMessage = nullptr;
  job.progressPercent = nullptr;
  job.cancelTest = nullptr;
  job.progressUser = nullptr;
  return dialog.m_nResult;
}
