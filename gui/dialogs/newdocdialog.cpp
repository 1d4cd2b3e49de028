#include "gui/dialogs/newdocdialog.h"

#include <cstdlib>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/controls/messagebox.h"
#include "gui/dialogs/pagechoice.h"
#include "gui/dialogs/pagesizefields.h"
#include "gui/view/dravikwinutils.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

constexpr const char* kSection = "NewDocumentDialog";

void complain(const char* text) { ShowMessageUtf8(text); }

}  // namespace

NewDocumentDialog::NewDocumentDialog(wxWindow* parent)
    : CDialog(parent, wxID_ANY, "New Document", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* pages = new wxBoxSizer(wxHORIZONTAL);
  pages->Add(new wxStaticText(this, wxID_ANY, "&Number of new pages:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  m_pPages = new wxTextCtrl(this, wxID_ANY, "1");
  pages->Add(m_pPages, 0, wxALL, 4);
  sizer->Add(pages);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Page Size"), 0, wxLEFT | wxTOP, 6);
  // Made in tab order; the two radio groups each in one run.
  auto* builtIn = new wxBoxSizer(wxHORIZONTAL);
  m_pBuiltIn = new wxRadioButton(this, wxID_ANY, "&Built in:", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  builtIn->Add(m_pBuiltIn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  m_pSize = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, StandardPageSizeNames());
  builtIn->Add(m_pSize, 0, wxALL, 4);
  sizer->Add(builtIn);
  auto* custom = new wxBoxSizer(wxHORIZONTAL);
  m_pCustom = new wxRadioButton(this, wxID_ANY, "&Custom:");
  custom->Add(m_pCustom, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  custom->Add(new wxStaticText(this, wxID_ANY, "&Width:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  m_pWidth = new wxTextCtrl(this, wxID_ANY);
  custom->Add(m_pWidth, 0, wxALL, 4);
  custom->Add(new wxStaticText(this, wxID_ANY, "&Height:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  m_pHeight = new wxTextCtrl(this, wxID_ANY);
  custom->Add(m_pHeight, 0, wxALL, 4);
  custom->Add(new wxStaticText(this, wxID_ANY, "&Units:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  wxArrayString units;
  for (int i = 0; i < kSizeUnitCount; i++) units.Add(SizeUnitName(i));
  m_pUnits = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, units);
  custom->Add(m_pUnits, 0, wxALL, 4);
  sizer->Add(custom);
  auto* orientation = new wxBoxSizer(wxHORIZONTAL);
  m_pPortrait = new wxRadioButton(this, wxID_ANY, "&Portrait", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pLandscape = new wxRadioButton(this, wxID_ANY, "&Landscape");
  orientation->Add(m_pPortrait, 0, wxALL, 4);
  orientation->Add(m_pLandscape, 0, wxALL, 4);
  sizer->Add(orientation);
  m_pNewWindow = new wxCheckBox(this, wxID_ANY, "Open in new window");
  sizer->Add(m_pNewWindow, 0, wxALL, 4);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(sizer);

  m_pBuiltIn->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBuiltIn(); });
  m_pCustom->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnCustom(); });
  m_pSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSizeChosen(); });
  m_pPortrait->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnSizeChosen(); });
  m_pLandscape->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnSizeChosen(); });
  m_pUnits->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitChanged(); });
  for (wxTextCtrl* edit : {m_pWidth, m_pHeight})
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      if (!m_pCustom->GetValue()) {
        m_pCustom->SetValue(true);
        OnCustom();
      }
      event.Skip();
    });
  SetUp(nullptr, nullptr);
}

void NewDocumentDialog::SetUp(COrvaloUnekView* view, COrvaloUnekView*) {
  m_pView = view;
  m_nSizeIndex = DefaultSizeIndexForUser();
  m_nUnit = m_nSizeIndex == kSizeA4 ? kSizeUnitCm : kSizeUnitInches;
  m_bPortrait = true;
  m_bBuiltIn = true;
  m_bNewWindow = 0;
  m_nPages = 1;
  StandardPageSizePoints(m_nSizeIndex, false, &m_fWidth, &m_fHeight);
  FillFromProfile();
}

void NewDocumentDialog::FillFromProfile() {
  // A stored value out of the lists falls back to the default, never past them.
  m_nUnit = OfferedSizeUnit(GetProfileInt(kSection, "initUnitIndex", m_nUnit));
  int index = GetProfileInt(kSection, "initSizeIndex", m_nSizeIndex);
  m_nSizeIndex = index >= 0 && index < kStandardPageSizeCount ? index : m_nSizeIndex;
  m_bPortrait = GetProfileInt(kSection, "initPortrait", m_bPortrait ? 1 : 0) != 0;
  m_bBuiltIn = GetProfileInt(kSection, "initTemplateEnabled", m_bBuiltIn ? 1 : 0) != 0;
  m_bNewWindow = GetProfileInt(kSection, "initNewWindow", 0) != 0;
  double width = GetProfileInt(kSection, "initWidth", int(m_fWidth * 100)) / 100.0;
  double height = GetProfileInt(kSection, "initHeight", int(m_fHeight * 100)) / 100.0;
  if (!PageSideInBounds(width) || !PageSideInBounds(height)) {
    float w, h;
    StandardPageSizePoints(m_nSizeIndex, false, &w, &h);
    width = w;
    height = h;
  }
  m_pNewWindow->SetValue(m_bNewWindow != 0);
  m_pUnits->SetSelection(m_nUnit);
  m_pSize->SetSelection(m_nSizeIndex);
  (m_bPortrait ? m_pPortrait : m_pLandscape)->SetValue(true);
  WriteSizeEdits(PointsToSizeUnit(width, m_nUnit), PointsToSizeUnit(height, m_nUnit));
  if (m_bBuiltIn) {
    m_pBuiltIn->SetValue(true);
    OnSizeChosen();
    OnBuiltIn();
  } else {
    m_pCustom->SetValue(true);
    OnCustom();
  }
  m_pPages->ChangeValue("1");
}

