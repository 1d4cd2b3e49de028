// Moving, resizing, nudging and deleting the annotation layer's objects: the selection frame with
// handles round the selected widget or framed note, the drag frame of the notes that have none
// (sticky notes, free text), the commit of a new place as an undo step that puts the object back
// exactly, and the small services of the layer around the selection (keys, capture, the note
// window's clipboard, the selected stamp, the widgets' brushes).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include <wx/app.h>
#include <wx/brush.h>
#include <wx/cursor.h>
#include <wx/window.h>

#include "annots/zpacroform.h"
#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_write.h"
#include "content/zpvisual_transform.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "gui/annots/annotlistsync.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/annotwidget.h"
#include "gui/annots/notepopup.h"
#include "gui/annots/standardstamps.h"
#include "gui/annots/widgetfield.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "pdf/zputils.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

constexpr unsigned kStringNoCopy = 2400;  // "The permissions set for this document do not allow copying"

// Widths and heights below this (points) count as none: nothing is scaled by them.
constexpr float kNoExtent = 1e-4f;

// The page's quarter turns as the view shows it; unturned when they cannot be had.
DVKQuadSpace viewSpace(COrvaloUnekView* view, int32_t page) {
  DVKQuadSpace space{};
  COrvaloUnekViewLayout& layout = view->GetLayout();
  if (!layout.GetPageSource() || layout.GetPageSource()->GetViewRotation(page, &space) != 0) space = DVKQuadSpace{};
  return space;
}

ZPRect normalised(ZPRect r) {
  dvkRectNormalise(&r);
  return r;
}

ViewRect ordered(const ViewRect& r) {
  return ViewRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                  std::max(r.top, r.bottom)};
}

