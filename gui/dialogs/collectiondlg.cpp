// The portfolio member dialog.
#include "gui/dialogs/collectiondlg.h"

#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"

CollectionDlg::CollectionDlg(ZPDoc* portfolio, int exportMode, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, exportMode ? "Export from Portfolio" : "Save Portfolio", wxDefaultPosition,
                        wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pPortfolio(portfolio) {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY,
                               exportMode ? "Select the items to be exported" : "Save changes to the following items?"),
              0, wxLEFT | wxRIGHT | wxTOP, gap);
  // The list is not created sorted, so rows keep the order they were appended in, which m_rows
  // relies on.
  m_pList = new wxCheckListBox(this, 1201, wxDefaultPosition, wxSize(FromDIP(360), FromDIP(200)));
  int32_t count = 0;
  ZPExternalFile* files = portfolio ? zpDocGetCollectionFiles(portfolio, &count) : nullptr;
  // Saving asks only about members opened and changed; an export offers every member.
  for (int32_t i = 0; files && i < count; i++) {
    // A member without an open document has nothing to save, and the null test also guards the
    // call after it.
    if (!exportMode && !(files[i].doc && zpDocIsModified(files[i].doc))) continue;
    const unsigned row = unsigned(m_pList->Append(wxString::FromUTF8(files[i].name)));
    m_pList->Check(row, true);
    // Ties the row to its member: if only members 1 and 3 are changed, m_rows is {1, 3}, and
    // ticking just row 1 marks member 3.
    m_rows.push_back(i);
  }
  column->Add(m_pList, 1, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, gap);
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
  CentreOnParent();
}

void CollectionDlg::WriteMarks() {
  int32_t count = 0;
  // The member array is fetched again rather than kept from the constructor, and the count test
  // below drops rows beyond its present size. Without a portfolio the count stays 0, so no row
  // passes.
  ZPExternalFile* files = m_pPortfolio ? zpDocGetCollectionFiles(m_pPortfolio, &count) : nullptr;
  for (int32_t i = 0; files && i < count; i++) files[i].mark = 0;
  for (size_t row = 0; row < m_rows.size(); row++)
    if (m_rows[row] < count && m_pList->IsChecked(unsigned(row))) files[m_rows[row]].mark = 1;
}

int CollectionDlg::DoModal() {
  const int answer = CBCGPDialogStyled::DoModal();
  if (answer == IDOK) WriteMarks();
  return answer;
}
