// The page view's mouse input: each press, drag, release and double click of the canvas goes to the
// tool of the current mouse mode. The Hand tool drags the page (the annotation layer and export
// boxes first), the Zoom tool zooms about a click or to a dragged rectangle, the Article tool makes,
// moves and resizes beads, the Hyperlink tool drags out the rectangle of a new link (the frame's
// link dialog then makes it), moves and resizes links and opens the dialog for a link
// double-clicked, the Snapshot tool renders a dragged area, and the object, crop and drawing modes
// hand their input to their tools (orvalounekview_objtool.cpp, _croptool.cpp, _drawtools.cpp). A
// right click on a note or a field goes to the annotation layer, which shows the object's menu. The
// tools of the other modes (text editor, link text, notes, form fields) come with their own
// subsystems: their presses do nothing until then, and the frame's tool commands do not enter
// those modes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "annots/zparticle.h"
#include "gui/annots/annotmaster.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvaloarticlerect.h"
#include "gui/view/drawtools.h"
#include "gui/view/orvalohitwnd.h"
#include "gui/view/orvalozoomrect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textlinktool.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewcontextmenu.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

namespace {

// The comment and form tools (sticky note, text field to signature field, the shapes and the
// stamp), whose presses the annotation layer takes.
bool isAnnotLayerToolMode(int mode) {
  return mode == MOUSE_MODE_STICKY_NOTE || (mode >= 24 && mode <= MOUSE_MODE_ANNOT_LAST);
}

constexpr unsigned kStringArticleError = 423;   // "Error during article operation"
constexpr unsigned kStringBoxHint = 2531;       // "Double click to edit the options of a box"
constexpr unsigned kStringAnnotOpError = 2373;  // "Error in annotation op"
constexpr unsigned kStringReady = 57345;        // "Ready"
constexpr unsigned kStringImageExportFailed = 48;  // "Image extraction failed: %d, %s.\n%s"
constexpr unsigned kStringTableExportFailed = 49;  // "Table extraction failed: %d, %s.\n%s"
constexpr const char* kAreaBoxKind = "Dravik Area Box";

bool samePoint(const ViewPoint& a, const ViewPoint& b) { return a.x == b.x && a.y == b.y; }

unsigned mouseFlags(const wxMouseEvent& e) {
  unsigned flags = 0;
  if (e.LeftIsDown()) flags |= COrvaloUnekView::MOUSE_KEY_LBUTTON;
  if (e.ShiftDown()) flags |= COrvaloUnekView::MOUSE_KEY_SHIFT;
  if (e.ControlDown()) flags |= COrvaloUnekView::MOUSE_KEY_CONTROL;
  return flags;
}

// The bead of the document's threads that lies under a page point of page; null when none. Every
// walk is bounded by the counts the threads report.
ZPDict* beadAt(ZPDoc* doc, int32_t page, const ZPPoint& point) {
  if (!doc || page < 0) return nullptr;
  constexpr int32_t kMaxThreads = 100000;
  for (int32_t t = 0; t < kMaxThreads; t++) {
    ZPDict* thread = zpDocGetThread(doc, t);
    if (!thread) break;
    const int32_t count = zpThreadGetBeadCount(thread);
    for (int32_t b = 0; b < count; b++) {
      ZPDict* bead = zpThreadGetBead(thread, b);
      if (!bead || zpBeadGetPageIndex(doc, bead) != page) continue;
      ZPRect r{};
      if (zpAnnotGetRect(bead, &r) != 0) continue;
      const float lo = std::min(r.left, r.right), hi = std::max(r.left, r.right);
      const float bottom = std::min(r.bottom, r.top), top = std::max(r.bottom, r.top);
      if (point.x >= lo && point.x <= hi && point.y >= bottom && point.y <= top) return bead;
    }
  }
  return nullptr;
}

// Whether the view has a current page for a press, a release or a double click at the client point.
// With no page current the page under the point becomes current.
bool takeCurPageForInput(COrvaloUnekView& view, const ViewPoint& client) {
  if (view.GetCurPage()) return true;
  int32_t page = view.GetCurPageNum();
  if (page < 0) page = view.PageAtPoint(view.GetLayout().ClientToView(client));
  return page >= 0 && view.SetCurPage(page) && view.GetCurPage();
}

}  // namespace

void COrvaloUnekView::BindMouseInput(wxWindow* canvas) {
  if (!canvas) return;
  const auto point = [](const wxMouseEvent& e) { return ViewPoint{e.GetX(), e.GetY()}; };
  canvas->Bind(wxEVT_LEFT_DOWN, [this, point](wxMouseEvent& e) {
    OnLButtonDown(mouseFlags(e) | MOUSE_KEY_LBUTTON, point(e));
    e.Skip();  // the canvas takes the keyboard as well
  });
  canvas->Bind(wxEVT_MOTION, [this, point](wxMouseEvent& e) {
    OnMouseMove(mouseFlags(e), point(e));
    e.Skip();
  });
  canvas->Bind(wxEVT_LEFT_UP, [this, point](wxMouseEvent& e) {
    OnLButtonUp(mouseFlags(e) & ~MOUSE_KEY_LBUTTON, point(e));
    e.Skip();
  });
  canvas->Bind(wxEVT_LEFT_DCLICK, [this, point](wxMouseEvent& e) {
    OnLButtonDblClk(mouseFlags(e), point(e));
    e.Skip();
  });
  canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { OnMouseCaptureLost(); });
  // The event comes up from the canvas and the hit windows on it; a note window or a field's
  // control has its own menu.
  canvas->Bind(wxEVT_CONTEXT_MENU, [this, canvas](wxContextMenuEvent& e) {
    auto* from = dynamic_cast<wxWindow*>(e.GetEventObject());
    if (from != canvas && !dynamic_cast<COrvaloHitWnd*>(from)) return e.Skip();
    // From the keyboard the event has no place: the pointer's is taken.
    const wxPoint screen = e.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : e.GetPosition();
    const wxPoint at = canvas->ScreenToClient(screen);
    if (!OnContextMenu(ViewPoint{at.x, at.y})) e.Skip();
  });
}

