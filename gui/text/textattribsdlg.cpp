/*
 * Edits the field tag on the text selected in the text editor, or creates one. DoModal calls Init
 * first, which finds the field, fills the controls from its dictionary and opens an undo group.
 * The controls are written to the dictionary only in Apply, so until then just the letter spacing
 * button changes the document. Every way out ends in CloseUndoGroup, which keeps the group as one
 * step or rolls it back, and m_bDone tells DoModal whether a handler has already done this. The
 * free functions at the top hold the conversions between list items, codes and stored names and
 * need no window.
 */
#include "gui/text/textattribsdlg.h"

#include <cstdlib>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/zppage.h"
#include "edit/zpreplace.h"
#include "document/zpdocapi.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zptlselect_attribs.h"
#include "gui/controls/messagebox.h"
#include "gui/text/textvaluedlgs.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptlfield.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

namespace {

const char* const kPositionName = "TextAttribs";
constexpr char16_t kSoftHyphen = 0x00AD;
// Indexed by the item of the line alignment list built in Build, where 0 stands for Auto; the
// order of both must match.
constexpr int kLineCodes[5] = {0, 'L', 'C', 'R', 'F'};
// Indexed by the item of the text alignment list, which has neither Auto nor Full.
constexpr int kTextCodes[3] = {'L', 'C', 'R'};

bool isSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0 || c == 0x2028 || c == 0x2029; }

// A null on either side compares as different, so a missing entry falls through to the default
// item in the functions below.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

const char* nameText(ZPDict* dict, const char* key) {
  ZPName* name = dict ? zpStyleGetName(dict, key) : nullptr;
  return name ? zpNameGetStr(name) : nullptr;
}

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------------

std::u16string ProposedFieldName(const std::u16string& selected) {
  std::u16string name;
  for (char16_t c : selected)
    if (c != kSoftHyphen) name += c;
  // Soft hyphens are gone by now and do not use up the 25 places. Spaces are trimmed after the
  // cut, so a name cut just behind a space does not end in one; a selection of nothing but spaces
  // gives an empty name.
  if (name.size() > 25) name.resize(25);
  size_t from = 0, to = name.size();
  while (from < to && isSpace(name[from])) from++;
  while (to > from && isSpace(name[to - 1])) to--;
  return name.substr(from, to - from);
}

// A missing or unknown name gives item 2, Containing Paragraph, and the reverse function likewise
// turns anything but 0 and 1 into "Para".
int ReflowItemOfName(const char* name) { return same(name, "Text") ? 0 : same(name, "Line") ? 1 : 2; }
const char* ReflowNameOfItem(int item) { return item == 0 ? "Text" : item == 1 ? "Line" : "Para"; }
int CaseItemOfName(const char* name) { return same(name, "Upper") ? 1 : same(name, "Lower") ? 2 : 0; }
const char* CaseNameOfItem(int item) { return item == 1 ? "Upper" : item == 2 ? "Lower" : "None"; }
int ControlItemOfName(const char* name) { return same(name, "DeletePara") ? 1 : 0; }
const char* ControlNameOfItem(int item) { return item == 1 ? "DeletePara" : "None"; }
// The default is used when the field stores no known type; Init passes 0, single line, when the
// text starts and ends on the same line.
int FieldTypeItemOfName(const char* name, int defaultItem) {
  return same(name, "Single") ? 0 : same(name, "Multiple") ? 1 : defaultItem;
}
const char* FieldTypeNameOfItem(int item) { return item == 0 ? "Single" : "Multiple"; }

// The same code has a different item in each list: 'C' is item 2 of the line list but item 1 of
// the text list. A code the list lacks gives item 0, so 'F' shows as Left in the text list.
int AlignItemOfCode(int reflowItem, int code) {
  if (reflowItem == 1) {
    for (int i = 0; i < 5; i++)
      if (kLineCodes[i] == code) return i;
    return 0;
  }
  for (int i = 0; i < 3; i++)
    if (kTextCodes[i] == code) return i;
  return 0;
}

