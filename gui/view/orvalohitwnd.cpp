// The link hit windows of the page view.
#include "gui/view/orvalohitwnd.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>

#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"

namespace {

// The status texts are composed in a buffer of 512 bytes; a web address is shown cut to 127.
constexpr size_t kStatusMax = 511;
constexpr size_t kWebsiteMax = 127;
constexpr unsigned kStatusReady = 57345;
constexpr float kSmallestZoom = 0.0001f;

bool EndsWithPdf(const std::string& text) {
  return text.size() >= 4 && strcasecmp(text.c_str() + text.size() - 4, ".pdf") == 0;
}

// Cut to at most max bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end--;
  return text.substr(0, end);
}

void ShowStatus(const wxString& text) {
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(text);
}

}  // namespace

int HitLinkKindOfAction(const char* actionType) {
  if (!actionType) return HIT_LINK_NONE;
  if (strcmp(actionType, "GoTo") == 0) return HIT_LINK_GOTO;
  if (strcmp(actionType, "GoToR") == 0) return HIT_LINK_GOTOR;
  if (strcmp(actionType, "URI") == 0) return HIT_LINK_URI;
  if (strcmp(actionType, "Launch") == 0) return HIT_LINK_LAUNCH;
  return HIT_LINK_NONE;
}

std::string HitLinkStatusText(int kind, int32_t page, const std::string& target) {
  std::string text;
  switch (kind) {
    case HIT_LINK_GOTO:
      // 0xFFFF is a window's "no page".
      if (page >= 0 && page < 0xFFFF) text = "Jump to page " + std::to_string(page + 1);
      break;
    case HIT_LINK_GOTOR:
    case HIT_LINK_LAUNCH:
      if (target.empty()) break;
      if (EndsWithPdf(target)) {
        struct stat st;
        text = (stat(target.c_str(), &st) == 0 ? "Open file " : "Cannot find the file ") + target;
      } else {
        text = "Open link " + target;
      }
      break;
    case HIT_LINK_URI:
      if (!target.empty()) text = "Open website " + CutUtf8(target, kWebsiteMax);
      break;
    default:
      break;
  }
  return CutUtf8(text, kStatusMax);
}

COrvaloHitWnd::COrvaloHitWnd(int32_t page, COrvaloHitWnd* previous, COrvaloUnekView* view)
    : m_nPage(page), m_pView(view) {
  m_dest.destKind = HIT_LINK_NONE;
  m_dest.fitKind = 1;
  m_dest.page = 0xFFFF;
  if (previous) previous->SetNext(this);
}

COrvaloHitWnd::~COrvaloHitWnd() {
  if (HasCapture()) ReleaseMouse();
  if (m_pView) m_pView->UnlinkHitWindow(this);
}

bool COrvaloHitWnd::CreateHitWindow(int x, int y, int width, int height, wxWindow* parent) {
  if (!parent) return false;
  // The page under the window stays visible: the window paints no background of its own.
  SetBackgroundStyle(wxBG_STYLE_TRANSPARENT);
  Hide();  // hidden until the view shows it
  if (!Create(parent, wxID_ANY, wxPoint(x, y), wxSize(std::max(width, 1), std::max(height, 1)),
              wxBORDER_NONE | wxTRANSPARENT_WINDOW, "COrvaloHitWnd"))
    return false;
  Bind(wxEVT_LEFT_DOWN, &COrvaloHitWnd::OnLButtonDown, this);
  Bind(wxEVT_LEFT_UP, &COrvaloHitWnd::OnLButtonUp, this);
  Bind(wxEVT_LEFT_DCLICK, &COrvaloHitWnd::OnLButtonDblClk, this);
  Bind(wxEVT_MOTION, &COrvaloHitWnd::OnMouseMove, this);
  Bind(wxEVT_SET_CURSOR, &COrvaloHitWnd::OnSetCursor, this);
  Bind(wxEVT_PAINT, &COrvaloHitWnd::OnPaint, this);
  Bind(wxEVT_MOUSEWHEEL, &COrvaloHitWnd::OnMouseWheel, this);
  // A capture taken away (another window grabbed the pointer) ends the press.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    if (!m_bPressed) return;
    m_bPressed = 0;
    Refresh(false);
  });
  return true;
}

int COrvaloHitWnd::SetLink(const ZPViewDest* dest, const HitLinkSource* source) {
  if (dest) {
    m_dest = *dest;
    m_dest.name[sizeof m_dest.name - 1] = '\0';
    m_dest.zoom = dest->fitKind == 2 && dest->zoom > kSmallestZoom ? dest->zoom : 0.0f;
  }
  if (source) m_source = *source;
  if (!dest) m_dest.destKind = m_source.kind;
  return 1;
}

