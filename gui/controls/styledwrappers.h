// The styled bases of the program's dialogs, property sheets, lists and trees: each takes the
// active look's colours (theme colours) when it is made, so every such window follows the theme.
#pragma once
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/treectrl.h>

#include "platform/gui/dialog.h"

// The base of every dialog. Call ApplyVisualManagerStyle after adding controls made later than
// the dialog; DoModal applies it once more before showing.
class CBCGPDialogStyled : public CDialog {
 public:
  CBCGPDialogStyled() = default;
  CBCGPDialogStyled(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
                    const wxString& name = wxASCII_STR(wxDialogNameStr));
  bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
              const wxString& name = wxASCII_STR(wxDialogNameStr));
  // The dialog and every control in it take the look's dialog background and text colours.
  void ApplyVisualManagerStyle();
  int DoModal() override;

 private:
  wxDECLARE_CLASS(CBCGPDialogStyled);
};

// The base of the preference sheets: a dialog holding pages on tabs, styled page by page.
class CBCGPPropertySheetStyled : public CBCGPDialogStyled {
 public:
  CBCGPPropertySheetStyled() = default;
  CBCGPPropertySheetStyled(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                           long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  // The book the pages live in (made by Create); pages are its children.
  wxNotebook* GetBookCtrl() const { return book_; }
  bool AddPage(wxWindow* page, const wxString& title);
  int GetActiveIndex() const;
  bool SetActivePage(int index);
  // Lays the book and the OK/Cancel buttons out; call once the pages are added.
  void LayoutSheet();

 private:
  wxNotebook* book_ = nullptr;
  wxDECLARE_CLASS(CBCGPPropertySheetStyled);
};

class CBCGPListCtrlStyled : public wxListCtrl {
 public:
  CBCGPListCtrlStyled() = default;
  CBCGPListCtrlStyled(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
  void ApplyVisualManagerStyle();

 private:
  wxDECLARE_CLASS(CBCGPListCtrlStyled);
};

class CBCGPTreeCtrlStyled : public wxTreeCtrl {
 public:
  CBCGPTreeCtrlStyled() = default;
  CBCGPTreeCtrlStyled(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);
  void ApplyVisualManagerStyle();

 private:
  wxDECLARE_CLASS(CBCGPTreeCtrlStyled);
};
