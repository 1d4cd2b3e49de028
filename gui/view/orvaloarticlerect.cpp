// The article bead rectangle: drawn beads become beads of a thread, in drawing order.
#include "gui/view/orvaloarticlerect.h"

#include <wx/app.h>

#include "annots/zpannot.h"
#include "annots/zparticle.h"
#include "gui/dialogs/articledeletedlg.h"
#include "gui/features/ui/orvarticleprefs.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"

// The check is made on demand: nothing tells the rectangle that the view changed documents, so
// methods that use the bead call this first. Bead, thread and continuing flag are dropped
// together, since the pointers belong to the document recorded by SetBead.
int CArticleRect::HasObject() {
  if (m_pBead && (!m_pView || m_pView->GetRectDoc() != m_pBeadDoc)) m_pBead = m_pThread = nullptr, m_bContinuing = 0;
  return m_pBead != nullptr;
}

int CArticleRect::GetObjectRect(ZPRect* box, const DVKPageRange** range) {
  if (!HasObject() || !m_pView) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "ArticleRect does not currently reference any article");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (box) {
    if (int rc = zpAnnotGetRect(m_pBead, box)) return rc;
  }
  const int32_t page = zpBeadGetPageIndex(m_pView->GetRectDoc(), m_pBead);
  // The range is rebuilt from empty on each call. When the bead's page is not found it gets no
  // part, and the call still returns 0.
  m_range = DVKPageRange{};
  if (page >= 0) dvkRangeAddPart(&m_range, page, page);
  if (range) *range = &m_range;
  return 0;
}

void* CArticleRect::CreateObject(int kind, int linkType, const DVKPageRange* range) {
  // The range's first page, or -1 without one, is only passed along: EndCreate ignores its
  // parameters, and the bead goes onto the view's current page.
  int32_t first = range && range->count > 0 ? dvkRangePartFirst(range, 0) : -1;
  return EndCreate(kind, linkType, first);
}

int CArticleRect::SetBead(ZPDict* bead) {
  HasObject();
  // The bead that is already current is left alone, so its rectangle and the continuing flag
  // survive a repeated call.
  if (zpDictSame(bead, m_pBead)) return m_pBead ? 1 : 0;
  // Only a change to another bead repaints the old area. Detaching with null does not, so callers
  // that need it invalidate the area first.
  if (m_pBead && bead) InvalidateObjectArea();
  m_pBead = bead;
  m_pThread = nullptr;
  m_bContinuing = 0;
  m_pBeadDoc = m_pView ? m_pView->GetRectDoc() : nullptr;
  if (!bead) return 0;
  m_pThread = zpBeadGetThread(bead);
  // A dictionary without a thread is not accepted as a bead, and the rectangle ends up with
  // nothing current.
  if (!m_pThread) {
    m_pBead = nullptr;
    return 0;
  }
  if (m_pView) {
    const int32_t page = zpBeadGetPageIndex(m_pView->GetRectDoc(), bead);
    ZPRect box{};
    if (page >= 0 && zpAnnotGetRect(bead, &box) == 0) {
      // Page and rectangle are set as a pair, because SetBeadRect later converts m_rect back to
      // page points on m_nPage.
      m_nPage = page;
      m_rect = PageBoxToView(page, box);
    }
  }
  return 1;
}

int CArticleRect::IsSameThread(ZPDict* bead) {
  if (!m_pBead) return 0;
  return zpDictSame(bead, m_pBead) || zpDictSame(zpBeadGetThread(bead), m_pThread) ? 1 : 0;
}

int CArticleRect::HitPlus(ViewPoint p) const {
  if (!m_pBead) return 0;
  // The centre of the mark lies 20 in from the right edge and 10 in from the bottom. With right
  // 200 and bottom 100 it is (180, 90), so (190, 90) still hits and (191, 90) does not.
  return PointDistance(p, ViewPoint{m_rect.right - 20, m_rect.bottom - 10}) <= 10 ? 1 : 0;
}

