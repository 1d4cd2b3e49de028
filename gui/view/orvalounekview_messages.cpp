// The page view's window: its document window (a tab of the main frame), the canvas that shows the
// pages with its own scroll bars, and the canvas's handlers: paint, size, scroll bars, wheel, keys
// and the cursor of the mouse mode. Also the clipboard marker of this program instance.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"

// The scrolling surface of a page view. It keeps no state of its own: every event goes to its view.
class COrvaloUnekCanvas : public wxWindow {
 public:
  COrvaloUnekCanvas(wxWindow* parent, COrvaloUnekView* view)
      : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
        m_pView(view) {
    // Every pixel is painted through the view's buffer: nothing is erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &COrvaloUnekCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &COrvaloUnekCanvas::OnSize, this);
    Bind(wxEVT_SCROLLWIN_TOP, &COrvaloUnekCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &COrvaloUnekCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &COrvaloUnekCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &COrvaloUnekCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &COrvaloUnekCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &COrvaloUnekCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &COrvaloUnekCanvas::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &COrvaloUnekCanvas::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, &COrvaloUnekCanvas::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &COrvaloUnekCanvas::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &COrvaloUnekCanvas::OnKeyUp, this);
    Bind(wxEVT_CHAR, &COrvaloUnekCanvas::OnChar, this);
    // The text editor's caret blinks from the idle processing.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
      if (m_pView) m_pView->BlinkCaret();
      e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      SetFocus();
      e.Skip();
    });
    Bind(wxEVT_SET_CURSOR, [this](wxSetCursorEvent& e) {
      if (m_pView) m_pView->SetModeCursor(m_pView->GetMouseMode());
      e.Skip();
    });
  }
  ~COrvaloUnekCanvas() override {
    if (!m_pView) return;
    m_pView->OnDestroy();
    m_pView->m_pCanvas = nullptr;
  }

  COrvaloUnekView* m_pView;

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (m_pView) m_pView->OnDraw(&dc);
  }
  void OnSize(wxSizeEvent& e) {
    if (m_pView) m_pView->OnCanvasSize();
    e.Skip();
  }
  void OnScroll(wxScrollWinEvent& e) {
    if (m_pView) m_pView->OnCanvasScroll(e.GetOrientation(), int(e.GetEventType()), e.GetPosition());
  }
  void OnWheel(wxMouseEvent& e) {
    // Horizontal wheels are left to the frame.
    if (!m_pView || e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
      e.Skip();
      return;
    }
    m_pView->OnMouseWheel(e.GetWheelRotation(), e.GetWheelDelta(), e.GetLinesPerAction(), e.ControlDown(),
                          ViewPoint{e.GetX(), e.GetY()});
  }
  void OnKeyDown(wxKeyEvent& e) {
    // Keys with Ctrl or Alt are the frame's accelerators; Ctrl's own press is the view's, and so
    // are Shift's and the keys held with it (the object tool's Shift+arrow nudges).
    const bool plain = !e.HasModifiers() || e.GetKeyCode() == WXK_CONTROL;
    if (m_pView) m_pView->SetKeyEventShift(e.ShiftDown());
    if (!m_pView || !plain || !m_pView->OnKeyDown(e.GetKeyCode())) e.Skip();
  }
  void OnKeyUp(wxKeyEvent& e) {
    if (!m_pView) return e.Skip();
    if (e.AltDown() && e.GetKeyCode() != WXK_ALT) {
      m_pView->OnSysKeyUp(e.GetKeyCode());
      e.Skip();
    } else if (!m_pView->OnKeyUp(e.GetKeyCode())) {
      e.Skip();
    }
  }
  void OnChar(wxKeyEvent& e) {
    if (!m_pView || !m_pView->OnChar(int(e.GetUnicodeKey() != WXK_NONE ? e.GetUnicodeKey() : e.GetKeyCode())))
      e.Skip();
  }
};

