#include "gui/view/drawtools.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/window.h>

#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "content/zppath.h"
#include "document/zpdocapi.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "content/zppagedraw.h"
#include "edit/zpselect.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "platform/gui/refresh.h"

namespace {

constexpr unsigned kStringRedactNoImage = 571;  // "Unable to insert image redact box\n..."
constexpr unsigned kShiftKey = COrvaloUnekView::MOUSE_KEY_SHIFT;

bool near(float a, float b) { return std::fabs(a - b) <= 5e-4f; }

// One undo step around a drawing: opened with the shape's label, closed when the shape is made,
// dropped on every other way out. A detached shape (record false) is the caller's, with no step.
class ShapeUndoStep {
 public:
  ShapeUndoStep(ZPPage* page, const char* label, bool record = true)
      : m_pSelect(record ? zpDocGetSelect(zpPageGetDoc(page)) : nullptr) {
    if (m_pSelect) m_rc = zpSelectUndoStatus(zpSelectUndoBegin(m_pSelect, label));
    m_bOpen = m_pSelect && m_rc == 0;
  }
  ~ShapeUndoStep() {
    if (m_bOpen) zpSelectUndoDiscardOpenGroup(m_pSelect);
  }
  ShapeUndoStep(const ShapeUndoStep&) = delete;
  ShapeUndoStep& operator=(const ShapeUndoStep&) = delete;
  int Status() const { return m_rc; }
  void Commit() {
    if (!m_bOpen) return;
    m_bOpen = false;
    // An empty group is dropped, and without an undo stack in this version there is none to close.
    if (zpSelectUndoEndMark(m_pSelect) != 0) dvkErrorClear();
  }

 private:
  ZPSelect* m_pSelect;
  int m_rc = 0;
  bool m_bOpen = false;
};

ZPRect spanned(const ZPPoint& a, const ZPPoint& b) {
  return ZPRect{std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x)};
}

// A detached rectangle or ellipse lies inside the rectangle dragged, its stroke included (as an
// annotation's border does); one too small for that keeps the dragged size.
ZPRect insetForStroke(ZPRect r, float width) {
  const float half = std::isfinite(width) && width > 0 ? width / 2 : 0;
  if (r.right - r.left <= 2 * half || r.top - r.bottom <= 2 * half) return r;
  return ZPRect{r.top - half, r.left + half, r.bottom + half, r.right - half};
}

ZPRect boundsOf(const std::vector<ZPPoint>& points) {
  if (points.empty()) return ZPRect{0, 0, 0, 0};
  ZPRect r = spanned(points[0], points[0]);
  for (const ZPPoint& p : points) {
    r.top = std::max(r.top, p.y);
    r.bottom = std::min(r.bottom, p.y);
    r.left = std::min(r.left, p.x);
    r.right = std::max(r.right, p.x);
  }
  return r;
}

// Draws with a one-pixel black pen and no fill, the DC's tools put back afterwards.
class PenScope {
 public:
  explicit PenScope(wxDC& dc) : m_dc(dc), m_pen(dc.GetPen()), m_brush(dc.GetBrush()) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
  }
  ~PenScope() {
    m_dc.SetBrush(m_brush);
    m_dc.SetPen(m_pen);
  }
  PenScope(const PenScope&) = delete;
  PenScope& operator=(const PenScope&) = delete;

 private:
  wxDC& m_dc;
  wxPen m_pen;
  wxBrush m_brush;
};

wxPoint clientPoint(COrvaloUnekView* view, int32_t page, const ZPPoint& p) {
  COrvaloUnekViewLayout& layout = view->GetLayout();
  const ViewPoint c = layout.ViewToClient(layout.PageToScreenPoint(page, p));
  return wxPoint(c.x, c.y);
}

