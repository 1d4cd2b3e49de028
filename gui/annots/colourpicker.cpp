// The fill, line colour and line width dialog, and its colour sliders.
#include "gui/annots/colourpicker.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <string>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "gui/controls/messagebox.h"
#include "gui/controls/themecolours.h"
#include "gui/view/dravikwinutils.h"

namespace {

constexpr int kLine = 0, kFill = 1;

// Rounded half up, as the sliders take positions.
int halfUp(float v) { return int(std::floor(v + 0.5f)); }

// The rows each space shows: label, unit and range.
struct SpaceRow {
  const char* label;
  const char* unit;
  int max;
};
const SpaceRow kRows[4][4] = {
    {{"Grey", "%", 100}, {}, {}, {}},
    {{"H", "\u00b0", 360}, {"S", "%", 100}, {"B", "%", 100}, {}},
    {{"R", "", 255}, {"G", "", 255}, {"B", "", 255}, {}},
    {{"C", "%", 100}, {"M", "%", 100}, {"Y", "%", 100}, {"K", "%", 100}},
};
const char* const kTabs[] = {"Greyscale", "HSB", "RGB", "CMYK"};

// "%.1f" without a trailing ".0".
wxString componentText(float v) {
  wxString text = wxString::FromCDouble(double(v), 1);
  if (text.EndsWith(".0")) text.RemoveLast(2);
  return text;
}

wxColour rgbOf(const ColourValue& value) {
  uint8_t rgb[3];
  value.GetRGBBytes(rgb);
  return wxColour(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

void LinkedSliderPositions(int anchorStart, int anchorNow, const int starts[4], const int maxes[4], int out[4]) {
  for (int i = 0; i < 4; i++) {
    const double moved = anchorStart != 0 ? std::floor(double(starts[i]) * anchorNow / anchorStart + 0.5)
                                          : double(starts[i]) + anchorNow;
    out[i] = int(std::clamp(moved, 0.0, double(std::max(0, maxes[i]))));
  }
}

// ---- CColourSliderCtrl --------------------------------------------------------------------------

CColourSliderCtrl::CColourSliderCtrl(wxWindow* parent, int index)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(220, 26))), m_nIndex(index) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CColourSliderCtrl::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CColourSliderCtrl::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CColourSliderCtrl::OnMouse, this);
  Bind(wxEVT_MOTION, &CColourSliderCtrl::OnMouse, this);
}

void CColourSliderCtrl::SetColourSource(const int32_t* space, ColourValue* const* active) {
  m_pSpace = space;
  m_ppActive = active;
}

void CColourSliderCtrl::SetRange(int max) {
  m_nMax = std::max(1, max);
  m_nPos = std::clamp(m_nPos, 0, m_nMax);
  Refresh(false);
}

void CColourSliderCtrl::SetValue(int position) {
  m_nPos = std::clamp(position, 0, m_nMax);
  Refresh(false);
}

void CColourSliderCtrl::RampColour(int position, uint8_t rgb[3]) const {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (!m_pSpace || !m_ppActive || !*m_ppActive) return;
  ColourValue value = **m_ppActive;
  // Without a colour the ramp runs over a colour whose other components are 0.
  if (!value.IsComponents()) value.Init(*m_pSpace, COLOUR_KIND_COMPONENTS);
  if (*m_pSpace == COLOUR_SPACE_HSB) {
    float hsb[3] = {0, 0, 0};
    int32_t kind = 0;
    value.Get(COLOUR_SPACE_HSB, &kind, &hsb[0], &hsb[1], &hsb[2], nullptr);
    // The hue ramp shows the full circle; a grey keeps the hue it remembers.
    if (m_nIndex == 0) value.Init(COLOUR_SPACE_HSB, COLOUR_KIND_COMPONENTS, value.keptHue, 100, 50);
    else if (m_nIndex == 1 && hsb[1] == 0)
      value.Init(COLOUR_SPACE_HSB, COLOUR_KIND_COMPONENTS, value.keptHue, 50, hsb[2]);
    else value.Init(COLOUR_SPACE_HSB, COLOUR_KIND_COMPONENTS, value.keptHue ? value.keptHue : hsb[0], hsb[1], hsb[2]);
  }
  float r = 0, g = 0, b = 0;
  value.GetRGBWithComponent(*m_pSpace, m_nIndex, position, &r, &g, &b);
  rgb[0] = uint8_t(std::clamp(r, 0.0f, 255.0f));
  rgb[1] = uint8_t(std::clamp(g, 0.0f, 255.0f));
  rgb[2] = uint8_t(std::clamp(b, 0.0f, 255.0f));
}