void NewDocumentDialog::WriteSizeEdits(double width, double height) {
  ::WriteSizeEdits(m_pWidth, m_pHeight, width, height);
}

void NewDocumentDialog::OnBuiltIn() {
  m_pSize->Enable();
  m_pPortrait->Enable();
  m_pLandscape->Enable();
  m_pUnits->Disable();
  m_pWidth->Disable();
  m_pHeight->Disable();
}

void NewDocumentDialog::OnCustom() {
  m_pSize->Disable();
  m_pPortrait->Disable();
  m_pLandscape->Disable();
  m_pUnits->Enable();
  m_pWidth->Enable();
  m_pHeight->Enable();
}

void NewDocumentDialog::OnSizeChosen() {
  float width, height;
  StandardPageSizePoints(m_pSize->GetSelection(), m_pLandscape->GetValue(), &width, &height);
  WriteSizeEdits(PointsToSizeUnit(width, m_nUnit), PointsToSizeUnit(height, m_nUnit));
  m_pBuiltIn->SetValue(true);
}

void NewDocumentDialog::OnUnitChanged() {
  const int unit = OfferedSizeUnit(m_pUnits->GetSelection());
  ConvertSizeEdits(m_pWidth, m_pHeight, m_nUnit, unit);
  m_nUnit = unit;
  m_pCustom->SetValue(true);
  OnCustom();
}

bool NewDocumentDialog::ReadSize(float* width, float* height) {
  if (m_pBuiltIn->GetValue()) {
    StandardPageSizePoints(m_pSize->GetSelection(), m_pLandscape->GetValue(), width, height);
    return true;
  }
  const int unit = OfferedSizeUnit(m_pUnits->GetSelection());
  double w = 0, h = 0;
  // Decimal numbers only: a page label such as "iv" is no length.
  if (!ReadSizeNumber(m_pWidth->GetValue().utf8_string(), &w)) {
    complain("Please insert a numeric character in the 'width' text box");
    return false;
  }
  if (!ReadSizeNumber(m_pHeight->GetValue().utf8_string(), &h)) {
    complain("Please insert a numeric character in the 'height' text box");
    return false;
  }
  w = SizeUnitToPoints(w, unit);
  h = SizeUnitToPoints(h, unit);
  if (!PageSideInBounds(w) || !PageSideInBounds(h)) {
    complain("A page's width and height must each lie between 3 and 14400 points (0.04 to 200 inches)");
    return false;
  }
  *width = float(w);
  *height = float(h);
  return true;
}

bool NewDocumentDialog::TransferDataFromWindow() {
  int32_t pages = 0;
  if (!ReadPageCount(m_pPages->GetValue().utf8_string(), &pages)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "");
    complain("Please enter a number of new pages from 1 to 1000");
    dvkErrorClear();
    return false;
  }
  float width = 0, height = 0;
  if (!ReadSize(&width, &height)) return false;
  m_nPages = pages;
  m_fWidth = width;
  m_fHeight = height;
  m_bNewWindow = m_pNewWindow->GetValue() ? 1 : 0;
  m_nUnit = OfferedSizeUnit(m_pUnits->GetSelection());
  // The size as points × 100, the unit and the choices, for the next opening.
  WriteProfileInt(kSection, "initUnitIndex", m_nUnit);
  WriteProfileInt(kSection, "initWidth", int(m_fWidth * 100));
  WriteProfileInt(kSection, "initHeight", int(m_fHeight * 100));
  WriteProfileInt(kSection, "initPortrait", m_pLandscape->GetValue() ? 0 : 1);
  WriteProfileInt(kSection, "initSizeIndex", m_pSize->GetSelection() < 0 ? kSizeUSLetter : m_pSize->GetSelection());
  WriteProfileInt(kSection, "initTemplateEnabled", m_pBuiltIn->GetValue() ? 1 : 0);
  WriteProfileInt(kSection, "initNewWindow", m_bNewWindow);
  return true;
}

int NewDocumentDialog::DoModal() {
  RestoreDialogPosition(kSection, this);
  int result = CDialog::DoModal();
  SaveWindowPosition(kSection, this);
  // The test hook answers without the OK handler: the fields are read here in any case.
  if (result == IDOK && !TransferDataFromWindow()) return IDCANCEL;
  return result;
}
