// The frame's printing commands, which hand the active view to the print loop.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekview_public.h"

// Printing without the print dialog: the active view's print-directly request holds for this one
// print run (the run takes it over and clears it).
void CMainFrame::OnPrintDirect() {
  if (COrvaloUnekView* view = GetFrameView(this)) view->OnFilePrintDirect();
}
