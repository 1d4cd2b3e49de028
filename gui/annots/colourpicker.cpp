// The fill, line colour and line width dialog, and its colour sliders.
#include "gui/annots/colourpicker.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <string>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "content/zpcolour.h"
#include "gui/annots/colourexchange.h"
#include "gui/annots/fillorline.h"
#include "gui/annots/swatchlist.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/numspinctrl.h"
#include "gui/controls/tabctrlex.h"
#include "gui/controls/taskdialog.h"
#include "gui/controls/themecolours.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// Slots of the per-colour arrays such as m_value, m_saved and m_changed. The initialiser of
// m_pCaller lists line before fill for the same reason.
constexpr int kLine = 0, kFill = 1;

// Rounded half up, as the sliders take positions.
int halfUp(float v) { return int(std::floor(v + 0.5f)); }

// The rows each space shows: label, unit and range.
struct SpaceRow {
  // Null marks a row the space does not use. OnColourSpaceChanged hides that row's label, slider,
  // box and unit.
  const char* label;
  const char* unit;
  int max;
};
// The first index is the COLOUR_SPACE_* number, which is also the tab number, so this table and
// kTabs have to stay in the same order.
const SpaceRow kRows[4][4] = {
    {{"Grey", "%", 100}, {}, {}, {}},
    {{"H", "\u00b0", 360}, {"S", "%", 100}, {"B", "%", 100}, {}},
    {{"R", "", 255}, {"G", "", 255}, {"B", "", 255}, {}},
    {{"C", "%", 100}, {"M", "%", 100}, {"Y", "%", 100}, {"K", "%", 100}},
};
// The hidden colour-space list's items, which are the tab texts.
const char* const kTabs[] = {"Greyscale", "HSB", "RGB", "CMYK", "Swatches"};
// The one tab that is not a colour space. Code that indexes kRows must never use it, so the swatch
// mode sets m_nSpace to RGB instead.
constexpr int kSwatchTab = 4;
constexpr const char* kSection = "ColourPickerDialog";

// "%.1f" without a trailing ".0".
wxString componentText(float v) {
  // The C locale gives a decimal point whatever the user's settings. The ".0" test relies on that,
  // and so does TypeComponent, whose from_chars reads only a point.
  wxString text = wxString::FromCDouble(double(v), 1);
  if (text.EndsWith(".0")) text.RemoveLast(2);
  return text;
}

COLORREF refOf(const ColourValue& value) {
  uint8_t rgb[3];
  value.GetRGBBytes(rgb);
  return RGB(rgb[0], rgb[1], rgb[2]);
}

// The kind a preview square shows: a swatch index shows as the colour it holds.
int32_t shownKind(const ColourValue& value) { return value.kind >= 0 ? COLOUR_KIND_COMPONENTS : value.kind; }

}  // namespace

// Keeps the proportions: an anchor going from 50 to 75 takes a slider that started at 40 to 60. An
// anchor that started at 0 has no ratio, so its position is added instead: 40 with the anchor at
// 10 gives 50. Results stay within each slider's range.
void LinkedSliderPositions(int anchorStart, int anchorNow, const int starts[4], const int maxes[4], int out[4]) {
  for (int i = 0; i < 4; i++) {
    const double moved = anchorStart != 0 ? std::floor(double(starts[i]) * anchorNow / anchorStart + 0.5)
                                          : double(starts[i]) + anchorNow;
    out[i] = int(std::clamp(moved, 0.0, double(std::max(0, maxes[i]))));
  }
}

// ---- CColourSliderCtrl --------------------------------------------------------------------------

int ColourSliderKeyPosition(int key, int position, int max) {
  // A page step is a fifth of the range, for example 20 of 100 or 51 of 255, and at least 1 for
  // very short ranges.
  const int page = std::max(1, max / 5);
  int to = -1;
  switch (key) {
    case WXK_LEFT: case WXK_DOWN: case WXK_NUMPAD_LEFT: case WXK_NUMPAD_DOWN: to = position - 1; break;
    case WXK_RIGHT: case WXK_UP: case WXK_NUMPAD_RIGHT: case WXK_NUMPAD_UP: to = position + 1; break;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: to = position - page; break;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: to = position + page; break;
    case WXK_HOME: case WXK_NUMPAD_HOME: to = 0; break;
    case WXK_END: case WXK_NUMPAD_END: to = max; break;
    default: return -1;
  }
  // At either end a step returns the end position rather than -1, so -1 always means that the key
  // is not a slider key.
  return std::clamp(to, 0, std::max(0, max));
}

CColourSliderCtrl::CColourSliderCtrl(wxWindow* parent, int index)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(220, 26)), wxWANTS_CHARS),
      m_nIndex(index) {
  // wxAutoBufferedPaintDC requires this style. The control then paints its whole background itself
  // in OnPaint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CColourSliderCtrl::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CColourSliderCtrl::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CColourSliderCtrl::OnMouse, this);
  Bind(wxEVT_MOTION, &CColourSliderCtrl::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &CColourSliderCtrl::OnKey, this);
  // A drag that loses the mouse to another window ends as a release does.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    if (onReleased) onReleased(*this);
  });
  // The thumb shows whether the slider has the keyboard.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    Refresh(false);
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    Refresh(false);
    e.Skip();
  });
}

