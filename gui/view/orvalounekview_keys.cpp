// The page view's keyboard, wheel and automatic scrolling: keys pressed and released on the
// canvas, characters and the numbers typed on the keypad with Alt, the wheel (scrolling, turning
// pages, zooming with Ctrl), the keys that stop the drawing of pages, and the scrolling of drags
// near the edges (the tracking timers and the rubber bands' automatic scrolling).
#include "gui/view/orvalounekview_keys.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <wx/defs.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "gui/annots/annotmaster.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvaloarticlerect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekrect.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textlinktool.h"
#include "gui/view/pagerenderthread.h"
#include "gui/view/texteditor.h"
#include "runtime/diag.h"

namespace {

constexpr int kWheelMaxUnits = kWheelNotch * kWheelMaxNotches;
constexpr int kLargestCodePoint = 0x10FFFF;
constexpr int kTrackingPeriodMs = 50;
// The timer ids of the tracking timers: 1 scrolls vertically, 2 horizontally.
constexpr int kTrackVertical = 1, kTrackHorizontal = 2;

}  // namespace

int WheelUnits(int rotation, int delta) {
  if (delta <= 0) delta = kWheelNotch;
  const int64_t units = int64_t{rotation} * kWheelNotch / delta;
  return int(std::clamp<int64_t>(units, -kWheelMaxUnits, kWheelMaxUnits));
}

int WheelStep(int lines) { return 30 * std::clamp(lines, 1, 100); }

int WheelAccumulate(int accumulator, int units) {
  const int64_t sum = (accumulator < 0) != (units < 0) ? units : int64_t{accumulator} + units;
  return int(std::clamp<int64_t>(sum, -kWheelMaxUnits, kWheelMaxUnits));
}

double WheelZoomFactor(double factor, int* accumulator, int step) {
  if (step <= 0) return factor;
  // The accumulator is bounded, so this takes at most a few hundred steps.
  while (std::abs(*accumulator) >= step) {
    if (*accumulator < 0) {
      *accumulator += step;
      factor *= 0.9;
    } else {
      *accumulator -= step;
      factor *= 1.1;
    }
  }
  return std::clamp(factor, kOrvaloMinZoom, kOrvaloMaxZoom);
}

int KeypadCodeAfterDigit(int code, int digit) {
  if (digit < 0 || digit > 9) return 0;
  const int64_t next = int64_t{std::max(code, 0)} * 10 + digit;
  return next > kLargestCodePoint ? 0 : int(next);
}

int TrackingScrollDirection(int tick, int pointer, int low, int high) {
  int direction = 0;
  int64_t beyond = 0;
  if (pointer < int64_t{low} + 10) {
    direction = -1;
    beyond = int64_t{low} - pointer + 10;
  } else if (pointer > int64_t{high} - 10) {
    direction = 1;
    beyond = int64_t{pointer} - high + 10;
  } else {
    return 0;
  }
  const int64_t period = std::max<int64_t>(6 - beyond / 20, 1);
  return tick % period == 0 ? direction : 0;
}

ViewPoint DragAutoScrollOffset(const ViewPoint& p, const ViewRect& r) {
  const bool left = int64_t{p.x} - r.left < 20, right = int64_t{r.right} - p.x < 20;
  const bool top = int64_t{p.y} - r.top < 20, bottom = int64_t{r.bottom} - p.y < 20;
  return ViewPoint{left == right ? 0 : left ? -35 : 35, top == bottom ? 0 : top ? -35 : 35};
}

// ---- Keys -----------------------------------------------------------------------------------------

bool COrvaloUnekView::IsRenderCancelKey(int key) const {
  if (key == WXK_ESCAPE) return true;
  if (IsTextBlockEdited() || ObjectToolHasSelection()) return false;
  const int32_t page = GetCurPageNum();
  if (key == WXK_LEFT) return page != 0;
  if (key == WXK_RIGHT) return page != m_pLayout->GetPageCount() - 1;
  return false;
}

