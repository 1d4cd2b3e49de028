// "Note Properties" of the shape and markup comments.
#include "gui/annots/noteshapedlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/notepopup.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"
#include "runtime/realnum.h"

namespace {

// Shows the properties of a shape or markup comment and applies what the user changed. The kind of
// comment decides the caption, the help topic and which controls are disabled. On OK the controls
// and the starting values are gathered into one plain record, a separate function turns that
// record into a plan of changes, and the plan is carried out step by step on the note. The same
// values then become the style for the next comment of that kind, and a real change marks the page
// and document as edited. Current colours are kept apart from the initial ones, so Cancel has
// nothing to undo.
wxString fromU16(const std::u16string& text) { return wxStringFromIstr(reinterpret_cast<const ichar*>(text.c_str())); }

// Clamping comes first, so an out-of-range component cannot overflow the byte. The fraction is
// dropped: 0.5 * 255 = 127.5 gives 127.
unsigned char byteOf(float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255); }
// What the note object takes: each component times 255, truncated.
int componentOf(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255); }

// Exact comparison works because an untouched colour is a bitwise copy of the initial one.
// Confirming the same shade in the chooser can still count as a change: 0.5 goes in as 127 and
// comes back as 127/255, about 0.498.
bool differs(const float a[3], const float b[3]) { return a[0] != b[0] || a[1] != b[1] || a[2] != b[2]; }

COLORREF refOf(const float rgb[3]) { return RGB(byteOf(rgb[0]), byteOf(rgb[1]), byteOf(rgb[2])); }

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------------

NoteShapeKindInfo NoteShapeKindInfoFor(uint8_t kind, bool hasFill, bool hasStroke) {
  NoteShapeKindInfo info;
  switch (kind) {
    case ZPANNOT_FREETEXT:
      info.caption = "Freetext Properties", info.helpTopic = "AnnotFreeText", info.disableTitle = true;
      break;
    case ZPANNOT_SQUARE: info.caption = "Square Properties", info.helpTopic = "AnnotSquare"; break;
    case ZPANNOT_INK: info.caption = "Pencil Properties", info.helpTopic = "AnnotScribble"; break;
    case ZPANNOT_CIRCLE: info.caption = "Circle Properties", info.helpTopic = "AnnotCircle"; break;
    case ZPANNOT_LINE:
      info.caption = "Line Properties", info.helpTopic = "AnnotLine";
      // A line without a fill gets neither the box nor the colour button, so a fill cannot be
      // added to it here.
      info.disableFillCheck = info.disableFillColour = !hasFill;
      break;
    case ZPANNOT_POLYGON: info.caption = "Polygon Properties", info.helpTopic = "AnnotPolygon"; break;
    case ZPANNOT_HIGHLIGHT:
    case ZPANNOT_STRIKEOUT:
      info.caption = kind == ZPANNOT_HIGHLIGHT ? "Highlight Properties" : "StrikeOut Properties";
      info.helpTopic = kind == ZPANNOT_HIGHLIGHT ? "TextHighlights" : "AnnotStrikeOut";
      info.disableTitle = true;
      info.disableFillColour = !hasFill;
      // The box is usable only when both fill and stroke exist, so the fill of a markup that has
      // no stroke cannot be switched off. Its colour stays editable through the separate flag
      // above.
      info.disableFillCheck = !hasFill || !hasStroke;
      info.disableLine = !hasStroke;
      break;
    default: break;
  }
  return info;
}

// Leading blanks are skipped and reading stops at the first non-digit: "75%" gives 75, while an
// empty text or "-5" gives 0. Above 100 the result is 100 and corrected is set, which tells the
// caller to rewrite the edit.
int NoteShapeOpacityFromText(const std::string& text, bool* corrected) {
  if (corrected) *corrected = false;
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
  long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; at++) {
    value = value * 10 + (text[at] - '0');
    // Stopping as soon as the value passes 100 keeps it at 1009 or less, so a long run of digits
    // cannot overflow.
    if (value > 100) break;
  }
  if (value > 100) {
    if (corrected) *corrected = true;
    return 100;
  }
  return static_cast<int>(value);
}

