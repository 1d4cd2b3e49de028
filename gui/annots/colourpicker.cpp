// The fill, line colour and line width dialog.
#include "gui/annots/colourpicker.h"

#include <algorithm>
#include <cmath>

#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

wxColour toWx(const PickedColour& c) {
  auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return wxColour(byte(c.rgb[0]), byte(c.rgb[1]), byte(c.rgb[2]));
}

}  // namespace

CColourPickerLineWidth::CColourPickerLineWidth(COrvaloUnekView* view, const PickedColour& line,
                                               const PickedColour& fill, bool, bool)
    : CBCGPDialogStyled(nullptr, wxID_ANY, "Colour"), m_pView(view), m_fill(fill), m_line(line) {
  m_fill.changed = m_line.changed = false;
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(3, FromDIP(6), FromDIP(8));
  static const char* const kNames[] = {"Fill:", "Line:"};
  for (int i = 0; i < 2; i++) {
    const bool isFill = i == 0;
    grid->Add(new wxStaticText(this, wxID_ANY, kNames[i]), 0, wxALIGN_CENTRE_VERTICAL);
    m_pPicker[i] = new wxColourPickerCtrl(this, wxID_ANY, toWx(isFill ? m_fill : m_line));
    grid->Add(m_pPicker[i], 0, wxALIGN_CENTRE_VERTICAL);
    m_pNone[i] = new wxCheckBox(this, wxID_ANY, "No Colour");
    grid->Add(m_pNone[i], 0, wxALIGN_CENTRE_VERTICAL);
    m_pPicker[i]->Bind(wxEVT_COLOURPICKER_CHANGED, [this, isFill](wxColourPickerEvent& e) {
      const wxColour c = e.GetColour();
      ChooseColour(isFill, c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f);
    });
    m_pNone[i]->Bind(wxEVT_CHECKBOX, [this, isFill, i](wxCommandEvent&) { ChooseNone(isFill, m_pNone[i]->GetValue()); });
  }
  grid->Add(new wxStaticText(this, wxID_ANY, "Line width:"), 0, wxALIGN_CENTRE_VERTICAL);
  m_pWidth = new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                  100, 0, 1);
  m_pWidth->SetDigits(1);
  grid->Add(m_pWidth, 0, wxALIGN_CENTRE_VERTICAL);
  column->Add(grid, 0, wxALL, gap);
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  m_pWidth->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) {
    if (!m_bSyncing) ChooseLineWidth(float(m_pWidth->GetValue()));
  });
  ShowColour(true);
  ShowColour(false);
  CentreOnScreen();
}

void CColourPickerLineWidth::ShowColour(bool fill) {
  const PickedColour& c = fill ? m_fill : m_line;
  const int i = fill ? 0 : 1;
  m_bSyncing = true;
  m_pNone[i]->SetValue(c.none);
  m_pPicker[i]->Enable(!c.none);
  if (!c.none) m_pPicker[i]->SetColour(toWx(c));
  m_bSyncing = false;
}

void CColourPickerLineWidth::SetLineWidth(float width) {
  m_fLineWidth = width;
  m_bSyncing = true;
  // A mixed width leaves the box empty until a width is typed.
  if (width >= 0) m_pWidth->SetValue(width);
  else m_pWidth->SetValue(wxEmptyString);
  m_bSyncing = false;
}

void CColourPickerLineWidth::ChooseColour(bool fill, float r, float g, float b) {
  PickedColour& c = fill ? m_fill : m_line;
  c.none = false;
  c.rgb[0] = r;
  c.rgb[1] = g;
  c.rgb[2] = b;
  c.changed = true;
  ShowColour(fill);
}

void CColourPickerLineWidth::ChooseNone(bool fill, bool none) {
  PickedColour& c = fill ? m_fill : m_line;
  c.none = none;
  c.changed = true;
  ShowColour(fill);
}

void CColourPickerLineWidth::ChooseLineWidth(float width) {
  if (!(width >= 0)) return;
  m_fLineWidth = width;
  m_bWidthChanged = true;
  m_bSyncing = true;
  m_pWidth->SetValue(width);
  m_bSyncing = false;
}
