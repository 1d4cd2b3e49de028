// The gesture rules and repaint areas of the page view's tool rectangles.
#include "gui/view/orvalounekrect.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui/view/orvalounekrect_host.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// Marks one edge as not placed yet. IsValidSize rejects a rectangle with such an edge, DragTo
// fills in a missing right or bottom edge, and EndResize falls back to the saved rectangle if one
// is left.
constexpr int32_t kUnset = -1;

bool sameRect(const ViewRect& a, const ViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// No drag frame is on screen (a degenerate frame of a drag that never left the anchor is one).
bool noFrame(const ViewRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

ViewRect grown(ViewRect r, int32_t by) { return ViewRect{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

bool inSquare(const ViewRect& s, ViewPoint p) {
  // The right and bottom edges of a handle do not belong to it.
  return p.x >= s.left && p.x < s.right && p.y >= s.top && p.y < s.bottom;
}

// The first page of a range: the lowest first page of its parts.
int32_t firstPageOf(const DVKPageRange* range) {
  // A null or empty range gives -1, which Draw compares with the page it paints. Parts need not be
  // in page order: 7-9 followed by 2-3 gives 2.
  if (!range || range->count <= 0) return -1;
  int32_t first = dvkRangePartFirst(range, 0);
  for (int32_t i = 1; i < range->count && i < DVK_RANGE_MAX_PARTS; i++) first = std::min(first, dvkRangePartFirst(range, i));
  return first;
}

}  // namespace

ViewRect OrvaloOrderedRect(ViewRect r) {
  // Corners dragged up and to the left come back sorted: (50, 80, 10, 20) becomes (10, 20, 50,
  // 80). An unset edge is sorted like any other number, so edges must be placed before this is
  // called.
  return ViewRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                  std::max(r.top, r.bottom)};
}

COrvaloRect::COrvaloRect() { Reset(); }

// These defaults describe a rectangle with no object behind it. HasObject answers 0, so Draw and
// InvalidateObjectArea stop before they ask for a box, and Commit gets null from CreateObject.
int COrvaloRect::GetObjectRect(ZPRect*, const DVKPageRange** range) {
  if (range) *range = nullptr;
  return 0;
}
void* COrvaloRect::CreateObject(int, int, const DVKPageRange*) { return nullptr; }
void* COrvaloRect::EndCreate(int, int, int32_t) { return nullptr; }
int COrvaloRect::ApplyMove() { return 0; }
OrvaloRGB COrvaloRect::GetFrameColour() { return OrvaloRGB{192, 192, 192}; }
int COrvaloRect::HasObject() { return 0; }

void COrvaloRect::SetView(COrvaloUnekView* view) { m_pView = view ? ViewRectHost::Of(view) : nullptr; }

// m_lastFrame is left alone, because it records what is on screen and not where the gesture
// stands.
void COrvaloRect::Reset() {
  m_rect = ViewRect{kUnset, kUnset, kUnset, kUnset};
  m_savedRect = m_rect;
  m_nPage = -1;
  m_nState = ORVALO_RECT_IDLE;
  m_bDirty = 0;
}

void COrvaloRect::Normalise() {
  m_rect = OrvaloOrderedRect(m_rect);
  m_savedRect = OrvaloOrderedRect(m_savedRect);
}

// Force waives the size test but not the test for unset edges. One long side is enough, so a flat
// line of at least kOrvaloRectMinSize is valid. The edges may be in either order, and the 64-bit
// difference cannot overflow.
int COrvaloRect::IsValidSize(int force) const {
  if (m_rect.top == kUnset || m_rect.bottom == kUnset) return 0;
  if (m_rect.left == kUnset || m_rect.right == kUnset) return 0;
  if (force) return 1;
  const int64_t width = std::llabs(static_cast<int64_t>(m_rect.right) - m_rect.left);
  const int64_t height = std::llabs(static_cast<int64_t>(m_rect.bottom) - m_rect.top);
  return width >= kOrvaloRectMinSize || height >= kOrvaloRectMinSize ? 1 : 0;
}

// The squares lie inside the rectangle, so a must be its top left corner and b its bottom right
// one. A null output is skipped.
void COrvaloRect::GetHandleRects(ViewPoint a, ViewPoint b, ViewRect* tl, ViewRect* tr, ViewRect* bl, ViewRect* br) {
  const int32_t h = kOrvaloRectHandle;
  if (tl) *tl = ViewRect{a.x, a.y, a.x + h, a.y + h};
  if (tr) *tr = ViewRect{b.x - h, a.y, b.x, a.y + h};
  if (bl) *bl = ViewRect{a.x, b.y - h, a.x + h, b.y};
  if (br) *br = ViewRect{b.x - h, b.y - h, b.x, b.y};
}

// The codes run clockwise from the top left corner, and BeginResize picks its anchor by them. In a
// rectangle so small that the handles overlap, the first one tested wins, so the top left has
// priority.
int COrvaloRect::HitHandle(ViewPoint p) const {
  ViewRect tl, tr, bl, br;
  GetHandleRects(GetTopLeft(), GetBottomRight(), &tl, &tr, &bl, &br);
  if (inSquare(tl, p)) return 1;
  if (inSquare(tr, p)) return 2;
  if (inSquare(br, p)) return 3;
  if (inSquare(bl, p)) return 4;
  return 0;
}

// The comparison is strict: on a page from 0 to 600, a rectangle whose left edge is 0 does not
// fit. Without a view or a page the answer is 0, so MoveBy then moves nothing.
int COrvaloRect::FitsInPage(const ViewRect& r) {
  if (!m_pView || m_nPage < 0) return 0;
  const ViewRect page = m_pView->GetRectLayout().GetPageRect(m_nPage);
  return r.top > page.top && r.bottom < page.bottom && r.left > page.left && r.right < page.right ? 1 : 0;
}

void COrvaloRect::ClampToPage(ViewRect* r) {
  if (!m_pView || m_nPage < 0) return;
  const ViewRect page = m_pView->GetRectLayout().GetPageRect(m_nPage);
  // Each edge is clamped on its own, so the rectangle is cut and not shifted: on a page from 0 to
  // 600, 550-650 becomes 550-600. The inner max keeps the upper bound from falling below the lower
  // one, which std::clamp does not allow.
  r->top = std::clamp(r->top, page.top, std::max(page.top, page.bottom));
  r->bottom = std::clamp(r->bottom, page.top, std::max(page.top, page.bottom));
  r->left = std::clamp(r->left, page.left, std::max(page.left, page.right));
  r->right = std::clamp(r->right, page.left, std::max(page.left, page.right));
}

int COrvaloRect::PointDistance(ViewPoint p, ViewPoint q) {
  // Converting to double before subtracting avoids integer overflow. The result is truncated: (0,
  // 0) to (2, 2) gives 2.
  const double dx = static_cast<double>(p.x) - q.x, dy = static_cast<double>(p.y) - q.y;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// The press point becomes the fixed corner, and the right and bottom edges stay unset until
// DragTo. Reset also clears the page, and ClampToPage does nothing until one is set. m_bFresh
// keeps the first DrawFrame from treating m_lastFrame as part of this drag.
void COrvaloRect::StartCreate(ViewPoint p) {
  Reset();
  SetTopLeft(p.x, p.y);
  m_bFresh = 1;
  m_nState = ORVALO_RECT_CREATING;
}

void COrvaloRect::DragTo(ViewPoint p) {
  // Set even when the pointer stays in the dead zone; Commit takes it as the sign that a drag took
  // place.
  m_bDirty = 1;
  const ViewRect before = m_rect;
  // Once an edge has left the anchor's dead zone it never comes back into it.
  if (std::llabs(static_cast<int64_t>(p.y) - m_rect.top) > kOrvaloRectDeadZone)
    m_rect.bottom = p.y;
  else if (m_rect.bottom == kUnset)
    m_rect.bottom = m_rect.top;
  // The axes are judged separately. A drag straight down from x = 100 leaves right at 100, a
  // rectangle of no width, until the pointer also moves sideways far enough.
  if (std::llabs(static_cast<int64_t>(p.x) - m_rect.left) > kOrvaloRectDeadZone)
    m_rect.right = p.x;
  else if (m_rect.right == kUnset)
    m_rect.right = m_rect.left;
  if (sameRect(before, m_rect)) return;
  ClampToPage(&m_rect);
  DrawFrame();
}

void COrvaloRect::BeginMove() {
  // EndMove compares against this copy to see whether anything changed, and EndResize restores it
  // when no drag followed.
  m_savedRect = m_rect;
  m_bDirty = 0;
  m_nState = ORVALO_RECT_MOVING;
}

void COrvaloRect::MoveBy(int32_t dx, int32_t dy) {
  // The step is relative to the current position, not to the start of the gesture. It is taken
  // whole or dropped: with the page's left edge at 0 and the rectangle's at 5, a dx of -10 leaves
  // it at 5.
  const ViewRect candidate{m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy};
  if (!FitsInPage(candidate)) return;  // an object never leaves its page by a drag
  m_rect = candidate;
  m_bDirty = 1;
  DrawFrame();
}

int COrvaloRect::EndMove() {
  m_nState = ORVALO_RECT_IDLE;
  // An object dragged away and back to its starting place counts as unchanged, so ApplyMove is not
  // called and the caller gets DVK_ERR_CANCEL.
  if (sameRect(m_rect, m_savedRect)) m_bDirty = 0;
  if (!m_bDirty) return DVK_ERR_CANCEL;
  EraseFrame();
  // This must come before ApplyMove, while GetObjectRect still reports the old place; afterwards
  // that area could no longer be found from the object.
  InvalidateObjectArea();
  const int rc = ApplyMove();
  Draw(1, 0, 1);
  InvalidateObjectArea();  // the object's new place is painted by the paint handler
  return rc;
}

void COrvaloRect::BeginResize(ViewPoint p) {
  BeginMove();
  const int corner = HitHandle(p);
  if (corner == 0) return;  // the gesture stays a move
  ViewPoint anchor{};
  switch (corner) {
    case 1: anchor = ViewPoint{m_rect.right, m_rect.bottom}; break;
    case 2: anchor = ViewPoint{m_rect.left, m_rect.bottom}; break;
    case 3: anchor = ViewPoint{m_rect.left, m_rect.top}; break;
    default: anchor = ViewPoint{m_rect.right, m_rect.top}; break;
  }
  // The corner opposite the grabbed one goes into left and top, so DragTo works as it does for a
  // new rectangle. Grabbing the top left of (10, 20, 110, 70) anchors (110, 70); dragging to (30,
  // 40) and normalising in EndResize gives (30, 40, 110, 70).
  m_rect = ViewRect{anchor.x, anchor.y, kUnset, kUnset};
  m_nSavedState = m_nState;
  m_nState = ORVALO_RECT_RESIZING;
}

int COrvaloRect::EndResize() {
  // A handle pressed and released without a drag leaves unset edges. With the saved rectangle
  // back, EndMove sees no change and answers DVK_ERR_CANCEL.
  if (m_rect.left == kUnset || m_rect.top == kUnset || m_rect.right == kUnset || m_rect.bottom == kUnset)
    m_rect = m_savedRect;
  Normalise();
  // The gesture is over: EndMove leaves the rectangle idle. (Going back to the state saved at the
  // start of the resize would leave it "moving" with no button held.)
  return EndMove();
}

// Null means either that nothing was dragged, with DVK_ERR_CANCEL set and an empty message, or
// that CreateObject made nothing. The state ends idle on each path.
void* COrvaloRect::Commit(int kind, int linkType, const DVKPageRange* range) {
  if (!m_bDirty) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_CANCEL, "%s", "");
    EraseFrame();
    return nullptr;
  }
  EraseFrame();
  if (HasObject()) InvalidateObjectArea();
  void* object = CreateObject(kind, linkType, range);
  if (!object) {
    EraseFrame();
  } else if (kind != kOrvaloRectSnapshotKind && m_pView) {
    const int32_t current = m_pView->GetRectLayout().GetCurPageNum();
    if (dvkRangeContains(current, GetPageCount() - 1, range)) Draw(1, 0, 1);
  }
  m_nState = ORVALO_RECT_IDLE;
  return object;
}

// m_nPage is set before Commit because Draw works on that page. If the range cannot be built, the
// rectangle and its state stay untouched.
void* COrvaloRect::CreateOnPage(int kind, int32_t page) {
  DVKPageRange range{};
  if (dvkRangeAddPart(&range, page, page) != 0) return nullptr;
  m_nPage = page;
  return Commit(kind, 1, &range);
}

void COrvaloRect::DrawFrame() {
  if (!m_pView) return;
  const ViewRect client = OrvaloOrderedRect(m_pView->GetRectLayout().ViewRectToClient(m_rect));
  // The old frame and the new one are repainted; the paint handler draws the new one.
  if (!m_bFresh && !noFrame(m_lastFrame)) m_pView->InvalidateClientRect(grown(m_lastFrame, 2), false);
  m_bFresh = 0;
  m_lastFrame = client;
  m_pView->InvalidateClientRect(grown(client, 2), false);
}

// Calling this twice does no harm: the second call finds no frame and just leaves the state idle.
// The area is invalidated before m_lastFrame is cleared, since it is the one record of where the
// frame was.
void COrvaloRect::EraseFrame() {
  m_bFresh = 0;
  m_nState = ORVALO_RECT_IDLE;
  if (noFrame(m_lastFrame)) return;
  if (m_pView) m_pView->InvalidateClientRect(grown(m_lastFrame, 2), false);
  m_lastFrame = ViewRect{0, 0, 0, 0};
}

int32_t COrvaloRect::GetPageCount() { return m_pView ? m_pView->GetRectLayout().GetPageCount() : 0; }

// Needs a view; the callers check for one. The page's view rotation is applied first, then the
// mapping to the screen, and ViewRectToPageBox undoes the two in the opposite order.
ViewRect COrvaloRect::PageBoxToView(int32_t page, const ZPRect& box) {
  COrvaloUnekViewLayout& layout = m_pView->GetRectLayout();
  ZPRect shown = box;
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(page, &space) == 0)
    dvkQuadSpaceMapRect(&space, &shown);
  return OrvaloOrderedRect(layout.PageToScreenRect(page, shown));
}

