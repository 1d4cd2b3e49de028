#include "gui/view/orvalounekview_public.h"

#include "gui/view/orvalounekdoc.h"

COrvaloUnekView::COrvaloUnekView() = default;
COrvaloUnekView::~COrvaloUnekView() = default;

COrvaloUnekDoc* COrvaloUnekView::GetDocument() const {
  return dynamic_cast<COrvaloUnekDoc*>(wxView::GetDocument());
}

void COrvaloUnekView::OnDraw(wxDC*) {
  if (m_nSkipPaints > 0) --m_nSkipPaints;
}

bool COrvaloUnekView::HasPermission(unsigned) const {
  // Permissions are those of a loaded PDF document, and no view holds one yet.
  return false;
}

bool COrvaloUnekView::CommandState(CCmdUI*) const { return false; }

bool COrvaloUnekView::CanAlign(int* selectedCount) const {
  if (selectedCount) *selectedCount = 0;
  return false;
}

bool COrvaloUnekView::IsObjectToolActive() const {
  return m_nMouseMode == MOUSE_MODE_OBJECT || m_nMouseMode == MOUSE_MODE_ROTATE;
}

void COrvaloUnekView::GetZoom(float* zoom, int* mode) const {
  if (zoom) *zoom = 1.0f;
  if (mode) *mode = 0;
}

std::span<const CmdMapEntry<COrvaloUnekView>> COrvaloUnekView::GetMessageMap() { return {}; }

bool COrvaloUnekView::OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) {
  return DispatchCmdMsg<COrvaloUnekView>(*this, GetMessageMap(), id, code, ui);
}

ZPDoc* GetViewPdfDoc(const COrvaloUnekView* view) {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  return doc ? doc->GetPdfDoc() : nullptr;
}
