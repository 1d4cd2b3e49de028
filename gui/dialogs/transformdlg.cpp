// The transform palette.
#include "gui/dialogs/transformdlg.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/dialogs/textspacingdlg.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"

namespace {

// Handed to ToolPaletteDialog as positionName. It is separate from kName, the window name by which
// Find looks the palette up.
constexpr const char* kPositionName = "TransformDialog";
constexpr const char* kScales[] = {"25%", "50%", "75%", "90%", "100%", "110%", "125%", "150%", "175%", "200%"};
// The handlers read the chosen text, not its index, so entries can be added or reordered as long
// as each starts with its number. The degree sign makes these UTF-8 strings, which the constructor
// converts with FromUTF8.
constexpr const char* kRotations[] = {"-180°", "-150°", "-120°", "-90°", "-60°", "-45°", "-30°", "0°",
                                      "30°",   "45°",   "60°",   "90°",  "120°", "150°", "180°"};
constexpr const char* kSkews[] = {"-60°", "-45°", "-30°", "-20°", "-10°", "0°", "10°", "20°", "30°", "45°", "60°"};
// Reference points that stay put while one axis scales: the middle of the left edge, of the
// bottom edge, and for both axes the bottom-left corner.
constexpr int kLeftMiddle = 4, kBottomMiddle = 8, kBottomLeft = 7;

// Points need no lookup, and a code without a PageUnit also counts as points, so callers get a
// factor of 1 rather than a null unit.
double pointsPer(int unitCode) {
  const PageUnit* unit = unitCode == UNIT_POINTS ? nullptr : GetPageUnit(unitCode);
  return unit ? unit->pointsPerUnit : 1.0;
}

// The preference counts from 0 and the unit codes from 1, so a stored 0 becomes 1, inches.
int rulerUnitCode() { return appPrefsGetUnits(GetAppPrefs(), 0) + 1; }

wxString degrees(long value) { return wxString::Format("%ld", value) + wxString::FromUTF8("\xC2\xB0"); }

// The whole number at the start of a text, as integer conversion reads it.
long leadingWhole(const wxString& text) {
  // strtol stops at the first character that is not part of the number, so "-45°" gives -45, and a
  // text without a leading number gives 0.
  const std::string s = text.utf8_string();
  return std::strtol(s.c_str(), nullptr, 10);
}

}  // namespace

// ---- Rules

wxString FormatTransformLength(double points, int unitCode) {
  const char* suffix = " pts";
  switch (unitCode) {
    case UNIT_INCHES: suffix = " in"; break;
    case UNIT_CENTIMETRES: suffix = " cm"; break;
    case UNIT_MILLIMETRES: suffix = " mm"; break;
    case UNIT_PICAS: suffix = " picas"; break;
    default: break;
  }
  // FromCDouble writes a decimal point in every locale, which ReadLeadingNumber can read back; the
  // suffix after the number is ignored there. 72 points in inches show as "1.00 in".
  return wxString::FromCDouble(points / pointsPer(unitCode), 2) + suffix;
}

double TransformUnitsToPoints(double value, int unitCode) { return value * pointsPer(unitCode); }

// Starts at the centre and adds whole half-axes of the quadrilateral, so the result follows its
// rotation. For n = 7, column is -1 and row is -1: the centre minus the half-width vector minus
// the half-height vector, the bottom-left corner. An n outside 1 to 9 gives the centre.
ZPPoint QuadReferencePoint(const ZPQuad& quad, int n) {
  if (n < 1 || n > 9) n = 5;
  ZPPoint centre, right, top;
  dvkQuadCentre(&centre, &quad);
  dvkQuadRightMid(&right, &quad);
  dvkQuadTopMid(&top, &quad);
  // Column -1 left, 0 middle, 1 right; row 1 top, 0 middle, -1 bottom, along the own frame's axes.
  const float column = float((n - 1) % 3 - 1), row = float(1 - (n - 1) / 3);
  return ZPPoint{centre.x + column * (right.x - centre.x) + row * (top.x - centre.x),
                 centre.y + column * (right.y - centre.y) + row * (top.y - centre.y)};
}