// Ctrl or Alt without Shift leaves the key to others. A slider key that cannot move the thumb any
// further is consumed without a callback.
void CColourSliderCtrl::OnKey(wxKeyEvent& event) {
  const int to = event.HasAnyModifiers() && !event.ShiftDown() ? -1
                                                               : ColourSliderKeyPosition(event.GetKeyCode(), m_nPos, m_nMax);
  if (to < 0) {
    event.Skip();  // Tab, Escape and Enter belong to the dialog
    return;
  }
  if (to == m_nPos) return;
  SetValue(to);
  // A key press is a complete move, so the release callback follows at once, as it does when a
  // drag ends.
  if (onMoved) onMoved(*this);
  if (onReleased) onReleased(*this);
}

// Keeps the addresses, not the values, so both variables must outlive the slider. The double
// pointer lets the owner switch between line and fill without telling the sliders again.
void CColourSliderCtrl::SetColourSource(const int32_t* space, ColourValue* const* active) {
  m_pSpace = space;
  m_ppActive = active;
}

void CColourSliderCtrl::SetRange(int max) {
  // OnPaint divides by m_nMax, so it must never be 0.
  m_nMax = std::max(1, max);
  m_nPos = std::clamp(m_nPos, 0, m_nMax);
  Refresh(false);
}

// Does not call onMoved, so the owner can set positions from its own callbacks without being
// called back.
void CColourSliderCtrl::SetValue(int position) {
  m_nPos = std::clamp(position, 0, m_nMax);
  Refresh(false);
}

void CColourSliderCtrl::RampColour(int position, uint8_t rgb[3]) const {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (!m_pSpace || !m_ppActive || !*m_ppActive) return;
  // A copy, because the ramp tries out other component values and must not alter the colour being
  // edited.
  ColourValue value = **m_ppActive;
  // Without a colour the ramp runs over a colour whose other components are 0.
  if (!value.IsComponents()) value.Init(*m_pSpace, COLOUR_KIND_COMPONENTS);
  if (*m_pSpace == COLOUR_SPACE_HSB) {
    // HSB needs care because a grey has no hue of its own: the remembered keptHue stands in,
    // otherwise the saturation ramp of a grey would run towards an arbitrary hue. A keptHue of 0
    // counts as none remembered in the last case.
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
  // Clamped before the cast, since converting a float outside the byte's range is undefined in
  // C++.
  rgb[0] = uint8_t(std::clamp(r, 0.0f, 255.0f));
  rgb[1] = uint8_t(std::clamp(g, 0.0f, 255.0f));
  rgb[2] = uint8_t(std::clamp(b, 0.0f, 255.0f));
}

// The inverse of the thumb placement in OnPaint, so both must use the same margin. With a margin
// of 5, a width of 220 and a maximum of 100, x = 110 gives 105 * 100 / 210 = 50. Points outside
// the ramp give the nearest end, which matters while a captured drag leaves the control.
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
  // The margins leave room for half the thumb at both ends. The minimum of 1 guards the division
  // below when the control is very narrow.
  const int columns = std::max(1, size.x - 2 * half);
  const int top = FromDIP(3), height = std::max(1, size.y - FromDIP(12));
  for (int i = 0; i < columns; i++) {
    uint8_t rgb[3];
    // Each pixel column shows the colour the slider would give there: with 210 columns and a
    // maximum of 100, column 105 shows position 50.
    RampColour(i * m_nMax / columns, rgb);
    dc.SetPen(wxPen(wxColour(rgb[0], rgb[1], rgb[2])));
    dc.DrawLine(half + i, top, half + i, top + height);
  }
  // A sunken frame one pixel outside the ramp: light top and left, shadow bottom and right.
  const int left = half - 1, right = half + columns, above = top - 1, below = top + height;
  dc.SetPen(wxPen(GetThemeColour(16)));
  dc.DrawLine(left, below, left, above);
  dc.DrawLine(left, above, right, above);
  dc.SetPen(wxPen(GetThemeColour(20)));
  dc.DrawLine(right, above, right, below);
  dc.DrawLine(right, below, left - 1, below);
  // The thumb: a small triangle under the channel, a half-tone of the thumb and pattern colours
  // while focused.
  const int x = half + m_nPos * columns / m_nMax;
  // The tip touches the bottom of the ramp at the current position, and the base lies along the
  // lower edge of the control.
  const wxPoint tri[3] = {{x, top + height}, {x - half, size.y - 1}, {x + half, size.y - 1}};
  dc.SetPen(wxPen(wxColour(64, 0, 0)));
  if (HasFocus()) {
    wxBitmap checker(8, 8);
    {
      // The memory DC lives in its own block so that the bitmap is free again when the brush is
      // made from it.
      wxMemoryDC paint(checker);
      paint.SetBackground(wxBrush(GetThemeColour(16)));
      paint.Clear();
      paint.SetPen(wxPen(GetThemeColour(15)));
      for (int py = 0; py < 8; py++)
        for (int px = (py & 1); px < 8; px += 2) paint.DrawPoint(px, py);
    }
    dc.SetBrush(wxBrush(checker));
  } else {
    dc.SetBrush(wxBrush(GetThemeColour(15)));
  }
  dc.DrawPolygon(3, tri);
}