int CColourSliderCtrl::PositionAt(int x) const {
  const int half = FromDIP(5);
  const int columns = std::max(1, GetClientSize().x - 2 * half);
  return std::clamp(int(std::lround(double(x - half) * m_nMax / columns)), 0, m_nMax);
}

void CColourSliderCtrl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  const int half = FromDIP(5);
  const int columns = std::max(1, size.x - 2 * half);
  const int top = FromDIP(3), height = std::max(1, size.y - FromDIP(12));
  for (int i = 0; i < columns; i++) {
    uint8_t rgb[3];
    RampColour(i * m_nMax / columns, rgb);
    dc.SetPen(wxPen(wxColour(rgb[0], rgb[1], rgb[2])));
    dc.DrawLine(half + i, top, half + i, top + height);
  }
  dc.SetPen(wxPen(GetThemeColour(16)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(half - 1, top - 1, columns + 2, height + 2);
  // The thumb: a small triangle under the channel, checkered while focused.
  const int x = half + m_nPos * columns / m_nMax;
  const wxPoint tri[3] = {{x, top + height}, {x - half, size.y - 1}, {x + half, size.y - 1}};
  dc.SetPen(wxPen(wxColour(64, 0, 0)));
  dc.SetBrush(HasFocus() ? wxBrush(GetThemeColour(15), wxBRUSHSTYLE_CROSSDIAG_HATCH) : wxBrush(GetThemeColour(15)));
  dc.DrawPolygon(3, tri);
}

void CColourSliderCtrl::OnMouse(wxMouseEvent& event) {
  if (event.LeftDown()) {
    SetFocus();
    CaptureMouse();
  }
  if (event.LeftDown() || (event.Dragging() && HasCapture())) {
    const int pos = PositionAt(event.GetX());
    if (pos != m_nPos || event.LeftDown()) {
      SetValue(pos);
      if (onMoved) onMoved(*this);
    }
  } else if (event.LeftUp() && HasCapture()) {
    ReleaseMouse();
    if (onReleased) onReleased(*this);
  }
  event.Skip();
}

// ---- CColourPickerLineWidth ---------------------------------------------------------------------

CColourPickerLineWidth::CColourPickerLineWidth(COrvaloUnekView* view, const ColourValue& line, const ColourValue& fill,
                                               bool, bool)
    : CBCGPDialogStyled(nullptr, wxID_ANY, "Colour Picker"), m_pView(view), m_pActive(&m_value[kFill]) {
  m_value[kLine] = m_saved[kLine] = line;
  m_value[kFill] = m_saved[kFill] = fill;
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);

  // The tab strip: one tab per space; the rows below show the chosen one.
  m_pTabs = new wxNotebook(this, wxID_ANY);
  for (const char* tab : kTabs) m_pTabs->AddPage(new wxPanel(m_pTabs, wxID_ANY, wxDefaultPosition, wxSize(1, 1)), tab);
  m_pTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    if (!m_bSyncing && e.GetSelection() >= 0) ChooseSpace(e.GetSelection());
  });
  column->Add(m_pTabs, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);

  auto* rows = new wxFlexGridSizer(4, FromDIP(4), FromDIP(6));
  for (int i = 0; i < 4; i++) {
    m_pLabels[i] = new wxStaticText(this, wxID_ANY, kRows[COLOUR_SPACE_CMYK][i].label);
    m_pSliders[i] = new CColourSliderCtrl(this, i);
    m_pSliders[i]->SetColourSource(&m_nSpace, &m_pActive);
    m_pSliders[i]->onMoved = [this, i](CColourSliderCtrl& s) { MoveSlider(i, s.GetValue(), wxGetKeyState(WXK_SHIFT)); };
    m_pSliders[i]->onReleased = [this](CColourSliderCtrl&) { ReleaseSlider(); };
    m_pEdits[i] = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(50, -1)));
    m_pEdits[i]->Bind(wxEVT_TEXT, [this, i](wxCommandEvent&) {
      if (!m_bSyncing) TypeComponent(i, m_pEdits[i]->GetValue());
    });
    m_pUnits[i] = new wxStaticText(this, wxID_ANY, "%");
    rows->Add(m_pLabels[i], 0, wxALIGN_CENTRE_VERTICAL);
    rows->Add(m_pSliders[i], 0, wxALIGN_CENTRE_VERTICAL);
    rows->Add(m_pEdits[i], 0, wxALIGN_CENTRE_VERTICAL);
    rows->Add(m_pUnits[i], 0, wxALIGN_CENTRE_VERTICAL);
  }
  column->Add(rows, 0, wxALL, gap);

  // The two colours: which one the sliders set, and what each is now.
  auto* preview = new wxBoxSizer(wxHORIZONTAL);
  static const char* const kNames[2] = {"&Line", "&Fill"};
  for (int slot : {kFill, kLine}) {
    m_pActiveRadio[slot] = new wxRadioButton(this, wxID_ANY, kNames[slot], wxDefaultPosition, wxDefaultSize,
                                             slot == kFill ? wxRB_GROUP : 0);
    m_pActiveRadio[slot]->Bind(wxEVT_RADIOBUTTON, [this, slot](wxCommandEvent&) { ChooseActive(slot == kFill); });
    m_pSwatch[slot] = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(32, 20)), wxBORDER_SIMPLE);
    m_pSwatch[slot]->Bind(wxEVT_LEFT_DOWN, [this, slot](wxMouseEvent&) { ChooseActive(slot == kFill); });
    preview->Add(m_pActiveRadio[slot], 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    preview->Add(m_pSwatch[slot], 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, gap);
  }
  auto* swap = new wxButton(this, wxID_ANY, "\u21c4", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  swap->SetToolTip("Toggles between Line and Fill colour");
  swap->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SwapColours(); });
  preview->Add(swap, 0, wxALIGN_CENTRE_VERTICAL);
  column->Add(preview, 0, wxALL, gap);

  auto* fixed = new wxBoxSizer(wxHORIZONTAL);
  const struct {
    const char* label;
    const char* tip;
    void (CColourPickerLineWidth::*run)();
  } kFixed[] = {{"No Colour", "No colour (Transparent)", &CColourPickerLineWidth::OnNoColour},
                {"White", "Shortcut to White colour", &CColourPickerLineWidth::OnWhite},
                {"Black", "Shortcut to Black colour", &CColourPickerLineWidth::OnBlack},
                {"&Reset", nullptr, &CColourPickerLineWidth::OnReset}};
  for (const auto& f : kFixed) {
    auto* button = new wxButton(this, wxID_ANY, f.label);
    if (f.tip) button->SetToolTip(f.tip);
    button->Bind(wxEVT_BUTTON, [this, run = f.run](wxCommandEvent&) { (this->*run)(); });
    fixed->Add(button, 0, wxRIGHT, 4);
  }
  column->Add(fixed, 0, wxLEFT | wxRIGHT, gap);

  auto* width = new wxBoxSizer(wxHORIZONTAL);
  width->Add(new wxStaticText(this, wxID_ANY, "Line &Width:"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
  m_pWidth = new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                  100, 0, 1);
  m_pWidth->SetDigits(1);
  m_pWidth->SetToolTip("sets the line width for the object");
  width->Add(m_pWidth, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
  width->Add(new wxStaticText(this, wxID_ANY, "points"), 0, wxALIGN_CENTRE_VERTICAL);
  column->Add(width, 0, wxALL, gap);
  m_pWidth->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) {
    if (!m_bSyncing) ChooseLineWidth(float(m_pWidth->GetValue()));
  });

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* changeAll = new wxButton(this, wxID_ANY, "Change &All...");
  changeAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeAll(); });
  buttons->Add(changeAll, 0, wxRIGHT, gap);
  buttons->AddStretchSpacer();
  buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0);
  column->Add(buttons, 0, wxALL | wxEXPAND, gap);
  SetSizer(column);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (OnOkButton()) EndModal(wxID_OK);
  }, wxID_OK);
  UpdateAll();
  GetSizer()->SetSizeHints(this);
  ApplyVisualManagerStyle();
  CentreOnScreen();
}

