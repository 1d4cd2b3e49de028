// The window shows one file of a portfolio at a time: a member, or the portfolio's own pages.
// Switching releases only the editor document; every PDF document stays open with the portfolio,
// which the editor document of whatever is shown owns (closing a member closes its portfolio).
#include <string>

#include <wx/filename.h>
#include <wx/utils.h>

#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

int COrvaloUnekDoc::OpenCollectionMember(int32_t index) {
  ZPDoc* pdf = GetPdfDoc();
  ZPDoc* portfolio = pdf && zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  if (!portfolio || index < 0 || index >= zpDocGetCollectionCount(portfolio)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Portfolio file %d", index);
    return DVK_ERR_OUT_OF_RANGE;
  }
  return ShowPortfolioDocument(portfolio, index);
}

bool COrvaloUnekDoc::OpenInitialCollectionMember() {
  ZPDoc* portfolio = GetPdfDoc();
  if (m_switchingMember || !portfolio || !zpDocIsCollection(portfolio) || zpDocGetCollectionParent(portfolio) ||
      zpDocGetCollectionCount(portfolio) <= 0)
    return false;
  int32_t initial = zpDocGetInitialCollectionIndex(portfolio);
  if (initial < 0 || initial >= zpDocGetCollectionCount(portfolio)) initial = 0;
  if (ShowPortfolioDocument(portfolio, initial) == 0) return true;
  // The member does not open: the portfolio's own pages are shown, and the user learns why.
  const std::string reason = dvkErrorGetMessage();
  dvkErrorClear();
  // Failed before the switch, the window still holds the portfolio as loaded: the caller applies
  // its view. Failed after it, the portfolio is shown again here.
  const bool stillLoaded = GetPdfDoc() == portfolio;
  if (!stillLoaded && ShowPortfolioDocument(portfolio, -1) != 0) dvkErrorClear();
  ShowMessageUtf8(reason.c_str());
  return !stillLoaded;
}

int COrvaloUnekDoc::ShowPortfolioDocument(ZPDoc* portfolio, int32_t index) {
  wxBusyCursor wait;
  int32_t count = 0;
  ZPExternalFile* files = portfolio ? zpDocGetCollectionFiles(portfolio, &count) : nullptr;
  if (!portfolio || index < -1 || index >= count || (index >= 0 && !files)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Portfolio file %d", index);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Opened once and kept by its entry: switching back and forth reads no member file again.
  ZPDoc* shown = index < 0 ? portfolio : zpDocOpenCollectionFile(portfolio, index);
  if (!shown) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  const char* portfolioPath = zpDocGetPath(portfolio);
  const std::string path = portfolioPath ? portfolioPath : std::string();
  const std::string openPath = index < 0 ? path : std::string(files[index].openPath);
  const wxString title = index < 0 ? wxFileName(wxString::FromUTF8(path)).GetFullName() : wxString::FromUTF8(files[index].name);
  m_switchingMember = 1;
  CloseContents(true);
  pdDoc = nullptr;
  m_adoptPdfDoc = shown;
  const int rc = LoadFile(openPath);
  m_adoptPdfDoc = nullptr;
  m_switchingMember = 0;
  if (rc) return rc;
  if (index >= 0) zpDocSetCollectionParent(shown, portfolio);
  // The window stands for the portfolio's file: that is what a save writes. The pages are drawn
  // from the shown document's own file, which stays the loaded path.
  SetPathName(path, false);
  SetTitle(title);
  ApplyOpenedView();
  return 0;
}
