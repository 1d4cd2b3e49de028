// The selection frame with handles, and the object and text frames built on it.
#include "gui/view/pallexselectrect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/cursor.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/window.h>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zpguides.h"
#include "edit/zpselect.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "platform/gui/refresh.h"

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kOriginColour = 0xFFFF00;
// How far the dotted guides of a stretch reach, in page points.
constexpr float kGuideReach = 1000000.0f;
// Largest client coordinate, to either side, that a guide's end may take: 4194304 pixels. With
// guides of 1000000 points this starts to cut at about 4.2 pixels per point.
constexpr int32_t kGuideLimit = 1 << 22;

wxColour colourOf(uint32_t rgb) { return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

bool rectEmpty(const ViewRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The right and bottom of the result are the largest coordinates themselves, so one point, or a
// level or upright line, gives bounds that rectEmpty calls empty. Without points the start values
// would come out as the result, hence the zero rectangle at the end.
ViewRect boundsOf(const ViewPoint* points, size_t count) {
  ViewRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (size_t i = 0; i < count; i++) {
    r.left = std::min(r.left, points[i].x), r.right = std::max(r.right, points[i].x);
    r.top = std::min(r.top, points[i].y), r.bottom = std::max(r.bottom, points[i].y);
  }
  return count ? r : ViewRect{0, 0, 0, 0};
}

// Corners run c[0] bottom left, c[1] top left, c[2] top right, c[3] bottom right. A line's
// quadrilateral has one side collapsed, and the diagonal c[0] to c[2] joins its two ends whichever
// side that is. The outline repeats c[0] because DrawLines does not close a figure.
SelectRectMark polyline(const ViewPoint* c, bool line, uint32_t colour) {
  SelectRectMark mark{SelectRectMark::LINE, colour, {}};
  if (line) mark.points = {c[0], c[2]};
  else mark.points = {c[0], c[1], c[2], c[3], c[0]};
  return mark;
}

// The moves of the frame and its drawing ask the page's quarter turn; a page that cannot be had
// counts as unturned.
DVKQuadSpace pageSpace(COrvaloUnekView* view, int32_t page) {
  // A negative page means the view's current one. The space stays zeroed without a view, a page
  // source or a page, and is zeroed again when the rotation query reports an error.
  DVKQuadSpace space{};
  if (!view) return space;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  const int32_t p = page >= 0 ? page : layout.GetCurPageNum();
  if (p >= 0 && layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(p, &space) != 0) space = DVKQuadSpace{};
  return space;
}

// The document the view shows: the one attached to it, else its document's.
ZPDoc* shownPdf(const COrvaloUnekView* view) {
  if (!view) return nullptr;
  return view->GetPdfDoc() ? view->GetPdfDoc() : GetViewPdfDoc(view);
}

void showStatus(const wxString& text) {
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(text);
}

// Asks for the client area of a mark (held in view pixels) to be painted again.
void invalidateMarkOn(COrvaloUnekView* view, const SelectRectMark& mark) {
  wxWindow* canvas = view ? view->GetCanvas() : nullptr;
  if (!canvas || mark.points.empty() || view->m_nQuietSelectMarks > 0) return;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  // The third point of an overset mark carries just the x of its bar, with a y that means nothing,
  // so it must stay out of the bounds.
  ViewRect r = boundsOf(mark.points.data(), mark.kind == SelectRectMark::OVERSET ? 2 : mark.points.size());
  if (mark.kind == SelectRectMark::ORIGIN) r = ViewRect{r.left - 7, r.top - 7, r.left + 7, r.top + 7};
  if (mark.kind == SelectRectMark::OVERSET) r.bottom += 1;  // the handle bar reaches one pixel below
  r = layout.ViewRectToClient(r);
  // Guides reach far beyond the window: only what the window shows is painted again.
  const wxSize size = canvas->GetClientSize();
  r.left = std::max(r.left, -4), r.top = std::max(r.top, -4);
  r.right = std::min(r.right, size.x + 4), r.bottom = std::min(r.bottom, size.y + 4);
  // Zero width or height passes this test, since a level or upright line has such bounds and still
  // needs painting. A line at x = 100 from y = 20 to 60 repaints x 97 to 103 and y 17 to 63: three
  // pixels around it plus the end pixel itself.
  if (r.right < r.left || r.bottom < r.top) return;
  RefreshArea(canvas, wxRect(r.left - 3, r.top - 3, r.Width() + 7, r.Height() + 7), false);
}

}  // namespace

// A count rather than a flag, so these objects can nest. While one lives, marks still enter and
// leave the frames' lists but ask for no repaint; the caller compares the lists through
// InvalidateChangedMarks afterwards, which also stays silent until the count is back at 0. The
// view must outlive the object.
SelectRectQuietMarks::SelectRectQuietMarks(COrvaloUnekView* view) : m_view(view) {
  if (m_view) ++m_view->m_nQuietSelectMarks;
}

SelectRectQuietMarks::~SelectRectQuietMarks() {
  if (m_view) --m_view->m_nQuietSelectMarks;
}

// Repaints the marks found in just one of the two lists; their order does not matter. A frame
// toggled off and on again at the same place therefore costs no repaint, while a moved one
// repaints its old and its new place.
void InvalidateChangedMarks(COrvaloUnekView* view, const std::vector<SelectRectMark>& before,
                            const std::vector<SelectRectMark>& after) {
  const auto invalidateMissing = [view](const std::vector<SelectRectMark>& from, const std::vector<SelectRectMark>& in) {
    for (const SelectRectMark& mark : from)
      if (std::find(in.begin(), in.end(), mark) == in.end()) invalidateMarkOn(view, mark);
  };
  invalidateMissing(before, after);
  invalidateMissing(after, before);
}

// ToggleMark finds a shown mark through this test, so kind, colour and all points must agree
// exactly. The four-iterator std::equal also tells lists of different length apart.
bool SelectRectMark::operator==(const SelectRectMark& other) const {
  return kind == other.kind && colour == other.colour &&
         std::equal(points.begin(), points.end(), other.points.begin(), other.points.end(),
                    [](const ViewPoint& a, const ViewPoint& b) { return a.x == b.x && a.y == b.y; });
}

PallexSelectRect::~PallexSelectRect() {
  // This has to come before Unregister: with the registry reset, InvalidateMark takes the view for
  // gone and repaints nothing, and the marks would stay on the screen.
  for (const SelectRectMark& mark : m_marks) InvalidateMark(mark);
  Unregister();
  free(origin);
}

// ---- Set-up --------------------------------------------------------------------------------------

void PallexSelectRect::Register(COrvaloUnekView* on) {
  // Leaving the former list first keeps a frame from being listed twice. The view's list holds the
  // bare address of the frame, while the frame holds the list weakly, so either may go first; an
  // expired list tells the frame that its view is gone.
  Unregister();
  if (!on) return;
  m_registry = on->GetSelectRectList();
  if (auto list = m_registry.lock()) list->push_back(this);
}

void PallexSelectRect::Unregister() {
  if (auto list = m_registry.lock()) list->erase(std::remove(list->begin(), list->end(), this), list->end());
  m_registry.reset();
}

// Prepares the frame for a view and page without drawing. A null pageQuad or start keeps the
// quadrilateral held so far. On the same view the shown marks stay listed, so that a later Draw at
// the old geometry can still take them away.
void PallexSelectRect::Init(COrvaloUnekView* v, uint32_t colour, const ViewRect& rect, const ZPQuad* pageQuad,
                            ZPPoint* newOrigin, const ZPQuad* start, int lock, int kind, int32_t onPage) {
  // An expired registry counts as another view even if the address is the same. The view member is
  // still the old one here, so the marks are invalidated where they were shown; it is replaced
  // further down.
  if (v != view || m_registry.expired()) {
    // Marks shown on another view stay with it no longer.
    for (const SelectRectMark& mark : m_marks) InvalidateMark(mark);
    m_marks.clear();
    originShown = 0;
    Register(v);
  }
  frameRect = rect;
  if (pageQuad) quad = *pageQuad;
  pageRotation = 0;
  if (v) {
    ZPPage* current = v->GetCurPage();
    // Quarter turns become degrees from 0 to 270, so a quarter of 3 gives 270. The turn is that of
    // the view's current page, whatever onPage says.
    pageRotation = current ? (zpPageGetRotationQuarter(current) & 3) * 90 : 0;
  }
  page = onPage;
  view = v;
  startRect = ViewRect{0, 0, 0, 0};
  state = SELRECT_IDLE;
  dragHandle = 0;
  // The frame takes ownership of newOrigin and frees the one it held, except when the caller
  // passes that same pointer again.
  if (origin != newOrigin) free(origin);
  origin = newOrigin;
  if (start) startQuad = *start;
  lockLeft = lock;
  handleKind = uint8_t(kind);
  frameColour = colour;
  handlesPending = 0;
}

// Forgets the marks instead of toggling them, so the next Draw shows the frame anew rather than
// erasing it.
void PallexSelectRect::ClearMarks() {
  for (const SelectRectMark& mark : m_marks) InvalidateMark(mark);
  m_marks.clear();
  originShown = 0;
}

void PallexSelectRect::Reset() {
  ClearMarks();
  frameRect = startRect = ViewRect{0, 0, 0, 0};
  quad = startQuad = ZPQuad{};
  state = SELRECT_IDLE;
  dragHandle = 0;
}

void PallexSelectRect::SetFromQuad(const ZPQuad& q, int32_t onPage) {
  quad = startQuad = q;
  ZPRect box;
  dvkQuadBounds(&box, &q);
  // These are page points cut to whole numbers, not client pixels. Page y grows upwards, so the
  // box's bottom becomes the rectangle's top: a box from (10, 20) to (50, 80) gives top 20 and
  // bottom 80, which rectEmpty accepts as filled.
  frameRect = ViewRect{int32_t(box.left), int32_t(box.bottom), int32_t(box.right), int32_t(box.top)};
  page = onPage;
}

ZPPoint* PallexSelectRect::DetachOrigin() {
  // After EndRotate the origin is handed over once: the caller owns it from then on and the frame
  // forgets it. Otherwise it is freed and null returned.
  if (keepOrigin) {
    keepOrigin = 0;
    ZPPoint* handed = origin;
    origin = nullptr;
    return handed;
  }
  // The marker is found again through the origin's position, so it must be toggled off before the
  // origin is freed.
  if (originShown) ToggleOriginMarker();
  free(origin);
  origin = nullptr;
  return nullptr;
}

// ---- Conversions ---------------------------------------------------------------------------------

ViewPoint PallexSelectRect::PageToClient(int32_t onPage, ZPPoint p) const {
  if (!view) return ViewPoint{0, 0};
  COrvaloUnekViewLayout& layout = view->GetLayout();
  return layout.ViewToClient(layout.PageToScreenPoint(onPage, p));
}

int32_t PallexSelectRect::ClientToPage(ViewPoint client, ZPPoint* out) const {
  *out = ZPPoint{0, 0};
  if (!view) return -1;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  return layout.ScreenToPagePoint(layout.ClientToView(client), out);
}

// Converts against a given page, unlike ClientToPage, which reports the page it found. Drags call
// it with the frame's own page, so that their start and current points share one coordinate
// system.
void PallexSelectRect::ClientToPageOn(int32_t onPage, ViewPoint client, ZPPoint* out) const {
  *out = ZPPoint{0, 0};
  if (!view) return;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  layout.ScreenToPagePointOn(onPage, layout.ClientToView(client), out);
}

// ---- Hit tests -----------------------------------------------------------------------------------

bool PallexSelectRect::ViewInClickMode() const {
  return view && (view->GetClickMode() != 0 || view->IsFieldOrdering());
}

// Tests the squares left by the last Draw that included handles. Handles under the left lock are
// found here too, as Draw sets their squares without showing them; HitTestGrabHandle is the test
// that skips them.
int PallexSelectRect::HitTestHandle(ViewPoint point) {
  if (rectEmpty(frameRect) || handleKind == SELRECT_HANDLES_NONE || ViewInClickMode()) return 0;
  for (int h : SelectHandleHitOrder(handleKind))
    if (SelectSquareHolds(handleRects[SelectHandleSlot(h)], point)) return h;
  return 0;
}

int PallexSelectRect::HitTestGrabHandle(ViewPoint point) {
  for (int h : SelectGrabOrder()) {
    if (lockLeft && SelectHandleLocked(h, pageRotation)) continue;
    if (SelectSquareHolds(handleRects[SelectHandleSlot(h)], point)) return h;
  }
  return 0;
}

// More than a test: a hit starts the move at once, so call it just for a real press.
int PallexSelectRect::HitTestBody(ViewPoint point) {
  ZPPoint p;
  if (ClientToPage(point, &p) < 0 || !dvkQuadContainsPoint(&quad, &p)) return 0;
  BeginMove(point);
  return 1;
}

// Translates a corner handle into the corner its square takes up on the screen, which differs on a
// turned page or quadrilateral. Edge handles (above 4) and unknown ones come back unchanged.
int PallexSelectRect::GetCornerOnScreen(int handle) const {
  const int slot = SelectHandleSlot(handle);
  return slot < 0 || handle > 4 ? handle : SelectCornerOnScreen(handleRects[slot], frameRect);
}

// ---- Move ----------------------------------------------------------------------------------------

void PallexSelectRect::SetSizingCursor() {
  if (wxWindow* canvas = view ? view->GetCanvas() : nullptr) canvas->SetCursor(wxCursor(wxCURSOR_SIZING));
}

void PallexSelectRect::BeginMove(ViewPoint point) {
  state = SELRECT_MOVING;
  dragHandle = 0;
  // The next Draw toggles the handles along with the outline, even when asked for the outline
  // alone. Done over the frame as shown, it removes both, and the later draws of the drag toggle
  // just the outline.
  handlesPending = 1;
  ClientToPage(point, &currentPoint);
  SetSizingCursor();
  startRect = frameRect;
  startQuad = quad;
  // The start is set before the status is shown, so the read-out begins with a move of 0.
  startPoint = currentPoint;
  ShowMoveStatus();
  if (view) view->BeginMouseTracking(false);
}

void PallexSelectRect::MoveTo(ViewPoint point, int axisFlags, int showHandles) {
  SetSizingCursor();
  ZPPoint p;
  ClientToPageOn(page, point, &p);
  MoveBy(p.x - startPoint.x, p.y - startPoint.y, axisFlags, showHandles, 1);
}

// Places the frame at an offset from startQuad, not from its last position, so snapping and
// rounding do not add up over a drag. It toggles the new outline on; the old one goes when it is
// drawn once more at its old geometry, before this call. frameRect is left as it was.
void PallexSelectRect::MoveBy(float dx, float dy, int axisFlags, int showHandles, int snap) {
  if (lockLeft && SelectLockStopsHorizontalMove(pageRotation)) dx = 0;
  ZPDoc* pdf = shownPdf(view);
  ZPPage* loaded = pdf ? zpDocGetLoadedPage(pdf, page) : nullptr;
  if (!loaded) {
    dvkErrorClear();  // a frame reports nothing; it stays where it was
    return;
  }
  SelectApplyAxisFlags(axisFlags, pageRotation, &dx, &dy);
  quad = startQuad;
  dvkQuadOffset(&quad, dx, dy);
  const ZPPoint before = quad.pt[1];
  if (snap) zpPageSnapQuad(loaded, &quad);
  // The snap is measured at one corner and added to the pointer's position, so GetMoveDelta
  // reports the distance really moved. With a start x of 100, a dx of 10 and a snap of 2 more,
  // currentPoint.x is 112 and the delta 12.
  currentPoint = ZPPoint{startPoint.x + dx + (quad.pt[1].x - before.x), startPoint.y + dy + (quad.pt[1].y - before.y)};
  Draw(showHandles, 1);
}

void PallexSelectRect::OffsetBy(float dx, float dy) {
  MoveBy(dx, dy, 0, 0, 0);
  // Makes the new place the base of the next offset: two calls by 5 move the frame by 10.
  startQuad = quad;
}

void PallexSelectRect::EndMove() {
  state = SELRECT_IDLE;
  handlesPending = 0;
  if (view) view->EndMouseTracking();
}

void PallexSelectRect::GetMoveDelta(float* dx, float* dy) const {
  *dx = currentPoint.x - startPoint.x;
  *dy = currentPoint.y - startPoint.y;
}

int PallexSelectRect::HasMoved() const {
  float dx, dy;
  GetMoveDelta(&dx, &dy);
  return SelectHasMoved(dx, dy) ? 1 : 0;
}

// ---- Stretch -------------------------------------------------------------------------------------

void PallexSelectRect::BeginStretch(int handle) {
  const DVKQuadSpace space = pageSpace(view, page);
  startRect = frameRect;
  state = SELRECT_STRETCHING;
  dragHandle = uint8_t(handle);
  handlesPending = 1;
  startQuad = quad;
  startPoint = currentPoint;
  // The stretch is worked out in the page's turned space, where workQuad lives from here on; quad
  // stays in page points.
  workQuad = quad;
  dvkQuadSpaceRotateQuad(&space, &workQuad);
  // Needs workQuad and dragHandle as set above. Draw toggles the guides too while the state is
  // stretching, so these first ones go with the first Draw at the unchanged geometry.
  DrawGuides();
  ShowSizeStatus();
  anchor = SelectStretchAnchor(quad, handle);
  if (view) view->BeginMouseTracking(false);
}

// One step of the stretch: the pointer is snapped and turned, workQuad is stretched to it, and the
// result is mapped back to page points and drawn. As in MoveBy, the previous outline must have
// been toggled off before.
void PallexSelectRect::StretchTo(ViewPoint point, int keepAspect, int showHandles) {
  ZPDoc* pdf = shownPdf(view);
  ZPPage* taken = pdf ? zpDocGetPage(pdf, page >= 0 ? page : view->GetCurPageNum()) : nullptr;
  if (!taken) dvkErrorClear();  // the stretch goes on without snapping
  const DVKQuadSpace space = pageSpace(view, page);
  ZPPoint p;
  ClientToPageOn(page, point, &p);
  // The page snaps points as the page shows them, so the snap comes before the turn.
  if (taken) zpPageSnapPoint(taken, &p);
  dvkQuadSpaceRotatePoint(&space, &p);
  currentPoint = p;
  zpSetScaleLineWidth(0);
  ZPQuad before = quad;
  dvkQuadSpaceRotateQuad(&space, &before);
  SelectStretchQuad(&workQuad, dragHandle, p, keepAspect != 0, handleKind == SELRECT_HANDLES_LINE);
  quad = workQuad;
  // The lock is applied to the copy in quad, against the quadrilateral before this step and still
  // in the turned space. workQuad keeps the stretch without the lock, and the next step continues
  // from it.
  if (lockLeft) SelectApplyLeftLock(&quad, before, pageRotation);
  dvkQuadSpaceMapQuad(&space, &quad);
  ViewPoint c[4];
  for (int k = 0; k < 4; k++) c[k] = PageToClient(page, quad.pt[k]);
  frameRect = boundsOf(c, 4);
  Draw(showHandles, 1);
  // Gives back the page taken by zpDocGetPage above, a reference that would otherwise stay held
  // after each step.
  if (taken) zpPageRelease(taken);
}

void PallexSelectRect::EndStretch(int eraseGuides) {
  // Toggles the guides off by drawing them a second time, which works just while dragHandle and
  // workQuad are those of the last Draw; hence before the reset below.
  if (eraseGuides) DrawGuides();
  state = SELRECT_IDLE;
  dragHandle = 0;
  handlesPending = 0;
  if (view) view->EndMouseTracking();
}

// ---- Rotate --------------------------------------------------------------------------------------

void PallexSelectRect::BeginRotate(ViewPoint point) {
  state = SELRECT_ROTATING;
  dragHandle = 0;
  startRect = frameRect;
  handlesPending = 1;
  angle = snappedAngle = 0;
  rotateStartPoint = point;
  // An origin that is already set stays the centre of the turn. Without one, the middle of
  // frameRect is used; if its allocation fails, RotateTo does nothing.
  if (origin) return;
  origin = static_cast<ZPPoint*>(dvkMalloc(sizeof(ZPPoint), "Begin Rotate"));
  if (!origin) return;
  const ViewPoint centre{frameRect.left + frameRect.Width() / 2, frameRect.top + frameRect.Height() / 2};
  ClientToPageOn(page, centre, origin);
  ToggleOriginMarker();
}

// Tells whether the outline on the screen is the turned one. RotateTo asks it before it changes
// the angle, to choose what to erase, and again afterwards, to choose what to draw.
bool PallexSelectRect::EffectiveAngleShown() const {
  return std::fabs(snapRotation ? snappedAngle : angle) >= ZP_GEOM_TOLERANCE;
}

void PallexSelectRect::RotateTo(ViewPoint point, int snap, int showHandles) {
  if (!origin) return;
  ZPPoint s, p;
  ClientToPageOn(page, rotateStartPoint, &s);
  ClientToPageOn(page, point, &p);
  const float a0 = std::atan2(s.y - origin->y, s.x - origin->x);
  const float a1 = std::atan2(p.y - origin->y, p.x - origin->x);
  // Erases what the previous step drew: on the first step the plain frame with its handles, later
  // the plain or the turned outline. This must use the old snapRotation and angles, so the new
  // values are stored after it.
  if (handlesPending) {
    handlesPending = 0;
    Draw(showHandles, 0);
  } else if (!EffectiveAngleShown()) {
    Draw(showHandles, 1);
  } else {
    DrawRotated();
  }
  snapRotation = snap;
  // Radians between the two directions as seen from the origin, not brought into a half turn: from
  // 170 to -170 degrees gives -340, which places the outline just as 20 would.
  angle = double(a1) - double(a0);
  if (snap) snappedAngle = SelectSnapRotation(angle, snappedAngle);
  if (EffectiveAngleShown()) DrawRotated();
  else Draw(showHandles, 1);
}

void PallexSelectRect::EndRotate() {
  state = SELRECT_IDLE;
  dragHandle = 0;
  // With the angles at 0 the turned outline can no longer be reproduced, so it has to be erased
  // before this call. keepOrigin makes the next DetachOrigin hand the origin over.
  angle = snappedAngle = 0;
  keepOrigin = 1;
}

void PallexSelectRect::SetOrigin() {
  if (originShown) ToggleOriginMarker();
  free(origin);
  origin = static_cast<ZPPoint*>(dvkMalloc(sizeof(ZPPoint), "SetOrigin"));
  if (!origin) return;
  // The new centre is the client point stored by BeginRotate, taken on the frame's page.
  ClientToPageOn(page, rotateStartPoint, origin);
  ToggleOriginMarker();
}

void PallexSelectRect::GetRotatedBounds(ViewRect* out) {
  *out = frameRect;
  if (angle == 0 || !origin) return;
  const ViewPoint corners[4] = {{frameRect.left, frameRect.top},
                                {frameRect.right, frameRect.top},
                                {frameRect.right, frameRect.bottom},
                                {frameRect.left, frameRect.bottom}};
  ZPPoint p[4];
  // The corners go through page points because the origin is held in them; the bounds come back in
  // client pixels.
  for (int k = 0; k < 4; k++) ClientToPageOn(page, corners[k], &p[k]);
  SelectRotateAbout(p, 4, *origin, angle);
  ViewPoint c[4];
  for (int k = 0; k < 4; k++) c[k] = PageToClient(page, p[k]);
  *out = boundsOf(c, 4);
}

// ---- Drawing -------------------------------------------------------------------------------------

bool PallexSelectRect::CanDraw() const { return view && !m_registry.expired() && view->GetCanvas(); }

void PallexSelectRect::InvalidateMark(const SelectRectMark& mark) const {
  // A frame that outlives its view has nothing left to repaint.
  if (view && !m_registry.expired()) invalidateMarkOn(view, mark);
}

// Drawing is a switch: a mark not in the list is added, and an equal one is taken out, so drawing
// the same thing twice erases it. Every change of geometry thus needs a draw before and a draw
// after it. Points are stored in view pixels, not client pixels, so a mark can be found again
// after scrolling.
void PallexSelectRect::ToggleMark(SelectRectMark mark) {
  COrvaloUnekViewLayout& layout = view->GetLayout();
  for (ViewPoint& p : mark.points) p = layout.ClientToView(p);
  auto shown = std::find(m_marks.begin(), m_marks.end(), mark);
  if (shown != m_marks.end()) m_marks.erase(shown);
  else m_marks.push_back(mark);
  InvalidateMark(mark);
}

void PallexSelectRect::DrawHandleBar(const ViewRect& square, int at, bool vertical) {
  SelectRectMark bar{SelectRectMark::LINE, kHandleBarColour, {}};
  if (vertical) bar.points = {ViewPoint{at, square.bottom + 1}, ViewPoint{at, square.top - 1}};
  else bar.points = {ViewPoint{square.left - 1, at}, ViewPoint{square.right + 1, at}};
  ToggleMark(bar);
}

void PallexSelectRect::Draw(int showHandles, int frameOnly) {
  float width = 0, height = 0;
  dvkQuadEdgeLengths(&width, &height, &quad);
  const bool line = handleKind == SELRECT_HANDLES_LINE;
  // A line may have one side of length 0, while any other frame needs both. This return comes
  // before handlesPending is cleared, so the request for the handles waits for the next Draw.
  if (line ? (width == 0 && height == 0) : (width == 0 || height == 0)) return;
  if (!CanDraw()) return;
  ViewPoint c[4];
  for (int k = 0; k < 4; k++) c[k] = PageToClient(page, quad.pt[k]);
  if (line) {
    ToggleMark(polyline(c, true, frameColour));
  } else {
    // A frame under 2 pixels across is drawn 2 pixels wider to each side (y turned up for the
    // quadrilateral's own frame).
    ZPQuad screen;
    for (int k = 0; k < 4; k++) screen.pt[k] = ZPPoint{float(c[k].x), -float(c[k].y)};
    float w = 0, h = 0;
    dvkQuadGetSize(&screen, &w, &h);
    ViewPoint drawn[4] = {c[0], c[1], c[2], c[3]};
    if (std::fabs(w) < 2 || std::fabs(h) < 2) {
      dvkQuadInflate(&screen, std::fabs(w) < 2 ? 2.0f : 0.0f, std::fabs(h) < 2 ? 2.0f : 0.0f);
      for (int k = 0; k < 4; k++) drawn[k] = ViewPoint{int32_t(screen.pt[k].x), int32_t(-screen.pt[k].y)};
    }
    // The widened corners serve the outline alone; the handles below sit on the true corners.
    ToggleMark(polyline(drawn, false, frameColour));
  }
  if (handlesPending) {
    handlesPending = 0;
    frameOnly = 0;
  }
  if (!frameOnly && showHandles && handleKind != SELRECT_HANDLES_NONE) {
    auto mid = [](ViewPoint a, ViewPoint b) { return std::pair<double, double>{a.x + (b.x - a.x) * 0.5, a.y + (b.y - a.y) * 0.5}; };
    auto square = [this](int handle, std::pair<double, double> at) {
      handleRects[SelectHandleSlot(handle)] = SelectHandleSquare(at.first, at.second);
    };
    if (line) {
      square(5, {c[1].x, c[1].y});
      square(6, {c[2].x, c[2].y});
    } else {
      square(1, {c[1].x, c[1].y});
      square(2, {c[2].x, c[2].y});
      square(3, {c[0].x, c[0].y});
      square(4, {c[3].x, c[3].y});
      square(5, mid(c[0], c[1]));
      square(6, mid(c[3], c[2]));
      square(7, mid(c[0], c[3]));
      square(8, mid(c[1], c[2]));
    }
    // Squares were set for locked handles too, but those are not shown. Both passes of an erase
    // and redraw must see the same lock, kind and showHandles, or single handles stay behind.
    for (int h : SelectHandleHitOrder(handleKind)) {
      if (lockLeft && SelectHandleLocked(h, pageRotation)) continue;
      const ViewRect& r = handleRects[SelectHandleSlot(h)];
      ToggleMark(SelectRectMark{SelectRectMark::SQUARE, frameColour, {{r.left, r.top}, {r.right, r.bottom}}});
      if (handleKind != SELRECT_HANDLES_EDGES) continue;
      if (h == 5) DrawHandleBar(r, c[1].x, true);
      if (h == 6) DrawHandleBar(r, c[2].x, true);
      if (h == 8) DrawHandleBar(r, c[1].y, false);
      if (h == 7) DrawHandleBar(r, c[0].y, false);
    }
  }
  // Guides are toggled with each Draw of a stretch, so they come and go in step with the outline.
  if (state == SELRECT_STRETCHING) {
    DrawGuides();
    ShowSizeStatus();
  } else if (state == SELRECT_MOVING) {
    ShowMoveStatus();
  }
}

// Toggles just the outline, with no handles. quad itself stays unturned: the angle is applied to a
// copy, in degrees.
void PallexSelectRect::DrawRotated() {
  if (!CanDraw()) return;
  ZPQuad turned = quad;
  if (origin) zpQuadRotate(&turned, dvkRadToDeg(snapRotation ? snappedAngle : angle), origin->x, origin->y);
  ViewPoint c[4];
  for (int k = 0; k < 4; k++) c[k] = PageToClient(page, turned.pt[k]);
  ToggleMark(polyline(c, handleKind == SELRECT_HANDLES_LINE, frameColour));
}

// originShown flips together with the mark, so it must not be reached when nothing can be drawn.
// Call this before the origin is moved or freed, as the old position is needed to find the mark.
void PallexSelectRect::ToggleOriginMarker() {
  if (!origin || !CanDraw()) return;
  ToggleMark(SelectRectMark{SelectRectMark::ORIGIN, kOriginColour, {PageToClient(page, *origin)}});
  originShown = !originShown;
}

// Builds the guides on a copy turned level, then turns each end back by the same angle and maps it
// to the page. Each guide line is two segments running outwards from the frame, which leaves the
// dragged edge itself free: a corner handle gives four segments, an edge handle two.
void PallexSelectRect::DrawGuides() {
  if (!CanDraw() || !SelectGuidesShow(workQuad)) return;
  const double a = dvkQuadAngle(&workQuad);
  ZPQuad up = workQuad;
  zpQuadRotate(&up, -a, 0, 0);
  const ZPPoint* c = up.pt;
  std::vector<std::pair<ZPPoint, ZPPoint>> segments;
  auto vertical = [&](float x, float top, float bottom) {
    segments.push_back({ZPPoint{x, top}, ZPPoint{x, kGuideReach}});
    segments.push_back({ZPPoint{x, bottom}, ZPPoint{x, -kGuideReach}});
  };
  auto horizontal = [&](float y, float left, float right) {
    segments.push_back({ZPPoint{left, y}, ZPPoint{-kGuideReach, y}});
    segments.push_back({ZPPoint{right, y}, ZPPoint{kGuideReach, y}});
  };
  const int h = dragHandle;
  if (h == 1 || h == 3 || h == 5) vertical(c[0].x, c[1].y, c[0].y);
  if (h == 2 || h == 4 || h == 6) vertical(c[3].x, c[2].y, c[3].y);
  if (h == 1 || h == 2 || h == 8) horizontal(c[1].y, c[1].x, c[2].x);
  if (h == 3 || h == 4 || h == 7) horizontal(c[0].y, c[0].x, c[3].x);
  const DVKQuadSpace space = pageSpace(view, page);
  const uint32_t text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT).GetRGB();
  // GetRGB has red in the lowest byte, while marks hold it in the highest, so the two are swapped:
  // 0x0000FF becomes 0xFF0000.
  const uint32_t colour = ((text & 0xFF) << 16) | (text & 0xFF00) | ((text >> 16) & 0xFF);
  for (auto [from, to] : segments) {
    SelectRectMark guide{SelectRectMark::GUIDE, colour, {}};
    for (ZPPoint* p : {&from, &to}) {
      zpPointRotate(p, a, 0, 0);
      dvkQuadSpaceMapPoint(&space, p);
      // Within what the toolkit's drawing takes; the guides are level or upright, so they stay put.
      const ViewPoint c = PageToClient(page, *p);
      guide.points.push_back(ViewPoint{std::clamp(c.x, -kGuideLimit, kGuideLimit), std::clamp(c.y, -kGuideLimit, kGuideLimit)});
    }
    ToggleMark(guide);
  }
}