// Only the list that belongs to the reflow item counts. Reflow 1 with line item 3 gives 'R', while
// reflow 2 gives 0 whatever the lists show, and AlignNameOfCode stores that as "Auto".
int AlignCodeOfItems(int reflowItem, int lineItem, int textItem) {
  if (reflowItem == 1) return lineItem >= 0 && lineItem < 5 ? kLineCodes[lineItem] : 0;
  if (reflowItem == 2) return 0;
  return textItem == 1 ? 'C' : textItem == 2 ? 'R' : 'L';
}

// The stored names speak of start and end where the lists say left and right.
const char* AlignNameOfCode(int code) {
  switch (code) {
    case 'L': return "Start";
    case 'C': return "Center";
    case 'R': return "End";
    case 'F': return "Justify";
    default: return "Auto";
  }
}

AlignListsShown AlignListsFor(int reflowItem) {
  AlignListsShown s;
  if (reflowItem == 0) {
    s.textShown = s.textEnabled = true;
  } else if (reflowItem == 1) {
    s.lineShown = s.lineEnabled = true;
  } else {
    // Containing Paragraph aligns as the paragraph does: the list stays, disabled.
    s.lineShown = true;
  }
  return s;
}

// A field's own value wins, and 0 there means Reset. Otherwise the spacing common to the selection
// is taken, or its mean when the common one is unknown or 0. A common spacing of 60.7 shows 60
// with Set to chosen; 30 shows 30 but leaves Reset chosen, as it is not above 50.
LetterSpacingStart LetterSpacingStartFor(bool hasField, int fieldValue, bool hasSelection, bool commonKnown,
                                         float common, bool meanKnown, float mean) {
  LetterSpacingStart s;
  if (hasField) {
    s.value = fieldValue;
    s.set = fieldValue != 0;
    return s;
  }
  if (!hasSelection) return s;
  float x = commonKnown ? common : 0;
  if (!commonKnown || x == 0) x = meanKnown ? mean : 0;
  s.value = int(x);
  s.set = x > 50;
  return s;
}

// ---- The dialog -------------------------------------------------------------------------------------

CTextAttribsDlg::CTextAttribsDlg(COrvaloUnekView* view) : m_pView(view) {
  m_pEditor = view ? view->FindTextEditor() : nullptr;
  Build();
}

CTextAttribsDlg::~CTextAttribsDlg() = default;

// Asked of the editor each time rather than stored, because setting the selection or the letter
// spacing can leave an earlier pointer stale.
ZPTLSelect* CTextAttribsDlg::Selection() { return m_pEditor ? m_pEditor->Cursor().Selection() : nullptr; }

