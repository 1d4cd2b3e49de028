#include "gui/features/ui/featurepanes.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "runtime/diag.h"

CFeaturePane::CFeaturePane(wxWindow* parent, wxWindowID id, const wxString& holds)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN), holds_(holds) {
  auto* text = new wxStaticText(this, wxID_ANY, holds_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text, 0, wxALL | wxEXPAND, 8);
  SetSizer(sizer);
}

CDifferenceView::CDifferenceView(wxWindow* parent, wxWindowID id)
    : CFeaturePane(parent, id, "The differences found by a document comparison will be listed here.") {}
int CDifferenceView::ShowDifferences(COrvaloUnekView*, int, ZPDoc*, const void*, int) {
  return dvkErrorNotInVersion("CDifferenceView::ShowDifferences");
}

int CDifferenceView::Reset() { return 0; }

CSignatureView::CSignatureView(wxWindow* parent, wxWindowID id)
    : CFeaturePane(parent, id, "The digital signatures of the document and their verdicts will be listed here.") {}
int CSignatureView::Refresh(COrvaloUnekDoc*, ZPDoc*) { return dvkErrorNotInVersion("CSignatureView::Refresh"); }

int CSignatureView::Reset() { return 0; }
int CSignatureView::SetDocument(COrvaloUnekDoc*) { return dvkErrorNotInVersion("CSignatureView::SetDocument"); }

ThumbnailPane::ThumbnailPane(wxWindow* parent, wxWindowID id)
    : CFeaturePane(parent, id, "Thumbnails of the document's pages will be shown here.") {}
int ThumbnailPane::Load(COrvaloUnekDoc*, int) { return dvkErrorNotInVersion("ThumbnailPane::Load"); }
bool ThumbnailPane::GetSelection(int& first, int& last) {
  first = last = -1;
  dvkErrorNotInVersion("ThumbnailPane::GetSelection");
  return false;
}
int ThumbnailPane::SetCurrentPage(int) { return dvkErrorNotInVersion("ThumbnailPane::SetCurrentPage"); }
int ThumbnailPane::ReloadLabels(COrvaloUnekDoc*) { return dvkErrorNotInVersion("ThumbnailPane::ReloadLabels"); }

int ThumbnailPane::Reset() { return 0; }
int ThumbnailPane::ShowDocument(COrvaloUnekDoc*) { return dvkErrorNotInVersion("ThumbnailPane::ShowDocument"); }

CollectionPane::CollectionPane(wxWindow* parent, wxWindowID id)
    : CFeaturePane(parent, id, "The member files of a portfolio will be listed here.") {}
int CollectionPane::Load(COrvaloUnekDoc*) { return dvkErrorNotInVersion("CollectionPane::Load"); }

int CollectionPane::Reset() { return 0; }
int CollectionPane::Refill(COrvaloUnekDoc*) { return dvkErrorNotInVersion("CollectionPane::Refill"); }

CLinkDialog::CLinkDialog() = default;
bool CLinkDialog::Create(wxWindow* parent) {
  if (!wxDialog::Create(parent, 4076, "Link Properties")) return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "The properties of the selected link will be edited here."), 0,
             wxALL, 12);
  SetSizerAndFit(sizer);
  return true;
}
int CLinkDialog::Fill(COrvaloUnekView*, void*, int, int) { return dvkErrorNotInVersion("CLinkDialog::Fill"); }