int COrvaloRect::ViewRectToPageBox(int32_t page, ViewRect r, ZPRect* box) {
  COrvaloUnekViewLayout& layout = m_pView->GetRectLayout();
  if (page < 0 || page >= layout.GetPageCount() || layout.ScreenToPageRectOn(page, OrvaloOrderedRect(r), box) != 0) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "No page for the rectangle");
    return DVK_ERR_OUT_OF_RANGE;
  }
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(page, &space) == 0)
    dvkQuadSpaceRotateRect(&space, box);
  dvkRectNormalise(box);
  return 0;
}

// Returns 1 when m_nPage is the first page of the object's range. That answer is given even
// without a paint DC, when nothing is drawn.
int COrvaloRect::Draw(int, int highlighted, int) {
  if (!HasObject() || !m_pView) return 0;
  ZPRect box{};
  const DVKPageRange* range = nullptr;
  if (GetObjectRect(&box, &range) != 0) return 0;
  if (!dvkRangeContains(m_nPage, 10000, range)) return 0;
  const bool first = m_nPage == firstPageOf(range);
  wxDC* dc = m_pView->GetPaintDC();
  if (!dc) return first ? 1 : 0;
  const ViewRect client = OrvaloOrderedRect(m_pView->GetRectLayout().ViewRectToClient(PageBoxToView(m_nPage, box)));
  const OrvaloRGB c = GetFrameColour();
  const wxColour frame(c.red, c.green, c.blue);
  const wxColour background = dc->GetTextBackground();
  wxBrush brush;
  if (highlighted) {
    dc->SetTextBackground(frame);
    brush = wxBrush(*wxWHITE, wxBRUSHSTYLE_CROSSDIAG_HATCH);
  } else if (first) {
    brush = wxBrush(frame);
  } else {
    // A continuation page of an object that spans pages.
    dc->SetTextBackground(wxColour(192, 192, 192));
    brush = wxBrush(frame, wxBRUSHSTYLE_CROSSDIAG_HATCH);
  }
  const wxPen oldPen = dc->GetPen();
  const wxBrush oldBrush = dc->GetBrush();
  dc->SetPen(*wxTRANSPARENT_PEN);
  dc->SetBrush(brush);
  const int w = client.Width(), h = client.Height();
  // The frame is four filled strips one pixel thick, not a pen outline, so that the hatched
  // brushes show in it. Right and bottom lie outside the rectangle: with bottom at 70 the lower
  // strip is row 69.
  dc->DrawRectangle(client.left, client.top, w, 1);
  dc->DrawRectangle(client.left, client.bottom - 1, w, 1);
  dc->DrawRectangle(client.left, client.top, 1, h);
  dc->DrawRectangle(client.right - 1, client.top, 1, h);
  dc->SetBrush(oldBrush);
  dc->SetPen(oldPen);
  dc->SetTextBackground(background);
  return first ? 1 : 0;
}