bool sameViewRect(const ViewRect& a, const ViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A scale from an old extent to a new one; 1 where either is none or the ratio is not a number
// (a zero-width or zero-height shape has nothing to scale by).
float extentRatio(float now, float before) {
  if (std::fabs(before) < kNoExtent || std::fabs(now) < kNoExtent) return 1.0f;
  const float r = now / before;
  return std::isfinite(r) && r > 0 ? r : 1.0f;
}

bool isCheckOrRadio(const CAnnotMovableRect* o) {
  if (o->m_nObjType != ANNOT_OBJ_WIDGET) return false;
  const auto* w = static_cast<const CAnnotWidget*>(o);
  return w->m_nFieldType == ZPFIELD_BUTTON && !(w->m_nFieldFlags & ZPFIELD_PUSHBUTTON);
}

// Whether the frame of the object keeps its proportions whatever the keys: stamps, check boxes and
// radio buttons.
bool keepsAspect(const CAnnotMovableRect* o) { return o->m_nKind == ZPANNOT_STAMP || isCheckOrRadio(o); }

ZPDoc* pdfOf(COrvaloUnekView* view) { return view ? (view->GetPdfDoc() ? view->GetPdfDoc() : GetViewPdfDoc(view)) : nullptr; }

// ---- The place of an object kept for its undo step --------------------------------------------------
//
// An array in the document's pool (which outlives the undo step): a copy of the annotation (or
// widget) dictionary, a copy of its pop-up dictionary (null without one), the record's
// appearance-changed mark (a widget's dirty mark), its scale in x and y, and its rectangle.
enum : int32_t {
  kPlaceDict,
  kPlacePopup,
  kPlaceChanged,
  kPlaceScaleX,
  kPlaceScaleY,
  kPlaceTop,
  kPlaceLeft,
  kPlaceBottom,
  kPlaceRight,
  kPlaceCount
};

ZPDict* copyDict(ZPDoc* doc, ZPDict* dict) {
  ZPDict* copy = zpDictCreate(doc);
  if (!copy || zpDictDeepCopy(doc, copy, dict) != 0) return nullptr;
  return copy;
}

// Every entry of to but its private DVUID goes, and from's come in (deep copies, so that the kept
// place stays as it was whatever the dictionary goes through next).
int restoreDict(ZPDoc* doc, ZPDict* to, ZPDict* from) {
  std::vector<const ZPName*> keys;
  for (ZPDictEntry* e = zpDictFirstEntry(to); e; e = zpDictNextEntry(e))
    if (std::strcmp(e->key, "DVUID") != 0) keys.push_back(zpNameIntern(e->key));
  for (const ZPName* key : keys)
    if (key) zpDictRemove(to, key);
  return zpDictDeepCopy(doc, to, from);
}

ZPArray* keepPlace(ZPDoc* doc, CAnnotMovableRect* o) {
  if (!doc || !o || !o->m_pDict) return nullptr;
  ZPArray* kept = zpArrayCreate(doc, kPlaceCount);
  if (!kept) return nullptr;
  ZPObj value{};
  ZPDict* dict = copyDict(doc, o->m_pDict);
  if (!dict || zpArraySet(kept, kPlaceDict, zpObjSetDict(dict, &value))) return nullptr;
  uint32_t changed = 0;
  float scaleX = 1, scaleY = 1;
  ZPRect rect = o->m_rect;
  if (o->m_nObjType == ANNOT_OBJ_NOTE) {
    ZPAnnot* annot = static_cast<CAnnotNote*>(o)->m_pAnnot;
    if (!annot) return nullptr;
    if (annot->popupDict) {
      ZPDict* popup = copyDict(doc, annot->popupDict);
      if (!popup || zpArraySet(kept, kPlacePopup, zpObjSetDict(popup, &value))) return nullptr;
    }
    changed = annot->normal.changed;
    zpAnnotGetScale(annot, &scaleX, &scaleY);
    rect = annot->rect;
  } else {
    ZPAcroForm* field = static_cast<CAnnotWidget*>(o)->m_pField;
    if (field) {
      changed = field->dirty;
      rect = field->rect;
    }
  }
  const float numbers[] = {float(changed), scaleX, scaleY, rect.top, rect.left, rect.bottom, rect.right};
  for (int32_t i = 0; i < int32_t(std::size(numbers)); i++)
    if (zpArraySet(kept, kPlaceChanged + i, zpObjSetReal(numbers[i], &value))) return nullptr;
  return kept;
}

float keptNumber(ZPArray* kept, int32_t i) {
  ZPObj* v = zpArrayGet(kept, i);
  float x = 0;
  return v && zpObjGetFiniteNumber(v, &x) ? x : 0;
}

// The scale that takes a list made for rectangle from back to rectangle to, per direction.
ZPMatrix scaleBetween(const ZPRect& from, const ZPRect& to) {
  const ZPRect a = normalised(from), b = normalised(to);
  return ZPMatrix{extentRatio(b.right - b.left, a.right - a.left), 0, 0, extentRatio(b.top - b.bottom, a.top - a.bottom),
                  0, 0};
}

bool isIdentity(const ZPMatrix& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0; }

// The label of a move or resize step.
const char* placeLabel(const CAnnotMovableRect* o, bool resized) {
  if (o->m_nObjType == ANNOT_OBJ_WIDGET) return resized ? "resize form element" : "move form element";
  return resized ? "resize annotation" : "move annotation";
}

// The areas an object left and took on its page (page space, the page's own orientation) drawn
// again in the view's pictures of the page.
void RedrawPlaces(COrvaloUnekView* view, const std::map<int32_t, ZPPage*>& pages, int32_t index, const ZPRect& from,
                  const ZPRect& to) {
  const auto it = pages.find(index);
  if (!view || it == pages.end()) return;
  DVKQuadSpace space{};
  zpPageGetQuadSpace(it->second, &space);
  ZPRect areas[2] = {from, to};
  for (ZPRect& a : areas) {
    dvkQuadSpaceMapRect(&space, &a);
    dvkRectNormalise(&a);
    dvkRectGrow(&a, 2, 2);
  }
  view->RedrawEditedArea(index, std::span<const ZPRect>(areas, 2));
}

}  // namespace

// ---- The object's own drag frame --------------------------------------------------------------------

ViewRect CAnnotMovableRect::TargetViewRect() {
  if (!m_pView || !m_pDragTarget) return ViewRect{0, 0, 0, 0};
  // The object's own rectangle is shown as the object is (at its fixed pixel size, if it has one).
  if (m_pDragTarget == &m_rect && !m_bTargetInPageSpace) return ViewRectOf();
  ZPRect shown = *m_pDragTarget;
  if (!m_bTargetInPageSpace) {
    const DVKQuadSpace space = viewSpace(m_pView, m_nPage);
    dvkQuadSpaceMapRect(&space, &shown);
  }
  dvkRectNormalise(&shown);
  return ordered(m_pView->GetLayout().PageToScreenRect(m_nPage, shown));
}

