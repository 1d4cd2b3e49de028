/*
 * Turns the mouse, key, scroll, paint and undo events of a page view into calls on the document's
 * ZPSelect, and keeps an on-screen frame, selectRect, in step with what that object holds. A press
 * starts either a gesture of the frame or a rubber band, moves change only what is shown, and the
 * release commits one edit. Commits measure the bounds before and after the engine call and hand
 * both to EditDone, then the frame is rebuilt from the engine. RebuildSelectRect leaves a frame
 * whose state is not idle in place, so a gesture has to end before its rebuild. Engine calls take
 * the page's own orientation, while frame and band use the page as shown.
 */
#include "gui/annots/annotmaster.h"
#include "content/zpvisual.h"
#include "gui/view/unekselectobj.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <wx/dc.h>
#include <wx/defs.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "document/zpdoc.h"
#include "document/zpdoc_restrict.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_transform.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/texteditor.h"
#include "gui/view/textlinktool.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "platform/gui/refresh.h"

namespace {

constexpr unsigned kStringDelete = 366;           // "Delete"
constexpr unsigned kStringSelectAllError = 432;   // "Error during 'select all'"
constexpr unsigned kStringMove = 618;             // "move"
constexpr unsigned kStringUndoFailed = 2381;      // "Unable to Undo, "
constexpr unsigned kStringRotationNeutral = 2500; // "rotation = %d degrees"
constexpr unsigned kStringRotationAnti = 2501;    // "rotation = %d degrees anti-clockwise"
constexpr unsigned kStringRotationClock = 2502;   // "rotation = %d degrees clockwise"
constexpr unsigned kShift = COrvaloUnekView::MOUSE_KEY_SHIFT;
constexpr unsigned kCtrl = COrvaloUnekView::MOUSE_KEY_CONTROL;
// The two key tables of the view host: RebuildSelectRect puts in the selection's table with the
// first frame and the normal one back when no selection is left.
constexpr int kAccelNormal = 1001;
constexpr int kAccelSelection = 1003;

bool nearX(float a, float b) { return std::fabs(a - b) < 0.001f; }
bool nearY(float a, float b) { return std::fabs(a - b) < 0.01f; }
// Values closer than 0.0005 give b itself, so an edge that is straight along an axis keeps its
// exact coordinate; otherwise a = 10 and b = 20 give 20 + (10 - 20) * 0.5 = 15.
float middle(float a, float b) { return std::fabs(a - b) < 5e-4f ? b : b + (a - b) * 0.5f; }
ZPPoint middle(const ZPPoint& a, const ZPPoint& b) { return ZPPoint{middle(a.x, b.x), middle(a.y, b.y)}; }

std::u16string label16(unsigned id) {
  const wxString text = LoadString(id);
  std::u16string out;
  for (wxUniChar c : text) out.push_back(char16_t(c.GetValue()));
  return out;
}

// Page rectangles have y going up, so growing adds to top and takes from bottom. The corners are
// put in order first, as a swapped rectangle would shrink instead. With by = 8, top 100, left 10,
// bottom 50, right 60 becomes 108, 2, 42, 68.
ZPRect grown(ZPRect r, float by) {
  dvkRectNormalise(&r);
  return ZPRect{r.top + by, r.left - by, r.bottom - by, r.right + by};
}

// Four exact zeros are the code's sign for "no rectangle". Test for it before calling grown, which
// would turn it into a small real area around the page's origin.
bool emptyRect(const ZPRect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

ZPRect quadBounds(const ZPQuad& q) {
  ZPRect r;
  dvkQuadBounds(&r, &q);
  dvkRectNormalise(&r);
  return r;
}

// A client point equal to another.
bool samePoint(const ViewPoint& a, const ViewPoint& b) { return a.x == b.x && a.y == b.y; }

// One undo group around a gesture's engine work, closed on every way out; an empty group is
// dropped by the engine.
class UndoGroup {
 public:
  // The group counts as open only when there is a selection object and the engine reports status
  // 0; the destructor then closes nothing it did not open.
  UndoGroup(ZPSelect* select, unsigned label) : m_select(select) {
    const std::u16string text = label16(label);
    m_open = select && zpSelectUndoStatus(zpSelectUndoBeginIChar(select, text.c_str())) == 0;
  }
  ~UndoGroup() {
    // A destructor has no way to report a failed close, so the engine's error is cleared here and
    // cannot be taken for that of a later call.
    if (m_open && zpSelectUndoEndMark(m_select) != 0) dvkErrorClear();
  }
  // A copy would close the same group a second time.
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;

 private:
  ZPSelect* m_select;
  bool m_open = false;
};

}  // namespace

// ---- Rules -------------------------------------------------------------------------------------

NudgeStep ObjectNudgeStep(int key, bool shift, uint8_t inProgress, bool leftLocked) {
  // One page unit for each key press, ten with Shift; y grows upwards, so Up is positive and Down
  // negative.
  const float s = shift ? 10.0f : 1.0f;
  NudgeStep step{NUDGE_NONE, 0, 0};
  switch (key) {
    case WXK_UP: step = {NUDGE_UP, 0, s}; break;
    case WXK_DOWN: step = {NUDGE_DOWN, 0, -s}; break;
    case WXK_LEFT: step = {NUDGE_LEFT, -s, 0}; break;
    case WXK_RIGHT: step = {NUDGE_RIGHT, s, 0}; break;
    default: return step;
  }
  const bool horizontal = step.direction == NUDGE_LEFT || step.direction == NUDGE_RIGHT;
  // While one arrow is being held, the others are refused. OnKeyUp commits on the release of the
  // arrow that began the move, so a move that changed direction on the way would have no matching
  // release.
  if ((horizontal && leftLocked) || (inProgress != NUDGE_NONE && inProgress != step.direction))
    return NudgeStep{NUDGE_NONE, 0, 0};
  return step;
}

// Finds the point a stretch left in place, from the old quad o and the new quad n. An unchanged
// corner wins, then the middle of an edge whose line stayed, then the caller's anchor. Take
// corners (0,0), (0,10), (20,10), (20,0) stretched to (-5,-5), (-5,10), (25,10), (25,-5): no
// corner stayed, but the top edge is still at y = 10, so the result is (10,10).
ZPPoint FindStretchAnchor(const ZPQuad& o, const ZPQuad& n, ZPPoint anchor) {
  enum { BL = 0, TL = 1, TR = 2, BR = 3 };
  const auto same = [&](int k) { return nearX(o.pt[k].x, n.pt[k].x) && nearY(o.pt[k].y, n.pt[k].y); };
  if (same(TL)) return o.pt[TL];
  if (same(TR)) return o.pt[TR];
  if (same(BL)) return o.pt[BL];
  if (same(BR)) return o.pt[BR];
  // An unchanged edge: its first value within 0.001, its second within 0.01.
  const auto ys = [&](int a, int b) {
    return std::fabs(o.pt[a].y - n.pt[a].y) < 0.001f && std::fabs(o.pt[b].y - n.pt[b].y) < 0.01f;
  };
  const auto xs = [&](int a, int b) {
    return std::fabs(o.pt[a].x - n.pt[a].x) < 0.001f && std::fabs(o.pt[b].x - n.pt[b].x) < 0.01f;
  };
  if (ys(TL, TR)) return middle(o.pt[TR], o.pt[TL]);
  if (ys(BL, BR)) return middle(o.pt[BR], o.pt[BL]);
  if (xs(TL, BL)) return middle(o.pt[TL], o.pt[BL]);
  if (xs(TR, BR)) return middle(o.pt[TR], o.pt[BR]);
  return anchor;
}

// Gives whole degrees from 0 to 359. The cast cuts towards zero before the wrap, so -0.5 radians,
// about -28.6 degrees, becomes -28 and then 332; 400 degrees becomes 40.
int RotationDegrees(double radians) {
  int d = int(radians * 180.0 / M_PI);  // truncated
  d %= 360;
  if (d < 0) d += 360;
  return d == 360 ? 0 : d;
}

// d is the anti-clockwise angle, so the clockwise text shows the rest of the circle: 350 reads as
// 10 degrees clockwise. Zero is kept apart because 360 - 0 would read as 360. Any direction other
// than 0 and 1 gives the text without a sense of turning.
wxString RotationReadout(int d, int direction) {
  if (direction == 1) return wxString::Format(LoadString(kStringRotationAnti), d);
  if (direction == 0) return wxString::Format(LoadString(kStringRotationClock), d == 0 ? 0 : 360 - d);
  return wxString::Format(LoadString(kStringRotationNeutral), d);
}

// Handles 1 to 4 are replaced by the corner where they appear on the screen, 5 to 8 are returned
// as they are, and other values pass through. With the left edge locked, a handle that
// SelectHandleLocked names for this rotation becomes 0, no handle.
int ObjectCursorHandle(int handle, bool leftLocked, int rotation, int cornerOnScreen) {
  if (handle < 1 || handle > 8) return handle;
  if (leftLocked && SelectHandleLocked(handle, rotation)) return 0;
  return handle <= 4 ? cornerOnScreen : handle;
}

// Puts the pointer on the client edge the view scrolled towards (0 left, 1 right, 2 top, 3 bottom)
// and keeps its other coordinate. The last pixel of a width of 800 is 799; max keeps a window of
// no size from giving -1.
ViewPoint ScrolledDragPoint(ViewPoint last, int edge, int32_t width, int32_t height) {
  switch (edge) {
    case 0: return ViewPoint{0, last.y};
    case 1: return ViewPoint{std::max(width - 1, 0), last.y};
    case 2: return ViewPoint{last.x, 0};
    case 3: return ViewPoint{last.x, std::max(height - 1, 0)};
    default: return last;
  }
}

// ---- Construction ------------------------------------------------------------------------------

UnekSelectObj::UnekSelectObj(COrvaloUnekView* owner) : BandTracker(owner, -1) {
  // The document is remembered from the moment of construction, and RebuildSelectRect does nothing
  // once the view shows another one. Without an owner or a document, select stays null, which the
  // methods below test for.
  m_pdf = owner ? owner->GetPdfDoc() : nullptr;
  select = m_pdf ? zpDocGetSelect(m_pdf) : nullptr;
  RefreshLockLeft();
}

UnekSelectObj::~UnekSelectObj() {
  // A document closed in the tab-order mode still gives the show-fields preference back.
  if (tabOrderMode) SetShowFieldsPreference(savedFieldHighlight);
  selectRect.reset();
  // The normal key table is given back only if this object installed the other one and still has
  // its view.
  if (accelInstalled) {
    if (ViewHost* host = View() ? ViewHost::Get() : nullptr) host->SetAcceleratorTable(kAccelNormal);
  }
}

void UnekSelectObj::DetachView() {
  // The frame and the remembered band are dropped while the view is still known; ForgetView has to
  // come last.
  selectRect.reset();
  SetDrawnBandRect(ZPRect{0, 0, 0, 0});
  ForgetView();
}

void UnekSelectObj::InstallAccelerators() {
  if (ViewHost* host = ViewHost::Get()) host->SetAcceleratorTable(kAccelSelection);
  // Set even when there is no host: the flag says that the switch was made, which spares later
  // rebuilds from repeating it and tells the destructor to undo it.
  accelInstalled = 1;
}

// Keeps a copy of the view's setting. IsLeftLocked reads the copy, so this has to run again
// whenever the view's lock changes.
void UnekSelectObj::RefreshLockLeft() { lockLeft = View() && View()->LockLeft() ? 1 : 0; }

int UnekSelectObj::KeepAspectRatio() const {
  // "PreserveAspectRatio" of the document's user settings.
  return m_pdf && zpDocGetUserRestriction(m_pdf, "PreserveAspectRatio") > 0 ? 1 : 0;
}

// A clipped image is exempt from the lock, so the answer depends on the present selection as well
// as on the setting.
int UnekSelectObj::IsLeftLocked() const { return lockLeft && !zpSelectIsClippedImage(select) ? 1 : 0; }

// Answers 0 as soon as hasSelection is cleared, whatever the engine still holds; GetCount asks the
// engine alone.
uint32_t UnekSelectObj::GetSelectedCount() const { return hasSelection && select ? zpSelectCount(select) : 0; }

uint32_t UnekSelectObj::GetCount() const { return select ? zpSelectCount(select) : 0; }

int32_t UnekSelectObj::GetSelectionPage() const {
  return select && GetSelectedCount() != 0 ? zpSelectGetPageNum(select) : -1;
}

// The mapping between the page as shown and the page's own orientation. No view, a negative page
// or a failed lookup gives a zero-initialised space, reset after a failure so that no half-written
// one is returned. Callers use the result without a check.
DVKQuadSpace UnekSelectObj::SpaceOf(int32_t onPage) const {
  DVKQuadSpace space{};
  if (View() && onPage >= 0)
    if (LayoutPageSource* pages = View()->GetLayout().GetPageSource())
      if (pages->GetViewRotation(onPage, &space) != 0) space = DVKQuadSpace{};
  return space;
}

// From the page as shown to the page's own orientation, which the engine works in. The
// dvkQuadSpaceRotate functions go this way and the dvkQuadSpaceMap functions go back; mixing them
// up shows only on pages displayed with a rotation.
ZPPoint UnekSelectObj::OwnPoint(int32_t onPage, ZPPoint p) const {
  const DVKQuadSpace space = SpaceOf(onPage);
  dvkQuadSpaceRotatePoint(&space, &p);
  return p;
}

// The quad comes back as the page is shown. On false, onPage is not written, so the caller has to
// set it beforehand.
bool UnekSelectObj::GetSelectionQuad(ZPQuad* quad, int32_t* onPage) const {
  int32_t p = -1;
  if (!select || !quad || !zpSelectGetBoundingQuad(select, quad, &p)) return false;
  const DVKQuadSpace space = SpaceOf(p);
  dvkQuadSpaceMapQuad(&space, quad);
  if (onPage) *onPage = p;
  return true;
}

// The selection's bounds as shown, with a margin of 8 page units. Edits call this once before and
// once after the engine call, since the old place can no longer be asked for afterwards. All zeros
// mean no selection, and onPage is then left alone.
ZPRect UnekSelectObj::GetSelectionBounds(int32_t* onPage) const {
  ZPQuad q{};
  int32_t p = -1;
  if (!select || !zpSelectGetBoundingQuad(select, &q, &p)) return ZPRect{0, 0, 0, 0};
  ZPRect r = grown(quadBounds(q), 8);
  const DVKQuadSpace space = SpaceOf(p);
  dvkQuadSpaceMapRect(&space, &r);
  dvkRectNormalise(&r);
  if (onPage) *onPage = p;
  return r;
}

float UnekSelectObj::Tolerance() const {
  // Three pixels at the view's zoom.
  const double zoom = View() ? View()->GetZoomFactor() : 1.0;
  // At zoom 2 this is 1.5 page units; a zoom of zero or less counts as 1, which avoids dividing by
  // zero.
  return float(3.0 / (zoom > 0 ? zoom : 1.0));
}

// ---- Redrawing ---------------------------------------------------------------------------------

void UnekSelectObj::InvalidatePageRect(int32_t onPage, const ZPRect& rect, float grow) const {
  wxWindow* canvas = View() ? View()->GetCanvas() : nullptr;
  // The test for an empty rectangle comes before the growth, which would make it an area to
  // repaint at the page's origin.
  if (!canvas || onPage < 0 || emptyRect(rect)) return;
  const ViewRect c = BandClientRect(View(), onPage, grown(rect, grow), 6);
  RefreshArea(canvas, wxRect(c.left, c.top, c.Width() + 1, c.Height() + 1), false);
}

void UnekSelectObj::EditDone(int32_t onPage, const ZPRect& before, const ZPRect& after, float grow) {
  if (!View()) return;
  // Common end of the edits: both areas are invalidated, the document is marked as modified and
  // the areas are drawn anew. Pass bounds as shown, with before measured ahead of the engine call;
  // an all-zero rectangle stands for an area that does not exist, as after a deletion.
  InvalidatePageRect(onPage, before, grow);
  InvalidatePageRect(onPage, after, grow);
  if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
  // Only the areas before and after are drawn again, from the edited document. Without them the
  // page is drawn again whole, which lets go of the view's current page record that presses and
  // releases need: it is taken again at once.
  std::vector<ZPRect> changed;
  for (const ZPRect& r : {before, after})
    if (!emptyRect(r)) changed.push_back(grown(r, grow));
  View()->RedrawEditedArea(onPage, changed);
  View()->SetCurPage(View()->GetCurPageNum());
  // A placed hand-written signature that was turned or scaled keeps that for its next placement
  // (a move, or an edit that is no transform, leaves nothing to keep).
  if (ViewHost* host = ViewHost::Get()) host->SaveSignaturePlacement(select);
}

void UnekSelectObj::Refresh() {
  // The size indicators are updated in any case, but the panes only by the object that the view
  // itself names as its select object, so another one cannot overwrite what they show.
  if (ViewHost* host = ViewHost::Get()) host->UpdateSizeIndicators();
  // The layers pane shows the selection's layer, the colour buttons its colours, the transform
  // palette its geometry; the text toolbar follows through the frame's update handlers.
  if (View() && View()->FindSelectObj() == this) {
    View()->SyncLayersPane();
    View()->NotifySelectionChanged();
  }
}

void UnekSelectObj::Paint(wxDC& dc) {
  // The band is painted last and so lies over the numbers.
  PaintNumbering(dc);
  PaintBand(dc);
}

// ---- Selection changes -------------------------------------------------------------------------

void UnekSelectObj::RebuildSelectRect() {
  // Replaces the frame by a new one made from the engine's selection, or removes it when there is
  // none. It also switches the key tables, and it may be called at any time, as a frame in a
  // gesture is only redrawn. References to the old frame are invalid afterwards.
  if (GetPage() == -1) SetPage(GetSelectionPage());
  if (!View() || !View()->GetPdfDoc() || View()->GetPdfDoc() != m_pdf) return;
  ZPPoint* origin = nullptr;
  ZPQuad kept{};
  bool keptStart = false;
  if (selectRect) {
    if (selectRect->state != SELRECT_IDLE) {
      selectRect->Redraw(1);
      return;
    }
    // During a move by arrow key, the quad at its start has to outlive the frame, because OnKeyUp
    // measures the whole distance from it.
    if (nudgeDirection != NUDGE_NONE) {
      kept = selectRect->startQuad;
      keptStart = true;
    }
    // The centre of rotation is taken out before the frame is destroyed. It then goes to the new
    // frame through Init, or is released with free below when no frame follows, so each path must
    // do one of the two.
    origin = selectRect->DetachOrigin();
    selectRect.reset();
  }
  ZPQuad q{};
  int32_t onPage = -1;
  const bool any = hasSelection && GetSelectionQuad(&q, &onPage);
  if (any) {
    if (!accelInstalled) InstallAccelerators();
    SetPage(onPage);
    const ZPRect b = quadBounds(q);
    COrvaloUnekViewLayout& layout = View()->GetLayout();
    const ViewRect client = layout.ViewRectToClient(layout.PageToScreenRect(onPage, b));
    int kind = SELRECT_HANDLES_ALL;
    ZPPoint start{0, 0}, end{0, 0};
    if (zpSelectGetLineEnds(select, &start, &end)) {
      const DVKQuadSpace space = SpaceOf(onPage);
      dvkQuadSpaceMapPoint(&space, &start);
      dvkQuadSpaceMapPoint(&space, &end);
      // A line has two ends and no box: points 0 and 1 hold its start, points 2 and 3 its end.
      // SetLineEnds depends on this layout when it reads points 1 and 2.
      q = ZPQuad{{start, start, end, end}};
      kind = SELRECT_HANDLES_LINE;
    }
    selectRect = std::make_unique<CUnekSelectRect>();
    selectRect->Init(View(), m_pdf, client, &q, origin, keptStart ? &kept : nullptr, IsLeftLocked(), kind, onPage);
    selectRect->SetGuideFlags(zpSelectGetGuideFlags(select));
    selectRect->Redraw(0);
  } else {
    free(origin);
    if (accelInstalled) {
      if (ViewHost* host = ViewHost::Get()) host->SetAcceleratorTable(kAccelNormal);
      accelInstalled = 0;
    }
  }
  if (IsTracking()) Redraw();
}

void UnekSelectObj::SelectVisual(ZPVisual* visual) {
  if (!select || !View() || !visual) return;
  ZPPage* current = View()->GetCurPage();
  // Without a current page nothing has been changed yet, so the old selection stays.
  if (!current) return;
  RebuildSelectRect();
  zpSelectClear(select);
  if (zpSelectPickVisual(select, visual, current) != 0) dvkErrorClear();
  // Read back from the engine instead of being assumed from the call, so a pick that failed or
  // chose nothing leaves no frame behind.
  hasSelection = zpSelectCount(select) != 0;
  SetPage(zpPageGetIndex(current));
  Refresh();
  RebuildSelectRect();
}

void UnekSelectObj::Deselect() {
  // Clears the engine's selection and the band but leaves the frame object and the key table as
  // they are; ResetSelection takes those away too.
  if (select) zpSelectClear(select);
  hasSelection = 0;
  SetTracking(false);
}

void UnekSelectObj::ResetSelection() {
  if (select) zpSelectClear(select);
  // The frame goes and the flag is cleared before the rebuild: a frame still in a gesture would
  // make RebuildSelectRect return early, and the selection's keys would stay installed.
  selectRect.reset();
  hasSelection = 0;
  SetTracking(false);
  RebuildSelectRect();  // gives the normal keys back
  Refresh();
}

void UnekSelectObj::ClearSelection() {
  RebuildSelectRect();
  ResetSelection();
}

void UnekSelectObj::SelectAll() {
  if (!View() || !select) return;
  const int32_t current = View()->GetCurPageNum();
  if (current < 0) return;
  RebuildSelectRect();
  // Text blocks need no preparation before they are picked as objects (the text editor prepares
  // them for itself).
  if (zpSelectAll(select, current) != 0) ShowMessageId(kStringSelectAllError, false, true);
  // Also reached after an error, so that whatever the engine did select gets its frame.
  hasSelection = zpSelectCount(select) != 0;
  SetPage(current);
  Refresh();
  RebuildSelectRect();
}

void UnekSelectObj::DeleteSelection() {
  if (!select || !View()) return;
  // Page and count come from the engine, not from hasSelection, so what is deleted is what the
  // engine really holds.
  const int32_t p = zpSelectGetPageNum(select);
  if (p < 0 || zpSelectCount(select) == 0) return;
  ZPRect removed{0, 0, 0, 0};
  const std::u16string label = label16(kStringDelete);
  wxBusyCursor busy;
  // 1 is a deletion done, 0 nothing to delete; anything else is the engine's error.
  const int rc = zpSelectDeleteIChar(select, p, label.c_str(), &removed);
  if (rc != 0 && rc != 1) {
    dvkErrorClear();  // nothing shown; the frame follows what the engine left
    RebuildSelectRect();
    return;
  }
  // The engine reports the removed area in the page's own orientation, so it is mapped to the
  // shown page before the redraw. There is no second area, as nothing takes the place of what was
  // deleted.
  if (!emptyRect(removed)) {
    ZPRect r = removed;
    const DVKQuadSpace space = SpaceOf(p);
    dvkQuadSpaceMapRect(&space, &r);
    dvkRectNormalise(&r);
    EditDone(p, r, ZPRect{0, 0, 0, 0}, 2);
  }
  ResetSelection();
}

// ---- Object mode -------------------------------------------------------------------------------

void UnekSelectObj::OnLButtonDown(unsigned flags, ViewPoint point) {
  if (!View() || !select) return;
  SetTracking(false);
  ignoreButtonUps = 0;
  SetSquareBand((flags & kShift) != 0);
  // Remembered for the whole gesture: with a single object selected, moves are then ignored and
  // the release picks a member of the group, even if the keys have been let go meanwhile.
  shiftCtrlAtPress = (flags & kShift) && (flags & kCtrl) ? 1 : 0;
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  ZPPoint shown{0, 0};
  const int32_t onPage = layout.ScreenToPagePoint(layout.ClientToView(point), &shown);
  if (onPage < 0) return;
  View()->SetCurPage(onPage);
  if (!View()->GetCurPage()) return;
  // Two versions of the press are kept: p for the engine's hit tests, and shown for the band,
  // which is drawn on the page as displayed.
  const ZPPoint p = OwnPoint(onPage, shown);
  // A press in the tab-order mode numbers a field and never starts a selection.
  if (tabOrderMode) {
    AssignTabOrder(p);
    return;
  }
  ctrlAtPress = (flags & kCtrl) ? 1 : 0;
  const bool shift = (flags & kShift) != 0;
  if (selectRect && hasSelection) {
    if (shiftCtrlAtPress && zpSelectCount(select) == 1) {
      pressPoint = p;
      return;
    }
    const bool onSelection = onPage == zpSelectGetPageNum(select);
    // A plain press that meets neither a handle nor a selected object drops the selection and goes
    // on to start a band. With Shift the selection is kept, so that the click or the band can add
    // to it.
    if (!shift && selectRect->HitTestHandleIfActive(point) == 0 &&
        !(onSelection && zpSelectIsHitAt(select, onPage, p, Tolerance()))) {
      RebuildSelectRect();
      zpSelectClear(select);
    } else if (onSelection) {
      const int n = zpSelectCountMembers(select, nullptr, 1);
      if (selectRect->BeginGesture(point, p, n)) {
        // Stored so that OnMouseMove can drop an event that reports the press position again.
        lastPoint = point;
        if (!shift || selectRect->state != SELRECT_MOVING) return;
        // Shift turns a press inside the selection into a rubber band (a Shift-click toggles).
        selectRect->state = SELRECT_IDLE;
        View()->EndMouseTracking();
        selectRect->handlesPending = 0;
      }
    }
  }
  // The text editor's preparation of text blocks comes with the editor: a text block is picked and
  // moved as an object.
  pressPoint = p;
  // An old frame may still exist under the new band. Its state is made idle, or the rebuild at the
  // end of the band would take it for one in a gesture and leave it there.
  if (selectRect) selectRect->state = SELRECT_IDLE;
  SetPage(onPage);
  View()->BeginMouseTracking(false);
  StartBand(shown, 1);
}

void UnekSelectObj::OnMouseMove(unsigned flags, ViewPoint point) {
  if (!View() || !select || ignoreButtonUps < 0 || !View()->HasPermission(VIEW_PERM_MODIFY) || tabOrderMode) return;
  if (shiftCtrlAtPress && zpSelectCount(select) == 1) return;
  if (selectRect && !IsTracking()) {
    // An event at the same point would only redraw the frame where it is.
    if (samePoint(point, lastPoint)) return;
    if (hasSelection) {
      if (selectRect->state == SELRECT_MOVING && !nameImages) {
        selectRect->Redraw(1);
        selectRect->MoveTo(point);
      } else if (selectRect->state == SELRECT_STRETCHING) {
        selectRect->Redraw(1);
        selectRect->StretchTo(point, (flags & kShift) || KeepAspectRatio());
      }
    }
    lastPoint = point;
    return;
  }
  if (!IsTracking()) return;
  SetSquareBand(false);
  ZPPoint p{0, 0};
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  // The point is expressed on the page where the band began, even when the pointer is over another
  // one, so both corners of the band share one coordinate system.
  layout.ScreenToPagePointOn(GetPage(), layout.ClientToView(point), &p);
  TrackBand(p, false);
}

void UnekSelectObj::OnLButtonUp(unsigned flags, const ViewPoint* point) {
  if (!View() || !select || tabOrderMode) return;
  // A negative value is the number of releases still to be swallowed: -2 ignores two of them and
  // counts up to 0. Moves are ignored for the same time.
  if (ignoreButtonUps < 0) {
    ignoreButtonUps++;
    return;
  }
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  const int32_t releasePage = point ? View()->PageAtPoint(layout.ClientToView(*point)) : View()->GetCurPageNum();
  // The page of the press has to be read before SetPage overwrites it with that of the release; -1
  // means that no page was noted, and the release page then serves for both.
  const int32_t startPage = GetPage() == -1 ? releasePage : GetPage();
  SetPage(releasePage);
  SetSquareBand(false);
  if (selectRect && !IsTracking()) FinishFrameGesture(flags, releasePage);
  else FinishBand(flags, startPage);
}

// The release page does not count yet: objects stay on their page in this version (see the
// header), moved by the pointer's offset.
void UnekSelectObj::FinishFrameGesture(unsigned, int32_t) {
  // This reference dies with the next RebuildSelectRect, which replaces the frame. Everything
  // needed from it must be read or copied before that, which is why each branch rebuilds at its
  // end or no longer touches frame afterwards.
  CUnekSelectRect& frame = *selectRect;
  const int32_t start = frame.page;
  SetPage(start);
  if (hasSelection) {
    if (shiftCtrlAtPress && zpSelectCount(select) == 1) {
      // Ctrl+Shift picks the member of the selected group under the press.
      shiftCtrlAtPress = 0;
      ZPVisual* first = zpSelectGetFirst(select);
      ZPPage* current = View()->GetCurPage();
      ZPVisual* member = current && first ? zpPageTopVisualAt(current, first, pressPoint, Tolerance()) : nullptr;
      RebuildSelectRect();
      if (member && member != first) {
        zpSelectClear(select);
        if (zpSelectPickVisual(select, member, current) != 0) dvkErrorClear();
      }
      hasSelection = zpSelectCount(select) != 0;
      RebuildSelectRect();
    } else if (frame.state == SELRECT_MOVING) {
      // A press and release without movement only ends the gesture; no engine move is made, so
      // there is no undo step and the document is not marked as modified.
      if (!frame.HasMoved()) {
        frame.EndMove();
        InvalidatePageRect(start, GetSelectionBounds(nullptr), 2);
      } else {
        const ZPRect before = GetSelectionBounds(nullptr);
        // Both ends are converted before they are subtracted, so the offset follows the page's own
        // axes. On a page shown unrotated, a drag from (100,100) to (130,90) moves the objects by
        // 30 and -10.
        const ZPPoint s = OwnPoint(start, frame.startPoint);
        const ZPPoint c = OwnPoint(start, frame.currentPoint);
        {
          UndoGroup group(select, kStringMove);
          if (zpSelectMoveBy(select, c.x - s.x, c.y - s.y, start) != 0) dvkErrorClear();
        }
        // The gesture ends before the rebuild below, which would otherwise only redraw the old
        // frame.
        frame.EndMove();
        EditDone(start, before, GetSelectionBounds(nullptr), 2);
        RebuildSelectRect();
      }
    } else if (frame.state == SELRECT_STRETCHING) {
      // Nothing is scaled only if the pointer did not move and the quad is bit for bit the one at
      // the start.
      if (!frame.HasMoved() && std::memcmp(&frame.quad, &frame.startQuad, sizeof(ZPQuad)) == 0) {
        frame.Redraw(1);
        frame.EndStretch(0);
        InvalidatePageRect(start, GetSelectionBounds(nullptr), 2);
        RebuildSelectRect();
      } else {
        const DVKQuadSpace space = SpaceOf(start);
        // Copies, because they are used after EndStretch and are turned into the page's own
        // orientation, which the frame itself must not be.
        ZPQuad now = frame.quad, old = frame.startQuad;
        ZPPoint anchor = frame.anchor;
        dvkQuadSpaceRotateQuad(&space, &now);
        dvkQuadSpaceRotateQuad(&space, &old);
        dvkQuadSpaceRotatePoint(&space, &anchor);
        const bool line = frame.handleKind == SELRECT_HANDLES_LINE;
        // The corner search suits a box; a line's quad has doubled points, and SetLineEnds needs
        // no anchor.
        if (!line) anchor = FindStretchAnchor(old, now, anchor);
        frame.Redraw(1);
        zpSetScaleLineWidth(0);
        frame.EndStretch(0);
        if (line) SetLineEnds(old, now, start);
        else CommitStretch(anchor, old, now, start);
      }
    }
  }
  ctrlAtPress = 0;
  Refresh();
}

void UnekSelectObj::FinishBand(unsigned flags, int32_t startPage) {
  const bool shift = (flags & kShift) != 0;
  if (BandIsEmpty(GetBandRect())) {
    // A click: the topmost object under the press joins (or with Shift toggles in) the selection.
    if (IsTracking()) View()->EndMouseTracking();
    RebuildSelectRect();
    // With Shift the earlier selection stays, so the pick can add the object under the press or
    // take it out.
    if (!shift) zpSelectClear(select);
    int removed = 0;
    if (zpSelectPickAt(select, startPage, pressPoint, &removed, Tolerance()) != 0) dvkErrorClear();
    hasSelection = zpSelectCount(select) != 0;
    if (selectRect) selectRect->state = SELRECT_IDLE;
    SetTracking(false);
    // When the click hit nothing, the page of the press stays noted, as the engine has no
    // selection to name one.
    SetPage(hasSelection ? zpSelectGetPageNum(select) : startPage);
    RebuildSelectRect();
    if (nameImages) NameImagesInSelection();
    Refresh();
    // Offering to unlock a locked object under the click comes with the lock commands.
    return;
  }
  ZPRect r = GetBandRect();
  SetPage(startPage);
  if (IsTracking()) View()->EndMouseTracking();
  // A band that was never drawn selects nothing, and the old selection is left as it was.
  if (BandIsEmpty(GetDrawnBandRect())) {
    SetTracking(false);
    ctrlAtPress = 0;
    Refresh();
    return;
  }
  RemoveBand();
  SetTracking(false);
  RebuildSelectRect();
  // In the mark-for-export mode the band makes a text box, marked for export, of the characters
  // drawn in it (the band as the page is shown, as the editor makes its boxes).
  if (GetAppPrefs()->markForExport) {
    ZPRect box = r;
    dvkRectNormalise(&box);
    View()->GetTextEditor()->RebuildTextBox(box);
    ctrlAtPress = 0;
    Refresh();
    return;
  }
  // The corners are put in order again after the rotation, since turning a rectangle can exchange
  // its sides.
  dvkRectNormalise(&r);
  const DVKQuadSpace space = SpaceOf(startPage);
  dvkQuadSpaceRotateRect(&space, &r);
  dvkRectNormalise(&r);
  if (!shift) zpSelectClear(select);
  if (zpSelectInRect(select, startPage, &r) != 0) dvkErrorClear();
  hasSelection = zpSelectCount(select) != 0;
  RebuildSelectRect();
  ctrlAtPress = 0;
  if (nameImages) NameImagesInSelection();
  Refresh();
}

// ---- Commits -----------------------------------------------------------------------------------

void UnekSelectObj::CommitStretch(ZPPoint anchor, const ZPQuad& oldQuad, const ZPQuad& newQuad, int32_t onPage) {
  // Measured before the scaling, as EditDone must also repaint the place the objects leave. After
  // an engine error, redraw and rebuild still run, so the frame shows what the engine really
  // holds.
  const ZPRect before = GetSelectionBounds(nullptr);
  if (zpSelectScale(select, anchor, &oldQuad, &newQuad, onPage, 1, scaleText) != 0) dvkErrorClear();
  EditDone(onPage, before, GetSelectionBounds(nullptr), 2);
  RebuildSelectRect();
}

void UnekSelectObj::SetLineEnds(const ZPQuad& oldQuad, const ZPQuad& newQuad, int32_t onPage) {
  const ZPRect before = GetSelectionBounds(nullptr);
  // Points 1 and 2 are the start and end of the line, as RebuildSelectRect laid them out.
  if (zpSelectRepositionLine(select, oldQuad.pt[1], oldQuad.pt[2], newQuad.pt[1], newQuad.pt[2], onPage) != 0)
    dvkErrorClear();
  EditDone(onPage, before, GetSelectionBounds(nullptr), 2);
  RebuildSelectRect();
}

void UnekSelectObj::CommitRotation(double angle, ZPPoint centre, int32_t onPage) {
  if (!select) return;
  // Unlike the other commits, this one does not rebuild the frame; OnRotateButtonUp does so after
  // it.
  const ZPRect before = GetSelectionBounds(nullptr);
  if (zpSelectRotate(select, angle, centre, onPage) != 0) dvkErrorClear();
  EditDone(onPage, before, GetSelectionBounds(nullptr), 2);
}

// ---- Rotate mode -------------------------------------------------------------------------------

void UnekSelectObj::OnRotateButtonDown(unsigned, ViewPoint point) {
  if (!selectRect) return;
  selectRect->BeginRotate(point);
  // The sense of the turn is decided by the first move that gives a whole degree. nudgeDirection
  // serves as a flag in this mode: still NUDGE_NONE at the release means a click, anything else a
  // turn.
  rotateDirectionPending = 1;
  nudgeDirection = NUDGE_NONE;
}

void UnekSelectObj::OnRotateMouseMove(unsigned flags, ViewPoint point) {
  if (!selectRect || selectRect->state != SELRECT_ROTATING) return;
  const bool shift = (flags & kShift) != 0;
  const int d = RotationDegrees(shift ? selectRect->snappedAngle : selectRect->angle);
  if (rotateDirectionPending && d != 0) {
    // A first angle of 5 counts as anti-clockwise, one of 355 as clockwise and reads as 5. The
    // choice then holds until the next press, so the text does not switch sides when the turn
    // passes 180 degrees.
    rotateDirection = d <= 180 ? 1 : 0;
    rotateDirectionPending = 0;
  }
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(RotationReadout(d, rotateDirection));
  if (selectRect->origin) {
    selectRect->RotateTo(point, shift ? 1 : 0);
    nudgeDirection = 1;
  }
}

void UnekSelectObj::OnRotateButtonUp(unsigned flags) {
  if (!selectRect) return;
  CUnekSelectRect& frame = *selectRect;
  if (!frame.origin || frame.state != SELRECT_ROTATING) {
    frame.startQuad = frame.quad;
    nudgeDirection = NUDGE_NONE;
    return;
  }
  const bool turned = nudgeDirection != NUDGE_NONE;
  if (turned) {
    frame.Redraw(1);
    const int32_t onPage = frame.page;
    // Centre and angle are taken from the frame before EndRotate ends the gesture and the rebuild
    // replaces the frame.
    const ZPPoint centre = OwnPoint(onPage, *frame.origin);
    const double angle = (flags & kShift) ? frame.snappedAngle : frame.angle;
    frame.EndRotate();
    nudgeDirection = NUDGE_NONE;
    CommitRotation(angle, centre, onPage);
    Refresh();
    RebuildSelectRect();
    return;
  }
  frame.SetOrigin();  // the click places the centre of rotation
  frame.EndRotate();
  nudgeDirection = NUDGE_NONE;
  frame.startQuad = frame.quad;
}

// ---- Keys --------------------------------------------------------------------------------------

bool UnekSelectObj::OnKeyDown(int key) {
  if (!View() || !select || !View()->HasPermission(VIEW_PERM_MODIFY) || tabOrderMode) return false;
  if (key == WXK_SHIFT) {
    shiftDown = 1;
    return false;
  }
  if (key == WXK_DELETE || key == WXK_BACK) {
    if (!hasSelection) return false;
    DeleteSelection();
    return true;
  }
  if (key != WXK_UP && key != WXK_DOWN && key != WXK_LEFT && key != WXK_RIGHT) return false;
  if (!selectRect || !hasSelection) return false;  // the arrows scroll the view
  // Left and Right do nothing in the image-naming mode, as with the left edge locked.
  const NudgeStep step = ObjectNudgeStep(key, shiftDown != 0, nudgeDirection, IsLeftLocked() != 0 || nameImages);
  // A refused arrow is still reported as taken, so the view does not scroll while objects are
  // selected.
  if (step.direction != NUDGE_NONE) Nudge(step);
  return true;
}

void UnekSelectObj::Nudge(const NudgeStep& step) {
  if (!selectRect) return;
  CUnekSelectRect& frame = *selectRect;
  // The first press notes the starting place; the repeats of a held key only add to it. The engine
  // is not touched until OnKeyUp: five repeats with Shift and Right shift the frame by 50 units
  // and end as one move.
  if (nudgeDirection == NUDGE_NONE) {
    frame.startQuad = frame.quad;
    frame.startRect = frame.frameRect;
    frame.state = SELRECT_MOVING;
    frame.Redraw(0);
    nudgeDirection = step.direction;
  } else {
    frame.Redraw(1);
  }
  dvkQuadOffset(&frame.quad, step.dx, step.dy);
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  frame.frameRect = layout.ViewRectToClient(layout.PageToScreenRect(frame.page, quadBounds(frame.quad)));
  frame.Redraw(1);
}

bool UnekSelectObj::OnKeyUp(int key) {
  if (key == WXK_SHIFT) {
    shiftDown = 0;
    return false;
  }
  if (!View() || !select || tabOrderMode) return false;
  if (key == WXK_ESCAPE) {
    // Escape is refused during a move by arrow key, as clearing the selection would remove the
    // frame that the release still has to commit.
    if (!hasSelection || nudgeDirection != NUDGE_NONE) return false;
    ClearSelection();
    return true;
  }
  if (!selectRect) return false;
  const bool commits = (key == WXK_UP && nudgeDirection == NUDGE_UP) ||
                       (key == WXK_DOWN && nudgeDirection == NUDGE_DOWN) ||
                       (key == WXK_LEFT && nudgeDirection == NUDGE_LEFT && !nameImages) ||
                       (key == WXK_RIGHT && nudgeDirection == NUDGE_RIGHT && !nameImages);
  if (!commits) return false;
  CUnekSelectRect& frame = *selectRect;
  frame.Redraw(1);
  // Needed before the rebuild below, which leaves a frame in a gesture alone.
  frame.state = SELRECT_IDLE;
  const int32_t onPage = frame.page;
  const DVKQuadSpace space = SpaceOf(onPage);
  // The move is handed over as two rectangles: old bounds from 10 to 60 in x and new ones from 15
  // to 65 mean 5 units to the right. Both are turned to the page's own orientation and put in
  // order again.
  ZPRect now = quadBounds(frame.quad), old = quadBounds(frame.startQuad);
  dvkQuadSpaceRotateRect(&space, &now);
  dvkQuadSpaceRotateRect(&space, &old);
  dvkRectNormalise(&now);
  dvkRectNormalise(&old);
  const ZPRect before = GetSelectionBounds(nullptr);
  // One "move" for the whole distance the held key went.
  if (zpSelectMove(select, &old, &now, onPage) != 0) dvkErrorClear();
  // Cleared ahead of the rebuild, or the new frame would take over the start quad of the move that
  // has just been committed.
  nudgeDirection = NUDGE_NONE;
  EditDone(onPage, before, GetSelectionBounds(nullptr), 0);
  RebuildSelectRect();
  Refresh();
  return true;
}

int UnekSelectObj::GetHandleAtPoint(ViewPoint point) {
  if (!selectRect || !hasSelection || !View()) return 0;
  CUnekSelectRect& frame = *selectRect;
  const bool locked = IsLeftLocked() != 0;
  // With the left edge locked, several objects offer no handle at all.
  if (locked && zpSelectCountMembers(select, nullptr, 1) > 1) return 0;
  // The numbering modes show no handle cursor.
  if (frame.IsTextResizeLocked() || View()->GetClickMode() != 0 || View()->IsFieldOrdering()) return 0;
  // During a stretch the grabbed handle is reported wherever the pointer is, so the cursor does
  // not change when the pointer runs off the handle.
  const int h = frame.state == SELRECT_STRETCHING ? frame.dragHandle : frame.HitTestGrabHandleIfActive(point, 1);
  return ObjectCursorHandle(h, locked, frame.pageRotation, h >= 1 && h <= 4 ? frame.GetCornerOnScreen(h) : h);
}

bool UnekSelectObj::IsMovingSelection() const {
  // A move by arrow key puts the frame in the same state; nudgeDirection tells it from a drag with
  // the mouse.
  return selectRect && hasSelection && !IsTracking() && selectRect->state == SELRECT_MOVING &&
         nudgeDirection == NUDGE_NONE;
}

void UnekSelectObj::OnViewScrolled(int direction) {
  wxWindow* canvas = View() ? View()->GetCanvas() : nullptr;
  if (!canvas || direction < 0 || direction > 3) return;
  const wxSize size = canvas->GetClientSize();
  if (selectRect && !IsTracking()) {
    CUnekSelectRect& frame = *selectRect;
    // A keyboard nudge does not follow the pointer.
    if (frame.state == SELRECT_IDLE || (frame.state == SELRECT_MOVING && nudgeDirection != NUDGE_NONE)) return;
    // The pointer stays at the edge the view scrolled towards, now over another part of the page:
    // the gesture follows even when that client point is the last one, or a frame dragged to the
    // edge would stop following while the view scrolls on.
    const ViewPoint to = ScrolledDragPoint(lastPoint, direction, size.x, size.y);
    if (hasSelection) {
      if (frame.state == SELRECT_MOVING) {
        frame.Redraw(1);
        frame.MoveTo(to);
      } else if (frame.state == SELRECT_STRETCHING) {
        frame.Redraw(1);
        frame.StretchTo(to, IsSquareBand());
      } else if (frame.state == SELRECT_ROTATING) {
        frame.RotateTo(to, IsSquareBand());
      }
    }
    lastPoint = to;
    return;
  }
  if (!IsTracking() || GetPage() < 0) return;
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  ViewRect v = layout.ClientRectToView(ViewRect{0, 0, size.x, size.y});
  // One pixel is taken off each side, so a band pulled to the edge still has its border inside the
  // window.
  v = ViewRect{v.left + 1, v.top + 1, v.right - 1, v.bottom - 1};
  ZPRect visible{0, 0, 0, 0};
  layout.ScreenToPageRectOn(GetPage(), v, &visible);
  if (ScrollBandToEdge(visible, direction)) DrawBand();
}

void UnekSelectObj::ScrollSelectionIntoView() {
  if (!View() || GetSelectedCount() == 0) return;
  int32_t onPage = -1;
  const ZPRect bounds = GetSelectionBounds(&onPage);
  if (onPage < 0 || emptyRect(bounds)) return;
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  if (layout.EnsureRectVisible(layout.PageToScreenRect(onPage, bounds)))
    View()->ScrollToPosition(layout.GetDeviceScrollPosition());
}

// ---- Paint hooks -------------------------------------------------------------------------------

void UnekSelectObj::AfterPagesPainted(int mode) {
  // A gesture or a band keeps what it shows until it ends; a frame in a gesture is not rebuilt.
  if (!View() || IsTracking() || (selectRect && selectRect->state != SELRECT_IDLE)) return;
  if (!selectRect && !hasSelection) return;
  // The marks are noted before the rebuild so that afterwards only differences are invalidated;
  // asking for a repaint after each paint would keep the view painting without end.
  const std::vector<SelectRectMark> before = selectRect ? selectRect->GetMarks() : std::vector<SelectRectMark>{};
  // A paint rebuilds the frame of the same selection: the origin placed for the next rotation stays.
  const uint8_t keepOrigin = selectRect ? selectRect->keepOrigin : 0;
  {
    SelectRectQuietMarks quiet(View());
    RebuildSelectRect();
    if (selectRect && selectRect->origin) selectRect->keepOrigin = keepOrigin;
    if (mode == MOUSE_MODE_ROTATE) ShowOriginMarker();
    else HideOriginMarker();
  }
  InvalidateChangedMarks(View(), before, selectRect ? selectRect->GetMarks() : std::vector<SelectRectMark>{});
}

void UnekSelectObj::HideOriginMarker() {
  // Toggles only a marker that is shown, as ShowOriginMarker toggles only a hidden one, so either
  // can be called at each paint without making it blink.
  if (selectRect && hasSelection && selectRect->origin && selectRect->originShown) selectRect->ToggleOriginMarker();
}

void UnekSelectObj::ShowOriginMarker() {
  if (selectRect && hasSelection && selectRect->origin && !selectRect->originShown) selectRect->ToggleOriginMarker();
}

void UnekSelectObj::ToggleOriginMarker() {
  if (selectRect && hasSelection && selectRect->origin) selectRect->ToggleOriginMarker();
}

// ---- Undo --------------------------------------------------------------------------------------

int UnekSelectObj::CanUndo() const { return select && zpSelectCanUndo(select) ? 1 : 0; }

void UnekSelectObj::Undo() {
  if (!View() || !select) return;
  const int32_t p0 = View()->GetCurPageNum();
  // Every gesture ends first: the selection goes, and its frame with it.
  if (selectRect && selectRect->state != SELRECT_IDLE) {
    // Set before the rebuild, which would otherwise keep the frame of the interrupted gesture; the
    // pointer is released with it.
    selectRect->state = SELRECT_IDLE;
    View()->EndMouseTracking();
  }
  nudgeDirection = NUDGE_NONE;
  RebuildSelectRect();
  zpSelectClear(select);
  hasSelection = 0;
  selectRect.reset();
  ZPUndoInfo* info = nullptr;
  {
    wxBusyCursor busy;
    info = zpSelectUndoForView(select);
  }
  if (!info) {
    const int code = dvkErrorGetCode();
    // A stack underflow means that there was nothing to undo, and it passes without a message.
    if (code != 0 && code != DVK_ERR_STACK_UNDERFLOW) {
      const wxString text = LoadString(kStringUndoFailed);
      ShowMessageUtf8(text.utf8_str(), false, true);
    }
    dvkErrorClear();
    RebuildSelectRect();
    return;
  }
  // Suspended while the view follows the step, until the matching call with 0 below. A return
  // added in between would have to resume the undo and free info as well.
  zpSelectUndoSuspend(select, 1);
  // Pages and their rotation are brought up to date first, because the mode change, the page
  // change and the redraw below use them.
  View()->FollowUndonePageMap(info);
  View()->SyncPageRotation(info->pages, info->pageCount, info->pagesChanged != 0);
  if (UndoAnnotationLayerStep(View(), info) != 0) ShowLastError();
  const int mode = View()->GetMouseMode();
  if (info->tool > 0 && info->tool != mode) View()->SelectMouseMode(info->tool, true);
  // A link step undone comes back to the Link text tool with the step's chain chosen.
  if (info->tool == MOUSE_MODE_LINK_TEXT)
    View()->GetTextLinkTool()->TakeUndoneChain(info->textSelected ? info->textSelection.line : nullptr);
  if (info->page >= 0 && info->page != p0) View()->GoToPage(info->page, 1);
  if (info->redrawAll || info->pagesChanged) {
    // After a change to the pages the old layout no longer fits, so it is computed anew before the
    // redraw, and the current page record is taken again.
    View()->FreePageLayout();
    View()->CalcPageLayout();
    View()->RedrawEditedPages();
    View()->SetCurPage(View()->GetCurPageNum());
    // A placed signature the step turned back keeps that placement (EditDone does it otherwise).
    if (ViewHost* host = ViewHost::Get()) host->SaveSignaturePlacement(select);
  } else {
    const int32_t onPage = info->page >= 0 ? info->page : View()->GetCurPageNum();
    // A rectangle the step does not report is none (grown, it would be a patch at the page's corner);
    // a step without either is drawn again whole.
    const ZPRect none{0, 0, 0, 0};
    EditDone(onPage, emptyRect(info->rect) ? none : grown(info->rect, 8), emptyRect(info->rect2) ? none : grown(info->rect2, 8), 2);
  }
  if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
  zpSelectUndoSuspend(select, 0);
  // info is freed only here, as its rectangles, page and text line are read until this point.
  zpUndoInfoFree(info);
  // What the step restored may come back selected; outside the object modes nothing stays so.
  if (View()->GetMouseMode() != MOUSE_MODE_OBJECT && View()->GetMouseMode() != MOUSE_MODE_ROTATE) zpSelectClear(select);
  hasSelection = zpSelectCount(select) != 0;
  // With -1, the rebuild that follows asks the engine for the page.
  SetPage(hasSelection ? zpSelectGetPageNum(select) : -1);
  RebuildSelectRect();
  Refresh();
}

void UnekSelectObj::NoteDragReleased() {
  dragReleasedAt = std::chrono::steady_clock::now();
  // Starts one measurement from the release of a drag to the next drawing; a second release before
  // that drawing restarts the clock but still counts as a drag.
  dragRedrawPending = true;
  timedDrags++;
}

void UnekSelectObj::NoteDrawn() {
  // Only the first drawing after a release is timed; later paints leave the result alone.
  if (!dragRedrawPending) return;
  dragRedrawPending = false;
  lastDragRedrawMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - dragReleasedAt).count();
}

std::string UnekSelectObj::DragRedrawJson() const {
  // Without a drag the whole answer is null; while a redraw is still awaited only ms is null.
  // After three drags with 12.5 ms for the last it is {"drags": 3, "ms": 12.50}.
  if (timedDrags == 0) return "null";
  std::string ms = "null";
  if (!dragRedrawPending) {
    char text[32];
    // to_chars writes a decimal point whatever the locale, as JSON requires. It adds no
    // terminating zero, so the string is cut at end.ptr.
    const auto end = std::to_chars(text, text + sizeof text, lastDragRedrawMs, std::chars_format::fixed, 2);
    ms.assign(text, end.ptr);
  }
  return "{\"drags\": " + std::to_string(timedDrags) + ", \"ms\": " + ms + "}";
}