// The page is drawn again from the edited document: only area (displayed page points) when it is
// known. Forgetting the pictures lets go of the view's current page record too, and a view without
// one ignores presses and releases: it is taken again at once, since a Pen's press may end its shape
// in the middle of a gesture.
void redrawEdited(COrvaloUnekView* view, int32_t page = -1, const ZPRect* area = nullptr) {
  if (!view) return;
  if (area) view->RedrawEditedArea(page, *area);
  else view->RedrawEditedPages();
  view->SetCurPage(view->GetCurPageNum());
}

}  // namespace

// ---- Geometry ------------------------------------------------------------------------------------

ZPPoint LineConstrainEnd(const ZPPoint& start, const ZPPoint& pointer) {
  const float dx = pointer.x - start.x, dy = pointer.y - start.y;
  if (std::fabs(dx) > 4 * std::fabs(dy)) return ZPPoint{pointer.x, start.y};
  if (std::fabs(dy) > 4 * std::fabs(dx)) return ZPPoint{start.x, pointer.y};
  // 45 degrees: as far across as the pointer is up or down, on its side.
  const bool below = pointer.y < start.y, rightOf = pointer.x > start.x;
  const float rise = start.y - pointer.y;
  const float x = (below && rightOf) || (!below && !rightOf) ? start.x + rise : start.x - rise;
  return ZPPoint{x, pointer.y};
}

bool PointScrollToEdge(ZPPoint* end, const ZPRect& visible, int edge) {
  if (!end) return false;
  ZPPoint p = *end;
  switch (edge) {
    case 0: p.x = visible.left; break;
    case 1: p.x = visible.right; break;
    case 2: p.y = visible.top; break;
    case 3: p.y = visible.bottom; break;
    default: return false;
  }
  if (near(p.x, end->x) && near(p.y, end->y)) return false;
  *end = p;
  return true;
}

float PointDistance(const ZPPoint& a, const ZPPoint& b) {
  return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y));
}

std::vector<ZPPoint> PencilShapePoints(std::vector<ZPPoint> points) {
  if (points.size() < 2) return {};
  if (PointDistance(points.front(), points.back()) < kDrawCloseDistance) points.back() = points.front();
  return points;
}

std::vector<ZPPoint> PenShapePoints(std::vector<ZPPoint> corners, float closeDistance) {
  if (corners.size() < 2) return {};
  if (closeDistance <= kDrawCloseDistance) corners.push_back(corners.front());
  return corners;
}

bool PencilTakesSample(const ZPPoint& last, const ZPPoint& pointer) { return PointDistance(last, pointer) > 1.0f; }

// ---- Shared ------------------------------------------------------------------------------------

DrawToolBase::DrawToolBase(COrvaloUnekView* view, int32_t page) : m_pView(view), toolPage(page) {
  if (toolPage < 0 && view) toolPage = view->GetCurPageNum();
  if (view && toolPage >= 0)
    if (LayoutPageSource* pages = view->GetLayout().GetPageSource())
      hasQuadSpace = pages->GetViewRotation(toolPage, &quadSpace) == 0;
}

DrawToolBase::~DrawToolBase() {
  if (pageRecord) zpPageRelease(pageRecord);
}

ZPPage* DrawToolBase::Page() {
  if (!pageRecord && m_pView && m_pView->GetPdfDoc() && toolPage >= 0) {
    pageRecord = zpDocGetPage(m_pView->GetPdfDoc(), toolPage);
    int status = 0;
    // The shape joins the page's display list, which must be read first (an empty page has none).
    if (pageRecord && (zpPageGetVisList(pageRecord, &status), status != 0)) {
      zpPageRelease(pageRecord);
      pageRecord = nullptr;
    }
  }
  return pageRecord;
}

const ZPGState* DrawToolBase::Attributes() const {
  // A detached shape is drawn in the colours its caller gives alone.
  if (detachedShape) return nullptr;
  ViewHost* host = ViewHost::Get();
  return host ? host->GetViewDrawingAttributes() : nullptr;
}