void CAnnotMovableRect::BeginDrag(const ViewPoint& point, ZPRect* target, bool targetInPageSpace, bool resizing) {
  if (!m_pMaster || !m_pView || !target) return;
  m_bResizing = resizing;
  m_bTargetInPageSpace = false;
  if (target == &m_rect) {
    m_bWasSelected = m_pMaster->IsSelected(this);
    if (!m_bWasSelected) {
      m_pMaster->Deselect();
      m_pMaster->Select(this);
    }
    // A framed object is moved with the layer's frame, which takes the press.
    if (CUnekSelectRect* frame = m_pMaster->GetSelFrame()) {
      if (m_pView->HasPermission(VIEW_PERM_MODIFY)) {
        const ViewPoint client = m_pView->GetLayout().ViewToClient(point);
        if (!frame->OnButtonDown(client, 1, 0)) frame->BeginMove(client);
      }
      return;
    }
  } else {
    m_pMaster->Deselect();
  }
  // Objects of a document that may not be changed are selected, never dragged.
  if (!m_pView->HasPermission(VIEW_PERM_MODIFY)) return;
  m_pDragTarget = target;
  m_pMaster->BeginCapture(this);
  m_pDragRect = nullptr;
  m_bFeedbackHidden = false;
  m_bTargetInPageSpace = targetInPageSpace;
  const ViewRect r = TargetViewRect();
  if (m_bResizing) m_ptGrab = ViewPoint{r.right - point.x, r.bottom - point.y};
  else m_ptGrab = ViewPoint{point.x - r.left, point.y - r.top};
  m_bFixedSize = target != &m_rect;
}

void CAnnotMovableRect::DrawDragRect(const ViewRect* now, const ViewRect* last) {
  if (!m_pView) return;
  // The view draws one rubber band: a new one replaces the last, the last drawn again goes.
  if (now && last && sameViewRect(*now, *last)) return;
  if (now) m_pView->DrawXorRect(*now);
  else if (last) m_pView->DrawXorRect(*last);
}

void CAnnotMovableRect::EndDrag() {
  if (m_pDragRect && !m_bFeedbackHidden) DrawDragRect(nullptr, m_pDragRect);
  m_pDragRect = nullptr;
  m_pDragTarget = nullptr;
  m_bFeedbackHidden = false;
  m_bResizing = false;
}

void CAnnotMovableRect::HideDragFeedback() {
  if (m_bFeedbackHidden || !m_pDragRect) return;
  DrawDragRect(nullptr, m_pDragRect);
  m_bFeedbackHidden = true;
}

void CAnnotMovableRect::RestoreDragFeedback() {
  if (!m_bFeedbackHidden || !m_pDragRect || !m_pView) return;
  m_bFeedbackHidden = false;
  m_pView->DrawXorRect(*m_pDragRect);
}

bool CAnnotMovableRect::OnMouseMove(int mode, const ViewPoint& point) {
  if (m_pDragTarget && m_pMaster && m_pMaster->GetCaptured() == this) {
    const ViewRect r = TargetViewRect();
    ViewRect frame{};
    if (m_bResizing) {
      frame = ViewRect{r.left, r.top, point.x + m_ptGrab.x, point.y + m_ptGrab.y};
      if (m_nMinWidth != -1 && frame.right < frame.left + m_nMinWidth) frame.right = frame.left + m_nMinWidth;
      if (m_nMinHeight != -1 && frame.bottom < frame.top + m_nMinHeight) frame.bottom = frame.top + m_nMinHeight;
    } else {
      const int32_t width = m_bFixedSize ? m_nWidth : r.Width();
      const int32_t height = std::abs(m_bFixedSize ? m_nHeight : r.Height());
      frame = ViewRect{point.x - m_ptGrab.x, point.y - m_ptGrab.y, point.x - m_ptGrab.x + width,
                       point.y - m_ptGrab.y + height};
    }
    if (!m_bFeedbackHidden) {
      DrawDragRect(&frame, m_pDragRect);
      m_rcDrag = frame;
      m_pDragRect = &m_rcDrag;
    }
    return true;
  }
  if (mode < 0 || !HitTest(point)) return false;
  // A closed note shows its text in the view's tip.
  if (m_nObjType == ANNOT_OBJ_NOTE) {
    auto* note = static_cast<CAnnotNote*>(this);
    wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
    const bool closed = !note->GetNoteWnd() || !note->GetNoteWnd()->IsShown();
    if (canvas && closed && !note->GetContents().empty()) {
      const wxString text = WxStringFromIstr(reinterpret_cast<const ichar*>(note->GetContents().c_str()));
      if (canvas->GetToolTipText() != text) canvas->SetToolTip(text);
    }
  }
  return mode == MOUSE_MODE_HAND || mode == MOUSE_MODE_STICKY_NOTE || (mode >= 31 && mode <= MOUSE_MODE_ANNOT_LAST);
}

bool CAnnotMovableRect::OnLButtonDown(int mode, const ViewPoint& point) {
  if (!AcceptsMouseMode(mode) || !HitTest(point)) return false;
  BeginDrag(point, &m_rect, false, false);
  return true;
}

