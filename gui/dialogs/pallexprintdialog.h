// The print dialog of the page view: the range (all pages, the current page or pages from-to) and
// the options "Fit to page", "Greyscale" and "Print annotations".
#pragma once
#include "platform/gui/dialog.h"

class wxCheckBox;
class wxRadioButton;
class wxSpinCtrl;

class CPallexPrintDialog : public CDialog {
 public:
  // Page ranges of the dialog.
  enum Range { RANGE_ALL = 0, RANGE_CURRENT = 1, RANGE_PAGES = 2 };

  CPallexPrintDialog(wxWindow* parent, bool fitToPage, bool greyscale, bool printAnnots);

  // The pages the range may name (1-based); the from-to fields follow.
  void SetMinMaxPage(int minPage, int maxPage);
  int GetMinPage() const { return m_nMinPage; }
  int GetMaxPage() const { return m_nMaxPage; }

  // The choices, as the controls hold them.
  Range GetRange() const;
  void SetRange(Range range);
  bool PrintCurrentPage() const { return GetRange() == RANGE_CURRENT; }
  // The range of RANGE_PAGES (clamped into min..max, from at most to); of RANGE_ALL min and max.
  int GetFromPage() const;
  int GetToPage() const;
  void SetPages(int from, int to);
  bool GetFitToPage() const;
  bool GetGreyscale() const;
  bool GetPrintAnnots() const;
  void SetFitToPage(bool on);
  void SetGreyscale(bool on);
  void SetPrintAnnots(bool on);

 private:
  wxRadioButton* m_pAll = nullptr;
  wxRadioButton* m_pCurrent = nullptr;
  wxRadioButton* m_pPages = nullptr;
  wxSpinCtrl* m_pFrom = nullptr;
  wxSpinCtrl* m_pTo = nullptr;
  wxCheckBox* m_pFit = nullptr;
  wxCheckBox* m_pGrey = nullptr;
  wxCheckBox* m_pAnnots = nullptr;
  int m_nMinPage = 1;
  int m_nMaxPage = 1;
};
