// A note made by the comment tools: its engine annotation, the drag that goes on from the press
// that made it (a sticky note's pop-up, a stamp's size), the shape drawn for it and its opacity.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/window.h>

#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "annots/zpfannot_write.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/notepopup.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "gui/annots/standardstamps.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

// Builds the engine annotation behind a CAnnotNote and then adjusts it in place. CreateAnnot comes
// first, because the placing, shape and opacity methods work on the m_pAnnot it sets and do
// nothing useful without it. They reach the page through LayerPage, change the annotation, and
// copy the resulting rectangle, quad or colour back into the note, so that hit tests and drawing
// agree with the engine. Repainting goes through AnnotRedrawArea for the page's picture and
// Invalidate for the canvas.
ichar* copyText(const std::u16string& text) {
  if (text.empty()) return nullptr;
  auto* out = static_cast<ichar*>(malloc((text.size() + 1) * sizeof(ichar)));
  if (!out) return nullptr;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return out;
}

// Corners run from bottom left up and round to bottom right. A rectangle with left 10, right 30,
// bottom 5 and top 25 gives (10,5), (10,25), (30,25), (30,5).
ZPQuad quadOf(const ZPRect& r) {
  ZPQuad q{};
  q.pt[0] = ZPPoint{r.left, r.bottom};
  q.pt[1] = ZPPoint{r.left, r.top};
  q.pt[2] = ZPPoint{r.right, r.top};
  q.pt[3] = ZPPoint{r.right, r.bottom};
  return q;
}

}  // namespace

// The rectangle comes in the page's own orientation and is mapped to the displayed one when the
// view supplies a rotation.
void AnnotRedrawArea(COrvaloUnekView* view, int32_t page, ZPRect rect) {
  if (!view || page < 0) return;
  DVKQuadSpace space;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(page, &space) == 0)
    dvkQuadSpaceMapRect(&space, &rect);
  // The margin below relies on top being above bottom and left before right, and a rotation can
  // swap them. ZPRect is ordered top, left, bottom, right with y upwards, so top 100, left 50,
  // bottom 80, right 90 grows to 108, 42, 72, 98.
  dvkRectNormalise(&rect);
  view->RedrawEditedArea(page, ZPRect{rect.top + 8, rect.left - 8, rect.bottom - 8, rect.right + 8});
}


int CAnnotNote::CreateAnnot() {
  // A second call keeps the existing annotation and reports success.
  if (m_pAnnot) return 0;
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  // LayerPage reads m_pMaster without testing it, so the test has to come first.
  ZPPage* page = pdf && m_pMaster ? LayerPage() : nullptr;
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  std::string name;
  if (m_nKind == ZPANNOT_TEXT) {
    name = m_pMaster->GetLastIconName();
    if (name.empty()) name = "Note";
  } else if (m_nKind == ZPANNOT_STAMP) {
    ViewHost* host = ViewHost::Get();
    const int index = host ? host->GetStampIndex() : 0;
    // A standard stamp wins; only index -1 turns to the user's own stamps. Without a name from
    // either, the call ends before an annotation exists.
    if (const char* standard = StandardStampName(index)) {
      name = standard;
    } else if (index == -1 && host) {
      if (char* user = zpGetUserStampName(host->GetUserStampIndex())) {
        name = user;
        free(user);
      }
    }
    if (name.empty()) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "No stamp is chosen for the stamp tool");
      return DVK_ERR_INVALID_ARG;
    }
    if (m_strSubject.empty()) {
      // The display name (UTF-8) as the subject.
      ichar* shown = utf8toistrAlloc(StampDisplayName(name.c_str()).c_str());
      if (shown) m_strSubject = shown;
      free(shown);
    }
  }
  // Text already typed in the pop-up replaces the stored contents before they are copied into the
  // annotation.
  if (CNoteWnd* window = GetNoteWnd()) m_strContents = window->GetText();
  const bool open = m_nKind == ZPANNOT_TEXT;
  ZPAnnot* annot =
      zpAnnotCreate(pdf, m_nPage, &m_rect, name.empty() ? nullptr : name.c_str(), copyText(m_strAuthor),
                    copyText(m_strContents), copyText(m_strSubject), &m_rcPopup, open ? 1 : 0,
                    m_pMaster->GetNoteColour(), m_pMaster->GetLineWidth(), 1, m_nKind);
  if (!annot) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  // Creation places notes (by their icon) and highlights; the other kinds take the rectangle now.
  int rc = 0;
  if (m_nKind != ZPANNOT_TEXT && m_nKind != ZPANNOT_HIGHLIGHT)
    rc = zpAnnotUpdate(pdf, annot, &m_rect, nullptr, annot->open, annot->title, annot->contents, annot->subject,
                       nullptr);
  if (!rc) rc = zpPageAppendAnnot(page, annot);
  // A half-made annotation is taken off the page before its record is freed. m_pAnnot is still
  // null here, so CreateAnnot can be called again.
  if (rc) {
    zpAnnotDelete(page, annot);
    zpAnnotFree(annot);
    return rc;
  }
  m_pAnnot = annot;
  m_pDict = annot->dict;
  // The rectangle is read back because creation may have placed the annotation elsewhere than
  // asked.
  m_rect = annot->rect;
  m_quad = quadOf(m_rect);
  m_bPopupOpen = open ? 1 : 0;
  std::memcpy(m_colour, annot->colour, sizeof m_colour);
  m_strModDate.clear();
  zpPageSetEdited(page);
  AnnotRedrawArea(m_pView, m_nPage, m_rect);
  return 0;
}