std::string NoteShapeWidthText(float width) {
  char text[32];
  dvkFixedToChars(text, sizeof text, width, 2);
  // Two decimals always, as "%.2f" writes them.
  std::string out = text;
  // Missing decimals are padded with zeros: "1.5" has one digit after the dot and gets one more,
  // "2" becomes "2.00". The min keeps the unsigned subtraction from wrapping if there are more
  // than two.
  const size_t dot = out.find('.');
  if (dot == std::string::npos) out += ".00";
  else out.append(2 - std::min<size_t>(2, out.size() - dot - 1), '0');
  return out;
}

float NoteShapeWidthFromText(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
  double value = 0;
  // from_chars expects a point as decimal separator whatever the user's locale, and stops at the
  // first character that does not fit, so "2.5 pts" reads as 2.5.
  const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  (void)end;
  // A text without a leading number sets an error code, and "inf" or "nan" parse but are not
  // finite; both cases give 0.
  if (ec != std::errc() || !std::isfinite(value)) return 0;
  return static_cast<float>(value);
}

int NoteShapeOpacityPercent(float opacity) {
  // This test must precede the rounding, since lround has no meaningful result for infinity or
  // NaN.
  if (!std::isfinite(opacity)) return 100;
  // Rounding matters because a float such as 0.29f lies just below 0.29: times 100 it would
  // truncate to 28, but it rounds to 29.
  return std::clamp(static_cast<int>(std::lround(opacity * 100.0)), 0, 100);
}

NoteShapePlan NoteShapePlanFor(const NoteShapeValues& v) {
  NoteShapePlan plan;
  // With the box left as it was, only a changed colour of an existing fill needs work. When the
  // box was toggled, setInterior covers both switching and colour, so recolourFill and setInterior
  // are never set together.
  if (v.filled == v.hasFill) {
    if (v.filled && differs(v.currentFill, v.initialFill)) {
      plan.recolourFill = true;
      // For these two kinds the stroke is given the new fill colour too.
      plan.strokeTakesFill = v.kind == ZPANNOT_HIGHLIGHT || v.kind == ZPANNOT_STRIKEOUT;
    }
  } else {
    plan.setInterior = true;
  }
  plan.recolourStroke = differs(v.currentStroke, v.initialStroke);
  plan.width = NoteShapeWidthFromText(v.widthText);
  // The edit shows two decimals: a change of half a thousandth counts, whatever the binary form of
  // the typed number.
  plan.setWidth = std::fabs(double(plan.width) - double(v.initialWidth)) >= 0.0005 - 1e-7;
  // Whole percentages are compared, so an opacity that was merely rounded for display does not
  // count as changed.
  plan.setOpacity = v.opacity != v.initialOpacity;
  plan.setTexts = v.title != v.subject || v.chosenAuthor != v.author;
  // The style is chosen by kind alone, whether or not anything changed. Kinds not listed, such as
  // strikeout and free text, keep the plan's default.
  switch (v.kind) {
    case ZPANNOT_SQUARE: plan.style = NOTESHAPE_STYLE_SQUARE; break;
    case ZPANNOT_INK: plan.style = NOTESHAPE_STYLE_SCRIBBLE; break;
    case ZPANNOT_CIRCLE: plan.style = NOTESHAPE_STYLE_ELLIPSE; break;
    case ZPANNOT_POLYGON: plan.style = NOTESHAPE_STYLE_POLYGON; break;
    case ZPANNOT_LINE: plan.style = NOTESHAPE_STYLE_LINE; break;
    case ZPANNOT_HIGHLIGHT: plan.style = NOTESHAPE_STYLE_HIGHLIGHT; break;
    default: break;
  }
  return plan;
}

// ---- The dialog -------------------------------------------------------------------------------------

