#include "annots/dvkannot.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "annots/zpannot.h"
#include "annots/zpbookmarks.h"
#include "annots/zpfannot_edit.h"
#include "annots/zphypersrc.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zprecordhooks.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/utils.h"

namespace {

// Lists come from files and joins: every walk is bounded.
constexpr int64_t kMaxItems = 100000000;

constexpr const char* kItemKinds[] = {DVK_ANNOT_KIND_IMAGE_BOX, DVK_ANNOT_KIND_TABLE_BOX, DVK_ANNOT_KIND_AREA_BOX,
                                      DVK_ANNOT_KIND_CROP_BOX,  DVK_ANNOT_KIND_ZONE_BOX,  DVK_ANNOT_KIND_ORDER_BOX,
                                      DVK_ANNOT_KIND_SNAPSHOT};
constexpr const char* kLinkKinds[] = {"GoTo", "GoToR", "URI", "Launch"};

template <size_t N>
const char* knownKind(const char* text, const char* const (&kinds)[N]) {
  if (!text) return nullptr;
  for (const char* kind : kinds)
    if (strcmp(text, kind) == 0) return kind;
  return nullptr;
}

const char* nameText(const ZPName* name) { return name ? zpNameGetStr(name) : nullptr; }

bool kindIs(const DVKAnnot* item, const char* text) {
  const char* kind = nameText(item->kind);
  return kind && strcmp(kind, text) == 0;
}

ZPObj* probe(ZPDict* dict, const char* key, int kind) {
  if (!dict) return nullptr;
  int code = dvkErrorGetCode();
  ZPObj* value = zpDictGet(dict, key, kind);
  if (!value && code == 0 &&
      (dvkErrorGetCode() == DVK_ERR_MISSING_KEY || dvkErrorGetCode() == DVK_ERR_TYPE_CHECK)) {
    dvkErrorClear();
  }
  return value;
}

bool isName(ZPObj* value, const char* text) {
  ZPName* name = zpObjGetName(value);
  return name && strcmp(zpNameGetStr(name), text) == 0;
}

// The S of the annotation's action (GoTo for a Dest without one); NULL without an error.
const char* annotActionKind(ZPDict* annot) {
  if (!annot) return nullptr;
  const int before = dvkErrorGetCode();
  ZPName* kind = zpAnnotGetActionType(annot);
  if (!kind && before == 0) dvkErrorClear();
  return nameText(kind);
}

DVKAnnot* allocItem() {
  auto* item = static_cast<DVKAnnot*>(dvkCalloc(sizeof(DVKAnnot), "Annot Item"));
  if (!item) DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No room for annots"));
  return item;
}

void setRange(DVKAnnot* item, int32_t first, int32_t last) {
  item->pages = DVKPageRange{};
  item->pages.parts[0][0] = first;
  item->pages.parts[0][1] = last;
  item->pages.count = 1;
  item->pages.lowestFirst = std::min(first, last);
  item->pages.highestLast = std::max(first, last);
  item->pages.span = std::abs(last - first);
}

int32_t firstPageOf(const DVKPageRange& range) {
  return range.count > 0 ? dvkRangePartFirst(&range, 0) : -1;
}

// The items of one page, each put at the head of *list.
int readPageItems(ZPDoc* zpdoc, int32_t index, int32_t pageCount, DVKAnnot** list) {
  ZPDict* pageDict = zpDocGetPageDict(zpdoc, index);
  if (!pageDict) {
    // A page that cannot be read has no items; the rest of the document still counts.
    dvkErrorClear();
    return 0;
  }
  ZPArray* annots = zpObjGetArray(probe(pageDict, "Annots", ZPOBJ_ARRAY));
  const int32_t count = zpArrayGetCount(annots);
  for (int32_t i = 0; i < count; i++) {
    ZPDict* annot = zpObjGetDict(zpArrayGet(annots, i));
    if (!annot) {
      dvkErrorClear();
      continue;
    }
    if (!isName(probe(annot, "Subtype", ZPOBJ_NAME), "Link")) continue;
    const char* action = annotActionKind(annot);
    if (!dvkAnnotKindIsValid(action)) continue;
    ZPRect rect{};
    if (zpAnnotGetRect(annot, &rect) != 0) dvkErrorClear();
    if (rect.bottom > rect.top) std::swap(rect.bottom, rect.top);
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    ZPDict* actionDict = zpObjGetDict(probe(annot, "A", ZPOBJ_DICT));
    int64_t end = 1;
    if (ZPObj* value = probe(actionDict, "End", ZPOBJ_INT)) end = zpObjGetInt64(value);
    // End counts the pages from this one; the largest number means to the end of the document.
    const int64_t stop = end == INT32_MAX ? pageCount : int64_t{index} + end;
    const int32_t last = static_cast<int32_t>(std::clamp<int64_t>(stop - 1, index, std::max(index, pageCount - 1)));
    DVKAnnot* item = allocItem();
    if (!item) return DVK_ERR_NO_MEMORY;
    if (knownKind(action, kLinkKinds)) {
      item->action = zpNameIntern(action);
      item->kind = zpNameIntern(DVK_ANNOT_KIND_LINK);
    } else {
      item->kind = zpNameIntern(action);
    }
    setRange(item, index, last);
    item->rect = rect;
    item->pageNum = index;
    item->annot = annot;
    if (char* label = zpAnnotGetIID(annot)) {
      dvkStrncpy(item->label, label, DVK_ANNOT_LABEL_SIZE - 1);
      free(label);
    }
    dvkErrorClear();
    item->next = *list;
    *list = item;
  }
  return 0;
}

int writeGoTo(ZPDoc* zpdoc, DVKAnnot* item) {
  ZPDict* dict = item->annot;
  if (item->fit == 2) {
    const ZPPoint point{item->destLeft, item->destTop};
    return zpAnnotSetGoToXYZ(zpdoc, dict, item->targetPage, &point, item->zoom);
  }
  if (item->fit == 3) {
    const ZPPoint topLeft{item->destLeft, item->destTop};
    const ZPPoint bottomRight{item->destRight, item->destBottom};
    return zpAnnotSetGoToFitR(zpdoc, dict, item->targetPage, &topLeft, &bottomRight);
  }
  return zpAnnotSetGoToFit(zpdoc, dict, item->targetPage);
}

int writeLinkTarget(ZPDoc* zpdoc, DVKAnnot* item) {
  const char* action = nameText(item->action);
  if (!action) return 0;
  if (!strcmp(action, "GoTo")) return writeGoTo(zpdoc, item);
  if (!strcmp(action, "URI")) return zpAnnotSetURL(item->annot, item->target);
  if (!strcmp(action, "Launch")) return zpAnnotSetFile(item->annot, item->target);
  return 0;  // GoToR: the link dialog sets its file on the annotation
}

}  // namespace

