/*
 * Edits the underline or strikethrough settings of a piece of text through a private copy of its
 * decoration record. The constructor takes a copy of the editor's selection, or the word at the
 * caret, reads the decoration and font size common to it and fills the controls. Box clicks and
 * colour picks go into the record at once, while the weight and offset fields are read only on OK,
 * which then applies the record to the text; Cancel applies nothing. What is shown and enabled is
 * decided by plain functions that do not touch the controls. m_kind doubles as the record's slot,
 * 0 for underline and 1 for strikethrough.
 */
#include "gui/text/decorationdlg.h"
#include "gui/view/helptopic.h"

#include <charconv>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "content/zpcolour.h"
#include "edit/zptlselect_attribs.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/tovekspicker.h"
#include "gui/controls/messagebox.h"
#include "gui/text/textvaluedlgs.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "text/zptlselect.h"

namespace {

// std::to_chars ignores the locale, so the decimal sign is a point everywhere. It writes no
// terminating zero, hence the end pointer. The largest float needs 39 digits, a sign, the point
// and two decimals, 43 characters, which fits.
std::string TwoDecimals(float value) {
  char text[48];
  auto r = std::to_chars(text, text + sizeof text, double(value), std::chars_format::fixed, 2);
  return std::string(text, r.ptr);
}

// A value the selection does not share is mixed, whatever the flag itself says.
int BoxOf(bool common, bool on) { return common ? (on ? kBoxChecked : kBoxClear) : kBoxMixed; }

int StateOf(const wxCheckBox* box) {
  switch (box->Get3StateValue()) {
    case wxCHK_CHECKED: return kBoxChecked;
    case wxCHK_UNDETERMINED: return kBoxMixed;
    default: return kBoxClear;
  }
}

void ShowBox(wxCheckBox* box, int state) {
  box->Set3StateValue(state == kBoxChecked ? wxCHK_CHECKED : state == kBoxMixed ? wxCHK_UNDETERMINED : wxCHK_UNCHECKED);
}

}  // namespace

// ---- Rules

DecorationShown DescribeDecoration(const ZPTextDecoration& record, int slot, float size) {
  // A slot other than 0 or 1 gives the default description. A value that is mixed, or automatic
  // without a common font size, becomes an empty string; the field then stays empty, which OnOK
  // takes as leaving the record's value alone.
  DecorationShown shown;
  if (slot != 0 && slot != 1) return shown;
  const ZPTDSlot& s = record.slot[slot];
  const auto value = [&](bool isAuto, float stored, float automatic, uint8_t valueBit) -> std::string {
    // An automatic value needs the size the selection has in common.
    if (isAuto) return size > 0 && !(s.mixed & valueBit) ? TwoDecimals(automatic) : std::string();
    return s.mixed & valueBit ? std::string() : TwoDecimals(stored);
  };
  int isAuto = 0;
  const float weight = zpTDGetWidth(&record, slot, size, &isAuto);
  shown.weight = value(isAuto != 0, s.width, weight, ZPTD_MIXED_WIDTH);
  shown.autoWeight = BoxOf(!(s.mixed & ZPTD_MIXED_WIDTH_AUTO), s.widthAuto);
  // This overwrites isAuto, so the weight has to be described before this call.
  const float offset = zpTDGetOffset(&record, slot, size, &isAuto);
  shown.offset = value(isAuto != 0, s.offset, offset, ZPTD_MIXED_OFFSET);
  shown.autoOffset = BoxOf(!(s.mixed & ZPTD_MIXED_OFFSET_AUTO), s.offsetAuto);
  shown.sameColour = BoxOf(!(s.mixed & ZPTD_MIXED_COLOUR_AUTO), s.colourAuto);
  shown.enable = BoxOf(!(s.mixed & ZPTD_MIXED_ON), s.on);
  return shown;
}

