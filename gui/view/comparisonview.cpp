/*
 * Shows the other document of a comparison beside the page view, at the page view's own scroll
 * position and zoom. A worker thread draws the pages: OnPaint paints the pictures it finds,
 * requests the ones it lacks, and OnRendered repaints when they arrive. Which file the worker
 * draws follows from ShownDoc, and StartWorker replaces the worker when that file changes. Mouse
 * and wheel input is turned into scrolling and zooming of the page view, since this window keeps
 * no position of its own. The last paint also leaves a record of places and marks, which StateJson
 * reports.
 */
#include "gui/view/comparisonview.h"

#include <algorithm>
#include <cstdio>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "analysis/dvkcomparedoc.h"
#include "document/zpdocapi.h"
#include "gui/controls/filewindows.h"
#include "gui/view/displayswitches.h"
#include "gui/view/dvkoffscreenclass.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pagerenderthread.h"
#include "pdf/zpsettings.h"
#include "runtime/global.h"

namespace {

// The comparisons are strict, so rectangles that only touch do not meet: one ending at x 100 and
// one starting there share no pixel.
bool meets(const ViewRect& a, const ViewRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string rectJson(const ViewRect& r, const wxPoint& origin) {
  char text[96];
  snprintf(text, sizeof text, "[%d, %d, %d, %d]", r.left + origin.x, r.top + origin.y, r.right + origin.x,
           r.bottom + origin.y);
  return text;
}

// Text differences are framed in red, the chosen one thicker.
const wxColour kMarkColour(255, 0, 0);
// Larger pages at the zoom are drawn in parts.
constexpr int64_t kWholePageMaxPixels = int64_t{1} << 24;

}  // namespace

// The second pane gets the odd pixel: a width of 801 splits into 0 to 400 and 400 to 801. Both
// panes keep at least one pixel along the split, so a width of 0 still gives 0 to 1 and 1 to 2.
// Other layouts give the first pane everything and leave the second empty.
void ComparisonPaneRects(int kind, int width, int height, ViewRect* first, ViewRect* second) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (kind == COMPARE_LAYOUT_SIDE_BY_SIDE) {
    const int half = std::max(1, width / 2);
    *first = {0, 0, half, height};
    *second = {half, 0, std::max(half + 1, width), height};
  } else if (kind == COMPARE_LAYOUT_ABOVE_BELOW) {
    const int half = std::max(1, height / 2);
    *first = {0, 0, width, half};
    *second = {0, half, width, std::max(half + 1, height)};
  } else {
    *first = {0, 0, width, height};
    *second = {0, 0, 0, 0};
  }
}

// A page beyond the end of the comparison document keeps its place with the last field false, so
// the caller can tell a missing page from one that is out of sight. With 3 comparison pages, page
// 3 is listed but marked as absent.
std::vector<ComparisonPagePlace> ComparisonPagePlaces(const std::vector<std::pair<int32_t, ViewRect>>& shown,
                                                      int32_t comparisonPages, const ViewRect& clip) {
  std::vector<ComparisonPagePlace> places;
  for (const auto& [page, rect] : shown) {
    if (rect.Width() <= 0 || rect.Height() <= 0 || !meets(rect, clip)) continue;
    places.push_back({page, rect, page >= 0 && page < comparisonPages});
  }
  return places;
}

CComparisonView::CComparisonView(wxWindow* documentWindow, COrvaloUnekView* pageView)
    : wxWindow(documentWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE | wxCLIP_CHILDREN, "ComparisonView"),
      m_pPageView(pageView),
      m_pAlive(std::make_shared<CComparisonView*>(this)) {
  // wxAutoBufferedPaintDC needs this style; OnPaint therefore fills the whole background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CComparisonView::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CComparisonView::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CComparisonView::OnMouse, this);
  Bind(wxEVT_MOTION, &CComparisonView::OnMouse, this);
  // wxWidgets expects a window that captures the mouse to handle losing it. The pan or zoom
  // gesture under way is dropped without effect, and a refresh removes a band that may be on the
  // screen.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_bPanning = false;
    if (m_nBand) Refresh(false);
    m_nBand = 0;
  });
  Bind(wxEVT_MOUSEWHEEL, &CComparisonView::OnWheel, this);
  StartWorker();
}