void CArticleRect::StartCreateBead(ViewPoint p) {
  if (m_pBead) {
    InvalidateObjectArea();
    // While continuing, bead and thread must stay, as InsertBead reads them to place the new bead.
    // Otherwise they are let go, and the next bead starts a new thread.
    if (!m_bContinuing) SetBead(nullptr);
  }
  StartCreate(p);
}

void CArticleRect::BeginMoveAndDraw() {
  BeginMove();
  DrawBead(1, 0);
}

int CArticleRect::DrawBead(int selected, int highlighted) {
  // The frame; the label and handles of the article tool are drawn with the view's drawing.
  return COrvaloRect::Draw(selected, highlighted, 0);
}

ZPDict* CArticleRect::GetLastBead() {
  const int32_t count = zpThreadGetBeadCount(m_pThread);
  return count > 0 ? zpThreadGetBead(m_pThread, count - 1) : nullptr;
}

void* CArticleRect::EndCreate(int, int, int32_t) {
  ZPDict* bead = InsertBead();
  // A bead stays current with its whole rectangle even when the state was reset by the commit.
  if (bead && SetBead(bead) == 1) {
    // This has to come after SetBead, which resets the flag whenever it changes the bead.
    m_bContinuing = 1;  // the next drawn bead follows this one
    DrawBead(1, 0);
    InvalidateObjectArea();
    return bead;
  }
  // InsertBead has set m_pThread to null if it took back a thread it had just added. A thread that
  // is still there gets its last bead as the current one.
  ZPDict* thread = m_pThread;
  m_pBead = thread ? GetLastBead() : nullptr;
  EraseFrame();
  return nullptr;
}

ZPDict* CArticleRect::InsertBead() {
  if (!m_pView) return nullptr;
  ZPDoc* doc = m_pView->GetRectDoc();
  const int32_t page = m_pView->GetRectLayout().GetCurPageNum();
  ZPRect box{};
  if (!doc || page < 0 || ViewRectToPageBox(page, m_rect, &box) != 0) {
    // An error already recorded, for instance by the conversion, is kept; the general one is
    // recorded only when there is none.
    if (!dvkErrorGetCode()) dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "No page for the bead");
    return nullptr;
  }
  HasObject();  // a thread of another document is not continued
  bool isNew = false;
  if (!m_bContinuing || !m_pThread) {
    m_pThread = zpDocAddThread(doc);
    if (!m_pThread) return nullptr;
    m_pBead = nullptr;
    isNew = true;
  }
  // After a bead in the middle of the thread the new one goes right after it.
  if (m_pBead && !zpDictSame(zpBeadGetNext(m_pBead), zpThreadGetFirstBead(m_pThread))) {
    if (ZPDict* bead = zpThreadInsertBead(doc, m_pThread, m_pBead, page, &box)) return bead;
  }
  // Reached for a new thread, after the last bead, and when the insertion after a middle bead gave
  // nothing.
  ZPDict* bead = zpThreadInsertBead(doc, m_pThread, nullptr, page, &box);
  if (bead) {
    if (isNew && zpThreadSetDefaultInfo(doc, m_pThread) != 0) {
      // A new thread whose default information cannot be written is deleted again along with its
      // bead, so a failed drawing leaves no partial thread in the document.
      zpDocDeleteThread(doc, zpDocGetThreadIndex(doc, m_pThread));
      m_pThread = nullptr;
      return nullptr;
    }
    return bead;
  }
  if (isNew) {
    zpDocDeleteThread(doc, zpDocGetThreadIndex(doc, m_pThread));
    m_pThread = nullptr;
    return nullptr;
  }
  return GetLastBead();
}

int CArticleRect::SetBeadRect() {
  if (!HasObject() || !m_pView) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "There is no bead to resize");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPRect box{};
  // The bead's page in m_nPage is used, not the view's current page, which InsertBead uses for new
  // beads.
  if (int rc = ViewRectToPageBox(m_nPage, m_rect, &box)) return rc;
  return zpAnnotSetRect(m_pBead, &box);
}