void CTextAttribsDlg::Build() {
  Create(m_pView ? wxGetTopLevelParent(m_pView->GetCanvas()) : nullptr, 4084, "Tag (for field replacement)");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, FromDIP(5), FromDIP(6));
  grid->AddGrowableCol(1);
  auto label = [&](const char* text) { grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTRE_VERTICAL); };
  label("Field Name:");
  m_pName = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(220), -1));
  grid->Add(m_pName, 1, wxEXPAND);
  // The description is kept, not shown.
  m_pDescription = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
  m_pDescription->Hide();
  label("&Reflow:");
  // The item order is the one ReflowItemOfName and AlignListsFor count by.
  const wxString reflows[] = {"New Text Only", "Containing Line", "Containing Paragraph"};
  m_pReflow = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, reflows);
  grid->Add(m_pReflow, 1, wxEXPAND);
  label("&Alignment:");
  auto* aligns = new wxBoxSizer(wxHORIZONTAL);
  const wxString lineAligns[] = {"Auto", "Left", "Centre", "Right", "Full"};
  const wxString textAligns[] = {"Left", "Centre", "Right"};
  // Both alignment lists share one cell of the grid; OnReflowChanged shows the one that fits the
  // reflow item.
  m_pAlignLine = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 5, lineAligns);
  m_pAlignText = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, textAligns);
  aligns->Add(m_pAlignLine, 1, wxEXPAND);
  aligns->Add(m_pAlignText, 1, wxEXPAND);
  grid->Add(aligns, 1, wxEXPAND);
  label("Letter Spacing:");
  auto* spacing = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts a new group, so this button and the next exclude each other.
  m_pReset = new wxRadioButton(this, wxID_ANY, "Reset", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pSetTo = new wxRadioButton(this, wxID_ANY, "Set to:");
  m_pSpacing = new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxSize(FromDIP(60), -1));
  // Icon 4817 of the original is an apply arrow.
  m_pApply = new wxButton(this, wxID_ANY, wxString::FromUTF8("\xE2\x9C\x93"), wxDefaultPosition, wxSize(FromDIP(28), -1));
  m_pApply->SetToolTip("Apply the letter spacing now");
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pReset, m_pSetTo, m_pSpacing, m_pApply})
    spacing->Add(w, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, FromDIP(4));
  grid->Add(spacing, 1);
  label("Control:");
  const wxString controls[] = {"None", "Delete Para if empty"};
  m_pControl = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, controls);
  grid->Add(m_pControl, 1, wxEXPAND);
  label("Field Type:");
  const wxString types[] = {"Single line", "Multiple lines"};
  m_pFieldTypeList = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, types);
  grid->Add(m_pFieldTypeList, 1, wxEXPAND);
  label("Text Case:");
  const wxString cases[] = {"Upper and lower case", "Force upper case", "Force lower case"};
  m_pCase = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, cases);
  grid->Add(m_pCase, 1, wxEXPAND);
  // Fills the label column, so that the check box lands under the other controls.
  grid->AddSpacer(0);
  m_pRepeatable = new wxCheckBox(this, wxID_ANY, "&Repeatable");
  grid->Add(m_pRepeatable, 0);
  sizer->Add(grid, 1, wxEXPAND | wxALL, FromDIP(8));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pOK = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  m_pRemove = new wxButton(this, wxID_ANY, "&Remove");
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  help->Hide();
  for (wxButton* b : {m_pOK, cancel, m_pRemove, help}) buttons->Add(b, 0, wxALL, FromDIP(3));
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, FromDIP(4));
  SetSizerAndFit(sizer);
  m_pOK->SetDefault();

  // The handlers do not skip their events, so the toolkit's own closing of the dialog does not
  // run. That lets OnOK keep the dialog open when Apply fails.
  m_pOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
  m_pRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
  m_pApply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApplySpacing(); });
  m_pReflow->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnReflowChanged(); });
  // Fires when the user types; Init fills the box with ChangeValue, which sends no event, and so
  // sets the OK button itself.
  m_pName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateOK(); });
  for (wxRadioButton* r : {m_pReset, m_pSetTo})
    r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_pSpacing->Enable(m_pSetTo->GetValue()); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  // Escape is caught here so that it takes the same path as Cancel and rolls the undo group back.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) OnCancel();
    else e.Skip();
  });
  ApplyVisualManagerStyle();
}

