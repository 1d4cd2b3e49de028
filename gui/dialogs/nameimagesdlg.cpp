#include "gui/dialogs/nameimagesdlg.h"

#include <charconv>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "gui/view/orvalounekview_public.h"
#include "platform/gui/profile.h"

namespace {

constexpr const char* kSection = "NameImagesDialog";
constexpr const char* kPlacementKey = "Placement";

}  // namespace

NameImagesDlg::NameImagesDlg(wxWindow* parent) {
  Create(parent, wxID_ANY, "Name Images");
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, gap, gap);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Image Name:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pName = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(180), -1));
  grid->Add(m_pName, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Replace scale mode:"), 0, wxALIGN_CENTER_VERTICAL);
  const wxString modes[] = {"Crop to fit", "Fit inside"};
  m_pScale = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, modes);
  grid->Add(m_pScale, 1, wxEXPAND);
  column->Add(grid, 0, wxALL | wxEXPAND, 2 * gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Help has no topic of its own.
  auto* help = new wxButton(this, wxID_HELP, "Help");
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  ok->SetDefault();
  for (wxButton* button : {help, ok, cancel}) buttons->Add(button, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 2 * gap);
  SetSizerAndFit(column);
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {});
  ApplyVisualManagerStyle();
}

void NameImagesDlg::SetUp(wxWindow* frame, wxWindow*, COrvaloUnekView* view) {
  m_pFrame = frame;
  m_pView = view;
}

bool NameImagesDlg::OnInitDialog() {
  m_pName->SetValue("Image");
  m_pScale->SetSelection(0);
  // The placement as "x,y" in screen pixels, kept only when it parses.
  const std::string kept = GetProfileString(kSection, kPlacementKey).utf8_string();
  const size_t comma = kept.find(',');
  int x = 0, y = 0;
  if (comma != std::string::npos) {
    const auto a = std::from_chars(kept.data(), kept.data() + comma, x);
    const auto b = std::from_chars(kept.data() + comma + 1, kept.data() + kept.size(), y);
    if (a.ec == std::errc() && b.ec == std::errc() && a.ptr == kept.data() + comma &&
        b.ptr == kept.data() + kept.size())
      Move(x, y);
  }
  return true;
}

wxString NameImagesDlg::GetImageName() const { return m_pName->GetValue(); }

int NameImagesDlg::GetScaleMode() const { return m_pScale->GetSelection() == 1 ? 2 : 1; }

void NameImagesDlg::SavePlacement() {
  const wxPoint at = GetPosition();
  WriteProfileString(kSection, kPlacementKey, wxString::Format("%d,%d", at.x, at.y));
}

int NameImagesDlg::DoModal() {
  OnInitDialog();
  const int answer = CBCGPDialogStyled::DoModal();
  SavePlacement();
  if (answer != IDOK) return IDCANCEL;
  if (m_pView) {
    wxBusyCursor wait;
    m_pView->StartImageNaming(GetImageName(), GetScaleMode());
  }
  return IDOK;
}