bool CAnnotMovableRect::OnLButtonUp(int mode) {
  (void)mode;
  if (!m_pDragTarget || !m_pView) return false;
  ZPRect* target = m_pDragTarget;
  const bool resizing = m_bResizing;
  const bool drawn = m_pDragRect != nullptr;
  const ViewRect frame = ordered(m_rcDrag);
  EndDrag();
  // A click that did not move changes nothing (and writes nothing).
  if (!drawn) {
    if (target != &m_rect) OnMoved();
    return true;
  }
  ZPRect page{};
  m_pView->GetLayout().ScreenToPageRectOn(m_nPage, frame, &page);
  if (target != &m_rect) {
    if (!m_bTargetInPageSpace) {
      const DVKQuadSpace space = viewSpace(m_pView, m_nPage);
      dvkQuadSpaceRotateRect(&space, &page);
    }
    *target = normalised(page);
    OnMoved();
    return true;
  }
  page = PageRectOfView(frame);
  const ZPRect old = normalised(m_rect);
  if (!resizing) {
    // A move keeps the size to the point: the frame's pixels only place it, by how far it went
    // from where the object is shown (the same whatever the page's turn, and for an object shown
    // at a fixed pixel size too).
    const ZPRect shown = PageRectOfView(ViewRectOf());
    const float dx = page.left - shown.left, dy = page.top - shown.top;
    page = ZPRect{old.top + dy, old.left + dx, old.bottom + dy, old.right + dx};
  }
  if (dvkRectEqual(&page, &old)) return true;
  ZPQuad quad;
  dvkRectToQuad(&quad, &page);
  if (m_pMaster && m_pMaster->PlaceObject(this, quad, resizing) != 0) ShowLastError();
  return true;
}

// ---- The selection frame ---------------------------------------------------------------------------

void CAnnotMaster::DropSelFrame() {
  // A gesture under way ends with its frame (the view stops tracking the mouse for it).
  if (m_pSelFrame && m_pSelFrame->state == SELRECT_MOVING) m_pSelFrame->EndMove();
  else if (m_pSelFrame && m_pSelFrame->state == SELRECT_STRETCHING) m_pSelFrame->EndStretch(0);
  m_pSelFrame.reset();
}

void CAnnotMaster::BuildSelFrame() {
  DropSelFrame();
  auto* o = dynamic_cast<CAnnotMovableRect*>(m_pSelected);
  if (!o || !m_pView || o->m_nPage < 0) return;
  if (o->m_nObjType != ANNOT_OBJ_WIDGET && !o->UsesSelectionFrame()) return;
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  ZPRect shown = o->m_rect;
  const DVKQuadSpace space = viewSpace(m_pView, o->m_nPage);
  dvkQuadSpaceMapRect(&space, &shown);
  dvkRectNormalise(&shown);
  ZPQuad quad;
  dvkRectToQuad(&quad, &shown);
  const ViewRect client = layout.ViewRectToClient(ordered(layout.PageToScreenRect(o->m_nPage, shown)));
  // Objects that keep their proportions have their corners only.
  const int handles = keepsAspect(o) ? SELRECT_HANDLES_CORNERS : SELRECT_HANDLES_ALL;
  m_pSelFrame = std::make_unique<CUnekSelectRect>();
  m_pSelFrame->Init(m_pView, nullptr, client, &quad, nullptr, nullptr, 0, handles, o->m_nPage);
  m_pSelFrame->frameColour = kAnnotFrameColour;
  m_pSelFrame->Redraw(0);
}

void CAnnotMaster::SyncSelFrame() {
  auto* o = dynamic_cast<CAnnotMovableRect*>(m_pSelected);
  if (!o || !m_pView || m_pSelFrame == nullptr || m_pSelFrame->state != SELRECT_IDLE) return;
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  ZPRect shown = o->m_rect;
  const DVKQuadSpace space = viewSpace(m_pView, o->m_nPage);
  dvkQuadSpaceMapRect(&space, &shown);
  dvkRectNormalise(&shown);
  const ViewRect client = layout.ViewRectToClient(ordered(layout.PageToScreenRect(o->m_nPage, shown)));
  if (sameViewRect(client, m_pSelFrame->frameRect)) return;
  const std::vector<SelectRectMark> before = m_pSelFrame->GetMarks();
  {
    SelectRectQuietMarks quiet(m_pView);
    BuildSelFrame();
  }
  InvalidateChangedMarks(m_pView, before, m_pSelFrame ? m_pSelFrame->GetMarks() : std::vector<SelectRectMark>{});
}

