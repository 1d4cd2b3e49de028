// The frame's form data commands: Export and Import of the active page view's field values.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

namespace {

// The active view with a loaded document; null without one.
COrvaloUnekView* FormDataView(CMainFrame* frame) {
  COrvaloUnekDoc* doc = GetFrameDoc(frame);
  return doc && doc->GetPdfDoc() ? GetFrameView(frame) : nullptr;
}

}  // namespace

void CMainFrame::OnFormExport() {
  if (COrvaloUnekView* view = FormDataView(this)) view->ExportFormData();
}

void CMainFrame::OnFormImport() {
  if (COrvaloUnekView* view = FormDataView(this)) view->ImportFormData();
}