namespace {

wxCursor cursorFor(int id) {
  // The handle, rotation and closing cursors of the object and drawing tools.
  if (IsToolCursorId(id)) return ToolCursorImage(id);
  // The roles are fixed; the images are the system's stock cursors that come closest.
  switch (id) {
    case CURSOR_OPEN_HAND:
    case CURSOR_CLOSED_HAND:
    case CURSOR_POINTING: return wxCursor(wxCURSOR_HAND);
    case CURSOR_AREA_CREATE:
    case CURSOR_CROP: return wxCursor(wxCURSOR_CROSS);
    case CURSOR_ZOOM_LIMIT: return wxCursor(wxCURSOR_NO_ENTRY);
    case CURSOR_AREA_MOVE: return wxCursor(wxCURSOR_SIZING);
    case CURSOR_ARTICLE:
    case CURSOR_LINK_TEXT: return wxCursor(wxCURSOR_BULLSEYE);
    case CURSOR_TEXT_EDIT:
    case CURSOR_TEXT_PLUS: return wxCursor(wxCURSOR_IBEAM);
    case CURSOR_ZOOM_IN:
    case CURSOR_ZOOM_OUT: return wxCursor(wxCURSOR_MAGNIFIER);
    case CURSOR_PEN:
    case CURSOR_PENCIL: return wxCursor(wxCURSOR_PENCIL);
    case CURSOR_PIPETTE: return wxCursor(wxCURSOR_PAINT_BRUSH);
    case CURSOR_ANNOT_TOOL:
    case CURSOR_SHAPE_TOOL: return wxCursor(wxCURSOR_CROSS);
    default: return wxCursor(wxCURSOR_ARROW);
  }
}

}  // namespace

// ---- The window -----------------------------------------------------------------------------------

bool COrvaloUnekView::OnCreate(wxDocument* doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  ViewHost* frame = ViewHost::Get();
  if (!frame) return false;
  wxString title = doc ? doc->GetUserReadableName() : wxString();
  wxWindow* window = frame->NewDocumentWindow(this, title);
  if (!window) return false;
  m_pChildFrame = window;
  SetFrame(window);
  auto* canvas = new COrvaloUnekCanvas(window, this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(canvas, 1, wxEXPAND);
  window->SetSizer(sizer);
  window->Layout();
  m_pCanvas = canvas;
  BindMouseInput(canvas);
  // The field-tip window comes with the mouse input of the view.
  SetModeCursor(m_nMouseMode);
  SyncWindowState();
  canvas->SetFocus();
  Activate(true);
  return true;
}

void COrvaloUnekView::DetachCanvas() {
  if (auto* canvas = dynamic_cast<COrvaloUnekCanvas*>(m_pCanvas)) canvas->m_pView = nullptr;
  // The canvas's mouse handlers reach this view: a capture it still held would be reported lost
  // to a view that is gone.
  if (m_pCanvas && m_pCanvas->HasCapture()) m_pCanvas->ReleaseMouse();
  m_pCanvas = nullptr;
}

// What the layout reads from the window: client size, DPI and the vertical scroll bar.
void COrvaloUnekView::SyncWindowState() {
  ViewWindowState state = m_pLayout->GetWindow();
  if (m_pCanvas) {
    const wxSize client = m_pCanvas->GetClientSize();
    state.clientWidth = std::max(client.x, 0);
    state.clientHeight = std::max(client.y, 0);
    const wxSize dpi = m_pCanvas->GetDPI();
    state.dpiX = dpi.x > 0 ? dpi.x : 96;
    state.dpiY = dpi.y > 0 ? dpi.y : 96;
    // A bar that shows either takes its width from the client area already (the window has no
    // border) or floats over the pages: either way the fit modes leave no room for it. The
    // toolkit's HasScrollbar answers false for a bar that shows.
    const bool taken = m_pCanvas->GetSize().x > client.x;
    const bool needed = m_pCanvas->GetScrollThumb(wxVERTICAL) > 0 &&
                        m_pCanvas->GetScrollRange(wxVERTICAL) > m_pCanvas->GetScrollThumb(wxVERTICAL);
    state.vScrollBarShown = taken || needed;
    state.vScrollBarWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_pCanvas);
    if (state.vScrollBarWidth < 0) state.vScrollBarWidth = 0;
  }
  m_pLayout->SetWindow(state);
}