void CColourSliderCtrl::OnMouse(wxMouseEvent& event) {
  if (event.LeftDown()) {
    SetFocus();
    // With the mouse captured, a drag goes on outside the control until the button is released or
    // the capture is lost.
    CaptureMouse();
  }
  if (event.LeftDown() || (event.Dragging() && HasCapture())) {
    const int pos = PositionAt(event.GetX());
    // A press is reported even when the thumb stays put. That way a click at position 0 still
    // gives a colour to a value that had none.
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

// ---- CColourPicker ----------------------------------------------------------------------------

CColourPicker::CColourPicker(COrvaloUnekView* view, wxWindow* parent, ColourValue* line, ColourValue* fill,
                             bool startOnSwatches, bool lineActive, bool fromSelection, bool swatchesAllowed,
                             int templateId)
    : CBCGPDialogStyled(parent, templateId, "Colour Picker"), m_pView(view), m_pParent(parent), m_pCaller{line, fill},
      m_bSwatchesAllowed(swatchesAllowed), m_bOpenOnSwatches(startOnSwatches && swatchesAllowed) {
  // The constructor only reads the caller's values. They are written back in DoModal, and only
  // after OK.
  if (line) m_value[kLine] = *line;
  if (fill) m_value[kFill] = *fill;
  if (fromSelection) {
    float width = -1;
    // The selection's colours replace the ones passed in. This has to come before m_saved is
    // filled, so that Reset returns to what the dialog opened with.
    GetCurrentColours(view, &m_value[kFill], &m_value[kLine], &width, &m_fillName, &m_lineName, nullptr);
    m_fLineWidth = width;
  }
  m_saved[kLine] = m_value[kLine];
  m_saved[kFill] = m_value[kFill];
  // Points into m_value, so resetting or swapping the contents of the slots leaves the pointer
  // valid.
  m_pActive = &m_value[lineActive ? kLine : kFill];

  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pTabs = new CTabCtrlEx(this, wxID_ANY);
  for (int i = 0; i < (swatchesAllowed ? 5 : 4); i++) m_pTabs->InsertItem(i, kTabs[i]);
  // SelectTab raises m_bSyncing, so only a tab chosen by the user arrives at ChooseSpace here.
  m_pTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    if (!m_bSyncing && e.GetSelection() >= 0) ChooseSpace(e.GetSelection());
  });
  column->Add(m_pTabs, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);

  auto* rows = new wxFlexGridSizer(4, FromDIP(4), FromDIP(6));
  for (int i = 0; i < 4; i++) {
    m_pLabels[i] = new wxStaticText(this, wxID_ANY, kRows[COLOUR_SPACE_CMYK][i].label);
    m_pSliders[i] = new CColourSliderCtrl(this, i);
    m_pSliders[i]->SetColourSource(&m_nSpace, &m_pActive);
    // Shift is read at each move, so it can be pressed or let go in the middle of a drag.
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

  // The document's colours, shown instead of the rows on the "Swatches" tab.
  if (swatchesAllowed) {
    m_pList = new CSwatchList(this, wxID_ANY);
    m_pList->SetMinSize(FromDIP(wxSize(-1, 120)));
    // Filling the list may select rows. m_bFilling keeps that from replacing the active colour.
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
      if (!m_bFilling) OnSwatchChanged(e.GetIndex());
    });
    // Accepts the dialog as the OK button does, with the same check, provided a row has been
    // marked.
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
      if (m_pList->GetMarkedRow() >= 0 && OnOkButton()) EndModal(wxID_OK);
    });
    m_pRestrict = new wxCheckBox(this, wxID_ANY, "Restrict to text colours");
    m_pRestrict->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { OnRestrictToTextColours(e.IsChecked()); });
    column->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    column->Add(m_pRestrict, 0, wxALL, gap);
    m_pList->Hide();
    m_pRestrict->Hide();
  }

  // The two colours overlapping, the active one in front; then the fixed colours and "&Reset".
  auto* preview = new wxBoxSizer(wxHORIZONTAL);
  m_pPreview = new CFillOrLine(this, wxID_ANY, FromDIP(wxSize(60, 60)));
  m_pPreview->SetToolTip("Toggles between Line and Fill colour");
  m_pPreview->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreviewClicked(m_pPreview->GetLastClick()); });
  preview->Add(m_pPreview, 0, wxRIGHT, 2 * gap);
  // The order matters: UpdateAll paints m_pFixed[0], [1] and [2] as no colour, white and black.
  const struct {
    const char* name;
    const char* tip;
    void (CColourPicker::*run)();
  } kFixed[] = {{"No Colour", "No colour (Transparent)", &CColourPicker::OnNoColour},
                {"White", "Shortcut to White colour", &CColourPicker::OnWhite},
                {"Black", "Shortcut to Black colour", &CColourPicker::OnBlack}};
  for (int i = 0; i < 3; i++) {
    auto* cell = new wxBoxSizer(wxVERTICAL);
    m_pFixed[i] = new CFillOrLine(this, wxID_ANY, FromDIP(wxSize(26, 26)));
    m_pFixed[i]->SetSingle();
    m_pFixed[i]->SetName(kFixed[i].name);
    m_pFixed[i]->SetToolTip(kFixed[i].tip);
    // The member pointer is copied into the handler, because kFixed is gone once the constructor
    // returns.
    m_pFixed[i]->Bind(wxEVT_BUTTON, [this, run = kFixed[i].run](wxCommandEvent&) { (this->*run)(); });
    cell->Add(m_pFixed[i], 0, wxALIGN_CENTRE_HORIZONTAL);
    cell->Add(new wxStaticText(this, wxID_ANY, kFixed[i].name), 0, wxALIGN_CENTRE_HORIZONTAL | wxTOP, 2);
    preview->Add(cell, 0, wxRIGHT | wxALIGN_BOTTOM, gap);
  }
  auto* reset = new wxButton(this, wxID_ANY, "&Reset");
  reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
  preview->Add(reset, 0, wxALIGN_BOTTOM);
  column->Add(preview, 0, wxALL, gap);

  // Stays empty here. CColourPickerLineWidth puts its width row and the colour-space names into
  // it.
  m_pExtra = new wxBoxSizer(wxVERTICAL);
  column->Add(m_pExtra, 0, wxLEFT | wxRIGHT | wxEXPAND, gap);
  m_pButtons = new wxBoxSizer(wxHORIZONTAL);
  m_pButtons->AddStretchSpacer();
  const bool lineWidth = templateId == kTemplateLineWidth;
  auto* ok = new wxButton(this, wxID_OK, lineWidth ? "&OK" : "OK");
  ok->SetDefault();
  m_pButtons->Add(ok, 0, wxLEFT, gap);
  // The line-width variant has no Cancel button; Escape still cancels.
  if (!lineWidth) m_pButtons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, gap);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("ChangingColour"); });
  m_pButtons->Add(help, 0, wxLEFT, gap);
  column->Add(m_pButtons, 0, wxALL | wxEXPAND, gap);
  SetSizer(column);
  // A refusal by OnOkButton leaves the dialog open, since the event is not skipped to the default
  // closing.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (OnOkButton()) EndModal(wxID_OK);
  }, wxID_OK);

  // The dialog's background behind the sliders, the preview and the tabs.
  COLORREF background = GetDialogBackgroundColour(this);
  if (background == CLR_INVALID) background = RefFromColour(GetBackgroundColour());
  if (background != CLR_INVALID) {
    m_pPreview->SetBackground(background);
    for (CFillOrLine* fixed : m_pFixed) fixed->SetBackground(background);
    // The tab strip stands on the dialog rather than in the menu colour.
    m_pTabs->m_crBackground = ColourFromRef(background);
  }
  // OnOkButton stores this flag, so the swatches open again if they were showing at the last OK,
  // even when the caller did not ask for them.
  if (swatchesAllowed && GetProfileInt(kSection, "Swatches Open", 0) != 0) m_bOpenOnSwatches = true;
  UpdateAll();
  Refit();
  ApplyVisualManagerStyle();
  CentreOnScreen();
}

