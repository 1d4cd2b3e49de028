/*
 * Asks for the source of a new signature image and, after OK, calls the matching method of the
 * view. The choice is read from the radio buttons after the modal loop has ended, which works
 * because the dialog object still exists then.
 */
#include "gui/annots/signaturedlg.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>

#include "gui/view/orvalounekview_public.h"

namespace {
constexpr int kDialogId = 4468;
constexpr int kSelectionId = 4621;
constexpr int kFileId = 4622;
}  // namespace

SignatureDialog::SignatureDialog(COrvaloUnekView* view, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Create Signature"), m_pView(view) {
  SetId(kDialogId);
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  // wxRB_GROUP starts the group that the next radio button joins, so checking one clears the
  // other.
  m_pSelection = new wxRadioButton(this, kSelectionId, "From current &selection", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
  m_pFile = new wxRadioButton(this, kFileId, "From &file");
  column->Add(m_pSelection, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  column->Add(m_pFile, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  m_pSelection->SetValue(true);
  CentreOnParent();
}

bool SignatureDialog::FromSelection() const { return m_pSelection->GetValue(); }

int SignatureDialog::DoModal() {
  if (CBCGPDialogStyled::DoModal() != IDOK) return IDCANCEL;
  // The dialog is gone from the screen before the chosen way asks its own questions.
  if (m_pView) {
    // With a null view nothing is started, yet the result is still IDOK.
    if (FromSelection()) m_pView->CreateSignatureFromSelection();
    else m_pView->CreateSignature();
  }
  return IDOK;
}