bool COrvaloUnekView::IsAnnotationMenuMode(int mode) {
  return mode == MOUSE_MODE_HAND || mode == MOUSE_MODE_OBJECT || mode == MOUSE_MODE_STICKY_NOTE ||
         (mode >= 24 && mode <= MOUSE_MODE_ANNOT_LAST);
}

bool COrvaloUnekView::OnContextMenu(const ViewPoint& client) {
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  if (!doc || !doc->GetEditorDoc() || !GetCurPage()) return false;
  const ViewPoint v = m_pLayout->ClientToView(client);
  const int mode = m_nMouseMode;
  // The linked-text tool's menu goes before the layer's.
  if (IsObjectSelected() && HasPermission(VIEW_PERM_MODIFY)) return ShowViewContextMenu(this, VIEW_MENU_TEXT_CONNECT, client);
  if (IsAnnotationMenuMode(mode))
    if (CAnnotMaster* layer = GetAnnotMaster(); layer && layer->OnContextMenu(mode, v)) return true;
  const int menu = ViewContextMenuForMode(mode);
  return menu != VIEW_MENU_NONE && ShowViewContextMenu(this, menu, client);
}

COrvaloRect& COrvaloUnekView::GetZoomRect() {
  if (!m_pZoomRect) {
    m_pZoomRect = std::make_unique<CZoomRect>();
    m_pZoomRect->SetView(this);
  }
  return *m_pZoomRect;
}

bool COrvaloUnekView::ReadRevertToObject() {
  if (m_nRevertToObject < 0) m_nRevertToObject = GetProfileInt("Settings", "RevertToObject", 0) == 1 ? 1 : 0;
  return m_nRevertToObject == 1;
}

// ---- Tracking ----------------------------------------------------------------------------------

void COrvaloUnekView::BeginMouseTracking(bool capture) {
  // Each half that is not running starts; the timers' ticks scroll when the pointer leaves the
  // canvas during the drag.
  if (!IsMouseTracking()) StartTrackingTimers();
  for (int& nesting : m_nTrackNesting) {
    if (nesting > 0) continue;
    nesting = 1;
    if (capture && m_pCanvas && !m_bCaptured && !m_pCanvas->HasCapture()) {
      m_pCanvas->CaptureMouse();
      m_bCaptured = true;
    }
  }
}

void COrvaloUnekView::EndMouseTracking() {
  for (int& nesting : m_nTrackNesting) {
    if (nesting <= 0) continue;
    nesting--;
    if (m_bCaptured && m_pCanvas && m_pCanvas->HasCapture()) m_pCanvas->ReleaseMouse();
    m_bCaptured = false;
  }
  if (!IsMouseTracking()) StopTrackingTimers();
}

void COrvaloUnekView::OnMouseCaptureLost() {
  // The toolkit has taken the capture back: nothing to release, and no release will come.
  m_bCaptured = false;
  m_nTrackNesting[0] = m_nTrackNesting[1] = 0;
  StopTrackingTimers();
  m_bButtonDown = false;
  if (m_pPressedBox) {
    // The box held by a Hand-tool press is let go without being activated.
    m_pPressedBox = nullptr;
    m_pAnnotRect->ShowPressed(1);
    m_pAnnotRect->Detach();
  }
  if (m_pZoomRect && m_pZoomRect->IsCreating()) {
    m_pZoomRect->EraseFrame();
    m_pZoomRect->Reset();
  }
  if (m_overlay) DrawXorRect(*m_overlay);
}

// ---- Press -------------------------------------------------------------------------------------

void COrvaloUnekView::OnLButtonDown(unsigned flags, const ViewPoint& client) {
  CViewPresetBracket preset(this);
  if (takeCurPageForInput(*this, client)) DoLButtonDown(flags, client);
}

