// Message boxes that report the engine's last error or a text of the program's own; every failure
// the window shows goes through these. They read the calling thread's last error and never change
// it; a caller that can meet a cancelled operation (DVK_ERR_CANCEL) tests for it and shows nothing.
// CMsgBox shows an information box that closes itself.
#pragma once
#include <string>

#include <wx/string.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "runtime/dvktypes.h"

// "CODE TEXT:\nMESSAGE" with the engine's code text, error icon, OK.
void ShowLastError();
// A UTF-8 text (null: empty), exclamation icon; question gives Yes/No. With appendError the text
// is followed by an empty line, the engine's code text in single quotes and the message, with the
// error icon, and question gives OK/Cancel. True for OK or Yes.
bool ShowMessageUtf8(const char* text, bool question = false, bool appendError = false);
// The text of string id (or "There has been an error" when there is none), as ShowMessage.
bool ShowMessageId(unsigned id, bool question = false, bool appendError = false);
// A 16-bit text (null: empty), exclamation icon; question gives Yes/No. With appendError a second
// line "RESOURCE CODE TEXT, MESSAGE" (LoadErrorText), with the error icon. True for OK or Yes.
bool ShowMessage(const ichar* text, bool question = false, bool appendError = false);

// 16-bit text as a wx string; a lone surrogate becomes U+FFFD.
wxString WxStringFromIstr(const ichar* text);
// A wx string as 16-bit text (through UTF-8); empty when it cannot be converted.
std::u16string IstrFromWxString(const wxString& text);

class wxDialog;

// An information box that closes itself after two seconds: a hidden child window of the parent
// owns the box and its timer, and the timer closes that box only (never another window that
// happens to carry the same caption).
class CMsgBox : public wxWindow {
 public:
  static constexpr int kTimerId = 100;
  static constexpr int kTimeoutMs = 2000;

  explicit CMsgBox(wxWindow* parent);
  ~CMsgBox() override;

  // Shows message captioned title with the information icon and OK; returns when the user or the
  // timer closes it. False when the box could not be shown (no parent window).
  bool ShowTimed(const wxString& message, const wxString& title);
  // Whether the last box was closed by the timer.
  bool ClosedByTimer() const { return m_closedByTimer; }

  wxString m_strTitle;

 private:
  void OnTimer(wxTimerEvent& event);

  wxTimer m_timer;
  wxDialog* m_box = nullptr;  // the box while it is shown
  bool m_closedByTimer = false;
};
