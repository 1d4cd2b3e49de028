// Undo records of page changes: rotation (type 40), resizing with or without the content (47) and
// cropping (54).
//
// Each keeps the page records it is about (one reference each), so that undo finds the pages where
// they stand now: "crop page 3, delete page 1, undo" restores the page that is now page 2. A page
// deleted since the change is left out of the undo.
//
// The boxes are kept as the page dictionary held them: its own entries, or the absence of one, so
// that undo brings back an inherited box rather than a copy of it, and takes away a box the change
// added (a crop of a page without a CropBox leaves none after undo).
#include <cstdlib>
#include <cstring>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

enum { kMedia, kCrop, kBleed, kTrim, kBoxCount };
const char* const kBoxNames[kBoxCount] = {"MediaBox", "CropBox", "BleedBox", "TrimBox"};
constexpr uint8_t kCropBoxes = 1 << kCrop;
constexpr uint8_t kCropAndMediaBoxes = kCropBoxes | 1 << kMedia;
constexpr uint8_t kAllBoxes = (1 << kBoxCount) - 1;

// One box entry of the page dictionary itself.
struct OwnBox {
  uint8_t present;   // the dictionary has the entry
  uint8_t readable;  // and it holds four numbers, in rect
  ZPRect rect;
  ZPObj value;       // the entry's value (an array or a reference to one)
};

// The boxes of one page: the record's values and the dictionary's own entries.
struct PageBoxes {
  uint8_t mask;  // the boxes kept, by bit
  ZPRect record[kBoxCount];
  int32_t bleedPresent;
  int32_t trimPresent;
  OwnBox own[kBoxCount];
};

struct PageEntry {
  ZPPage* page;     // one reference held; NULL when it could not be had or was forgotten
  uint8_t quarter;  // type 40: rotation in quarter turns
  uint8_t ownRotate;  // type 40: the page dictionary has a /Rotate of its own
  PageBoxes boxes;  // type 47
  // Type 47: the dictionary's /Contents as it was. A resize that scales the content puts new
  // streams around the page's own ones in a new array; the old value is left as it is, so putting
  // it back undoes the scaling.
  uint8_t contentsPresent;
  ZPObj contents;
};

// The data of a rotate or resize record.
struct PageList {
  int32_t count;
  PageEntry* entries;
};

ZPRect* recordBox(ZPPage* page, int box) {
  switch (box) {
    case kMedia: return &page->mediaBox;
    case kCrop: return &page->cropBox;
    case kBleed: return &page->bleedBox;
    default: return &page->trimBox;
  }
}

bool readArray(ZPDoc* doc, const ZPObj* value, ZPRect* out) {
  if (value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
  if (!value || value->kind != ZPOBJ_ARRAY || zpArrayGetCount(value->payload.array) != 4) return false;
  float v[4];
  for (int i = 0; i < 4; i++)
    if (getRealFromObj(&v[i], zpArrayGet(value->payload.array, i)) != 0) return false;
  *out = ZPRect{v[3], v[0], v[1], v[2]};
  return true;
}

void takeBoxes(ZPPage* page, uint8_t mask, PageBoxes* out) {
  out->mask = mask;
  out->bleedPresent = page->bleedPresent;
  out->trimPresent = page->trimPresent;
  for (int b = 0; b < kBoxCount; b++) {
    if (!(mask & 1 << b)) continue;
    out->record[b] = *recordBox(page, b);
    ZPDictEntry* entry = page->dict ? zpDictFind(page->dict, zpNameIntern(kBoxNames[b])) : nullptr;
    OwnBox& own = out->own[b];
    own.present = entry && entry->value.kind != ZPOBJ_NULL;
    if (!own.present) continue;
    own.value = entry->value;
    own.readable = readArray(page->doc, &own.value, &own.rect);
  }
  dvkErrorClear();  // a damaged box is kept as it is, not reported
}

// Guides run from edge to edge of the CropBox: they follow it.
void refitGuides(ZPPage* page) {
  if (!page->parsed) return;
  for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = zpVisualWalkNext(v))
    if (zpVisualGetGuideFlags(v) & (ZPGUIDE_VERTICAL | ZPGUIDE_HORIZONTAL)) zpGuideRefit(page, v);
}

int putBoxes(ZPPage* page, const PageBoxes& boxes) {
  for (int b = 0; b < kBoxCount; b++) {
    if (!(boxes.mask & 1 << b)) continue;
    const OwnBox& own = boxes.own[b];
    const ZPName* name = zpNameIntern(kBoxNames[b]);
    if (!own.present) {
      zpDictRemove(page->dict, name);
    } else {
      // The entry's own value first (a shared box array stays shared), then its numbers, which
      // the change may have written into that very array.
      int rc = zpDictPut(page->dict, name, &own.value);
      if (!rc && own.readable) rc = zpPageWriteBoxArray(page, kBoxNames[b], &own.rect);
      if (rc) return rc;
    }
    *recordBox(page, b) = boxes.record[b];
  }
  page->bleedPresent = boxes.bleedPresent;
  page->trimPresent = boxes.trimPresent;
  zpPageFillQuadSpace(page->quadSpace, &page->mediaBox, page->quarterTurns);
  refitGuides(page);
  zpDocSetModified(page->doc);
  return 0;
}