void COrvaloUnekView::DoLButtonDown(unsigned flags, const ViewPoint& client) {
  CViewPresetBracket preset(this);
  SyncWindowState();
  m_bButtonDown = true;
  const ViewPoint v = m_pLayout->ClientToView(client);
  m_pressPoint = v;
  m_curViewPoint = m_prevViewPoint = v;
  m_curClientPoint = m_prevClientPoint = client;
  const int32_t page = PageAtPoint(v);
  if (page != -1) {
    m_nPreferredPage = page;
    SetCurPage(page);
  }
  // Every mode's press goes to its tool; the text modes' to the text editor.
  if (m_pCanvas && !m_bCaptured && !m_pCanvas->HasCapture()) {
    m_pCanvas->CaptureMouse();
    m_bCaptured = true;
  }
  switch (m_nMouseMode) {
    case MOUSE_MODE_HAND:
      // The annotation layer comes first (a note or a field under the press takes it); a press on
      // an export box holds it (a release over it activates it); elsewhere the press starts a drag
      // of the page.
      m_bAnnotLayerPress = AnnotationLayerTakesPress(m_nMouseMode, v);
      if (!m_bAnnotLayerPress) HandToolPress(v);
      SetModeCursor(m_nMouseMode);
      break;
    case MOUSE_MODE_ZOOM:
      // Ctrl held turns the tool into zoom out; the press's own key state counts too.
      if (bool(flags & MOUSE_KEY_CONTROL) != m_bZoomOut) SetZoomOutKey((flags & MOUSE_KEY_CONTROL) != 0);
      if (!m_bZoomOut) {
        COrvaloRect& zoom = GetZoomRect();
        zoom.StartCreate(v);
        zoom.SetPage(GetCurPageNum());
      }
      break;
    case MOUSE_MODE_ARTICLE:
      ArticleToolPress(v);
      break;
    case MOUSE_MODE_PENCIL:
    case MOUSE_MODE_RECTANGLE:
    case MOUSE_MODE_LINE:
    case MOUSE_MODE_ELLIPSE:
    case MOUSE_MODE_PEN:
    case MOUSE_MODE_IMAGE_REDACTION:
      DrawToolPress(flags, v, page);
      break;
    case MOUSE_MODE_TABLE_BOX:
    case MOUSE_MODE_INFO_AREA:
    case MOUSE_MODE_IMAGE_BOX:
    case MOUSE_MODE_HYPERLINK:
    case MOUSE_MODE_SNAPSHOT:
      AreaToolPress(v);
      break;
    case MOUSE_MODE_CROP:
      CropToolPress(client);
      break;
    case MOUSE_MODE_OBJECT:
    case MOUSE_MODE_ROTATE:
      ObjectToolPress(flags, client);
      break;
    case MOUSE_MODE_PIPETTE:
      PickColours(client);
      break;
    case MOUSE_MODE_LINK_TEXT:
      GetTextLinkTool()->OnLButtonDown(flags, client);
      break;
    case MOUSE_MODE_TEXT_EDIT:
    case MOUSE_MODE_TEXT_PLUS:
      GetTextEditor()->OnLButtonDown(int(flags), client);
      break;
    default:
      // The comment and form tools: the layer selects an object, draws a new comment or drags
      // out a new field. The tools of the other modes come with their subsystems.
      if (isAnnotLayerToolMode(m_nMouseMode)) {
        CAnnotMaster* layer = GetAnnotMaster();
        m_bAnnotLayerPress = layer && layer->OnLButtonDown(m_nMouseMode, v);
        if (layer && !m_bAnnotLayerPress) layer->Deselect();
      }
      break;
  }
}

void COrvaloUnekView::ArticleToolPress(const ViewPoint& v) {
  CArticleRect& article = *m_pArticleRect;
  if (article.HasObject()) {
    if (article.HitPlus(v)) {
      article.SetContinuing(1);
    } else if (article.HitHandle(v) != 0) {
      article.BeginResize(v);
      return;
    }
  }
  ZPPoint point{0, 0};
  const int32_t page = m_pLayout->ScreenToPagePoint(v, &point);
  ZPDict* bead = page >= 0 ? beadAt(Pdf(), page, point) : nullptr;
  if (bead && (!article.IsContinuing() || article.IsSameThread(bead))) {
    article.SetBead(bead);  // takes the bead's page and rectangle
    article.BeginMoveAndDraw();
    return;
  }
  article.StartCreateBead(v);
  article.SetPage(GetCurPageNum());
}

// ---- Move --------------------------------------------------------------------------------------

void COrvaloUnekView::OnMouseMove(unsigned flags, const ViewPoint& client) {
  // The toolkit repeats a move when nothing moved (a window shown or hidden under the pointer).
  if (samePoint(client, m_lastMovePoint)) return;
  CViewPresetBracket preset(this);
  DoMouseMove(flags, client);
  m_lastMovePoint = client;
}