// Needed whenever rows or the list are shown or hidden: it lays the controls out again and fits
// the window and its minimum size to them.
void CColourPicker::Refit() {
  Layout();
  GetSizer()->SetSizeHints(this);
}

// Sets the saved copies too, so Reset returns to these colours. The changed marks stay as they
// are.
void CColourPicker::SetStartColours(const ColourValue& line, const ColourValue& fill) {
  m_value[kLine] = m_saved[kLine] = line;
  m_value[kFill] = m_saved[kFill] = fill;
  UpdateAll();
}

int CColourPicker::DoModal() {
  // A position is remembered only for a dialog without a parent.
  if (!m_pParent) RestoreDialogPosition(kSection, this);
  const int result = CBCGPDialogStyled::DoModal();
  if (!m_pParent) SaveWindowPosition(kSection, this);
  // Only OK hands the colours over: Cancel leaves the caller's values as they were.
  if (result == IDOK)
    for (int slot : {kLine, kFill})
      if (m_pCaller[slot]) *m_pCaller[slot] = m_value[slot];
  return result;
}

void CColourPicker::SetLineWidth(float width) { m_fLineWidth = width; }

// The RGB parts come out between 0 and 1, so 255 gives 1.0. For no colour or a mixed one rgb keeps
// its defaults; a mixed colour also has none false, so the caller cannot tell it from a real one
// by that flag.
PickedColour CColourPicker::Picked(bool fill) const {
  const ColourValue& value = m_value[fill ? kFill : kLine];
  PickedColour picked;
  picked.none = value.kind == COLOUR_KIND_NONE;
  picked.changed = m_changed[fill ? kFill : kLine];
  if (value.kind != COLOUR_KIND_NONE && value.kind != COLOUR_KIND_MIXED) {
    float four[4] = {0, 0, 0, 0};
    ConvertColourSpace(value.space, value.components, COLOUR_SPACE_RGB, four);
    for (int i = 0; i < 3; i++) picked.rgb[i] = std::clamp(four[i], 0.0f, 255.0f) / 255.0f;
  }
  return picked;
}

// Marks whichever slot is active, so a caller that means a certain colour has to run ChooseActive
// first.
void CColourPicker::Touched() { m_changed[IsLineActive() ? kLine : kFill] = true; }

void CColourPicker::SelectTab(int tab) {
  if (tab < 0 || tab >= m_pTabs->GetItemCount()) return;
  // Raised around the change so that the page-changed handler does not run ChooseSpace a second
  // time.
  m_bSyncing = true;
  m_pTabs->SetCurSel(tab);
  m_bSyncing = false;
}

