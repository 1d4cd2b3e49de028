// The main frame's status bar: the message pane and the indicator panes (page label, object size,
// page size, outlines, keyboard locks, and for PDF documents security and signature), and the
// status text service the whole program calls, with its throttling.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <wx/statusbr.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "runtime/dvktypes.h"

class wxStaticBitmap;
class wxStaticText;

// Pane ids: the commands a double-click on the pane sends to the frame.
enum : unsigned {
  STATUS_PANE_MESSAGE = 0,
  STATUS_PANE_SIGNATURE = 877,
  STATUS_PANE_OUTLINES = 3433,
  STATUS_PANE_SECURITY = 4508,
  STATUS_PANE_PAGE_LABEL = 4509,
  STATUS_PANE_OBJECT_SIZE = 4510,
  STATUS_PANE_PAGE_SIZE = 4511,
  STATUS_PANE_CAPS = 59137,
  STATUS_PANE_NUM = 59138,
  STATUS_PANE_SCROLL = 59139,
};

// ---- The rules, without a window ----------------------------------------------------------------

// The panes of indicator set 0 (no PDF document), 1 (PDF document) or 2 (PDF document with a
// verified signature state), in order; empty for any other set.
std::span<const unsigned> StatusIndicatorSet(int set);
// A pane's width in pixels at dpiX; -1 for the message pane, which takes the rest.
int StatusPaneWidth(unsigned paneId, int dpiX);
// The string id of a pane's tool tip; 0 when it has none (security's depends on the document).
unsigned StatusPaneTipId(unsigned paneId);

// What the status panes show for the active document.
struct DocStatusFacts {
  bool hasPdf = false;         // an active document with its PDF document
  int encryptionVersion = 0;   // above 0: encrypted
  bool verdictKnown = false;   // the signatures were verified
  int verdict = 0;             // 0 certified, 1 problems, other invalid
};
int ChooseIndicatorSet(const DocStatusFacts& facts);
// The security pane's tool tip: string 215 for an encrypted document, 598 otherwise.
unsigned SecurityPaneTipId(int encryptionVersion);
// The signature pane's text (string id) and background (0xBBGGRR) for a verdict.
struct SignatureLook {
  unsigned textId;
  uint32_t background;
};
SignatureLook SignaturePaneLook(int verdict);

// The status text rules: suppression, repeats, and at most one change every 250 ms.
class CStatusText {
 public:
  int m_bSuppressStatusText = 0;   // while nonzero, texts are ignored
  int64_t m_nLastStatusTime = 0;   // monotonic milliseconds of the last change
  wxString m_strLastStatus;        // the text last shown

  // What to do with one offered text.
  struct Step {
    bool showNow = false;  // show immediate at once (an empty text), whatever follows
    wxString immediate;
    bool changed = false;  // the text became the status text: show it and update the panes
    wxString text;
  };
  // text null stands for no text; now in monotonic milliseconds.
  Step Offer(const wxString* text, int64_t now, bool diagnosticMode);
};

// ---- The bar ------------------------------------------------------------------------------------

class CMainStatusBar : public wxStatusBar {
 public:
  // Starts with indicator set 0.
  explicit CMainStatusBar(wxWindow* parent, wxWindowID id = wxID_ANY);
  ~CMainStatusBar() override;

  // Switches to an indicator set when the pane count differs; false for an unknown set.
  bool SetIndicatorSet(int set);
  int GetIndicatorSet() const { return set_; }
  const std::vector<unsigned>& GetPaneIds() const { return panes_; }
  // The field of a pane, -1 when the current set has none.
  int PaneIndex(unsigned paneId) const;
  // False when the pane is not shown or already holds the text.
  bool SetPaneText(unsigned paneId, const wxString& text);
  wxString GetPaneText(unsigned paneId) const;
  void SetSecurityPane(int encryptionVersion);
  void SetSignaturePane(int verdict);
  // The set, the security pane and the signature pane for the active document's facts.
  void ShowDocStatus(const DocStatusFacts& facts);

  // The status text service: TRUE (1) when the message pane was changed through the rules.
  int ShowStatusText(const wxString* text);
  CStatusText m_text;
  // Set by the frame: the preferences' diagnostic switch, and what follows a changed text (the
  // document panes, the ribbon's message). The clock is monotonic milliseconds.
  std::function<bool()> m_isDiagnosticMode;
  std::function<void()> m_onStatusChanged;
  std::function<int64_t()> m_clock;

 private:
  void PlacePaneWindows();
  void OnSize(wxSizeEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnIdle(wxIdleEvent& event);
  int FieldAt(const wxPoint& point) const;
  void UpdateKeyLocks();

  int set_ = -1;
  std::vector<unsigned> panes_;
  wxStaticBitmap* security_ = nullptr;
  wxStaticText* signature_ = nullptr;
  int encryptionVersion_ = 0;
  unsigned tipPane_ = ~0u;
};

// ---- The service every part of the program calls ------------------------------------------------

// The main frame's status bar, or null (no frame, or a frame without this bar).
CMainStatusBar* GetMainStatusBar();
// Shows a status text through the rules; 0 without a main frame (logged), else what the bar says.
int SetStatusText(const ichar* text);
int SetStatusText(const wxString& text);
int SetStatusTextId(unsigned id);
// The text last shown; null without a main frame.
const wxString* GetLastStatusText();

// Keeps status texts from showing while it lives (progress messages of an inner operation).
class CStatusTextSuppress {
 public:
  CStatusTextSuppress();
  ~CStatusTextSuppress();
  CStatusTextSuppress(const CStatusTextSuppress&) = delete;
  CStatusTextSuppress& operator=(const CStatusTextSuppress&) = delete;

 private:
  wxWeakRef<CMainStatusBar> bar_;  // the bar may go before the suppressor
};