// ---- Making and changing items -------------------------------------------------------------------

DVKAnnot* dvkAnnotAlloc() { return allocItem(); }

DVKAnnot* dvkAnnotNew(const char* kind, const ZPRect* box, int32_t first, int32_t last) {
  DVKAnnot* item = allocItem();
  if (!item) return nullptr;
  item->kind = kind ? zpNameIntern(kind) : nullptr;
  if (box) item->rect = *box;
  setRange(item, first, last);
  return item;
}

DVKAnnot* dvkAnnotCreate(const char* kindText, const char* rangeText, const ZPRect* box) {
  if (!dvkAnnotKindIsValid(kindText)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Unknown annotation type '%s'"), kindText ? kindText : "");
    return nullptr;
  }
  DVKPageRange range{};
  if (dvkRangeParse(&range, rangeText ? rangeText : "") != 0) return nullptr;
  DVKAnnot* item = allocItem();
  if (!item) return nullptr;
  dvkAnnotSet(item, kindText, &range, box);
  return item;
}

void dvkAnnotSet(DVKAnnot* item, const char* kindText, const DVKPageRange* range, const ZPRect* box) {
  if (!item) return;
  if (box) item->rect = *box;
  if (range) item->pages = *range;
  if (!kindText) return;
  if (knownKind(kindText, kLinkKinds)) {
    item->action = zpNameIntern(kindText);
    item->kind = zpNameIntern(DVK_ANNOT_KIND_LINK);
  } else {
    item->kind = zpNameIntern(kindText);
  }
}

int dvkAnnotAlter(DVKAnnot* item, const char* rangeText, const ZPRect* box) {
  if (!item) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", zpGStrTr("not a valid annot fit for alteration."));
    return DVK_ERR_DOES_NOT_EXIST;
  }
  DVKPageRange range = item->pages;
  if (rangeText) {
    if (int rc = dvkRangeParse(&range, rangeText)) return rc;
  }
  // The kind is applied again from the item's own, so it stays.
  dvkAnnotSet(item, nameText(item->kind), &range, box ? box : &item->rect);
  return 0;
}

