// The objects of the annotation layer: hit tests, invalidation and the selection mark.
#include "gui/annots/annotobjects.h"

#include <wx/dc.h>
#include <wx/window.h>

#include <algorithm>
#include <cstring>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "annots/zphighlight.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/view/orvalounekrect.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// Colours of the selection marks (0xRRGGBB): the layer's frame, and the one-pixel frame of the
// kinds without it.
constexpr uint32_t kFrameColour = 0x6EE6FF;
constexpr uint32_t kPlainColour = 0xB4B4B4;
// Deeper Parent chains than any real form has: the walk for an inherited entry stops there.
constexpr int kMaxParentDepth = 32;

std::u16string copyText(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// Contents keep their line breaks as CR LF (the parsed text has CR alone).
std::u16string withCrLf(const char16_t* text) {
  std::u16string out;
  if (!text) return out;
  for (const char16_t* c = text; *c; c++) {
    out.push_back(*c);
    if (*c == u'\r' && c[1] != u'\n') out.push_back(u'\n');
  }
  return out;
}

// The paint DC is in client pixels.
void drawFrame(COrvaloUnekView* view, wxDC* dc, const ViewRect& v, uint32_t colour, int width) {
  const ViewRect r = view->GetLayout().ViewRectToClient(v);
  const wxPen oldPen = dc->GetPen();
  const wxBrush oldBrush = dc->GetBrush();
  dc->SetPen(wxPen(wxColour(colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF), width));
  dc->SetBrush(*wxTRANSPARENT_BRUSH);
  dc->DrawRectangle(r.left, r.top, std::max(r.Width(), 1), std::max(r.Height(), 1));
  dc->SetPen(oldPen);
  dc->SetBrush(oldBrush);
}

}  // namespace

// ---- CAnnotMovableRect ------------------------------------------------------------------------------

CAnnotMovableRect::CAnnotMovableRect(CAnnotMaster* master, COrvaloUnekView* view, int objType)
    : m_pMaster(master), m_pView(view), m_nObjType(objType) {
  if (m_pMaster) m_pMaster->AddObject(this);
}

ViewRect CAnnotMovableRect::ViewRectOf() {
  if (!m_pView) return ViewRect{0, 0, 0, 0};
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  ZPRect shown = m_rect;
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(m_nPage, &space) == 0)
    dvkQuadSpaceMapRect(&space, &shown);
  return OrvaloOrderedRect(layout.PageToScreenRect(m_nPage, shown));
}

bool CAnnotMovableRect::OnMouseMove(int mode, const ViewPoint& point) {
  // Hover hints (a note's text in the tip, a field's tip) come with the note and field windows.
  (void)mode;
  (void)point;
  return false;
}

bool CAnnotMovableRect::OnLButtonDown(int mode, const ViewPoint& point) {
  if (!AcceptsMouseMode(mode) || !HitTest(point)) return false;
  if (m_pMaster && !m_pMaster->IsSelected(this)) m_pMaster->Select(this);
  return true;
}

bool CAnnotMovableRect::OnLButtonUp(int mode) {
  (void)mode;
  return false;
}

void CAnnotMovableRect::Invalidate() {
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!canvas) return;
  const ViewRect c = m_pView->GetLayout().ViewRectToClient(ViewRectOf());
  canvas->RefreshRect(wxRect(c.left - 10, c.top - 10, c.Width() + 20, c.Height() + 20), true);
}

bool CAnnotMovableRect::HitTest(const ViewPoint& point) {
  if (!m_pView) return false;
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  ZPPoint p{};
  if (layout.ScreenToPagePoint(point, &p) != m_nPage || m_nPage < 0) return false;
  // The page point is in the displayed orientation; the rectangle in the page's own.
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(m_nPage, &space) == 0)
    dvkQuadSpaceRotatePoint(&space, &p);
  const float left = std::min(m_rect.left, m_rect.right), right = std::max(m_rect.left, m_rect.right);
  const float bottom = std::min(m_rect.bottom, m_rect.top), top = std::max(m_rect.bottom, m_rect.top);
  return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
}

bool CAnnotMovableRect::UsesSelectionFrame() const {
  return (m_nKind >= ZPANNOT_SQUARE && m_nKind <= ZPANNOT_POLYGON) ||
         (m_nKind >= ZPANNOT_POPUP && m_nKind <= ZPANNOT_SQUIGGLY);
}

// ---- CAnnotNote -------------------------------------------------------------------------------------

CAnnotNote::CAnnotNote(const AnnotNoteInit& init)
    : CAnnotMovableRect(init.master, init.view, ANNOT_OBJ_NOTE), m_pAnnot(init.annot) {
  m_nKind = init.kind;
  m_nPage = init.page;
  if (init.rect) m_rect = *init.rect;
  if (init.quad) m_quad = *init.quad;
  m_strSubject = copyText(init.subject);
  m_strAuthor = copyText(init.author);
  m_strDate = copyText(init.date);
  m_strContents = withCrLf(init.contents);
  m_rcPopup = init.popupRect;
  m_bPopupOpen = init.open;
  if (m_pAnnot) {
    std::memcpy(m_colour, m_pAnnot->colour, sizeof m_colour);
    m_pDict = zpAnnotGetDict(m_pAnnot);
  }
}