// Reads the list without changing it, so it can run for any number of paint events. Positions are
// converted from view to client pixels each time, which lets the marks follow the scrolling.
void PallexSelectRect::Paint(wxDC& dc) const {
  if (!view || m_marks.empty()) return;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  for (const SelectRectMark& mark : m_marks) {
    std::vector<wxPoint> p;
    for (const ViewPoint& v : mark.points) {
      const ViewPoint c = layout.ViewToClient(v);
      p.emplace_back(c.x, c.y);
    }
    const wxColour colour = colourOf(mark.colour);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (mark.kind) {
      case SelectRectMark::LINE:
        dc.SetPen(wxPen(colour, 1));
        dc.DrawLines(int(p.size()), p.data());
        break;
      case SelectRectMark::GUIDE:
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_DOT));
        dc.DrawLines(int(p.size()), p.data());
        break;
      case SelectRectMark::SQUARE:
        dc.SetPen(wxPen(colour, 1));
        dc.DrawRectangle(p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y);
        break;
      case SelectRectMark::ORIGIN: {
        // A ring seven pixels across with a centre dot and arms out to the edges of 13 x 13.
        const wxPoint o = p[0];
        dc.SetPen(wxPen(colour, 1));
        dc.DrawCircle(o, 3);
        dc.DrawPoint(o);
        // DrawLine leaves out its end point. With the centre at x = 50 the arms cover 44 to 46 and
        // 54 to 56, which makes the mark even on both sides.
        dc.DrawLine(o.x - 6, o.y, o.x - 3, o.y);
        dc.DrawLine(o.x + 4, o.y, o.x + 7, o.y);
        dc.DrawLine(o.x, o.y - 6, o.x, o.y - 3);
        dc.DrawLine(o.x, o.y + 4, o.x, o.y + 7);
        break;
      }
      case SelectRectMark::OVERSET: {
        const wxPoint lt = p[0], rb = p[1];
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colourOf(kRed)));
        dc.DrawRectangle(lt.x + 1, lt.y + 1, rb.x - lt.x - 1, rb.y - lt.y - 1);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(colour, 1));
        const wxPoint outline[5] = {lt, {rb.x, lt.y}, rb, {lt.x, rb.y}, lt};
        dc.DrawLines(5, outline);
        dc.SetPen(wxPen(colourOf(kHandleBarColour), 1));
        dc.DrawLine(p[2].x, rb.y + 1, p[2].x, lt.y - 1);
        break;
      }
    }
  }
  dc.SetBrush(oldBrush);
  dc.SetPen(oldPen);
}