NoteShapeDialog::NoteShapeDialog(int templateId, COrvaloUnekView* view, CAnnotNote* note, CNoteWnd* popup,
                                 const float fillColour[3], bool hasFill, const float strokeColour[3], bool hasStroke,
                                 uint8_t kind, float lineWidth)
    : CBCGPDialogStyled(view ? view->GetCanvas() : nullptr, wxID_ANY, "Note Properties"),
      m_nTemplate(templateId),
      m_pView(view),
      m_pNote(note),
      m_pPopup(popup),
      m_nKind(kind),
      m_pInitialFill(fillColour),
      m_pInitialStroke(strokeColour),
      m_bHasFill(hasFill),
      m_bHasStroke(hasStroke),
      m_fLineWidth(lineWidth) {
  // The current colours are copies the user may change. The initial ones are kept as pointers to
  // the caller's arrays and read again in GetValues, so those arrays must outlive the dialog's
  // use.
  std::copy(fillColour, fillColour + 3, m_currentFill);
  std::copy(strokeColour, strokeColour + 3, m_currentStroke);
  m_info = NoteShapeKindInfoFor(kind, hasFill, hasStroke);

  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* appearance = new wxStaticBoxSizer(new wxStaticBox(this, NOTESHAPEDLG_ID_APPEARANCE, "&Appearance"), wxVERTICAL);
  wxWindow* box = appearance->GetStaticBox();
  m_pFilled = new wxCheckBox(box, NOTESHAPEDLG_ID_FILLED, wxString());
  // Cells fill in the order they are added, three to a row: label, control, then extra. Adding or
  // removing a control shifts everything after it unless its row stays complete.
  auto* grid = new wxFlexGridSizer(3, gap / 2, gap);
  auto label = [&](int id, const char* text) {
    auto* l = new wxStaticText(box, id, text);
    grid->Add(l, 0, wxALIGN_CENTER_VERTICAL);
    return l;
  };
  auto colourButton = [&](int id) {
    auto* b = new CColourButton(box, id, FromDIP(wxSize(48, 26)));
    grid->Add(b, 0);
    return b;
  };
  m_pFillLabel = label(NOTESHAPEDLG_ID_FILL_LABEL, "&Fill colour:");
  m_pFillButton = colourButton(NOTESHAPEDLG_ID_FILL_COLOUR);
  grid->Add(m_pFilled, 0, wxALIGN_CENTER_VERTICAL);
  m_pLineLabel = label(NOTESHAPEDLG_ID_LINE_LABEL, "&Line colour:");
  m_pLineButton = colourButton(NOTESHAPEDLG_ID_LINE_COLOUR);
  // The line colour has no third control; the spacer fills its cell so that the width label starts
  // a new row.
  grid->AddSpacer(0);
  m_pWidthLabel = label(NOTESHAPEDLG_ID_WIDTH_LABEL, "Line &width:");
  m_pWidth = new wxTextCtrl(box, NOTESHAPEDLG_ID_WIDTH, wxString(), wxDefaultPosition, wxSize(FromDIP(64), -1));
  grid->Add(m_pWidth, 0);
  m_pPts = new wxStaticText(box, NOTESHAPEDLG_ID_PTS, "pts");
  grid->Add(m_pPts, 0, wxALIGN_CENTER_VERTICAL);
  label(NOTESHAPEDLG_ID_OPACITY_LABEL, "&Opacity:");
  m_pOpacity = new wxTextCtrl(box, NOTESHAPEDLG_ID_OPACITY, wxString(), wxDefaultPosition, wxSize(FromDIP(48), -1));
  grid->Add(m_pOpacity, 0);
  grid->Add(new wxStaticText(box, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL);
  appearance->Add(grid, 0, wxALL, gap);
  m_pSlider = new wxSlider(box, NOTESHAPEDLG_ID_OPACITY_SLIDER, 100, 0, 100, wxDefaultPosition,
                           wxSize(FromDIP(200), -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
  appearance->Add(m_pSlider, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, gap);
  column->Add(appearance, 0, wxALL | wxEXPAND, gap);

  m_pPropertiesBox = new wxStaticBoxSizer(new wxStaticBox(this, NOTESHAPEDLG_ID_PROPERTIES, "Properties"), wxVERTICAL);
  wxWindow* props = m_pPropertiesBox->GetStaticBox();
  auto* fields = new wxFlexGridSizer(2, gap / 2, gap);
  fields->AddGrowableCol(1);
  // Returns both controls because the title's label has to be disabled along with its edit; the
  // other two fields use only the edit.
  auto field = [&](int labelId, const char* text, int id, long style) {
    auto* l = new wxStaticText(props, labelId, text);
    fields->Add(l, 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(props, id, wxString(), wxDefaultPosition, wxSize(FromDIP(240), -1), style);
    fields->Add(edit, 1, wxEXPAND);
    return std::pair{l, edit};
  };
  std::tie(m_pTitleLabel, m_pTitle) = field(NOTESHAPEDLG_ID_TITLE_LABEL, "&Title:", NOTESHAPEDLG_ID_TITLE, 0);
  m_pAuthor = field(wxID_ANY, "A&uthor:", NOTESHAPEDLG_ID_AUTHOR, 0).second;
  m_pModified = field(wxID_ANY, "Mo&dified:", NOTESHAPEDLG_ID_MODIFIED, wxTE_READONLY).second;
  m_pPropertiesBox->Add(fields, 0, wxALL | wxEXPAND, gap);
  column->Add(m_pPropertiesBox, 0, wxLEFT | wxRIGHT | wxEXPAND, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, NOTESHAPEDLG_ID_HELP, "&Help"), 0);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxRIGHT, gap);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  column->Add(buttons, 0, wxALL | wxEXPAND, gap);
  SetSizer(column);

  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnFillCheck(); }, NOTESHAPEDLG_ID_FILLED);
  Bind(wxEVT_BUTTON, &NoteShapeDialog::OnFillColour, this, NOTESHAPEDLG_ID_FILL_COLOUR);
  Bind(wxEVT_BUTTON, &NoteShapeDialog::OnLineColour, this, NOTESHAPEDLG_ID_LINE_COLOUR);
  // OnOpacityText and OnOpacitySlider update each other's control. They do not loop, because
  // ChangeValue sends no text event and setting a slider from code sends no slider event.
  Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnOpacityText(); }, NOTESHAPEDLG_ID_OPACITY);
  // Only this slider's moves show in the edit.
  m_pSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnOpacitySlider(); });
  Bind(wxEVT_BUTTON, &NoteShapeDialog::OnHelp, this, NOTESHAPEDLG_ID_HELP);
  // The handler does not skip the event, so wxWidgets' own OK handling does not run and OnOKButton
  // alone applies the changes and ends the dialog.
  Bind(wxEVT_BUTTON, &NoteShapeDialog::OnOKButton, this, wxID_OK);
  Bind(wxEVT_BUTTON, &NoteShapeDialog::OnCancelButton, this, wxID_CANCEL);
}