bool CAnnotMaster::TrackSelFrame(unsigned flags, const ViewPoint& point) {
  CUnekSelectRect& frame = *m_pSelFrame;
  const ViewPoint client = m_pView->GetLayout().ViewToClient(point);
  if (frame.state == SELRECT_MOVING) {
    frame.Redraw(1);
    frame.MoveTo(client);
    if (wxWindow* canvas = m_pView->GetCanvas()) canvas->SetCursor(wxCursor(wxCURSOR_SIZING));
    return true;
  }
  auto* o = dynamic_cast<CAnnotMovableRect*>(m_pSelected);
  if (frame.state != SELRECT_STRETCHING || !o) return false;
  const bool keep = (flags & COrvaloUnekView::MOUSE_KEY_SHIFT) != 0 || keepsAspect(o);
  frame.Redraw(1);
  frame.StretchTo(client, keep ? 1 : 0);
  return true;
}

bool CAnnotMaster::CommitFrame() {
  if (!m_pSelFrame || !m_pView) return false;
  CUnekSelectRect& frame = *m_pSelFrame;
  const bool resized = frame.state == SELRECT_STRETCHING;
  auto* o = dynamic_cast<CAnnotMovableRect*>(m_pSelected);
  ZPQuad quad = frame.quad;
  if (resized) frame.EndStretch(0);
  else frame.EndMove();
  if (!o) {
    DropSelFrame();
    return false;
  }
  const DVKQuadSpace space = viewSpace(m_pView, o->m_nPage);
  dvkQuadSpaceRotateQuad(&space, &quad);
  ZPRect bounds;
  dvkQuadBounds(&bounds, &quad);
  dvkRectNormalise(&bounds);
  const ZPRect now = normalised(o->m_rect);
  // An unchanged place shows the frame again where it was.
  if (dvkRectEqual(&bounds, &now)) {
    BuildSelFrame();
    return false;
  }
  DropSelFrame();
  const int rc = PlaceObject(o, quad, resized);
  // The object may be gone with its page meanwhile; only a live selected one is framed again.
  if (m_pSelected == o) BuildSelFrame();
  if (rc) ShowLastError();
  return rc == 0;
}

// ---- Committing a new place with its undo step -------------------------------------------------------

void* CAnnotMaster::KeepPlace(CAnnotMovableRect* object) {
  ZPArray* kept = keepPlace(pdfOf(m_pView), object);
  if (!kept && dvkErrorGetCode() == 0) DVKERR(DVK_ERR_NO_MEMORY, "%s", "No room to keep the annotation's place");
  return kept;
}

int CAnnotMaster::RecordPlace(CAnnotMovableRect* object, void* kept, bool resized) {
  ZPDoc* pdf = pdfOf(m_pView);
  ZPSelect* select = pdf ? zpDocGetSelect(pdf) : nullptr;
  if (!object || !kept || !select) return 0;
  return zpSelectUndoSaveAnnotPlace(select, object->m_nPage, kept, object->m_pDict, placeLabel(object, resized),
                                    &object->m_rect);
}

int CAnnotMaster::PlaceObject(CAnnotMovableRect* object, const ZPQuad& quad, bool resize) {
  if (!object || !object->m_pDict) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The annotation is not on a page");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // Kept first: a change that cannot be undone is not made.
  const ZPRect before = object->m_rect;
  void* kept = KeepPlace(object);
  if (!kept) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  if (object->m_nObjType == ANNOT_OBJ_NOTE) {
    auto* note = static_cast<CAnnotNote*>(object);
    rc = resize ? note->ResizeTo(quad) : note->MoveTo(quad);
  } else {
    auto* widget = static_cast<CAnnotWidget*>(object);
    rc = resize ? widget->ResizeTo(quad) : widget->MoveTo(quad);
  }
  if (rc) return rc;
  rc = RecordPlace(object, kept, resize);
  // The page's pictures show the object where it is now. Drawing them again may build the page's
  // objects anew: nothing of this object is used after.
  RedrawPlaces(m_pView, m_pages, object->m_nPage, before, object->m_rect);
  return rc;
}

// ---- What the view asks of the selection -------------------------------------------------------------

bool CAnnotMaster::IsOverObject(const ViewPoint& point) {
  if (m_pSelFrame && m_pSelFrame->state == SELRECT_MOVING) return true;
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->HitTest(point)) return true;
  return false;
}

int CAnnotMaster::GetFrameHandle(const ViewPoint& point) {
  if (!m_pSelFrame || !m_pView) return 0;
  if (m_pSelFrame->state == SELRECT_STRETCHING) return m_pSelFrame->dragHandle;
  return m_pSelFrame->HitTestHandle(m_pView->GetLayout().ViewToClient(point));
}

