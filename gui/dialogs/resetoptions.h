// The dialog in which the user ticks the form fields a reset-form action covers ("Reset a Form"),
// or, in its submit variant ("Field Selection"), the fields a submit-form action sends.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "annots/zpformaction.h"
#include "gui/controls/styledwrappers.h"

struct ZPAcroForm;
struct ZPDoc;

class ResetOptions : public CBCGPDialogStyled {
 public:
  // current (may be null): the caller's list; exclude: it names the fields not covered.
  ResetOptions(ZPDoc* doc, ZPAcroForm* form, const ZPFieldListEntry* current, int32_t currentCount, int32_t exclude,
               bool submitVariant);
  ~ResetOptions() override { free(m_pSelection); }
  // On OK the ticked rows become the selection (none when none or all are ticked).
  int DoModal() override;
  // The selection after OK (free with free; the caller owns it) and its count; null for every field.
  ZPFieldListEntry* GetSelection(int32_t* count);

  wxListCtrl* GetList() const { return m_pList; }
  // The field (its entry) of a row.
  const ZPFieldListEntry& RowField(long row) const;

 private:
  void OnOK(wxCommandEvent& event);
  void TakeSelection();

  ZPDoc* m_pDoc;
  bool m_bSubmit;
  wxListCtrl* m_pList = nullptr;
  std::vector<ZPFieldListEntry> m_fields;
  std::vector<long> m_rowField;  // index into m_fields of each row
  ZPFieldListEntry* m_pSelection = nullptr;
  int32_t m_nSelection = 0;
  bool m_bTaken = false;
};

// Runs the dialog for the document's fields, with the caller's current list ticked (null: none, or
// every field when exclude says so). IDOK or IDCANCEL. After OK *chosen is a new list (free with
// free) and *chosenCount its length; null and 0 stand for every field.
int RunResetOptions(ZPDoc* doc, ZPAcroForm* field, bool submitVariant, const ZPFieldListEntry* current,
                    int32_t currentCount, int32_t exclude, ZPFieldListEntry** chosen, int32_t* chosenCount);
