/*
 * Paints overlay marks in two ways: through a wxDC, putting back the pen, brush or background mode
 * it changed, or by flipping pixels directly in an OCMemDC bitmap. The buffer functions first
 * check IsValid, turn their shape into integer points and hand these to the line, polyline or
 * polygon rasteriser, which changes the bitmap through RasterOp::Apply. No record of a drawn
 * overlay is kept here, so a caller that wants to erase one must repeat the call with the same
 * coordinates while the buffer still holds it.
 */
#include "gui/view/overlaydraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include "gui/view/dvkoffscreenclass.h"

void DrawHatchedRect(wxDC& dc, const ViewRect& rect) {
  const wxBrush oldBrush = dc.GetBrush();
  const int oldMode = dc.GetBackgroundMode();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetBrush(wxBrush(wxColour(110, 230, 255), wxBRUSHSTYLE_BDIAGONAL_HATCH));
  dc.DrawRectangle(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
  dc.SetBrush(oldBrush);
  dc.SetBackgroundMode(oldMode);
}

ViewRect OverlayHandleMarkerRect(const ViewRect& rect) {
  // For right 100, top 0 and bottom 60 the centre is (100, 50), and the square runs from (96, 46)
  // to (104, 54).
  const float y = float(rect.bottom) - float(rect.bottom - rect.top) / 6.0f;
  const float x = float(rect.right);
  return ViewRect{int32_t(x - 3.5f - 0.5f), int32_t(y - 3.5f - 0.5f), int32_t(x + 3.5f + 0.5f), int32_t(y + 3.5f + 0.5f)};
}

void DrawOversetMarker(wxDC& dc, const ViewRect& rect) {
  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  const ViewRect square = OverlayHandleMarkerRect(rect);
  dc.SetPen(wxPen(*wxRED, 1));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // The toolkit's rectangle covers its far edges minus one: the outline runs through both edges.
  dc.DrawRectangle(square.left, square.top, square.Width() + 1, square.Height() + 1);
  dc.SetPen(oldPen);
  dc.SetBrush(oldBrush);
}

void MakeRectOutline(const ViewRect& rect, OverlayPoint points[5]) {
  points[0] = {rect.left, rect.top};
  points[1] = {rect.right, rect.top};
  points[2] = {rect.right, rect.bottom};
  points[3] = {rect.left, rect.bottom};
  points[4] = points[0];
}

void MakeQuadOutline(const ZPQuad& quad, OverlayPoint points[5]) {
  // Truncated, where InvertQuad rounds: 10.7 becomes 10 here and 11 there, so the outline and the
  // area of one quad can differ by a pixel.
  for (int i = 0; i < 4; i++) points[i] = {int32_t(quad.pt[(i + 1) % 4].x), int32_t(quad.pt[(i + 1) % 4].y)};
  points[4] = points[0];
}

namespace {

// The pens are 0xRRGGBB. On a white pixel the xor gives the pen colour itself, on a black one its
// complement, 0xAF3723 for this pen.
constexpr uint32_t kGuideColour = 0x50C8DC;   // 80, 200, 220
constexpr uint32_t kDottedColour = 0x8C8CBE;  // 140, 140, 190
constexpr uint32_t kMarkerColour = 0xFF0000;

// How one pixel of the buffer changes: inverted, or the complement of itself exclusive-or the pen.
struct RasterOp {
  bool invert = true;
  uint32_t pen = 0;
  void Apply(OCMemDC& dc, int32_t x, int32_t y) const {
    const OCRect& r = dc.Rect();
    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return;
    // Rows and columns count from the buffer's own corner: with a buffer starting at (100, 50),
    // pixel (103, 52) is column 3 of row 2. The check above keeps both indexes inside, with right
    // and bottom exclusive.
    uint32_t& pixel = dc.Bitmap().Row(y - r.top)[x - r.left];
    const uint32_t rgb = invert ? ~pixel : ~(pixel ^ pen);
    pixel = OCPixel(rgb);
  }
};

// A line without its end point (Bresenham); a dash pattern (pixels on, then off, repeated from
// *dashPhase on) skips the off pixels and carries on from line to line.
void RasterLine(OCMemDC& dc, const RasterOp& op, OverlayPoint a, OverlayPoint b, int dashLength = 0,
                int* dashPhase = nullptr) {
  int64_t x = a.x, y = a.y;
  const int64_t dx = std::llabs(int64_t(b.x) - a.x), dy = -std::llabs(int64_t(b.y) - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int64_t error = dx + dy;
  // Overlays lie on the page view; a line far longer than any window is not drawn at all.
  if (dx - dy > (int64_t{1} << 20)) return;
  // Stopping before b lets joined lines share a corner without flipping it twice, which would
  // cancel it. From (0, 0) to (3, 1) the pixels are (0, 0), (1, 0) and (2, 1).
  while (x != b.x || y != b.y) {
    bool on = true;
    if (dashLength > 0 && dashPhase) {
      on = *dashPhase < dashLength;
      *dashPhase = (*dashPhase + 1) % (2 * dashLength);
    }
    if (on) op.Apply(dc, int32_t(x), int32_t(y));
    const int64_t e2 = 2 * error;
    if (e2 >= dy) error += dy, x += sx;
    if (e2 <= dx) error += dx, y += sy;
  }
}

void RasterPolyline(OCMemDC& dc, const RasterOp& op, const OverlayPoint* points, int count, int dashLength = 0) {
  // One phase runs through the whole outline, so dashes continue round corners. It starts at 0 on
  // each call, so a repeat hits the same pixels.
  int phase = 0;
  for (int i = 0; i + 1 < count; i++) RasterLine(dc, op, points[i], points[i + 1], dashLength, &phase);
}

// The polygon's inside by the even-odd rule: every pixel whose centre lies inside, cut to the buffer.
void RasterPolygon(OCMemDC& dc, const RasterOp& op, const OverlayPoint* points, int count) {
  const OCRect& clip = dc.Rect();
  int32_t top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; i++) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
  top = std::max(top, clip.top);
  bottom = std::min(bottom, clip.bottom);
  std::vector<double> crossings;
  for (int32_t y = top; y < bottom; y++) {
    const double cy = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; i++) {
      const OverlayPoint a = points[i], b = points[(i + 1) % count];
      // Corners are integers and cy ends in .5, so no corner lies on the scan line. Horizontal
      // edges are skipped here, which keeps the divisor below from being zero.
      if ((a.y <= cy) == (b.y <= cy)) continue;
      crossings.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Pixel x is inside when x + 0.5 lies in [from, to).
      const int64_t from = std::max<int64_t>(clip.left, int64_t(std::ceil(crossings[i] - 0.5)));
      // Crossings at 2.0 and 5.0 give pixels 2, 3 and 4. The half-open span keeps neighbouring
      // spans from flipping a shared pixel twice.
      const int64_t to = std::min<int64_t>(clip.right, int64_t(std::ceil(crossings[i + 1] - 0.5)));
      for (int64_t x = from; x < to; x++) op.Apply(dc, int32_t(x), y);
    }
  }
}

OverlayPoint Rounded(float x, float y) { return {int32_t(x + 0.5f), int32_t(y + 0.5f)}; }

}  // namespace