// The shared pointer's target is cleared first, so results already queued for the GUI thread find
// no view. The labels need removing by hand because one of them sits on the page view's canvas,
// not in this window.
CComparisonView::~CComparisonView() {
  *m_pAlive = nullptr;
  RemoveFileNameLabels();
  // The worker's destructor cancels its drawing and joins it.
  m_pRenderer.reset();
}

int CComparisonView::RunningWorkers() const { return m_pRenderer ? 1 : 0; }

std::shared_ptr<const OCPicture> CComparisonView::GetShownPagePicture(int32_t page) const {
  if (!m_pRenderer || !m_pPageView) return nullptr;
  return m_pRenderer->Find(page, m_pPageView->GetLayout().GetZoomFactor(), 0);
}

ZPDoc* CComparisonView::Comparison() const {
  ZPDoc* pdf = m_pPageView ? m_pPageView->GetPdfDoc() : nullptr;
  return pdf ? zpDocGetComparisonDoc(pdf) : nullptr;
}

// With differences switched on, the base document of the comparison is preferred, provided both it
// and its path are there; otherwise the comparison document itself is shown. The path always
// belongs to the document returned, because the worker opens its file by that path. Without a
// comparison the result is null and *path stays as it was.
ZPDoc* CComparisonView::ShownDoc(std::string* path) const {
  ZPDoc* pdf = m_pPageView ? m_pPageView->GetPdfDoc() : nullptr;
  ZPDoc* comparison = Comparison();
  if (!comparison) return nullptr;
  if (m_bShowDifferences) {
    char base[ZPDOC_COMPARISON_PATH_SIZE];
    if (ZPDoc* pictures = zpDocGetComparisonBase(comparison); pictures && zpDocGetComparisonBasePath(comparison, base)) {
      if (path) *path = base;
      return pictures;
    }
  }
  if (path) *path = zpDocGetComparisonPath(pdf) ? zpDocGetComparisonPath(pdf) : "";
  return comparison;
}

void CComparisonView::StartWorker() {
  std::string path;
  ShownDoc(&path);
  // Switching to a setting that shows the same file keeps the worker and what it has drawn.
  if (path == m_rendererPath && m_pRenderer) return;
  m_pRenderer.reset();
  m_rendererPath = path;
  // With no comparison the path is empty: the old worker is stopped by then and none takes its
  // place.
  if (path.empty() || !wxTheApp) return;
  // The worker's results are passed to the GUI thread by CallAfter and may run late. The weak
  // pointer catches a view that is gone, the generation a view that has a newer worker: a result
  // queued by worker 1 is dropped once worker 2 has started.
  std::weak_ptr<CComparisonView*> alive = m_pAlive;
  const uint64_t generation = ++m_nGeneration;
  m_pRenderer = std::make_unique<PageRenderThread>(dvkGlobalGet(), path, std::string(), [alive, generation](PageRenderResult&& result) {
    if (!wxTheApp) return;
    // Shared, so that copying the queued call copies a pointer and not the result.
    auto shared = std::make_shared<PageRenderResult>(std::move(result));
    wxTheApp->CallAfter([alive, shared, generation] {
      std::shared_ptr<CComparisonView*> view = alive.lock();
      if (view && *view && (*view)->m_nGeneration == generation) (*view)->OnRendered(std::move(*shared));
    });
  });
  // The worker's own engine context draws as the page view's thread is set now.
  m_pRenderer->SetDisplaySwitches(CurrentDisplaySwitches());
}

// OnPaint calls this each time it has a document to show; once this window's own label exists it
// returns at once.
void CComparisonView::MakeFileNameLabels() {
  if (m_pOwnLabel || !m_pPageView) return;
  ZPDoc* pdf = m_pPageView->GetPdfDoc();
  const char* other = pdf ? zpDocGetComparisonPath(pdf) : nullptr;
  wxWindow* canvas = m_pPageView->GetCanvas();
  if (!other || !canvas) return;
  auto* own = new CFileNameWindow(this, this, other);
  if (own->Create()) {
    own->Show(1);
    m_pOwnLabel = own;
  } else {
    delete own;
  }
  const std::string path = m_pPageView->GetDocument() ? m_pPageView->GetDocument()->GetLoadedPath() : std::string();
  auto* mine = new CFileNameWindow(canvas, this, path.c_str());
  if (mine->Create()) {
    mine->Show(1);
    m_pPageViewLabel = mine;
  } else {
    delete mine;
  }
}

