// Modal dialogs with the answer the Parts test for.
#include "platform/gui/dialog.h"

#include <mutex>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/thread.h>

namespace {
std::mutex g_hookLock;
ModalHook g_hook;
}  // namespace

void SetModalHook(ModalHook hook) {
  std::lock_guard<std::mutex> hold(g_hookLock);
  g_hook = std::move(hook);
}

bool OnGuiThread() { return dynamic_cast<wxApp*>(wxApp::GetInstance()) && wxIsMainThread(); }

int CDialog::DoModal() {
  ModalHook hook;
  {
    std::lock_guard<std::mutex> hold(g_hookLock);
    hook = g_hook;
  }
  if (hook) return hook(*this);
  // Without the window system's loop nobody can answer: the dialog counts as cancelled.
  if (!OnGuiThread()) return IDCANCEL;
  return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

namespace {
wxString hookedPath(const wxFileDialog& dialog) {
  wxString name;
  if (dialog.HasFlag(wxFD_MULTIPLE)) {
    wxArrayString names;
    dialog.GetFilenames(names);
    if (!names.empty()) name = names[0];
  } else {
    name = dialog.GetFilename();
  }
  return name.empty() ? wxString() : wxFileName(dialog.GetDirectory(), name).GetFullPath();
}
}  // namespace

wxString GetChosenPath(const wxFileDialog& dialog) {
  const wxString path = dialog.GetPath();
  return path.empty() ? hookedPath(dialog) : path;
}

void GetChosenPaths(const wxFileDialog& dialog, wxArrayString& paths) {
  dialog.GetPaths(paths);
  if (paths.empty() && !hookedPath(dialog).empty()) paths.push_back(hookedPath(dialog));
}