void CColourPicker::UpdateAll() {
  // Lab has no tab or rows of its own, so such a colour is edited as RGB. The clamp below keeps
  // the index within kRows.
  m_nSpace = m_pActive->GetSpace() == COLOUR_SPACE_LAB ? COLOUR_SPACE_RGB : m_pActive->GetSpace();
  m_nSpace = std::clamp(m_nSpace, int32_t(COLOUR_SPACE_GREY), int32_t(COLOUR_SPACE_CMYK));
  // The request to open on the swatches turns into the lasting mode here. OnColourSpaceChanged
  // then clears the request, so that the user can leave the tab.
  if (m_bOpenOnSwatches) m_bSwatchMode = true;
  SelectTab(m_bSwatchMode ? kSwatchTab : m_nSpace);
  // The rows are hidden in swatch mode, but m_nSpace still indexes kRows and is the space
  // UpdateControls converts to.
  if (m_bSwatchMode) m_nSpace = COLOUR_SPACE_RGB;
  m_pPreview->SetLineSwatch(shownKind(m_value[kLine]), refOf(m_value[kLine]));
  m_pPreview->SetFillSwatch(shownKind(m_value[kFill]), refOf(m_value[kFill]));
  m_pPreview->SetActiveLine(IsLineActive());
  m_pFixed[0]->SetLineSwatch(COLOUR_KIND_NONE, 0);
  m_pFixed[1]->SetLineSwatch(COLOUR_KIND_COMPONENTS, 0xFFFFFF);
  m_pFixed[2]->SetLineSwatch(COLOUR_KIND_COMPONENTS, 0);
  OnColourSpaceChanged();
}

void CColourPicker::FillSwatchList() {
  if (!m_pList) return;
  m_bFilling = true;
  int32_t count = 0;
  const ZPColourEntry* entries = GetSwatchCatalogue(&count);
  // The current page goes along with the catalogue entries; without a view there is none.
  m_pList->Fill(entries, count, m_bRestrictText, m_pView ? m_pView->GetCurPage() : nullptr);
  m_pList->AutoSizeColumns();
  m_bFilling = false;
}

void CColourPicker::OnColourSpaceChanged() {
  const bool swatches = m_bSwatchMode || m_bOpenOnSwatches;
  if (swatches && m_pList) {
    // The catalogue is read only when the swatches are first shown, so a dialog that stays on the
    // sliders does not pay for it.
    if (!m_bListLoaded && m_bSwatchesAllowed) {
      EnsureSwatchCatalogue();
      FillSwatchList();
      m_bListLoaded = true;
    }
    m_bOpenOnSwatches = false;
  }
  if (m_pList) {
    m_pList->Show(swatches);
    m_pRestrict->Show(swatches);
  }
  for (int i = 0; i < 4; i++) {
    const SpaceRow& row = kRows[m_nSpace][i];
    const bool shown = !swatches && row.label != nullptr;
    for (wxWindow* w : {static_cast<wxWindow*>(m_pLabels[i]), static_cast<wxWindow*>(m_pSliders[i]),
                        static_cast<wxWindow*>(m_pEdits[i]), static_cast<wxWindow*>(m_pUnits[i])})
      w->Show(shown);
    // An unused row keeps its old texts and range, as the table holds no label for it.
    if (!row.label) continue;
    m_pLabels[i]->SetLabel(wxString::FromUTF8(row.label));
    m_pUnits[i]->SetLabel(wxString::FromUTF8(row.unit));
    m_pSliders[i]->SetRange(row.max);
  }
  // Must follow the SetRange calls, which clamp the positions to the new ranges: going from RGB to
  // CMYK would cut 255 to 100. The real values are written here.
  UpdateControls();
  RedrawSliders();
  if (GetSizer()) Refit();
}

// Shows the active value in the current space and then stores it back converted to that space.
// Choosing another tab therefore changes the stored space without setting the changed mark.
void CColourPicker::UpdateControls() {
  float c[4] = {0, 0, 0, 0};
  int32_t kind = 0;
  m_pActive->Get(m_nSpace, &kind, &c[0], &c[1], &c[2], &c[3]);
  const bool components = kind != COLOUR_KIND_NONE && kind != COLOUR_KIND_MIXED;
  if (!components) c[0] = 0;
  m_bSyncing = true;
  for (int i = 0; i < 4; i++) {
    m_pSliders[i]->SetValue(halfUp(c[i]));
    // No colour and mixed colours leave the boxes empty rather than showing zeros, which would
    // read as a real colour.
    m_pEdits[i]->ChangeValue(components ? componentText(c[i]) : wxString());
  }
  m_bSyncing = false;
  // Kept in the shown space, so that the sliders and the value agree.
  if (components) m_pActive->Set(m_nSpace, kind, c[0], c[1], c[2], c[3]);
  ShowPreview();
}

void CColourPicker::ShowPreview() {
  m_pPreview->SetLineSwatch(shownKind(m_value[kLine]), refOf(m_value[kLine]));
  m_pPreview->SetFillSwatch(shownKind(m_value[kFill]), refOf(m_value[kFill]));
}

// Setting a slider's own range again changes nothing but repaints it. All the ramps need that
// after a change, because each one depends on the other components too.
void CColourPicker::RedrawSliders() {
  for (CColourSliderCtrl* s : m_pSliders) s->SetRange(s->GetMax());
}

