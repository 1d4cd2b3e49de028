/*
 * Small modal dialogs that show a formatting value of the text and read a new one back, with plain
 * functions doing the conversion between values and field texts. A text dialog first finds the
 * text it works on, reads the common value, builds its fields and then fills them, and that order
 * matters because each step uses the one before. On OK the field is parsed and checked; a refusal
 * leaves the dialog open, otherwise the value is applied through the editor or stored for the
 * caller. Closing goes through Finish, which also releases the caret word, so the selection has to
 * be used before it. The tab dialog follows the same pattern on its own, without a selection.
 */
#include "gui/text/textvaluedlgs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_para.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "pdf/zpfobject.h"
#include "text/zptlselect.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"

namespace {

// The callers pass values that come from floats, at most about 3.4e38 and times 100 for the rise,
// so sign, digits and decimals stay below the 64 characters and the result of to_chars needs no
// check.
std::string Fixed(double value, int decimals) {
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string s(text, r.ptr);
  // A value that rounds to zero from below would show a minus sign. Space after -0.04 becomes -0
  // tenths and "-0.0" here; the text holds only '-', '0' and '.', so the sign is cut and "0.0" is
  // left. "-0.5" contains a 5 and keeps its sign.
  if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) s.erase(0, s[0] == '-' ? 1 : 0);
  return s;
}

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

// ---- Rules

FieldNumber ReadNumberField(std::string_view text) {
  // Only spaces and tabs are trimmed. A field with nothing else stays Empty, which callers treat
  // differently from Invalid.
  size_t from = 0, to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\t')) from++;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) to--;
  FieldNumber n;
  if (from == to) return n;
  // from_chars takes a leading minus but no plus, so the plus is skipped here. A lone "+" then
  // leaves an empty range, which from_chars reports as an error, and the field is Invalid rather
  // than Empty.
  if (text[from] == '+') from++;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data() + from, text.data() + to, value);
  // The number has to reach the end of the trimmed text: "12,5" stops at the comma and is refused
  // instead of being read as 12. from_chars also accepts "inf" and "nan", which the finite test
  // turns away.
  if (ec != std::errc() || end != text.data() + to || !std::isfinite(value)) {
    n.kind = FieldNumber::Invalid;
    return n;
  }
  n.kind = FieldNumber::Number;
  n.value = value;
  return n;
}

// The tolerance absorbs the noise of going between float, text and double: 0.33 stored as a float
// differs from the double by about 1e-8 and counts as unchanged.
bool ValueChanged(double before, double after) { return std::fabs(after - before) >= 0.0005; }

// The factor 100 turns the fraction into a percentage, so 0.333 shows as "33.30";
// CTextRiseDlg::OnOK divides by 100 again.
std::string RiseFieldText(float rise) {
  if (rise == kNotCommonValue) return {};
  return Fixed(double(rise) * 100, 2);
}

// lround rounds halves away from zero, so 99.5 shows as "100". CHorizScaleDlg::OnOK rounds its
// initial value the same way when it looks for a change.
std::string ScaleFieldText(float scale) {
  if (scale == kNotCommonValue) return {};
  return std::to_string(std::lround(scale));
}

std::string SpacingFieldText(float spacing) {
  if (spacing == kNotCommonSpacing) return {};
  return Fixed(spacing, 2);
}

std::string SpaceAfterFieldText(float points) {
  if (points == kNotCommonValue) return {};
  // Half away from zero to a tenth: 0.05 is 0.1, -0.05 is -0.1.
  const double tenths = std::round(double(points) * 10);
  return Fixed(tenths / 10, 1);
}

std::string FontSizeFieldText(float points) { return points > 0 ? FontSizeText(points) : std::string(); }

SpacingChange ReadSpacingFields(std::string_view letter, std::string_view word, float initialLetter, float initialWord) {
  SpacingChange c;
  // Both fields are parsed before either is used, so a bad word spacing also holds back a good
  // letter spacing and the result carries no partial change.
  const FieldNumber l = ReadNumberField(letter), w = ReadNumberField(word);
  if (l.kind == FieldNumber::Invalid || w.kind == FieldNumber::Invalid) {
    c.invalid = true;
    return c;
  }
  // An initial value of kNotCommonSpacing lies far from ordinary input: typing 20 over a mixed
  // selection differs from 1000000 and is a change, while leaving the field empty changes nothing.
  if (l.kind == FieldNumber::Number && ValueChanged(initialLetter, l.value)) {
    c.letterChanged = true;
    c.letter = float(l.value);
  }
  if (w.kind == FieldNumber::Number && ValueChanged(initialWord, w.value)) {
    c.wordChanged = true;
    c.word = float(w.value);
  }
  return c;
}

