// Portfolios: the pane's command, a new portfolio made of files, and members exported as files.
#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/collectiondlg.h"
#include "gui/dialogs/createcollectiondlg.h"
#include "gui/features/ui/collectionpane.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/cmdui.h"

namespace {

// The portfolio of the frame's active document: the portfolio itself, or the parent of its member.
ZPDoc* framePortfolio(CMainFrame* frame) {
  COrvaloUnekDoc* doc = GetFrameDoc(frame);
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  ZPDoc* portfolio = pdf && zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  return portfolio && zpDocIsCollection(portfolio) ? portfolio : nullptr;
}

}  // namespace

void CMainFrame::OnCreateCollection(wxWindow* parent, const std::vector<std::string>& files) {
  RunCreateCollectionDialog(parent, files);
}

void CMainFrame::OnFileCreateCollection() { OnCreateCollection(this, {}); }

void CMainFrame::OnUpdateFileCreateCollection(CCmdUI* pCmdUI) {
  if (pCmdUI) pCmdUI->Enable(true);
}

void CMainFrame::OnViewCollections() {
  wxAuiPaneInfo& pane = GetAuiManager().GetPane("Portfolios");
  if (!pane.IsOk()) return;
  if (pane.IsShown()) {
    ShowBarOrPane("Portfolios", false);
    return;
  }
  if (auto* files = dynamic_cast<CollectionPane*>(FindPaneWindow("Portfolios"))) files->LoadCollection(GetFrameDoc(this));
  ShowBarOrPane("Portfolios", true);
}

void CMainFrame::OnExportCollectionItems() {
  COrvaloUnekView* view = GetFrameView(this);
  ZPDoc* portfolio = framePortfolio(this);
  if (!view || !portfolio) return;
  CollectionDlg members(portfolio, 1, this);
  SkipActiveViewPaints(1);
  if (members.DoModal() == IDOK) view->ExtractCollectionMembers(portfolio);
  else SkipActiveViewPaints(1);
  // Each member is marked again as it was after loading: exactly the PDF members.
  zpDocMarkPdfCollectionFiles(portfolio);
}

void CMainFrame::OnUpdateExportCollectionItems(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  COrvaloUnekView* view = GetFrameView(this);
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  pCmdUI->Enable(CollectionExportEnabled(view != nullptr, doc && doc->GetPdfDoc(),
                                         view && view->HasPermission(VIEW_PERM_ASSEMBLE), framePortfolio(this) != nullptr));
}