// The way back from the controls to the value. Slider positions are whole numbers, so a colour
// edited here loses its fractions.
void CColourPicker::SetColourFromSliders() {
  m_pActive->Set(m_nSpace, COLOUR_KIND_COMPONENTS, float(m_pSliders[0]->GetValue()), float(m_pSliders[1]->GetValue()),
                 float(m_pSliders[2]->GetValue()), float(m_pSliders[3]->GetValue()));
  m_bFromSwatch[IsLineActive() ? kLine : kFill] = false;
  Touched();
  ShowPreview();
}

void CColourPicker::ChooseSpace(int32_t space) {
  // The argument is a tab number, so it may be one above the last space. The swatch tab is refused
  // when the dialog was made without the list.
  if (space < COLOUR_SPACE_GREY || space > kSwatchTab || (space == kSwatchTab && !m_bSwatchesAllowed)) return;
  m_bSwatchMode = space == kSwatchTab;
  m_nSpace = m_bSwatchMode ? COLOUR_SPACE_RGB : space;
  SelectTab(space);
  OnColourSpaceChanged();
}

// Moves the editing to the other slot without changing either colour's changed mark. Does nothing
// if that slot is already active.
void CColourPicker::ChooseActive(bool fill) {
  ColourValue* now = &m_value[fill ? kFill : kLine];
  if (now == m_pActive) return;
  m_pActive = now;
  m_pPreview->SetActiveLine(!fill);
  // The tab follows the colour's own space, unless the swatches are shown.
  if (!m_bSwatchMode && m_pActive->IsComponents() && m_pActive->GetSpace() != m_nSpace &&
      m_pActive->GetSpace() <= COLOUR_SPACE_CMYK)
    ChooseSpace(m_pActive->GetSpace());
  else
    UpdateControls();
  RedrawSliders();
}

void CColourPicker::OnPreviewClicked(const wxPoint& at) {
  if (m_pPreview->HitSwapIconAt(at)) {
    SwapColours();
  } else if (m_pPreview->HitInactiveSwatchAt(at)) {
    // ChooseActive takes true for fill. When the line is active the swatch behind it is the fill,
    // so IsLineActive() names the inactive one.
    ChooseActive(IsLineActive());
  }
}

void CColourPicker::MoveSlider(int index, int position, bool shift) {
  // The slider that reports a move already stands there; this serves callers that pass a position
  // of their own.
  m_pSliders[index]->SetValue(position);
  if (shift) {
    if (index == m_nAnchor) {
      int maxes[4], out[4];
      for (int i = 0; i < 4; i++) maxes[i] = m_pSliders[i]->GetMax();
      // Always computed from the starting positions and not from the last ones. Rounding does not
      // add up over a long drag, and a slider that ran into its end finds its old place when the
      // anchor moves back.
      LinkedSliderPositions(m_nAnchorStart, position, m_anchorStarts, maxes, out);
      for (int i = 0; i < 4; i++) m_pSliders[i]->SetValue(out[i]);
    } else {
      // The first Shift move only marks where the linked move starts.
      m_nAnchor = index;
      // The start is the position after this first move, so the other sliders begin to follow with
      // the next one.
      m_nAnchorStart = position;
      for (int i = 0; i < 4; i++) m_anchorStarts[i] = m_pSliders[i]->GetValue();
    }
  } else {
    // A move without Shift ends the link, and the next Shift move marks a new start.
    m_nAnchor = -1;
  }
  m_bSyncing = true;
  for (int i = 0; i < 4; i++) m_pEdits[i]->ChangeValue(wxString::Format("%d", m_pSliders[i]->GetValue()));
  m_bSyncing = false;
  // Runs after all the sliders have their final positions, because it reads the whole colour from
  // them.
  SetColourFromSliders();
  RedrawSliders();
}

void CColourPicker::ReleaseSlider() { m_nAnchor = -1; }