// Clearing both pointers lets the next paint make the labels again, with the names that hold then.
void CComparisonView::RemoveFileNameLabels() {
  if (m_pOwnLabel) m_pOwnLabel->Destroy();
  if (m_pPageViewLabel) m_pPageViewLabel->Destroy();
  m_pOwnLabel = m_pPageViewLabel = nullptr;
}

// With the worker gone, StartWorker cannot take its early return, so a new one starts even for an
// unchanged path. The selection is dropped because its index counts in the previous list of
// differences.
void CComparisonView::Restart() {
  RemoveFileNameLabels();
  m_pRenderer.reset();
  m_rendererPath.clear();
  m_nSelected = -1;
  StartWorker();
  Refresh(false);
}

void CComparisonView::SetShowDifferences(bool show) {
  if (show == m_bShowDifferences) return;
  m_bShowDifferences = show;
  StartWorker();
  Refresh(false);
}

// The index counts through the whole list of differences, not those of one page. It is not checked
// here: a value outside the list, such as -1, simply matches no mark.
void CComparisonView::SetSelectedDifference(int32_t index) {
  m_nSelected = index;
  Refresh(false);
}

// Compares the page view's position with the one the last paint recorded, so calls that find
// nothing moved cost no repaint.
void CComparisonView::Follow() {
  if (!m_pPageView) return;
  COrvaloUnekViewLayout& layout = m_pPageView->GetLayout();
  const ViewPoint scroll = layout.GetDeviceScrollPosition();
  const double zoom = layout.GetZoomFactor();
  if (scroll.x == m_lastScrollX && scroll.y == m_lastScrollY && zoom == m_lastZoom) return;
  Refresh(false);
}

// Failed drawings are ignored. A whole page needs only the refresh, because DrawPage looks its
// picture up in the worker; a part has to be stored here.
void CComparisonView::OnRendered(PageRenderResult&& result) {
  if (result.view != this || result.status != 0) return;
  if (result.request.useArea) {
    auto it = m_areas.find(result.request.page);
    // The request kept with the area tells whether the part is still wanted. After a scroll or
    // zoom has replaced it, the late picture of the old part would otherwise be painted at the new
    // position.
    if (it == m_areas.end() || !(it->second.request == result.request)) return;  // an older part
    it->second.picture = result.picture;
  }
  Refresh(false);
}

void CComparisonView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize client = GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE)));
  dc.DrawRectangle(0, 0, client.x, client.y);
  // Cleared before the early returns below, so that StateJson reports nothing left over from an
  // earlier paint.
  m_places.clear();
  m_drawn.clear();
  m_marks.clear();
  m_bSelectedShown = false;
  ZPDoc* shown = ShownDoc(nullptr);
  if (!m_pPageView || !shown || m_pPageView->IsClosing()) return;
  // A display switch changed (Show Fields, the outline preview, Show Invisibles, Show Changes):
  // the worker forgets what it drew with the old ones, and the pages are drawn again.
  if (m_pRenderer) {
    const PageDisplaySwitches now = CurrentDisplaySwitches();
    if (!(m_pRenderer->GetDisplaySwitches() == now)) {
      m_pRenderer->SetDisplaySwitches(now);
      m_areas.clear();
    }
  }
  MakeFileNameLabels();
  COrvaloUnekViewLayout& layout = m_pPageView->GetLayout();
  const double zoom = layout.GetZoomFactor();
  // Recorded for Follow, which refreshes only when one of these three differs.
  m_lastScrollX = layout.GetDeviceScrollPosition().x;
  m_lastScrollY = layout.GetDeviceScrollPosition().y;
  m_lastZoom = zoom;
  int32_t first = 0, last = -1;
  if (!layout.GetVisiblePageRange(&first, &last, 0)) return;
  std::vector<std::pair<int32_t, ViewRect>> pages;
  // The rectangles come from the page view's layout, so a page lies at the same client coordinates
  // in both windows and the two can be compared by eye.
  for (int32_t i = first; i <= last; i++) pages.emplace_back(i, layout.ViewRectToClient(layout.GetPageRect(i)));
  const ViewRect clip{0, 0, client.x, client.y};
  m_places = ComparisonPagePlaces(pages, zpDocGetPageCount(shown), clip);
  const int32_t gx = layout.GapX(zoom), gy = layout.GapY(zoom);
  std::vector<PageRenderRequest> requests;
  std::vector<int32_t> keep;
  for (const ComparisonPagePlace& place : m_places) {
    bool drawn = false;
    const ViewRect& r = place.rect;
    if (place.hasPage) {
      dc.SetBrush(*wxBLACK_BRUSH);
      // The white page painted over this leaves a black strip along the right and bottom edges, as
      // wide as the gaps: the page's shadow.
      dc.DrawRectangle(r.left + gx, r.top + gy, r.Width(), r.Height());
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
      keep.push_back(place.page);
      drawn = DrawPage(dc, layout, place.page, r, &requests);
    }
    // Added for absent pages too, because StateJson reads m_drawn and m_places by the same index.
    m_drawn.push_back(drawn);
    DrawMarks(dc, layout, place.page);
  }
  if (m_nBand == 2) {
    const ViewRect band = BandRect();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 2, wxPENSTYLE_DOT));
    dc.DrawRectangle(band.left, band.top, band.Width(), band.Height());
    dc.SetPen(*wxTRANSPARENT_PEN);
  }
  // The parts of pages that left the screen are let go.
  for (auto it = m_areas.begin(); it != m_areas.end();)
    it = std::find(keep.begin(), keep.end(), it->first) == keep.end() ? m_areas.erase(it) : std::next(it);
  if (m_pRenderer) {
    // The pages on show are named before new work is handed over, and all requests of one paint go
    // in a single call.
    m_pRenderer->Keep(keep);
    if (!requests.empty()) m_pRenderer->Render(this, requests);
  }
}

