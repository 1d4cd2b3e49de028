/*
 * Lists a document's form fields with check boxes and turns the ticks into an allocated array of
 * field entries for a reset or submit action. The constructor fetches the widgets, folds them into
 * one row per field and sets the initial ticks; TakeSelection reads the ticks once on OK, and
 * GetSelection hands the array over. RunResetOptions wraps the whole sequence. A null array after
 * OK stands for every field, so callers need the return code to tell it from Cancel.
 */
#include "gui/dialogs/resetoptions.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <cstring>

#include "gui/view/dravikwinutils.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {
constexpr const char* kPositionKey = "ResetOptions";
}

ResetOptions::ResetOptions(ZPDoc* doc, ZPAcroForm* form, const ZPFieldListEntry* current, int32_t currentCount,
                           int32_t exclude, bool submitVariant)
    : CBCGPDialogStyled(nullptr, wxID_ANY, submitVariant ? "Field Selection" : "Reset a Form", wxDefaultPosition,
                        wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc),
      m_bSubmit(submitVariant) {
  (void)form;  // passed through by the callers; the fields are the document's
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, submitVariant ? "Select the fields to submit" : "Select field to reset:"),
              0, wxALL, FromDIP(8));
  m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(300), FromDIP(240)),
                           wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
  m_pList->EnableCheckBoxes(true);
  m_pList->AppendColumn("", wxLIST_FORMAT_LEFT, FromDIP(300) - 20);
  m_pList->AppendColumn("", wxLIST_FORMAT_LEFT, 0);
  // The hidden column keeps its width.
  m_pList->Bind(wxEVT_LIST_COL_BEGIN_DRAG, [](wxListEvent& e) {
    if (e.GetColumn() == 1) e.Veto();
  });
  column->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
  if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL)) column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizerAndFit(column);
  RestoreWindowPosition(kPositionKey, this);
  Bind(wxEVT_BUTTON, &ResetOptions::OnOK, this, wxID_OK);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    SaveWindowPosition(kPositionKey, this);
    e.Skip();
  });

  int32_t count = 0;
  ZPFieldListEntry* all = zpAcroFormGetDocResetWidgetArray(doc, &count, submitVariant ? 1 : 0);
  // The entries are copied into m_fields, so the fetched array can be freed at once; a null array
  // leaves the list empty.
  if (all && count > 0) m_fields.assign(all, all + count);
  free(all);
  dvkErrorClear();
  // Several widgets of one field make one row.
  for (size_t i = 0; i < m_fields.size(); i++) {
    // Compares with the preceding entry only, so widgets of one field must be adjacent to merge.
    // Names A, A, B give rows A and B, with m_rowField holding 0 and 2, the index of each field's
    // first widget.
    if (i > 0 && !std::strcmp(m_fields[i].name, m_fields[i - 1].name)) continue;
    const long row = m_pList->InsertItem(m_pList->GetItemCount(), wxString::FromUTF8(m_fields[i].name));
    m_pList->SetItem(row, 1, wxString::Format("%zu", i));
    m_rowField.push_back(long(i));
  }
  const long rows = m_pList->GetItemCount();
  // Ticks everything when there is no earlier choice or when that choice names the fields to leave
  // out; the loop below then adjusts the named rows. With rows A, B, C and B as the current list,
  // exclude 0 ticks just B, while exclude 1 ticks A and C. Names that match no row are ignored.
  if (!current || currentCount <= 0 || exclude)
    for (long r = 0; r < rows; r++) m_pList->CheckItem(r, true);
  if (current && currentCount > 0)
    for (int32_t k = 0; k < currentCount; k++)
      for (long r = 0; r < rows; r++)
        if (!std::strcmp(m_fields[size_t(m_rowField[size_t(r)])].name, current[k].name)) {
          m_pList->CheckItem(r, !exclude);
          break;
        }
}

const ZPFieldListEntry& ResetOptions::RowField(long row) const { return m_fields[size_t(m_rowField[size_t(row)])]; }

// Runs once per dialog: OnOK and DoModal both call it, and m_bTaken makes the second call do
// nothing.
void ResetOptions::TakeSelection() {
  if (m_bTaken) return;
  m_bTaken = true;
  free(m_pSelection);
  m_pSelection = nullptr;
  m_nSelection = 0;
  const long rows = m_pList->GetItemCount();
  std::vector<long> ticked;
  for (long r = 0; r < rows; r++)
    if (m_pList->IsItemChecked(r)) ticked.push_back(r);
  // None ticked and all ticked alike stand for every field.
  if (ticked.empty() || long(ticked.size()) == rows) {
    // The array stays null here, and GetSelection reports a count of 0 for a null array, whatever
    // m_nSelection holds.
    m_nSelection = ticked.empty() ? 0 : int32_t(rows);
    return;
  }
  m_pSelection = static_cast<ZPFieldListEntry*>(dvkMalloc(sizeof(ZPFieldListEntry) * ticked.size(), "GetResetOptions"));
  if (!m_pSelection) return;
  // Each ticked row contributes a single entry, that of its field's first widget.
  for (size_t i = 0; i < ticked.size(); i++) m_pSelection[i] = RowField(ticked[i]);
  m_nSelection = int32_t(ticked.size());
}

void ResetOptions::OnOK(wxCommandEvent&) {
  TakeSelection();
  SaveWindowPosition(kPositionKey, this);
  EndModal(wxID_OK);
}

int ResetOptions::DoModal() {
  const int rc = CBCGPDialogStyled::DoModal();
  // Covers an IDOK that did not come through the OK button's handler; after OnOK it has no effect.
  if (rc == IDOK) TakeSelection();
  return rc;
}

// Ownership passes to the caller, who releases the array with free. The member is cleared, so a
// second call returns null and a count of 0.
ZPFieldListEntry* ResetOptions::GetSelection(int32_t* count) {
  if (count) *count = m_pSelection ? m_nSelection : 0;
  ZPFieldListEntry* out = m_pSelection;
  m_pSelection = nullptr;
  return out;
}

// Both outputs are optional and are cleared first, so after Cancel they hold null and 0. The
// caller owns the array returned in chosen.
int RunResetOptions(ZPDoc* doc, ZPAcroForm* field, bool submitVariant, const ZPFieldListEntry* current,
                    int32_t currentCount, int32_t exclude, ZPFieldListEntry** chosen, int32_t* chosenCount) {
  if (chosen) *chosen = nullptr;
  if (chosenCount) *chosenCount = 0;
  ResetOptions dialog(doc, field, current, currentCount, exclude, submitVariant);
  const int rc = dialog.DoModal();
  if (rc == IDOK) {
    int32_t n = 0;
    ZPFieldListEntry* list = dialog.GetSelection(&n);
    if (chosen) *chosen = list;
    else free(list);
    if (chosenCount) *chosenCount = n;
  }
  return rc;
}