// The window's scroll bars show the layout's sizes and position; the page area is painted again.
void COrvaloUnekView::ApplyScroll() {
  if (!m_pCanvas) return;
  // A note or field being dragged: its frame comes off for the scroll; the paint shows it again.
  HideAnnotDragFeedback();
  if (SyncScrollSizes(VIEW_MAP_TEXT, m_pLayout->GetTotalScrollSize()) != 0) return;
  m_bFullyDrawn = false;  // until the next paint shows what is there now
  m_pCanvas->Refresh(false);
  FollowScrollPosition();
}

// ---- Comparison view companions ------------------------------------------------------------------

int COrvaloUnekView::SyncScrollSizes(int mapMode, const ViewPoint& total) {
  if (mapMode != VIEW_MAP_TEXT) return dvkErrorNotInVersion("COrvaloUnekView::SyncScrollSizes (mapping modes other than pixels)");
  // A comparison view beside this one has no sizes of its own: it draws where this view's layout
  // places the pages. The layout keeps no record for the old sizes that would need freeing: its
  // page rectangles are what the sizes come from.
  if (!m_pCanvas) return 0;
  const ViewWindowState& w = m_pLayout->GetWindow();
  // The size change the bars cause must not lay the pages out again.
  ++m_nSizeDepth;
  if (total.y > w.clientHeight) m_pCanvas->SetScrollbar(wxVERTICAL, w.scrollY, w.clientHeight, total.y);
  else m_pCanvas->SetScrollbar(wxVERTICAL, 0, 0, 0);
  if (total.x > w.clientWidth) m_pCanvas->SetScrollbar(wxHORIZONTAL, w.scrollX, w.clientWidth, total.x);
  else m_pCanvas->SetScrollbar(wxHORIZONTAL, 0, 0, 0);
  --m_nSizeDepth;
  return 0;
}

void COrvaloUnekView::InvalidateComparisonView() {
  if (wxWindow* comparison = FindComparisonView()) comparison->Refresh(false);
}

wxWindow* COrvaloUnekView::FindComparisonView() const {
  // The comparison view is a child of the same document window, known by its window name.
  return m_pChildFrame ? m_pChildFrame->FindWindow("ComparisonView") : nullptr;
}

void COrvaloUnekView::OnCanvasSize() {
  if (!m_pCanvas || m_nSizeDepth > 0) return;
  CViewPresetBracket preset(this);
  ++m_nSizeDepth;
  COrvaloUnekViewLayout& layout = *m_pLayout;
  // The place: the page point of the current page at the client's top edge (across, where the
  // page meets the client's middle). Rows of pages flow anew for the new width; without the anchor
  // the same scroll position would show another page.
  const int32_t page = GetCurPageNum();
  const ViewRect visible = layout.GetVisibleArea();
  const ViewRect rect = page >= 0 ? layout.GetPageRect(page) : ViewRect{0, 0, 0, 0};
  const bool anchored = page >= 0 && rect.Width() > 0 && rect.top < visible.bottom && visible.top < rect.bottom;
  const ViewPoint anchor{std::clamp((visible.left + visible.right) / 2, rect.left, std::max(rect.left, rect.right - 1)), visible.top};
  ZPPoint point{0, 0};
  const bool hasPoint = anchored && layout.ScreenToPagePointOn(page, anchor, &point) == 0;
  SyncWindowState();
  if (page >= 0) {
    layout.CalcPageLayout();
    if (!layout.IsZoomInProgress()) {
      // The zoom mode is kept: the fit modes fit the new size.
      const int mode = layout.GetZoomMode();
      if (mode != ZOOM_FREE) layout.ApplyZoomMode(layout.GetZoomFactor(), mode);
      layout.CalcPageLayout();
      if (hasPoint) {
        const ViewPoint v = layout.PageToScreenPoint(page, point);
        layout.ScrollToPosition(ViewPoint{v.x - (anchor.x - visible.left), v.y});
      }
      m_bSizePending = false;
    } else if (auto* canvas = dynamic_cast<COrvaloUnekCanvas*>(m_pCanvas); canvas && !m_bSizePending) {
      // A size met while a zoom is applied is handled once the zoom is done: one re-post at a time,
      // through the canvas, which forgets the view if the view goes first.
      m_bSizePending = true;
      canvas->CallAfter([canvas] {
        if (canvas->m_pView) canvas->m_pView->OnCanvasSize();
      });
    }
  }
  --m_nSizeDepth;
  ApplyScroll();
}