// A mixed Enable counts as on, and a mixed Auto leaves its field open for typing; only a fully
// checked Auto or "Same as text" locks what it governs. With Enable checked, Auto weight mixed and
// Auto offset checked, the weight can be edited and the offset cannot.
DecorationEnabling DecorationControlsEnabled(int enable, int autoWeight, int autoOffset, int sameColour) {
  DecorationEnabling e;
  e.boxes = enable == kBoxChecked || enable == kBoxMixed;
  e.weight = e.boxes && autoWeight != kBoxChecked;
  e.offset = e.boxes && autoOffset != kBoxChecked;
  e.choose = e.boxes && sameColour != kBoxChecked;
  return e;
}

// A click always settles a box: mixed can be loaded from the record, but a user's click never
// leaves it behind.
int ClickedBoxState(int stateAfterClick) { return stateAfterClick == kBoxMixed ? kBoxClear : stateAfterClick; }

std::u16string DecorationUndoLabel(int kind) {
  switch (kind) {
    case 0: return TextUndoLabel(kLabelUnderlineOptions);
    case 1: return TextUndoLabel(kLabelStrikethroughOptions);
    default: return TextUndoLabel(kLabelDecorationOptions);
  }
}

// ---- Dialog

CDecorationDlg::CDecorationDlg(COrvaloUnekView* view, int kind) : m_pView(view), m_kind(kind == 1 ? 1 : 0) {
  // A kind other than 1 has become 0 by now, so the title, the slot and the undo label agree.
  Create(view ? wxGetTopLevelParent(view->GetCanvas()) : nullptr, wxID_ANY,
         m_kind == 0 ? "Underline Options" : "Strikethrough Options");
  m_pEditor = view ? view->FindTextEditor() : nullptr;
  if (m_pEditor) {
    // A copy of the selection, or the word at the caret.
    if (m_pEditor->Cursor().Selection()) m_pSel = zpTLSelectDup(m_pEditor->Cursor().Selection());
    else if (m_pEditor->Cursor().CaretLine())
      m_pSel = zpTLSelectWord(m_pEditor->Cursor().CaretLine(), m_pEditor->Cursor().CaretIndex());
  }
  // Without an editor or any text at the caret there is no record, and ShowRecord then disables
  // the controls.
  if (m_pSel) {
    m_pRecord = zpTLSelectGetCommonDecoration(m_pSel, m_kind);
    zpTLSelectGetCommonFontSize(m_pSel, &m_size);
  }

  auto* main = new wxBoxSizer(wxVERTICAL);
  m_pEnable = new wxCheckBox(this, wxID_ANY, "&Enable", wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
  // Hidden here, but still in use: its state comes from the record and decides whether the other
  // controls are enabled.
  m_pEnable->Hide();
  main->Add(m_pEnable, 0, wxALL, 4);
  auto* grid = new wxFlexGridSizer(4, 6, 6);
  const auto row = [&](const char* label, wxTextCtrl*& field, wxCheckBox*& box) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(80, -1), wxTE_RIGHT);
    grid->Add(field, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "pts"), 0, wxALIGN_CENTER_VERTICAL);
    box = new wxCheckBox(this, wxID_ANY, "&Auto", wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
    grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
  };
  row("&Weight:", m_pWeight, m_pAutoWeight);
  row("O&ffset:", m_pOffset, m_pAutoOffset);
  main->Add(grid, 0, wxALL, 10);
  auto* colourRow = new wxBoxSizer(wxHORIZONTAL);
  colourRow->Add(new wxStaticText(this, wxID_ANY, "&Colour:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_pColour = new CColourButton(this, wxID_ANY, FromDIP(wxSize(48, 26)));
  colourRow->Add(m_pColour, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_pChoose = new wxButton(this, wxID_ANY, "C&hoose...");
  colourRow->Add(m_pChoose, 0, wxRIGHT, 6);
  m_pSameColour = new wxCheckBox(this, wxID_ANY, "&Same as text", wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
  colourRow->Add(m_pSameColour, 0, wxALIGN_CENTER_VERTICAL);
  main->Add(colourRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "&OK");
  ok->SetDefault();
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Ca&ncel"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0);
  main->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(main);

  // The handlers do not skip the events, so the toolkit's own closing does not run as well and
  // both buttons end in Finish, as does closing the window.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  BindHelpTopic(this, FindWindow(wxID_HELP), "UnderlineStrikethrough");
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  m_pChoose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChoose(); });
  // The colour button chooses as "C&hoose..." does.
  m_pColour->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChoose(); });
  for (wxCheckBox* box : {m_pEnable, m_pAutoWeight, m_pAutoOffset, m_pSameColour})
    box->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent&) { OnBoxClicked(box); });
  ApplyVisualManagerStyle();
  // Comes last, as it writes to every control created above.
  ShowRecord();
}

