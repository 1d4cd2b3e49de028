// Message boxes over wxMessageDialog.
#include "platform/gui/msgbox.h"

#include <cstdio>
#include <mutex>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "platform/gui/strings.h"

namespace {
// Guards g_hook, which may be set on one thread while another is about to show a box.
std::mutex g_hookLock;
MessageBoxHook g_hook;

// type packs separate bit fields. MB_YESNO | MB_DEFBUTTON2 is 0x104: the type mask yields 4 and
// the default mask 0x100, so the box gets Yes and No with No as default. Unknown button values get
// a plain OK.
long ButtonStyle(unsigned type) {
  bool noDefault = (type & MB_DEFMASK) == MB_DEFBUTTON2;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return wxOK | wxCANCEL | (noDefault ? wxCANCEL_DEFAULT : 0);
    case MB_YESNOCANCEL: return wxYES_NO | wxCANCEL | (noDefault ? wxNO_DEFAULT : 0);
    case MB_YESNO: return wxYES_NO | (noDefault ? wxNO_DEFAULT : 0);
    default: return wxOK;
  }
}

long IconStyle(unsigned type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return wxICON_ERROR;
    case MB_ICONQUESTION: return wxICON_QUESTION;
    case MB_ICONWARNING: return wxICON_WARNING;
    case MB_ICONINFORMATION: return wxICON_INFORMATION;
    // wx would choose an icon by the buttons; a box that asks for none shows none.
    default: return wxICON_NONE;
  }
}

// A Yes/No box has no cancel answer, so any result other than a button listed here becomes IDNO
// for it and IDCANCEL elsewhere.
int Answer(int wxAnswer, unsigned type) {
  switch (wxAnswer) {
    case wxID_OK: return IDOK;
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    default: return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
  }
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> hold(g_hookLock);
  g_hook = std::move(hook);
}

int AfxMessageBox(const wxString& text, unsigned type) { return AfxMessageBox(text, type, wxString()); }

int AfxMessageBox(const wxString& text, unsigned type, const wxString& caption) {
  MessageBoxHook hook;
  {
    std::lock_guard<std::mutex> hold(g_hookLock);
    // Copied under the lock but called after its release, so a hook can call SetMessageBoxHook or
    // AfxMessageBox without deadlocking on this mutex.
    hook = g_hook;
  }
  // Comes before the GUI test, so a hook answers on any thread and without an application; it is
  // not given the caption.
  if (hook) return hook(text, type);
  wxApp* app = dynamic_cast<wxApp*>(wxApp::GetInstance());
  if (!app || !wxIsMainThread()) {
    // No window can be shown here: the message must still reach someone.
    std::fprintf(stderr, "TaveloPDF: %s\n", static_cast<const char*>(text.utf8_str()));
    return IDCANCEL;
  }
  wxMessageDialog box(app->GetTopWindow(), text, caption.empty() ? app->GetAppDisplayName() : caption,
                      ButtonStyle(type) | IconStyle(type) | wxCENTRE);
  return Answer(box.ShowModal(), type);
}

int AfxMessageBox(unsigned idPrompt, unsigned type) { return AfxMessageBox(LoadString(idPrompt), type); }