// ---- Read-outs -----------------------------------------------------------------------------------

void PallexSelectRect::ShowMoveStatus() {
  if (!view) return;
  const PageUnit* unit = view->RulerUnit();
  const ZPRect crop = view->GetLayout().GetPageBox(-1);
  float left = quad.pt[0].x, top = quad.pt[0].y;
  // The position is that of the top left of the quadrilateral's bounds, measured down from the
  // crop box's top: with 792 and 720 points in inches it reads 1.00. The move's dy keeps the
  // page's direction, positive upwards.
  for (const ZPPoint& c : quad.pt) left = std::min(left, c.x), top = std::max(top, c.y);
  float dx, dy;
  GetMoveDelta(&dx, &dy);
  const double f = unit->pointsPerUnit;
  showStatus(wxString::Format(LoadString(524), (left - crop.left) / f, (crop.top - top) / f, dx / f, dy / f,
                              wxString::FromUTF8(unit->abbreviation)));
}

void PallexSelectRect::ShowSizeStatus() {
  if (!view) return;
  wxString text;
  view->FormatMeasurement(&text, quad);
  showStatus(text);
}

// ---- The object frame ----------------------------------------------------------------------------

void CUnekSelectRect::Init(COrvaloUnekView* v, ZPDoc* doc, const ViewRect& rect, const ZPQuad* pageQuad,
                           ZPPoint* newOrigin, const ZPQuad* start, int lock, int kind, int32_t onPage) {
  PallexSelectRect::Init(v, kSelectFrameColour, rect, pageQuad, newOrigin, start, lock, kind, onPage);
  select = doc ? zpDocGetSelect(doc) : nullptr;
}

