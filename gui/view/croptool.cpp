/*
 * Turns mouse and key input on a page into a crop rectangle. A dragged band becomes a selection
 * frame, which can be moved, stretched or nudged, and the frame's bounds, turned back to the
 * page's own coordinates, go to the crop dialog. A gesture runs through Press, Track and Release,
 * and in Track and Release a band being tracked takes the event before a frame does. The frame's
 * quadrilateral in page points is what counts: its client rectangle and marked bounds are derived
 * from it, so UpdateFrameRect has to follow each change of it. Redraw toggles marks, which makes
 * its place before or after a change matter.
 */
#include "gui/view/croptool.h"

#include <algorithm>

#include <wx/defs.h>
#include <wx/window.h>

#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

namespace {

constexpr unsigned kShiftKey = COrvaloUnekView::MOUSE_KEY_SHIFT;
// The accelerators while a crop frame is shown (the keys reach the tool), and the normal ones.
constexpr int kCropAccelerators = 1003;
constexpr int kNormalAccelerators = 1001;

bool samePoint(const ViewPoint& a, const ViewPoint& b) { return a.x == b.x && a.y == b.y; }

// known tells a real mapping from the zeroed default: it becomes true only when there is a page
// source and GetViewRotation answers 0. Callers must test it before they use the result.
DVKQuadSpace pageSpace(COrvaloUnekView* view, int32_t page, bool* known) {
  DVKQuadSpace space{};
  *known = false;
  if (!view || page < 0) return space;
  if (LayoutPageSource* pages = view->GetLayout().GetPageSource()) *known = pages->GetViewRotation(page, &space) == 0;
  return space;
}

}  // namespace

// ---- Geometry ------------------------------------------------------------------------------------

ZPRect CropRectFromQuad(const ZPQuad& displayed, const DVKQuadSpace* space) {
  ZPQuad own = displayed;
  if (space) dvkQuadSpaceRotateQuad(space, &own);
  // Starting from corner 0 and not from zeros keeps the bounds right for a frame away from the
  // origin. With y up, top is the greatest y: corners (10, 20), (10, 70), (50, 70), (50, 20) give
  // left 10, right 50, top 70, bottom 20.
  ZPRect r{own.pt[0].y, own.pt[0].x, own.pt[0].y, own.pt[0].x};
  for (const ZPPoint& p : own.pt) {
    r.top = std::max(r.top, p.y);
    r.bottom = std::min(r.bottom, p.y);
    r.left = std::min(r.left, p.x);
    r.right = std::max(r.right, p.x);
  }
  return r;
}

bool CropClipToBox(ZPRect* rect, const ZPRect& box) {
  ZPRect b = box;
  dvkRectNormalise(&b);
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  // The intersection with y up: the lower top and the higher bottom win. A rectangle from left 10
  // to right 700 in a box from 0 to 600 keeps 10 to 600.
  r = ZPRect{std::min(r.top, b.top), std::max(r.left, b.left), std::max(r.bottom, b.bottom), std::min(r.right, b.right)};
  // Rectangles that merely share an edge meet in zero width or height, and the strict comparisons
  // refuse them.
  if (!(r.right > r.left && r.top > r.bottom)) return false;
  *rect = r;
  return true;
}

ZPPoint CropNudgeStep(int direction, bool shift) {
  const float step = shift ? 10.0f : 1.0f;
  switch (direction) {
    case 1: return ZPPoint{-step, 0};
    case 2: return ZPPoint{step, 0};
    case 3: return ZPPoint{0, step};
    case 4: return ZPPoint{0, -step};
    default: return ZPPoint{0, 0};
  }
}

int CropNudgeDirection(int key) {
  switch (key) {
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return 1;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return 2;
    case WXK_UP: case WXK_NUMPAD_UP: return 3;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return 4;
    default: return 0;
  }
}

// ---- The tool ------------------------------------------------------------------------------------

CropTool::CropTool(COrvaloUnekView* owner) : BandTracker(owner, -1) { CreateFrame(); }

CropTool::~CropTool() {
  // The accelerator table is the host's and stays in force after the tool has gone, so the normal
  // one has to be put back here.
  SwitchAccelerators(false);
}

void CropTool::CreateFrame() {
  frame = std::make_unique<CUnekSelectRect>();
  // The crop frame frames no page objects: it is set up without the document's selection, whose
  // state (a lone rule, locked text) decides the handles of the object frame only.
  frame->Init(View(), nullptr, ViewRect{0, 0, 0, 0}, nullptr, nullptr, nullptr, 0, SELRECT_HANDLES_ALL, -1);
  frame->quad = frame->startQuad = ZPQuad{};
}

