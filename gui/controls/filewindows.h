// The small windows that deal with files: the program's one file dialog (CMvFileDialog), edits
// that take a file dragged onto them and show its name (CDropFileEdit, CDropPDFEdit for PDF
// documents only), and the framed label a view puts in its bottom-left corner to name the
// document it shows (CFileNameWindow).
#pragma once
#include <functional>
#include <memory>

#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "platform/gui/msgbox.h"

// ---- The rules, without a window ------------------------------------------------------------

// The part of a path after its last slash or backslash; the whole path without one.
wxString GetFileNamePart(const wxString& path);
// Whether a path names a PDF document: it ends in ".pdf" in any case and opens as one (the document
// is closed again at once; a failed open leaves its error recorded).
bool IsReadablePDFPath(const wxString& path);
// The file-name label's rectangle in its parent's client area of that size: 20 from the left, 40
// above the bottom, 20 high, 20 wider than the name.
wxRect FileNameLabelRect(const wxSize& parentClient, int nameWidth);

// ---- The file dialog --------------------------------------------------------------------------

// What the file dialog switches the application's timer-driven idle work with (off while the
// dialog is up, on again after it, whatever it was before); the application sets it at start-up.
void SetTimedIdleSwitch(std::function<void(bool on)> change);

class CMvFileDialog : public wxFileDialog {
 public:
  // style takes the toolkit's file-dialog flags (wxFD_OPEN is added for an open dialog, wxFD_SAVE
  // for a save dialog). defaultExt (without the point) is added to a saved name without one. title
  // is the chooser's caption; folder (empty: the toolkit's choice) is where it starts.
  CMvFileDialog(bool open, const wxString& defaultExt, const wxString& fileName, long style, const wxString& filter,
                wxWindow* parent, const wxString& title = wxFileSelectorPromptStr, const wxString& folder = wxString());
  // IDOK or IDCANCEL; timer-driven idle work is off while the dialog is up.
  virtual int DoModal();
  // The chosen path; a save dialog's name without extension gets the default one.
  wxString GetPathName() const;

 private:
  wxString m_defaultExt;
};

// ---- Drop-target edits ----------------------------------------------------------------------

class CDropFileEdit : public wxTextCtrl {
 public:
  using wxTextCtrl::wxTextCtrl;
  // Keeps the whole path and shows its file-name part.
  void SetPath(const wxString& path);
  const wxString& GetPath() const { return m_strPath; }
  // Whether the edit takes a dropped path.
  virtual bool AcceptsFile(const wxString& path) = 0;
  // Takes files dragged onto the edit from now on (or no longer).
  void AcceptDroppedFiles(bool accept);
  // A drop: only the first file counts, and only when AcceptsFile takes it; whether it was taken.
  bool OnDropFiles(const wxArrayString& files);

 protected:
  wxString m_strPath;
};

class CDropPDFEdit : public CDropFileEdit {
 public:
  using CDropFileEdit::CDropFileEdit;
  bool AcceptsFile(const wxString& path) override { return IsReadablePDFPath(path); }
};

// ---- The file-name label --------------------------------------------------------------------

class CFileNameWindow : public wxWindow {
 public:
  // parent: the view whose bottom-left corner the label sits in; owner is kept for the creator;
  // path is UTF-8.
  CFileNameWindow(wxWindow* parent, wxWindow* owner, const char* path);
  // Makes the label (id 4851, disabled: it takes no input) sized to the name in 12-pixel Arial.
  virtual bool Create();
  // Shows (any command but 0, SW_HIDE) or hides the label.
  using wxWindow::Show;
  virtual void Show(int command);
  const wxString& GetFileName() const { return m_name; }
  wxWindow* GetOwnerWindow() const { return m_pOwner; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  // Once made, every move keeps the label at its parent's bottom-left corner, at its size.
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
  wxWindow* m_pParent;
  wxWindow* m_pOwner;
  wxString m_name;
  wxFont m_font;
  bool m_bAnchored = false;
};
