// The opacity, rotate and scale dialogs of the object selection.
#include "gui/annots/objtransformdlgs.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <system_error>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include "document/zpdocapi.h"
#include "edit/zpselect.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

const char* const kInsertNumberMessage = "Please insert a number in the text box";

// Turns a typed number into a double. Spaces at both ends are dropped, and all that remains must
// be one finite number, so "12.5" gives 12.5, while "12abc", "inf" and an empty text are refused.
// On refusal *value keeps what it held; value may be null when only the check is wanted.
bool ParseDialogNumber(const wxString& text, double* value) {
  const std::string s = wxString(text).Trim(true).Trim(false).utf8_string();
  if (s.empty()) return false;
  const char* begin = s.c_str();
  // from_chars takes no leading plus.
  if (*begin == '+') begin++;
  double v = 0;
  // from_chars ignores the locale, so the decimal sign is a point everywhere.
  const auto [end, error] = std::from_chars(begin, s.c_str() + s.size(), v);
  // Comparing end with the end of the string refuses trailing characters, since from_chars stops
  // quietly at the first one it can't use. It also reads "inf" and "nan", hence the test for a
  // finite result.
  if (error != std::errc() || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  if (value) *value = v;
  return true;
}

// Reads the leading digits and stops at the first other character, so a half-typed text still has
// a value: "45%" gives 45 and "" gives 0. The result is in 0..100.
int OpacityPercentOfText(const wxString& text) {
  long value = 0;
  for (wxUniChar c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + long(c.GetValue() - '0');
    // Leaving here caps the value and also keeps a long run of digits from overflowing: "250" goes
    // 2, 25, 250 and returns 100.
    if (value > 100) return 100;
  }
  return int(value);
}

// A checked radio (1 to 3) wins and the text is not even read; with 0 or any other number the
// typed angle counts. False comes only from a text that is not a number.
bool RotateDialogAngle(int radio, const wxString& text, double* degrees) {
  // In the order of the radio buttons: clockwise, anti-clockwise, half turn. Positive angles
  // therefore turn anti-clockwise.
  static const double kRadioAngles[] = {-90, 90, 180};
  if (radio >= 1 && radio <= 3) {
    *degrees = kRadioAngles[radio - 1];
    return true;
  }
  return ParseDialogNumber(text, degrees);
}

// Changes percentages to factors, so "150" gives 1.5. In uniform mode only the text both is read
// and its factor serves both directions. On failure *bad tells which text was refused: 0 uniform,
// 1 horizontal, 2 vertical; on success it is left alone. When the vertical text fails, *sx has
// already been written, so callers must not use the factors after false.
bool ScaleDialogFactors(bool uniform, const wxString& both, const wxString& horizontal, const wxString& vertical,
                        double* sx, double* sy, int* bad) {
  auto factor = [](const wxString& text, double* out) {
    double percent = 0;
    // Zero and negative percentages are refused along with texts that are not numbers.
    if (!ParseDialogNumber(text, &percent) || !(percent > 0)) return false;
    *out = percent / 100;
    return true;
  };
  if (uniform) {
    if (!factor(both, sx)) return *bad = 0, false;
    *sy = *sx;
    return true;
  }
  if (!factor(horizontal, sx)) return *bad = 1, false;
  if (!factor(vertical, sy)) return *bad = 2, false;
  return true;
}

namespace {

constexpr int kOpacityEdit = 4130, kOpacitySlider = 4131;
constexpr int kAngleEdit = 1190, kClockwise = 1480, kAntiClockwise = 1486, kHalfTurn = 1490, kCopyButton = 1448;
constexpr int kUniformRadio = 1481, kUniformEdit = 1453, kNonUniformRadio = 1450, kHorizontalEdit = 1192,
              kVerticalEdit = 1193, kScaleLineWidth = 1654;
constexpr int kOpacityHelp = 3153, kScaleHelp = 686;

// Records the error, tells the user, then selects the whole text of the refused edit so that
// typing replaces it. The focus is set after the message, which would otherwise take it away.
void refuseNumber(wxTextCtrl* edit) {
  DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Not a number");
  AfxMessageBox(kInsertNumberMessage);
  if (edit) {
    edit->SetFocus();
    edit->SelectAll();
  }
}

// With digitsOnly the validator filters out signs and decimal points as they are typed. The text
// can still be empty or "0", so the value has to be checked when it is read. The parent window
// owns the edit.
wxTextCtrl* numberEdit(wxWindow* parent, int id, const wxString& value, bool digitsOnly) {
  auto* edit = new wxTextCtrl(parent, id, value, wxDefaultPosition, wxSize(parent->FromDIP(80), -1), wxTE_RIGHT);
  if (digitsOnly) edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
  return edit;
}

// OK and Cancel, and Copy when asked, and "&Help" (id helpId) opening helpTopic when given; the
// buttons end the dialog through the handlers bound here.
wxSizer* buttonRow(CBCGPDialogStyled* dialog, bool copy, int helpId = 0, const char* helpTopic = nullptr) {
  // The row belongs to the caller until it is added to a sizer. Help stands at the left, and the
  // stretch spacer pushes the other buttons to the right.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  if (helpTopic) {
    auto* help = new wxButton(dialog, helpId, "&Help");
    row->Add(help, 0, wxRIGHT, dialog->FromDIP(6));
    BindHelpTopic(dialog, help, helpTopic);
  }
  row->AddStretchSpacer();
  if (copy) row->Add(new wxButton(dialog, kCopyButton, "Copy"), 0, wxRIGHT, dialog->FromDIP(6));
  row->Add(new wxButton(dialog, wxID_OK, "OK"), 0, wxRIGHT, dialog->FromDIP(6));
  row->Add(new wxButton(dialog, wxID_CANCEL, "Cancel"));
  return row;
}

// Binds OK (ended, then apply; the dialog ends when apply succeeds) and Cancel (ended, the window's
// place kept under name), then centres the dialog and puts it where it was last.
void bindEndButtons(CBCGPDialogStyled* dialog, const char* name, bool* ended, std::function<bool()> apply) {
  // The handlers keep the pointers dialog, ended and name, so ended must live as long as the
  // dialog (the callers pass its own member) and name must be a lasting string (they pass
  // literals). The flag is set before apply runs, which tells DoModal that a button has already
  // dealt with the answer. The position is not saved here for OK because each dialog's Apply does
  // it.
  dialog->Bind(wxEVT_BUTTON, [dialog, ended, apply](wxCommandEvent&) {
    *ended = true;
    if (apply()) dialog->EndModal(wxID_OK);
  }, wxID_OK);
  dialog->Bind(wxEVT_BUTTON, [dialog, ended, name](wxCommandEvent&) {
    *ended = true;
    SaveWindowPosition(name, dialog);
    dialog->EndModal(wxID_CANCEL);
  }, wxID_CANCEL);
  // Centring comes first so that the restored position has the last word.
  dialog->CentreOnParent();
  RestoreDialogPosition(name, dialog);
}

// The undo group of the dialogs' Copy: the copy and its transformation undo as one.
class CopyGroup {
 public:
  // Without a view, or when the group can't be opened, m_select is null and the destructor then
  // ends nothing: an end mark is set only for a group that was begun.
  explicit CopyGroup(COrvaloUnekView* view) : m_select(view ? zpDocGetSelect(view->GetPdfDoc()) : nullptr) {
    if (m_select && zpSelectUndoBegin(m_select, zpGStrTr("copy and rotate")) != 0) m_select = nullptr;
  }
  // Being a destructor, this closes the group on whichever path the caller leaves. It can't report
  // a failure, so the error is cleared.
  ~CopyGroup() {
    if (m_select && zpSelectUndoEndMark(m_select) != 0) dvkErrorClear();
  }

 private:
  ZPSelect* m_select;
};

}  // namespace