// Must run before the dialog is shown, as DoModal does. It works with a null view, editor or
// selection; the controls then show their defaults.
void CTextAttribsDlg::Init() {
  RestoreWindowPosition(kPositionName, this);
  ZPTLSelect* selection = Selection();
  bool singleLine = false;
  if (selection) {
    m_pField = zpTLSelectGetFieldDict(selection);
    ZPTLine *first = nullptr, *last = nullptr;
    int32_t i = 0, j = 0;
    // True only when both ends are found and lie on the same line.
    singleLine = zpTLSelectGetStart(selection, &first, &i) && zpTLSelectGetEnd(selection, &last, &j) && first == last;
  } else if (m_pEditor && m_pEditor->Cursor().CaretLine()) {
    ZPTLine* line = m_pEditor->Cursor().CaretLine();
    const int32_t index = m_pEditor->Cursor().CaretIndex();
    // With a caret and no selection, the field is the one of the character at the caret.
    m_pField = zpTextGetFieldDict(zpTLGetChar(line, index));
    // The field's run around the caret becomes the selection.
    if (ZPTLSelect* run = m_pField ? zpTLSelectFieldAt(line, index) : nullptr) {
      ZPTLine *first = nullptr, *end = nullptr;
      int32_t a = 0, b = 0;
      singleLine = zpTLSelectGetStart(run, &first, &a) && zpTLSelectGetEnd(run, &end, &b) && first == end;
      // If the editor cannot take the run, the error is dropped and the dialog goes on with
      // whatever selection the editor has.
      if (m_pView->StartTextEdit(run, false) != 0) dvkErrorClear();
      // The run is freed here, so the selection used from now on is the editor's own.
      free(run);
      selection = Selection();
    }
  }
  dvkErrorClear();
  if (singleLine) m_nFieldType = 0;
  // There is nothing to remove until the text has a field.
  m_pRemove->Enable(m_pField != nullptr);

  char* description = m_pField ? zpStyleGetStr(m_pField, "Description") : nullptr;
  char* name = m_pField ? zpStyleGetStr(m_pField, "CalloutName") : nullptr;
  m_pDescription->ChangeValue(wxString::FromUTF8(description ? description : ""));
  m_pName->ChangeValue(wxString::FromUTF8(name ? name : ""));
  // Evaluated before name is freed below.
  const bool named = name && *name;
  free(description);
  free(name);
  m_pOK->Enable(named);
  // A field without a name, or text without a field, is offered its own text as the name, selected
  // so that typing replaces it. OK then depends on whether anything is left after trimming.
  if (!named && selection) {
    std::u16string text;
    if (ichar* chars = zpTLSelectGetText(selection)) {
      text = chars;
      free(chars);
    }
    m_pName->ChangeValue(WxStringFromIstr(ProposedFieldName(text).c_str()));
    m_pName->SetFocus();
    m_pName->SelectAll();
    UpdateOK();
  }

  m_pReflow->SetSelection(ReflowItemOfName(nameText(m_pField, "ReflowMode")));
  m_pCase->SetSelection(CaseItemOfName(nameText(m_pField, "Case")));
  m_pControl->SetSelection(ControlItemOfName(nameText(m_pField, "Control")));
  m_pFieldTypeList->SetSelection(FieldTypeItemOfName(nameText(m_pField, "EditType"), m_nFieldType));
  // Without a field the code is 'L', which is item 1 of the line list and item 0 of the text list.
  // Both lists are set, so switching the reflow item shows the same alignment.
  m_nAlign = m_pField ? zpStyleAlignFromName(zpStyleGetName(m_pField, "Align")) : 'L';
  m_pAlignLine->SetSelection(AlignItemOfCode(1, m_nAlign));
  m_pAlignText->SetSelection(AlignItemOfCode(0, m_nAlign));

  float common = 0, mean = 0;
  const bool commonKnown = selection && zpTLSelectGetCharSpacing(selection, &common);
  const bool meanKnown = selection && zpTLSelectGetMeanCharSpacing(selection, &mean);
  dvkErrorClear();
  const LetterSpacingStart start =
      LetterSpacingStartFor(m_pField != nullptr, m_pField ? zpStyleGetInt(m_pField, "LetterSpace") : 0,
                            selection != nullptr, commonKnown, common, meanKnown, mean);
  m_pSpacing->ChangeValue(wxString::Format("%d", start.value));
  (start.set ? m_pSetTo : m_pReset)->SetValue(true);
  m_pSpacing->Enable(start.set);
  // SetSelection sends no event, so the alignment lists are brought in line with the reflow item
  // by hand.
  OnReflowChanged();
  m_pRepeatable->SetValue(m_pField && zpStyleGetInt(m_pField, "Repeatable") != 0);

  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  ZPSelect* select = pdf ? zpDocGetSelect(pdf) : nullptr;
  // Opened last, so that the group holds only what the user does in the dialog. m_bGrouped stays
  // false when no mark could be set, and CloseUndoGroup then does nothing.
  m_bGrouped = select && zpSelectUndoBeginMarkIChar(select, u"TextAttribs", m_pView->GetMouseMode()) == 0;
  if (!m_bGrouped) dvkErrorClear();
}