bool COrvaloUnekView::OnKeyDown(int key) {
  CViewPresetBracket preset(this);
  // The pages are drawn off this thread: the key stops the drawing under way at once, and the
  // paint after the key's move asks for the pages again.
  if (m_pRenderer && IsRenderCancelKey(key)) m_pRenderer->Cancel(this);
  if (key == WXK_CONTROL) {
    SetZoomOutKey(true);
    return false;
  }
  // The text editor takes the keys while it edits (those it leaves are the view's); the
  // object-selection and crop tools theirs; the article tool deletes its beads.
  if (IsTextEditActive() && m_pTextEditor) {
    const int vk = TEVirtualKey(key);
    if (vk != 0 && m_pTextEditor->OnKeyDown(vk) != 0) return true;
    if (m_pTextEditor->Cursor().CaretLine()) return false;
  }
  if (CropToolKeyDown(key)) return true;
  if (ObjectToolKeyDown(key)) return true;
  if (m_nMouseMode == MOUSE_MODE_LINK_TEXT && m_pLinkTool && m_pLinkTool->OnKeyDown(key)) return true;
  if (m_nMouseMode == MOUSE_MODE_ARTICLE && key == WXK_DELETE) {
    DeleteArticleBead();
    return true;
  }
  // The annotation layer's selected note or widget: the arrows nudge it (ten units with Shift),
  // Delete deletes it.
  if (CAnnotMaster* layer = GetAnnotMaster(); layer && layer->HasSelection()) {
    if ((key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN) &&
        layer->OnKeyArrow(key, KeyEventShift()))
      return true;
    if (key == WXK_DELETE && layer->OnKeyDelete(m_nMouseMode)) return true;
  }
  switch (key) {
    case WXK_HOME:
      return GoToPage(0, 1);
    case WXK_END:
      return GoToPage(m_pLayout->GetPageCount() - 1, 1);
    case WXK_UP:
      ScrollByCommand(SCROLL_LINE_UP, 1);
      return true;
    case WXK_DOWN:
      ScrollByCommand(SCROLL_LINE_DOWN, 1);
      return true;
    case WXK_LEFT:
    case WXK_RIGHT: {
      ViewPoint at = m_pLayout->GetDeviceScrollPosition();
      const int32_t step = std::max(m_pLayout->GetScrollLineSize().x, 1);
      at.x += key == WXK_LEFT ? -step : step;
      ScrollToPosition(at);
      return true;
    }
    default:
      // Page Up and Page Down reach the frame's accelerators (its page-scroll commands).
      return false;
  }
}

bool COrvaloUnekView::OnKeyUp(int key) {
  CViewPresetBracket preset(this);
  // The zoom-out flag follows Ctrl in every mode, so that the Zoom tool never starts inverted.
  if (key == WXK_CONTROL) {
    SetZoomOutKey(false);
    return false;
  }
  if (IsTextEditActive()) {
    const int vk = TEVirtualKey(key);
    if (m_pTextEditor && vk != 0 && m_pTextEditor->OnKeyUp(vk) != 0) return true;
    if (m_pTextEditor && m_pTextEditor->Cursor().CaretLine()) return false;
  }
  if (ObjectToolKeyUp(key)) return true;
  // The object-selection tool keeps every release but Esc for itself.
  if (IsObjectMode(m_nMouseMode) && key != WXK_ESCAPE) return true;
  if (CropToolKeyUp(key)) return true;
  CArticleRect& article = *m_pArticleRect;
  if (key == WXK_DELETE || key == WXK_BACK) {
    const bool areaTool = (m_nMouseMode >= MOUSE_MODE_TABLE_BOX && m_nMouseMode <= MOUSE_MODE_SNAPSHOT) ||
                          m_nMouseMode == MOUSE_MODE_LINK_TEXT;
    if (areaTool && m_pAnnotRect->HasObject()) {
      // The frame goes with the item, which leaves its page and the document's list.
      DVKAnnot* item = m_pAnnotRect->GetAnnot();
      m_pAnnotRect->Detach();
      if (DeleteLinkItem(item) != 0) ShowLastError();
      RefreshLinks();
      RedrawAll();
    }
    if (m_nMouseMode == MOUSE_MODE_ARTICLE && article.HasObject() && article.DeleteBeads() == 0) {
      RedrawAll();
      if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag();
    }
  } else if (key == WXK_ESCAPE) {
    if (m_nMouseMode == MOUSE_MODE_ARTICLE && article.HasObject() && article.IsContinuing()) {
      // The continuation of the thread is abandoned.
      RedrawAll();
      article.SetBead(nullptr);
      SetModeCursor(m_nMouseMode);
    } else if (m_nMouseMode == MOUSE_MODE_PEN && HasPenTool()) {
      FinishPenTool();
    } else {
      AppPrefs* prefs = GetAppPrefs();
      SelectMouseMode(DefaultToolMode(prefs ? prefs->defaultTool : 0), true);
    }
  }
  return false;
}

