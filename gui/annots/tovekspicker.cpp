// The compact colour dialog.
#include "gui/annots/tovekspicker.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/controls/numspinctrl.h"

namespace {

// The basic colours offered first, as a standard colour dialog has them.
constexpr COLORREF kBasic[] = {
    RGB(0, 0, 0),     RGB(128, 128, 128), RGB(128, 0, 0),   RGB(128, 128, 0), RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(0, 0, 128),   RGB(128, 0, 128),   RGB(255, 255, 255), RGB(192, 192, 192), RGB(255, 0, 0), RGB(255, 255, 0),
    RGB(0, 255, 0),   RGB(0, 255, 255),   RGB(0, 0, 255),   RGB(255, 0, 255),
};

COLORREF refOfValue(const ColourValue& value) {
  float rgb[4] = {0, 0, 0, 0};
  // None and mixed have no single colour to show, so they skip the conversion and come out black;
  // the kind has to be kept separately by the caller.
  if (value.kind != COLOUR_KIND_NONE && value.kind != COLOUR_KIND_MIXED)
    ConvertColourSpace(value.space, value.components, COLOUR_SPACE_RGB, rgb);
  // Components are already on the 0 to 255 scale here and are truncated, so 127.9 becomes 127.
  auto byte = [](float v) { return unsigned(std::clamp(v, 0.0f, 255.0f)); };
  return RGB(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

}  // namespace

// Runs after each change and must not mistake an old pick for a new one. Example: the box is
// checked on black and red is picked, so the box clears and the kind becomes components. If the
// box is then checked again, newColour equals lastSeen, the box stays checked and the kind becomes
// none.
void ToveksPickerSettle(ToveksState& state) {
  if (state.newColour != state.initial && state.newColour != state.lastSeen) {
    // A colour was picked: it is a colour, not none.
    if (state.box != TOVEKS_BOX_HIDDEN) state.box = TOVEKS_BOX_UNCHECKED;
    // Without this a single pick would clear the box on every later call, and the person could not
    // check it again.
    state.lastSeen = state.newColour;
  }
  // A hidden or undetermined box matches neither branch, so the kind the dialog was given
  // survives, for example mixed.
  if (state.box == TOVEKS_BOX_UNCHECKED) state.kind = COLOUR_KIND_COMPONENTS;
  else if (state.box == TOVEKS_BOX_CHECKED) state.kind = COLOUR_KIND_NONE;
}

int ToveksInitialBox(int32_t kind, bool boxDisabled) {
  // Tested first, so a disabled box wins over the kind: none with a disabled box starts unchecked,
  // and the next settle turns the kind into components.
  if (boxDisabled) return TOVEKS_BOX_UNCHECKED;
  if (kind == COLOUR_KIND_NONE) return TOVEKS_BOX_CHECKED;
  if (kind == COLOUR_KIND_MIXED) return TOVEKS_BOX_UNDETERMINED;
  return TOVEKS_BOX_UNCHECKED;
}

ToveksPicker::ToveksPicker(COLORREF initial, wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "Colour") {
  Build(initial);
}

ToveksPicker::ToveksPicker(bool fillMode, const ColourValue& value, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Colour"), m_bFill(fillMode) {
  // Stored apart from the colour, because refOfValue turns none and mixed into black. OnInitDialog
  // later derives the check box from it.
  m_state.kind = value.kind;
  Build(refOfValue(value));
}

void ToveksPicker::Build(COLORREF initial) {
  // All three start equal, so settling the state sees no pick until newColour changes.
  m_state.initial = m_state.newColour = m_state.lastSeen = initial;
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* basic = new wxGridSizer(2, 8, FromDIP(3), FromDIP(3));
  for (COLORREF colour : kBasic) {
    auto* cell = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(18, 18)), wxBORDER_SIMPLE);
    cell->SetBackgroundColour(ColourFromRef(colour));
    cell->Bind(wxEVT_LEFT_DOWN, [this, colour](wxMouseEvent&) { PickColour(colour); });
    basic->Add(cell);
  }
  column->Add(new wxStaticText(this, wxID_ANY, "&Basic colours:"), 0, wxLEFT | wxTOP | wxRIGHT, gap);
  column->Add(basic, 0, wxALL, gap);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pCurrent = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(40, 24)), wxBORDER_SIMPLE);
  m_pNew = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(40, 24)), wxBORDER_SIMPLE);
  m_pCurrent->SetBackgroundColour(ColourFromRef(initial));
  row->Add(new wxStaticText(this, wxID_ANY, "Current"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
  row->Add(m_pCurrent, 0, wxRIGHT, gap);
  row->Add(new wxStaticText(this, wxID_ANY, "New"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
  row->Add(m_pNew, 0);
  column->Add(row, 0, wxALL, gap);
  auto* rgb = new wxBoxSizer(wxHORIZONTAL);
  const char* const names[3] = {"&Red:", "&Green:", "Bl&ue:"};
  for (int i = 0; i < 3; i++) {
    rgb->Add(new wxStaticText(this, wxID_ANY, names[i]), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    // A COLORREF holds red in its low byte, so shifts of 0, 8 and 16 give red, green and blue in
    // the order of the labels: 0x1E140A fills the boxes with 10, 20 and 30.
    m_pRGB[i] = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(90, -1)),
                               wxSP_ARROW_KEYS, 0, 255, int((initial >> (8 * i)) & 0xFF));
    m_pRGB[i]->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) {
      // All three boxes are read whichever one changed, so the other two components are kept.
      PickColour(RGB(unsigned(m_pRGB[0]->GetValue()), unsigned(m_pRGB[1]->GetValue()), unsigned(m_pRGB[2]->GetValue())));
    });
    rgb->Add(m_pRGB[i], 0, wxRIGHT, gap);
  }
  column->Add(rgb, 0, wxALL, gap);
  auto* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, gap);
  SetSizer(column);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    // The state is settled before Skip passes the event on to the standard OK handling, which
    // closes the dialog.
    Settle();
    e.Skip();
  }, wxID_OK);
  ShowNew();
}