NoteShapeDialog::~NoteShapeDialog() = default;

void NoteShapeDialog::OnInitDialog() {
  if (m_info.caption) SetTitle(m_info.caption);
  m_pTitle->Enable(!m_info.disableTitle);
  m_pTitleLabel->Enable(!m_info.disableTitle);
  m_pFilled->Enable(!m_info.disableFillCheck);
  // The label goes with the button, and this choice outlasts the check box's starting state set at
  // the end of this method.
  if (m_info.disableFillColour) {
    m_pFillLabel->Disable();
    m_pFillButton->Disable();
  }
  // Without a stroke neither line colour nor line width can be edited, so their labels and the
  // unit are greyed as well.
  if (m_info.disableLine) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pLineButton, m_pLineLabel, m_pWidth, m_pWidthLabel, m_pPts})
      w->Disable();
  }
  if (m_pNote) {
    m_pTitle->ChangeValue(fromU16(m_pNote->GetSubject()));
    m_pAuthor->ChangeValue(fromU16(m_pNote->GetAuthor()));
    m_pModified->ChangeValue(fromU16(m_pNote->GetDate()));
  }
  ShowLineWidth(m_fLineWidth);
  PaintColourButtons();
  // This rounded percentage is both what is shown and what the plan compares with later. Without a
  // note the dialog starts at fully opaque.
  m_nInitialOpacity = NoteShapeOpacityPercent(m_pNote ? zpAnnotGetOpacity(m_pNote->GetAnnot()) : 1.0f);
  m_pSlider->SetValue(m_nInitialOpacity);
  m_pOpacity->ChangeValue(wxString::Format("%d", m_nInitialOpacity));
  // SetValue sends no check box event, so OnFillCheck does not run and the button's state has to
  // be set by hand below.
  m_pFilled->SetValue(m_bHasFill);
  // A fill the dialog disabled stays disabled whatever the box says.
  if (!m_info.disableFillColour) m_pFillButton->Enable(m_bHasFill);
}