void COrvaloUnekView::OnCanvasScroll(int orientation, int kind, int position) {
  CViewPresetBracket preset(this);
  const bool vertical = orientation == wxVERTICAL;
  ViewPoint at = m_pLayout->GetDeviceScrollPosition();
  int32_t& value = vertical ? at.y : at.x;
  const ViewPoint line = m_pLayout->GetScrollLineSize(), page = m_pLayout->GetScrollPageSize();
  const ViewPoint total = m_pLayout->GetTotalScrollSize();
  const int32_t step = std::max(vertical ? line.y : line.x, 1), jump = std::max(vertical ? page.y : page.x, 1);
  if (kind == wxEVT_SCROLLWIN_TOP) value = 0;
  else if (kind == wxEVT_SCROLLWIN_BOTTOM) value = vertical ? total.y : total.x;
  else if (kind == wxEVT_SCROLLWIN_LINEUP) value -= step;
  else if (kind == wxEVT_SCROLLWIN_LINEDOWN) value += step;
  else if (kind == wxEVT_SCROLLWIN_PAGEUP) value -= jump;
  else if (kind == wxEVT_SCROLLWIN_PAGEDOWN) value += jump;
  else value = position;  // thumb track and release
  ScrollToPosition(at);
  // A tool dragging a band or a shape keeps its moving corner at the edge the view scrolled to.
  if (!m_bButtonDown) return;
  const int edge = vertical ? (kind == wxEVT_SCROLLWIN_LINEUP ? 2 : 3) : (kind == wxEVT_SCROLLWIN_LINEUP ? 0 : 1);
  if (m_nMouseMode == MOUSE_MODE_CROP) CropToolOnScroll(edge);
  else if (IsDrawToolMode(m_nMouseMode)) DrawToolsOnScroll(edge);
  else if (m_nMouseMode == MOUSE_MODE_OBJECT || m_nMouseMode == MOUSE_MODE_ROTATE) ObjectToolOnScroll(edge);
}

void COrvaloUnekView::SetModeCursor(int mode) {
  const int id = ModeCursorId(mode);
  m_nShownCursor = id;
  if (m_pCanvas) m_pCanvas->SetCursor(cursorFor(id));
}

// ---- The clipboard marker -------------------------------------------------------------------------

namespace {

// The private format: eight bytes, the first four the process id of the instance that copied.
const char* const kMarkerFormat = "DravikPallexPrivate";

std::string markerBytes() {
  std::string bytes(8, '\0');
  const uint32_t id = uint32_t(getpid());
  std::memcpy(bytes.data(), &id, sizeof id);
  return bytes;
}

}  // namespace

void MarkClipboardAsOwn() {
  if (!wxTheClipboard || !wxTheClipboard->Open()) return;
  auto* marker = new wxCustomDataObject(wxDataFormat(kMarkerFormat));
  const std::string bytes = markerBytes();
  marker->SetData(bytes.size(), bytes.data());
  wxTheClipboard->AddData(marker);
  wxTheClipboard->Close();
}

wxCustomDataObject* NewClipboardOwnMarker() {
  auto* marker = new wxCustomDataObject(wxDataFormat(kMarkerFormat));
  const std::string bytes = markerBytes();
  marker->SetData(bytes.size(), bytes.data());
  return marker;
}

bool IsClipboardOwn() {
  if (!wxTheClipboard || !wxTheClipboard->Open()) return true;
  bool own = false;
  const wxDataFormat format(kMarkerFormat);
  if (wxTheClipboard->IsSupported(format)) {
    wxCustomDataObject marker(format);
    if (wxTheClipboard->GetData(marker) && marker.GetSize() >= 4)
      own = std::memcmp(marker.GetData(), markerBytes().data(), 4) == 0;
  }
  wxTheClipboard->Close();
  return own;
}
