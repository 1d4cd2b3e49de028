// The text spacing palette.
#include "gui/dialogs/textspacingdlg.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/zpdoc.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_para.h"
#include "document/zpdocapi.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "gui/view/teundo.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfobject.h"
#include "platform/gui/strings.h"
#include "runtime/clocale.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "text/zptline.h"
#include "text/zptlselect.h"
#include "text/zptlstyle.h"

namespace {

constexpr const char* kPositionName = "TextSpacingDialog";
constexpr unsigned kLinesLabel = 285;  // "lines"
// Five consecutive string ids, in the order of the unit codes 1 to 5.
constexpr unsigned kUnitNames = 258;   // "Inches" ... 262 "Picas"

// Rounds to the nearest multiple of step, halves away from zero: with a step of 1, 2.5 gives 3 and
// -2.5 gives -3.
double roundTo(double value, double step) {
  const double scaled = value / step;
  return (scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5)) * step;
}

// An unknown code counts as points, which also gives the callers that divide by the result a
// usable divisor.
double pointsPerUnit(int unitCode) {
  const PageUnit* unit = GetPageUnit(unitCode);
  return unit ? unit->pointsPerUnit : 1.0;
}

wxString twoDecimals(double value) { return wxString::FromCDouble(value, 2); }

// The paragraph unit's code (1 to 5) of the preferences.
int paraUnitCode() { return appPrefsGetUnits(GetAppPrefs(), 1) + 1; }

// The selection the boxes show: the editor's, or the word at the caret (owned here).
struct ShownSelection {
  ZPTLSelect* selection = nullptr;
  // Set only when the word was made here, so the destructor frees that one and leaves the editor's
  // own selection alone. A copy would free it twice, hence the deleted copy operations.
  ZPTLSelect* owned = nullptr;
  ShownSelection(CTextEditor& editor) {
    selection = editor.Cursor().Selection();
    if (!selection && editor.Cursor().CaretLine())
      selection = owned = zpTLSelectWord(editor.Cursor().CaretLine(), editor.Cursor().CaretIndex());
  }
  ~ShownSelection() { free(owned); }
  ShownSelection(const ShownSelection&) = delete;
  ShownSelection& operator=(const ShownSelection&) = delete;
};

// Letter and word spacing change the editor's selection; without one, the word at the caret that
// the boxes showed becomes the selection, so that the value typed changes what it was shown for.
void selectShownWord(CTextEditor& editor) {
  if (editor.Cursor().Selection() || !editor.Cursor().CaretLine()) return;
  ZPTLSelect* word = zpTLSelectWord(editor.Cursor().CaretLine(), editor.Cursor().CaretIndex());
  if (!word) return;
  editor.SetSelection(word);
  // The word made here stays this function's to free, whatever selection the editor now has.
  free(word);
  editor.ShowSelection();
}

}  // namespace

// ---- Rules

double ReadLeadingNumber(const wxString& text) {
  // The boxes are filled with a decimal point whatever the user's locale, so they are read back in
  // the C locale when there is one. "12.5 pt" gives 12.5; text without a leading number gives 0,
  // and so do "inf", "nan" and numbers too large for a double.
  const std::string s = text.utf8_string();
  locale_t c = dvkCLocale();
  const double value = c ? strtod_l(s.c_str(), nullptr, c) : strtod(s.c_str(), nullptr);
  return std::isfinite(value) ? value : 0;
}

// The list's "Multiple" is called "Auto" in the text's attributes. These names are what SetLeading
// receives and what LineSpacingFromText compares, so both must change together.
const char* LineSpaceModeName(int mode) {
  switch (mode) {
    case LINESPACE_AT_LEAST: return "AtLeast";
    case LINESPACE_EXACTLY: return "Exactly";
    case LINESPACE_MULTIPLE: return "Auto";
    default: return "";
  }
}

double ParaUnitsToPoints(double value, int unitCode) { return value * pointsPerUnit(unitCode); }

// Rounds to hundredths of a point before converting, then to two decimals of the unit. With a unit
// of 72 points, 36.004 becomes 36 and shows as "0.50".
wxString FormatParaSpace(double points, int unitCode) {
  return twoDecimals(roundTo(points, 0.01) / pointsPerUnit(unitCode));
}

