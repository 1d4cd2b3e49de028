// The annotation item rectangle: links written to the page as Link annotations, moved and resized
// items written back, and the frame colours of the item kinds.
#include "gui/view/orvaloannotrect.h"

#include <algorithm>
#include <cstring>

#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"

namespace {

const char* boxKindName(int kind) {
  switch (kind) {
    case ANNOT_RECT_TABLE_BOX: return DVK_ANNOT_KIND_TABLE_BOX;
    case ANNOT_RECT_AREA_BOX: return "Dravik Area Box";
    case ANNOT_RECT_IMAGE_BOX: return DVK_ANNOT_KIND_IMAGE_BOX;
    case ANNOT_RECT_SNAPSHOT: return "Snapshot";
    case ANNOT_RECT_CROP_BOX: return DVK_ANNOT_KIND_CROP_BOX;
    default: return nullptr;
  }
}

const char* linkActionName(int linkType) {
  switch (linkType) {
    case ANNOT_LINK_GOTO: return "GoTo";
    case ANNOT_LINK_GOTOR: return "GoToR";
    case ANNOT_LINK_URI: return "URI";
    case ANNOT_LINK_LAUNCH: return "Launch";
    default: return nullptr;
  }
}

int32_t lowestFirst(const DVKPageRange* range) {
  if (!range || range->count <= 0) return -1;
  int32_t first = dvkRangePartFirst(range, 0);
  for (int32_t i = 1; i < range->count && i < DVK_RANGE_MAX_PARTS; i++) first = std::min(first, dvkRangePartFirst(range, i));
  return first;
}

// Frees one item without the items after it.
void freeItem(DVKAnnot* item) {
  if (!item) return;
  item->next = nullptr;
  dvkAnnotListFree(item);
}

}  // namespace

CAnnotRect::~CAnnotRect() {
  for (DVKAnnot* item : m_made) freeItem(item);
}

int CAnnotRect::GetObjectRect(ZPRect* box, const DVKPageRange** range) {
  HasObject();
  if (range) *range = m_pAnnot ? &m_pAnnot->pages : nullptr;
  if (box && m_pAnnot) *box = m_pAnnot->rect;
  return 0;
}

OrvaloRGB CAnnotRect::GetBoxColour(const char* kind) {
  if (!kind) return OrvaloRGB{192, 192, 192};
  if (!std::strcmp(kind, DVK_ANNOT_KIND_CROP_BOX)) return OrvaloRGB{0, 0, 0};
  if (!std::strcmp(kind, DVK_ANNOT_KIND_IMAGE_BOX)) return OrvaloRGB{255, 5, 0};
  if (!std::strcmp(kind, DVK_ANNOT_KIND_TABLE_BOX)) return OrvaloRGB{0, 0, 255};
  if (!std::strcmp(kind, "Dravik Area Box")) return OrvaloRGB{255, 255, 0};
  return OrvaloRGB{192, 192, 192};
}

OrvaloRGB CAnnotRect::GetFrameColour() { return GetBoxColour(m_pAnnot ? m_pAnnot->kind : nullptr); }

void CAnnotRect::SetPageCorners(float x1, float y1, float x2, float y2) {
  m_pageCorners[0] = x1, m_pageCorners[1] = y1, m_pageCorners[2] = x2, m_pageCorners[3] = y2;
  m_bPageCorners = true;
}

bool CAnnotRect::ReleaseItem(DVKAnnot* item) {
  const auto at = std::find(m_made.begin(), m_made.end(), item);
  if (m_pAnnot == item && item) m_pAnnot = nullptr;
  if (at == m_made.end()) return false;
  m_made.erase(at);
  return true;
}

int CAnnotRect::HasObject() {
  if (m_pAnnot && (!m_pView || m_pView->GetRectDoc() != m_pAnnotDoc)) m_pAnnot = nullptr;
  return m_pAnnot != nullptr;
}

void CAnnotRect::SetAnnot(DVKAnnot* item) {
  m_pAnnot = item;
  m_pAnnotDoc = m_pView ? m_pView->GetRectDoc() : nullptr;
  if (!item || !m_pView) return;
  const int32_t page = lowestFirst(&item->pages);
  m_nPage = page;
  if (page >= 0) m_rect = PageBoxToView(page, item->rect);
}

void CAnnotRect::Detach() {
  if (!m_pAnnot) return;
  InvalidateObjectArea();
  m_pAnnot = nullptr;
}