// Returns true only when a picture was painted. Otherwise the page stays white for now, usually
// with a request added to the list, and the refresh from OnRendered brings the next try.
bool CComparisonView::DrawPage(wxDC& dc, COrvaloUnekViewLayout& layout, int32_t page, const ViewRect& r,
                               std::vector<PageRenderRequest>* requests) {
  if (!m_pRenderer) return false;
  const double zoom = layout.GetZoomFactor();
  const ViewRect whole = layout.GetPageRect(page);
  // The product is taken in 64 bits, since a page of 50000 by 50000 pixels would overflow 32. A
  // page of 4096 by 4096 is exactly the limit and is still drawn whole.
  if (int64_t(whole.Width()) * whole.Height() <= kWholePageMaxPixels) {
    std::shared_ptr<const OCPicture> picture = m_pRenderer->Find(page, zoom, 0);
    if (picture && !picture->IsEmpty()) {
      wxImage image = picture->ToImage();
      // The picture may differ in size from the page's place; it is stretched to fit, so that it
      // lines up with the marks drawn over it.
      if (image.GetWidth() != r.Width() || image.GetHeight() != r.Height())
        image.Rescale(std::max(1, r.Width()), std::max(1, r.Height()), wxIMAGE_QUALITY_NEAREST);
      dc.DrawBitmap(wxBitmap(image), r.left, r.top, false);
      return true;
    }
    PageRenderRequest request;
    request.page = page;
    request.zoom = zoom;
    requests->push_back(request);
    return false;
  }
  // Too big to draw whole at this zoom: the visible part with a margin, drawn again once the
  // visible part leaves what was drawn.
  const ViewRect visible = layout.GetVisibleArea();
  // The part of the page on the screen, in view coordinates like the page rectangle; only the
  // final drawing converts to client coordinates.
  const ViewRect needed{std::max(whole.left, visible.left), std::max(whole.top, visible.top),
                        std::min(whole.right, visible.right), std::min(whole.bottom, visible.bottom)};
  if (needed.Width() <= 0 || needed.Height() <= 0) return false;
  AreaShown& area = m_areas[page];
  const bool covers = area.zoom == zoom && area.rect.left <= needed.left && area.rect.top <= needed.top &&
                      needed.right <= area.rect.right && needed.bottom <= area.rect.bottom;
  if (!covers) {
    // The margin spares a new drawing for small scrolls. With 3000 to 4000 visible on a page 10000
    // wide, 2744 to 4256 is drawn: scrolling right by 200 is still covered, by 300 is not, as 4300
    // lies beyond 4256.
    constexpr int32_t kMargin = 256;
    const ViewRect grown{std::max(whole.left, needed.left - kMargin), std::max(whole.top, needed.top - kMargin),
                         std::min(whole.right, needed.right + kMargin), std::min(whole.bottom, needed.bottom + kMargin)};
    ZPRect points{};
    // On failure the entry is left untouched, since it is reset only after this.
    if (layout.ScreenToPageRectOn(page, grown, &points) != 0) return false;
    // Drops the old picture along with the old rectangle; the two must change together, or the old
    // picture would be painted at the new place.
    area = AreaShown{};
    area.zoom = zoom;
    area.rect = grown;
    area.request.page = page;
    area.request.zoom = zoom;
    area.request.useArea = true;
    area.request.area = points;
    area.request.width = grown.Width();
    area.request.height = grown.Height();
  }
  // The same request is added on each paint until its picture has arrived.
  if (!area.picture) {
    requests->push_back(area.request);
    return false;
  }
  const ViewRect at = layout.ViewRectToClient(area.rect);
  dc.DrawBitmap(wxBitmap(area.picture->ToImage()), at.left, at.top, false);
  return true;
}