void dvkAnnotSetLabel(DVKAnnot* item, const char* text) {
  if (!item || !text) return;
  dvkStrncpy(item->label, text, DVK_ANNOT_LABEL_SIZE - 1);
}

void dvkAnnotSetTarget(DVKAnnot* item, int32_t pageNum, int32_t targetPage, int32_t fit) {
  if (!item) return;
  item->pageNum = pageNum;
  item->targetPage = targetPage;
  item->fit = fit;
}

void dvkAnnotSetTargetXYZ(int32_t pageNum, int32_t targetPage, DVKAnnot* item, const ZPPoint* point, float zoom,
                          int32_t fit) {
  if (!item) return;
  dvkAnnotSetTarget(item, pageNum, targetPage, fit);
  if (point) {
    item->destLeft = point->x;
    item->destTop = point->y;
  }
  item->zoom = zoom;
}

void dvkAnnotSetTargetRect(DVKAnnot* item, int32_t pageNum, int32_t targetPage, const ZPRect* rect) {
  if (!item) return;
  dvkAnnotSetTarget(item, pageNum, targetPage, 3);
  if (!rect) return;
  item->destLeft = rect->left;
  item->destTop = rect->top;
  item->destRight = rect->right;
  item->destBottom = rect->bottom;
}

void dvkAnnotSetPageNum(DVKAnnot* item, int32_t pageNum) {
  if (item) item->pageNum = pageNum;
}

int32_t dvkAnnotGetPageNum(const DVKAnnot* item) { return item ? item->pageNum : 0; }

// ---- Reading items -------------------------------------------------------------------------------

void dvkAnnotGetInfo(DVKAnnot* item, const char** kind, ZPRect* box, const DVKPageRange** range,
                     int32_t* linkFlags) {
  if (kind) *kind = item ? nameText(item->kind) : nullptr;
  if (box) *box = item ? item->rect : ZPRect{};
  if (range) *range = item ? &item->pages : nullptr;
  if (!linkFlags) return;
  *linkFlags = 0;
  if (!item || !item->annot) return;
  const int before = dvkErrorGetCode();
  if (zpAnnotGetLinkActionFlags(item->annot, linkFlags) != 0) {
    *linkFlags = 0;
    if (before == 0) dvkErrorClear();
  }
}

ZPDict* dvkAnnotGetDict(DVKAnnot* item) { return item->annot; }

ZPDict* dvkAnnotGetDictChecked(DVKAnnot* item) { return item ? item->annot : nullptr; }

const DVKPageRange* dvkAnnotGetRange(DVKAnnot* item) { return item ? &item->pages : nullptr; }

const ZPRect* dvkAnnotGetBBox(DVKAnnot* item) { return item ? &item->rect : nullptr; }

const char* dvkAnnotGetKind(const DVKAnnot* item) { return item ? nameText(item->kind) : nullptr; }

const char* dvkAnnotGetActionName(DVKAnnot* item) {
  if (!item || !kindIs(item, DVK_ANNOT_KIND_LINK)) return nullptr;
  return nameText(item->action);
}

const char* dvkAnnotGetBoxKind(DVKAnnot* item) {
  if (!item) return nullptr;
  const char* kind = knownKind(nameText(item->kind), kItemKinds);
  return kind && strcmp(kind, DVK_ANNOT_KIND_SNAPSHOT) != 0 ? kind : nullptr;
}

bool dvkAnnotKindIsValid(const char* kindText) {
  return knownKind(kindText, kItemKinds) || knownKind(kindText, kLinkKinds);
}

bool dvkAnnotIsLinkOrBoxItem(DVKAnnot* item) {
  static constexpr const char* kKinds[] = {"GoTo",
                                           "URI",
                                           "Launch",
                                           DVK_ANNOT_KIND_IMAGE_BOX,
                                           DVK_ANNOT_KIND_TABLE_BOX,
                                           DVK_ANNOT_KIND_ZONE_BOX,
                                           DVK_ANNOT_KIND_CROP_BOX};
  return item && item->annot && knownKind(annotActionKind(item->annot), kKinds);
}

// ---- Lists ---------------------------------------------------------------------------------------

DVKAnnot* dvkAnnotListPrepend(DVKAnnot* list, DVKAnnot* item) {
  if (!item) return list;
  item->next = list;
  return item;
}

DVKAnnot* dvkAnnotListRemove(DVKAnnot* list, DVKAnnot* item) {
  if (!item) return list;
  int64_t walked = 0;
  for (DVKAnnot** link = &list; *link && walked < kMaxItems; link = &(*link)->next, walked++) {
    if (*link != item) continue;
    *link = item->next;
    item->next = nullptr;
    break;
  }
  return list;
}