void NoteShapeDialog::ShowLineWidth(float width) { m_pWidth->ChangeValue(wxString::FromUTF8(NoteShapeWidthText(width))); }

void NoteShapeDialog::PaintColourButtons() {
  m_pFillButton->SetColour(refOf(m_currentFill), false);
  m_pLineButton->SetColour(refOf(m_currentStroke), false);
  m_pFillButton->Refresh();
  m_pLineButton->Refresh();
}

void NoteShapeDialog::SetCurrentFill(const float rgb[3]) {
  std::copy(rgb, rgb + 3, m_currentFill);
  PaintColourButtons();
}

void NoteShapeDialog::SetCurrentStroke(const float rgb[3]) {
  std::copy(rgb, rgb + 3, m_currentStroke);
  PaintColourButtons();
}

// Clearing the box only disables the button. The chosen colour is kept and returns if the box is
// ticked again.
void NoteShapeDialog::OnFillCheck() { m_pFillButton->Enable(m_pFilled->GetValue()); }

void NoteShapeDialog::OnOpacityText() {
  bool corrected = false;
  const int value = NoteShapeOpacityFromText(m_pOpacity->GetValue().utf8_string(), &corrected);
  // Typing 250 turns the edit into 100. Other input is left as typed, so an emptied edit stays
  // empty while the slider goes to 0.
  if (corrected) m_pOpacity->ChangeValue("100");
  m_pSlider->SetValue(value);
}

void NoteShapeDialog::OnOpacitySlider() { m_pOpacity->ChangeValue(wxString::Format("%d", m_pSlider->GetValue())); }