// Integer division splits the button into a 3 by 3 grid. In a 30 x 30 button a click at (25, 5)
// has column 75 / 30 = 2 and row 15 / 30 = 0, so it hits point 3, the top right. The bounds test
// keeps the result within 1 to 9.
int OriginHit(int x, int y, int width, int height) {
  if (x < 0 || y < 0 || x >= width || y >= height || width < 3 || height < 3) return 0;
  return (y * 3 / height) * 3 + x * 3 / width + 1;
}

// Negative values need the ceil branch: -2.5 becomes ceil(-3.0) = -3, whereas floor(value + 0.5)
// would give -2.
long RoundHalfAway(double value) { return long(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5)); }

// The remainder keeps the sign of the typed angle: with modulus 360, 450 gives 90 and -450 gives
// -90. Rounding comes first, so 359.6 becomes 360 and then 0. The modulus must not be 0.
int TypedAngle(const wxString& text, int modulus) {
  return int(RoundHalfAway(ReadLeadingNumber(text)) % modulus);
}

// Turns an absolute percentage into a relative factor: "150%" over a current scale of 0.75 gives
// 150 / 75 = 2. Zero, negative or unreadable text gives 1, as does a current scale that is not
// positive, which also avoids dividing by zero.
double ScaleFieldFactor(const wxString& text, double current) {
  const double value = ReadLeadingNumber(text);
  return value > 0 && current > 0 ? value / (current * 100) : 1;
}

// A factor of 1.004 rounds to 100 and counts as no change; 1.01 gives 101 and counts.
bool ScaleFactorChanges(double factor) { return RoundHalfAway(factor * 100) != 100; }

// ---- The palette

TransformDlg* TransformDlg::Find(wxWindow* frame) {
  // The null test matters because FindWindowByName with a null parent searches all top-level
  // windows. The cast gives null for a window of that name but another type.
  return frame ? dynamic_cast<TransformDlg*>(wxWindow::FindWindowByName(kName, frame)) : nullptr;
}

// The frame owns the new palette as its child window, so callers must not delete it.
TransformDlg* TransformDlg::Get(wxWindow* frame) {
  if (TransformDlg* made = Find(frame)) return made;
  return frame ? new TransformDlg(frame) : nullptr;
}