ZPPoint DrawToolBase::PagePoint(const ViewPoint& v, bool snap) const {
  ZPPoint p{0, 0};
  if (!m_pView) return p;
  m_pView->GetLayout().ScreenToPagePointOn(toolPage, v, &p);
  if (snap && m_pView->GetPdfDoc()) zpDocSnapPoint(m_pView->GetPdfDoc(), toolPage, &p);
  return p;
}

ZPPoint DrawToolBase::OwnPoint(ZPPoint p) const {
  if (hasQuadSpace) dvkQuadSpaceRotatePoint(&quadSpace, &p);
  return p;
}

ZPRect DrawToolBase::OwnRect(ZPRect r) const {
  dvkRectNormalise(&r);
  if (hasQuadSpace) dvkQuadSpaceRotateRect(&quadSpace, &r);
  dvkRectNormalise(&r);
  return r;
}

ZPRect DrawToolBase::VisiblePageRect() const {
  ZPRect r{0, 0, 0, 0};
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!canvas) return r;
  const wxSize size = canvas->GetClientSize();
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  ViewRect v = layout.ClientRectToView(ViewRect{0, 0, size.x, size.y});
  v = ViewRect{v.left + 1, v.top + 1, v.right - 1, v.bottom - 1};
  layout.ScreenToPageRectOn(toolPage, v, &r);
  return r;
}

void DrawToolBase::Invalidate(const ZPRect& rect, int32_t grow) const {
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!canvas) return;
  const ViewRect c = BandClientRect(m_pView, toolPage, rect, grow);
  RefreshArea(canvas, wxRect(c.left, c.top, c.Width() + 1, c.Height() + 1), false);
}

void DrawToolBase::ShapeAdded(const ZPRect& displayedArea) const {
  if (!m_pView) return;
  if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag(true);
  ZPRect area = displayedArea;
  dvkRectNormalise(&area);
  area = ZPRect{area.top + 8, area.left - 8, area.bottom - 8, area.right + 8};
  Invalidate(area, 12);
  // What was invalidated, the twelve pixels too.
  const float pad = float(12 / std::max(m_pView->GetZoomFactor(), 0.01));
  const ZPRect redrawn{area.top + pad, area.left - pad, area.bottom - pad, area.right + pad};
  redrawEdited(m_pView, toolPage, &redrawn);
  // The new shape, the topmost object of its page, becomes the object tool's selection.
  ZPPage* current = m_pView->GetCurPage();
  int status = 0;
  ZPVisual* list = current && m_pView->GetCurPageNum() == toolPage ? zpPageGetVisList(current, &status) : nullptr;
  ZPVisual* shape = list && status == 0 ? zpPageLastPickable(current, list) : nullptr;
  if (UnekSelectObj* tool = shape ? m_pView->GetSelectObj() : nullptr) tool->SelectVisual(shape);
}

// ---- Rectangle ---------------------------------------------------------------------------------

RectangleTool::RectangleTool(COrvaloUnekView* view, int32_t page, bool place)
    : BandTracker(view, page), DrawToolBase(view, page), placeOnPage(place ? 1 : 0) {
  detachedShape = !place;
  SetPage(toolPage);
}

void RectangleTool::Begin(const ViewPoint& v) {
  if (m_pView) m_pView->BeginMouseTracking(true);
  StartBand(PagePoint(v, true));
}

void RectangleTool::Track(unsigned flags, const ViewPoint& v) {
  SetSquareBand((flags & kShiftKey) != 0);
  TrackBand(PagePoint(v, false), true);
}

void RectangleTracker::Track(unsigned flags, const ViewPoint& v) {
  RectangleTool::Track(forceSquare ? kShiftKey : flags, v);
}

void RectangleTool::OnScroll(int edge) {
  const ZPRect old = GetBandRect();
  if (!ScrollBandToEdge(VisiblePageRect(), edge)) return;
  SetDrawnBandRect(old);
  DrawBand();
}