// Converts by way of points: "0.5" in a unit of 72 points is 36 points, or "3.00" in a unit of 12.
// Empty text would come out as "0.00", so OnUnitChanged leaves an empty box alone before calling
// this.
wxString ConvertParaSpace(const wxString& text, int fromUnit, int toUnit) {
  return twoDecimals(ParaUnitsToPoints(ReadLeadingNumber(text), fromUnit) / pointsPerUnit(toUnit));
}

// Fills the values for both kinds of mode where it can, so that a later change of mode has a
// number to show. kLeadingNone means that the paragraphs share no leading, and it is kept as it
// is.
LineSpacing LineSpacingFromText(float leading, const std::string& mode, float fontSize) {
  LineSpacing s;
  s.leading = leading;
  s.mode = mode;
  if (leading != kLeadingNone) {
    if (mode == "Auto") {
      // In "Auto" mode the attribute counts 1.2 as one line: 1.8 becomes 1.5 lines, and leading
      // then holds lines too, as the box shows them.
      s.multiple = leading / 1.2f;
      s.leading = s.multiple;
    } else {
      s.points = leading;
      // Points are turned into lines of 1.2 times the font size: 18 points at size 12 is 18 /
      // 14.4, or 1.25 lines. A font size of zero gives 0 instead of a division by zero.
      s.multiple = fontSize > 0 ? leading / (1.2f * fontSize) : 0;
    }
  }
  // Such a small multiple, including the 0 from a missing font size, is replaced as the proposal
  // for the Multiple entry; leading itself is not touched.
  if (s.multiple < 0.1f) s.multiple = 2.5f;
  return s;
}

// An empty mode leaves the entry at -1, which selects nothing in the list.
LineSpacingShown ShowLineSpacing(const LineSpacing& s) {
  LineSpacingShown shown{wxString(), "pts", -1};
  if (s.mode == "Auto") {
    shown.label = LoadString(kLinesLabel);
    shown.entry = LINESPACE_MULTIPLE;
  } else if (!s.mode.empty()) {
    // A mode other than "Auto" and "Exactly" is shown as At least.
    shown.entry = s.mode == "Exactly" ? LINESPACE_EXACTLY : LINESPACE_AT_LEAST;
  }
  // Lines get two decimals and points one, such as "1.50" and "18.0". Without a common leading the
  // box stays empty.
  if (s.leading != kLeadingNone) shown.text = wxString::FromCDouble(s.leading, s.mode == "Auto" ? 2 : 1);
  return shown;
}

// Takes the number remembered for the new kind of mode instead of reading the box, so 18 points at
// size 12 turn into 1.25 lines and not into 18 lines. An empty box stays without a value.
void ChooseLineSpaceMode(LineSpacing* s, int entry, const wxString& boxText) {
  s->mode = LineSpaceModeName(entry);
  if (boxText.empty())
    s->leading = kLeadingNone;
  else
    s->leading = entry == LINESPACE_MULTIPLE ? s->multiple : s->points;
}

// Files the typed number under the current mode, for ChooseLineSpaceMode to find again. Clearing
// the box keeps the last number, so a half-typed value does not become 0.
void TypeLineSpace(LineSpacing* s, int entry, const wxString& boxText) {
  if (boxText.empty()) return;
  s->leading = float(ReadLeadingNumber(boxText));
  if (entry == LINESPACE_MULTIPLE)
    s->multiple = s->leading;
  else if (entry == LINESPACE_AT_LEAST || entry == LINESPACE_EXACTLY)
    s->points = s->leading;
}

// An empty box stands for no shared value and changes nothing. The margin absorbs the difference
// between a float and a double, such as 0.1f against 0.1, while a step of 0.01 still counts as a
// change.
bool SpacingValueApplies(const wxString& text, double last) {
  return !text.empty() && std::fabs(ReadLeadingNumber(text) - last) >= 0.0005;
}

// ---- The palettes' base