void COrvaloUnekView::OnSysKeyUp(int key) {
  // Alt's own release ends the number, which the character that follows consumes.
  if (key == WXK_ALT) return;
  if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) m_nKeypadCode = KeypadCodeAfterDigit(m_nKeypadCode, key - WXK_NUMPAD0);
  else m_nKeypadCode = 0;
}

bool COrvaloUnekView::OnChar(int ch) {
  CViewPresetBracket preset(this);
  // A number typed on the keypad with Alt stands for the character the system would give.
  if (m_nKeypadCode > 0 && m_nKeypadCode <= kLargestCodePoint) ch = m_nKeypadCode;
  m_nKeypadCode = 0;
  if (!IsTextEditActive() || !m_pTextEditor || ch <= 0) return false;
  // Test runs time each key to the paint that shows it.
  const auto start = std::chrono::steady_clock::now();
  const bool consumed = m_pTextEditor->OnChar(uint32_t(ch)) != 0;
  if (m_drawnHook && consumed) m_pTextEditor->KeystrokeTimes().KeyCame(start);
  return consumed;
}

void COrvaloUnekView::EditThreadProperties() {
  CViewPresetBracket preset(this);
  if (!m_pArticleRect->HasObject() || m_pArticleRect->ThreadProperties() != 0) return;
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag();
}

void COrvaloUnekView::DeleteArticleBead() {
  CViewPresetBracket preset(this);
  if (!m_pArticleRect->HasObject() || m_pArticleRect->DeleteBeads() != 0) return;
  RedrawAll();
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag();
}

// ---- Wheel ----------------------------------------------------------------------------------------

int COrvaloUnekView::OnMouseWheel(int rotation, int delta, int lines, bool ctrl, const ViewPoint& pointer) {
  CViewPresetBracket preset(this);
  m_nWheelAccumulator = WheelAccumulate(m_nWheelAccumulator, WheelUnits(rotation, delta));
  const int a = m_nWheelAccumulator;
  const int step = WheelStep(lines);
  if (m_pLayout->GetWholePage() && !ctrl) {
    // A fine-grained wheel's parts of a notch wait for a line's worth before a page turns.
    if (std::abs(a) < step) return 1;
    const int32_t page = GetCurPageNum();
    GoToPage(a < 0 ? page + 1 : page - 1, 1);
    m_nWheelAccumulator = 0;
    return 1;
  }
  const int n = std::abs(a) / step;
  if (ctrl || n == 0) {
    // Without Ctrl the rest is less than a step: it waits for the next turn.
    const double before = m_pLayout->GetZoomFactor();
    const double factor = WheelZoomFactor(before, &m_nWheelAccumulator, step);
    if (factor != before && Pdf()) ZoomAboutClientPoint(factor, pointer);
    return 1;
  }
  if (a < 0) {
    ScrollByCommand(SCROLL_LINE_DOWN, n);
    m_nWheelAccumulator += n * step;
  } else {
    ScrollByCommand(SCROLL_LINE_UP, n);
    m_nWheelAccumulator -= n * step;
  }
  return 1;
}