int CTextAttribsDlg::DoModal() {
  Init();
  const int result = CBCGPDialogStyled::DoModal();
  // A dialog answered without its buttons (a test's hook) still applies or takes back its work.
  if (!m_bDone) {
    if (result == IDOK) Apply();
    else CloseUndoGroup(true);
  }
  return result;
}

// A name of spaces alone does not count as a name.
void CTextAttribsDlg::UpdateOK() { m_pOK->Enable(!m_pName->GetValue().Strip(wxString::both).empty()); }

void CTextAttribsDlg::OnReflowChanged() {
  const AlignListsShown s = AlignListsFor(m_pReflow->GetSelection());
  m_pAlignLine->Show(s.lineShown);
  m_pAlignLine->Enable(s.lineEnabled);
  m_pAlignText->Show(s.textShown);
  m_pAlignText->Enable(s.textEnabled);
  // Showing or hiding a list changes the space in the shared cell, so the sizers must run again.
  Layout();
}

void CTextAttribsDlg::OnApplySpacing() {
  if (!m_pEditor || !Selection()) return;
  long value = 0;
  // Text that is not a whole number, such as "12.5" or an empty box, is passed over without a
  // message.
  if (!m_pSpacing->GetValue().Strip(wxString::both).ToLong(&value)) return;
  ZPDoc* pdf = m_pView->GetPdfDoc();
  ZPSelect* select = pdf ? zpDocGetSelect(pdf) : nullptr;
  const std::u16string label = TextUndoLabel(kLabelLetterSpacing);
  const bool grouped = select && zpSelectUndoBeginMarkIChar(select, label.c_str(), m_pView->GetMouseMode()) == 0;
  m_pEditor->SetLetterSpacing(float(value));
  // Ended only if it was begun, so that begin and end stay paired inside the dialog's own group.
  if (grouped) zpSelectUndoEndMark(select);
  dvkErrorClear();
}

void CTextAttribsDlg::CloseUndoGroup(bool takeBack) {
  if (!m_bGrouped) return;
  // Cleared first, so a second call does nothing and the group is closed only once.
  m_bGrouped = false;
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  ZPSelect* select = pdf ? zpDocGetSelect(pdf) : nullptr;
  if (!select) return;
  // With nothing recorded in the group there is nothing to roll back, and it is simply ended
  // below.
  if (takeBack && zpSelectUndoCountOpenGroup(select) > 0) {
    // What the apply button changed goes back with the group.
    if (zpSelectUndoRollBackOpenGroup(select) != 0) ShowLastError();
    // The rolled back group is dropped as well, so that a cancelled dialog leaves no undo step
    // behind.
    zpSelectUndoDiscardOpenGroup(select);
    m_pView->RedrawAll();
  } else if (zpSelectUndoEndMark(select) != 0) {
    dvkErrorClear();
  }
}

void CTextAttribsDlg::Finish(int code) {
  SaveWindowPosition(kPositionName, this);
  // Works for a dialog that is shown modally or not; the position saved above is the one Init
  // restores.
  if (IsModal()) EndModal(code == IDOK ? wxID_OK : wxID_CANCEL);
  else Hide();
}

void CTextAttribsDlg::OnOK() {
  if (m_pName->GetValue().Strip(wxString::both).empty()) return;
  // When Apply answers false the dialog stays open with its entries.
  if (Apply()) Finish(IDOK);
}