bool CAnnotNote::Draw(wxDC* dc) {
  if (!dc || !m_pView) return false;
  if (m_pMaster && m_pMaster->IsSelected(this)) {
    const ViewRect r = ViewRectOf();
    m_nWidth = r.Width();
    m_nHeight = r.Height();
    if (UsesSelectionFrame()) drawFrame(m_pView, dc, r, kFrameColour, 2);
    else drawFrame(m_pView, dc, r, kPlainColour, 1);
  }
  return true;
}

bool CAnnotNote::OnContextMenu(int mode, const ViewPoint& point) {
  // The note's menu (Open Note, Properties..., Delete) comes with the note windows.
  (void)mode;
  (void)point;
  return false;
}

bool CAnnotNote::OnLButtonDblClk(int mode, const ViewPoint& point) {
  // Opening the note's window comes with the note windows.
  (void)mode;
  (void)point;
  return false;
}

bool CAnnotNote::CoversPoint(const ZPPoint& point) const {
  ZPQuad quads[64];
  const int32_t n = std::min<int32_t>(zpAnnotGetQuadPoints(m_pDict, quads, 64), 64);
  for (int32_t i = 0; i < n; i++)
    if (dvkQuadContainsPoint(&quads[i], &point)) return true;
  if (n > 0) return false;
  const float left = std::min(m_rect.left, m_rect.right), right = std::max(m_rect.left, m_rect.right);
  const float bottom = std::min(m_rect.bottom, m_rect.top), top = std::max(m_rect.bottom, m_rect.top);
  return point.x >= left && point.x <= right && point.y >= bottom && point.y <= top;
}

int CAnnotNote::DeleteAnnot() {
  if (!m_pAnnot || !m_pMaster) return 0;
  const auto& pages = m_pMaster->GetPages();
  const auto it = pages.find(m_nPage);
  ZPPage* page = it == pages.end() ? nullptr : it->second;
  if (!page) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The annotation's page is not loaded");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (int rc = zpAnnotDelete(page, m_pAnnot)) return rc;
  zpAnnotFree(m_pAnnot);
  m_pAnnot = nullptr;
  m_pDict = nullptr;
  zpPageSetEdited(page);
  return 0;
}

bool CAnnotNote::AcceptsMouseMode(int mode) {
  return mode == MOUSE_MODE_HAND || mode == MOUSE_MODE_STICKY_NOTE || (mode >= 31 && mode <= MOUSE_MODE_ANNOT_LAST);
}

// ---- CAnnotWidget -----------------------------------------------------------------------------------

int AnnotWidgetFieldType(ZPDict* widget) {
  ZPDict* d = widget;
  for (int depth = 0; d && depth < kMaxParentDepth; depth++) {
    if (ZPObj* type = zpDictProbe(d, "FT")) {
      const ZPName* name = zpObjGetType(type) == ZPOBJ_NAME ? zpObjGetName(type) : nullptr;
      const char* text = name ? zpNameGetStr(name) : nullptr;
      if (!text) return 0;
      if (!std::strcmp(text, "Btn")) return 1;
      if (!std::strcmp(text, "Tx")) return 2;
      if (!std::strcmp(text, "Ch")) return 3;
      if (!std::strcmp(text, "Sig")) return 5;
      return 0;
    }
    d = zpDictProbeDict(d, "Parent");
  }
  return 0;
}

namespace {

uint32_t fieldFlags(ZPDict* widget) {
  ZPDict* d = widget;
  for (int depth = 0; d && depth < kMaxParentDepth; depth++) {
    if (ZPObj* flags = zpDictProbe(d, "Ff")) {
      float value = 0;
      return zpObjGetFiniteNumber(flags, &value) && value >= 0 ? static_cast<uint32_t>(zpObjGetInt64(flags)) : 0;
    }
    d = zpDictProbeDict(d, "Parent");
  }
  return 0;
}

}  // namespace

CAnnotWidget::CAnnotWidget(ZPDict* widget, const ZPRect& rect, CAnnotMaster* master, COrvaloUnekView* view,
                           int32_t page)
    : CAnnotMovableRect(master, view, ANNOT_OBJ_WIDGET) {
  m_pDict = widget;
  m_nPage = page;
  m_rect = rect;
  m_nKind = ZPANNOT_WIDGET;
  m_nFieldType = AnnotWidgetFieldType(widget);
  m_nFieldFlags = fieldFlags(widget);
}

bool CAnnotWidget::Draw(wxDC* dc) {
  if (!dc || !m_pView) return false;
  const ViewRect r = ViewRectOf();
  m_nWidth = r.Width();
  m_nHeight = r.Height();
  if (m_pMaster && m_pMaster->IsSelected(this)) drawFrame(m_pView, dc, r, kFrameColour, 2);
  return true;
}

bool CAnnotWidget::OnContextMenu(int mode, const ViewPoint& point) {
  // The field's menu comes with the form-field windows.
  (void)mode;
  (void)point;
  return false;
}

bool CAnnotWidget::OnLButtonDblClk(int mode, const ViewPoint& point) {
  // The properties sheet comes with the form-field windows.
  (void)mode;
  (void)point;
  return false;
}

bool CAnnotWidget::AcceptsMouseMode(int mode) {
  return mode >= 24 && mode <= MOUSE_MODE_SHAPE_LAST && m_nFieldType != 5;
}