// Covers each visible page in the object's range, not just m_nPage, because an object that spans
// pages shows the same box on them all.
void COrvaloRect::InvalidateObjectArea() {
  if (!HasObject() || !m_pView) return;
  ZPRect box{};
  const DVKPageRange* range = nullptr;
  if (GetObjectRect(&box, &range) != 0) return;
  COrvaloUnekViewLayout& layout = m_pView->GetRectLayout();
  int32_t first = 0, last = -1;
  if (!layout.GetVisiblePageRange(&first, &last, 0)) return;
  for (int32_t page = first; page <= last; page++) {
    if (!dvkRangeContains(page, 10000, range)) continue;
    const ViewRect client = OrvaloOrderedRect(layout.ViewRectToClient(PageBoxToView(page, box)));
    m_pView->InvalidateClientRect(grown(client, 10), true);
  }
}

// The area is invalidated for press and release alike: PaintDragFrame inverts the rectangle while
// m_bPressed is set, and the repaint after release leaves it out.
void COrvaloRect::ShowPressed(int release) {
  m_bPressed = release ? 0 : 1;
  if (m_pView) m_pView->InvalidateClientRect(OrvaloOrderedRect(m_pView->GetRectLayout().ViewRectToClient(m_rect)), false);
}

void COrvaloRect::PaintDragFrame(wxDC& dc) const {
  const wxRasterOperationMode oldMode = dc.GetLogicalFunction();
  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  dc.SetLogicalFunction(wxINVERT);
  dc.SetPen(*wxTRANSPARENT_PEN);
  if (!noFrame(m_lastFrame)) {
    const ViewRect r = m_lastFrame;
    dc.SetBrush(*wxBLACK_BRUSH);
    const int w = std::max(r.Width(), 2), h = std::max(r.Height(), 2);
    dc.DrawRectangle(r.left, r.top, w, 2);
    dc.DrawRectangle(r.left, r.top + h - 2, w, 2);
    // The side bars leave out the 2 rows taken by the top and bottom bars, since inverting a
    // corner twice would restore it. A frame 50 high gets side bars of 46.
    dc.DrawRectangle(r.left, r.top + 2, 2, std::max(h - 4, 0));
    dc.DrawRectangle(r.left + w - 2, r.top + 2, 2, std::max(h - 4, 0));
  }
  if (m_bPressed && m_pView) {
    const ViewRect r = OrvaloOrderedRect(m_pView->GetRectLayout().ViewRectToClient(m_rect));
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
  }
  dc.SetBrush(oldBrush);
  dc.SetPen(oldPen);
  dc.SetLogicalFunction(oldMode);
}