void ToveksPicker::OnInitDialog() {
  // Both a caller and DoModal may run this, and a second run would add the controls twice. The
  // public options m_bPlain, m_bBoxDisabled and m_fLineWidth are read here, so set them before the
  // first call.
  if (m_bInitialised) return;
  m_bInitialised = true;
  auto* column = GetSizer();
  const int gap = FromDIP(6);
  if (!m_bPlain) {
    m_pBox = new wxCheckBox(this, wxID_ANY, m_bFill ? "No Fill" : "No Outline", wxDefaultPosition, wxDefaultSize,
                            wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
    const int box = ToveksInitialBox(m_state.kind, m_bBoxDisabled);
    m_pBox->Set3StateValue(box == TOVEKS_BOX_CHECKED ? wxCHK_CHECKED
                                                    : box == TOVEKS_BOX_UNDETERMINED ? wxCHK_UNDETERMINED : wxCHK_UNCHECKED);
    m_pBox->Enable(!m_bBoxDisabled);
    m_pBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Settle(); });
    // Inserts in front of the last item, the button row that Build added. The width row below does
    // the same, so the order is check box, width, buttons.
    column->Insert(column->GetItemCount() - 1, m_pBox, 0, wxALL, gap);
    if (!m_bFill) {
      auto* width = new wxBoxSizer(wxHORIZONTAL);
      width->Add(new wxStaticText(this, wxID_ANY, "Line Width:"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
      m_pWidth = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(50, -1)));
      m_pSpin = new CNumSpinCtrl(this);
      m_pSpin->SetBuddy(m_pWidth);
      m_pSpin->SetDecimalPlaces(1);
      m_pSpin->m_bTrimTrailingZeros = 0;
      m_pSpin->SetRangeAndDelta(0, 100, 1);
      // A negative width leaves the box without a starting value. The text handler is bound
      // afterwards, so setting the starting value does not run Settle.
      if (m_fLineWidth >= 0) m_pSpin->SetPos(m_fLineWidth);
      m_pWidth->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Settle(); });
      width->Add(m_pWidth, 0, wxALIGN_CENTRE_VERTICAL);
      width->Add(m_pSpin, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
      width->Add(new wxStaticText(this, wxID_ANY, "pts"), 0, wxALIGN_CENTRE_VERTICAL);
      column->Insert(column->GetItemCount() - 1, width, 0, wxALL, gap);
    }
  }
  SetTitle(m_bFill ? "Fill Colour" : "Line Colour");
  // Comes after the inserts, so that the smallest size takes in the added rows.
  column->SetSizeHints(this);
  ApplyVisualManagerStyle();
  Settle();
}