ZPVisual* RectangleTool::Finish(const ZPColour* fill, const ZPColour* stroke, float width, bool redact) {
  ZPPage* record = Page();
  if (m_pView) m_pView->EndMouseTracking();
  if (!record || BandIsEmpty(GetDrawnBandRect())) return nullptr;
  SetTracking(true);
  const ZPRect band = GetBandRect();
  RemoveBand();
  const ZPRect own = placeOnPage ? OwnRect(band) : insetForStroke(OwnRect(band), width);
  const char* label = zpGStrTr("add rectangle");
  ShapeUndoStep step(record, label, placeOnPage != 0);
  if (step.Status() != 0) return nullptr;
  ZPVisual* v = zpPageDrawRect(record, &own, Attributes(), label, placeOnPage, stroke, fill, width);
  if (!v) return nullptr;
  if (redact) {
    if (!zpPageFindImageOver(record, v)) {
      // The box goes again with its undo step (the step's end drops it).
      dvkErrorClear();
      ShowMessageUtf8(LoadString(kStringRedactNoImage).utf8_str());
      zpPageUnlinkVisual(record, v);
      Invalidate(band, 12);
      return nullptr;
    }
    zpPathSetRedactMark(v, 1);
  }
  step.Commit();
  if (placeOnPage) ShapeAdded(band);
  return v;
}

int RectangleTracker::Finish() {
  if (m_pView) m_pView->EndMouseTracking();
  if (BandIsEmpty(GetDrawnBandRect())) return 0;
  SetTracking(true);
  const ZPRect band = GetBandRect();
  RemoveBand();
  result = OwnRect(band);
  ZPRect area = band;
  dvkRectNormalise(&area);
  Invalidate(ZPRect{area.top + 8, area.left - 8, area.bottom - 8, area.right + 8}, 12);
  return 1;
}

// ---- Ellipse -----------------------------------------------------------------------------------

EllipseTool::EllipseTool(COrvaloUnekView* view, int32_t page, bool place)
    : BandTracker(view, page), DrawToolBase(view, page), placeOnPage(place ? 1 : 0) {
  detachedShape = !place;
  SetPage(toolPage);
}

void EllipseTool::Begin(const ViewPoint& v) {
  if (m_pView) m_pView->BeginMouseTracking(true);
  StartBand(PagePoint(v, true));
}

void EllipseTool::Track(unsigned flags, const ViewPoint& v) {
  SetSquareBand((flags & kShiftKey) != 0);
  ZPPoint p = PagePoint(v, true);
  // The pointer back on the press point leaves the band as it is.
  if (p.x == GetBandRect().left && p.y == GetBandRect().top) return;
  TrackBand(p, false);
}

void EllipseTool::OnScroll(int edge) {
  const ZPRect old = GetBandRect();
  if (!ScrollBandToEdge(VisiblePageRect(), edge)) return;
  SetDrawnBandRect(old);
  DrawBand();
}

ZPVisual* EllipseTool::Finish(const ZPColour* fill, const ZPColour* stroke, float width) {
  ZPPage* record = Page();
  if (m_pView) m_pView->EndMouseTracking();
  if (!record || BandIsEmpty(GetDrawnBandRect())) return nullptr;
  SetTracking(true);
  const ZPRect band = GetBandRect();
  RemoveBand();
  const ZPRect own = placeOnPage ? OwnRect(band) : insetForStroke(OwnRect(band), width);
  ShapeUndoStep step(record, zpGStrTr("add ellipse"), placeOnPage != 0);
  if (step.Status() != 0) return nullptr;
  ZPVisual* v = zpPageDrawEllipse(record, &own, Attributes(), placeOnPage, stroke, fill, width);
  if (!v) return nullptr;
  step.Commit();
  if (placeOnPage) ShapeAdded(band);
  return v;
}

void EllipseTool::PaintBand(wxDC& dc) {
  if (BandIsEmpty(GetDrawnBandRect())) return;
  const ViewRect c = BandClientRect(View(), GetPage(), GetDrawnBandRect(), 0);
  PenScope pen(dc);
  dc.DrawEllipse(c.left, c.top, c.Width() + 1, c.Height() + 1);
}

