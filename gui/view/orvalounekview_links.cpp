// The page view's side of the Hyperlink tool and the link properties dialog: links and export
// boxes made over a rectangle, the items under a point, a changed link deleted, the destination of
// a go-to link taken from what the view shows, and the link windows placed again afterwards.
#include <algorithm>
#include <cstring>

#include "annots/dvkannot.h"
#include "annots/viewdest.h"
#include "annots/zpannot.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

namespace {

// More items than any real document has: the walk of an item list stops there.
constexpr int32_t kMaxItems = 1000000;

bool boxContains(const ZPRect& box, const ZPPoint& p) {
  const float lo = std::min(box.left, box.right), hi = std::max(box.left, box.right);
  const float bottom = std::min(box.bottom, box.top), top = std::max(box.bottom, box.top);
  return p.x >= lo && p.x <= hi && p.y >= bottom && p.y <= top;
}

int32_t firstPageOf(const DVKAnnot* item) {
  if (!item || item->pages.count <= 0) return -1;
  return std::min(item->pages.parts[0][0], item->pages.parts[0][1]);
}

}  // namespace

DVKAnnot* COrvaloUnekView::CreateLink(int kind, const DVKPageRange* range, const ViewPoint* corners, int linkType,
                                      const ZPPoint* pagePoints) {
  CViewPresetBracket preset(this);
  dvkErrorClear();
  if (!range || !corners || !Pdf()) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "There is no document for the link");
    return nullptr;
  }
  // A rectangle of its own commits the item; the view's area rectangle takes the same corners.
  CAnnotRect made;
  made.SetView(this);
  made.SetTopLeft(corners[0].x, corners[0].y);
  made.SetBottomRight(corners[1].x, corners[1].y);
  made.SetDirty();
  if (pagePoints) made.SetPageCorners(pagePoints[0].x, pagePoints[0].y, pagePoints[1].x, pagePoints[1].y);
  m_pAnnotRect->SetTopLeft(corners[0].x, corners[0].y);
  m_pAnnotRect->SetBottomRight(corners[1].x, corners[1].y);
  auto* item = static_cast<DVKAnnot*>(made.Commit(kind, linkType, range));
  if (!item) {
    if (dvkErrorGetCode() == 0) dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "The link's rectangle has no size");
    return nullptr;
  }
  made.ReleaseItem(item);
  COrvaloUnekDoc* doc = GetDocument();
  if (DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr) dvkDocAddAnnotItem(editor, item);
  else m_pAnnotRect->AdoptItem(item);
  return item;
}

void COrvaloUnekView::RefreshLinks() {
  CViewPresetBracket preset(this);
  std::vector<int32_t> pages = m_visiblePages;
  if (GetCurPageNum() >= 0) pages.push_back(GetCurPageNum());
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  for (int32_t page : pages) RebuildHitWindows(page);
  MoveHitWindows();
}

int COrvaloUnekView::DeleteLinkItem(DVKAnnot* item) {
  if (!item) return 0;
  CViewPresetBracket preset(this);
  // The windows of the item's page know its annotation: they go before it does.
  const int32_t page = firstPageOf(item);
  if (page >= 0) DestroyHitWindows(page);
  m_pAnnotRect->ReleaseItem(item);
  COrvaloUnekDoc* doc = GetDocument();
  if (!doc) {
    dvkDocRemoveAnnotItem(nullptr, item);
    return 0;
  }
  return doc->DeleteAnnotItem(item, Pdf());
}

DVKAnnot* COrvaloUnekView::LinkItemAt(const ViewPoint& v, bool linksOnly) {
  const int32_t page = GetCurPageNum();
  if (page < 0 || !Pdf()) return nullptr;
  ZPRect spot{};
  if (m_pAnnotRect->ViewRectOnPage(page, ViewRect{v.x, v.y, v.x + 1, v.y + 1}, &spot) != 0) {
    dvkErrorClear();
    return nullptr;
  }
  const ZPPoint point{spot.left, spot.bottom};
  const int32_t count = m_pLayout->GetPageCount();
  const auto hit = [&](DVKAnnot* item) {
    if (!item->kind || !dvkRangeContains(page, count, &item->pages) || !boxContains(item->rect, point)) return false;
    return !linksOnly || dvkAnnotGetActionName(item);
  };
  COrvaloUnekDoc* doc = GetDocument();
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  int32_t walked = 0;
  for (DVKAnnot* item = editor ? editor->itemList : nullptr; item && walked < kMaxItems; item = item->next, walked++)
    if (hit(item)) return item;
  for (DVKAnnot* item : m_pAnnotRect->GetMadeItems())
    if (hit(item)) return item;
  return nullptr;
}

int COrvaloUnekView::RecordGoToView(ZPDict* annot, int zoomMode) {
  ZPDoc* pdf = Pdf();
  const int32_t page = GetCurPageNum();
  if (!pdf || !annot || page < 0) return 0;
  if (zoomMode != 2 && zoomMode != 3) return zpAnnotSetGoToFit(pdf, annot, page);
  // The part of the current page that the window shows, in the page's own points.
  ViewRect shown = m_pLayout->GetVisibleArea();
  const ViewRect pageRect = GetPageRect(page);
  shown = ViewRect{std::max(shown.left, pageRect.left), std::max(shown.top, pageRect.top),
                   std::min(shown.right, pageRect.right), std::min(shown.bottom, pageRect.bottom)};
  ZPRect box{};
  if (shown.left >= shown.right || shown.top >= shown.bottom || m_pAnnotRect->ViewRectOnPage(page, shown, &box) != 0) {
    dvkErrorClear();
    return zpAnnotSetGoToFit(pdf, annot, page);
  }
  const ZPPoint topLeft{box.left, box.top};
  if (zoomMode == 3) {
    float zoom = 1;
    GetZoom(&zoom, nullptr);
    return zpAnnotSetGoToXYZ(pdf, annot, page, &topLeft, zoom);
  }
  const ZPPoint bottomRight{box.right, box.bottom};
  return zpAnnotSetGoToFitR(pdf, annot, page, &topLeft, &bottomRight);
}

int COrvaloUnekView::GetLinkFitMode(DVKAnnot* item) {
  ZPDoc* pdf = Pdf();
  if (!pdf || !item || !item->annot) return 0;
  ZPViewDest dest{};
  const int rc = zpAnnotGetViewDest(pdf, item->annot, &dest);
  dvkErrorClear();
  if (rc != 0) return 0;
  switch (dest.fitKind) {
    case ZPVIEW_FIT: return 1;
    case ZPVIEW_FITR: return 2;
    case ZPVIEW_XYZ: return 3;
    default: return 0;
  }
}