bool CTextAttribsDlg::Apply() {
  // Set before any work, so that DoModal does not apply a second time.
  m_bDone = true;
  ZPTLSelect* selection = Selection();
  ZPPage* page = m_pView ? m_pView->GetCurPage() : nullptr;
  if (!m_pView || !m_pView->GetPdfDoc() || !selection || !page || m_pName->GetValue().Strip(wxString::both).empty()) {
    // Without a view, document, selection, page or name there is nothing to tag. The group is
    // ended, not rolled back, and true lets the dialog close.
    CloseUndoGroup(false);
    return true;
  }
  // A new field is created on the page that holds the selection, which need not be the page shown;
  // that one is only the fallback.
  if (!m_pField) m_pField = zpDocCreateFieldDict(zpTLGetPage(selection->line) ? zpTLGetPage(selection->line) : page,
                                                 nullptr);
  if (!m_pField) {
    // Nothing was written yet, so the dialog counts as unanswered again and its undo group stays
    // open.
    m_bDone = false;
    ShowLastError();
    return false;
  }
  zpStyleSetStr(m_pField, "CalloutName", m_pName->GetValue().utf8_str());
  zpStyleSetStr(m_pField, "Description", m_pDescription->GetValue().utf8_str());
  const int reflow = m_pReflow->GetSelection();
  zpStyleSetName(m_pField, "ReflowMode", zpNameIntern(ReflowNameOfItem(reflow)));
  const int code = AlignCodeOfItems(reflow, m_pAlignLine->GetSelection(), m_pAlignText->GetSelection());
  zpStyleSetName(m_pField, "Align", zpNameIntern(AlignNameOfCode(code)));
  zpStyleSetName(m_pField, "Case", zpNameIntern(CaseNameOfItem(m_pCase->GetSelection())));
  zpStyleSetName(m_pField, "Control", zpNameIntern(ControlNameOfItem(m_pControl->GetSelection())));
  zpStyleSetName(m_pField, "EditType", zpNameIntern(FieldTypeNameOfItem(m_pFieldTypeList->GetSelection())));
  long spacing = 0;
  // With Set to, the value goes both to the text and into the field. With Reset, 0 is stored,
  // which LetterSpacingStartFor reads as Reset when the dialog opens again.
  if (m_pSetTo->GetValue()) {
    OnApplySpacing();
    m_pSpacing->GetValue().Strip(wxString::both).ToLong(&spacing);
  }
  zpStyleSetInt(m_pField, "LetterSpace", int32_t(spacing));
  zpStyleSetInt(m_pField, "Repeatable", m_pRepeatable->GetValue() ? 1 : 0);
  // Asked again because OnApplySpacing above may have changed the editor's selection.
  selection = Selection();
  const int rc = selection ? zpTLSelectSetField(m_pField, selection) : 0;
  if (rc) ShowLastError();
  if (selection && zpTLGetPage(selection->line)) zpPageSetEdited(zpTLGetPage(selection->line));
  m_pView->GetDocument()->SetModifiedFlag(true);
  m_pView->RedrawAll();
  // The tag and any spacing applied earlier with the button stay together in one group.
  CloseUndoGroup(false);
  return true;
}

// Passes a null dictionary to take the tag off the selection. The group is kept, so letter spacing
// applied before Remove is kept too. Without a field the call does nothing and the dialog stays
// open.
void CTextAttribsDlg::OnRemove() {
  ZPTLSelect* selection = Selection();
  if (!m_pField || !m_pView || !m_pView->GetPdfDoc()) return;
  m_bDone = true;
  if (selection) {
    if (zpTLSelectSetField(nullptr, selection) != 0) ShowLastError();
    if (zpTLGetPage(selection->line)) zpPageSetEdited(zpTLGetPage(selection->line));
    m_pView->GetDocument()->SetModifiedFlag(true);
  }
  m_pView->RedrawAll();
  CloseUndoGroup(false);
  Finish(IDOK);
}

// Rolls back what the letter spacing button did; the other controls have not touched the document
// yet. m_bDone keeps DoModal from closing the group again.
void CTextAttribsDlg::OnCancel() {
  m_bDone = true;
  CloseUndoGroup(true);
  Finish(IDCANCEL);
}