// ---- Line --------------------------------------------------------------------------------------

LineTool::LineTool(COrvaloUnekView* view, int32_t page, bool place)
    : DrawToolBase(view, page), placeOnPage(place ? 1 : 0) {
  detachedShape = !place;
  // Lines, freehand strokes and Pen shapes are stroked: the drawing attributes get a stroke colour
  // when they have none (and keep it for the shapes drawn after). A detached shape is given its
  // colours by its caller.
  if (ViewHost* host = ViewHost::Get(); host && placeOnPage) zpvGStateEnsureStrokeColour(host->GetViewDrawingAttributes());
}

void LineTool::Begin(const ViewPoint& v) {
  tracking = 0;
  if (m_pView) m_pView->BeginMouseTracking(true);
  start = end = lastEnd = PagePoint(v, true);
  firstDraw = 1;
}

void LineTool::Track(unsigned flags, const ViewPoint& v) {
  constrain = (flags & kShiftKey) ? 1 : 0;
  if (snapPage == -1) snapPage = m_pView ? m_pView->GetCurPageNum() : toolPage;
  ZPPoint p = PagePoint(v, false);
  if (m_pView && m_pView->GetPdfDoc()) zpDocSnapPoint(m_pView->GetPdfDoc(), snapPage, &p);
  end = constrain ? LineConstrainEnd(start, p) : p;
  DrawSegment();
}

void LineTool::OnScroll(int edge) {
  const ZPPoint old = end;
  if (!PointScrollToEdge(&end, VisiblePageRect(), edge)) return;
  lastEnd = old;
  DrawSegment();
}

void LineTool::InvalidateSegment(const ZPPoint& a, const ZPPoint& b) const { Invalidate(spanned(a, b), 3); }

void LineTool::DrawSegment() {
  if (!firstDraw) InvalidateSegment(start, lastEnd);
  InvalidateSegment(start, end);
  lastEnd = end;
  firstDraw = 0;
}

void LineTool::RemoveBand() {
  if (!tracking) return;
  if (!firstDraw) InvalidateSegment(start, lastEnd);
  firstDraw = 1;
}

void LineTool::Redraw() {
  if (!firstDraw) InvalidateSegment(start, lastEnd);
}

void LineTool::Paint(wxDC& dc) {
  if (firstDraw || !m_pView) return;
  PenScope pen(dc);
  dc.DrawLine(clientPoint(m_pView, toolPage, start), clientPoint(m_pView, toolPage, lastEnd));
}

ZPVisual* LineTool::Finish(const ZPColour* fill, const ZPColour* stroke, float width) {
  ZPPage* page = Page();
  if (m_pView) m_pView->EndMouseTracking();
  if (!page) return nullptr;
  tracking = 1;
  RemoveBand();
  const ZPPoint a = OwnPoint(start), b = OwnPoint(end);
  ShapeUndoStep step(page, zpGStrTr("add line"), placeOnPage != 0);
  if (step.Status() != 0) return nullptr;
  // Ends that coincide make no line, and the engine says so with none.
  ZPVisual* v = zpPageDrawLine(page, a.x, a.y, b.x, b.y, Attributes(), placeOnPage, stroke, fill, width);
  if (!v) return nullptr;
  step.Commit();
  if (placeOnPage) ShapeAdded(spanned(start, end));
  return v;
}

// ---- Pencil ------------------------------------------------------------------------------------

PencilTool::PencilTool(COrvaloUnekView* view, int32_t page, bool place) : LineTool(view, page, place) {}

PencilTool::~PencilTool() {
  if (!trace.empty()) Invalidate(boundsOf(trace), 3);
  if (m_pView && !tracking) m_pView->EndMouseTracking();
}