// Frames the differences of one page, and only for a text comparison with differences switched on.
// It runs after the page's picture is painted, so the frames lie on top, and also for pages whose
// picture is still to come.
void CComparisonView::DrawMarks(wxDC& dc, COrvaloUnekViewLayout& layout, int32_t page) {
  ZPDoc* comparison = Comparison();
  // A comparison implies a page view, so the test before it is what allows m_pPageView to be used
  // here.
  if (!m_bShowDifferences || !comparison || zpDocGetComparisonMode(m_pPageView->GetPdfDoc()) != DVK_COMPARE_TEXT) return;
  int32_t count = 0;
  const ZPDifference* records = zpDocGetDifferences(comparison, &count);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  for (int32_t k = 0; k < count; k++) {
    if (records[k].pageIndex != page) continue;
    const ViewRect mark = layout.ViewRectToClient(layout.PageToScreenRect(page, records[k].rect));
    const bool chosen = k == m_nSelected;
    dc.SetPen(wxPen(kMarkColour, chosen ? 3 : 1));
    // The frame stands 2 pixels outside the text, hence 4 more in width and height; m_marks keeps
    // the rectangle without that margin.
    dc.DrawRectangle(mark.left - 2, mark.top - 2, mark.Width() + 4, mark.Height() + 4);
    m_marks.push_back(mark);
    if (chosen) {
      m_selectedRect = mark;
      m_bSelectedShown = true;
    }
  }
  // OnPaint fills the next page's rectangles with this pen, which would otherwise give them a red
  // outline.
  dc.SetPen(*wxTRANSPARENT_PEN);
}

// Orders the corners, so a drag up or to the left gives a proper rectangle as well.
ViewRect CComparisonView::BandRect() const {
  return ViewRect{std::min(m_bandStart.x, m_bandEnd.x), std::min(m_bandStart.y, m_bandEnd.y),
                  std::max(m_bandStart.x, m_bandEnd.x), std::max(m_bandStart.y, m_bandEnd.y)};
}

// Returns true when the event belongs to the zoom gesture; on false OnMouse goes on to panning.
// m_nBand holds the state: 0 for no gesture, 1 for pressed but hardly moved, 2 for a band being
// dragged. The mouse mode is checked only on the press, so a gesture once begun runs to its end
// even if the mode changes.
bool CComparisonView::ZoomToolMouse(wxMouseEvent& event) {
  if (event.LeftDown()) {
    if (m_nBand || m_pPageView->GetMouseMode() != MOUSE_MODE_ZOOM) return false;
    SetFocus();
    m_nBand = 1;
    m_bandStart = m_bandEnd = event.GetPosition();
    if (!HasCapture()) CaptureMouse();
    return true;
  }
  if (!m_nBand) return false;
  if (event.Dragging() || event.Moving()) {
    // A move of a pixel or two is still a click.
    const wxPoint moved = event.GetPosition() - m_bandStart;
    // A move by 2 and 2 pixels stays a click, one by 3 and 0 starts the band. Only state 1 is
    // tested, so a band brought back near its start remains a band.
    if (m_nBand == 1 && std::abs(moved.x) < 3 && std::abs(moved.y) < 3) return true;
    m_nBand = 2;
    m_bandEnd = event.GetPosition();
    Refresh(false);
    return true;
  }
  if (!event.LeftUp()) return false;
  // The state is saved and reset before the page view zooms, so that a paint set off by the zoom
  // no longer draws the band.
  const int band = m_nBand;
  m_nBand = 0;
  if (HasCapture()) ReleaseMouse();
  if (band == 1) {
    // A click zooms the page view in about the same place; with Ctrl it zooms out.
    const ViewPoint point{event.GetX(), event.GetY()};
    if (event.ControlDown()) m_pPageView->ZoomOut(&point);
    else m_pPageView->ZoomIn(&point);
  } else {
    // A drag zooms the page view to the rectangle dragged: both views show it.
    m_bandEnd = event.GetPosition();
    m_pPageView->ZoomToClientRect(BandRect());
  }
  Refresh(false);
  return true;
}