bool CAnnotMaster::HideDragFeedback() {
  bool hidden = false;
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->GetDragRect()) {
      o->HideDragFeedback();
      hidden = true;
    }
  return hidden;
}

bool CAnnotMaster::OnKeyArrow(int key, bool bigStep) {
  auto* o = dynamic_cast<CAnnotMovableRect*>(m_pSelected);
  if (!o || !m_pSelFrame || !m_pView || !m_pView->HasPermission(VIEW_PERM_MODIFY)) return false;
  if (m_pSelFrame->state != SELRECT_IDLE) return true;  // a drag of the frame is under way
  const float step = bigStep ? 10.0f : 1.0f;
  float dx = 0, dy = 0;
  switch (key) {
    case WXK_LEFT: dx = -step; break;
    case WXK_RIGHT: dx = step; break;
    case WXK_UP: dy = step; break;
    case WXK_DOWN: dy = -step; break;
    default: return false;
  }
  // One unit of the page as the page is shown: the move turned back into the page's own space.
  ZPRect shown = o->m_rect;
  const DVKQuadSpace space = viewSpace(m_pView, o->m_nPage);
  dvkQuadSpaceMapRect(&space, &shown);
  dvkRectNormalise(&shown);
  ZPQuad quad;
  dvkRectToQuad(&quad, &shown);
  dvkQuadOffset(&quad, dx, dy);
  dvkQuadSpaceRotateQuad(&space, &quad);
  DropSelFrame();
  const int rc = PlaceObject(o, quad, false);
  if (m_pSelected == o) BuildSelFrame();
  if (rc) ShowLastError();
  return true;
}

bool CAnnotMaster::OnKeyDelete(int mode) {
  auto* o = dynamic_cast<CAnnotMovableRect*>(m_pSelected);
  if (!o) return false;
  const bool formMode = mode >= 24 && mode <= MOUSE_MODE_SHAPE_LAST;
  const bool noteMode = mode == MOUSE_MODE_HAND || mode == MOUSE_MODE_OBJECT || mode == MOUSE_MODE_STICKY_NOTE ||
                        (mode >= 31 && mode <= MOUSE_MODE_ANNOT_LAST);
  int rc = 0;
  if (formMode && o->m_nObjType == ANNOT_OBJ_WIDGET) {
    rc = static_cast<CAnnotWidget*>(o)->Delete(false, "delete form element");
  } else if (noteMode && !formMode && !IsDrawingPolygon() && o->m_nObjType == ANNOT_OBJ_NOTE) {
    rc = static_cast<CAnnotNote*>(o)->Delete(false);
  } else {
    return false;
  }
  if (rc) ShowLastError();
  return rc == 0;
}

// ---- The note window's clipboard --------------------------------------------------------------------

bool CAnnotMaster::CopyInPopup() {
  if (!m_pActiveField || !m_pView) return false;
  if (m_pView->HasPermission(VIEW_PERM_COPY) || m_pView->HasPermission(VIEW_PERM_FILL_FORMS)) m_pActiveField->Copy();
  else ShowMessageId(kStringNoCopy);
  return true;
}

bool CAnnotMaster::CutInPopup() {
  if (!m_pActiveField || !m_pView) return false;
  if (m_pView->HasPermission(VIEW_PERM_COPY) || m_pView->HasPermission(VIEW_PERM_FILL_FORMS)) m_pActiveField->Cut();
  else ShowMessageId(kStringNoCopy);
  return true;
}

bool CAnnotMaster::PasteInPopup() {
  if (!m_pActiveField || !m_pView) return false;
  if (m_pView->HasPermission(VIEW_PERM_MODIFY) || m_pView->HasPermission(VIEW_PERM_FILL_FORMS)) m_pActiveField->Paste();
  return true;
}

// ---- The selected stamp -----------------------------------------------------------------------------

int CAnnotMaster::GetSelectedStampIndex(int* userStamp) const {
  if (userStamp) *userStamp = -1;
  const auto* o = dynamic_cast<const CAnnotMovableRect*>(m_pSelected);
  if (!o || o->m_nObjType != ANNOT_OBJ_NOTE || o->m_nKind != ZPANNOT_STAMP) return -1;
  const ZPAnnot* annot = static_cast<const CAnnotNote*>(o)->m_pAnnot;
  if (!annot) return -1;
  const char* name = annot->icon;
  if (const int standard = StandardStampIndex(name); standard >= 0) return standard;
  int32_t count = 0;
  ichar** stamps = zpGetUserStamps(&count);
  for (int32_t i = 0; stamps && i < count; i++) {
    char* utf8 = stamps[i] ? istrtoUTF8Alloc(stamps[i]) : nullptr;
    if (utf8 && userStamp && *userStamp < 0 && std::strcmp(utf8, name) == 0) *userStamp = int(i);
    free(utf8);
    free(stamps[i]);
  }
  free(stamps);
  return -1;
}

