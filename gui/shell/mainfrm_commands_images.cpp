// Resampling images: the frame's Resample image command and the application's Save with reduced
// size, both through the "Resample Images" dialog over the active page view, which does the work
// (orvalounekview_images.cpp).
#include "gui/dialogs/downsampleimgdlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

// For the selected images when the object tool holds an image, else for a page range.
void CMainFrame::OnDownsampleImages() {
  COrvaloUnekView* view = ActiveView();
  if (!view) return;
  RunDownsampleDialog(view->GetMouseMode() == MOUSE_MODE_OBJECT && view->CanShowImageProps());
}

void CMainFrame::RunDownsampleDialog(bool selection) {
  COrvaloUnekView* view = ActiveView();
  if (!view) return;
  DownsampleImgDlg dialog;
  dialog.SetTarget(view, selection);
  RunModalOverView(dialog);
}

void CMainFrame::RunReducedSizeSaveDialog() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  COrvaloUnekView* view = doc ? doc->GetPageView() : nullptr;
  if (!view || !doc->GetPdfDoc()) return;
  DownsampleImgDlg dialog;
  dialog.SetTarget(view, false);
  dialog.m_bApplyNow = 0;
  RunModalOverView(dialog);
}

// The dialog's save form: its OK saves the document under a new name with every page's images
// resampled by its choices; Cancel changes nothing.
void COrvaloUnekApp::OnFileSaveReducedSize() {
  if (CMainFrame* frame = GetMainFrame()) frame->RunReducedSizeSaveDialog();
}
