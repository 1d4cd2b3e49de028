/*
 * Gives dialogs, property sheets, lists and trees the theme's colours once their native window
 * exists. Each Create makes the window first and then applies the style, and the constructors with
 * arguments go through the same Create. Dialogs and sheets use the dialog background and pass it
 * down through nested panels and notebooks, while lists and trees take the window colour for
 * themselves alone. The colours are set as fixed values, so a later theme change shows only after
 * the style is applied again.
 */
#include "gui/controls/styledwrappers.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include "gui/controls/themecolours.h"

wxIMPLEMENT_CLASS(CBCGPDialogStyled, wxDialog);
wxIMPLEMENT_CLASS(CBCGPPropertySheetStyled, wxDialog);
wxIMPLEMENT_CLASS(CBCGPListCtrlStyled, wxListCtrl);
wxIMPLEMENT_CLASS(CBCGPTreeCtrlStyled, wxTreeCtrl);

namespace {
// Text on a background: the look's window text colour, unless the look gives no background.
void StyleWindow(wxWindow* window, COLORREF background) {
  // Without a background the text colour stays untouched too, so the theme's text never lands on a
  // background it wasn't chosen for.
  if (background == CLR_INVALID) return;
  window->SetBackgroundColour(ColourFromRef(background));
  window->SetForegroundColour(ColourFromRef(GetThemeColour(COLOR_WINDOWTEXT)));
}

// The dialog and the panels (pages) in it take the background; controls keep the toolkit's own
// drawing, which follows the desktop theme.
void StyleTree(wxWindow* window, COLORREF background) {
  // The descent stops at any child that is neither a panel nor a notebook, so a panel nested
  // inside another kind of control is not reached. Top-level children, such as an owned dialog,
  // are skipped as well.
  StyleWindow(window, background);
  for (wxWindow* child : window->GetChildren())
    if (!child->IsTopLevel() && (child->IsKindOf(wxCLASSINFO(wxPanel)) || child->IsKindOf(wxCLASSINFO(wxNotebook))))
      StyleTree(child, background);
}
}  // namespace

CBCGPDialogStyled::CBCGPDialogStyled(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name) {
  Create(parent, id, title, pos, size, style, name);
}

bool CBCGPDialogStyled::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name) {
  if (!CDialog::Create(parent, id, title, pos, size, style, name)) return false;
  ApplyVisualManagerStyle();
  return true;
}

void CBCGPDialogStyled::ApplyVisualManagerStyle() { StyleTree(this, GetDialogBackgroundColour(this)); }

int CBCGPDialogStyled::DoModal() {
  // Reaches panels added since Create; a dialog without a native window yet has nothing to colour.
  if (GetHandle()) ApplyVisualManagerStyle();
  return CDialog::DoModal();
}

CBCGPPropertySheetStyled::CBCGPPropertySheetStyled(wxWindow* parent, wxWindowID id, const wxString& title,
                                                   const wxPoint& pos, const wxSize& size, long style) {
  Create(parent, id, title, pos, size, style);
}

bool CBCGPPropertySheetStyled::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                      const wxSize& size, long style) {
  // The dialog must exist first, being the book's parent. If this fails, book_ stays null, which
  // the other methods check for. The styling done in here comes before the book, which gets its
  // colours in LayoutSheet or DoModal.
  if (!CBCGPDialogStyled::Create(parent, id, title, pos, size, style)) return false;
  book_ = new wxNotebook(this, wxID_ANY);
  return true;
}

bool CBCGPPropertySheetStyled::AddPage(wxWindow* page, const wxString& title) {
  if (!book_ || !page) return false;
  // The page is coloured with the sheet's background, not one looked up for the page itself.
  StyleTree(page, GetDialogBackgroundColour(this));
  return book_->AddPage(page, title);
}

int CBCGPPropertySheetStyled::GetActiveIndex() const { return book_ ? book_->GetSelection() : -1; }

bool CBCGPPropertySheetStyled::SetActivePage(int index) {
  // With three pages, 0 to 2 are accepted; -1 and 3 give false and leave the selection alone.
  if (!book_ || index < 0 || size_t(index) >= book_->GetPageCount()) return false;
  book_->SetSelection(size_t(index));
  return true;
}

void CBCGPPropertySheetStyled::LayoutSheet() {
  if (!book_) return;
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(book_, 1, wxEXPAND | wxALL, FromDIP(7));
  // Each call creates new buttons, so lay a sheet out only once. The row has no top border because
  // the book's own border already makes the gap.
  if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(7));
  // Hands the sizer to the dialog and fits it to the present contents, which is why the pages must
  // be in by now.
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
}

CBCGPListCtrlStyled::CBCGPListCtrlStyled(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                         long style) {
  Create(parent, id, pos, size, style);
}

bool CBCGPListCtrlStyled::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style) {
  // Colours are applied only to a control that was really created; failure is passed on to the
  // caller.
  if (!wxListCtrl::Create(parent, id, pos, size, style)) return false;
  ApplyVisualManagerStyle();
  return true;
}

void CBCGPListCtrlStyled::ApplyVisualManagerStyle() { StyleWindow(this, GetThemeColour(COLOR_WINDOW)); }

CBCGPTreeCtrlStyled::CBCGPTreeCtrlStyled(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                         long style) {
  Create(parent, id, pos, size, style);
}

bool CBCGPTreeCtrlStyled::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style) {
  if (!wxTreeCtrl::Create(parent, id, pos, size, style)) return false;
  ApplyVisualManagerStyle();
  return true;
}

void CBCGPTreeCtrlStyled::ApplyVisualManagerStyle() { StyleWindow(this, GetThemeColour(COLOR_WINDOW)); }
