#include "gui/dialogs/acrosspagesdialog.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_acrosspages.h"
#include "gui/controls/messagebox.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "analysis/runway.h"
#include "runtime/diag.h"

namespace {

bool sameBox(const ZPRect& a, const ZPRect& b) {
  return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

}  // namespace

wxString AcrossPagesSizeQuestion(const std::vector<int32_t>& pages, bool deleteMode) {
  if (pages.empty()) return wxString();
  const wxString one = deleteMode ? "Objects may be deleted from the wrong position on this page."
                                  : "Your cloned objects may appear in the wrong position on this page.";
  const wxString many = deleteMode ? "Objects may be deleted from the wrong position on these pages."
                                   : "Your cloned objects may appear in the wrong position on these pages.";
  if (pages.size() == 1)
    return wxString::Format("Page %d has a different size or rotation to the source page.\n\n", pages[0] + 1) + one +
           "\n\nDo you wish to continue?";
  if (pages.size() == 2)
    return wxString::Format("Pages %d and %d have different sizes (or rotations) to the source page.\n\n", pages[0] + 1,
                            pages[1] + 1) +
           many + "\n\nDo you wish to continue?";
  return wxString::Format(
             "Pages %d, %d, %d, and possibly others have different sizes (or rotations) to the source page.\n\n",
             pages[0] + 1, pages[1] + 1, pages[2] + 1) +
         many + "\n\nDo you wish to continue?";
}

std::vector<int32_t> AcrossPagesRestricted(const std::vector<int32_t>& pages, int restriction) {
  std::vector<int32_t> kept;
  for (int32_t page : pages)
    if (zpAcrossPagesPasses(page + 1, restriction)) kept.push_back(page);
  return kept;
}

std::vector<int32_t> AcrossPagesDiffering(ZPDoc* pdf, int32_t source, const std::vector<int32_t>& pages) {
  std::vector<int32_t> differing;
  ZPPage* sourcePage = pdf ? zpDocGetPage(pdf, source) : nullptr;
  if (!sourcePage) return differing;
  const ZPRect crop = sourcePage->cropBox;
  const int32_t turn = zpPageGetRotate(sourcePage);
  zpPageRelease(sourcePage);
  for (int32_t page : pages) {
    if (differing.size() == 3) break;
    ZPPage* record = zpDocGetPage(pdf, page);
    if (!record) continue;
    if (!sameBox(record->cropBox, crop) || zpPageGetRotate(record) != turn) differing.push_back(page);
    zpPageRelease(record);
  }
  return differing;
}

CDuplicateAcrossPagesDialog::CDuplicateAcrossPagesDialog(wxWindow* parent, COrvaloUnekView* view, bool deleteMode)
    : PageRangeDialog(parent, view, deleteMode ? "Delete Across Pages" : "Clone Across Pages"),
      m_bDeleteMode(deleteMode) {
  wxSizer* sizer = GetSizer();
  // Every page to start with: the run usually covers the document.
  if (m_nPageCount > 0) GetRangeEdit()->ChangeValue(wxString::Format("1-%d", m_nPageCount));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(Body(), wxID_ANY, "&Restrict to:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_pRestrict = new wxChoice(Body(), wxID_ANY);
  m_pRestrict->Append("All pages in range");
  m_pRestrict->Append("Odd pages only");
  m_pRestrict->Append("Even pages only");
  m_pRestrict->SetSelection(0);
  row->Add(m_pRestrict, 1);
  sizer->Add(row, 0, wxEXPAND | wxALL, 6);
  if (!deleteMode) {
    m_pDeleteFirst = new wxCheckBox(Body(), wxID_ANY, "&Delete existing objects before cloning");
    m_pDeleteFirst->SetValue(false);
    sizer->Add(m_pDeleteFirst, 0, wxALL, 6);
  }
  Finish();
  SetAffirmativeId(wxID_OK);
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->SetLabel(deleteMode ? "&Delete" : "&Clone");
  if (wxWindow* cancel = FindWindow(wxID_CANCEL)) cancel->SetLabel("&Close");
}

bool CDuplicateAcrossPagesDialog::ReadFields() {
  m_targets = AcrossPagesRestricted(GetPages(), m_pRestrict ? m_pRestrict->GetSelection() : 0);
  if (m_targets.empty()) {
    Complain("There are no pages of that kind in the range");
    return false;
  }
  return true;
}

void CDuplicateAcrossPagesDialog::Apply() {
  if (m_bRunning || !m_pView) return;
  m_nDone = 0;
  COrvaloUnekDoc* doc = m_pView->GetDocument();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  UnekSelectObj* tool = m_pView->FindSelectObj();
  const int32_t source = m_pView->GetCurPageNum();
  if (!pdf || source < 0) return;
  const bool deleteFirst = m_pDeleteFirst && m_pDeleteFirst->GetValue();
  if (!deleteFirst && AfxMessageBox("Are you sure you want to proceed?", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  const wxString question = AcrossPagesSizeQuestion(AcrossPagesDiffering(pdf, source, m_targets), m_bDeleteMode);
  if (!question.empty() && AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;

  ZPSelect* select = tool ? tool->GetSelection() : zpDocGetSelect(pdf);
  m_bRunning = true;
  int rc;
  {
    wxBusyCursor wait;
    DocProgressScope scope(GetParent(), GetDocRunway(), m_bDeleteMode ? "Delete Across Pages" : "Clone Across Pages");
    rc = scope.Error();
    if (rc == 0)
      rc = zpSelectAcrossPages(pdf, select, source, m_targets.data(), static_cast<int32_t>(m_targets.size()),
                               m_bDeleteMode ? ZPACROSS_DELETE : ZPACROSS_CLONE, deleteFirst ? 1 : 0,
                               m_bDeleteMode ? u"Delete across Pages" : u"Clone across Pages",
                               runwayGetProgress(GetDocRunway()), &m_nDone);
  }
  m_bRunning = false;
  // Pages done before a failure or a Stop keep their changes; the one undo step covers them.
  if (m_nDone > 0) doc->SetModifiedFlag(true);
  if (rc != 0 && rc != DVK_ERR_CANCEL) ShowMessageUtf8("Unable to copy selection, ", false, true);
  dvkErrorClear();
  if (tool) tool->ResetSelection();
  m_pView->RedrawEditedPages();
}