void InvertQuad(OCMemDC& dc, const ZPQuad& quad) {
  if (!dc.IsValid()) return;
  OverlayPoint corners[4];
  for (int i = 0; i < 4; i++) corners[i] = Rounded(quad.pt[(i + 1) % 4].x, quad.pt[(i + 1) % 4].y);
  RasterPolygon(dc, RasterOp{}, corners, 4);
}

void XorQuadOutline(OCMemDC& dc, const ZPQuad& quad) {
  if (!dc.IsValid()) return;
  OverlayPoint points[5];
  MakeQuadOutline(quad, points);
  RasterPolyline(dc, RasterOp{false, kGuideColour}, points, 5);
}

void XorHorizontalGuide(OCMemDC& dc, const ViewRect& rect, float y) {
  if (!dc.IsValid()) return;
  const int32_t at = int32_t(y);
  // With left 10 and right 20 the pixels run from 9 to 20, since the end point at 21 is left out.
  RasterLine(dc, RasterOp{false, kGuideColour}, {rect.left - 1, at}, {rect.right + 1, at});
}

void XorVerticalGuide(OCMemDC& dc, const ViewRect& rect, float x) {
  if (!dc.IsValid()) return;
  const int32_t at = int32_t(x);
  RasterLine(dc, RasterOp{false, kGuideColour}, {at, rect.bottom + 1}, {at, rect.top - 1});
}

void XorDottedRect(OCMemDC& dc, const ViewRect& rect) {
  if (!dc.IsValid()) return;
  OverlayPoint points[5];
  MakeRectOutline(rect, points);
  RasterPolyline(dc, RasterOp{false, kDottedColour}, points, 5, 3);
}

void InvertLine(OCMemDC& dc, OverlayPoint from, OverlayPoint to) {
  if (dc.IsValid()) RasterLine(dc, RasterOp{}, from, to);
}

void RotatedTriangleCorners(OverlayPoint p, OverlayPoint centre, int32_t width, double angle, OverlayPoint corners[3]) {
  const float cx = float(centre.x), cy = float(centre.y);
  ZPPoint q{float(p.x), float(p.y)};
  // The offsets are applied in the unturned frame, then turned back. With angle 0, p (50, 40) and
  // width 8 the corners are (50, 40), (42, 40) and (50, 46). q is taken before p moves, so width
  // -8 gives (51, 40), (58, 40) and (50, 46).
  zpPointRotate(&q, -angle, cx, cy);
  if (width < 0) p.x += 1;
  ZPPoint r{q.x - float(width), q.y}, s{q.x, q.y + 6.0f};
  zpPointRotate(&r, angle, cx, cy);
  zpPointRotate(&s, angle, cx, cy);
  corners[0] = p;
  corners[1] = Rounded(r.x, r.y);
  corners[2] = Rounded(s.x, s.y);
}

void InvertRotatedTriangle(OCMemDC& dc, OverlayPoint p, OverlayPoint centre, int32_t width, double angle) {
  if (!dc.IsValid()) return;
  OverlayPoint corners[3];
  RotatedTriangleCorners(p, centre, width, angle, corners);
  RasterPolygon(dc, RasterOp{}, corners, 3);
}

void XorHandleMarker(OCMemDC& dc, const ViewRect& rect) {
  if (!dc.IsValid()) return;
  OverlayPoint points[5];
  MakeRectOutline(OverlayHandleMarkerRect(rect), points);
  RasterPolyline(dc, RasterOp{false, kMarkerColour}, points, 5);
}