TransformDlg::TransformDlg(wxWindow* frame)
    : ToolPaletteDialog(frame, "Transform", kName, kPositionName) {
  const int gap = FromDIP(6);
  const wxSize field(FromDIP(90), -1);
  auto* grid = new wxFlexGridSizer(4, gap, gap);
  const char* editLabels[] = {"X:", "Y:", "W:", "H:"};
  const char* comboLabels[] = {"Scale H:", "Scale V:", "Rotate:", "Skew:"};
  // Fields are created before their labels, edit and drop-down in turn. Creation order sets the
  // tab order, so Tab goes along each row: X, Scale H, Y, Scale V and so on.
  for (int i = 0; i < 4; i++) {
    m_pEdits[i] = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, field);
    wxArrayString entries;
    if (i < 2)
      for (const char* e : kScales) entries.Add(e);
    else if (i == 2)
      for (const char* e : kRotations) entries.Add(wxString::FromUTF8(e));
    else
      for (const char* e : kSkews) entries.Add(wxString::FromUTF8(e));
    // The style has no wxCB_READONLY, so text outside the list can be typed and the handlers must
    // cope with anything.
    m_pCombos[i] = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, field, entries, wxCB_DROPDOWN);
  }
  for (int i = 0; i < 4; i++) {
    grid->Add(new wxStaticText(this, wxID_ANY, editLabels[i]), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pEdits[i]);
    grid->Add(new wxStaticText(this, wxID_ANY, comboLabels[i]), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gap);
    grid->Add(m_pCombos[i]);
  }
  m_btnOrigin = new COriginButton(this, m_nOrigin);
  m_btnLock = new wxToggleButton(this, wxID_ANY, "Lock");
  m_btnLock->SetToolTip("Keep proportions");
  m_btnLock->SetValue(m_bKeepProportions != 0);
  auto* help = new wxBitmapButton(this, wxID_HELP, wxArtProvider::GetBitmapBundle(wxART_QUESTION, wxART_BUTTON));
  auto* side = new wxBoxSizer(wxVERTICAL);
  side->Add(m_btnOrigin, 0, wxBOTTOM, gap);
  side->Add(m_btnLock, 0, wxBOTTOM, gap);
  side->Add(help);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(side, 0, wxALL, 2 * gap);
  row->Add(grid, 0, wxTOP | wxRIGHT | wxBOTTOM, 2 * gap);
  SetSizerAndFit(row);
  ApplyVisualManagerStyle();
  FixComboBoxCodePage(this);

  // All four edits share one handler, which finds out itself what changed. Skip lets the control
  // do its own focus handling; without it the native text control can misbehave.
  for (wxTextCtrl* edit : m_pEdits)
    edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      OnPositionOrSizeDone();
      e.Skip();
    });
  // Each drop-down acts when the focus leaves it and when an entry is chosen.
  const std::function<void(bool)> handlers[4] = {[this](bool) { OnHorizontalScale(); },
                                                 [this](bool) { OnVerticalScale(); },
                                                 [this](bool chosen) { OnRotation(chosen); },
                                                 [this](bool chosen) { OnSkew(chosen); }};
  for (int i = 0; i < 4; i++) {
    // Captured by value below, because the handlers array is gone when the constructor returns
    // while the bindings live on.
    const std::function<void(bool)> handler = handlers[i];
    m_pCombos[i]->Bind(wxEVT_KILL_FOCUS, [handler](wxFocusEvent& e) {
      handler(false);
      e.Skip();
    });
    m_pCombos[i]->Bind(wxEVT_COMBOBOX, [handler](wxCommandEvent&) { handler(true); });
  }
  // GetLastClick is in the button's own coordinates and is converted to the screen coordinates
  // passed to SelectAtPoint.
  m_btnOrigin->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The square under the click; a click between squares keeps the origin.
    if (const int hit = m_btnOrigin->SelectAtPoint(m_btnOrigin->ClientToScreen(m_btnOrigin->GetLastClick())))
      OnOriginChosen(hit);
  });
  m_btnLock->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { OnKeepProportions(); });
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("Transformations"); });
  Hide();
}

void TransformDlg::OnActivated() {
  // Coming back to the palette shows the selection as it is now.
  if (m_bReady) RefreshFrom(ActiveView());
}

// The gate of every handler that changes the selection. While m_bReady is 0 it gives null, so
// focus events that arrive while fields are being filled or a change is under way cannot start
// another change.
COrvaloUnekView* TransformDlg::ActingView() const {
  COrvaloUnekView* view = m_bReady ? ActiveView() : nullptr;
  UnekSelectObj* tool = view ? view->FindSelectObj() : nullptr;
  return tool && view->ObjectToolHasSelection() && tool->GetSelectedCount() > 0 && view->GetCurPageNum() >= 0 ? view
                                                                                                      : nullptr;
}

// m_bReady stays 0 until the fields are filled, so an activation caused by showing the window does
// nothing. UpdateFromSelection puts back the value it found, here 0, so it must be set to 1 last.
void TransformDlg::ShowFor(COrvaloUnekView* view) {
  m_bReady = 0;
  ShowPalette(320);
  m_nUnits = rulerUnitCode();
  UpdateFromSelection(view, view ? view->FindSelectObj() : nullptr);
  m_bReady = 1;
}

void TransformDlg::RefreshFrom(COrvaloUnekView* view) { UpdateFromSelection(view, view ? view->FindSelectObj() : nullptr); }