DVKAnnot* dvkAnnotListFind(DVKAnnot* item, const char* kindText, int32_t page, int32_t pageCount, ZPRect* box,
                           int32_t* count) {
  for (int64_t walked = 0; item && walked < kMaxItems; item = item->next, walked++) {
    if (!item->kind) continue;
    if (kindText && !kindIs(item, kindText)) continue;
    if (!dvkRangeContains(page, pageCount, &item->pages)) continue;
    if (box) *box = item->rect;
    if (count) *count = item->count;
    return item;
  }
  return nullptr;
}

DVKAnnot* dvkAnnotGetNext(DVKAnnot* item) {
  if (!item) return nullptr;
  DVKAnnot* next = item->next;
  if (next && !next->kind) next = next->next;
  return next;
}

DVKAnnot* dvkAnnotJoinLists(DVKAnnot* list, DVKAnnot* other) {
  if (!other) {
    dvkErrorClear();
    return list;
  }
  auto* separator = static_cast<DVKAnnot*>(dvkCalloc(sizeof(DVKAnnot), "Link annot"));
  if (!separator) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "dvkAnnotJoinLists");
    return list;
  }
  separator->next = other;
  dvkErrorClear();
  if (!list) return separator;
  DVKAnnot* last = list;
  for (int64_t walked = 0; last->next && walked < kMaxItems; walked++) last = last->next;
  last->next = separator;
  return list;
}

void dvkAnnotListFree(DVKAnnot* list) {
  for (int64_t walked = 0; list && walked < kMaxItems; walked++) {
    const bool separator = !list->kind;
    list = dvkAnnotFreeHead(list);
    if (separator) break;
  }
}

DVKAnnot* dvkAnnotFreeHead(DVKAnnot* item) {
  if (!item) return nullptr;
  DVKAnnot* next = item->next;
  free(item);
  return next;
}

// ---- Documents -----------------------------------------------------------------------------------

DVKAnnot* dvkDocReadAnnotItems(DVKDoc* doc, Runway* run, ZPDoc* zpDoc) {
  if (!doc || !zpDoc) return nullptr;
  const int32_t count = static_cast<int32_t>(doc->pageCount);
  DVKProgress* progress = zpRunHooksProgress(run);
  DVKAnnot* list = nullptr;
  for (int32_t i = 0; i < count; i++) {
    dvkProgressMessage(progress, 1, zpGStrTr("Reading page %d / %d..."), i + 1, count);
    dvkProgressSetPosition(progress, 1, i, count);
    if (readPageItems(zpDoc, i, count, &list) != 0) {
      dvkAnnotListFree(list);
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No room for annots"));
      return nullptr;
    }
  }
  dvkErrorClear();
  return list;
}

DVKAnnot* dvkAnnotAddFullPageBox(DVKDoc* doc) {
  if (!doc || !doc->doc) return nullptr;
  if (doc->itemList) return doc->itemList;
  DVKAnnot* list = dvkDocReadAnnotItems(doc, doc->runway, doc->doc);
  if (!list && dvkErrorGetCode() != 0) return nullptr;
  if (doc->features & DVK_FEATURE_FULL_PAGE_RENDER_ZONE) {
    for (int32_t i = 0; i < static_cast<int32_t>(doc->pageCount); i++) {
      ZPPage* page = zpDocGetPage(doc->doc, i);
      if (!page) {
        dvkAnnotListFree(list);
        return nullptr;
      }
      ZPRect box{};
      zpPageGetCropBox(page, &box);
      zpPageRelease(page);
      DVKAnnot* item = dvkAnnotNew(DVK_ANNOT_KIND_IMAGE_BOX, &box, i, i);
      if (!item) {
        dvkAnnotListFree(list);
        return nullptr;
      }
      item->pageNum = i;
      list = dvkAnnotListPrepend(list, item);
    }
  }
  dvkErrorClear();
  return list;
}