int CArticleRect::ThreadProperties() {
  // Drops a bead and thread of another document before the dialog is given them.
  HasObject();
  wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  COrvArticlePrefs dialog(parent);
  if (int rc = dialog.LoadThread(m_pView ? m_pView->GetRectDoc() : nullptr, m_pThread, m_pBead)) return rc;
  if (RunModalOverView(dialog) != IDOK) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_CANCEL, "%s", "");
    return DVK_ERR_CANCEL;
  }
  // Copies of the bead may have gone onto other pages: the whole client area (the toolkit clips
  // the rectangle to it) is painted again.
  if (m_pView) m_pView->InvalidateClientRect(ViewRect{0, 0, 1 << 24, 1 << 24}, false);
  // The tool's bead ends: a bead being continued from is let go.
  if (m_bContinuing) SetBead(nullptr);
  return 0;
}

int CArticleRect::DeleteBeads() {
  if (!HasObject() || !m_pView) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "ArticleRect does not currently reference any article");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPDoc* doc = m_pView->GetRectDoc();
  // A copy is needed because SetBead(nullptr) below clears m_pThread before the thread is used for
  // the deletion.
  ZPDict* thread = m_pThread;
  CArticleDeleteDialog dialog;
  dialog.SetBead(doc, thread, m_pBead);
  // Cancel is not a deletion: the callers then neither redraw nor mark the document modified.
  if (RunModalOverView(dialog) != IDOK) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_CANCEL, "%s", "");
    return DVK_ERR_CANCEL;
  }
  InvalidateObjectArea();
  // Cleared so that the error code read after RemoveBead can only come from the deletion.
  dvkErrorClear();
  switch (dialog.GetMode()) {
    case CArticleDeleteDialog::kThisBead: {
      ZPDict* next = RemoveBead(doc, m_pBead);
      SetBead(next);
      // Null means either that the thread went with its only bead or that the deletion failed; the
      // error code, 0 in the first case, tells them apart.
      return next ? 0 : dvkErrorGetCode();
    }
    case CArticleDeleteDialog::kBeadIds:
      // The bead is let go before the deletion, as it may be among those removed.
      SetBead(nullptr);
      return zpThreadDeleteBeadRange(doc, thread, dialog.GetFirstBead(), dialog.GetLastBead());
    case CArticleDeleteDialog::kBeadPages:
      SetBead(nullptr);
      return zpThreadDeleteBeadsOnPages(doc, thread, dialog.GetFirstPage(), dialog.GetLastPage());
    case CArticleDeleteDialog::kEntireThread: {
      // A second rectangle visits the beads, so that the area of each can be repainted without
      // moving the current one. This must precede the deletion, which takes the beads away.
      CArticleRect each;
      each.SetHost(m_pView);
      const int32_t count = zpThreadGetBeadCount(thread);
      ZPDict* bead = zpThreadGetFirstBead(thread);
      // The count ends the walk: in a ring, following next never reaches null.
      for (int32_t i = 0; i < count && bead; i++, bead = zpBeadGetNext(bead))
        if (each.SetBead(bead)) each.InvalidateObjectArea();
      const int rc = zpDocDeleteThread(doc, zpDocGetThreadIndex(doc, thread));
      SetBead(nullptr);
      m_bContinuing = 0;
      return rc;
    }
    default:
      return dvkErrorNotInVersion("CArticleRect::DeleteBeads without a choice");
  }
}

ZPDict* CArticleRect::RemoveBead(ZPDoc* doc, ZPDict* bead) {
  if (!doc || !bead) return bead;
  InvalidateObjectArea();
  ZPDict* thread = zpBeadGetThread(bead);
  // A thread is not left without beads: when its only bead goes, the whole thread is deleted.
  if (zpDictSame(zpThreadGetFirstBead(thread), bead) && zpThreadGetBeadCount(thread) == 1) {
    zpDocDeleteThread(doc, zpDocGetThreadIndex(doc, thread));
    return nullptr;
  }
  ZPDict* next = zpBeadDelete(doc, bead);
  if (next && zpDictSame(next, zpThreadGetFirstBead(thread))) next = zpBeadGetNext(next);
  return next;
}