// Refreshes m_quadSel, which goes stale whenever the selection moves or changes shape. The page
// number is required by the call but not used.
bool TransformDlg::TakeQuad(COrvaloUnekView* view) {
  UnekSelectObj* tool = view ? view->FindSelectObj() : nullptr;
  int32_t page = -1;
  return tool && tool->GetSelectionQuad(&m_quadSel, &page);
}

// The Y field counts down from this height, so ShowPosition and OnPositionOrSizeDone must both use
// it. Without a page it is 0.
float TransformDlg::CropTop(COrvaloUnekView* view) const {
  UnekSelectObj* tool = view ? view->FindSelectObj() : nullptr;
  ZPPage* page = tool && view->GetPdfDoc() ? zpDocGetPage(view->GetPdfDoc(), tool->GetSelectionPage()) : nullptr;
  if (!page) return 0;
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  DVKQuadSpace space{};
  zpPageGetQuadSpace(page, &space);
  // The crop box and the quad space are already in locals, so the page can be released before the
  // mapping.
  zpPageRelease(page);
  dvkQuadSpaceMapRect(&space, &crop);
  // Mapping to the shown page can swap the rectangle's top and bottom, so the larger one is taken.
  return std::max(crop.top, crop.bottom);
}

void TransformDlg::UpdateFromSelection(COrvaloUnekView* view, UnekSelectObj* tool) {
  // The old value is restored on both ways out. Handlers call this with m_bReady at 0 and rely on
  // it staying 0 until they finish.
  const int ready = m_bReady;
  m_bReady = 0;
  const bool has = view && tool && view->ObjectToolHasSelection() && tool->GetSelectedCount() > 0 &&
                   view->GetCurPageNum() >= 0;
  // Disabling a field that has the focus can send a focus event; with m_bReady at 0 its handler
  // ignores it.
  for (wxTextCtrl* edit : m_pEdits) edit->Enable(has);
  for (wxComboBox* combo : m_pCombos) combo->Enable(has);
  if (!has || !TakeQuad(view)) {
    for (wxTextCtrl* edit : m_pEdits) edit->ChangeValue("");
    for (wxComboBox* combo : m_pCombos) combo->ChangeValue("");
    m_bReady = ready;
    return;
  }
  m_nUnits = rulerUnitCode();
  ShowPosition(view);
  float width = 0, height = 0;
  dvkQuadGetSize(&m_quadSel, &width, &height);
  m_pEdits[2]->ChangeValue(FormatTransformLength(width, m_nUnits));
  m_pEdits[3]->ChangeValue(FormatTransformLength(height, m_nUnits));
  float sx = 1, sy = 1;
  zpSelectGetCommonScale(tool->GetSelection(), tool->GetSelectionPage(), &sx, &sy);
  m_pCombos[0]->ChangeValue(wxString::Format("%ld%%", RoundHalfAway(sx * 100.0)));
  m_pCombos[1]->ChangeValue(wxString::Format("%ld%%", RoundHalfAway(sy * 100.0)));
  m_pCombos[2]->ChangeValue(degrees(RoundHalfAway(zpSelectGetRotation(tool->GetSelection()))));
  m_pCombos[3]->ChangeValue(degrees(RoundHalfAway(zpSelectGetSkew(tool->GetSelection()))));
  m_bReady = ready;
}

// m_ptOrigin keeps the exact point, while the fields show two decimals; OnPositionOrSizeDone
// compares typed values with it. Page heights grow upwards and Y downwards: with a top of 792, a
// point at 700 shows as 92 points.
void TransformDlg::ShowPosition(COrvaloUnekView* view) {
  m_ptOrigin = QuadReferencePoint(m_quadSel, m_nOrigin);
  const float top = CropTop(view);
  m_pEdits[0]->ChangeValue(FormatTransformLength(m_ptOrigin.x, m_nUnits));
  m_pEdits[1]->ChangeValue(FormatTransformLength(top - m_ptOrigin.y, m_nUnits));
}

