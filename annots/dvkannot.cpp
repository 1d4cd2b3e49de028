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
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/utils.h"

namespace {

bool isSeparator(const DVKAnnot* item) { return strcmp(item->kind, DVK_ANNOT_KIND_SEPARATOR) == 0; }

bool coversPage(const DVKAnnot* item, int32_t page) {
  for (int32_t i = 0; i < item->pages.count && i < DVK_RANGE_MAX_PARTS; i++) {
    int32_t a = item->pages.parts[i][0];
    int32_t b = item->pages.parts[i][1];
    if (a > b) std::swap(a, b);
    if (page >= a && page <= b) return true;
  }
  return false;
}

// [left bottom right top] into a normalised rectangle; false when it is not four numbers.
bool readRect(ZPArray* array, ZPRect* out) {
  if (!array || zpArrayGetCount(array) != 4) return false;
  float v[4];
  for (int32_t i = 0; i < 4; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (!item || (item->kind != ZPOBJ_INT && item->kind != ZPOBJ_REAL)) return false;
    v[i] = zpObjGetReal(item);
  }
  out->left = std::min(v[0], v[2]);
  out->right = std::max(v[0], v[2]);
  out->bottom = std::min(v[1], v[3]);
  out->top = std::max(v[1], v[3]);
  return true;
}

bool isName(ZPObj* value, const char* text) {
  ZPName* name = zpObjGetName(value);
  return name && strcmp(zpNameGetStr(name), text) == 0;
}

// A dictionary entry looked up without recording a missing key.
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

// Appends the Link items of one page; 0 or an error code.
int addPageLinks(ZPDoc* zpdoc, int32_t index, DVKAnnot**& tail) {
  ZPDict* pageDict = zpDocGetPageDict(zpdoc, index);
  if (!pageDict) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPArray* annots = zpObjGetArray(probe(pageDict, "Annots", ZPOBJ_ARRAY));
  int32_t count = zpArrayGetCount(annots);
  for (int32_t i = 0; i < count; i++) {
    ZPDict* annot = zpObjGetDict(zpArrayGet(annots, i));
    if (!annot) {
      // A broken entry is no link; the rest of the page still counts.
      dvkErrorClear();
      continue;
    }
    if (!isName(probe(annot, "Subtype", ZPOBJ_NAME), "Link")) continue;
    ZPRect rect{};
    if (!readRect(zpObjGetArray(probe(annot, "Rect", ZPOBJ_ARRAY)), &rect)) continue;
    ZPDict* action = zpObjGetDict(probe(annot, "A", ZPOBJ_DICT));
    // A box covers End pages from its own (the rest of the document for the largest number); a
    // link, without End, its page.
    int64_t end = 1;
    if (ZPObj* value = probe(action, "End", ZPOBJ_INT)) end = zpObjGetInt64(value);
    const int32_t last = end >= INT32_MAX ? zpdoc->pageCount - 1
                                          : static_cast<int32_t>(std::clamp<int64_t>(index + end - 1, index,
                                                                                     std::max(index, zpdoc->pageCount - 1)));
    DVKAnnot* item = dvkAnnotCreate(DVK_ANNOT_KIND_LINK, index, std::max(index, last), &rect);
    if (!item) return DVK_ERR_NO_MEMORY;
    item->annot = annot;
    item->action = action;
    *tail = item;
    tail = &item->next;
  }
  return 0;
}

// 0-based index of the page whose dictionary the packed reference names, or -1.
int32_t pageOfRef(ZPDoc* zpdoc, uint32_t ref) {
  for (int32_t i = 0; i < zpdoc->pageCount; i++) {
    if (static_cast<uint32_t>(zpdoc->pageRefs[i]) == ref) return i;
  }
  return -1;
}

// The target page of an explicit destination of a link (Dest, or D of a GoTo action), or -1.
int32_t linkTargetPage(ZPDoc* zpdoc, const DVKAnnot* item) {
  ZPArray* dest = zpObjGetArray(probe(item->annot, "Dest", ZPOBJ_ARRAY));
  if (!dest && item->action && isName(probe(item->action, "S", ZPOBJ_NAME), "GoTo")) {
    dest = zpObjGetArray(probe(item->action, "D", ZPOBJ_ARRAY));
  }
  if (!dest || dest->count < 1) return -1;
  const ZPObj& first = dest->items[0];
  if (first.kind == ZPOBJ_REF) return pageOfRef(zpdoc, first.payload.ref);
  if (first.kind == ZPOBJ_INT) {
    int32_t page = zpObjGetInt(&first);
    return page >= 0 && page < zpdoc->pageCount ? page : -1;
  }
  return -1;
}

DVKHyperLink* newLink(DVKDoc* doc, int32_t page, const ZPRect& rect, DVKAnnot* item) {
  auto* link = static_cast<DVKHyperLink*>(dvkCalloc(sizeof(DVKHyperLink), "Hyperlink"));
  if (!link) return nullptr;
  link->id = ++doc->hyperCount;
  link->page = page;
  link->rect = rect;
  link->item = item;
  return link;
}

void append(DVKHyperLink** list, DVKHyperLink* link) {
  while (*list) list = &(*list)->next;
  *list = link;
}

void gatherPage(DVKDoc* doc, int32_t page) {
  for (DVKAnnot* item = doc->itemList; item; item = item->next) {
    if (strcmp(item->kind, DVK_ANNOT_KIND_LINK) != 0 || !coversPage(item, page)) continue;
    DVKHyperLink* source = newLink(doc, page, item->rect, item);
    if (!source) {
      DVKLOG("Hyperlink on page %d: %s", page + 1, dvkErrorGetMessage());
      continue;
    }
    append(&doc->hyperSrc[page], source);
    int32_t target = linkTargetPage(doc->doc, item);
    if (target < 0 || static_cast<uint32_t>(target) >= doc->pageCount) continue;
    ZPRect none{};
    DVKHyperLink* dest = newLink(doc, target, none, nullptr);
    if (!dest) {
      DVKLOG("Hyperlink destination on page %d: %s", target + 1, dvkErrorGetMessage());
      continue;
    }
    // The destination shares the source's number.
    dest->id = source->id;
    doc->hyperCount--;
    append(&doc->hyperDest[target], dest);
  }
}

}  // namespace