PickedColour CColourPickerLineWidth::Picked(bool fill) const {
  const ColourValue& value = m_value[fill ? kFill : kLine];
  PickedColour picked;
  picked.none = value.kind == COLOUR_KIND_NONE;
  picked.changed = m_changed[fill ? kFill : kLine];
  if (value.IsComponents()) {
    float rgb[3] = {0, 0, 0};
    int32_t kind = 0;
    value.Get(COLOUR_SPACE_RGB, &kind, &rgb[0], &rgb[1], &rgb[2], nullptr);
    for (int i = 0; i < 3; i++) picked.rgb[i] = std::clamp(rgb[i], 0.0f, 255.0f) / 255.0f;
  }
  return picked;
}

void CColourPickerLineWidth::Touched() { m_changed[IsLineActive() ? kLine : kFill] = true; }

void CColourPickerLineWidth::UpdateAll() {
  m_nSpace = m_pActive->GetSpace() == COLOUR_SPACE_LAB ? COLOUR_SPACE_RGB : m_pActive->GetSpace();
  m_nSpace = std::clamp(m_nSpace, int32_t(COLOUR_SPACE_GREY), int32_t(COLOUR_SPACE_CMYK));
  m_bSyncing = true;
  m_pTabs->SetSelection(size_t(m_nSpace));
  m_pActiveRadio[kFill]->SetValue(!IsLineActive());
  m_pActiveRadio[kLine]->SetValue(IsLineActive());
  m_bSyncing = false;
  Layout4Space();
}