// The key flags matter to the drawing tools (Shift) and the text tools (Ctrl in Text Plus).
void COrvaloUnekView::DoMouseMove(unsigned flags, const ViewPoint& client) {
  CViewPresetBracket preset(this);
  if (!m_pCanvas) return;
  const wxSize size = m_pCanvas->GetClientSize();
  const ViewPoint v = m_pLayout->ClientToView(client);
  m_curViewPoint = v;
  if (samePoint(client, m_prevClientPoint)) return;
  m_curClientPoint = client;
  // What lies under the pointer (a field, an image's attributes) while no button is held.
  if (!m_bButtonDown) ShowHoverInfoAt(client);
  // Text Plus: the marching frame follows the box under the pointer.
  if (!m_bButtonDown && m_nMouseMode == MOUSE_MODE_TEXT_PLUS && m_pTextEditor) m_pTextEditor->TrackHover(client);
  if (m_bButtonDown) {
    SetModeCursor(m_nMouseMode);
    const bool inside = client.x >= 0 && client.y >= 0 && client.x < size.x && client.y < size.y;
    if (!inside) return;  // the previous points stay for the next move inside
    switch (m_nMouseMode) {
      case MOUSE_MODE_HAND:
        // The page follows the mouse, unless the press holds a box or went to the annotation layer
        // (which drags the note or frame it took).
        if (m_bAnnotLayerPress) {
          if (CAnnotMaster* layer = GetAnnotMaster()) layer->OnMouseMove(m_nMouseMode, flags, v);
        } else if (!m_pPressedBox) {
          OnScrollBy(m_prevClientPoint.x - client.x, m_prevClientPoint.y - client.y, true);
        }
        break;
      case MOUSE_MODE_ZOOM:
        if (!m_bZoomOut && m_pZoomRect && m_pZoomRect->IsCreating()) {
          m_pZoomRect->DragTo(v);
          // The band shows through the view's rubber band, which the paint draws.
          if (m_pZoomRect->IsValidSize(1)) DrawXorRect(OrvaloOrderedRect(m_pZoomRect->GetRect()));
        }
        break;
      case MOUSE_MODE_ARTICLE: {
        CArticleRect& article = *m_pArticleRect;
        if (article.IsMoving()) article.MoveBy(v.x - m_prevViewPoint.x, v.y - m_prevViewPoint.y);
        else if (article.IsResizing() || article.IsCreating()) article.DragTo(v);
        break;
      }
      case MOUSE_MODE_PENCIL:
      case MOUSE_MODE_RECTANGLE:
      case MOUSE_MODE_LINE:
      case MOUSE_MODE_ELLIPSE:
      case MOUSE_MODE_PEN:
      case MOUSE_MODE_IMAGE_REDACTION:
        DrawToolDrag(flags, v);
        break;
      case MOUSE_MODE_TABLE_BOX:
      case MOUSE_MODE_INFO_AREA:
      case MOUSE_MODE_IMAGE_BOX:
      case MOUSE_MODE_HYPERLINK:
      case MOUSE_MODE_SNAPSHOT:
        AreaToolDrag(v);
        break;
      case MOUSE_MODE_CROP:
        CropToolDrag(flags, client);
        break;
      case MOUSE_MODE_OBJECT:
      case MOUSE_MODE_ROTATE:
        ObjectToolDrag(flags, client);
        break;
      case MOUSE_MODE_TEXT_EDIT:
      case MOUSE_MODE_TEXT_PLUS:
        if (m_pTextEditor) m_pTextEditor->OnMouseMove(client);
        break;
      default:
        if (isAnnotLayerToolMode(m_nMouseMode) && m_bAnnotLayerPress)
          if (CAnnotMaster* layer = GetAnnotMaster()) layer->OnMouseMove(m_nMouseMode, flags, v);
        break;
    }
  } else if (m_nMouseMode == MOUSE_MODE_PEN) {
    DrawToolDrag(flags, v);  // the Pen's rubber segment follows the pointer
  } else if (CAnnotMaster* layer = GetAnnotMaster(); layer && layer->IsDrawingPolygon()) {
    layer->OnMouseMove(m_nMouseMode, flags, v);  // so does a comment polygon's
  }
  // The cursors that depend on what lies under the pointer: the handles of the object selection
  // and of the crop frame, the Pen's closing point, and the annotation layer's objects and frame
  // handles.
  if (!m_bButtonDown && (m_nMouseMode == MOUSE_MODE_OBJECT || m_nMouseMode == MOUSE_MODE_ROTATE ||
                         m_nMouseMode == MOUSE_MODE_PEN || m_nMouseMode == MOUSE_MODE_CROP ||
                         m_nMouseMode == MOUSE_MODE_HAND || isAnnotLayerToolMode(m_nMouseMode)))
    SetModeCursor(m_nMouseMode);
  m_prevViewPoint = v;
  m_prevClientPoint = client;
}

// ---- Release -----------------------------------------------------------------------------------

void COrvaloUnekView::OnLButtonUp(unsigned flags, const ViewPoint& client) {
  CViewPresetBracket preset(this);
  ReadRevertToObject();
  // A busy program may get the release before the moves of the drag, which the toolkit then folds
  // away: the release's point is the drag's last place, and every tool still follows it there (the
  // page of the Hand tool, a band, a shape, a bead).
  if (m_bButtonDown) DoMouseMove(flags | MOUSE_KEY_LBUTTON, client);
  const bool wasDown = m_bButtonDown;
  m_bButtonDown = false;
  // The capture of the press goes back even without a page, or the canvas would keep the mouse.
  if (m_bCaptured && m_pCanvas && m_pCanvas->HasCapture()) m_pCanvas->ReleaseMouse();
  m_bCaptured = false;
  // The press may have drawn the pages again (an edit): its release still ends the gesture.
  if (!takeCurPageForInput(*this, client)) return;
  EndMouseTracking();
  if (m_nMouseMode != MOUSE_MODE_PEN) EndMouseTracking();
  SyncWindowState();
  const ViewPoint v = m_pLayout->ClientToView(client);
  // A release without its press (the press went to another window) is not a gesture.
  if (wasDown) {
    switch (m_nMouseMode) {
      case MOUSE_MODE_ZOOM:
        ZoomToolRelease(client, v);
        break;
      case MOUSE_MODE_ARTICLE:
        ArticleToolRelease(v);
        break;
      case MOUSE_MODE_PENCIL:
      case MOUSE_MODE_RECTANGLE:
      case MOUSE_MODE_LINE:
      case MOUSE_MODE_ELLIPSE:
      case MOUSE_MODE_PEN:
      case MOUSE_MODE_IMAGE_REDACTION:
        DrawToolRelease();
        break;
      case MOUSE_MODE_HAND:
        if (m_bAnnotLayerPress) {
          if (CAnnotMaster* layer = GetAnnotMaster()) layer->OnLButtonUp(m_nMouseMode, v);
        } else {
          HandToolRelease(v);
        }
        m_bAnnotLayerPress = false;
        break;
      case MOUSE_MODE_TABLE_BOX:
      case MOUSE_MODE_INFO_AREA:
      case MOUSE_MODE_IMAGE_BOX:
      case MOUSE_MODE_HYPERLINK:
      case MOUSE_MODE_SNAPSHOT:
        AreaToolRelease(v);
        break;
      case MOUSE_MODE_CROP:
        CropToolRelease();
        break;
      case MOUSE_MODE_OBJECT:
      case MOUSE_MODE_ROTATE:
        ObjectToolRelease(0, client);  // the tool reads Shift itself
        break;
      case MOUSE_MODE_TEXT_EDIT:
      case MOUSE_MODE_TEXT_PLUS:
        if (m_pTextEditor) m_pTextEditor->OnLButtonUp();
        break;
      default:
        if (isAnnotLayerToolMode(m_nMouseMode) && m_bAnnotLayerPress)
          if (CAnnotMaster* layer = GetAnnotMaster()) layer->OnLButtonUp(m_nMouseMode, v);
        m_bAnnotLayerPress = false;
        break;
    }
  }
  if (m_bReturnAfterClick) {
    m_bReturnAfterClick = false;
    SelectMouseMode(m_nReturnMode, true);
  } else {
    SetModeCursor(m_nMouseMode);
  }
  UpdateToolStatusText();
}