DVKAnnot* dvkAnnotCreate(const char* kind, int32_t firstPage, int32_t lastPage, const ZPRect* rect) {
  auto* item = static_cast<DVKAnnot*>(dvkCalloc(sizeof(DVKAnnot), "Annotation item"));
  if (!item) return nullptr;
  dvkStrncpy(item->kind, kind ? kind : "", DVK_ANNOT_KIND_SIZE - 1);
  item->pages.parts[0][0] = firstPage;
  item->pages.parts[0][1] = lastPage;
  item->pages.count = 1;
  item->pages.lowestFirst = std::min(firstPage, lastPage);
  item->pages.highestLast = std::max(firstPage, lastPage);
  if (rect) item->rect = *rect;
  return item;
}

DVKAnnot* dvkAnnotAddFullPageBox(DVKDoc* doc, DVKProgress* progress) {
  if (!doc || !doc->doc) return nullptr;
  DVKAnnot* list = nullptr;
  DVKAnnot** tail = &list;
  int32_t count = static_cast<int32_t>(doc->pageCount);
  for (int32_t i = 0; i < count; i++) {
    dvkProgressMessage(progress, 1, zpGStrTr("Reading page %d / %d..."), i + 1, count);
    int rc = addPageLinks(doc->doc, i, tail);
    if (rc != 0) {
      dvkAnnotListFree(list);
      if (dvkErrorGetCode() == 0) DVKERR(rc, "%s", zpGStrTr("Annotation item"));
      return nullptr;
    }
  }
  if (doc->features & DVK_FEATURE_FULL_PAGE_RENDER_ZONE) {
    for (int32_t i = 0; i < count; i++) {
      ZPPage* page = zpDocGetPage(doc->doc, i);
      if (!page) {
        dvkAnnotListFree(list);
        return nullptr;
      }
      ZPRect box{};
      zpPageGetCropBox(page, &box);
      zpPageRelease(page);
      DVKAnnot* item = dvkAnnotCreate(DVK_ANNOT_KIND_IMAGE_BOX, i, i, &box);
      if (!item) {
        dvkAnnotListFree(list);
        return nullptr;
      }
      *tail = item;
      tail = &item->next;
    }
  }
  return list;
}