// Returns 1 when the press is taken. Under the left lock the body cannot be grabbed, and a
// repeated click on a handle is taken without starting a stretch.
int CUnekSelectRect::OnButtonDown(ViewPoint point, int count, int ignoreDegenerate) {
  if (ignoreDegenerate && IsDegenerate()) return 0;
  const int h = HitTestGrabHandle(point);
  if (h == 0) return lockLeft ? 0 : HitTestBody(point);
  if (!(lockLeft && count > 1)) BeginStretch(h);
  return 1;
}

// Level and upright lines also have an empty rectangle but remain usable, so they are excepted.
int CUnekSelectRect::IsDegenerate() const {
  return rectEmpty(frameRect) && !zpSelectIsVerticalLine(select) && !zpSelectIsHorizontalLine(select) ? 1 : 0;
}

int CUnekSelectRect::IsTextResizeLocked() const {
  return select && zpSelectHasGalleys(select, 0) && view && view->IsNoTextResize() ? 1 : 0;
}

int CUnekSelectRect::ShowHandles() const {
  if (!view || !select) return 1;
  if (lockLeft && zpSelectCountMembers(select, nullptr, 0) > 1) return 0;
  if (IsTextResizeLocked() || ViewInClickMode() || guideFlags != 0) return 0;
  return 1;
}