void COrvaloUnekView::ZoomAboutClientPoint(double factor, const ViewPoint& client) {
  SyncWindowState();
  COrvaloUnekViewLayout& layout = *m_pLayout;
  // The page point under the pointer is put back under it (the layout brings it to the centre).
  const ViewPoint anchor = layout.ClientToView(client);
  ZPPoint point{0, 0};
  const int32_t page = layout.ScreenToPagePoint(anchor, &point);
  layout.SetZoom(factor, ZOOM_FREE, page >= 0 ? &anchor : nullptr);
  if (page >= 0) {
    const ViewPoint v = layout.PageToScreenPoint(page, point);
    layout.ScrollToPosition(ViewPoint{v.x - client.x, v.y - client.y});
  }
  ApplyScroll();
  RedrawAll();
  if (m_nMouseMode == MOUSE_MODE_ZOOM) SetModeCursor(m_nMouseMode);
}

// ---- Scrolling of drags ---------------------------------------------------------------------------

void COrvaloUnekView::StartTrackingTimers() {
  for (int i = 0; i < 2; i++) {
    if (!m_pTrackTimers[i]) {
      m_pTrackTimers[i] = std::make_unique<wxTimer>();
      const int id = i == 0 ? kTrackVertical : kTrackHorizontal;
      m_pTrackTimers[i]->Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) { OnTrackingTimer(id); });
    }
    m_nTrackTicks[i] = 0;
    m_pTrackTimers[i]->Start(kTrackingPeriodMs);
  }
}

void COrvaloUnekView::StopTrackingTimers() {
  for (auto& timer : m_pTrackTimers)
    if (timer) timer->Stop();
}

void COrvaloUnekView::OnTrackingTimer(int id) {
  if ((id != kTrackVertical && id != kTrackHorizontal) || !m_pCanvas) return;
  const bool vertical = id == kTrackVertical;
  int& ticks = m_nTrackTicks[vertical ? 0 : 1];
  ticks = ticks == INT32_MAX ? 0 : ticks + 1;
  const wxPoint pointer = wxGetMousePosition();
  const wxPoint origin = m_pCanvas->ClientToScreen(wxPoint(0, 0));
  const wxSize client = m_pCanvas->GetClientSize();
  const int direction = vertical ? TrackingScrollDirection(ticks, pointer.y, origin.y, origin.y + client.y)
                                 : TrackingScrollDirection(ticks, pointer.x, origin.x, origin.x + client.x);
  if (direction == 0) return;
  OnCanvasScroll(vertical ? wxVERTICAL : wxHORIZONTAL,
                 int(direction < 0 ? wxEVT_SCROLLWIN_LINEUP : wxEVT_SCROLLWIN_LINEDOWN), 0);
}

ViewPoint COrvaloUnekView::DragAutoScroll(const ViewPoint& client, COrvaloRect* rect) {
  // The pace belongs to the view: only one drag runs at a time, so a stamp per view paces it as
  // one stamp for the process would.
  using Clock = std::chrono::steady_clock;
  Clock::time_point& last = m_lastDragAutoScroll;
  const Clock::time_point now = Clock::now();
  if (last != Clock::time_point{} && now - last < std::chrono::milliseconds(100)) return ViewPoint{0, 0};
  if (!m_pCanvas) return ViewPoint{0, 0};
  const wxSize size = m_pCanvas->GetClientSize();
  const ViewPoint offset = DragAutoScrollOffset(client, ViewRect{0, 0, size.x, size.y});
  if (offset.x == 0 && offset.y == 0) return offset;
  last = now;
  if (!rect) return offset;
  rect->EraseFrame();
  return OnScrollBy(offset.x, offset.y, true) ? offset : ViewPoint{0, 0};
}
