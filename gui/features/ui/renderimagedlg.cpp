/*
 * Lets the user choose resolution, format, colour depth and transparency for rendering an image,
 * then either save or copy it. OnInitDialog takes the starting values from the annotation when it
 * holds settings and from the profile otherwise. While the dialog is open, the format and depth
 * handlers adjust each other's choice and the transparency box. TransferDataFromWindow stores the
 * result in the members, the annotation if there is one, and the profile. The rendering itself is
 * left to the caller.
 */
#include "gui/features/ui/renderimagedlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "annots/zpannot.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"

namespace {

constexpr unsigned kStringSnapshot = 814;  // "Snapshot"
// The annotation and the profile store an index into this table, not the dpi value, so reordering
// it or inserting a value changes the meaning of settings already saved.
constexpr int kResolutions[CRenderImageDlg::kResolutionCount] = {72, 100, 150, 300, 400, 600, 720, 800, 1200};
constexpr const char* kSection = "CRenderImageDlg";

// The list entries: PNG, JPEG, TIFF; Bitmap, Dithered, Greyscale, RGB.
enum { LIST_PNG = 0, LIST_JPEG = 1, LIST_TIFF = 2 };
// These entries are one less than the depth values that are stored: Greyscale is entry 2 here and
// is saved as 3.
enum { LIST_BITMAP = 0, LIST_DITHERED = 1, LIST_GREY = 2, LIST_RGB = 3 };

}  // namespace

// An index outside the table gives the entry at 2: index 8 returns 1200, while 9 and -1 both
// return 150.
int CRenderImageDlg::ResolutionOfIndex(int32_t index) {
  return index >= 0 && index < kResolutionCount ? kResolutions[index] : kResolutions[2];
}

CRenderImageDlg::CRenderImageDlg(ZPDict* annotDict, wxWindow* parent, bool snapshot)
    : m_bSnapshot(snapshot), m_pAnnotDict(annotDict) {
  wxString caption = "Render Image Box";
  if (snapshot && !LoadString(kStringSnapshot, caption)) caption = "Save Snapshot";
  Create(parent, wxID_ANY, caption);
  auto* grid = new wxFlexGridSizer(3, FromDIP(6), FromDIP(6));
  const auto label = [this, grid](const char* text) {
    grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
  };
  wxArrayString rez;
  // The entries are added in table order, so the selection can be used directly as the resolution
  // index.
  for (int r : kResolutions) rez.Add(wxString::Format("%d", r));
  label("&Resolution:");
  m_pRez = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, rez);
  grid->Add(m_pRez, 0, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "dpi"), 0, wxALIGN_CENTER_VERTICAL);
  label("&Format:");
  m_pFormat = new wxChoice(this, wxID_ANY);
  m_pFormat->Append("PNG"), m_pFormat->Append("JPEG"), m_pFormat->Append("TIFF");
  grid->Add(m_pFormat, 0, wxEXPAND);
  // The grid has three columns; the empty cell completes the row so that the next label starts a
  // new one.
  grid->AddSpacer(0);
  label("&Colour Depth:");
  m_pDepth = new wxChoice(this, wxID_ANY);
  m_pDepth->Append("Bitmap"), m_pDepth->Append("Dithered"), m_pDepth->Append("Greyscale"), m_pDepth->Append("RGB");
  grid->Add(m_pDepth, 0, wxEXPAND);
  grid->AddSpacer(0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxALL, FromDIP(10));
  m_pTransparent = new wxCheckBox(this, wxID_ANY, "Retain &Transparency");
  m_pRemove = new wxCheckBox(this, wxID_ANY, "Obscure &Area After Export");
  column->Add(m_pTransparent, 0, wxLEFT | wxRIGHT, FromDIP(10));
  column->Add(m_pRemove, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(10));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* save = new wxButton(this, wxID_OK, "&Save as...");
  save->SetDefault();
  // Copy has no standard id, so the dialog's own OK handling does not take it and OnCopy decides
  // how the dialog ends.
  auto* copy = new wxButton(this, wxID_ANY, "C&opy");
  buttons->Add(save, 0, wxRIGHT, FromDIP(6));
  buttons->Add(copy, 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  column->Add(buttons, 0, wxALL | wxALIGN_CENTER, FromDIP(8));
  SetSizerAndFit(column);
  m_pFormat->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnFormatChanged(); });
  m_pDepth->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnDepthChanged(); });
  copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); });
  ApplyVisualManagerStyle();
}

// The box is cleared as well as disabled, so TransferDataFromWindow stores 0 for it.
void CRenderImageDlg::DisableTransparency() {
  m_pTransparent->SetValue(false);
  m_pTransparent->Enable(false);
}