void COrvaloUnekView::ZoomToolRelease(const ViewPoint& client, const ViewPoint& v) {
  (void)v;
  RedrawAll();
  if (m_overlay) DrawXorRect(*m_overlay);
  if (m_bZoomOut) {
    ZoomOut(&client);
    return;
  }
  COrvaloRect& zoom = GetZoomRect();
  if (!zoom.IsCreating() || !zoom.IsValidSize(0)) {
    zoom.EraseFrame();
    zoom.Reset();
    ZoomIn(&client);
    return;
  }
  // The zoom rectangle has no object behind it: committing only ends its gesture.
  const ViewRect rect = OrvaloOrderedRect(zoom.GetRect());
  zoom.CreateOnPage(MOUSE_MODE_ZOOM, GetCurPageNum());
  zoom.EraseFrame();
  zoom.Reset();
  m_pLayout->ZoomToRect(rect, 0);
  ApplyScroll();
  RedrawAll();
  SetModeCursor(m_nMouseMode);
  if (ReadRevertToObject()) SelectMouseMode(MOUSE_MODE_OBJECT, true);
}

void COrvaloUnekView::ArticleToolRelease(const ViewPoint& v) {
  CArticleRect& article = *m_pArticleRect;
  int rc = DVK_ERR_CANCEL;
  if (article.IsCreating()) {
    article.EraseFrame();
    if (article.IsValidSize(0)) {
      article.SetTopLeft(m_pressPoint.x, m_pressPoint.y);
      article.SetBottomRight(v.x, v.y);
      article.Normalise();
      rc = article.CreateOnPage(kArticleRectKind, GetCurPageNum()) ? 0 : dvkErrorGetCode();
      if (rc == 0 && !article.HasObject()) rc = DVK_ERR_CANCEL;
    } else {
      article.Reset();
      rc = DVK_ERR_CANCEL;
    }
    RedrawAll();  // the thread's beads are drawn again
  } else if (article.IsResizing()) {
    rc = article.EndResize();
  } else if (article.IsMoving()) {
    rc = article.EndMove();
  } else {
    return;
  }
  if (rc == 0) {
    article.DrawBead(1, 0);
    if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
  } else if (rc != DVK_ERR_CANCEL) {
    ShowMessageId(kStringArticleError, false, true);
  }
}

// ---- The Hand tool over export boxes ------------------------------------------------------------

void COrvaloUnekView::HandToolPress(const ViewPoint& v) {
  m_pPressedBox = AreaItemAt(v, MOUSE_MODE_HAND);
  if (!m_pPressedBox) return;
  CAnnotRect& area = *m_pAnnotRect;
  if (area.GetAnnot() != m_pPressedBox) area.Detach();
  area.SetAnnot(m_pPressedBox);
  area.ShowPressed(0);
}

void COrvaloUnekView::HandToolRelease(const ViewPoint& v) {
  DVKAnnot* pressed = m_pPressedBox;
  m_pPressedBox = nullptr;
  if (!pressed) return;
  CAnnotRect& area = *m_pAnnotRect;
  area.ShowPressed(1);
  if (AreaItemAt(v, MOUSE_MODE_HAND) == pressed && area.GetAnnot() == pressed) {
    const int rc = area.Activate();
    if (rc != 0 && rc != DVK_ERR_CANCEL) ShowBoxWarning(pressed, rc);
  }
  area.Detach();
}