ToolPaletteDialog::ToolPaletteDialog(wxWindow* frame, const wxString& title, const char* name,
                                     const char* positionName)
    : CBCGPDialogStyled(frame, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, name),
      m_positionName(positionName) {
  // The close box only hides the palette, so Find can show the same window again later. A close
  // that cannot be vetoed is passed on, so that the default handling can take the window down.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (!e.CanVeto()) {
      e.Skip();
      return;
    }
    e.Veto();
    SaveWindowPosition(m_positionName, this);
    Hide();
  });
  // A hidden palette is not refreshed. The event is skipped so that the toolkit's own activation
  // handling still runs.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    if (e.GetActive() && IsShown()) OnActivated();
    e.Skip();
  });
}

COrvaloUnekView* ToolPaletteDialog::ActiveView() {
  ViewHost* host = ViewHost::Get();
  return host ? host->ActiveView() : nullptr;
}

void ToolPaletteDialog::ShowPalette(int firstTop) {
  // A palette already on screen stays where the user has moved it; only a hidden one is placed.
  if (!IsShown()) {
    int left = 0, top = 0, width = 0, height = 0, state = 0;
    // Only the result matters here, to tell whether a position was ever stored; the numbers read
    // are not used. Otherwise the palette goes near the frame's top right corner.
    if (ReadWindowPosition(m_positionName, left, top, width, height, state))
      RestoreDialogPosition(m_positionName, this);
    else if (wxWindow* frame = GetParent())
      Move(frame->GetScreenRect().GetRight() - GetSize().GetWidth() - FromDIP(40),
           frame->GetScreenRect().GetTop() + FromDIP(firstTop));
  }
  Show();
  Raise();
}

// ---- The text spacing palette

TextSpacingDlg* TextSpacingDlg::Find(wxWindow* frame) {
  // The frame's window tree serves as the register of palettes, so no pointer is kept that could
  // outlive the window. The cast turns down another window found by the search, which in wxWidgets
  // also falls back to labels.
  return frame ? dynamic_cast<TextSpacingDlg*>(wxWindow::FindWindowByName(kName, frame)) : nullptr;
}

TextSpacingDlg* TextSpacingDlg::Get(wxWindow* frame) {
  if (TextSpacingDlg* made = Find(frame)) return made;
  // The frame is the parent and destroys the palette with itself, so callers must not delete it.
  // Without a frame there is no palette.
  return frame ? new TextSpacingDlg(frame) : nullptr;
}

TextSpacingDlg::TextSpacingDlg(wxWindow* frame)
    : ToolPaletteDialog(frame, "Text Spacing", kName, kPositionName) {
  const int gap = FromDIP(6);
  const wxSize edit(FromDIP(70), -1);
  auto* grid = new wxFlexGridSizer(3, gap, gap);
  auto label = [&](const char* text) {
    grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
  };
  label("Letter Space:");
  m_pLetter = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, edit);
  grid->Add(m_pLetter);
  label("em/1000");
  label("Word Space:");
  m_pWord = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, edit);
  grid->Add(m_pWord);
  label("em/1000");
  label("Para Space:");
  m_pPara = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, edit);
  grid->Add(m_pPara);
  m_pUnits = new wxChoice(this, wxID_ANY);
  // An entry's index is the unit code minus one, which OnUnitChanged and the selection set below
  // depend on.
  for (unsigned i = 0; i < 5; i++) m_pUnits->Append(LoadString(kUnitNames + i));
  grid->Add(m_pUnits);
  label("Line Space:");
  m_pLineMode = new wxChoice(this, wxID_ANY);
  // The entries must stay in the order of the LINESPACE_ values, because the selected index is
  // used directly as the mode.
  for (const char* mode : {"At least", "Exactly", "Multiple"}) m_pLineMode->Append(mode);
  grid->Add(m_pLineMode);
  auto* lineRow = new wxBoxSizer(wxHORIZONTAL);
  m_pLine = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, edit);
  lineRow->Add(m_pLine, 0, wxRIGHT, gap);
  m_pLineUnit = new wxStaticText(this, wxID_ANY, "pts");
  lineRow->Add(m_pLineUnit, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(lineRow);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pReset = new wxButton(this, wxID_ANY, "X", wxDefaultPosition, wxSize(FromDIP(28), -1));
  m_pReset->SetToolTip("Reset letter and word spacing");
  m_pHelp = new wxBitmapButton(this, wxID_HELP, wxArtProvider::GetBitmapBundle(wxART_QUESTION, wxART_BUTTON));
  buttons->Add(m_pReset, 0, wxRIGHT, gap);
  buttons->Add(m_pHelp);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxALL, 2 * gap);
  column->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_RIGHT, 2 * gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  FixComboBoxCodePage(this);

  // The paragraph unit of the preferences. Preferences that name none get millimetres, which the
  // values are then shown in, so the list shows that unit too.
  m_pUnits->SetSelection(paraUnitCode() - 1);

  // A value is applied when its box loses the focus, not at each key, so typing "12" does not
  // first apply 1. Skipping the event lets the native control finish its own focus handling.
  m_pPara->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { ApplyParaSpace(); e.Skip(); });
  m_pLetter->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { ApplyLetterSpace(); e.Skip(); });
  m_pWord->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { ApplyWordSpace(); e.Skip(); });
  m_pLine->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { ApplyLineSpace(); e.Skip(); });
  // The line box is also followed key by key, because m_lineSpacing must hold the typed number
  // before the mode list changes or the box loses the focus.
  m_pLine->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnLineSpaceEdited(); });
  m_pLineMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnLineSpaceModeChanged(); });
  m_pUnits->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitChanged(); });
  m_pReset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
  m_pHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("Spacing"); });
  Hide();
}

