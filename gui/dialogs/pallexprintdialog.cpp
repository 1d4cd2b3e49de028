// The print dialog of the page view (see pallexprintdialog.h).
#include "gui/dialogs/pallexprintdialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "gui/view/helptopic.h"

// The initial state is set at the end because the setters write straight into the controls, which
// must exist by then. The page range starts as 1 to 1, so the from and to fields accept just page
// 1 until SetMinMaxPage gives the real range.
CPallexPrintDialog::CPallexPrintDialog(wxWindow* parent, bool fitToPage, bool greyscale, bool printAnnots)
    : CDialog(parent, wxID_ANY, "Print") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* range = new wxStaticBoxSizer(wxVERTICAL, this, "Print range");
  // wxRB_GROUP opens the group; the two radio buttons made after it join it, so picking one clears
  // the others.
  m_pAll = new wxRadioButton(range->GetStaticBox(), wxID_ANY, "&All", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pCurrent = new wxRadioButton(range->GetStaticBox(), wxID_ANY, "C&urrent page");
  auto* pagesRow = new wxBoxSizer(wxHORIZONTAL);
  m_pPages = new wxRadioButton(range->GetStaticBox(), wxID_ANY, "Pa&ges");
  m_pFrom = new wxSpinCtrl(range->GetStaticBox(), wxID_ANY);
  m_pTo = new wxSpinCtrl(range->GetStaticBox(), wxID_ANY);
  pagesRow->Add(m_pPages, 0, wxALIGN_CENTER_VERTICAL);
  pagesRow->Add(m_pFrom, 0, wxLEFT, 6);
  pagesRow->Add(new wxStaticText(range->GetStaticBox(), wxID_ANY, "to"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  pagesRow->Add(m_pTo, 0, wxLEFT, 6);
  range->Add(m_pAll, 0, wxALL, 3);
  range->Add(m_pCurrent, 0, wxALL, 3);
  range->Add(pagesRow, 0, wxALL, 3);
  top->Add(range, 0, wxEXPAND | wxALL, 8);
  m_pFit = new wxCheckBox(this, wxID_ANY, "Fit to pag&e");
  m_pGrey = new wxCheckBox(this, wxID_ANY, "&Greyscale");
  m_pAnnots = new wxCheckBox(this, wxID_ANY, "&Print annotations");
  for (wxCheckBox* box : {m_pFit, m_pGrey, m_pAnnots}) top->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(help);
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxLEFT, 8);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 8);
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  BindHelpTopic(this, help, "Print");
  SetSizerAndFit(top);
  m_pAll->SetValue(true);
  SetFitToPage(fitToPage);
  SetGreyscale(greyscale);
  SetPrintAnnots(printAnnots);
  SetMinMaxPage(1, 1);
}

// A maximum below the minimum is raised to it, so (1, 0) becomes 1 to 1; std::clamp in GetFromPage
// and GetToPage needs bounds in that order. Both fields are reset to the full span, so SetPages
// has to be called after this or its values are lost.
void CPallexPrintDialog::SetMinMaxPage(int minPage, int maxPage) {
  m_nMinPage = minPage;
  m_nMaxPage = std::max(minPage, maxPage);
  // The ranges go in before the values, since a spin control holds its value within its current
  // range.
  m_pFrom->SetRange(m_nMinPage, m_nMaxPage);
  m_pTo->SetRange(m_nMinPage, m_nMaxPage);
  m_pFrom->SetValue(m_nMinPage);
  m_pTo->SetValue(m_nMaxPage);
}

CPallexPrintDialog::Range CPallexPrintDialog::GetRange() const {
  if (m_pCurrent->GetValue()) return RANGE_CURRENT;
  if (m_pPages->GetValue()) return RANGE_PAGES;
  return RANGE_ALL;
}

// Values other than RANGE_CURRENT and RANGE_PAGES select "All".
void CPallexPrintDialog::SetRange(Range range) {
  (range == RANGE_CURRENT ? m_pCurrent : range == RANGE_PAGES ? m_pPages : m_pAll)->SetValue(true);
}

// The fields may be filled in reverse: with 9 in the first and 4 in the second this returns 4 and
// GetToPage 9. For RANGE_CURRENT it returns the minimum page, not the current one, so test
// PrintCurrentPage first.
int CPallexPrintDialog::GetFromPage() const {
  if (GetRange() != RANGE_PAGES) return m_nMinPage;
  return std::clamp(std::min(m_pFrom->GetValue(), m_pTo->GetValue()), m_nMinPage, m_nMaxPage);
}

int CPallexPrintDialog::GetToPage() const {
  if (GetRange() != RANGE_PAGES) return m_nMaxPage;
  return std::clamp(std::max(m_pFrom->GetValue(), m_pTo->GetValue()), m_nMinPage, m_nMaxPage);
}

// Fills the fields without selecting "Pages"; GetFromPage and GetToPage ignore them until the
// range is RANGE_PAGES.
void CPallexPrintDialog::SetPages(int from, int to) {
  m_pFrom->SetValue(from);
  m_pTo->SetValue(to);
}

bool CPallexPrintDialog::GetFitToPage() const { return m_pFit->GetValue(); }
bool CPallexPrintDialog::GetGreyscale() const { return m_pGrey->GetValue(); }
bool CPallexPrintDialog::GetPrintAnnots() const { return m_pAnnots->GetValue(); }
void CPallexPrintDialog::SetFitToPage(bool on) { m_pFit->SetValue(on); }
void CPallexPrintDialog::SetGreyscale(bool on) { m_pGrey->SetValue(on); }
void CPallexPrintDialog::SetPrintAnnots(bool on) { m_pAnnots->SetValue(on); }
