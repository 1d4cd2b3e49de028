// The frame's page-crop dialog as the crop tool opens it, and the accelerator switch the tools on
// the page ask for.
#include "gui/dialogs/pagedialogs.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"

bool CMainFrame::ShowCropDialog(COrvaloUnekView* view, int mode, const ZPRect* rect) {
  if (!view || !view->GetPdfDoc()) return false;
  if (mode != 1) {
    dvkErrorNotInVersion("CMainFrame::ShowCropDialog");
    return false;
  }
  Margin dialog(this, view, mode, rect);
  if (RunModalOverView(dialog) != IDOK) return false;
  view->RedrawAll();
  return true;
}
