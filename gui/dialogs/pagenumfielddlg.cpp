/*
 * Asks for a numbering style and an offset, types the resulting number of the current page into
 * the text editor and marks the typed characters as a field. DoModal fills the controls from the
 * members; OnOK reads them back and calls InsertField, which does the editing. The view must be
 * set before the dialog is accepted, since InsertField returns at once without it. The members
 * keep the last accepted values, so showing the same object again starts from them.
 */
#include "gui/dialogs/pagenumfielddlg.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <charconv>
#include <cstdlib>
#include <string>

#include "document/zpdocapi.h"
#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/pagenumber.h"
#include "text/zptlfield.h"
#include "text/zptline.h"

InsertPageNumField::InsertPageNumField(wxWindow* parent) {
  Create(parent, wxID_ANY, "Insert Page Number Field");
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  const char* const labels[3] = {"&Simple  (1, 2, 3...)", "&Lower-case Roman Numeral (v, vi, vii...)",
                                 "&Upper-case Roman Numeral (V, VI, VII...)"};
  for (int i = 0; i < 3; i++) {
    // wxRB_GROUP on the first button alone joins the three into one group, so choosing one clears
    // the others.
    m_pStyle[i] = new wxRadioButton(this, wxID_ANY, labels[i], wxDefaultPosition, wxDefaultSize, i ? 0 : wxRB_GROUP);
    column->Add(m_pStyle[i], 0, wxLEFT | wxRIGHT | wxTOP, 2 * gap);
  }
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Numbering &Offset:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pOffset = new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxSize(FromDIP(60), -1));
  row->Add(m_pOffset, 0);
  column->Add(row, 0, wxALL, 2 * gap);
  auto* note = new wxStaticText(this, wxID_ANY,
                                "The font used for the page number must contain all of the characters needed for "
                                "the pages to which it applies");
  note->Wrap(FromDIP(300));
  column->Add(note, 0, wxLEFT | wxRIGHT, 2 * gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  ok->SetDefault();
  for (wxButton* button : {help, ok, cancel}) buttons->Add(button, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 2 * gap);
  SetSizerAndFit(column);
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("UsingCopyAcrossPages"); });
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (OnOK() && IsModal()) EndModal(wxID_OK);
  });
  ApplyVisualManagerStyle();
}

bool InsertPageNumField::OnInitDialog() {
  m_pOffset->ChangeValue(wxString::Format("%d", m_nOffset));
  m_pStyle[m_nStyle >= 0 && m_nStyle < 3 ? m_nStyle : 0]->SetValue(true);
  return true;
}

bool InsertPageNumField::OnOK() {
  const std::string text = m_pOffset->GetValue().Strip(wxString::both).utf8_string();
  int32_t offset = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), offset);
  // The number must use up the whole text: "12a" stops at the a and is refused, as are an empty
  // field, a value beyond 32 bits and "+3", because from_chars takes no plus sign. "-2" is
  // accepted. The members are untouched until this check has passed.
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
    wxBell();
    m_pOffset->SetFocus();
    return false;
  }
  m_nOffset = offset;
  m_nStyle = 0;
  for (int i = 0; i < 3; i++)
    if (m_pStyle[i]->GetValue()) m_nStyle = i;
  InsertField();
  return true;
}

void InsertPageNumField::InsertField() {
  if (!m_pView) return;
  CTextEditor* editor = m_pView->IsTextEditActive() ? m_pView->FindTextEditor() : nullptr;
  ichar* number = dvkFormatPageNumber(m_pView->GetCurPageNum() + 1, m_nStyle, m_nOffset, nullptr);
  // No text to insert (a Roman numeral of a number below 1): nothing is inserted.
  if (!number || !editor || !editor->Cursor().CaretLine()) {
    free(number);
    dvkErrorClear();
    return;
  }
  ZPSelect* select = m_pView->GetPdfDoc() ? zpDocGetSelect(m_pView->GetPdfDoc()) : nullptr;
  // Puts the typed characters and the field into one undo group. If the group could not be begun,
  // grouped stays false and no end mark is set below.
  const bool grouped = select && zpSelectUndoBeginIChar(select, u"Insert Page Number Field") == 0;
  const int32_t count = int32_t(istrlen(number));
  for (int32_t i = 0; i < count; i++) editor->insertChar(number[i]);
  free(number);
  // The inserted characters end before the caret: found back from it, since the insertion may
  // have laid the lines out again.
  ZPTLine* endLine = editor->Cursor().CaretLine();
  int32_t endIndex = editor->Cursor().CaretIndex();
  bool found = endLine && zpTLGotoPrevChar(&endLine, &endIndex);
  ZPTLine* startLine = endLine;
  int32_t startIndex = endIndex;
  // The step before the loop reached the last inserted character, so count - 1 more steps reach
  // the first: for "12" one step goes from the 2 to the 1. If a step fails, no field is made and
  // the number stays as plain text.
  for (int32_t i = 1; found && i < count; i++) found = zpTLGotoPrevChar(&startLine, &startIndex) != 0;
  ZPTLSelect* inserted = found ? zpTLSelectRange(startLine, startIndex, endLine, endIndex) : nullptr;
  if (inserted) {
    if (ZPDict* field = zpDocCreateFieldDict(startLine->page, "PageNum")) {
      zpDictSetIString(field, "Description", u"Page Number Field");
      zpDictPutInt(field, "PageNumFormat", m_nStyle);
      zpDictPutInt(field, "PageNumOffset", m_nOffset);
      if (zpTLSelectSetField(field, inserted) != 0) dvkErrorClear();
    }
    free(inserted);
  }
  if (grouped) zpSelectUndoEndMark(select);
  dvkErrorClear();
}

int InsertPageNumField::DoModal() {
  // Runs before the base class shows the dialog, so the controls already hold the members' values
  // when it appears.
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}
