// The frame's text recognition and scanning commands: Recognise Text, Create PDF From Scanner and
// Insert From Scanner, through the frame's one recognition controller.
#include "gui/features/ui/ocrengine.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

namespace {

COrvaloUnekView* LoadedView(CMainFrame* frame) {
  COrvaloUnekView* view = GetFrameView(frame);
  return view && GetViewPdfDoc(view) ? view : nullptr;
}

}  // namespace

COcrEngine& CMainFrame::GetOcrEngine() {
  if (!m_pOcrEngine) m_pOcrEngine = std::make_shared<COcrEngine>();
  return *m_pOcrEngine;
}

void CMainFrame::OnDocOCR() {
  COrvaloUnekView* view = LoadedView(this);
  if (!view) return;
  ShowOcrCommandError(GetOcrEngine().RecogniseDocument(view, view->GetCurPageNum()),
                      "An error occurred while running OCR on this PDF");
}

void CMainFrame::OnFileCreateFromScanner() {
  ShowOcrCommandError(GetOcrEngine().CreateFromScanner(nullptr), "An error occurred while creating PDF from Scanner");
}

void CMainFrame::OnInsertFromScanner() {
  COrvaloUnekView* view = LoadedView(this);
  if (!view) return;
  ShowOcrCommandError(GetOcrEngine().InsertFromScanner(view), "An error occurred while inserting pages from Scanner");
}