void TextSpacingDlg::OnActivated() {
  // Coming back to the palette shows what is selected now.
  if (m_bLive) UpdateFromView(ActiveView());
}

// The gate for the Apply methods: null while m_bLive is 0, when no text is being edited or when
// there is no caret line. Losing the focus while the palette is being filled therefore writes
// nothing to the document.
CTextEditor* TextSpacingDlg::Editor() const {
  COrvaloUnekView* view = m_bLive ? ActiveView() : nullptr;
  CTextEditor* editor = view && view->IsTextEditActive() ? view->FindTextEditor() : nullptr;
  return editor && editor->Cursor().CaretLine() ? editor : nullptr;
}

void TextSpacingDlg::ShowFor(COrvaloUnekView* view) {
  // Showing the window can activate it, and OnActivated would then refresh from the active view.
  // With m_bLive off, the boxes are filled only from the view given here.
  m_bLive = 0;
  ShowPalette(120);
  UpdateFromView(view);
  m_bLive = 1;
}

void TextSpacingDlg::UpdateFromView(COrvaloUnekView* view) {
  // The old state is put back at both exits, since ShowFor calls this with m_bLive off and
  // OnActivated with it on.
  const int live = m_bLive;
  m_bLive = 0;
  CTextEditor* editor = view && view->IsTextEditActive() ? view->FindTextEditor() : nullptr;
  if (!editor || !editor->Cursor().CaretLine()) {
    // Without an editor the boxes are emptied and disabled, and the remembered values are dropped
    // so that none is compared with the text edited next.
    for (wxTextCtrl* e : {m_pLetter, m_pWord, m_pPara, m_pLine}) {
      e->ChangeValue("");
      e->Disable();
    }
    m_pLineMode->SetSelection(wxNOT_FOUND);
    m_pLineMode->Disable();
    m_pLineUnit->Disable();
    m_fSpaceAfter = m_fLetterSpace = m_fWordSpace = kSpacingNone;
    m_lineSpacing = LineSpacing{};
    m_fLeadingShown = kLeadingNone;
    m_bLive = live;
    return;
  }
  // The line spacing controls are enabled later, by ShowLineSpacingNow.
  for (wxTextCtrl* e : {m_pLetter, m_pWord, m_pPara}) e->Enable();
  ShownSelection shown(*editor);
  ZPTLSelect* sel = shown.selection;

  // Para Space: the value the selected paragraphs share, in the paragraph unit.
  float spaceAfter = kSpacingNone;
  if (sel) {
    if (ZPObj* common = zpTLSelectGetCommonParaAttrib(sel, "SpaceAfter", nullptr)) spaceAfter = zpObjGetReal(common);
  } else {
    spaceAfter = zpTLGetParaReal(editor->Cursor().CaretLine(), "SpaceAfter");
  }
  // Finding no shared value is an ordinary case here, so an error the lookup may have left is
  // dropped.
  dvkErrorClear();
  if (spaceAfter == kSpacingNone) {
    m_fSpaceAfter = kSpacingNone;
    m_pPara->ChangeValue("");
  } else {
    const wxString text = FormatParaSpace(spaceAfter, paraUnitCode());
    m_pPara->ChangeValue(text);
    // Remembers the number as shown, not the exact points. With a unit of 72 points, 10 points
    // show as "0.14"; leaving the box untouched compares 0.14 with 0.14 and does not rewrite the
    // paragraph.
    m_fSpaceAfter = float(ReadLeadingNumber(text));
  }

  // Letter and word spacing.
  float letter = 0, word = 0;
  // Only a result of 1 counts as a shared value. Otherwise the box is left empty and the
  // remembered value is kSpacingNone, so an empty box is not mistaken for 0.
  const bool letterCommon = sel && zpTLSelectGetCharSpacing(sel, &letter) == 1;
  const bool wordCommon = sel && zpTLSelectGetWordSpacing(sel, &word) == 1;
  dvkErrorClear();
  m_fLetterSpace = letterCommon ? letter : kSpacingNone;
  m_fWordSpace = wordCommon ? word : kSpacingNone;
  m_pLetter->ChangeValue(letterCommon ? twoDecimals(letter) : wxString());
  m_pWord->ChangeValue(wordCommon ? twoDecimals(word) : wxString());

  // Line spacing, against 1.2 times the size of the caret's character.
  float leading = kLeadingNone;
  std::string mode;
  if (sel) {
    if (ZPObj* common = zpTLSelectGetCommonParaAttrib(sel, "Leading", nullptr)) leading = zpObjGetReal(common);
    if (ZPObj* common = zpTLSelectGetCommonParaAttrib(sel, "LeadingMode", nullptr)) mode = NameOfValue(common);
  }
  dvkErrorClear();
  ZPVisual* caretChar = zpTLGetChar(editor->Cursor().CaretLine(), std::max<int32_t>(editor->Cursor().CaretIndex(), 0));
  const float fontSize = caretChar ? zpTextGetFontSize(caretChar) : 12.0f;
  m_lineSpacing = LineSpacingFromText(leading, mode, fontSize);
  ShowLineSpacingNow();
  m_bLive = live;
}