// Moves nothing on the page: only the point that X and Y describe changes, and with it the fixed
// point of later width and height edits. Without a selection the choice is just kept for the next
// fill.
void TransformDlg::OnOriginChosen(int origin) {
  if (origin < 1 || origin > 9 || origin == m_nOrigin) return;
  m_nOrigin = origin;
  m_btnOrigin->SetOrigin(origin);
  if (m_pEdits[0]->IsEnabled()) ShowPosition(ActiveView());
}

// The flag leads and the button follows, so both agree even when this is called without a click.
// SetValue sends no toggle event, so it does not call back here.
void TransformDlg::OnKeepProportions() {
  m_bKeepProportions = m_bKeepProportions ? 0 : 1;
  m_btnLock->SetValue(m_bKeepProportions != 0);
}

void TransformDlg::ScaleAbout(COrvaloUnekView* view, double sx, double sy, int fixedPoint) {
  // The view scales about the selection's centre; a move then puts the fixed point back, and the
  // two are one undo step. The fixed point is taken from the selection as it is now (an undo may
  // have changed it since the fields were filled).
  TakeQuad(view);
  // Must be taken before scaling, since TakeQuad overwrites m_quadSel afterwards. For example, a
  // box from x = 0 to 100 doubled about its centre spans -50 to 150; its left middle went from 0
  // to -50, so a move by 50 gives 0 to 200.
  const ZPPoint before = QuadReferencePoint(m_quadSel, fixedPoint);
  ZPSelect* undo = zpDocGetSelect(view->GetPdfDoc());
  // Each begin mark needs its end mark, so no path between the two may return early, not even when
  // scaling fails.
  zpSelectUndoBeginMark(undo, "scale", view->GetMouseMode());
  int rc = view->ScaleSelection(float(sx), float(sy));
  if (rc) ShowLastError();
  if (!rc && TakeQuad(view)) {
    const ZPPoint after = QuadReferencePoint(m_quadSel, fixedPoint);
    if (std::fabs(after.x - before.x) > 0.001f || std::fabs(after.y - before.y) > 0.001f)
      view->MoveSelectionBy(before.x - after.x, before.y - after.y);
  }
  zpSelectUndoEndMark(undo);
  // Leaves m_quadSel matching the final place for the code that runs next.
  TakeQuad(view);
}

void TransformDlg::OnPositionOrSizeDone() {
  COrvaloUnekView* view = ActingView();
  if (!view) return;
  m_bReady = 0;
  // All four are read first: a move refreshes the fields from the selection.
  double typed[4];
  // Uses the unit the fields were filled in, not the current preference, which may have changed
  // since.
  for (int i = 0; i < 4; i++) typed[i] = TransformUnitsToPoints(ReadLeadingNumber(m_pEdits[i]->GetValue()), m_nUnits);
  // Turns Y back into a page height: with a top of 792, a typed 92 points gives 700.
  const double x = typed[0], y = CropTop(view) - typed[1], width = typed[2], height = typed[3];
  // Compared in whole points, because the two-decimal text rarely equals the exact position and
  // merely leaving a field should not move anything. Over an origin at 100, 100.4 is ignored and
  // 101 moves by 1.
  if (RoundHalfAway(x) != RoundHalfAway(m_ptOrigin.x) || RoundHalfAway(y) != RoundHalfAway(m_ptOrigin.y)) {
    view->MoveSelectionBy(float(x - m_ptOrigin.x), float(y - m_ptOrigin.y));
    TakeQuad(view);
    m_ptOrigin = QuadReferencePoint(m_quadSel, m_nOrigin);
  }
  // Measured after any move, which leaves the size alone. Each axis gets its own factor from its
  // own field; the proportions lock acts in the two scale handlers, not here.
  float oldWidth = 0, oldHeight = 0;
  dvkQuadGetSize(&m_quadSel, &oldWidth, &oldHeight);
  // A size of nothing would flatten the objects: such a value is not applied.
  if ((RoundHalfAway(width) != RoundHalfAway(oldWidth) || RoundHalfAway(height) != RoundHalfAway(oldHeight)) &&
      width > 0 && height > 0 && oldWidth > 0 && oldHeight > 0)
    ScaleAbout(view, width / oldWidth, height / oldHeight, m_nOrigin);
  // Replaces the typed text with the real geometry, which also puts back the old value where an
  // entry was not applied.
  RefreshFrom(view);
  m_bReady = 1;
}