DVKAnnot* dvkAnnotJoinLists(DVKAnnot* first, DVKAnnot* second) {
  if (!second) return first;
  DVKAnnot* separator = dvkAnnotCreate(DVK_ANNOT_KIND_SEPARATOR, 0, 0, nullptr);
  if (!separator) return first;
  separator->next = second;
  if (!first) return separator;
  DVKAnnot* last = first;
  while (last->next) last = last->next;
  last->next = separator;
  return first;
}

void dvkAnnotListFree(DVKAnnot* list) {
  while (list) {
    DVKAnnot* next = list->next;
    bool stop = isSeparator(list);
    free(list);
    if (stop) break;
    list = next;
  }
}

DVKAnnot* dvkAnnotListFind(DVKAnnot* item, const char* kind, int32_t page, int32_t pageCount, ZPRect* box,
                           int32_t* count) {
  // Lists come from files and joins: a bounded walk.
  for (int32_t steps = 0; item && steps < 10000000; item = item->next, steps++) {
    if (!item->kind[0] || isSeparator(item)) continue;
    if (kind && strcmp(item->kind, kind) != 0) continue;
    if (!dvkRangeContains(page, pageCount, &item->pages)) continue;
    if (box) *box = item->rect;  // items keep their boxes in core order
    if (count) *count = 0;
    return item;
  }
  return nullptr;
}

DVKAnnot* dvkAnnotGetNext(DVKAnnot* item) {
  if (!item) return nullptr;
  DVKAnnot* next = item->next;
  if (next && isSeparator(next)) next = next->next;
  return next;
}

DVKAnnot* dvkAnnotListPrepend(DVKAnnot* list, DVKAnnot* item) {
  if (!item) return list;
  item->next = list;
  return item;
}

DVKAnnot* dvkAnnotListRemove(DVKAnnot* list, DVKAnnot* item) {
  if (!item) return list;
  for (DVKAnnot** link = &list; *link; link = &(*link)->next) {
    if (*link != item) continue;
    *link = item->next;
    item->next = nullptr;
    break;
  }
  return list;
}

DVKAnnot* dvkDocFindAnnotItem(DVKDoc* doc, ZPDict* annot) {
  if (!doc || !annot) return nullptr;
  for (DVKAnnot* item = doc->itemList; item; item = item->next) {
    if (item->annot == annot) return item;
  }
  return nullptr;
}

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

void dvkDocFreeSynthBookmarks(DVKDoc* doc) {
  if (doc) doc->synthBookmarks = nullptr;
}

void dvkDocFreeBookmarkFonts(DVKDoc* doc) {
  if (doc) doc->bookmarkFonts = nullptr;
}

void dvkDocGatherLinks(DVKDoc* doc, int32_t page, DVKProgress* progress) {
  if (!doc || !doc->hyperSrc || !doc->hyperDest) return;
  if (page >= 0) {
    if (static_cast<uint32_t>(page) < doc->pageCount) gatherPage(doc, page);
    return;
  }
  for (uint32_t i = 0; i < doc->pageCount; i++) {
    if (dvkProgressCancelled(progress)) return;
    gatherPage(doc, static_cast<int32_t>(i));
  }
}

void dvkHyperLinkListFree(DVKHyperLink* list) {
  while (list) {
    DVKHyperLink* next = list->next;
    free(list);
    list = next;
  }
}

void dvkDocFreeHyperSrcLists(DVKDoc* doc) {
  if (!doc || !doc->hyperSrc) return;
  for (uint32_t i = 0; i < doc->pageCount; i++) dvkHyperLinkListFree(doc->hyperSrc[i]);
  free(doc->hyperSrc);
  doc->hyperSrc = nullptr;
}

int32_t zpDocGetThreadCount(ZPDoc* zpdoc) {
  if (!zpdoc) return 0;
  ZPArray* threads = zpObjGetArray(probe(zpDocGetCatalog(zpdoc), "Threads", ZPOBJ_ARRAY));
  return threads ? zpArrayGetCount(threads) : 0;
}

// ---- Items the page view's link and box tools make and change ------------------------------