void TextSpacingDlg::ShowLineSpacingNow() {
  const LineSpacingShown shown = ShowLineSpacing(m_lineSpacing);
  // ChangeValue sends no text event, so the rounded text shown here does not come back through
  // TypeLineSpace and replace the exact number.
  m_pLine->ChangeValue(shown.text);
  m_pLineUnit->SetLabel(shown.label);
  m_pLineMode->SetSelection(shown.entry);
  m_fLeadingShown = m_lineSpacing.leading;
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pLine, m_pLineMode, m_pLineUnit}) w->Enable();
  // The unit label changes its width between points and lines, so the row is laid out again.
  Layout();
}

void TextSpacingDlg::ApplyParaSpace() {
  CTextEditor* editor = Editor();
  const wxString text = m_pPara->GetValue();
  // Both sides of the comparison are in the paragraph unit; only the value handed to the editor is
  // in points.
  if (!editor || !SpacingValueApplies(text, m_fSpaceAfter)) return;
  const double value = ReadLeadingNumber(text);
  {
    TEUndoGroup group(zpDocGetSelect(editor->Pdf()), LoadString16(kLabelParaSpacing), editor->View()->GetMouseMode());
    editor->SetParaAttribute("SpaceAfter", float(ParaUnitsToPoints(value, paraUnitCode())));
  }
  m_fSpaceAfter = float(value);
}

void TextSpacingDlg::ApplyLetterSpace() {
  CTextEditor* editor = Editor();
  const wxString text = m_pLetter->GetValue();
  if (!editor || !SpacingValueApplies(text, m_fLetterSpace)) return;
  const double value = ReadLeadingNumber(text);
  {
    TEUndoGroup group(zpDocGetSelect(editor->Pdf()), LoadString16(kLabelLetterSpacing), editor->View()->GetMouseMode());
    // The shown word must be selected before the spacing is set, and inside the group, so that
    // both belong to one undo step. The number needs no conversion, as the box holds the same
    // thousandths of an em.
    selectShownWord(*editor);
    editor->SetLetterSpacing(float(value));
  }
  m_fLetterSpace = float(value);
}