void COrvaloUnekView::ShowBoxWarning(DVKAnnot* item, int rc) {
  const char* kind = item ? dvkAnnotGetBoxKind(item) : nullptr;
  const bool image = (kind && !std::strcmp(kind, DVK_ANNOT_KIND_IMAGE_BOX)) || (item && dvkAnnotGetKind(item) && !std::strcmp(dvkAnnotGetKind(item), DVK_ANNOT_KIND_SNAPSHOT));
  const char* message = dvkErrorGetMessage();
  const wxString text = wxString::Format(LoadString(image ? kStringImageExportFailed : kStringTableExportFailed), rc,
                                         wxString::FromUTF8(dvkErrorCodeText(rc)), wxString::FromUTF8(message ? message : ""));
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

DVKAnnot* COrvaloUnekView::AreaItemAt(const ViewPoint& v, int mode) {
  if (mode == MOUSE_MODE_HYPERLINK) return LinkItemAt(v, true);
  // Snapshots do not outlive their picture: there is never one to pick.
  if (mode == MOUSE_MODE_SNAPSHOT) return nullptr;
  DVKAnnot* item = LinkItemAt(v, false);
  const char* kind = item ? dvkAnnotGetBoxKind(item) : nullptr;
  if (!kind) return nullptr;
  switch (mode) {
    case MOUSE_MODE_HAND: return std::strcmp(kind, DVK_ANNOT_KIND_CROP_BOX) ? item : nullptr;
    case MOUSE_MODE_TABLE_BOX: return std::strcmp(kind, DVK_ANNOT_KIND_TABLE_BOX) ? nullptr : item;
    case MOUSE_MODE_INFO_AREA: return std::strcmp(kind, kAreaBoxKind) ? nullptr : item;
    case MOUSE_MODE_IMAGE_BOX: return std::strcmp(kind, DVK_ANNOT_KIND_IMAGE_BOX) ? nullptr : item;
    default: return nullptr;
  }
}

void COrvaloUnekView::CreateSnapshotArea(const ViewPoint& from, const ViewPoint& to) {
  CViewPresetBracket preset(this);
  m_pAnnotRect->Detach();
  m_pAnnotRect->Reset();
  const int32_t page = GetCurPageNum();
  DVKPageRange range{};
  dvkErrorClear();
  if (page < 0 || dvkRangeAddPart(&range, page, page) != 0) {
    ShowLastError();
    return;
  }
  // The snapshot's item belongs to a rectangle of its own, which frees it when the picture is
  // taken: nothing of it reaches the document.
  CAnnotRect snapshot;
  snapshot.SetView(this);
  snapshot.SetTopLeft(from.x, from.y);
  snapshot.SetBottomRight(to.x, to.y);
  snapshot.Normalise();
  snapshot.SetDirty();
  if (!snapshot.Commit(ANNOT_RECT_SNAPSHOT, 1, &range)) {
    // An area without size is a click: nothing to say.
    if (dvkErrorGetCode() != 0 && dvkErrorGetCode() != DVK_ERR_CANCEL) ShowLastError();
    return;
  }
  const int rc = snapshot.Activate();
  snapshot.Detach();
  if (rc != 0 && rc != DVK_ERR_CANCEL) ShowLastError();
}

// ---- The area tools (the box, link and snapshot tools) ------------------------------------------

bool COrvaloUnekView::LinkDialogShown() const {
  ViewHost* host = ViewHost::Get();
  return host && host->IsLinkDialogVisible();
}

void COrvaloUnekView::AreaToolPress(const ViewPoint& v) {
  if (LinkDialogShown()) return;
  BeginMouseTracking(false);
  CAnnotRect& area = *m_pAnnotRect;
  if (area.HasObject() && area.HitHandle(v) != 0) {
    area.BeginResize(v);
    return;
  }
  DVKAnnot* item = AreaItemAt(v, m_nMouseMode);
  if (item != area.GetAnnot()) {
    area.Detach();
    area.SetAnnot(item);
  }
  if (item) {
    area.InvalidateObjectArea();  // drawn selected
    if (area.HitHandle(v) != 0) area.BeginResize(v);
    else area.BeginMove();
    return;
  }
  area.StartCreate(v);
  area.SetPage(GetCurPageNum());
}

void COrvaloUnekView::AreaToolDrag(const ViewPoint& v) {
  if (LinkDialogShown()) return;
  CAnnotRect& area = *m_pAnnotRect;
  if (area.IsMoving()) area.MoveBy(v.x - m_prevViewPoint.x, v.y - m_prevViewPoint.y);
  else if (area.IsResizing() || area.IsCreating()) area.DragTo(v);
}

void COrvaloUnekView::AreaToolRelease(const ViewPoint& v) {
  if (LinkDialogShown()) return;
  CAnnotRect& area = *m_pAnnotRect;
  int rc = DVK_ERR_CANCEL;
  // A busy program may get the release before the moves of the drag, which the toolkit then folds
  // away: the release's point is where the drag ended.
  if (!samePoint(v, m_prevViewPoint)) AreaToolDrag(v);
  if (area.IsCreating()) {
    // Zero width or height (within the dead zone round the press) is a click: nothing is made.
    const ViewRect r = area.GetRect();
    if (!area.IsValidSize(1) || r.left == r.right || r.top == r.bottom) {
      area.InvalidateObjectArea();
      area.Detach();
      area.EraseFrame();
      area.Reset();
      return;
    }
    area.Normalise();
    const ViewRect dragged = area.GetRect();
    if (m_nMouseMode == MOUSE_MODE_SNAPSHOT) {
      area.EraseFrame();
      area.Reset();
      CreateSnapshotArea(ViewPoint{dragged.left, dragged.top}, ViewPoint{dragged.right, dragged.bottom});
      if (ReadRevertToObject()) SelectMouseMode(MOUSE_MODE_OBJECT, true);
      return;
    }
    if (m_nMouseMode == MOUSE_MODE_INFO_AREA) {
      area.EraseFrame();
      area.Reset();
      DVKPageRange range{};
      const ViewPoint corners[2] = {{dragged.left, dragged.top}, {dragged.right, dragged.bottom}};
      DVKAnnot* made = nullptr;
      if (dvkRangeAddPart(&range, GetCurPageNum(), GetCurPageNum()) != 0 ||
          !(made = CreateLink(ANNOT_RECT_AREA_BOX, &range, corners, 1, nullptr))) {
        ShowLastError();
        return;
      }
      if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
      EditAreaAttributes(made);
      return;
    }
    if (m_nMouseMode != MOUSE_MODE_HYPERLINK) {
      // The link window commits table and image boxes: the tools make none themselves.
      area.EraseFrame();
      area.Reset();
      return;
    }
    ViewHost* host = ViewHost::Get();
    // The frame stays on the page while the dialog is open; its OK or Cancel takes it away.
    const int shown = host ? host->ShowLinkDialog(this, nullptr, dragged.left, dragged.top, dragged.right, dragged.bottom)
                           : dvkErrorNotInVersion("COrvaloUnekView::AreaToolRelease");
    if (shown != 0) {
      area.EraseFrame();
      area.Reset();
    }
    return;
  }
  if (area.IsResizing()) rc = area.EndResize();
  else if (area.IsMoving()) rc = area.EndMove();
  else return;
  if (rc == 0) {
    if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
    // The link's window follows it, once the release (which a link window may have passed on) is
    // over: the windows are made anew.
    std::weak_ptr<COrvaloUnekView*> alive = m_pAlive;
    if (wxTheApp) {
      wxTheApp->CallAfter([alive] {
        if (std::shared_ptr<COrvaloUnekView*> view = alive.lock(); view && *view) (*view)->RefreshLinks();
      });
    }
  } else if (rc != DVK_ERR_CANCEL) {
    ShowMessageId(kStringAnnotOpError, false, true);
  }
}

void COrvaloUnekView::EditAreaAttributes(DVKAnnot* item) {
  ViewHost* host = ViewHost::Get();
  if (!item || !item->annot) return;
  // OK marks the document modified; Cancel leaves the area as it was made; the dialog itself says
  // when the attributes cannot be read.
  if (host) {
    host->EditAreaAttributes(this, item->annot);
    return;
  }
  dvkErrorNotInVersion("COrvaloUnekView::EditAreaAttributes");
  ShowLastError();
}

// ---- Double click ------------------------------------------------------------------------------

void COrvaloUnekView::OnLButtonDblClk(unsigned flags, const ViewPoint& client) {
  CViewPresetBracket preset(this);
  if (!takeCurPageForInput(*this, client)) return;
  if (IsTextEditActive()) {
    GetTextEditor()->OnLButtonDblClk(int(flags), client);
    return;
  }
  const ViewPoint v = m_pLayout->ClientToView(client);
  if (m_nMouseMode == MOUSE_MODE_PEN) FinishPenTool();
  // An object of the annotation layer under a Hand-tool, comment-tool or form-tool double click
  // takes it first (a widget's opens its properties sheet, a polygon being drawn ends).
  if ((m_nMouseMode == MOUSE_MODE_HAND || isAnnotLayerToolMode(m_nMouseMode)) && GetAnnotMaster() &&
      GetAnnotMaster()->OnLButtonDblClk(m_nMouseMode, v))
    return;
  if (m_nMouseMode == MOUSE_MODE_HYPERLINK) {
    // The item of any kind under the click opens in the link dialog.
    if (LinkDialogShown()) return;
    DVKAnnot* item = LinkItemAt(v, false);
    if (!item) return;
    if (item != m_pAnnotRect->GetAnnot()) m_pAnnotRect->Detach();
    m_pAnnotRect->SetAnnot(item);
    const ViewRect r = m_pAnnotRect->GetRect();
    if (ViewHost* host = ViewHost::Get()) host->ShowLinkDialog(this, item, r.left, r.top, r.right, r.bottom);
    return;
  }
  if (m_nMouseMode == MOUSE_MODE_CROP) return CropToolDoubleClick(client);
  if (m_nMouseMode == MOUSE_MODE_TABLE_BOX || m_nMouseMode == MOUSE_MODE_INFO_AREA || m_nMouseMode == MOUSE_MODE_IMAGE_BOX ||
      m_nMouseMode == MOUSE_MODE_SNAPSHOT) {
    AreaToolDoubleClick(v);
    return;
  }
  if (m_nMouseMode != MOUSE_MODE_ARTICLE) return;  // the other modes' tools are not built yet
  ZPPoint point{0, 0};
  const int32_t page = m_pLayout->ScreenToPagePoint(v, &point);
  ZPDict* bead = page >= 0 ? beadAt(Pdf(), page, point) : nullptr;
  if (bead && m_pArticleRect->SetBead(bead)) {
    const int rc = m_pArticleRect->ThreadProperties();
    if (rc == 0) {
      if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
    } else if (rc != DVK_ERR_CANCEL) {
      ShowLastError();
    }
  }
}

void COrvaloUnekView::AreaToolDoubleClick(const ViewPoint& v) {
  if (LinkDialogShown()) return;
  DVKAnnot* item = LinkItemAt(v, false);
  if (!item) return;
  CAnnotRect& area = *m_pAnnotRect;
  if (item != area.GetAnnot()) area.Detach();
  area.SetAnnot(item);
  const char* kind = dvkAnnotGetBoxKind(item);
  if (kind && !std::strcmp(kind, kAreaBoxKind)) {
    EditAreaAttributes(item);
    return;
  }
  DVKPageRange range{};
  int flags = 0, ignoreBorders = 0;
  area.GetBoxOptions(&flags, &ignoreBorders);
  int rc = area.EditBoxRange(&range, &flags, &ignoreBorders);
  if (rc == DVK_ERR_CANCEL) {
    dvkErrorClear();
    return;
  }
  if (rc == 0) rc = area.ApplyBoxRange(range, flags, ignoreBorders);
  if (rc == 0) {
    if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
    RedrawAll();
  } else if (rc != DVK_ERR_CANCEL) {
    ShowBoxWarning(item, rc);
  }
}

// ---- Status text and the temporary Object tool ------------------------------------------------

void COrvaloUnekView::UpdateToolStatusText() {
  ViewHost* frame = ViewHost::Get();
  if (!frame) return;
  const int mode = m_nMouseMode;
  const bool boxes = mode == MOUSE_MODE_TABLE_BOX || mode == MOUSE_MODE_INFO_AREA ||
                     mode == MOUSE_MODE_IMAGE_BOX || mode == MOUSE_MODE_CROP;
  const bool item = boxes && m_pAnnotRect->GetAnnot() != nullptr;
  frame->ShowStatusText(LoadString(item ? kStringBoxHint : kStringReady));
}

void COrvaloUnekView::SwitchToObjectForClick(const ViewPoint& client, unsigned keys) {
  CViewPresetBracket preset(this);
  SelectMouseMode(MOUSE_MODE_OBJECT, false);
  DoLButtonDown(keys | MOUSE_KEY_LBUTTON, client);
  OnLButtonUp(keys & ~MOUSE_KEY_LBUTTON, client);
  m_nReturnMode = MOUSE_MODE_TEXT_EDIT;
  m_bReturnAfterClick = true;
  // Pressed once more, so that the object under the click is dragged.
  DoLButtonDown(keys | MOUSE_KEY_LBUTTON, client);
}

// ---- Handle, rotation and closing cursors ------------------------------------------------------

int HandleCursorId(int handle) {
  switch (handle) {
    case 1:
    case 4: return CURSOR_SIZE_NWSE;
    case 2:
    case 3: return CURSOR_SIZE_NESW;
    case 5:
    case 6: return CURSOR_SIZE_WE;
    case 7:
    case 8: return CURSOR_SIZE_NS;
    default: return 0;
  }
}

int RotateHandleCursorId(int handle) {
  // Handles 1 to 8 in turn: top-left, top-right, bottom-left, bottom-right, left, right, bottom,
  // top.
  static constexpr int kRotate[9] = {CURSOR_OBJECT, 1617, 1618, 1620, 1621, 1614, 1615, 1619, 1616};
  return handle >= 0 && handle <= 8 ? kRotate[handle] : CURSOR_OBJECT;
}

bool IsToolCursorId(int id) {
  return (id >= CURSOR_ROTATE_FIRST && id <= CURSOR_ROTATE_LAST) || id == CURSOR_PEN_CLOSE ||
         (id >= CURSOR_SIZE_NWSE && id <= CURSOR_SIZE_ALL);
}

namespace {

constexpr int kCursorSize = 32;

// A cursor drawn on a transparent square, hot spot in its middle: each shape is drawn wide in white
// and then narrow in black, so that it shows on dark and light pages alike.
wxCursor drawnCursor(const std::function<void(wxDC&, const wxColour&, int)>& shape) {
  wxBitmap bitmap(kCursorSize, kCursorSize, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
    dc.Clear();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    shape(dc, *wxWHITE, 4);
    shape(dc, *wxBLACK, 2);
  }
  wxImage image = bitmap.ConvertToImage();
  image.SetMaskColour(255, 0, 255);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, kCursorSize / 2);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, kCursorSize / 2);
  return wxCursor(image);
}