// ---- Opacity -----------------------------------------------------------------------------------

COpacityDialog::COpacityDialog(wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "Opacity") {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pEdit = numberEdit(this, kOpacityEdit, "100", true);
  row->Add(m_pEdit, 0, wxALIGN_CENTRE_VERTICAL);
  row->Add(new wxStaticText(this, wxID_ANY, "%"), 0, wxLEFT | wxALIGN_CENTRE_VERTICAL, FromDIP(4));
  column->Add(row, 0, wxALL, gap);
  // The slider's range matches what OpacityPercentOfText can return, so one number serves both
  // controls.
  m_pSlider = new wxSlider(this, kOpacitySlider, 100, 0, 100, wxDefaultPosition, wxSize(FromDIP(240), -1),
                           wxSL_HORIZONTAL | wxSL_AUTOTICKS);
  column->Add(m_pSlider, 0, wxLEFT | wxRIGHT | wxEXPAND, gap);
  auto* ends = new wxBoxSizer(wxHORIZONTAL);
  ends->Add(new wxStaticText(this, wxID_ANY, "Invisible"));
  ends->AddStretchSpacer();
  ends->Add(new wxStaticText(this, wxID_ANY, "Solid"));
  column->Add(ends, 0, wxLEFT | wxRIGHT | wxEXPAND, gap);
  column->Add(buttonRow(this, false, kOpacityHelp, "Opacity"), 0, wxALL | wxEXPAND, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  // The edit and the slider mirror each other through m_nValue, the percentage that Apply uses.
  // m_bSyncing is true while one handler updates the other control, so that an event raised by the
  // update is ignored and doesn't loop back.
  m_pEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEditChanged(); });
  m_pSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnSliderMoved(); });
  bindEndButtons(this, "COpacityDialog", &m_bEnded, [this] { return Apply(); });
}

