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

BandTracker::BandTracker(COrvaloUnekView* owner, int32_t onPage) : view(owner), page(onPage) {}

BandTracker::~BandTracker() {
  // A band still shown goes with its tool.
  if (!BandIsEmpty(drawnBandRect)) InvalidateBand(drawnBandRect);
}

void BandTracker::InvalidateBand(const ZPRect& rect) {
  wxWindow* canvas = view ? view->GetCanvas() : nullptr;
  if (!canvas || page < 0) return;
  const ViewRect c = BandClientRect(view, page, rect, 3);
  RefreshArea(canvas, wxRect(c.left, c.top, c.Width() + 1, c.Height() + 1), false);
}

void BandTracker::DrawBand() {
  if (!BandIsEmpty(drawnBandRect)) InvalidateBand(drawnBandRect);
  drawnBandRect = bandRect;
  InvalidateBand(drawnBandRect);
}

void BandTracker::RemoveBand() {
  if (!tracking) return;
  if (!BandIsEmpty(drawnBandRect)) InvalidateBand(drawnBandRect);
  drawnBandRect = ZPRect{0, 0, 0, 0};
}

void BandTracker::Redraw() {
  if (!BandIsEmpty(drawnBandRect)) InvalidateBand(drawnBandRect);
}

void BandTracker::TrackBand(ZPPoint point, bool snap) {
  if (page == -1 && view) page = view->GetCurPageNum();
  if (snap && view && view->GetPdfDoc()) zpDocSnapPoint(view->GetPdfDoc(), page, &point);
  bandRect = BandTrackTo(bandRect, point, squareBand != 0);
  DrawBand();
}

void BandTracker::PaintBand(wxDC& dc) {
  if (BandIsEmpty(drawnBandRect)) return;
  const ViewRect c = BandClientRect(view, page, drawnBandRect, 0);
  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(c.left, c.top, c.Width() + 1, c.Height() + 1);
  dc.SetBrush(oldBrush);
  dc.SetPen(oldPen);
}
