// "Search Range": where the find and replace dialog searches: the selected text, the current
// story or page, the whole document, every document of a portfolio (offered only where there is
// one) or a range of page numbers, and whether only odd or even pages count.
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"
#include "gui/text/findrepformat.h"

class wxChoice;
class wxRadioButton;
class wxTextCtrl;

// The page-number range typed, checked against the document: false when a field holds no page
// number of 1 to pageCount or from is after to.
bool ReadPageRangeFields(const wxString& fromText, const wxString& toText, int32_t pageCount, int32_t* from,
                         int32_t* to);

class CFindRangeDialog : public CBCGPDialogStyled {
 public:
  explicit CFindRangeDialog(wxWindow* parent);
  // Runs the dialog over a document of pageCount pages, offering the portfolio range when asked;
  // OK leaves the new range in GetRange.
  int Run(const FindSearchRange& range, int32_t pageCount, bool offerPortfolio);
  bool TransferDataFromWindow() override;
  const FindSearchRange& GetRange() const { return m_range; }
  wxString GetText() const { return FindRangeText(m_range); }

 private:
  void UpdateFields();
  FindSearchRange m_range;
  int32_t m_nPageCount = 1;
  wxRadioButton* m_pKinds[6] = {};
  wxTextCtrl* m_pFrom = nullptr;
  wxTextCtrl* m_pTo = nullptr;
  wxChoice* m_pOddEven = nullptr;
};