void COpacityDialog::SetContext(COrvaloUnekView* view, wxWindow* frame) {
  m_pView = view;
  m_pFrame = frame;
  // Without a selection the dialog stays as it was made.
  if (!view || !view->ObjectToolHasSelection()) return;
  // The view gives the opacity as a fraction: 0.5 shows as 50. Rounding, not truncating, keeps a
  // float just below a whole percentage from losing one.
  m_nValue = int(std::lround(view->GetSelectionOpacity() * 100));
  m_bSyncing = true;
  m_pEdit->ChangeValue(wxString::Format("%d", m_nValue));
  m_pSlider->SetValue(m_nValue);
  m_bSyncing = false;
  m_pEdit->SelectAll();
  m_pEdit->SetFocus();
}

void COpacityDialog::OnEditChanged() {
  if (m_bSyncing) return;
  // An emptied edit counts as 0 and moves the slider there, but the edit stays empty so the user
  // can go on typing. Likewise "007" is left as typed while the value is 7.
  const wxString text = m_pEdit->GetValue().Left(100);
  m_nValue = OpacityPercentOfText(text);
  m_bSyncing = true;
  // A value above 100 shows as 100.
  if (m_nValue == 100 && text != "100") m_pEdit->ChangeValue("100");
  m_pSlider->SetValue(m_nValue);
  m_bSyncing = false;
}

// The slider's position is already in range, so it becomes the value directly and the edit
// follows.
void COpacityDialog::OnSliderMoved() {
  if (m_bSyncing) return;
  m_nValue = m_pSlider->GetValue();
  m_bSyncing = true;
  m_pEdit->ChangeValue(wxString::Format("%d", m_nValue));
  m_bSyncing = false;
}

// Hands the percentage to the view as a fraction, 45 as 0.45. It returns true in all cases: when
// the view reports an error, the error is cleared and the dialog still ends.
bool COpacityDialog::Apply() {
  if (m_pView) {
    wxBusyCursor busy;
    if (m_pView->SetSelectionOpacity(float(m_nValue) / 100.0f) != 0) dvkErrorClear();
  }
  SaveWindowPosition("COpacityDialog", this);
  return true;
}