bool CRenderImageDlg::OnInitDialog() {
  // Defaults are set first, so the members have usable values before the annotation is asked.
  m_nFormat = RENDER_FORMAT_PNG, m_nRez = 2, m_nDepth = RENDER_DEPTH_RGB, m_bTransparent = 0;
  int found = 0;
  if (m_pAnnotDict) zpAnnotGetRenderSettings(m_pAnnotDict, &m_nFormat, &m_nDepth, &m_nRez, &m_bTransparent, &found);
  // The profile is read only when the annotation gave no settings, so the settings of an
  // annotation win over the last ones used.
  if (!found) {
    m_nFormat = GetProfileInt(kSection, "initFormat", RENDER_FORMAT_PNG);
    m_nRez = GetProfileInt(kSection, "initRez", 2);
    m_nDepth = GetProfileInt(kSection, "initDepth", RENDER_DEPTH_RGB);
    m_bTransparent = GetProfileInt(kSection, "initTransparent", 0);
    m_bRemove = GetProfileInt(kSection, "initRemove", 0);
  }
  // The values come from a file or the profile: an index outside the list is the default's.
  if (m_nRez < 0 || m_nRez >= kResolutionCount) m_nRez = 2;
  m_pRez->SetSelection(m_nRez);
  m_pTransparent->Enable(true);
  m_pTransparent->SetValue(m_bTransparent != 0);
  m_pRemove->SetValue(m_bRemove != 0);
  if (m_nFormat == RENDER_FORMAT_JPEG) {
    m_pFormat->SetSelection(LIST_JPEG);
    DisableTransparency();
    // JPEG cannot hold the two one-bit depths, so a stored Bitmap or Dithered is raised to
    // Greyscale.
    if (m_nDepth < RENDER_DEPTH_GREY) m_nDepth = RENDER_DEPTH_GREY;
  } else if (m_nFormat == RENDER_FORMAT_TIFF) {
    m_pFormat->SetSelection(LIST_TIFF);
    DisableTransparency();
  } else {
    m_pFormat->SetSelection(LIST_PNG);
  }
  // The three depths below RGB map to the entries 0 to 2 and rule out transparency; any other
  // stored value selects RGB.
  if (m_nDepth >= RENDER_DEPTH_BITMAP && m_nDepth <= RENDER_DEPTH_GREY) {
    m_pDepth->SetSelection(m_nDepth - 1);
    DisableTransparency();
  } else {
    m_pDepth->SetSelection(LIST_RGB);
  }
  // Remembers the depth shown at the start, which OnFormatChanged may put back.
  m_nDepthIndex = m_pDepth->GetSelection();
  return true;
}

int CRenderImageDlg::DoModal() {
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

// JPEG replaces a one-bit depth with Greyscale but keeps the earlier choice in m_nDepthIndex. With
// Dithered selected, choosing JPEG shows Greyscale while the index stays 1, and choosing TIFF next
// brings Dithered back. SetSelection sends no event, so OnDepthChanged does not overwrite the
// index.
void CRenderImageDlg::OnFormatChanged() {
  const int format = m_pFormat->GetSelection();
  if (format == LIST_JPEG) {
    m_nDepthIndex = m_pDepth->GetSelection();
    if (m_nDepthIndex == LIST_BITMAP || m_nDepthIndex == LIST_DITHERED) m_pDepth->SetSelection(LIST_GREY);
  } else if (m_nDepthIndex >= 0) {
    m_pDepth->SetSelection(m_nDepthIndex);
  }
  if (format == LIST_PNG) m_pTransparent->Enable(true);
  else DisableTransparency();
}

void CRenderImageDlg::OnDepthChanged() {
  // A depth picked by the user becomes the one that a later format change restores.
  m_nDepthIndex = m_pDepth->GetSelection();
  switch (m_nDepthIndex) {
    case LIST_BITMAP:
    case LIST_DITHERED:
      DisableTransparency();
      // JPEG holds no one-bit pictures.
      if (m_pFormat->GetSelection() == LIST_JPEG) m_pFormat->SetSelection(LIST_PNG);
      break;
    case LIST_GREY:
      DisableTransparency();
      break;
    default:
      m_pTransparent->Enable(true);
      break;
  }
}

bool CRenderImageDlg::TransferDataFromWindow() {
  const int format = m_pFormat->GetSelection();
  m_nFormat = format == LIST_TIFF ? RENDER_FORMAT_TIFF : format == LIST_JPEG ? RENDER_FORMAT_JPEG : RENDER_FORMAT_PNG;
  const int depth = m_pDepth->GetSelection();
  // With no selection the index is -1, which falls outside the list and is stored as RGB.
  m_nDepth = depth >= LIST_BITMAP && depth <= LIST_RGB ? depth + 1 : RENDER_DEPTH_RGB;
  m_nRez = m_pRez->GetSelection() >= 0 ? m_pRez->GetSelection() : 2;
  m_bTransparent = m_pTransparent->GetValue() ? 1 : 0;
  m_bRemove = m_pRemove->GetValue() ? 1 : 0;
  // The annotation receives four settings; the choice to obscure the area goes only to the member
  // and the profile.
  if (m_pAnnotDict) zpAnnotSetRenderSettings(m_pAnnotDict, m_nFormat, m_nDepth, m_nRez, m_bTransparent);
  WriteProfileInt(kSection, "initFormat", m_nFormat);
  WriteProfileInt(kSection, "initRez", m_nRez);
  WriteProfileInt(kSection, "initDepth", m_nDepth);
  WriteProfileInt(kSection, "initTransparent", m_bTransparent);
  WriteProfileInt(kSection, "initRemove", m_bRemove);
  return true;
}

void CRenderImageDlg::OnCopy() {
  // Save and Copy both end with wxID_OK, so this flag is how the caller tells them apart.
  m_bCopy = 1;
  if (!TransferDataFromWindow()) return;
  // EndModal is valid only while the dialog runs modally; otherwise just the return code is set.
  if (IsModal()) EndModal(wxID_OK);
  else SetReturnCode(wxID_OK);
}