void COrvaloHitWnd::SetDocument(COrvaloUnekDoc* doc) {
  m_pDocument = doc;
  m_pEditorDoc = doc ? doc->GetEditorDoc() : nullptr;
}

int COrvaloHitWnd::ViewMouseMode() const { return m_pView ? m_pView->GetMouseMode() : MOUSE_MODE_HAND; }

void COrvaloHitWnd::ForwardToView(wxMouseEvent& event) {
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!canvas) return;
  wxMouseEvent forwarded(event);
  const wxPoint at = canvas->ScreenToClient(ClientToScreen(event.GetPosition()));
  forwarded.SetPosition(at);
  forwarded.SetEventObject(canvas);
  forwarded.SetId(canvas->GetId());
  canvas->GetEventHandler()->ProcessEvent(forwarded);
}

void COrvaloHitWnd::OnLButtonDown(wxMouseEvent& event) {
  if (ViewMouseMode() != MOUSE_MODE_HAND) {
    ForwardToView(event);
    return;
  }
  // A click on a link gives the page the keyboard, as a click on the page does.
  if (wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr) canvas->SetFocus();
  if (!HasCapture()) CaptureMouse();
  if (!m_bPressed) {
    m_bPressed = 1;
    Refresh(false);
  }
}

void COrvaloHitWnd::OnLButtonUp(wxMouseEvent& event) {
  if (ViewMouseMode() != MOUSE_MODE_HAND) {
    if (HasCapture()) ReleaseMouse();
    ForwardToView(event);
    return;
  }
  const bool wasPressed = m_bPressed != 0;
  if (m_bPressed) {
    m_bPressed = 0;
    Refresh(false);
  }
  if (HasCapture()) ReleaseMouse();
  // A press that left the window and was released outside it follows nothing.
  if (!wasPressed || !m_pDocument || !GetClientRect().Contains(event.GetPosition())) return;
  FollowLink();
}

void COrvaloHitWnd::FollowLink() {
  // The link's dictionaries belong to the editor document the window was made for.
  if (!m_pDocument->IsLoaded() || m_pDocument->GetEditorDoc() != m_pEditorDoc) return;
  DocLinkTarget link;
  link.action = m_source.action ? m_source.action : m_source.annot;
  link.target = m_source.target;
  // Following may close or replace the document, and with it this window: nothing of the window
  // is used afterwards.
  const ZPViewDest dest = m_dest;
  COrvaloUnekDoc* doc = m_pDocument;
  doc->GoToDestination(&dest, &link, true);
}

void COrvaloHitWnd::OnLButtonDblClk(wxMouseEvent& event) {
  // The toolkit sends the second click's press before its double click: that press follows
  // nothing, so a double click follows the link once.
  if (m_bPressed) {
    m_bPressed = 0;
    Refresh(false);
  }
  ForwardToView(event);
}

void COrvaloHitWnd::OnMouseMove(wxMouseEvent& event) {
  if (ViewMouseMode() != MOUSE_MODE_HAND) {
    ForwardToView(event);
    SetCursor(wxNullCursor);
  }
  // Outside its own area (the mouse is captured) the link's text gives way to the idle text.
  if (!GetClientRect().Contains(event.GetPosition())) ShowStatus(LoadString(kStatusReady));
}

void COrvaloHitWnd::OnSetCursor(wxSetCursorEvent& event) {
  if (ViewMouseMode() != MOUSE_MODE_HAND) {
    // The view's cursor: the window shows its parent's.
    if (m_pView) m_pView->SetModeCursor(m_pView->GetMouseMode());
    if (wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr) event.SetCursor(canvas->GetCursor());
    return;
  }
  const std::string text = HitLinkStatusText(m_dest.destKind, m_dest.page, m_source.target);
  if (!text.empty()) ShowStatus(wxString::FromUTF8(text));
  event.SetCursor(wxCursor(wxCURSOR_HAND));
}

void COrvaloHitWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!m_bPressed) return;  // the page under the window shows through
  // The press feedback: the link's area darkened while the button is held.
  wxGCDC gc(dc);
  gc.SetPen(*wxTRANSPARENT_PEN);
  gc.SetBrush(wxBrush(wxColour(0, 0, 0, 96)));
  const wxSize size = GetClientSize();
  gc.DrawRectangle(0, 0, size.x, size.y);
}