// m_bEnded separates two ways of coming back. When a button handler ran, its work is done and the
// answer goes straight out; applying again would change the selection twice. The flag is reset
// first because the same dialog object can be run more than once.
int COpacityDialog::DoModal() {
  m_bEnded = false;
  const int answer = CBCGPDialogStyled::DoModal();
  // A test's hook answers for the shown dialog: its OK does the dialog's work here.
  if (m_bEnded || answer != IDOK) return answer;
  return Apply() ? IDOK : IDCANCEL;
}

// ---- Rotate ------------------------------------------------------------------------------------

CRotateObjectDialog::CRotateObjectDialog(wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "Rotate") {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "&Angle:"), 0, wxRIGHT | wxALIGN_CENTRE_VERTICAL, FromDIP(4));
  m_pAngle = numberEdit(this, kAngleEdit, "0", false);
  row->Add(m_pAngle, 0, wxALIGN_CENTRE_VERTICAL);
  row->Add(new wxStaticText(this, wxID_ANY, "degrees"), 0, wxLEFT | wxALIGN_CENTRE_VERTICAL, FromDIP(4));
  column->Add(row, 0, wxALL, gap);
  column->Add(new wxStaticText(this, wxID_ANY, "Rotate:"), 0, wxLEFT | wxRIGHT, gap);
  // Each button stands alone so that none need be checked while an angle is typed.
  static const char* const kTexts[] = {"&Clockwise 90", "&Anti-Clockwise 90", "1&80"};
  static const int kIds[] = {kClockwise, kAntiClockwise, kHalfTurn};
  for (int i = 0; i < 3; i++) {
    // wxRB_SINGLE takes the button out of any group, so wxWidgets doesn't clear the others when
    // one is chosen; CheckRadio does that.
    m_pRadio[i] = new wxRadioButton(this, kIds[i], kTexts[i], wxDefaultPosition, wxDefaultSize, wxRB_SINGLE);
    column->Add(m_pRadio[i], 0, wxLEFT | wxRIGHT | wxTOP, gap);
    m_pRadio[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { CheckRadio(i + 1); });
  }
  column->Add(buttonRow(this, true), 0, wxALL | wxEXPAND, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  // Going into the angle edit unchecks the radios, so the typed angle counts again. Skip lets the
  // control do its own focus handling, which it needs to work properly.
  m_pAngle->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    CheckRadio(0);
    e.Skip();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); }, kCopyButton);
  bindEndButtons(this, "CRotateObjectDialog", &m_bEnded, [this] { return Apply(); });
}

void CRotateObjectDialog::SetContext(COrvaloUnekView* view, wxWindow* frame) {
  m_pView = view;
  m_pFrame = frame;
  CheckRadio(0);
  m_pAngle->ChangeValue("0");
  m_pAngle->SelectAll();
  m_pAngle->SetFocus();
}

// Sole place that changes m_nRadio, which keeps the number and the three buttons in step. Anything
// outside 1..3 means none checked, so that the typed angle is used.
void CRotateObjectDialog::CheckRadio(int which) {
  m_nRadio = which >= 1 && which <= 3 ? which : 0;
  for (int i = 0; i < 3; i++) m_pRadio[i]->SetValue(i + 1 == m_nRadio);
}

int CRotateObjectDialog::GetCheckedRadio() const { return m_nRadio; }

// False leaves the dialog open with the angle selected for correction; this can happen only when
// no radio is checked. An error from the view is cleared and still counts as done.
bool CRotateObjectDialog::Apply() {
  double degrees = 0;
  if (!RotateDialogAngle(GetCheckedRadio(), m_pAngle->GetValue().Left(100), &degrees)) {
    refuseNumber(m_pAngle);
    return false;
  }
  if (m_pView) {
    wxBusyCursor busy;
    if (m_pView->RotateSelection(degrees) != 0) dvkErrorClear();
  }
  SaveWindowPosition("CRotateObjectDialog", this);
  return true;
}