// The client rectangle doubles as the sign that a frame exists. All four edges are tested because
// a frame at the client origin has left and top 0; UpdateFrameRect widens the one case where a
// real frame would have four zeros.
bool CropTool::HasFrame() const {
  if (!frame) return false;
  const ViewRect& r = frame->frameRect;
  return r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0;
}

int32_t CropTool::GetFramePage() const { return HasFrame() ? frame->page : -1; }

// The host is called only on a change, so Reset and the destructor may ask for the normal table
// any number of times.
void CropTool::SwitchAccelerators(bool toCrop) {
  if (bool(acceleratorsSwitched) == toCrop) return;
  acceleratorsSwitched = toCrop ? 1 : 0;
  if (ViewHost* host = ViewHost::Get()) host->SetAcceleratorTable(toCrop ? kCropAccelerators : kNormalAccelerators);
}

// Ending the mouse tracking is left to Cancel and Release, which do it beside this call.
void CropTool::Reset() {
  SwitchAccelerators(false);
  if (frame) frame->Reset();
  nudgeDirection = 0;
  SetBandRect(ZPRect{0, 0, 0, 0});
}

void CropTool::Cancel() {
  if (IsTracking()) {
    // Ends the tracking that Press began for the band; a band broken off here gets no Release that
    // would do it.
    if (View()) View()->EndMouseTracking();
    RemoveBand();
  }
  Reset();
  SetTracking(false);
}

// The point is resolved on the band's page, not on the page under the pointer, so a drag that
// leaves the page stays in one coordinate system.
ZPPoint CropTool::PagePoint(const ViewPoint& client) const {
  ZPPoint p{0, 0};
  if (!View()) return p;
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  layout.ScreenToPagePointOn(GetPage(), layout.ClientToView(client), &p);
  return p;
}

ViewRect CropTool::FrameViewBounds() const {
  if (!View() || !frame) return ViewRect{0, 0, 0, 0};
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  // Page y runs up and view y down, so no corner is known beforehand to be the top left one. The
  // inverted extremes let the first corner set all four edges.
  ViewRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const ZPPoint& p : frame->quad.pt) {
    const ViewPoint v = layout.PageToScreenPoint(frame->page, p);
    r.left = std::min(r.left, v.x), r.right = std::max(r.right, v.x);
    r.top = std::min(r.top, v.y), r.bottom = std::max(r.bottom, v.y);
  }
  return r;
}

void CropTool::UpdateFrameRect() {
  if (!View() || !frame) return;
  // Kept in view pixels for the comparison in Paint; the frame itself gets the client form.
  markedBounds = FrameViewBounds();
  ViewRect r = View()->GetLayout().ViewRectToClient(markedBounds);
  // A frame squeezed below a pixel still exists.
  if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) r.right = 1;
  frame->frameRect = r;
}

void CropTool::RebuildFrame() {
  // Quadrilateral, page and rotation are copied out before Reset and put back after Init, so they
  // survive whatever those two clear. The rectangle has to be renewed before Redraw, or the marks
  // would be made for the old place.
  const ZPQuad q = frame->quad;
  const int32_t onPage = frame->page, rotation = frame->pageRotation;
  frame->Reset();
  frame->Init(View(), nullptr, ViewRect{0, 0, 0, 0}, nullptr, nullptr, nullptr, 0, SELRECT_HANDLES_ALL, onPage);
  frame->SetFromQuad(q, onPage);
  frame->pageRotation = rotation;
  UpdateFrameRect();
  frame->Redraw(0);
}

// ---- Mouse ---------------------------------------------------------------------------------------

void CropTool::Press(const ViewPoint& client) {
  if (!View()) return;
  SetTracking(false);
  if (HasFrame()) {
    // A handle starts a stretch, a point inside a move; elsewhere a new band replaces the frame.
    if (frame->OnButtonDown(client, 1, 0)) {
      lastPoint = client;
      return;
    }
    Reset();
  }
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  // The page under the press stays the band's page for the whole drag. A press beside the pages
  // gives a negative page and begins no tracking, so the Track and Release that follow find
  // neither band nor frame and do nothing.
  SetPage(View()->PageAtPoint(layout.ClientToView(client)));
  if (GetPage() < 0) return;
  View()->BeginMouseTracking(true);
  StartBand(PagePoint(client), 1);
}