void CComparisonView::OnMouse(wxMouseEvent& event) {
  if (!m_pPageView) return event.Skip();
  if (ZoomToolMouse(event)) return;
  if (event.LeftDown()) {
    SetFocus();
    m_bPanning = true;
    m_lastPoint = event.GetPosition();
    SetCursor(wxCursor(wxCURSOR_HAND));
    if (!HasCapture()) CaptureMouse();
  } else if (event.Dragging() && m_bPanning) {
    const wxPoint delta = event.GetPosition() - m_lastPoint;
    m_lastPoint = event.GetPosition();
    // Subtracting the pointer's movement makes the page go along with the hand: 10 pixels to the
    // right lower the scroll position by 10. The page view is scrolled, and this window shows the
    // same position when it next paints.
    const ViewPoint scroll = m_pPageView->GetLayout().GetDeviceScrollPosition();
    m_pPageView->ScrollToPosition(ViewPoint{scroll.x - delta.x, scroll.y - delta.y});
  } else if (event.LeftUp() && m_bPanning) {
    m_bPanning = false;
    if (HasCapture()) ReleaseMouse();
    SetCursor(wxNullCursor);
  } else {
    event.Skip();
  }
}

void CComparisonView::OnWheel(wxMouseEvent& event) {
  if (!m_pPageView || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return event.Skip();
  // The pointer's position is passed on in this window's client coordinates, which fit because
  // both windows place the pages alike.
  m_pPageView->OnMouseWheel(event.GetWheelRotation(), event.GetWheelDelta(), event.GetLinesPerAction(), event.ControlDown(),
                            ViewPoint{event.GetX(), event.GetY()});
}

// Describes the last paint, not the present state of the documents, so a change shows up only
// after the next paint. Rectangles are given relative to origin, a point on the screen.
std::string CComparisonView::StateJson(const wxPoint& origin) const {
  const wxPoint at = ClientToScreen(wxPoint(0, 0)) - origin;
  const wxSize size = GetClientSize();
  // Without a worker the default switches are reported.
  const PageDisplaySwitches switches = m_pRenderer ? m_pRenderer->GetDisplaySwitches() : PageDisplaySwitches{};
  std::string json = "{\"rect\": " + rectJson(ViewRect{0, 0, size.x, size.y}, at) +
                     ", \"showDifferences\": " + (m_bShowDifferences ? "true" : "false") +
                     ", \"showFields\": " + std::to_string(switches.showFields) +
                     ", \"showOutlines\": " + std::to_string(switches.showOutlines) +
                     ", \"showInvisibles\": " + std::to_string(switches.showInvisibles) +
                     ", \"showChanges\": " + std::to_string(switches.showChanges) +
                     ", \"band\": " + (m_nBand == 2 ? rectJson(BandRect(), at) : std::string("null")) + ", \"pages\": [";
  for (size_t i = 0; i < m_places.size(); i++)
    json += std::string(i ? ", " : "") + "{\"page\": " + std::to_string(m_places[i].page) +
            ", \"rect\": " + rectJson(m_places[i].rect, at) + ", \"drawn\": " + (i < m_drawn.size() && m_drawn[i] ? "true" : "false") + "}";
  json += "], \"marks\": [";
  for (size_t i = 0; i < m_marks.size(); i++) json += (i ? ", " : "") + rectJson(m_marks[i], at);
  // Null when the last paint framed no chosen difference, for instance because its page was
  // scrolled out of sight.
  json += "], \"selected\": " + (m_bSelectedShown ? rectJson(m_selectedRect, at) : std::string("null")) + "}";
  return json;
}