void CRotateObjectDialog::OnCopy() {
  // The group must be open before the duplicate is made and stay open through Apply. It closes
  // when the function returns, so both steps fall into it.
  CopyGroup group(m_pView);
  if (m_pView && m_pView->DuplicateSelection() != 0) dvkErrorClear();
  m_bEnded = true;
  // EndModal is valid only while the dialog runs modally, hence the check.
  if (Apply() && IsModal()) EndModal(wxID_OK);
}

// As in the opacity dialog, Apply runs here only if OK was answered without the button handlers.
int CRotateObjectDialog::DoModal() {
  m_bEnded = false;
  const int answer = CBCGPDialogStyled::DoModal();
  if (m_bEnded || answer != IDOK) return answer;
  return Apply() ? IDOK : IDCANCEL;
}

// ---- Scale -------------------------------------------------------------------------------------

CScaleObjectDialog::CScaleObjectDialog(wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "Scale") {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(3, FromDIP(4), FromDIP(4));
  // Like the rotate dialog's radios these are single, so OnUniform and OnNonUniform set both
  // buttons themselves.
  m_pUniformRadio = new wxRadioButton(this, kUniformRadio, "&Uniform", wxDefaultPosition, wxDefaultSize, wxRB_SINGLE);
  m_pNonUniformRadio =
      new wxRadioButton(this, kNonUniformRadio, "&Non-Uniform", wxDefaultPosition, wxDefaultSize, wxRB_SINGLE);
  m_pUniform = numberEdit(this, kUniformEdit, "100", true);
  m_pHorizontal = numberEdit(this, kHorizontalEdit, "100", true);
  m_pVertical = numberEdit(this, kVerticalEdit, "100", true);
  static const char* const kLabels[] = {"&Scale:", "&Horizontal:", "&Vertical:"};
  wxTextCtrl* edits[] = {m_pUniform, m_pHorizontal, m_pVertical};
  column->Add(m_pUniformRadio, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  for (int i = 0; i < 3; i++) {
    // Labels are stored in pairs, the name at 2 * i and its "%" at 2 * i + 1. Indices 0 and 1 thus
    // belong to the uniform edit and 2 to 5 to the other two; the mode handlers rely on this
    // layout.
    m_pLabels[2 * i] = new wxStaticText(this, wxID_ANY, kLabels[i]);
    m_pLabels[2 * i + 1] = new wxStaticText(this, wxID_ANY, "%");
    grid->Add(m_pLabels[2 * i], 0, wxALIGN_CENTRE_VERTICAL);
    grid->Add(edits[i]);
    grid->Add(m_pLabels[2 * i + 1], 0, wxALIGN_CENTRE_VERTICAL);
    // After the uniform row the grid is closed and a new one begun, so that the second radio
    // stands between the two. The second grid, with the horizontal and vertical rows, is added
    // after the loop.
    if (i == 0) {
      column->Add(grid, 0, wxLEFT | wxRIGHT | wxTOP, gap);
      column->Add(m_pNonUniformRadio, 0, wxLEFT | wxRIGHT | wxTOP, gap);
      grid = new wxFlexGridSizer(3, FromDIP(4), FromDIP(4));
    }
  }
  column->Add(grid, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  m_pLineWidth = new wxCheckBox(this, kScaleLineWidth, "Scale line &width");
  column->Add(m_pLineWidth, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  column->Add(buttonRow(this, true, kScaleHelp, "Scaling"), 0, wxALL | wxEXPAND, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  m_pUniformRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnUniform(); });
  m_pNonUniformRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnNonUniform(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); }, kCopyButton);
  bindEndButtons(this, "CScaleObjectDialog", &m_bEnded, [this] { return Apply(); });
}