int CUnekSelectRect::HitTestHandleIfActive(ViewPoint point) {
  return IsDegenerate() || IsTextResizeLocked() ? 0 : HitTestHandle(point);
}

int CUnekSelectRect::HitTestGrabHandleIfActive(ViewPoint point, int ignoreDegenerate) {
  return ignoreDegenerate && IsDegenerate() ? 0 : HitTestGrabHandle(point);
}

// Differs from OnButtonDown in asking the selection, not the quadrilateral, whether the point is
// inside, and in allowing a move under the left lock. A degenerate frame offers no handles but can
// still be moved.
int CUnekSelectRect::BeginGesture(ViewPoint point, ZPPoint pagePoint, int count) {
  const int h = HitTestGrabHandleIfActive(point, 1);
  if (h == 0) {
    if (!zpSelectContainsPoint(select, pagePoint)) return 0;
    BeginMove(point);
    return 1;
  }
  if (!(lockLeft && count > 1)) BeginStretch(h);
  return 1;
}

void CUnekSelectRect::Redraw(int frameOnly) {
  if (view) Draw(ShowHandles(), frameOnly);
}

void CUnekSelectRect::MoveTo(ViewPoint point) { PallexSelectRect::MoveTo(point, guideFlags, ShowHandles()); }

void CUnekSelectRect::StretchTo(ViewPoint point, int keepAspect) {
  PallexSelectRect::StretchTo(point, keepAspect, ShowHandles());
}