// ---- Brushes shared by the widgets ----------------------------------------------------------------------

const wxBrush* CAnnotMaster::GetSharedBrush(uint32_t rgb) {
  for (const auto& [colour, brush] : m_brushes)
    if (colour == rgb) return brush.get();
  // Room for 99: the hundredth colour gets none, and the widget paints without it.
  if (m_brushes.size() + 1 >= 100) return nullptr;
  m_brushes.emplace_back(rgb, std::make_unique<wxBrush>(wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
  return m_brushes.back().second.get();
}

const wxBrush* CAnnotMaster::GetWhiteBrush() { return GetSharedBrush(0xFFFFFF); }

const wxBrush* CAnnotMaster::GetFieldBrush() { return GetSharedBrush(0xDDE4FF); }

// ---- A note's new place ---------------------------------------------------------------------------------

void CAnnotNote::OnMoved() {
  // The open note window keeps to its place on the page (Draw places it); then the write.
  if (UpdateAnnot() != 0) ShowLastError();
}

int CAnnotNote::MoveTo(const ZPQuad& quad) {
  ZPRect bounds;
  dvkQuadBounds(&bounds, &quad);
  dvkRectNormalise(&bounds);
  // A move keeps the size: only the frame's corner counts.
  const ZPRect old = normalised(m_rect);
  const ZPRect placed{bounds.top, bounds.left, bounds.top - (old.top - old.bottom), bounds.left + (old.right - old.left)};
  const ZPRect before = m_rect;
  Invalidate();
  m_rect = placed;
  if (int rc = UpdateAnnot()) {
    m_rect = before;
    return rc;
  }
  Invalidate();
  return 0;
}

int CAnnotNote::ResizeTo(const ZPQuad& quad) {
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  ZPPage* page = m_pMaster && m_pMaster->GetPages().count(m_nPage) ? m_pMaster->GetPages().at(m_nPage) : nullptr;
  if (!m_pAnnot || !pdf || !page) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The annotation's page is not loaded");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPRect bounds;
  dvkQuadBounds(&bounds, &quad);
  dvkRectNormalise(&bounds);
  const ZPRect old = normalised(m_rect);
  // A zero-width or zero-height shape is not scaled that way (there is nothing to divide by).
  const float sx = extentRatio(bounds.right - bounds.left, old.right - old.left);
  const float sy = extentRatio(bounds.top - bounds.bottom, old.top - old.bottom);
  const ZPRect before = m_rect;
  Invalidate();
  if (m_nKind == ZPANNOT_STAMP) {
    // A stamp scales uniformly, by its width; its height follows.
    m_fStampScale *= sx;
    float scaleX = 1, scaleY = 1;
    zpAnnotGetScale(m_pAnnot, &scaleX, &scaleY);
    zpAnnotSetScale(m_pAnnot, scaleX * sx, scaleY * sx);
    bounds.bottom = bounds.top - (old.top - old.bottom) * sx;
  } else if (sx != 1 || sy != 1) {
    const ZPMatrix scale{sx, 0, 0, sy, 0, 0};
    if (int rc = zpAnnotTransformDisplayList(page, m_pAnnot, &scale)) return rc;
  }
  m_rect = bounds;
  if (int rc = UpdateAnnot()) {
    m_rect = before;
    return rc;
  }
  Invalidate();
  return 0;
}

// ---- Undo of a move or resize -------------------------------------------------------------------------

int UndoAnnotPlaceStep(COrvaloUnekView* view, const ZPUndoInfo* info) {
  ZPDoc* pdf = pdfOf(view);
  auto* kept = static_cast<ZPArray*>(info->uiObject);
  auto* dict = static_cast<ZPDict*>(info->uiObject2);
  if (!pdf || !kept || !dict || zpArrayGetCount(kept) < kPlaceCount) return 0;
  // The page that holds it now (pages may have moved since); none: it went with its page.
  const int32_t index = zpDocFindAnnotPage(pdf, dict);
  ZPPage* page = index >= 0 ? zpDocGetPage(pdf, index) : nullptr;
  if (!page) {
    dvkErrorClear();
    return 0;
  }
  ZPObj* savedDict = zpArrayGet(kept, kPlaceDict);
  ZPObj* savedPopup = zpArrayGet(kept, kPlacePopup);
  const ZPRect rect{keptNumber(kept, kPlaceTop), keptNumber(kept, kPlaceLeft), keptNumber(kept, kPlaceBottom),
                    keptNumber(kept, kPlaceRight)};
  const uint32_t changed = uint32_t(keptNumber(kept, kPlaceChanged));
  int rc = 0;
  ZPRect area = rect;
  // A page record made again since has its lists read first.
  zpPageGetAnnotList(page);
  zpPageGetFieldList(page);
  dvkErrorClear();
  if (ZPAnnot* annot = zpPageFindAnnot(page, dict)) {
    area = annot->rect;
    // The list was scaled with the rectangle: it is scaled back (a stamp's scale is put back).
    if (annot->kind != ZPANNOT_STAMP) {
      const ZPMatrix back = scaleBetween(annot->rect, rect);
      if (!isIdentity(back)) rc = zpAnnotTransformDisplayList(page, annot, &back);
    }
    if (!rc) rc = restoreDict(pdf, dict, zpObjGetDict(savedDict));
    if (!rc && annot->popupDict && zpObjGetType(savedPopup) == ZPOBJ_DICT)
      rc = restoreDict(pdf, annot->popupDict, zpObjGetDict(savedPopup));
    if (!rc) {
      annot->rect = rect;
      zpAnnotSetScale(annot, keptNumber(kept, kPlaceScaleX), keptNumber(kept, kPlaceScaleY));
      annot->normal.changed = changed;
      if (annot->popupDict) zpAnnotGetRect(annot->popupDict, &annot->popupRect);
      char date[ZPDICT_CSTRING_SIZE];
      if (zpDictGetCString(dict, "M", date) >= 0) snprintf(annot->date, sizeof annot->date, "%s", date);
      dvkErrorClear();
    }
  } else if (ZPAcroForm* field = zpPageFindFieldByWidget(page, dict)) {
    area = field->rect;
    if (field->appearance) {
      const ZPMatrix back = scaleBetween(field->rect, rect);
      if (!isIdentity(back)) {
        ZPAnnotPoolScope pool(page, field->pool);
        ZPAnnotQuietPage quiet(page);
        zpVisualListTransform(page, field->appearance, nullptr, &back, 1);
        field->bbox = ZPRect{field->bbox.top * back.d, field->bbox.left * back.a, field->bbox.bottom * back.d,
                             field->bbox.right * back.a};
      }
    }
    rc = restoreDict(pdf, dict, zpObjGetDict(savedDict));
    if (!rc) {
      field->rect = normalised(rect);
      field->dirty = changed;
    }
  }
  if (rc) {
    zpPageRelease(page);
    return rc;
  }
  zpDocSetModified(pdf);
  // The layer's object takes the place back (it may have been built again since).
  CAnnotMaster* layer = view->GetAnnotMaster();
  if (CAnnotMovableRect* o = layer ? layer->FindByDict(dict) : nullptr) {
    o->Invalidate();
    const bool selected = layer->IsSelected(o);
    if (selected) layer->Deselect();
    o->m_rect = rect;
    if (o->m_nObjType == ANNOT_OBJ_NOTE) {
      auto* note = static_cast<CAnnotNote*>(o);
      if (note->m_pAnnot) {
        zpAnnotGetQuadRects(note->m_pAnnot, &note->m_quad);
        note->m_rcPopup = note->m_pAnnot->popupRect;
        float sx = 1, sy = 1;
        zpAnnotGetScale(note->m_pAnnot, &sx, &sy);
        note->m_fStampScale = sx;
      }
      AnnotListRefreshItems(dict, pdf);
    } else {
      auto* widget = static_cast<CAnnotWidget*>(o);
      if (widget->m_pField) o->m_rect = widget->m_pField->rect;
      if (WidgetField* window = widget->GetFieldWindow()) {
        const ViewRect c = widget->ClientRect();
        window->SetSize(wxRect(c.left, c.top, std::max(1, c.Width()), std::max(1, c.Height())));
      }
    }
    if (selected) layer->Select(o);
    o->Invalidate();
  }
  DVKQuadSpace space{};
  zpPageGetQuadSpace(page, &space);
  ZPRect areas[2] = {normalised(area), normalised(rect)};
  for (ZPRect& a : areas) dvkQuadSpaceMapRect(&space, &a), dvkRectNormalise(&a), dvkRectGrow(&a, 2, 2);
  view->RedrawEditedArea(index, std::span<const ZPRect>(areas, 2));
  zpPageRelease(page);
  return 0;
}