void CColourPickerLineWidth::Layout4Space() {
  for (int i = 0; i < 4; i++) {
    const SpaceRow& row = kRows[m_nSpace][i];
    const bool shown = row.label != nullptr;
    for (wxWindow* w : {static_cast<wxWindow*>(m_pLabels[i]), static_cast<wxWindow*>(m_pSliders[i]),
                        static_cast<wxWindow*>(m_pEdits[i]), static_cast<wxWindow*>(m_pUnits[i])})
      w->Show(shown);
    if (!shown) continue;
    m_pLabels[i]->SetLabel(wxString::FromUTF8(row.label));
    m_pUnits[i]->SetLabel(wxString::FromUTF8(row.unit));
    m_pSliders[i]->SetRange(row.max);
  }
  UpdateControls();
  if (GetSizer()) Layout();
}

void CColourPickerLineWidth::UpdateControls() {
  float c[4] = {0, 0, 0, 0};
  int32_t kind = 0;
  m_pActive->Get(m_nSpace, &kind, &c[0], &c[1], &c[2], &c[3]);
  if (kind != COLOUR_KIND_COMPONENTS) c[0] = 0;
  m_bSyncing = true;
  for (int i = 0; i < 4; i++) {
    m_pSliders[i]->SetValue(halfUp(c[i]));
    m_pEdits[i]->ChangeValue(kind == COLOUR_KIND_COMPONENTS ? componentText(c[i]) : wxString());
  }
  m_bSyncing = false;
  // Kept in the shown space, so that the sliders and the value agree.
  if (kind == COLOUR_KIND_COMPONENTS) m_pActive->Set(m_nSpace, COLOUR_KIND_COMPONENTS, c[0], c[1], c[2], c[3]);
  ShowPreview();
}

