// The page view as the host of its tool rectangles.
#include "gui/view/orvalounekrect_host.h"

#include <wx/dc.h>
#include <wx/window.h>

#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvaloarticlerect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/refresh.h"

// Forwards each question of a tool rectangle to the view at the moment of the call, keeping no
// copy, so layout, document, mode and paint DC are current.
ViewRectHost* ViewRectHost::Of(COrvaloUnekView* view) { return view ? view->m_pRectHost.get() : nullptr; }

COrvaloUnekViewLayout& ViewRectHost::GetRectLayout() { return *m_pView->m_pLayout; }

ZPDoc* ViewRectHost::GetRectDoc() { return m_pView->Pdf(); }

DVKDoc* ViewRectHost::GetRectEditorDoc() {
  // A view without a document yields null, which callers must take as nothing to write to.
  COrvaloUnekDoc* doc = m_pView->GetDocument();
  return doc ? doc->GetEditorDoc() : nullptr;
}

int ViewRectHost::GetRectMouseMode() { return m_pView->GetMouseMode(); }

void ViewRectHost::InvalidateClientRect(const ViewRect& client, bool erase) {
  if (!m_pView->m_pCanvas) return;
  // wxRect takes extents, not a far corner; one pixel more each way reaches past Width() and
  // Height().
  RefreshArea(m_pView->m_pCanvas, wxRect(client.left, client.top, client.Width() + 1, client.Height() + 1), erase);
}

wxDC* ViewRectHost::GetPaintDC() { return m_pView->m_pPaintDC; }

void COrvaloUnekView::PaintToolRects(wxDC* dc) {
  if (!dc) return;
  // The article frame is painted second, so it covers the annotation frame where they overlap.
  m_pAnnotRect->PaintDragFrame(*dc);
  m_pArticleRect->PaintDragFrame(*dc);
}