int dvkAnnotWriteToPage(DVKDoc* doc, DVKAnnot* item) {
  if (!doc || !item) return 0;
  ZPDoc* zpdoc = doc->doc;
  const char* kind = nullptr;
  ZPRect box{};
  const DVKPageRange* range = nullptr;
  int32_t flags = 0;
  dvkAnnotGetInfo(item, &kind, &box, &range, &flags);
  const bool link = kind && !strcmp(kind, DVK_ANNOT_KIND_LINK);
  if (item->annot) {
    if (int rc = zpAnnotSetRect(item->annot, &box)) return rc;
  } else {
    const char* action = link ? nameText(item->action) : kind;
    if (!dvkAnnotKindIsValid(action)) {
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Unknown annotation type '%s'"), action ? action : "");
      return DVK_ERR_UNEXPECTED_FORMAT;
    }
    const int32_t pageIndex = link && item->pageNum != item->targetPage ? item->pageNum : firstPageOf(*range);
    ZPPage* page = zpDocGetPage(zpdoc, pageIndex);
    if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    int rc = 0;
    ZPDict* dict = zpPageCreateLinkAnnot(zpdoc, &box);
    if (!dict || !zpAnnotAddAction(dict, action)) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc) {
      item->annot = dict;
      if (link) rc = writeLinkTarget(zpdoc, item);
    }
    if (!rc) rc = zpPageAddAnnot(page, dict);
    zpPageRelease(page);
    if (rc) {
      // The annotation is in no page: the item stays unwritten.
      item->annot = nullptr;
      return rc;
    }
    item->pageNum = pageIndex;
    dvkDocAddAnnotItem(doc, item);
  }
  if (dvkAnnotKindIsValid(annotActionKind(item->annot))) {
    if (int rc = zpAnnotSetLinkActionFlags(item->annot, flags)) return rc;
    if (!link) {
      if (int rc = zpAnnotSetLinkActionEnd(item->annot, &item->pages)) return rc;
    }
  }
  if (int rc = zpAnnotSetIID(item->annot, item->label[0] ? item->label : nullptr)) return rc;
  if (int rc = dvkDocUpdateHyperSrc(doc, item->pageNum, item->annot)) return rc;
  return 0;
}

void dvkDocAddAnnotItem(DVKDoc* doc, DVKAnnot* item) {
  if (!doc || !item) return;
  // The crop boxes behind the separator belong to the run; an item there is not the document's.
  int64_t walked = 0;
  for (DVKAnnot* i = doc->itemList; i && walked < kMaxItems; i = i->next, walked++)
    if (i == item) return;
  item->next = doc->itemList;
  doc->itemList = item;
}

void dvkDocRemoveAnnotItem(DVKDoc* doc, DVKAnnot* item) {
  if (!item) return;
  if (doc) {
    int64_t walked = 0;
    for (DVKAnnot** link = &doc->itemList; *link && walked < kMaxItems; link = &(*link)->next, walked++) {
      if (*link != item) continue;
      *link = item->next;
      break;
    }
    // The annotation leaves with its item: a source of it would lead from a link that is gone.
    if (item->annot) {
      for (uint32_t page = 0; page < doc->pageCount; page++)
        dvkDocRemoveHyperSrc(doc, static_cast<int32_t>(page), item->annot);
    }
  }
  free(item);
}

DVKAnnot* dvkDocFindAnnotItem(DVKDoc* doc, ZPDict* dict) {
  if (!doc || !dict) return nullptr;
  int64_t walked = 0;
  for (DVKAnnot* item = doc->itemList; item && walked < kMaxItems; item = item->next, walked++)
    if (item->annot == dict) return item;
  return nullptr;
}

// ---- Outline -------------------------------------------------------------------------------------

int dvkDocGetOutlineItems(DVKDoc* doc, std::vector<ZPDict*>* items) {
  if (!items) return 0;
  items->clear();
  if (!doc || !doc->doc) return 0;
  auto collect = [](ZPObj* item, int32_t, void* user) {
    static_cast<std::vector<ZPDict*>*>(user)->push_back(item->payload.dict);
    return 0;
  };
  return zpBookmarkWalk(doc->doc, collect, items) == 0 ? 0 : dvkErrorGetCode();
}

int dvkDocCountOutlineItems(DVKDoc* doc, int32_t* count) {
  if (count) *count = 0;
  std::vector<ZPDict*> items;
  if (int rc = dvkDocGetOutlineItems(doc, &items)) return rc;
  if (count) *count = static_cast<int32_t>(items.size());
  return 0;
}

// ---- Articles ------------------------------------------------------------------------------------

int32_t zpDocGetThreadCount(ZPDoc* zpdoc) {
  if (!zpdoc) return 0;
  ZPArray* threads = zpObjGetArray(probe(zpDocGetCatalog(zpdoc), "Threads", ZPOBJ_ARRAY));
  return threads ? zpArrayGetCount(threads) : 0;
}