// The colour is both input and output: it preselects the chooser and is overwritten only after OK.
// A false result means it is untouched.
bool NoteShapeDialog::ChooseColour(const char* title, float rgb[3]) {
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(wxColour(byteOf(rgb[0]), byteOf(rgb[1]), byteOf(rgb[2])));
  CAnnotMaster* layer = m_pNote ? m_pNote->m_pMaster : nullptr;
  if (layer)
    for (int i = 0; i < 16; i++) {
      const uint32_t c = layer->GetCustomColour(i);
      // The master stores custom colours as 0xRRGGBB, and 0xFFFFFFFF marks a slot to be skipped.
      if (c != 0xFFFFFFFFu) data.SetCustomColour(i, wxColour(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
    }
  wxColourDialog dialog(wxTheApp && wxTheApp->GetTopWindow() ? wxTheApp->GetTopWindow() : this, &data);
  dialog.SetTitle(title);
  if (dialog.ShowModal() != wxID_OK) return false;
  const wxColourData& chosen = dialog.GetColourData();
  // The custom colours go back to the master after OK only, so later choosers opened through it
  // start with them. Cancelling drops any edits made to them.
  if (layer)
    for (int i = 0; i < 16; i++) {
      const wxColour c = chosen.GetCustomColour(i);
      if (c.IsOk()) layer->SetCustomColour(i, (uint32_t(c.Red()) << 16) | (uint32_t(c.Green()) << 8) | c.Blue());
    }
  // Bytes become fractions of 255, the form the current colours are kept in.
  const wxColour c = chosen.GetColour();
  rgb[0] = c.Red() / 255.0f;
  rgb[1] = c.Green() / 255.0f;
  rgb[2] = c.Blue() / 255.0f;
  return true;
}

void NoteShapeDialog::OnFillColour(wxCommandEvent&) {
  if (ChooseColour("Choose Fill Colour", m_currentFill)) PaintColourButtons();
}

void NoteShapeDialog::OnLineColour(wxCommandEvent&) {
  if (ChooseColour("Choose Line Colour", m_currentStroke)) PaintColourButtons();
}

void NoteShapeDialog::OnHelp(wxCommandEvent&) { ShowHelpTopic(m_info.helpTopic); }

NoteShapeValues NoteShapeDialog::GetValues() const {
  NoteShapeValues v;
  v.kind = m_nKind;
  v.hasFill = m_bHasFill;
  v.hasStroke = m_bHasStroke;
  v.filled = m_pFilled->GetValue();
  std::copy(m_pInitialFill, m_pInitialFill + 3, v.initialFill);
  std::copy(m_currentFill, m_currentFill + 3, v.currentFill);
  std::copy(m_pInitialStroke, m_pInitialStroke + 3, v.initialStroke);
  std::copy(m_currentStroke, m_currentStroke + 3, v.currentStroke);
  v.initialWidth = m_fLineWidth;
  // The width is passed as typed and parsed only when the plan is made.
  v.widthText = m_pWidth->GetValue().utf8_string();
  v.initialOpacity = m_nInitialOpacity;
  // Opacity comes from the slider, not the edit. Typed text has already been read and limited to
  // 100 by OnOpacityText, so the slider holds a valid percentage.
  v.opacity = m_pSlider->GetValue();
  // Without a note the starting subject and author stay empty; OnOK then skips every step that
  // touches the note.
  if (m_pNote) {
    v.subject = m_pNote->GetSubject();
    v.author = m_pNote->GetAuthor();
  }
  v.title = IstrFromWxString(m_pTitle->GetValue());
  v.chosenAuthor = IstrFromWxString(m_pAuthor->GetValue());
  return v;
}

void NoteShapeDialog::OnOK() {
  // Set before any work, so DoModal does not apply the same changes a second time.
  m_bApplied = true;
  // Values and plan are fixed before the first setter runs, so changes made to the note along the
  // way cannot alter what is still to be done.
  const NoteShapeValues v = GetValues();
  const NoteShapePlan plan = NoteShapePlanFor(v);
  const int fill[3] = {componentOf(v.currentFill[0]), componentOf(v.currentFill[1]), componentOf(v.currentFill[2])};
  const int stroke[3] = {componentOf(v.currentStroke[0]), componentOf(v.currentStroke[1]),
                         componentOf(v.currentStroke[2])};
  // The note object reports its own failures; the first one is shown once the rest is applied.
  int rc = 0;
  // Keeps the first non-zero result. Later steps still run after a failure, and their own failures
  // do not replace it.
  auto step = [&rc](int result) {
    if (result && !rc) rc = result;
  };
  if (m_pNote) {
    if (plan.recolourFill) {
      step(m_pNote->SetFillColour(fill[0], fill[1], fill[2]));
      if (plan.strokeTakesFill) step(m_pNote->SetStrokeColour(fill[0], fill[1], fill[2]));
    }
    // Runs when the box was toggled either way; v.filled tells the note whether the interior is
    // now on or off.
    if (plan.setInterior) step(m_pNote->SetInteriorColour(v.filled, fill[0], fill[1], fill[2]));
    // This comes after the fill step, so a line colour the user picked wins over the fill colour
    // copied to the stroke above.
    if (plan.recolourStroke) step(m_pNote->SetStrokeColour(stroke[0], stroke[1], stroke[2]));
    if (plan.setWidth) step(m_pNote->SetLineWidth(plan.width));
    // The setter takes a fraction: 50 percent becomes 0.5.
    if (plan.setOpacity) step(m_pNote->SetOpacity(v.opacity / 100.0f));
    if (plan.setTexts) {
      // SetTexts takes four texts together, so the two this dialog does not edit are read first
      // and handed back unchanged. The local copies keep the pointers valid during the call.
      const std::u16string date = m_pNote->GetDate(), contents = m_pNote->GetContents();
      m_pNote->SetTexts(v.title.c_str(), v.chosenAuthor.c_str(), date.c_str(), contents.c_str());
      step(m_pNote->UpdateAnnot());
      if (m_pPopup) {
        m_pPopup->Refresh();
        m_pPopup->Update();
      }
    }
  }
  // The next comment of the kind takes what the dialog shows, changed or not.
  if (CAnnotMaster* layer = m_pNote ? m_pNote->m_pMaster : nullptr) {
    // A line's style carries no fill, and a highlight's is its fill colour and opacity. The four
    // closed or drawn shapes pass both colours, the fill state and the width.
    switch (plan.style) {
      case NOTESHAPE_STYLE_SQUARE: layer->SetSquareStyle(v.currentStroke, v.currentFill, v.filled, plan.width); break;
      case NOTESHAPE_STYLE_SCRIBBLE:
        layer->SetScribbleStyle(v.currentStroke, v.currentFill, v.filled, plan.width);
        break;
      case NOTESHAPE_STYLE_ELLIPSE: layer->SetEllipseStyle(v.currentStroke, v.currentFill, v.filled, plan.width); break;
      case NOTESHAPE_STYLE_POLYGON: layer->SetPolygonStyle(v.currentStroke, v.currentFill, v.filled, plan.width); break;
      case NOTESHAPE_STYLE_LINE: layer->SetLineStyle(v.currentStroke, plan.width); break;
      case NOTESHAPE_STYLE_HIGHLIGHT: layer->SetHighlightStyle(v.currentFill, v.opacity / 100.0f); break;
      case NOTESHAPE_STYLE_NONE: break;
    }
  }
  // Pressing OK without a change leaves the modification date and the edited marks alone, although
  // the style above has been stored.
  if (plan.changed() && m_pNote) {
    // SetTexts was given the old date, so the new one is stamped after it.
    if (m_pPopup) m_pPopup->UpdateModDate();
    ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
    // The page is marked only if it is loaded, whereas the document's modified flag does not
    // depend on that.
    if (ZPPage* page = pdf ? zpDocGetLoadedPage(pdf, m_pNote->m_nPage) : nullptr) zpPageSetEdited(page);
    if (COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr) doc->SetModifiedFlag(true);
  }
  // The message waits until the remaining changes, the style and the edited marks are done.
  if (rc) ShowLastError();
}

int NoteShapeDialog::DoModal() {
  // Filling the controls happens on the first run only; a second run would show what the user left
  // in them. It precedes Fit so that the size suits the final contents.
  if (!m_bInitialised) {
    m_bInitialised = true;
    OnInitDialog();
    Fit();
    ApplyVisualManagerStyle();
    CentreOnParent();
  }
  // Cleared for each run, because the previous one left it set and OnOK would otherwise be skipped
  // for an answer that did not come through the button.
  m_bApplied = false;
  const int answer = CBCGPDialogStyled::DoModal();
  // A shown dialog applied its changes in OnOK; an answer from the test hook applies them here.
  if (answer == IDOK && !m_bApplied) OnOK();
  return answer;
}

void NoteShapeDialog::OnOKButton(wxCommandEvent&) {
  // The changes are applied while the dialog is still open, before its modal loop ends.
  OnOK();
  EndModal(wxID_OK);
}

void NoteShapeDialog::OnCancelButton(wxCommandEvent&) {
  m_bApplied = true;  // nothing to apply
  EndModal(wxID_CANCEL);
}