void CScaleObjectDialog::SetContext(COrvaloUnekView* view, wxWindow* frame) {
  m_pView = view;
  m_pFrame = frame;
  // Without a view or a selection tool nothing limits the choice, and the non-uniform radio stays
  // enabled.
  const UnekSelectObj* tool = view ? view->FindSelectObj() : nullptr;
  // A document that keeps the aspect ratio of scaled objects allows one factor only.
  m_pNonUniformRadio->Enable(!(tool && tool->KeepAspectRatio()));
  m_pLineWidth->SetValue(false);
  // Starts in uniform mode, the one that is available in either case. This also sets the enabled
  // state of the edits and the focus.
  OnUniform();
}

// m_bUniform decides which edits Apply reads; the radios and the enabled controls only show it, so
// they must change together.
void CScaleObjectDialog::OnUniform() {
  m_bUniform = true;
  m_pUniformRadio->SetValue(true);
  m_pNonUniformRadio->SetValue(false);
  m_pHorizontal->Enable(false);
  m_pVertical->Enable(false);
  for (int i = 2; i < 6; i++) m_pLabels[i]->Enable(false);
  m_pLabels[0]->Enable(true);
  m_pLabels[1]->Enable(true);
  m_pUniform->Enable(true);
  m_pUniform->SelectAll();
  m_pUniform->SetFocus();
}

// The mirror of OnUniform: the same controls must appear in both, or one would keep the state of
// the other mode.
void CScaleObjectDialog::OnNonUniform() {
  m_bUniform = false;
  m_pUniformRadio->SetValue(false);
  m_pNonUniformRadio->SetValue(true);
  m_pHorizontal->Enable(true);
  m_pVertical->Enable(true);
  for (int i = 2; i < 6; i++) m_pLabels[i]->Enable(true);
  m_pLabels[0]->Enable(false);
  m_pLabels[1]->Enable(false);
  m_pUniform->Enable(false);
  m_pHorizontal->SelectAll();
  m_pHorizontal->SetFocus();
}

bool CScaleObjectDialog::Apply() {
  // The engine's setting follows the box whatever comes next.
  zpSetScaleLineWidth(m_pLineWidth->GetValue() ? 1 : 0);
  double sx = 1, sy = 1;
  int bad = 0;
  // Only the edits of the current mode are read, so a bad text in a disabled edit doesn't stop the
  // scaling.
  if (!ScaleDialogFactors(m_bUniform, m_pUniform->GetValue(), m_pHorizontal->GetValue(),
                          m_pVertical->GetValue(), &sx, &sy, &bad)) {
    // bad picks the edit to return to, which is one of the enabled ones and can take the focus.
    refuseNumber(bad == 0 ? m_pUniform : bad == 1 ? m_pHorizontal : m_pVertical);
    return false;
  }
  if (m_pView) {
    wxBusyCursor busy;
    if (m_pView->ScaleSelection(float(sx), float(sy)) != 0) dvkErrorClear();
  }
  SaveWindowPosition("CScaleObjectDialog", this);
  return true;
}

// Works as the rotate dialog's copy does: duplicate first, then Apply, with the group open around
// both.
void CScaleObjectDialog::OnCopy() {
  CopyGroup group(m_pView);
  if (m_pView && m_pView->DuplicateSelection() != 0) dvkErrorClear();
  m_bEnded = true;
  if (Apply() && IsModal()) EndModal(wxID_OK);
}

// Follows the same m_bEnded rule as the other two dialogs, so a scale of 150% isn't applied twice
// and doesn't end up as 225%.
int CScaleObjectDialog::DoModal() {
  m_bEnded = false;
  const int answer = CBCGPDialogStyled::DoModal();
  if (m_bEnded || answer != IDOK) return answer;
  return Apply() ? IDOK : IDCANCEL;
}