// Runs at each keystroke. Empty text or text that is not wholly a number is therefore ignored
// without a message, as it may be half typed.
void CColourPicker::TypeComponent(int index, const wxString& text) {
  const std::string typed = text.utf8_string();
  double number = 0;
  auto [end, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
  if (typed.empty() || ec != std::errc() || end != typed.data() + typed.size()) return;
  CColourSliderCtrl* slider = m_pSliders[index];
  if (number < 0 || number > slider->GetMax()) {
    ShowMessageUtf8(wxString::Format("Please enter a value between %d and %d", 0, slider->GetMax()).utf8_str());
    m_bSyncing = true;
    // Puts the slider's position back, so the box again agrees with the colour.
    m_pEdits[index]->ChangeValue(wxString::Format("%u", unsigned(slider->GetValue())));
    m_bSyncing = false;
    return;
  }
  // The slider takes the rounded number while the box keeps what was typed: 12.5 stays in the box
  // and sets position 13. A text that rounds to the present position changes nothing.
  const int position = int(std::floor(number + 0.5));
  if (position == slider->GetValue()) return;
  slider->SetValue(position);
  SetColourFromSliders();
  RedrawSliders();
}

void CColourPicker::ChooseColour(bool fill, float r, float g, float b) {
  // Has to come first, because everything after it works on the active slot.
  ChooseActive(fill);
  m_pActive->Set(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, std::clamp(r, 0.0f, 1.0f) * 255,
                 std::clamp(g, 0.0f, 1.0f) * 255, std::clamp(b, 0.0f, 1.0f) * 255, 0);
  m_bFromSwatch[fill ? kFill : kLine] = false;
  Touched();
  UpdateAll();
}

// Turning "none" off gives a missing or mixed colour a start value in the shown space. A value
// that already has components is left alone and is not marked as changed.
void CColourPicker::ChooseNone(bool fill, bool none) {
  ChooseActive(fill);
  if (none) {
    OnNoColour();
  } else if (!m_pActive->IsComponents()) {
    m_pActive->Init(m_nSpace, COLOUR_KIND_COMPONENTS);
    Touched();
    UpdateControls();
  }
}

// The grey is a percentage of ink, so 0 is white and 100 is black. In swatch mode and for no
// colour the tab stays where it is.
void CColourPicker::FixedColour(int32_t kind, float grey) {
  m_pActive->Set(COLOUR_SPACE_GREY, kind, grey, 0, 0, 0);
  m_bFromSwatch[IsLineActive() ? kLine : kFill] = false;
  Touched();
  if (m_bSwatchMode || kind == COLOUR_KIND_NONE) {
    UpdateControls();
    return;
  }
  // The tab follows a colour that moved into grey.
  m_nSpace = std::clamp(m_pActive->GetSpace() == COLOUR_SPACE_LAB ? COLOUR_SPACE_RGB : m_pActive->GetSpace(),
                        int32_t(COLOUR_SPACE_GREY), int32_t(COLOUR_SPACE_CMYK));
  SelectTab(m_nSpace);
  OnColourSpaceChanged();
}

void CColourPicker::OnNoColour() { FixedColour(COLOUR_KIND_NONE, 0); }
void CColourPicker::OnWhite() { FixedColour(COLOUR_KIND_COMPONENTS, 0); }
void CColourPicker::OnBlack() { FixedColour(COLOUR_KIND_COMPONENTS, 100); }

// Goes back to the colours the dialog started with and drops all marks. Which of the two colours
// is active does not change.
void CColourPicker::OnReset() {
  m_value[kLine] = m_saved[kLine];
  m_value[kFill] = m_saved[kFill];
  m_changed[kLine] = m_changed[kFill] = false;
  m_bFromSwatch[kLine] = m_bFromSwatch[kFill] = false;
  UpdateAll();
}

void CColourPicker::SwapColours() {
  // Only the contents move. The active slot stays active and now holds the other colour, which is
  // why the tab may have to follow it below.
  std::swap(m_value[kLine], m_value[kFill]);
  // The swatch marks go with their colours.
  std::swap(m_bFromSwatch[kLine], m_bFromSwatch[kFill]);
  std::swap(m_nSwatchEntry[kLine], m_nSwatchEntry[kFill]);
  // Both slots hold a new colour after a swap, whichever of them is active.
  m_changed[kLine] = m_changed[kFill] = true;
  m_pPreview->SwapSwatches();
  if (!m_bSwatchMode && m_pActive->IsComponents() && m_pActive->GetSpace() != m_nSpace &&
      m_pActive->GetSpace() <= COLOUR_SPACE_CMYK)
    ChooseSpace(m_pActive->GetSpace());
  else
    UpdateControls();
  RedrawSliders();
}

void CColourPicker::OnSwatchChanged(long row) {
  if (!m_pList || m_bFilling) return;
  const long index = m_pList->IndexOfRow(row);
  // Rows without an entry end here, before anything is marked. The no-colour row has an index of
  // its own and goes on.
  if (index == -2) return;
  m_pList->MarkRow(row);
  const int slot = IsLineActive() ? kLine : kFill;
  if (index == CSwatchList::kNoColourRow) {
    m_pActive->Init(COLOUR_SPACE_GREY, COLOUR_KIND_NONE);
    m_bFromSwatch[slot] = false;
  } else {
    const ZPColour* colour = GetSwatchColour(int(index));
    // An entry without a usable colour leaves the value and the marks as they were, although its
    // row is already marked.
    if (!colour || colour->kind == ZP_CS_BAD) return;
    *m_pActive = ColourValueFromColour(m_pView ? m_pView->GetCurPage() : nullptr, *colour, COLOUR_KIND_COMPONENTS);
    // Remembers the catalogue entry beside the converted value. Edits through the sliders or the
    // fixed colours clear this flag again, since the value then no longer matches the entry.
    m_bFromSwatch[slot] = true;
    m_nSwatchEntry[slot] = int(index);
  }
  m_changed[slot] = true;
  UpdateControls();
}

void CColourPicker::OnRestrictToTextColours(bool on) {
  m_bRestrictText = on;
  // Setting the check box from code sends no event, so this can be called directly without coming
  // back here.
  if (m_pRestrict) m_pRestrict->SetValue(on);
  FillSwatchList();
}

// An object without line and fill would be invisible, so that pair is refused. A mixed colour
// counts as a colour here. The state of the list is stored only once the answer is accepted.
bool CColourPicker::OnOkButton() {
  if (m_value[kLine].kind == COLOUR_KIND_NONE && m_value[kFill].kind == COLOUR_KIND_NONE) {
    ShowMessageUtf8("You must have a stroke colour or a fill colour");
    return false;
  }
  if (m_bSwatchesAllowed) WriteProfileInt(kSection, "Swatches Open", m_pList && m_pList->IsShown() ? 1 : 0);
  return true;
}

// ---- CColourPickerLineWidth ---------------------------------------------------------------------

CColourPickerLineWidth::CColourPickerLineWidth(COrvaloUnekView* view, ColourValue* line, ColourValue* fill,
                                               bool startOnSwatches, bool fromSelection)
    : CColourPicker(view, nullptr, line, fill, startOnSwatches, false, fromSelection, true, kTemplateLineWidth) {
  // Cannot be left to the base constructor, which knows nothing of the width controls. It also
  // needs the box sizers and the colour names the base has prepared.
  Build();
}

CColourPickerLineWidth::CColourPickerLineWidth(COrvaloUnekView* view, const ColourValue& line, const ColourValue& fill,
                                               bool startOnSwatches, bool fromSelection)
    : CColourPicker(view, nullptr, nullptr, nullptr, startOnSwatches, false, fromSelection, true, kTemplateLineWidth) {
  // The base was given no caller values, so the start colours are set here. DoModal then has
  // nowhere to write the results, and the caller reads them from the dialog.
  if (!fromSelection) SetStartColours(line, fill);
  Build();
}

void CColourPickerLineWidth::Build() {
  // Keeps OnLineWidthChanged quiet while the box is being filled, so opening the dialog does not
  // count as a change of width.
  m_bInitialising = true;
  auto* width = new wxBoxSizer(wxHORIZONTAL);
  width->Add(new wxStaticText(this, wxID_ANY, "Line &Width:"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
  m_pWidthEdit = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(60, -1)));
  m_pWidthEdit->SetToolTip("sets the line width for the object");
  m_pWidthSpin = new CNumSpinCtrl(this);
  m_pWidthSpin->SetBuddy(m_pWidthEdit);
  m_pWidthSpin->SetDecimalPlaces(1);
  m_pWidthSpin->m_bTrimTrailingZeros = 0;
  // From 0 to 100 points in steps of 1, shown with one decimal.
  m_pWidthSpin->SetRangeAndDelta(0, 100, 1);
  width->Add(m_pWidthEdit, 0, wxALIGN_CENTRE_VERTICAL);
  width->Add(m_pWidthSpin, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
  width->Add(new wxStaticText(this, wxID_ANY, "points"), 0, wxALIGN_CENTRE_VERTICAL);
  m_pSpaceNames = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(m_lineName + " / " + m_fillName));
  ExtraRows()->Add(width, 0, wxBOTTOM, FromDIP(6));
  ExtraRows()->Add(m_pSpaceNames, 0, wxBOTTOM, FromDIP(6));
  auto* changeAll = new wxButton(this, wxID_ANY, "Change &All...");
  changeAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeAll(); });
  // Inserted before the stretching spacer, so it stands at the left while OK and Help stay at the
  // right.
  ButtonRow()->Insert(0, changeAll, 0);
  m_pWidthEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnLineWidthChanged(m_pWidthEdit->GetValue()); });
  SetLineWidth(m_fLineWidth);
  Refit();
  ApplyVisualManagerStyle();
  m_bInitialising = false;
}