void CAnnotNote::StartPlacement(const ZPPoint& pagePoint) {
  wxWindow* canvas = m_pView ? m_pView->GetCanvas() : nullptr;
  if (!canvas || !m_bHasPopup) return;
  if (!m_pPopup) {
    auto* window = new CNoteWnd(this);
    // m_pPopup is set only once the window exists, so a failed Create leaves the note without one
    // and a later call tries again.
    if (!window->Create(canvas, PopupClientRect())) {
      delete window;
      return;
    }
    m_pPopup = window;
  }
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  // The press goes from page space to the displayed orientation, then to view and finally client
  // pixels, which the drag works in.
  ZPPoint shown = pagePoint;
  DVKQuadSpace space;
  if (layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(m_nPage, &space) == 0)
    dvkQuadSpaceMapPoint(&space, &shown);
  const ViewPoint client = layout.ViewToClient(layout.PageToScreenPoint(m_nPage, shown));
  // The pop-up takes the mouse for the rest of the press: the view's hold on it would outlast it.
  if (canvas->HasCapture()) canvas->ReleaseMouse();
  m_pPopup->BeginSizeDrag(wxPoint(client.x, client.y));
}

// Places the stamp's artwork, then fits it to the drag. A null or zero-area rectangle, as from a
// click without a drag, uses the note's present rectangle and skips the scaling.
int CAnnotNote::ApplyPlacedRect(const ZPRect* dragged) {
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  ZPPage* page = pdf && m_pMaster ? LayerPage() : nullptr;
  if (!page || !m_pAnnot) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPRect want{};
  bool sized = false;
  if (dragged) {
    want = *dragged;
    dvkRectNormalise(&want);
    sized = want.right - want.left > 0 && want.top - want.bottom > 0;
  }
  ViewHost* host = ViewHost::Get();
  // -1 stands for no user stamp, so the frame's user stamp counts only while its stamp index is
  // -1.
  const int userStamp = host && host->GetStampIndex() == -1 ? host->GetUserStampIndex() : -1;
  ZPRect at = sized ? want : m_rect;
  if (int rc = zpAnnotPlaceStamp(pdf, page, m_pAnnot, &at, userStamp)) return rc;
  ZPRect placed = m_pAnnot->rect;
  dvkRectNormalise(&placed);
  if (sized) {
    // The stamp keeps its proportions at the dragged width.
    const float oldWidth = placed.right - placed.left, oldHeight = placed.top - placed.bottom;
    // Only the dragged width counts. Artwork placed 100 by 50 and dragged 150 wide gets scale 1.5
    // and becomes 150 by 75, with its top left corner fixed.
    const float scale = oldWidth > 0 ? (want.right - want.left) / oldWidth : 1;
    // Changes under 0.05 percent are skipped, as are scales that are not finite and positive.
    if (std::isfinite(scale) && scale > 0 && std::fabs(scale - 1) >= 0.0005f) {
      m_fStampScale *= scale;
      zpAnnotSetScale(m_pAnnot, m_fStampScale, m_fStampScale);
      placed = ZPRect{placed.top, placed.left, placed.top - oldHeight * scale, placed.left + oldWidth * scale};
      if (int rc = zpAnnotUpdate(pdf, m_pAnnot, &placed, nullptr, m_pAnnot->open, m_pAnnot->title, m_pAnnot->contents,
                                 m_pAnnot->subject, nullptr))
        return rc;
      m_pAnnot->normal.changed = 1;
    }
  }
  // This must precede UpdateAnnot, which writes m_rect to the annotation and would otherwise put
  // the old rectangle back.
  m_rect = m_pAnnot->rect;
  m_quad = quadOf(m_rect);
  zpPageSetEdited(page);
  if (int rc = UpdateAnnot()) return rc;
  Invalidate();
  AnnotRedrawArea(m_pView, m_nPage, m_rect);
  return 0;
}

void CAnnotNote::SetShape(ZPVisual* shape, float lineWidth) {
  // The shape carries its own line width, which becomes the border's.
  (void)lineWidth;
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  ZPPage* page = pdf && m_pMaster ? LayerPage() : nullptr;
  if (!shape || !page || !m_pAnnot) return;
  // Kept because the shape may move the rectangle: both the old and the new area need redrawing.
  const ZPRect before = m_rect;
  int rc = 0;
  {
    // The inner block ends both scope objects before the error message or any redrawing.
    ZPAnnotPoolScope pool(page, m_pAnnot->normal.pool);
    ZPAnnotQuietPage quiet(page);
    // No width added: the shape's bounds hold its stroke already, and are the rectangle.
    float width = 0;
    rc = zpAnnotSetFromVisList(page, m_pAnnot, shape, nullptr, &width);
  }
  // The shape stays off the page: the note keeps its rectangle, and the user is told why.
  if (rc) {
    ShowLastError();
    return;
  }
  m_rect = m_pAnnot->rect;
  m_quad = quadOf(m_rect);
  std::memcpy(m_colour, m_pAnnot->colour, sizeof m_colour);
  zpPageSetEdited(page);
  if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag(true);
  AnnotRedrawArea(m_pView, m_nPage, before);
  AnnotRedrawArea(m_pView, m_nPage, m_rect);
  Invalidate();
}

int CAnnotNote::SetOpacity(float opacity) {
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  ZPPage* page = pdf && m_pMaster ? LayerPage() : nullptr;
  if (!page || !m_pAnnot) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  if (int rc = zpAnnotSetOpacity(page, m_pAnnot, opacity)) return rc;
  // The master is given the value the annotation holds after the change, not the argument.
  if (m_pMaster) m_pMaster->SetOpacity(m_pAnnot->opacity);
  Invalidate();
  if (COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr) doc->SetModifiedFlag(true);
  return 0;
}