// Where the page stands in its document now; -1 when it has been deleted.
int32_t currentIndex(ZPPage* page) {
  ZPDoc* doc = page ? page->doc : nullptr;
  int32_t i = zpPageGetIndex(page);
  if (!doc || !doc->pages || i < 0 || i >= doc->pageCount || doc->pages[i] != page) return -1;
  return i;
}

// A page of the selection's document for a record: NULL (error cleared) when it cannot be had.
ZPPage* takePage(ZPSelect* select, int32_t index) {
  ZPPage* page = zpDocGetPage(select->doc, index);
  if (!page) dvkErrorClear();
  return page;
}

int noSelection(const char* function) {
  DVKERR(DVK_ERR_INVALID_ARG, "%s: no undo stack", function);
  return DVK_ERR_INVALID_ARG;
}

// Pushes a rotate or resize record of the listed pages (index of entry i: indexOf(i)).
template <typename IndexOf>
int saveList(ZPSelect* select, uint16_t type, const char* label, int32_t count, IndexOf indexOf) {
  if (count <= 0) return 0;
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, type, zpGStrTr(label));
  auto* list = r ? static_cast<PageList*>(dvkChainAlloc(select->undoPool, sizeof(PageList))) : nullptr;
  auto* entries = list ? static_cast<PageEntry*>(
                             dvkChainAlloc(select->undoPool, static_cast<size_t>(count) * sizeof(PageEntry)))
                       : nullptr;
  if (!entries) {
    int rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpSelectUndoFreeRecord(select, r);
    return rc;
  }
  memset(entries, 0, static_cast<size_t>(count) * sizeof(PageEntry));
  list->count = count;
  list->entries = entries;
  r->data = list;
  for (int32_t i = 0; i < count; i++) {
    // The reference zpDocGetPage gives is the one the record holds.
    ZPPage* page = takePage(select, indexOf(i));
    entries[i].page = page;
    if (!page) continue;
    if (type == ZPUNDO_ROTATE_PAGES) {
      entries[i].quarter = static_cast<uint8_t>(zpPageGetRotationQuarter(page));
      entries[i].ownRotate = page->dict && zpDictFind(page->dict, zpNameIntern("Rotate")) ? 1 : 0;
      dvkErrorClear();  // a /Rotate of the wrong type reads as 0
    } else {
      takeBoxes(page, kAllBoxes, &entries[i].boxes);
      ZPDictEntry* contents = page->dict ? zpDictFind(page->dict, zpNameIntern("Contents")) : nullptr;
      entries[i].contentsPresent = contents && contents->value.kind != ZPOBJ_NULL;
      if (entries[i].contentsPresent) entries[i].contents = contents->value;
    }
  }
  int rc = zpSelectUndoPush(select, r);
  if (rc) zpSelectUndoFreeRecord(select, r);
  return rc;
}

// A page that took its rotation from its ancestors takes it from them again.
int putRotation(const PageEntry& e) {
  int rc = zpPageSetRotation(e.page, e.quarter * 90);
  if (!rc && !e.ownRotate) zpDictRemove(e.page->dict, zpNameIntern("Rotate"));
  return rc;
}

// Puts back the /Contents a resize record kept; the page is read again from it when it was changed.
int putContents(const PageEntry& e) {
  ZPPage* page = e.page;
  if (!page->dict) return 0;
  const ZPName* key = zpNameIntern("Contents");
  ZPDictEntry* now = zpDictFind(page->dict, key);
  const bool same = now ? e.contentsPresent && now->value.kind == e.contents.kind &&
                              memcmp(&now->value.payload, &e.contents.payload, sizeof(e.contents.payload)) == 0
                        : !e.contentsPresent;
  if (same) return 0;
  // The display list was read from the scaled contents.
  if (page->parsed) zpPageDiscardContents(page);
  if (!e.contentsPresent) {
    zpDictRemove(page->dict, key);
    return 0;
  }
  return zpDictPut(page->dict, key, &e.contents);
}

// The info's list of the pages now at these indexes.
int setPages(ZPUndoInfo* info, const int32_t* indexes, int32_t n) {
  info->pagesChanged = 1;
  info->redrawAll = 1;
  info->page = n > 0 ? indexes[0] : -1;
  if (n == 0) return 0;
  info->pages = static_cast<int32_t*>(dvkMalloc(static_cast<size_t>(n) * sizeof(int32_t), "zpSelectUndo pages"));
  if (!info->pages) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memcpy(info->pages, indexes, static_cast<size_t>(n) * sizeof(int32_t));
  info->pageCount = n;
  return 0;
}

