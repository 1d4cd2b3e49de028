// The state of one run of the view's print loop, as the loop's steps share it.
#pragma once
#include <cstdint>
#include <memory>

#include <wx/gdicmn.h>

class CPallexPrintDialog;

class CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  // The print dialog of the job, when the loop asks for one; owned here.
  std::unique_ptr<CPallexPrintDialog> m_pPD;
  bool m_bDirect = false;            // printed without the dialog
  bool m_bPreview = false;
  bool m_bContinuePrinting = true;   // cleared to end the loop
  int m_nCurPage = 1;                // the page being printed, from 1
  wxRect m_rectDraw;                 // the printable area in printer pixels
  wxSize m_resolution{72, 72};       // printer pixels per inch as the loop draws

  int GetMinPage() const { return m_nMinPage; }
  int GetMaxPage() const { return m_nMaxPage; }
  void SetMinPage(int page) { m_nMinPage = page; }
  void SetMaxPage(int page) { m_nMaxPage = page; }
  // The range to print (1-based, inclusive); the dialog's choice once it was confirmed.
  int GetFromPage() const { return m_nFromPage; }
  int GetToPage() const { return m_nToPage; }
  void SetRange(int from, int to) {
    m_nFromPage = from;
    m_nToPage = to;
  }

 private:
  int m_nMinPage = 1;
  int m_nMaxPage = 0xFFFF;
  int m_nFromPage = 1;
  int m_nToPage = 0xFFFF;
};