std::string TabLeaderFieldText(int32_t leader) {
  // Zero and negative codes mean no leader. Surrogates and codes above 0x10FFFF are not Unicode
  // characters, so they give an empty field too.
  if (leader <= 0 || leader > 0x10FFFF || (leader >= 0xD800 && leader <= 0xDFFF)) return {};
  return Utf8(wxString(wxUniChar(unsigned(leader))));
}

// The text is not trimmed, because a space can be a leader: a field of " ." yields 32. Characters
// after the first are ignored.
int32_t TabLeaderOfField(std::string_view utf8) {
  const wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
  if (text.empty()) return 0;
  const wxUniChar first = *text.begin();
  return int32_t(first.GetValue());
}

// A missing selection and a getter that reports no common value end in the same marker, which the
// field functions show as empty. The three functions below work alike.
float CommonTextRise(ZPTLSelect* selection) {
  float rise = 0;
  return selection && zpTLSelectGetTextRise(selection, &rise, nullptr) ? rise : kNotCommonValue;
}

float CommonHorizScale(ZPTLSelect* selection) {
  float scale = 0;
  return selection && zpTLSelectGetHorizScale(selection, &scale) ? scale : kNotCommonValue;
}

float CommonLetterSpacing(ZPTLSelect* selection) {
  float value = 0;
  return selection && zpTLSelectGetCharSpacing(selection, &value) ? value : kNotCommonSpacing;
}

float CommonWordSpacing(ZPTLSelect* selection) {
  float value = 0;
  return selection && zpTLSelectGetWordSpacing(selection, &value) ? value : kNotCommonSpacing;
}

float CurrentSpaceAfter(ZPTLSelect* selection, ZPTLine* caretLine) {
  // With a selection the caret line is never consulted, even when the paragraphs differ; the
  // marker is returned then instead of one paragraph's value.
  if (selection) {
    const ZPObj* common = zpTLSelectGetCommonParaAttrib(selection, "SpaceAfter", "%.3f");
    float value = 0;
    return common && zpObjGetFiniteNumber(common, &value) ? value : kNotCommonValue;
  }
  return caretLine ? zpTLGetParaReal(caretLine, "SpaceAfter") : kNotCommonValue;
}

// ---- The common dialog

CTextValueDlg::CTextValueDlg(COrvaloUnekView* view, const wxString& caption, const wxString& positionKey)
    : m_pView(view), m_positionKey(positionKey) {
  Create(view ? wxGetTopLevelParent(view->GetCanvas()) : nullptr, wxID_ANY, caption);
  m_pMain = new wxBoxSizer(wxVERTICAL);
  // Three columns hold label, field and unit, which is the order in which AddField fills a row.
  // Only the field column takes up extra width.
  m_pGrid = new wxFlexGridSizer(3, 6, 6);
  m_pGrid->AddGrowableCol(1);
  m_pMain->Add(m_pGrid, 0, wxEXPAND | wxALL, 10);
}

// Covers a dialog destroyed without going through Finish. After Finish the pointer is null and
// this does nothing.
CTextValueDlg::~CTextValueDlg() { FreeWordSelection(); }

// Has to run before the common values are read. An existing selection is borrowed from the editor
// and m_pWordSel stays null; otherwise the word at the caret is made for this dialog, and both
// pointers refer to it. Without an editor, or without selection and caret line, m_pSel stays null.
void CTextValueDlg::TakeSelection() {
  m_pEditor = m_pView ? m_pView->FindTextEditor() : nullptr;
  if (!m_pEditor) return;
  if (m_pEditor->Cursor().Selection()) {
    m_pSel = m_pEditor->Cursor().Selection();
  } else if (m_pEditor->Cursor().CaretLine()) {
    m_pWordSel = zpTLSelectWord(m_pEditor->Cursor().CaretLine(), m_pEditor->Cursor().CaretIndex());
    m_pSel = m_pWordSel;
  }
}