void TextSpacingDlg::ApplyWordSpace() {
  CTextEditor* editor = Editor();
  const wxString text = m_pWord->GetValue();
  if (!editor || !SpacingValueApplies(text, m_fWordSpace)) return;
  const double value = ReadLeadingNumber(text);
  {
    // The word spacing's step carries the letter spacing's label, as it always has.
    TEUndoGroup group(zpDocGetSelect(editor->Pdf()), LoadString16(kLabelLetterSpacing), editor->View()->GetMouseMode());
    selectShownWord(*editor);
    editor->SetWordSpacing(float(value));
  }
  m_fWordSpace = float(value);
}

void TextSpacingDlg::OnLineSpaceEdited() {
  if (!m_bLive) return;
  TypeLineSpace(&m_lineSpacing, m_pLineMode->GetSelection(), m_pLine->GetValue());
}

void TextSpacingDlg::OnLineSpaceModeChanged() {
  if (!m_bLive) return;
  const int entry = m_pLineMode->GetSelection();
  if (entry == wxNOT_FOUND) return;
  // Must come before the refill: it reads whether the box is empty and picks the number that
  // ShowLineSpacingNow then shows.
  ChooseLineSpaceMode(&m_lineSpacing, entry, m_pLine->GetValue());
  m_bLive = 0;
  ShowLineSpacingNow();
  m_bLive = 1;
  // The number is selected with the focus in the box, so typing replaces it at once.
  m_pLine->SelectAll();
  m_pLine->SetFocus();
  // A new mode applies whatever the value.
  m_fLeadingShown = kSpacingNone;
  ApplyLineSpace();
}

// Works from m_lineSpacing and not from the box, so the number keeps its full precision. It is in
// lines for Multiple and in points for the other modes; without a mode nothing is applied.
void TextSpacingDlg::ApplyLineSpace() {
  CTextEditor* editor = Editor();
  if (!editor || m_lineSpacing.mode.empty()) return;
  const float value = m_lineSpacing.leading;
  if (value != kLeadingNone && std::fabs(double(value) - m_fLeadingShown) < 0.0005) return;
  if (value == kLeadingNone && m_fLeadingShown == kLeadingNone) return;
  editor->SetLeading(m_lineSpacing.mode.c_str(), value);
  m_fLeadingShown = value;
}

void TextSpacingDlg::OnUnitChanged() {
  const int entry = m_pUnits->GetSelection();
  const PageUnit* unit = entry == wxNOT_FOUND ? nullptr : GetPageUnit(entry + 1);
  AppPrefs* prefs = GetAppPrefs();
  if (!unit || !prefs) return;
  // Read before the preference is replaced, because the number in the box is still in the old
  // unit.
  const int old = paraUnitCode();
  // The preferences own this string on the C heap, so the old one is freed and the new one made
  // with strdup.
  free(prefs->paraUnits);
  prefs->paraUnits = strdup(unit->name);
  if (m_pPara->GetValue().empty()) return;
  const wxString converted = ConvertParaSpace(m_pPara->GetValue(), old, entry + 1);
  m_pPara->ChangeValue(converted);
  // Only the display changes, not the paragraph. The remembered value follows the converted text,
  // or the next loss of focus would take the new number for an edit. kSpacingNone is no measure
  // and stays.
  if (m_fSpaceAfter != kSpacingNone) m_fSpaceAfter = float(ReadLeadingNumber(converted));
}

// Takes the same path as typing 0 in both boxes, so a spacing already at 0 is left alone and each
// change gets its own undo group. ChangeValue sends no event, hence the direct calls. Without a
// selection, the first change selects the word at the caret, and the second then works on that
// selection.
void TextSpacingDlg::OnReset() {
  m_pWord->ChangeValue("0");
  ApplyWordSpace();
  m_pLetter->ChangeValue("0");
  ApplyLetterSpace();
}