void* CAnnotRect::CreateObject(int kind, int linkType, const DVKPageRange* range) {
  const int32_t page = lowestFirst(range);
  // A click without a drag has no width or no height: nothing is made.
  if (m_rect.top == m_rect.bottom || m_rect.left == m_rect.right) return nullptr;
  DVKAnnot* item = CreateItem(kind, linkType, range, page);
  if (!item) return nullptr;
  m_made.push_back(item);
  SetAnnot(item);
  if (m_pView) {
    const int32_t current = m_pView->GetRectLayout().GetCurPageNum();
    if (kind != ANNOT_RECT_SNAPSHOT && dvkRangeContains(current, GetPageCount() - 1, range)) Draw(1, 0, 1);
    InvalidateObjectArea();
  }
  return item;
}

DVKAnnot* CAnnotRect::CreateItem(int kind, int linkType, const DVKPageRange* range, int32_t page) {
  if (!m_pView || page < 0 || page >= GetPageCount()) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Annotation item: no page for the rectangle");
    return nullptr;
  }
  ZPRect box{};
  if (!m_bPageCorners && page == m_pView->GetRectLayout().GetCurPageNum()) {
    if (ViewRectToPageBox(page, m_rect, &box) != 0) return nullptr;
  } else {
    // An item drawn for another page keeps the corners it was given in that page's points.
    box = ZPRect{m_pageCorners[1], m_pageCorners[0], m_pageCorners[3], m_pageCorners[2]};
    dvkRectNormalise(&box);
  }
  if (kind == ANNOT_RECT_LINK) return CreateLink(linkType, range, box, page);
  if (kind == ANNOT_RECT_TABLE_BOX || kind == ANNOT_RECT_IMAGE_BOX || kind == ANNOT_RECT_CROP_BOX) {
    return CreateBox(boxKindName(kind), range, box);
  }
  if (boxKindName(kind)) {
    // Area boxes take their attributes and snapshots their picture from dialogs not built yet.
    dvkErrorNotInVersion("CAnnotRect::CreateItem (area boxes and snapshots)");
    return nullptr;
  }
  dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Improper link type, internal error");
  return nullptr;
}

DVKAnnot* CAnnotRect::CreateLink(int linkType, const DVKPageRange* range, const ZPRect& box, int32_t page) {
  const char* action = linkActionName(linkType);
  ZPDoc* doc = m_pView->GetRectDoc();
  if (!action) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Improper link type, internal error");
    return nullptr;
  }
  if (!doc) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Annotation item: the view has no document");
    return nullptr;
  }
  ZPDict* dict = zpPageCreateLinkAnnot(doc, &box);
  if (!dict || !zpAnnotAddAction(dict, action)) return nullptr;
  // A page link points at the page shown when it is committed.
  if (linkType == ANNOT_LINK_GOTO && zpAnnotSetGoToFit(doc, dict, m_pView->GetRectLayout().GetCurPageNum()) != 0)
    return nullptr;
  ZPPage* target = zpDocGetPage(doc, page);
  if (!target) return nullptr;
  const int rc = zpPageAddAnnot(target, dict);
  zpPageRelease(target);
  if (rc) return nullptr;
  DVKAnnot* item = dvkAnnotCreate(DVK_ANNOT_KIND_LINK, page, page, &box);
  if (!item) return nullptr;
  item->pages = *range;
  item->annot = dict;
  item->action = zpDictProbeDict(dict, "A");
  return item;
}

DVKAnnot* CAnnotRect::CreateBox(const char* kind, const DVKPageRange* range, const ZPRect& box) {
  ZPDoc* doc = m_pView->GetRectDoc();
  if (!doc) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "Annotation item: the view has no document");
    return nullptr;
  }
  DVKAnnot* item = dvkAnnotCreate(kind, 0, 0, &box);
  if (!item) return nullptr;
  item->pages = *range;
  if (dvkAnnotWriteToPage(doc, item) != 0) {
    freeItem(item);
    return nullptr;
  }
  return item;
}

int CAnnotRect::ApplyMove() {
  if (!HasObject() || !m_pView) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "There is no item to move");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPRect box{};
  if (int rc = ViewRectToPageBox(m_nPage, m_rect, &box)) return rc;
  const ZPRect old = m_pAnnot->rect;
  m_pAnnot->rect = box;
  if (!m_pAnnot->annot) return 0;
  if (int rc = zpAnnotSetRect(m_pAnnot->annot, &box)) {
    m_pAnnot->rect = old;
    return rc;
  }
  return 0;
}

int CAnnotRect::Draw(int selected, int highlighted, int withLabel) {
  if (m_rect.top == m_rect.bottom) m_rect.top = m_rect.bottom - 3;
  if (m_rect.left == m_rect.right) m_rect.right = m_rect.left + 3;
  return COrvaloRect::Draw(selected, highlighted, withLabel);
}

int CAnnotRect::Activate() { return m_pAnnot ? dvkErrorNotInVersion("CAnnotRect::Activate") : 0; }

int CAnnotRect::EditBoxRange() { return dvkErrorNotInVersion("CAnnotRect::EditBoxRange"); }