// A rotation cursor: an arc round the hot spot, bulging out towards where its handle lies (degrees,
// counter-clockwise from east), with a head at each end.
wxCursor rotationCursor(double outward) {
  return drawnCursor([outward](wxDC& dc, const wxColour& colour, int width) {
    const double c = kCursorSize / 2.0, radius = 10;
    dc.SetPen(wxPen(colour, width));
    const double from = outward - 60, to = outward + 60;
    const auto at = [&](double degrees, double r) {
      const double a = degrees * M_PI / 180.0;
      return wxPoint(int(std::lround(c + r * std::cos(a))), int(std::lround(c - r * std::sin(a))));
    };
    wxPoint arc[13];
    for (int k = 0; k <= 12; k++) arc[k] = at(from + (to - from) * k / 12, radius);
    dc.DrawLines(13, arc);
    // Heads: short strokes in and out of the circle at each end, pointing along the arc.
    for (double end : {from, to}) {
      const double back = end == from ? end + 18 : end - 18;
      dc.DrawLine(at(end, radius), at(back, radius - 4));
      dc.DrawLine(at(end, radius), at(back, radius + 4));
    }
    dc.DrawLine(int(c) - 1, int(c), int(c) + 2, int(c));
  });
}

}  // namespace

wxCursor ToolCursorImage(int id) {
  switch (id) {
    case CURSOR_SIZE_NWSE: return wxCursor(wxCURSOR_SIZENWSE);
    case CURSOR_SIZE_NESW: return wxCursor(wxCURSOR_SIZENESW);
    case CURSOR_SIZE_WE: return wxCursor(wxCURSOR_SIZEWE);
    case CURSOR_SIZE_NS: return wxCursor(wxCURSOR_SIZENS);
    case CURSOR_SIZE_ALL: return wxCursor(wxCURSOR_SIZING);
    default: break;
  }
  if (id >= CURSOR_ROTATE_FIRST && id <= CURSOR_ROTATE_LAST) {
    // 1614 to 1621: left, right, top, top-left, top-right, bottom, bottom-left, bottom-right.
    static constexpr double kOutward[8] = {180, 0, 90, 135, 45, 270, 225, 315};
    return rotationCursor(kOutward[id - CURSOR_ROTATE_FIRST]);
  }
  if (id != CURSOR_PEN_CLOSE) return wxCursor(wxCURSOR_ARROW);
  // A ring on the first corner, with the pen: a press there closes the shape.
  return drawnCursor([](wxDC& dc, const wxColour& colour, int width) {
    dc.SetPen(wxPen(colour, width));
    dc.DrawCircle(kCursorSize / 2, kCursorSize / 2, 5);
    dc.DrawLine(kCursorSize / 2 + 4, kCursorSize / 2 - 4, kCursorSize - 4, 4);
  });
}

int COrvaloUnekView::PenToolCursorId() const {
  const PenTool* pen = GetPenTool();
  if (pen && pen->GetCount() > 0 && pen->IsClosing()) return CURSOR_PEN_CLOSE;
  return CURSOR_PEN;
}
