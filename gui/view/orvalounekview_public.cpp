#include "gui/view/orvalounekview_public.h"

#include "gui/shell/childfrm.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "runtime/diag.h"

COrvaloUnekView::COrvaloUnekView() : m_pLayout(std::make_unique<COrvaloUnekViewLayout>()) {}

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

// The view does not show pages yet: these answer for a view with nothing loaded, and what would
// change the view reports "not available in this version".
int COrvaloUnekView::GetCurPageNum() const { return -1; }
ZPPage* COrvaloUnekView::GetCurPage() const { return nullptr; }
int COrvaloUnekView::SetCurPage(int32_t) { return 0; }
wxWindow* COrvaloUnekView::GetCanvas() const { return nullptr; }
COrvaloUnekViewLayout& COrvaloUnekView::GetLayout() { return *m_pLayout; }
void COrvaloUnekView::ResetToolsForDocument(int, int) {}
void COrvaloUnekView::ReleaseDocumentState() {}
void COrvaloUnekView::SetClosing(bool) {}
void COrvaloUnekView::CalcPageLayout() {}
void COrvaloUnekView::FreePageLayout() { m_pLayout->FreePageLayout(); }
int COrvaloUnekView::SetZoom(double, int) { return dvkErrorNotInVersion("COrvaloUnekView::SetZoom"); }
double COrvaloUnekView::GetZoomFactor() const { return m_pLayout->GetZoomFactor(); }
int COrvaloUnekView::GetZoomMode() const { return m_pLayout->GetZoomMode(); }
bool COrvaloUnekView::ZoomIn() { return false; }
bool COrvaloUnekView::ZoomOut() { return false; }
bool COrvaloUnekView::GoToPage(int32_t, int) { return false; }
bool COrvaloUnekView::GoToPageNum(int32_t) { return false; }
int COrvaloUnekView::ScrollByCommand(int, int32_t) { return dvkErrorNotInVersion("COrvaloUnekView::ScrollByCommand"); }
void COrvaloUnekView::RedrawAll() {}
void COrvaloUnekView::UpdatePageNumberBox(bool) {}
const std::vector<int32_t>& COrvaloUnekView::GetVisiblePages() const { return m_visiblePages; }
size_t COrvaloUnekView::GetLoadedPageCount() const { return 0; }
bool COrvaloUnekView::IsFullyDrawn() const { return false; }
void COrvaloUnekView::SetDrawnHook(std::function<void()>) {}