int restoreList(ZPUndoRecord* r, ZPUndoInfo* info) {
  auto* list = static_cast<PageList*>(r->data);
  int32_t n = list ? list->count : 0;
  int32_t* indexes = n ? static_cast<int32_t*>(dvkMalloc(static_cast<size_t>(n) * sizeof(int32_t), "zpSelectUndo pages"))
                       : nullptr;
  if (n && !indexes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int32_t restored = 0;
  int rc = 0;
  for (int32_t i = 0; i < n && !rc; i++) {
    PageEntry& e = list->entries[i];
    int32_t at = currentIndex(e.page);
    if (at < 0) continue;
    rc = r->type == ZPUNDO_ROTATE_PAGES ? putRotation(e) : putBoxes(e.page, e.boxes);
    if (!rc && r->type == ZPUNDO_RESIZE_PAGES) rc = putContents(e);
    if (!rc) indexes[restored++] = at;
  }
  if (!rc) rc = setPages(info, indexes, restored);
  free(indexes);
  return rc;
}

int restoreCrop(ZPUndoRecord* r, ZPUndoInfo* info) {
  ZPPage* page = r->pageRecord;
  int32_t at = currentIndex(page);
  if (at < 0) return setPages(info, nullptr, 0);
  int rc = putBoxes(page, *static_cast<PageBoxes*>(r->data));
  if (rc) return rc;
  zpPageGetCropBox(page, &info->rect);
  return setPages(info, &at, 1);
}

}  // namespace

void zpSelectUndoReleasePage(ZPPage* page) {
  if (currentIndex(page) >= 0) zpPageRelease(page);
}

void zpSelectUndoDropPage(ZPPage* page) {
  if (currentIndex(page) >= 0) zpPageDropRef(page);
}

void zpSelectUndoReleasePageList(ZPUndoRecord* record) {
  if (!record || (record->type != ZPUNDO_ROTATE_PAGES && record->type != ZPUNDO_RESIZE_PAGES) || !record->data) return;
  auto* list = static_cast<PageList*>(record->data);
  for (int32_t i = 0; i < list->count; i++) {
    zpSelectUndoReleasePage(list->entries[i].page);
    list->entries[i].page = nullptr;
  }
}

int zpSelectUndoForgetListedPage(ZPUndoRecord* record, ZPPage* page) {
  if (!record || (record->type != ZPUNDO_ROTATE_PAGES && record->type != ZPUNDO_RESIZE_PAGES) || !record->data) return 0;
  auto* list = static_cast<PageList*>(record->data);
  int found = 0;
  for (int32_t i = 0; i < list->count; i++) {
    if (list->entries[i].page != page) continue;
    list->entries[i].page = nullptr;
    found = 1;
  }
  return found;
}

int zpSelectUndoRestorePages(ZPUndoRecord* record, ZPUndoInfo* info) {
  return record->type == ZPUNDO_CROP_PAGE ? restoreCrop(record, info) : restoreList(record, info);
}

int zpSelectUndoSaveRotatePage(ZPSelect* select, const int32_t* pages, int32_t count) {
  if (!select) return noSelection(__func__);
  if (!pages) return 0;
  return saveList(select, ZPUNDO_ROTATE_PAGES, "Rotate Page", count, [&](int32_t i) { return pages[i]; });
}

int zpSelectUndoSaveResizePage(ZPSelect* select, const int32_t* pageNumbers, int32_t count) {
  if (!select) return noSelection(__func__);
  if (!pageNumbers) return 0;
  return saveList(select, ZPUNDO_RESIZE_PAGES, "Resize Page/s", count, [&](int32_t i) { return pageNumbers[i] - 1; });
}

int zpSelectUndoSaveCropPage(ZPSelect* select, int32_t pageIndex, ZPPage* page, int mediaBox) {
  if (!select) return noSelection(__func__);
  ZPPage* taken = nullptr;
  if (!page && !(page = taken = zpDocGetPage(select->doc, pageIndex))) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  if (currentIndex(page) < 0) {
    // Undo finds a page through its document's page map; a page outside it could not be found.
    DVKERR(DVK_ERR_INVALID_ARG, "%s: the page is not in the document", __func__);
    zpPageRelease(taken);
    return DVK_ERR_INVALID_ARG;
  }
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, ZPUNDO_CROP_PAGE, zpGStrTr("Crop Page"));
  auto* boxes = r ? static_cast<PageBoxes*>(dvkChainAlloc(select->undoPool, sizeof(PageBoxes))) : nullptr;
  int rc = boxes ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    memset(boxes, 0, sizeof(*boxes));
    takeBoxes(page, mediaBox ? kCropAndMediaBoxes : kCropBoxes, boxes);
    r->data = boxes;
    r->page = pageIndex;
    // The fields the record type shows: the dictionary's CropBox (zero when it has none) and, with
    // the flag, its MediaBox (the CropBox when it has none).
    if (zpPageReadBox(page, "CropBox", &r->cropBox) != 0) r->cropBox = ZPRect{};
    if (mediaBox) {
      r->hasMediaBox = 1;
      if (zpPageReadBox(page, "MediaBox", &r->mediaBox) != 0) r->mediaBox = r->cropBox;
    }
    dvkErrorClear();
    zpSelectUndoHoldPage(r, page);
    rc = zpSelectUndoPush(select, r);
  }
  if (rc) zpSelectUndoFreeRecord(select, r);
  zpPageRelease(taken);
  return rc;
}