void CColourPickerLineWidth::SetLineWidth(float width) {
  // The former state is put back at the end instead of false, because Build calls this while it is
  // still initialising.
  const bool was = m_bInitialising;
  m_bInitialising = true;
  CColourPicker::SetLineWidth(width);
  // A mixed width (-1) leaves the box empty until a width is typed.
  if (width != -1 && width >= 0) m_pWidthSpin->SetPos(width);
  else m_pWidthEdit->ChangeValue(wxEmptyString);
  m_bInitialising = was;
}

// Typing a width for an object without a line colour brings up the notice, and the width is still
// taken. An empty box is accepted and leaves m_fLineWidth at its last value.
void CColourPickerLineWidth::OnLineWidthChanged(const wxString& text) {
  if (m_bInitialising) return;
  if (GetLineValue().kind == COLOUR_KIND_NONE) ShowLineWidthTaskDialog(this);
  if (text.empty()) return;
  const std::u16string units = IstrFromWxString(text);
  if (istrIsNumberLabel(reinterpret_cast<const ichar*>(units.c_str()))) {
    double width = 0;
    // The number is tried with a decimal point first and then with the separator of the user's
    // locale.
    if (text.ToCDouble(&width) || text.ToDouble(&width)) {
      m_fLineWidth = float(width);
      m_bWidthChanged = true;
      return;
    }
  }
  ShowMessageUtf8("Please insert a numeric character in the 'line width' text box");
  dvkErrorClear();
  m_bInitialising = true;
  m_pWidthEdit->ChangeValue(wxEmptyString);
  m_bInitialising = false;
}

void CColourPickerLineWidth::ChooseLineWidth(float width) {
  // Written this way round so that NaN is refused together with the negative widths, -1 for mixed
  // among them.
  if (!(width >= 0)) return;
  // m_bInitialising is not raised, unlike in SetLineWidth, so a text event that follows is handled
  // as typing and marks the width as changed.
  m_pWidthSpin->SetPos(width);
}

// Takes the same check as OK and withdraws the flag when that refuses, so a later plain OK is not
// taken for a change of all. If the dialog is not running modally, only the flag is left for the
// caller to read.
void CColourPickerLineWidth::OnChangeAll() {
  m_bChangeAll = true;
  if (!OnOkButton()) {
    m_bChangeAll = false;
    return;
  }
  if (IsModal()) EndModal(wxID_OK);
}