namespace {

constexpr const char* kBoxKinds[] = {DVK_ANNOT_KIND_IMAGE_BOX, DVK_ANNOT_KIND_TABLE_BOX, DVK_ANNOT_KIND_CROP_BOX,
                                     "Dravik Area Box",        "Dravik Zone Box",        "Dravik Order Box",
                                     "Snapshot"};
constexpr const char* kLinkKinds[] = {"GoTo", "GoToR", "URI", "Launch"};

template <size_t N>
const char* knownKind(const char* text, const char* const (&kinds)[N]) {
  if (!text) return nullptr;
  for (const char* kind : kinds)
    if (strcmp(text, kind) == 0) return kind;
  return nullptr;
}

// The S of the item's annotation action (GoTo for a Dest without one); NULL without an error.
const char* annotActionKind(DVKAnnot* item) {
  if (!item || !item->annot) return nullptr;
  const int before = dvkErrorGetCode();
  ZPName* kind = zpAnnotGetActionType(item->annot);
  if (!kind && before == 0) dvkErrorClear();
  return kind ? zpNameGetStr(kind) : nullptr;
}

}  // namespace

const DVKPageRange* dvkAnnotGetRange(DVKAnnot* item) { return item ? &item->pages : nullptr; }

const ZPRect* dvkAnnotGetBBox(DVKAnnot* item) { return item ? &item->rect : nullptr; }

const char* dvkAnnotGetActionName(DVKAnnot* item) {
  if (!item || strcmp(item->kind, DVK_ANNOT_KIND_LINK) != 0) return nullptr;
  return knownKind(annotActionKind(item), kLinkKinds);
}

const char* dvkAnnotGetBoxKind(DVKAnnot* item) {
  if (!item) return nullptr;
  if (const char* kind = knownKind(item->kind, kBoxKinds)) return kind;
  if (strcmp(item->kind, DVK_ANNOT_KIND_LINK) != 0) return nullptr;
  return knownKind(annotActionKind(item), kBoxKinds);
}

int dvkAnnotSetLabel(DVKAnnot* item, const char* text) {
  if (!item || !item->annot) return 0;
  char label[100];
  dvkStrncpy(label, text ? text : "", sizeof label - 1);
  return zpAnnotSetIID(item->annot, label[0] ? label : nullptr);
}

int dvkAnnotWriteToPage(ZPDoc* doc, DVKAnnot* item) {
  if (!doc || !item) return 0;
  if (item->annot) return zpAnnotSetRect(item->annot, &item->rect);
  const char* kind = knownKind(item->kind, kBoxKinds);
  if (!kind) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Unknown annotation type '%s'", item->kind);
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  const DVKPageRange& range = item->pages;
  const int32_t page = range.count > 0 ? std::min(dvkRangePartFirst(&range, 0), dvkRangePartLast(&range, 0)) : -1;
  if (page < 0 || page >= doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Invalid page number - %d", page + 1);
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPDict* dict = zpPageCreateLinkAnnot(doc, &item->rect);
  ZPDict* action = dict ? zpAnnotAddAction(dict, kind) : nullptr;
  if (!action) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpAnnotSetLinkActionEnd(dict, &item->pages)) return rc;
  ZPPage* target = zpDocGetPage(doc, page);
  if (!target) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  const int rc = zpPageAddAnnot(target, dict);
  zpPageRelease(target);
  if (rc) return rc;
  item->annot = dict;
  item->action = action;
  return 0;
}

void dvkDocAddAnnotItem(DVKDoc* doc, DVKAnnot* item) {
  if (!doc || !item) return;
  for (DVKAnnot* i = doc->itemList; i; i = i->next)
    if (i == item) return;
  item->next = doc->itemList;
  doc->itemList = item;
}

void dvkDocRemoveAnnotItem(DVKDoc* doc, DVKAnnot* item) {
  if (!item) return;
  if (doc) {
    for (DVKAnnot** link = &doc->itemList; *link; link = &(*link)->next) {
      if (*link != item) continue;
      *link = item->next;
      break;
    }
    // A hyperlink source that names the item would point at freed memory.
    for (uint32_t page = 0; doc->hyperSrc && page < doc->pageCount; page++) {
      for (DVKHyperLink** link = &doc->hyperSrc[page]; *link;) {
        if ((*link)->item != item) {
          link = &(*link)->next;
          continue;
        }
        DVKHyperLink* gone = *link;
        *link = gone->next;
        free(gone);
      }
    }
  }
  item->next = nullptr;
  dvkAnnotListFree(item);
}
