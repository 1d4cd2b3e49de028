// The frame's Resize Pages command.
#include "gui/dialogs/resizepagedialog.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

// Runs the resize dialog modally on the active view and its PDF document; without either nothing
// opens, and the dialog's answer is not looked at here.
void CMainFrame::OnResizePages() {
  COrvaloUnekView* view = GetFrameView(this);
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!view || !pdf) return;
  ResizePageDialog dialog(this, view, pdf);
  RunModalOverView(dialog);
}