CDecorationDlg::~CDecorationDlg() {
  // The record and the selection belong to the dialog, the view and the editor do not. free
  // accepts null, so a dialog without a record needs no check.
  free(m_pRecord);
  free(m_pSel);
}

void CDecorationDlg::ShowRecord() {
  if (!m_pRecord) {
    // Nothing to edit: only the buttons work.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pEnable, m_pWeight, m_pAutoWeight, m_pOffset, m_pAutoOffset,
                                                        m_pChoose, m_pColour, m_pSameColour})
      w->Disable();
    return;
  }
  const DecorationShown shown = DescribeDecoration(*m_pRecord, m_kind, m_size);
  // ChangeValue, unlike SetValue, sends no text event.
  m_pWeight->ChangeValue(wxString::FromUTF8(shown.weight));
  m_pOffset->ChangeValue(wxString::FromUTF8(shown.offset));
  ShowBox(m_pAutoWeight, shown.autoWeight);
  ShowBox(m_pAutoOffset, shown.autoOffset);
  ShowBox(m_pSameColour, shown.sameColour);
  ShowBox(m_pEnable, shown.enable);
  ZPColour colour{};
  zpTDGetColour(m_pRecord, m_kind, &colour);
  float rgb[3] = {0, 0, 0};
  ZPPage* page = m_pView ? m_pView->GetCurPage() : nullptr;
  zpColourGetRGB(page, rgb, &colour);
  // Limits a component to 0 to 1 and rounds it: 0.5 gives 127.5 + 0.5 = 128.
  const auto byte = [](float v) { return static_cast<unsigned char>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5f); };
  m_pColour->SetColour(RGB(byte(rgb[0]), byte(rgb[1]), byte(rgb[2])), false);
  // Reads the boxes, not the record, so they must show their states first.
  EnableControls();
}

void CDecorationDlg::EnableControls() {
  if (!m_pRecord) return;
  const DecorationEnabling e = DecorationControlsEnabled(StateOf(m_pEnable), StateOf(m_pAutoWeight),
                                                         StateOf(m_pAutoOffset), StateOf(m_pSameColour));
  m_pAutoWeight->Enable(e.boxes);
  m_pAutoOffset->Enable(e.boxes);
  m_pSameColour->Enable(e.boxes);
  m_pWeight->Enable(e.weight);
  m_pOffset->Enable(e.offset);
  m_pChoose->Enable(e.choose);
  m_pColour->Enable(e.choose);
}