void CColourPickerLineWidth::ShowPreview() {
  for (int slot : {kLine, kFill}) {
    const ColourValue& value = m_value[slot];
    // No colour shows as the dialog's own background.
    m_pSwatch[slot]->SetBackgroundColour(value.IsComponents() ? rgbOf(value) : GetBackgroundColour());
    const char* tip = value.kind == COLOUR_KIND_NONE ? "No Colour" : value.kind == COLOUR_KIND_MIXED ? "Mixed" : "";
    m_pSwatch[slot]->SetToolTip(tip);
    m_pSwatch[slot]->Refresh();
  }
  for (CColourSliderCtrl* s : m_pSliders) s->Refresh(false);
}

void CColourPickerLineWidth::SetColourFromSliders() {
  m_pActive->Set(m_nSpace, COLOUR_KIND_COMPONENTS, float(m_pSliders[0]->GetValue()), float(m_pSliders[1]->GetValue()),
                 float(m_pSliders[2]->GetValue()), float(m_pSliders[3]->GetValue()));
  Touched();
  ShowPreview();
}

void CColourPickerLineWidth::ChooseSpace(int32_t space) {
  if (space < COLOUR_SPACE_GREY || space > COLOUR_SPACE_CMYK) return;
  m_nSpace = space;
  m_bSyncing = true;
  m_pTabs->SetSelection(size_t(space));
  m_bSyncing = false;
  Layout4Space();
}

void CColourPickerLineWidth::ChooseActive(bool fill) {
  ColourValue* now = &m_value[fill ? kFill : kLine];
  if (now == m_pActive) return;
  m_pActive = now;
  m_bSyncing = true;
  m_pActiveRadio[kFill]->SetValue(fill);
  m_pActiveRadio[kLine]->SetValue(!fill);
  m_bSyncing = false;
  // The tab follows the colour's own space.
  if (m_pActive->IsComponents() && m_pActive->GetSpace() != m_nSpace && m_pActive->GetSpace() <= COLOUR_SPACE_CMYK)
    ChooseSpace(m_pActive->GetSpace());
  else
    UpdateControls();
}

void CColourPickerLineWidth::MoveSlider(int index, int position, bool shift) {
  m_pSliders[index]->SetValue(position);
  if (shift) {
    if (index == m_nAnchor) {
      int maxes[4], out[4];
      for (int i = 0; i < 4; i++) maxes[i] = m_pSliders[i]->GetMax();
      LinkedSliderPositions(m_nAnchorStart, position, m_anchorStarts, maxes, out);
      for (int i = 0; i < 4; i++) m_pSliders[i]->SetValue(out[i]);
    } else {
      // The first Shift move only marks where the linked move starts.
      m_nAnchor = index;
      m_nAnchorStart = position;
      for (int i = 0; i < 4; i++) m_anchorStarts[i] = m_pSliders[i]->GetValue();
    }
  } else {
    m_nAnchor = -1;
  }
  m_bSyncing = true;
  for (int i = 0; i < 4; i++) m_pEdits[i]->ChangeValue(wxString::Format("%d", m_pSliders[i]->GetValue()));
  m_bSyncing = false;
  SetColourFromSliders();
}

void CColourPickerLineWidth::ReleaseSlider() { m_nAnchor = -1; }