void CropTool::Track(unsigned flags, const ViewPoint& client) {
  if (!View()) return;
  if (IsTracking()) {
    // Shift is read on every move, so it can be pressed or let go in the middle of a drag.
    SetSquareBand((flags & kShiftKey) != 0);
    TrackBand(PagePoint(client), true);
    return;
  }
  // Repeated events at the same point are dropped, since each pass below toggles marks.
  if (!HasFrame() || samePoint(client, lastPoint)) return;
  if (frame->state == SELRECT_MOVING) {
    // Toggled before MoveTo, while the frame still has the place its marks were made for.
    frame->Redraw(1);
    frame->MoveTo(client);
  } else if (frame->state == SELRECT_STRETCHING) {
    frame->Redraw(1);
    frame->StretchTo(client, (flags & kShiftKey) ? 1 : 0);
  } else {
    return;
  }
  UpdateFrameRect();
  lastPoint = client;
}

void CropTool::Release() {
  if (!View()) return;
  if (HasFrame() && !IsTracking()) {
    if (frame->state == SELRECT_IDLE) return;
    // The gesture's marks go first; the state must be idle and the rectangle renewed before
    // Redraw(0) makes the marks of the resting frame.
    frame->Redraw(1);
    if (frame->state == SELRECT_MOVING) frame->EndMove();
    else frame->EndStretch(0);
    frame->state = SELRECT_IDLE;
    UpdateFrameRect();
    frame->Redraw(0);
    lastPoint = ViewPoint{INT32_MIN, INT32_MIN};
    return;
  }
  if (!IsTracking()) return;
  View()->EndMouseTracking();
  if (BandIsEmpty(GetDrawnBandRect())) {
    // A click: no frame.
    RemoveBand();
    SetTracking(false);
    Reset();
    return;
  }
  SwitchAccelerators(true);
  RemoveBand();
  // Show returns at once while a band is tracked, so tracking ends before it. Reset must not come
  // in between: it zeroes the band rectangle that Show reads.
  SetTracking(false);
  Show();
  // The crop tool's task dialog (its hint on first use) comes with the task dialogs.
}

// Without a frame the dialog opens with no rectangle. With one, a double click outside it opens no
// dialog and only removes the frame.
int CropTool::DoubleClick(const ViewPoint& client) {
  if (!View()) return 1;
  if (!HasFrame()) {
    View()->OpenCropDialog(nullptr);
  } else {
    ZPPoint p{0, 0};
    COrvaloUnekViewLayout& layout = View()->GetLayout();
    layout.ScreenToPagePointOn(frame->page, layout.ClientToView(client), &p);
    ZPRect rect;
    if (dvkQuadContainsPoint(&frame->quad, &p) && GetCropRect(&rect)) View()->OpenCropDialog(&rect);
  }
  Reset();
  return 1;
}

void CropTool::OnScroll(int edge) {
  if (!IsTracking() || !View() || GetPage() < 0) return;
  wxWindow* canvas = View()->GetCanvas();
  if (!canvas) return;
  const wxSize size = canvas->GetClientSize();
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  ViewRect v = layout.ClientRectToView(ViewRect{0, 0, size.x, size.y});
  // The visible area less a pixel on each side: view edges 0 and 800 become 1 and 799, so the
  // band's corner lands just inside the window.
  v = ViewRect{v.left + 1, v.top + 1, v.right - 1, v.bottom - 1};
  ZPRect visible{0, 0, 0, 0};
  layout.ScreenToPageRectOn(GetPage(), v, &visible);
  if (ScrollBandToEdge(visible, edge)) DrawBand();
}

// ---- Frame ---------------------------------------------------------------------------------------

void CropTool::Show() {
  if (!View() || !View()->GetCurPage() || IsTracking() || HasFrame() || !frame) return;
  if (BandIsEmpty(GetBandRect()) || GetPage() < 0) return;
  ZPRect b = GetBandRect();
  dvkRectNormalise(&b);
  ZPQuad q;
  // The corners go round from the lower left: a band from (10, 20) to (50, 70) gives (10, 20),
  // (10, 70), (50, 70), (50, 20).
  q.pt[0] = ZPPoint{b.left, b.bottom};
  q.pt[1] = ZPPoint{b.left, b.top};
  q.pt[2] = ZPPoint{b.right, b.top};
  q.pt[3] = ZPPoint{b.right, b.bottom};
  frame->Init(View(), nullptr, ViewRect{0, 0, 0, 0}, nullptr, nullptr, nullptr, 0, SELRECT_HANDLES_ALL, GetPage());
  frame->SetFromQuad(q, GetPage());
  bool known = false;
  const DVKQuadSpace space = pageSpace(View(), GetPage(), &known);
  // The mask brings the turns into 0 to 3: 5 quarter turns count as 1 and give 90 degrees.
  frame->pageRotation = known ? (space.quarterTurns & 3) * 90 : 0;
  UpdateFrameRect();
  frame->Redraw(0);
}