void CUnekSelectRect::RotateTo(ViewPoint point, int snap) { PallexSelectRect::RotateTo(point, snap, ShowHandles()); }

int CUnekSelectRect::IsLeftLockedAt(int rotation) const {
  return lockLeft && pageRotation == rotation && !zpSelectIsClippedImage(select) ? 1 : 0;
}

// ---- The text box frame --------------------------------------------------------------------------

void CUnekTextRect::Init(COrvaloUnekView* v, const ViewRect& rect, GalleyRec* record, int32_t onPage) {
  // No quadrilateral is passed, so the previous one stays until SetFrame gives the real one. The
  // null origin frees one held from before.
  PallexSelectRect::Init(v, kSelectFrameColour, rect, nullptr, nullptr, nullptr, v && v->LockLeft() ? 1 : 0,
                         SELRECT_HANDLES_EDGES, onPage);
  lastHit = 0;
  galley = record;
}

void CUnekTextRect::SetFrame(int32_t top, int32_t bottom, int32_t left, int32_t right, const ZPQuad& q) {
  frameRect = ViewRect{left, top, right, bottom};
  quad = q;
  // Clears the overset state, so SetOverset has to follow SetFrame.
  oversetShown = 0;
}

void CUnekTextRect::SetOverset(int flag) {
  oversetShown = uint8_t(flag & 0xFF);
  // The editor keeps the overset-pending flag that the application's idle processing turns into
  // the overset warning (command 40142).
  if (oversetShown && view)
    if (CTextEditor* editor = view->FindTextEditor())
      editor->MarkOversetPending(reinterpret_cast<uintptr_t>(galley ? galley->group : nullptr));
}