void PencilTool::TakeSample(const ZPPoint& p) {
  points.push_back(OwnPoint(p));
  trace.push_back(p);
  lastSample = std::chrono::steady_clock::now();
}

void PencilTool::Begin(const ViewPoint& v) {
  tracking = 0;
  if (m_pView) m_pView->BeginMouseTracking(true);
  start = PagePoint(v, false);
  firstDraw = 1;
  TakeSample(start);
}

void PencilTool::Track(unsigned, const ViewPoint& v) {
  // Samples closer than a millisecond or a point to the last one are dropped.
  if (std::chrono::steady_clock::now() - lastSample <= std::chrono::milliseconds(1)) return;
  end = PagePoint(v, false);
  if (!PencilTakesSample(start, end)) return;
  TakeSample(end);
  InvalidateSegment(start, end);
  start = end;
  firstDraw = 0;
}

void PencilTool::TrackEnd(const ViewPoint& v) {
  const ZPPoint last = PagePoint(v, false);

  if (!trace.empty() && !PencilTakesSample(trace.back(), last)) return;
  end = last;
  TakeSample(end);
  InvalidateSegment(start, end);
  start = end;
  firstDraw = 0;
}

void PencilTool::OnScroll(int edge) {
  if (!PointScrollToEdge(&end, VisiblePageRect(), edge)) return;
  if (std::chrono::steady_clock::now() - lastSample <= std::chrono::milliseconds(1)) return;
  TakeSample(end);
  InvalidateSegment(start, end);
  start = end;
}

void PencilTool::Paint(wxDC& dc) {
  if (trace.size() < 2 || !m_pView) return;
  PenScope pen(dc);
  std::vector<wxPoint> line;
  line.reserve(trace.size());
  for (const ZPPoint& p : trace) line.push_back(clientPoint(m_pView, toolPage, p));
  dc.DrawLines(static_cast<int>(line.size()), line.data());
}

ZPVisual* PencilTool::Finish(const ZPColour* fill, const ZPColour* stroke, float width) {
  if (m_pView) m_pView->EndMouseTracking();
  tracking = 1;
  std::vector<ZPPoint> shape = PencilShapePoints(points);
  if (shape.empty()) return nullptr;
  // The smoothed stroke is drawn in whole groups of three points after the first, and points left
  // over are not drawn: a detached stroke (a scribble annotation's) repeats its last point so
  // that it ends where the pointer did.
  if (!placeOnPage)
    while (shape.size() % 3 != 1) shape.push_back(shape.back());
  closeDistance = PointDistance(points.front(), points.back());
  ZPPage* page = Page();
  if (!page) return nullptr;
  ShapeUndoStep step(page, zpGStrTr("add polygon"), placeOnPage != 0);
  if (step.Status() != 0) return nullptr;
  ZPRect box{0, 0, 0, 0};
  ZPPolygonRequest request{};
  request.points = shape.data();
  request.count = static_cast<int32_t>(shape.size());
  request.box = &box;
  request.gstate = Attributes();
  request.record = placeOnPage;
  request.stroke = stroke;
  request.fill = fill;
  request.width = width;
  request.smooth = 1;
  ZPVisual* v = zpPageDrawPolygon(page, &request);
  if (!v) return nullptr;
  step.Commit();
  // The engine's box is in the page's own orientation; the trace's covers what was shown.
  if (placeOnPage) ShapeAdded(boundsOf(trace));
  return v;
}

// ---- Pen ---------------------------------------------------------------------------------------

PenTool::PenTool(COrvaloUnekView* view, int32_t page, const ZPGState* attrs, bool place)
    : LineTool(view, page, place), attributes(attrs) {
  // Ending the object or text selection comes with the object-selection tool and the text editor.
}

PenTool::~PenTool() {
  // A preview left by a shape that was never finished goes with the tool.
  if (preview && pageRecord) {
    zpPageDeleteVisual(pageRecord, preview);
    redrawEdited(m_pView);
  }
  if (!corners.empty()) Invalidate(boundsOf(corners), 3);
  if (m_pView && !done) m_pView->EndMouseTracking();
}

