// The frame's page commands: they run the page dialogs or the view's page operations on the active
// document.
#include "gui/dialogs/pagedialogs.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

namespace {

// The active view with a loaded document; null without one.
COrvaloUnekView* PageCommandView(CMainFrame* frame) {
  COrvaloUnekDoc* doc = GetFrameDoc(frame);
  return doc && doc->GetPdfDoc() ? GetFrameView(frame) : nullptr;
}

void RunRotateDialog(CMainFrame* frame, int turn) {
  COrvaloUnekView* view = PageCommandView(frame);
  if (!view) return;
  RotatePageDialog dialog(frame, view, turn);
  RunModalOverView(dialog);
}

// The crop front end of the view: the dialog runs with the view preset as the frame's active view.
void RunCropDialog(CMainFrame* frame, int mode) {
  COrvaloUnekView* view = PageCommandView(frame);
  if (!view) return;
  SetResetPresetActiveMdiWindowOrView(frame, view, true);
  CropPageDialog dialog(frame, view, mode);
  RunModalOverView(dialog);
  SetResetPresetActiveMdiWindowOrView(frame, view, false);
}

}  // namespace

void CMainFrame::OnRotatePagesLeft() { RunRotateDialog(this, 0); }
void CMainFrame::OnRotatePages() { RunRotateDialog(this, 1); }

void CMainFrame::OnEditUndo() {
  if (COrvaloUnekView* view = PageCommandView(this)) view->OnEditUndo();
}

void CMainFrame::OnDeletePages() {
  COrvaloUnekView* view = PageCommandView(this);
  if (!view) return;
  DeletePageDialog dialog(this, view);
  RunModalOverView(dialog);
}

void CMainFrame::OnExtractPages() {
  COrvaloUnekView* view = PageCommandView(this);
  if (!view) return;
  ExtractPageDialog dialog(this, view);
  RunModalOverView(dialog);
}

void CMainFrame::OnReorderPages() {
  COrvaloUnekView* view = PageCommandView(this);
  if (!view) return;
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  ReorderPageDialog dialog(this, view, doc->GetPdfDoc(), doc->GetPageCount(), view->GetCurPageNum());
  RunModalOverView(dialog);
}

void CMainFrame::OnRemoveCrop() { RunCropDialog(this, 1); }
void CMainFrame::OnAutoCrop() { RunCropDialog(this, 2); }