void CColourPickerLineWidth::TypeComponent(int index, const wxString& text) {
  const std::string typed = text.utf8_string();
  double number = 0;
  auto [end, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
  if (typed.empty() || ec != std::errc() || end != typed.data() + typed.size()) return;
  CColourSliderCtrl* slider = m_pSliders[index];
  if (number < 0 || number > slider->GetMax()) {
    ShowMessageUtf8(wxString::Format("Please enter a value between %d and %d", 0, slider->GetMax()).utf8_str());
    m_bSyncing = true;
    m_pEdits[index]->ChangeValue(wxString::Format("%u", unsigned(slider->GetValue())));
    m_bSyncing = false;
    return;
  }
  const int position = int(std::floor(number + 0.5));
  if (position == slider->GetValue()) return;
  slider->SetValue(position);
  SetColourFromSliders();
}

void CColourPickerLineWidth::ChooseColour(bool fill, float r, float g, float b) {
  ChooseActive(fill);
  m_pActive->Set(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, std::clamp(r, 0.0f, 1.0f) * 255,
                 std::clamp(g, 0.0f, 1.0f) * 255, std::clamp(b, 0.0f, 1.0f) * 255, 0);
  Touched();
  UpdateAll();
}

void CColourPickerLineWidth::ChooseNone(bool fill, bool none) {
  ChooseActive(fill);
  if (none) {
    OnNoColour();
  } else if (!m_pActive->IsComponents()) {
    m_pActive->Init(m_nSpace, COLOUR_KIND_COMPONENTS);
    Touched();
    UpdateControls();
  }
}

void CColourPickerLineWidth::OnNoColour() {
  m_pActive->Set(COLOUR_SPACE_GREY, COLOUR_KIND_NONE, 0, 0, 0, 0);
  Touched();
  UpdateControls();
}

void CColourPickerLineWidth::OnWhite() {
  m_pActive->Set(COLOUR_SPACE_GREY, COLOUR_KIND_COMPONENTS, 0, 0, 0, 0);
  Touched();
  UpdateAll();
}

void CColourPickerLineWidth::OnBlack() {
  m_pActive->Set(COLOUR_SPACE_GREY, COLOUR_KIND_COMPONENTS, 100, 0, 0, 0);
  Touched();
  UpdateAll();
}

void CColourPickerLineWidth::OnReset() {
  m_value[kLine] = m_saved[kLine];
  m_value[kFill] = m_saved[kFill];
  m_changed[kLine] = m_changed[kFill] = false;
  UpdateAll();
}

void CColourPickerLineWidth::SwapColours() {
  std::swap(m_value[kLine], m_value[kFill]);
  m_changed[kLine] = m_changed[kFill] = true;
  if (m_pActive->IsComponents() && m_pActive->GetSpace() != m_nSpace && m_pActive->GetSpace() <= COLOUR_SPACE_CMYK)
    ChooseSpace(m_pActive->GetSpace());
  else
    UpdateControls();
}

int CColourPickerLineWidth::DoModal() {
  RestoreDialogPosition("ColourPickerDialog", this);
  const int result = CBCGPDialogStyled::DoModal();
  SaveWindowPosition("ColourPickerDialog", this);
  return result;
}

bool CColourPickerLineWidth::OnOkButton() {
  if (m_value[kLine].kind == COLOUR_KIND_NONE && m_value[kFill].kind == COLOUR_KIND_NONE) {
    ShowMessageUtf8("You must have a stroke colour or a fill colour");
    return false;
  }
  return true;
}

void CColourPickerLineWidth::OnChangeAll() {
  if (!OnOkButton()) return;
  m_bChangeAll = true;
  if (IsModal()) EndModal(wxID_OK);
}

void CColourPickerLineWidth::SetLineWidth(float width) {
  m_fLineWidth = width;
  m_bSyncing = true;
  // A mixed width leaves the box empty until a width is typed.
  if (width >= 0) m_pWidth->SetValue(width);
  else m_pWidth->SetValue(wxEmptyString);
  m_bSyncing = false;
}

void CColourPickerLineWidth::ChooseLineWidth(float width) {
  if (!(width >= 0)) return;
  m_fLineWidth = width;
  m_bWidthChanged = true;
  m_bSyncing = true;
  m_pWidth->SetValue(width);
  m_bSyncing = false;
}