void PenTool::Begin(const ViewPoint& v) {
  tracking = 0;
  if (m_pView) m_pView->BeginMouseTracking(true);
  start = end = lastEnd = PagePoint(v, true);
  firstDraw = 1;
  points.push_back(OwnPoint(start));
  corners.push_back(start);
  firstCorner = start;
}

void PenTool::Track(unsigned flags, const ViewPoint& v) {
  LineTool::Track(flags, v);
  closeDistance = PointDistance(firstCorner, end);
  // The closing cursor is the view's to show: it asks IsClosing.
}

int PenTool::Click(bool finishIfClosing) {
  if (closeDistance < kDrawCloseDistance) {
    if (finishIfClosing) Finish(nullptr, nullptr, 0);
    return 1;
  }
  // The second press of a double click lands on the corner just placed: no corner twice.
  if (!corners.empty() && near(corners.back().x, end.x) && near(corners.back().y, end.y)) return 0;
  start = end;
  points.push_back(OwnPoint(end));
  corners.push_back(end);
  RebuildPreview();
  return 0;
}

void PenTool::RebuildPreview() {
  // A detached shape has no preview on the page: the corners show through Paint alone.
  if (!placeOnPage) {
    bounds = boundsOf(corners);
    Invalidate(ZPRect{bounds.top + 8, bounds.left - 8, bounds.bottom - 8, bounds.right + 8}, 12);
    return;
  }
  ZPPage* page = Page();
  if (!page || points.size() < 2) return;
  ZPRect box{0, 0, 0, 0};
  preview = zpPageAppendPath(page, points.data(), static_cast<int32_t>(points.size()), &box, preview, attributes);
  if (!preview) dvkErrorClear();
  // The corners show on the page through the overlay at once; the page's picture follows.
  bounds = boundsOf(corners);
  Invalidate(ZPRect{bounds.top + 8, bounds.left - 8, bounds.bottom - 8, bounds.right + 8}, 12);
}

void PenTool::Paint(wxDC& dc) {
  if (!m_pView) return;
  if (corners.size() >= 2) {
    PenScope pen(dc);
    std::vector<wxPoint> line;
    for (const ZPPoint& p : corners) line.push_back(clientPoint(m_pView, toolPage, p));
    dc.DrawLines(static_cast<int>(line.size()), line.data());
  }
  LineTool::Paint(dc);
}

ZPVisual* PenTool::Finish(const ZPColour* fill, const ZPColour* stroke, float width) {
  if (done) return nullptr;
  if (m_pView) m_pView->EndMouseTracking();
  tracking = 1;
  RemoveBand();
  done = 1;
  std::vector<ZPPoint> shape = PenShapePoints(points, closeDistance);
  ZPPage* page = shape.empty() ? nullptr : Page();
  if (!page) return nullptr;
  ShapeUndoStep step(page, zpGStrTr("add polygon"), placeOnPage != 0);
  if (step.Status() != 0) return nullptr;
  ZPRect box{0, 0, 0, 0};
  ZPPolygonRequest request{};
  request.points = shape.data();
  request.count = static_cast<int32_t>(shape.size());
  request.box = &box;
  request.replace = preview;
  request.gstate = attributes;
  request.record = placeOnPage;
  // A detached shape is a polygon annotation's: always closed.
  request.closed = placeOnPage ? 0 : 1;
  request.stroke = stroke;
  request.fill = fill;
  request.width = width;
  // A closed shape ends on its first corner, appended above.
  // The engine deletes the preview whatever comes of the drawing.
  preview = nullptr;
  ZPVisual* v = zpPageDrawPolygon(page, &request);
  if (!v) {
    redrawEdited(m_pView);
    return nullptr;
  }
  step.Commit();
  if (placeOnPage) ShapeAdded(boundsOf(corners));
  return v;
}