void CDecorationDlg::OnBoxClicked(wxCheckBox* box) {
  if (!m_pRecord || !box) return;
  // The control has already changed when its event arrives, so StateOf gives the state after the
  // click. The box is set again because that state may have been turned from mixed to clear.
  const int state = ClickedBoxState(StateOf(box));
  ShowBox(box, state);
  const int on = state == kBoxChecked ? 1 : 0;
  if (box == m_pAutoWeight) zpTDSetWidthAuto(m_pRecord, m_kind, on);
  else if (box == m_pAutoOffset) zpTDSetOffsetAuto(m_pRecord, m_kind, on);
  else if (box == m_pSameColour) zpTDSetColourAuto(m_pRecord, m_kind, on);
  else if (box == m_pEnable) {
    // As long as ZPTD_MIXED_ON is set, DescribeDecoration reports mixed whatever the flag says, so
    // the bit is cleared along with setting the flag.
    zpTDSetOn(m_pRecord, m_kind, on);
    zpTDClearMixed(m_pRecord, m_kind, ZPTD_MIXED_ON);
  }
  // Only the enabling is refreshed. The fields keep their text, so the number shown while Auto was
  // on remains as a starting value when Auto is cleared.
  EnableControls();
}

void CDecorationDlg::SetPickedColour(unsigned char r, unsigned char g, unsigned char b) {
  if (!m_pRecord) return;
  ZPColour colour{};
  zpColourSetRGB(&colour, r / 255.0f, g / 255.0f, b / 255.0f);
  zpTDSetColour(m_pRecord, m_kind, &colour);
  m_pColour->SetColour(RGB(r, g, b), false);
}

void CDecorationDlg::OnChoose() {
  if (!m_pRecord) return;
  // The compact colour dialog, without its no-colour box and width row: a decoration always has a
  // colour of its own.
  ToveksPicker picker(m_pColour->GetColour(), this);
  picker.m_bPlain = true;
  if (picker.DoModal() == IDOK) {
    const COLORREF c = picker.GetNewColour();
    // A COLORREF has red in its lowest byte: 0x00FF8000 splits into red 0x00, green 0x80 and blue
    // 0xFF.
    SetPickedColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  SetFocus();
}

int CDecorationDlg::DoModal() {
  RestoreDialogPosition("Decoration", this);
  if (m_pView) m_pView->SetSkipPaints(1);
  const int answer = CBCGPDialogStyled::DoModal();
  if (m_pView) m_pView->SetSkipPaints(1);
  return answer;
}

void CDecorationDlg::Finish(int code) {
  // Saved before the window is closed or hidden, under the name DoModal restores from; underline
  // and strikethrough share one position.
  SaveWindowPosition("Decoration", this);
  SetReturnCode(code);
  // EndModal may only be called while the dialog runs modally; otherwise it is just hidden, and
  // the code set above is all that records the answer.
  if (IsModal()) EndModal(code);
  else Hide();
}

void CDecorationDlg::OnCancel() { Finish(wxID_CANCEL); }

void CDecorationDlg::OnOK() {
  if (m_pRecord) {
    // A field holding a number sets its value; an empty one keeps the record's.
    const FieldNumber weight = ReadNumberField(std::string(m_pWeight->GetValue().utf8_str()));
    // Both fields are read before either is stored, so a weight of "1.5" with an offset of "abc"
    // leaves the record as it was and the dialog open.
    const FieldNumber offset = ReadNumberField(std::string(m_pOffset->GetValue().utf8_str()));
    if (weight.kind == FieldNumber::Invalid || offset.kind == FieldNumber::Invalid) {
      ShowMessageUtf8("Please enter a number.");
      return;
    }
    // A disabled field can still show an automatic number. Testing IsEnabled keeps that number
    // from being stored as a width the user set.
    if (weight.kind == FieldNumber::Number && m_pWeight->IsEnabled()) zpTDSetWidth(m_pRecord, m_kind, float(weight.value));
    if (offset.kind == FieldNumber::Number && m_pOffset->IsEnabled())
      zpTDSetOffset(m_pRecord, m_kind, float(offset.value));
    // Runs even if nothing was changed in the dialog; the text is altered here and nowhere else in
    // it.
    if (m_pEditor && m_pSel) ApplyTextDecoration(m_pEditor, m_pSel, m_pRecord, m_kind, DecorationUndoLabel(m_kind));
  }
  Finish(wxID_OK);
}