bool CropTool::GetCropRect(ZPRect* out) const {
  if (!out || !HasFrame()) return false;
  bool known = false;
  // A page whose rotation cannot be read still gives a rectangle, taken as displayed; false is
  // kept for a missing frame.
  const DVKQuadSpace space = pageSpace(View(), frame->page, &known);
  *out = CropRectFromQuad(frame->quad, known ? &space : nullptr);
  return true;
}

int CropCursorId(int handle) {
  const int size = HandleCursorId(handle);
  return size ? size : CURSOR_CROP;
}

int CropTool::HandleForCursor(const ViewPoint& client) {
  if (!HasFrame()) return 0;
  // In a stretch the grabbed handle keeps its cursor, even when the pointer runs off it or over
  // another handle.
  if (frame->state == SELRECT_STRETCHING) return frame->dragHandle;
  return frame->HitTestGrabHandleIfActive(client, 0);
}

void CropTool::Paint(wxDC& dc) {
  if (IsTracking()) PaintBand(dc);
  // Marks are kept in view pixels, which a scroll leaves in place but a zoom or a new layout does
  // not; a frame in a gesture or a nudge is being drawn anew anyway.
  if (!HasFrame() || frame->state != SELRECT_IDLE || nudgeDirection) return;
  // RebuildFrame stores the new bounds through UpdateFrameRect, so a change of zoom costs one
  // rebuild and the next paint finds them equal.
  const ViewRect now = FrameViewBounds();
  if (now.left != markedBounds.left || now.top != markedBounds.top || now.right != markedBounds.right ||
      now.bottom != markedBounds.bottom)
    RebuildFrame();
}

// ---- Keys ----------------------------------------------------------------------------------------

void CropTool::Nudge(int direction) {
  if (!HasFrame() || !View()) return;
  // A held key calls this repeatedly. The first call notes the direction and the starting place;
  // later ones take the marks off the old place before the step. KeyUp ends the nudge.
  if (nudgeDirection == 0) {
    // The frame loses its handles while the key is held.
    frame->Redraw(0);
    nudgeDirection = uint8_t(direction);
    frame->startQuad = frame->quad;
  } else {
    frame->Redraw(1);
  }
  // Shift comes from KeyDown's own record and may change while the arrow is held: two plain steps
  // and one with Shift move 1 + 1 + 10 = 12 points.
  const ZPPoint step = CropNudgeStep(direction, shiftDown != 0);
  dvkQuadOffset(&frame->quad, step.x, step.y);
  UpdateFrameRect();
  frame->Redraw(1);
}

bool CropTool::KeyDown(int key) {
  if (key == WXK_SHIFT) {
    shiftDown = 1;
    return false;
  }
  const int direction = CropNudgeDirection(key);
  if (direction == 0) return false;
  // Another arrow held first keeps the nudge in its direction.
  if (nudgeDirection != 0 && nudgeDirection != direction) return true;
  if (!HasFrame()) return false;
  Nudge(direction);
  return true;
}

void CropTool::KeyUp(int key) {
  if (key == WXK_SHIFT) {
    shiftDown = 0;
    return;
  }
  const int direction = CropNudgeDirection(key);
  if (direction != 0) {
    // Only the arrow that began the nudge ends it; one that KeyDown ignored is ignored here too.
    if (direction != nudgeDirection || !HasFrame()) return;
    frame->Redraw(1);
    nudgeDirection = 0;
    frame->Redraw(0);
    return;
  }
  switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
      if (!View()) return;
      ZPRect rect;
      const bool framed = GetCropRect(&rect);
      // The frame goes before the dialog, which crops and repaints the page under it.
      Reset();
      View()->OpenCropDialog(framed ? &rect : nullptr);
      return;
    }
    case WXK_BACK:
    case WXK_ESCAPE:
    case WXK_DELETE:
      if (!HasFrame()) return;
      Reset();
      keyCancelled = 1;
      return;
    default:
      return;
  }
}

bool CropTool::TakeKeyCancelled() {
  const bool was = keyCancelled != 0;
  keyCancelled = 0;
  return was;
}
