// Copy Across Pages and Delete Across Pages: the objects selected on the current page go onto (or
// what lies where they lie comes off) a range of pages, through the across-pages dialog.
#include "gui/dialogs/acrosspagesdialog.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

namespace {

void runAcrossPages(CMainFrame* frame, bool deleteMode) {
  COrvaloUnekView* view = GetFrameView(frame);
  if (!view || !view->GetDocument() || view->GetCurPageNum() < 0) return;
  CDuplicateAcrossPagesDialog dialog(frame, view, deleteMode);
  RunModalOverView(dialog);
}

}  // namespace

void CMainFrame::OnDuplicateAcrossPages() { runAcrossPages(this, false); }
void CMainFrame::OnDeleteAcrossPages() { runAcrossPages(this, true); }