int ToveksPicker::DoModal() {
  OnInitDialog();
  const int result = CBCGPDialogStyled::DoModal();
  // Settles once more however the run ended. Cancel does not put the initial colour back, so
  // callers must go by the result before they use the getters.
  Settle();
  return result;
}

// Copies the check box into the state, applies the rules there, then writes a cleared box back to
// the control and reads the line width.
void ToveksPicker::Settle() {
  if (m_pBox) {
    const wxCheckBoxState shown = m_pBox->Get3StateValue();
    m_state.box = shown == wxCHK_CHECKED ? TOVEKS_BOX_CHECKED
                  : shown == wxCHK_UNDETERMINED ? TOVEKS_BOX_UNDETERMINED
                                                : TOVEKS_BOX_UNCHECKED;
  } else {
    m_state.box = TOVEKS_BOX_HIDDEN;
  }
  ToveksPickerSettle(m_state);
  // A pick clears the box in the state alone, so the control has to follow. Set3StateValue sends
  // no event, so this does not call Settle again.
  if (m_pBox && m_state.box == TOVEKS_BOX_UNCHECKED && m_pBox->Get3StateValue() != wxCHK_UNCHECKED)
    m_pBox->Set3StateValue(wxCHK_UNCHECKED);
  // An emptied width box keeps the last width read, or the starting value when there was none.
  if (m_pWidth && m_pBox && !m_pWidth->GetValue().empty()) m_fLineWidth = float(NumSpinRead(m_pWidth->GetValue()));
}

void ToveksPicker::ShowNew() {
  m_pNew->SetBackgroundColour(ColourFromRef(m_state.newColour));
  m_pNew->Refresh();
}

void ToveksPicker::PickColour(COLORREF colour) {
  m_state.newColour = colour & 0xFFFFFF;
  // SetValue on a spin control sends no wxEVT_SPINCTRL, so filling the boxes does not lead back
  // here.
  for (int i = 0; i < 3; i++) m_pRGB[i]->SetValue(int((colour >> (8 * i)) & 0xFF));
  ShowNew();
  Settle();
}

void ToveksPicker::SetBoxState(int state) {
  if (!m_pBox) return;
  m_pBox->Set3StateValue(state == TOVEKS_BOX_CHECKED ? wxCHK_CHECKED
                         : state == TOVEKS_BOX_UNDETERMINED ? wxCHK_UNDETERMINED : wxCHK_UNCHECKED);
  // Setting the box from code sends no event, so the state is settled by hand.
  Settle();
}

void ToveksPicker::TypeLineWidth(const wxString& text) {
  // SetValue, unlike ChangeValue, sends wxEVT_TEXT, and the handler bound in OnInitDialog then
  // reads the width.
  if (m_pWidth) m_pWidth->SetValue(text);
}

void ToveksPicker::GetColourValue(ColourValue* out) const {
  const COLORREF c = m_state.newColour;
  // The colour goes out even when the kind is none, so readers must look at the kind first.
  // 0x0080FF gives the components 255, 128 and 0.
  out->Init(COLOUR_SPACE_RGB, m_state.kind, float(c & 0xFF), float((c >> 8) & 0xFF), float((c >> 16) & 0xFF));
}
