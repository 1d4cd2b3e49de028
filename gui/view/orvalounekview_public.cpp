#include "gui/view/orvalounekview_public.h"

#include "gui/shell/childfrm.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"

COrvaloUnekView::COrvaloUnekView() = default;

// A view that goes away while its window or the frame still names it as preset must not be
// answered for afterwards.
COrvaloUnekView::~COrvaloUnekView() {
  if (auto* window = dynamic_cast<COEMChildFrame*>(GetFrame())) window->ForgetView(this);
  else if (CMainFrame* frame = GetMainFrame()) frame->PresetStack().ForgetView(this);
}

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