void TransformDlg::OnHorizontalScale() {
  COrvaloUnekView* view = ActingView();
  if (!view) return;
  UnekSelectObj* tool = view->FindSelectObj();
  float sx = 1, sy = 1;
  zpSelectGetCommonScale(tool->GetSelection(), tool->GetSelectionPage(), &sx, &sy);
  const wxString text = m_pCombos[0]->GetValue();
  const double fx = ScaleFieldFactor(text, sx);
  // With the lock on, both axes aim at the same percentage, each from its own current scale.
  // "150%" with sx = 1 and sy = 0.5 gives factors 1.5 and 3, so both end at 150%.
  const double fy = m_bKeepProportions ? ScaleFieldFactor(text, sy) : 1;
  m_bReady = 0;
  const bool x = ScaleFactorChanges(fx), y = ScaleFactorChanges(fy);
  // An axis whose factor rounds to no change gets exactly 1. Width alone grows from the left edge,
  // height alone from the bottom edge, both from the bottom-left corner.
  if (x || y) ScaleAbout(view, x ? fx : 1, y ? fy : 1, x && y ? kBottomLeft : x ? kLeftMiddle : kBottomMiddle);
  RefreshFrom(view);
  m_bReady = 1;
}

// The mirror of OnHorizontalScale: the vertical field leads, and the horizontal axis follows only
// with the lock on.
void TransformDlg::OnVerticalScale() {
  COrvaloUnekView* view = ActingView();
  if (!view) return;
  UnekSelectObj* tool = view->FindSelectObj();
  float sx = 1, sy = 1;
  zpSelectGetCommonScale(tool->GetSelection(), tool->GetSelectionPage(), &sx, &sy);
  const wxString text = m_pCombos[1]->GetValue();
  const double fy = ScaleFieldFactor(text, sy);
  const double fx = m_bKeepProportions ? ScaleFieldFactor(text, sx) : 1;
  m_bReady = 0;
  const bool x = ScaleFactorChanges(fx), y = ScaleFactorChanges(fy);
  if (x || y) ScaleAbout(view, x ? fx : 1, y ? fy : 1, x && y ? kBottomLeft : x ? kLeftMiddle : kBottomMiddle);
  RefreshFrom(view);
  m_bReady = 1;
}

void TransformDlg::OnRotation(bool chosen) {
  COrvaloUnekView* view = ActingView();
  if (!view) return;
  const wxString text = m_pCombos[2]->GetValue();
  // List entries are whole degrees and are read as integers; typed text is rounded, so "44.6"
  // gives 45.
  const long value = chosen ? leadingWhole(text) % 360 : TypedAngle(text, 360);
  const long current = RoundHalfAway(dvkQuadAngle(&m_quadSel));
  m_bReady = 0;
  // RotateSelection takes a turn, not a target: 30 typed over a current 10 rotates by 20.
  if (value != current && view->RotateSelection(double(value - current)) != 0) ShowLastError();
  RefreshFrom(view);
  m_bReady = 1;
}

void TransformDlg::OnSkew(bool chosen) {
  COrvaloUnekView* view = ActingView();
  if (!view) return;
  UnekSelectObj* tool = view->FindSelectObj();
  const wxString text = m_pCombos[3]->GetValue();
  // Skew wraps at 180 rather than 360, so a typed 190 becomes 10.
  const long value = chosen ? leadingWhole(text) % 180 : TypedAngle(text, 180);
  const long current = RoundHalfAway(zpSelectGetSkew(tool->GetSelection()));
  m_bReady = 0;
  // SkewSelection shows its own failure.
  if (value != current) view->SkewSelection(double(value));
  RefreshFrom(view);
  m_bReady = 1;
}