// Returns the handle, or 9 for the overset square, which gives way to a handle at the same place.
// The left handle counts as no hit under the lock on an unturned page.
int CUnekTextRect::HitTest(ViewPoint point) {
  const int h = HitTestHandle(point);
  if (h == 5 && lockLeft && pageRotation == 0) return 0;
  if (h == 0 && oversetShown && SelectSquareHolds(oversetRect, point)) return 9;
  return h;
}

int CUnekTextRect::HitTestBorder(ViewPoint point) const {
  if (rectEmpty(frameRect)) return 0;
  constexpr int32_t kReach = 2;  // pixels outside the frame's line
  const ViewRect& r = frameRect;
  const bool inOuter = point.x >= r.left - kReach && point.x <= r.right + kReach && point.y >= r.top - kReach &&
                       point.y <= r.bottom + kReach;
  // Inside the line is the text's: a click at a line's end places the caret there.
  const bool inInner = point.x > r.left && point.x < r.right && point.y > r.top && point.y < r.bottom;
  // The line itself and two pixels outside it count. With the left side at 100, x from 98 to 100
  // hits and 101 is already the text's.
  return inOuter && !inInner ? 1 : 0;
}

int CUnekTextRect::Press(ViewPoint point) {
  lastHit = HitTest(point);
  if (lastHit == 0) {
    // The border away from the handles moves the whole box.
    if (!HitTestBorder(point)) return 0;
    // A press on the border is recorded as 1, so lastHit is nonzero for any press that was taken;
    // state tells a move from a stretch.
    lastHit = 1;
    BeginMove(point);
    return 1;
  }
  if (lastHit != 9) BeginStretch(lastHit);
  return 1;
}

