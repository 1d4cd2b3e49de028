// First forms of the window veneer; each moves to a module of its own as it grows.
#include <map>
#include <mutex>

#include <wx/msgdlg.h>

#include "platform/gui/cmdui.h"
#include "platform/gui/dialog.h"
#include "platform/gui/events.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"

// The id is taken once here, while the setters below pass their state straight on to the wx event.
CCmdUIEvent::CCmdUIEvent(wxUpdateUIEvent& event) : event_(event) { m_nID = unsigned(event.GetId()); }
void CCmdUIEvent::Enable(bool on) { event_.Enable(on); }
// Only zero unchecks: a check value of 2 shows as checked, the same as 1.
void CCmdUIEvent::SetCheck(int check) { event_.Check(check != 0); }
void CCmdUIEvent::SetRadio(bool on) { event_.Check(on); }
void CCmdUIEvent::SetText(const wxString& text) { event_.SetText(text); }

static MessageBoxHook g_messageBoxHook;
void SetMessageBoxHook(MessageBoxHook hook) { g_messageBoxHook = std::move(hook); }
int AfxMessageBox(const wxString& text, unsigned type) {
  // An installed hook answers in place of a box, and its return value reaches the caller
  // unchanged.
  if (g_messageBoxHook) return g_messageBoxHook(text, type);
  return IDCANCEL;
}

static ModalHook g_modalHook;
void SetModalHook(ModalHook hook) { g_modalHook = std::move(hook); }
// With a hook set the dialog is not shown; the hook gets the dialog itself and must answer in IDOK
// or IDCANCEL terms, as nothing translates its result.
int CDialog::DoModal() {
  if (g_modalHook) return g_modalHook(*this);
  // Whatever ends the dialog other than wxID_OK, a custom button included, reaches the caller as
  // IDCANCEL.
  return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

wxEventType RegisterWindowMessage(const char* name) {
  static std::mutex lock;
  static std::map<std::string, wxEventType> types;
  std::lock_guard<std::mutex> hold(lock);
  // The null type only holds the place until a new name gets its own. A name seen before keeps its
  // first type, so separate callers agree on one event by its name.
  auto [it, added] = types.try_emplace(name, wxEVT_NULL);
  if (added) it->second = wxNewEventType();
  return it->second;
}

static wxString g_profilePath;
void ProfileSetPath(const wxString& path) { g_profilePath = path; }
wxString ProfileGetPath() { return g_profilePath; }
int GetProfileInt(const wxString&, const wxString&, int fallback) { return fallback; }
wxString GetProfileString(const wxString&, const wxString&, const wxString& fallback) { return fallback; }
bool WriteProfileInt(const wxString&, const wxString&, int) { return false; }
bool WriteProfileString(const wxString&, const wxString&, const wxString&) { return false; }
void ProfileFlush() {}

bool LoadString(unsigned, wxString& text) { text.clear(); return false; }
wxString LoadString(unsigned) { return wxString(); }
bool SetStringLanguage(const wxString& code) { return code == "eng"; }
wxString GetStringLanguage() { return "eng"; }
