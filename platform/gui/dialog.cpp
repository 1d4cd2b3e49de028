// Modal dialogs and the answer they end with.
#include "platform/gui/dialog.h"

#include <mutex>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

namespace {
std::mutex g_hookLock;
ModalHook g_hook;

bool takesText(const wxWindow* w) {
  return dynamic_cast<const wxTextCtrl*>(w) || dynamic_cast<const wxSpinCtrl*>(w) ||
         dynamic_cast<const wxSpinCtrlDouble*>(w) || dynamic_cast<const wxComboBox*>(w);
}

// The first field (in the order of the children) that can take typing now.
wxWindow* firstTextField(wxWindow* parent) {
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown() || !child->IsEnabled()) continue;
    if (takesText(child) && child->CanAcceptFocus()) return child;
    if (wxWindow* inner = firstTextField(child)) return inner;
  }
  return nullptr;
}
}  // namespace

void CDialog::TakeInitialFocus() {
  if (!IsShown() || !IsModal()) return;  // ended before its first events
  // In front of the window that opened it, even when that window came up after it (a password
  // asked for while the frame is still being shown).
  Raise();
  if (!GetDefaultItem())
    if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK))) SetDefaultItem(ok);
  // Typing goes to the first field unless the dialog put the focus on a field of its own; its text
  // is selected, so that what is typed replaces the preset value.
  wxWindow* focus = FindFocus();
  const bool inField = focus && focus != this && IsDescendant(focus) && !dynamic_cast<wxButton*>(focus);
  if (inField) return;
  wxWindow* field = firstTextField(this);
  if (!field) return;
  field->SetFocus();
  if (auto* text = dynamic_cast<wxTextCtrl*>(field)) text->SelectAll();
}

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
  CallAfter([this] { TakeInitialFocus(); });
  return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

namespace {
wxString hookedPath(const wxFileDialog& dialog) {
  wxString name;
  if (dialog.HasFlag(wxFD_MULTIPLE)) {
    wxArrayString names;
    dialog.GetFilenames(names);
    if (!names.empty()) name = names[0];
    // The toolkit lists no names for a multiple chooser that never showed: the path it was given
    // is kept by the common base.
    if (name.empty()) {
      wxArrayString given;
      dialog.wxFileDialogBase::GetPaths(given);
      if (!given.empty() && !given[0].empty()) return given[0];
    }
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