void CUnekTextRect::DrawFrame(int frameOnly) {
  // Read before Draw, which clears it. The overset mark must be toggled whenever the handles are,
  // or it would stay behind when a drag removes them.
  const int pending = handlesPending;
  Draw(view && view->HasPermission(VIEW_PERM_MODIFY) ? 1 : 0, frameOnly);
  if ((pending || !frameOnly) && oversetShown) DrawOversetMark();
}

void CUnekTextRect::DrawOversetMark() {
  if (!CanDraw()) return;
  ViewPoint c[4];
  for (int k = 0; k < 4; k++) c[k] = PageToClient(page, quad.pt[k]);
  frameRect = boundsOf(c, 4);
  // The square sits on the right edge, a sixth of the way up from the bottom corner. With that
  // corner at (200, 160) and the top one at y = 100, the centre is y = 150 and the square runs
  // from (196, 146) to (204, 154).
  const double x = c[3].x, y = c[3].y + (c[2].y - c[3].y) / 6.0;
  ViewRect r{int32_t(x - 3.5 - 0.5), int32_t(y - 3.5 - 0.5), int32_t(x + 3.5 + 0.5), int32_t(y + 3.5 + 0.5)};
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  oversetRect = r;
  ToggleMark(SelectRectMark{SelectRectMark::OVERSET, frameColour, {{r.left, r.top}, {r.right, r.bottom}, {c[2].x, 0}}});
}
