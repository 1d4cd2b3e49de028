// The frame's two Ordering commands of the object tool: image Ordering starts the view's
// image-naming mode through the "Name Images" dialog, field Ordering its tab-order mode; either
// command ends its mode when the mode is on.
#include "gui/controls/taskdialog.h"
#include "gui/dialogs/nameimagesdlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekview_public.h"

void CMainFrame::OnNameImages() {
  COrvaloUnekView* view = ActiveView();
  if (!view) return;
  if (view->GetClickMode() == 1) {
    view->EndClickMode();
    view->RedrawAll();
    return;
  }
  NameImagesDlg dialog(this);
  dialog.SetUp(this, this, view);
  dialog.DoModal();
}

void CMainFrame::OnOrderFields() {
  COrvaloUnekView* view = ActiveView();
  if (!view) return;
  if (view->IsFieldOrdering()) {
    view->EndFieldOrdering();
    return;
  }
  view->StartFieldOrdering();
  ShowOrderFieldsTaskDialog(this);
}
