/*
 * Computes the rubber band's geometry in page points and keeps two rectangles: the band as dragged
 * and the band last shown. TrackBand moves the first, DrawBand copies it to the second and
 * invalidates both places, and PaintBand draws the second when the paint arrives. Every step
 * between page points and client pixels goes through the view's layout.
 */
#include "gui/view/bandtracker.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/window.h>

#include "content/zpguides.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/refresh.h"

namespace {

bool near(float a, float b) { return std::fabs(a - b) <= 5e-4f; }

}  // namespace

ZPRect BandTrackTo(const ZPRect& band, const ZPPoint& point, bool square) {
  ZPRect r = band;
  r.bottom = point.y;
  if (!square) {
    r.right = point.x;
    return r;
  }
  // The side follows the height in whole points, on the pointer's side of the press point.
  const float h = std::trunc(band.top - point.y);
  // h is negative above the press point, so the mixed cases subtract it. Pressed at x 100, y 200:
  // the pointer at 130, 169.6 gives h = 30 and right = 130; at 130, 230.4 it gives h = -30 and
  // right = 100 + 30 again.
  const bool below = point.y < band.top, rightOf = point.x > band.left;
  r.right = (below && rightOf) || (!below && !rightOf) ? band.left + h : band.left - h;
  return r;
}

bool BandScrollToEdge(ZPRect* band, const ZPRect& visible, int edge) {
  if (!band) return false;
  ZPRect r = *band;
  switch (edge) {
    case 0: r.right = visible.left; break;
    case 1: r.right = visible.right; break;
    case 2: r.bottom = visible.top; break;
    case 3: r.bottom = visible.bottom; break;
    default: return false;
  }
  if (near(r.top, band->top) && near(r.left, band->left) && near(r.bottom, band->bottom) && near(r.right, band->right))
    return false;
  *band = r;
  return true;
}

bool BandIsEmpty(const ZPRect& band) { return band.top == band.bottom || band.left == band.right; }

ViewRect BandClientRect(COrvaloUnekView* view, int32_t page, const ZPRect& rect, int32_t grow) {
  if (!view || page < 0) return ViewRect{0, 0, 0, 0};
  COrvaloUnekViewLayout& layout = view->GetLayout();
  ZPRect r = rect;
  dvkRectNormalise(&r);
  const ViewRect c = layout.ViewRectToClient(layout.PageToScreenRect(page, r));
  return ViewRect{c.left - grow, c.top - grow, c.right + grow, c.bottom + grow};
}

BandTracker::BandTracker(COrvaloUnekView* owner, int32_t onPage) : m_view(owner), m_page(onPage) {}

// This still reaches the view through m_view, so a view that goes first must have been dropped
// with ForgetView.
BandTracker::~BandTracker() {
  // A band still shown goes with its tool.
  if (!BandIsEmpty(m_drawnBandRect)) InvalidateBand(m_drawnBandRect);
}

void BandTracker::InvalidateBand(const ZPRect& rect) {
  wxWindow* canvas = m_view ? m_view->GetCanvas() : nullptr;
  if (!canvas || m_page < 0) return;
  // PaintBand's frame is one pixel wider and higher than the rectangle; the margin of 3 and the
  // added 1 cover it.
  const ViewRect c = BandClientRect(m_view, m_page, rect, 3);
  RefreshArea(canvas, wxRect(c.left, c.top, c.Width() + 1, c.Height() + 1), false);
}

void BandTracker::DrawBand() {
  // The old place must be invalidated before it is overwritten, or the old frame would stay on the
  // screen.
  if (!BandIsEmpty(m_drawnBandRect)) InvalidateBand(m_drawnBandRect);
  m_drawnBandRect = m_bandRect;
  InvalidateBand(m_drawnBandRect);
}

void BandTracker::RemoveBand() {
  if (!m_tracking) return;
  if (!BandIsEmpty(m_drawnBandRect)) InvalidateBand(m_drawnBandRect);
  m_drawnBandRect = ZPRect{0, 0, 0, 0};
}

void BandTracker::Redraw() {
  if (!BandIsEmpty(m_drawnBandRect)) InvalidateBand(m_drawnBandRect);
}

void BandTracker::TrackBand(ZPPoint point, bool snap) {
  // Settled before snapping, which needs the page.
  if (m_page == -1 && m_view) m_page = m_view->GetCurPageNum();
  if (snap && m_view && m_view->GetPdfDoc()) zpDocSnapPoint(m_view->GetPdfDoc(), m_page, &point);
  m_bandRect = BandTrackTo(m_bandRect, point, m_squareBand != 0);
  DrawBand();
}

void BandTracker::PaintBand(wxDC& dc) {
  if (BandIsEmpty(m_drawnBandRect)) return;
  const ViewRect c = BandClientRect(m_view, m_page, m_drawnBandRect, 0);
  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(c.left, c.top, c.Width() + 1, c.Height() + 1);
  dc.SetBrush(oldBrush);
  dc.SetPen(oldPen);
}