void CTextValueDlg::FreeWordSelection() {
  // m_pSel is cleared only when it refers to the owned word, so a selection borrowed from the
  // editor is kept and never freed. The comparison has to come before the free, and nulling the
  // pointer allows repeated calls.
  if (m_pWordSel && m_pSel == m_pWordSel) m_pSel = nullptr;
  free(m_pWordSel);
  m_pWordSel = nullptr;
}

// The first call sets field 0 and the next one field 1, so the call order fixes the numbers used
// with FieldText and SetFieldText. There is room for two fields; a further call would replace the
// second pointer.
wxTextCtrl* CTextValueDlg::AddField(const wxString& label, const wxString& unit, bool digitsOnly) {
  m_pGrid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(90, -1), wxTE_RIGHT,
                               digitsOnly ? wxTextValidator(wxFILTER_DIGITS) : wxDefaultValidator);
  m_pGrid->Add(field, 1, wxEXPAND);
  m_pGrid->Add(new wxStaticText(this, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
  (m_pField ? m_pField2 : m_pField) = field;
  return field;
}

void CTextValueDlg::AddNote(const wxString& text) {
  m_pMain->Add(new wxStaticText(this, wxID_ANY, text), 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
}

void CTextValueDlg::FinishLayout(bool help) {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  ok->SetDefault();
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(cancel, 0);
  // The help of these dialogs has no topic: the button is there and does nothing.
  if (help) buttons->Add(new wxButton(this, wxID_HELP, "Help"), 0, wxLEFT, 6);
  m_pMain->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(m_pMain);
  // These handlers do not skip their events, so the default button handling of wxDialog does not
  // end the dialog. That lets OnOK refuse the input and stay open, and sends each way of closing
  // through Finish.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, wxID_HELP);
  // Closing the window counts as Cancel, so the position is saved and the caret word freed there
  // too.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  ApplyVisualManagerStyle();
}

int CTextValueDlg::DoModal() {
  if (!m_positionKey.empty()) RestoreDialogPosition(m_positionKey, this);
  if (m_pField) {
    m_pField->SetFocus();
    m_pField->SelectAll();
  }
  // The page view skips a paint before and after, so the page is not drawn under the dialog twice.
  if (m_pView) m_pView->SetSkipPaints(1);
  const int answer = CBCGPDialogStyled::DoModal();
  if (m_pView) m_pView->SetSkipPaints(1);
  return answer;
}

void CTextValueDlg::SetFieldText(int n, const wxString& text) {
  // ChangeValue sets the text without sending a text event, unlike SetValue. A field that was
  // never added is ignored.
  if (wxTextCtrl* field = Field(n)) field->ChangeValue(text);
}

wxString CTextValueDlg::FieldText(int n) const {
  wxTextCtrl* field = Field(n);
  return field ? field->GetValue() : wxString();
}

void CTextValueDlg::Finish(int code) {
  // From here on m_pSel is null if the dialog worked on the caret word, so OnOK must have applied
  // its value before calling this, and Selection() gives null afterwards.
  FreeWordSelection();
  if (!m_positionKey.empty()) SaveWindowPosition(m_positionKey, this);
  // EndModal is allowed only for a modal dialog, so the code is also set directly for one that was
  // shown another way.
  SetReturnCode(code);
  if (IsModal()) EndModal(code);
  else Hide();
}

void CTextValueDlg::OnCancel() { Finish(wxID_CANCEL); }

bool CTextValueDlg::CheckNumber(const wxString& text, double* value) {
  const FieldNumber n = ReadNumberField(Utf8(text));
  // An empty field is refused here as well. Dialogs in which empty means Cancel test for that
  // before they call this. On refusal *value is left as it was.
  if (n.kind != FieldNumber::Number) {
    ShowMessageUtf8("Please enter a number.");
    return false;
  }
  *value = n.value;
  return true;
}

// ---- Text rise

CTextRiseDlg::CTextRiseDlg(COrvaloUnekView* view) : CTextValueDlg(view, "Text Rise", "TextRise") {
  TakeSelection();
  m_initial = CommonTextRise(m_pSel);
  AddField("Rise:", "%", false);
  AddNote("A negative value will place a character below its baseline.");
  AddNote("Enter a percentage of the letter height.");
  FinishLayout();
  SetFieldText(0, wxString::FromUTF8(RiseFieldText(m_initial)));
}

void CTextRiseDlg::OnOK() {
  const wxString text = FieldText(0);
  // Trim changes the string in place, hence the copy. An empty field leaves the text alone, which
  // suits mixed text whose field started out empty.
  if (wxString(text).Trim().Trim(false).empty()) return OnCancel();
  double percent = 0;
  if (!CheckNumber(text, &percent)) return;
  const float rise = float(percent / 100);
  // The shown value is the one compared: 33.00 left as it was applies nothing.
  const double shown = m_initial == kNotCommonValue ? kNotCommonValue
                                                    : ReadNumberField(RiseFieldText(m_initial)).value / 100;
  // Both sides are fractions, so the 0.0005 of ValueChanged equals 0.05 per cent: going from 33.00
  // to 34.00 differs by 0.01 and is applied. The call comes before Finish because m_pSel may be
  // the word that Finish frees.
  if (m_pEditor && m_pSel && ValueChanged(shown, rise)) m_pEditor->SetTextRise(m_pSel, rise);
  Finish(wxID_OK);
}

// ---- Horizontal scale

CHorizScaleDlg::CHorizScaleDlg(COrvaloUnekView* view) : CTextValueDlg(view, "Text Scale", "HorizScale") {
  TakeSelection();
  m_initial = CommonHorizScale(m_pSel);
  AddField("Horizontal scale:", "%", true);
  FinishLayout();
  SetFieldText(0, wxString::FromUTF8(ScaleFieldText(m_initial)));
}

void CHorizScaleDlg::OnOK() {
  const wxString text = FieldText(0);
  if (wxString(text).Trim().Trim(false).empty()) return OnCancel();
  double value = 0;
  if (!CheckNumber(text, &value)) return;
  const long scale = std::lround(value);
  // The digit filter still lets "0" through, so zero is refused here and the dialog stays open.
  if (scale <= 0) {
    ShowMessageUtf8("Please enter a scale above 0.");
    return;
  }
  // Compares whole per cents, as shown: a scale of 99.6 appears as "100", and OK on the untouched
  // field gives 100 against 100, so the text keeps its 99.6.
  const bool changed = m_initial == kNotCommonValue || scale != std::lround(m_initial);
  if (m_pEditor && m_pSel && changed) m_pEditor->SetHorizontalScale(m_pSel, float(scale));
  Finish(wxID_OK);
}

// ---- Letter and word spacing

CLetterSpaceDlg::CLetterSpaceDlg(COrvaloUnekView* view) : CTextValueDlg(view, "Letter Spacing", "LetterSpacing") {
  TakeSelection();
  m_initialLetter = CommonLetterSpacing(m_pSel);
  m_initialWord = CommonWordSpacing(m_pSel);
  AddField("Letter &Spacing:", "em/1000", false);
  AddField("&Word Spacing:", "em/1000", false);
  FinishLayout(true);
  SetFieldText(0, wxString::FromUTF8(SpacingFieldText(m_initialLetter)));
  SetFieldText(1, wxString::FromUTF8(SpacingFieldText(m_initialWord)));
}

void CLetterSpaceDlg::OnOK() {
  // A field left empty keeps its value; the shown texts are compared, so OK unchanged applies nothing.
  const float shownLetter = m_initialLetter == kNotCommonSpacing
                                ? kNotCommonSpacing
                                : float(ReadNumberField(SpacingFieldText(m_initialLetter)).value);
  const float shownWord = m_initialWord == kNotCommonSpacing
                              ? kNotCommonSpacing
                              : float(ReadNumberField(SpacingFieldText(m_initialWord)).value);
  // The initial values went through the same two-decimal text as the fields. A spacing of 12.346
  // shows as "12.35"; compared with 12.346 the untouched field would differ by 0.004 and count as
  // a change, compared with 12.35 it does not.
  SpacingChange c = ReadSpacingFields(Utf8(FieldText(0)), Utf8(FieldText(1)), shownLetter, shownWord);
  if (c.invalid) {
    ShowMessageUtf8("Please enter a number.");
    return;
  }
  // Without text there is nothing to change, so the caller gets an empty result. The test must
  // precede Finish, which nulls m_pSel for a caret word and would make a valid change look like
  // this case.
  if (!m_pSel) c = SpacingChange{};
  m_result = c;
  Finish(wxID_OK);
}

// ---- Space after

CSpaceAfterDlg::CSpaceAfterDlg(float points, COrvaloUnekView* view)
    : CTextValueDlg(view, "Paragraph Spacing", "SpaceAfter"), m_result(points) {
  // No selection is taken here: the caller supplies the starting value. m_result already holds it,
  // so Result() returns it unchanged after Cancel.
  AddField("Space after:", "pts", false);
  FinishLayout();
  SetFieldText(0, wxString::FromUTF8(SpaceAfterFieldText(points)));
}

void CSpaceAfterDlg::OnOK() {
  const wxString text = FieldText(0);
  if (wxString(text).Trim().Trim(false).empty()) return OnCancel();
  double value = 0;
  if (!CheckNumber(text, &value)) return;
  // The result is what the field reads, not compared with the start: 6.04 shows as "6.0" and comes
  // back as 6.0 on OK.
  m_result = float(value);
  Finish(wxID_OK);
}

// ---- Font size

CFontSizeDlg::CFontSizeDlg(float points, COrvaloUnekView* view) : CTextValueDlg(view, "Font Size", ""), m_result(points) {
  AddField("&Size:", "pts", false);
  FinishLayout();
  SetFieldText(0, wxString::FromUTF8(FontSizeFieldText(points)));
}

void CFontSizeDlg::OnOK() {
  double value = 0;
  // There is no test for an empty field as in the space-after dialog, so an empty one gets the
  // message and the dialog stays open.
  if (!CheckNumber(FieldText(0), &value)) return;
  m_result = float(value);
  Finish(wxID_OK);
}

// ---- Tab options

CTabOptions::CTabOptions(ZPDict* tab, wxWindow* parent) {
  Create(parent, wxID_ANY, "Tab Options");
  // Without a tab the defaults of the members stand: no leader, no trailing leaders, and
  // text-field membership on.
  if (tab) {
    m_leader = zpStyleGetTabLeader(tab);
    m_trailers = zpStyleGetTabTrailers(tab) ? 1 : 0;
    m_inheritsFID = zpStyleGetTabInheritsFID(tab) ? 1 : 0;
  }
  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Leader &Character:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_pLeader = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(TabLeaderFieldText(m_leader)), wxDefaultPosition,
                             wxSize(60, -1), wxTE_LEFT);
  row->Add(m_pLeader, 0);
  main->Add(row, 0, wxALL, 10);
  m_pTrailers = new wxCheckBox(this, wxID_ANY, "&Trailing Leaders");
  m_pTrailers->SetValue(m_trailers != 0);
  main->Add(m_pTrailers, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  m_pTextField = new wxCheckBox(this, wxID_ANY, "Can be &part of text field");
  m_pTextField->SetValue(m_inheritsFID != 0);
  main->Add(m_pTextField, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0);
  main->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(main);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  // Opens the topic and leaves the dialog as it is; neither the choice nor the return code
  // changes.
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("TrailingLeaders"); }, wxID_HELP);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  ApplyVisualManagerStyle();
}

int CTabOptions::DoModal() {
  RestoreDialogPosition("TabOptions", this);
  m_pLeader->SetFocus();
  m_pLeader->SelectAll();
  return CBCGPDialogStyled::DoModal();
}

void CTabOptions::OnOK() {
  // The members are written only here, so after Cancel the accessors still give the tab's starting
  // values. Any text is accepted, since just its first character counts.
  m_leader = TabLeaderOfField(Utf8(m_pLeader->GetValue()));
  m_trailers = m_pTrailers->GetValue() ? 1 : 0;
  m_inheritsFID = m_pTextField->GetValue() ? 1 : 0;
  Finish(wxID_OK);
}

void CTabOptions::OnCancel() { Finish(wxID_CANCEL); }

// Does the same closing steps as the text dialogs, with a fixed position name and no selection to
// free.
void CTabOptions::Finish(int code) {
  SaveWindowPosition("TabOptions", this);
  SetReturnCode(code);
  if (IsModal()) EndModal(code);
  else Hide();
}
