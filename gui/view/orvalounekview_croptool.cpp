// The page view's Crop mode: the crop tool (made on first use, kept for the view's life) gets the
// presses, drags, releases, double clicks and keys of the mode, and hands its rectangle to the
// frame's page-crop dialog.
#include <wx/dc.h>

#include "gui/view/croptool.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"

void CropToolDeleter::operator()(CropTool* tool) const { delete tool; }

CropTool* COrvaloUnekView::GetCropTool() {
  if (!m_pCropTool && GetPdfDoc()) m_pCropTool.reset(new CropTool(this));
  return m_pCropTool.get();
}

void COrvaloUnekView::CropToolPress(const ViewPoint& client) {
  CViewPresetBracket preset(this);
  if (CropTool* tool = GetCropTool()) tool->Press(client);
}

void COrvaloUnekView::CropToolDrag(unsigned flags, const ViewPoint& client) {
  if (m_pCropTool) m_pCropTool->Track(flags, client);
}

void COrvaloUnekView::CropToolRelease() {
  CViewPresetBracket preset(this);
  if (m_pCropTool) m_pCropTool->Release();
}

void COrvaloUnekView::CropToolDoubleClick(const ViewPoint& client) {
  CViewPresetBracket preset(this);
  if (CropTool* tool = GetCropTool()) tool->DoubleClick(client);
}

void COrvaloUnekView::CropToolOnScroll(int edge) {
  if (m_pCropTool && m_nMouseMode == MOUSE_MODE_CROP) m_pCropTool->OnScroll(edge);
}

bool COrvaloUnekView::CropToolKeyDown(int key) {
  if (m_nMouseMode != MOUSE_MODE_CROP || !m_pCropTool) return false;
  CViewPresetBracket preset(this);
  return m_pCropTool->KeyDown(key);
}

bool COrvaloUnekView::CropToolKeyUp(int key) {
  if (m_nMouseMode != MOUSE_MODE_CROP) return false;
  CViewPresetBracket preset(this);
  CropTool* tool = GetCropTool();
  if (!tool) return false;
  tool->KeyUp(key);
  // A key that removed the frame removes nothing else (Delete leaves the page's objects alone).
  return tool->TakeKeyCancelled();
}

void COrvaloUnekView::CancelCropTool() {
  if (m_pCropTool) m_pCropTool->Cancel();
}

void COrvaloUnekView::PaintCropTool(wxDC* dc) {
  if (dc && m_pCropTool) m_pCropTool->Paint(*dc);
}

bool COrvaloUnekView::OpenCropDialog(const ZPRect* rect) {
  CViewPresetBracket preset(this);
  ViewHost* host = ViewHost::Get();
  bool confirmed = false;
  if (!host) {
    dvkErrorNotInVersion("COrvaloUnekView::OpenCropDialog");
  } else {
    confirmed = host->ShowCropDialog(this, 1, rect);
  }
  if (confirmed) {
    RedrawAll();
    if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
  }
  ResetMouseMode();
  return confirmed;
}
