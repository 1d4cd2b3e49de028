// Page-map edits and the Pages tree rebuilt from the page map.
#include "document/zpdoc_pagemap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "document/zpdoc.h"
#include "document/zprecordhooks.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "document/zppagelabel.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

// New page-map arrays from the document's pool, zero-filled. The old arrays stay in the pool until
// the document closes. The loaded-records array always has as many slots as the reference array,
// so that taking a page at any index of the map stays inside it.
struct MapArrays {
  int32_t* refs = nullptr;
  ZPPage** pages = nullptr;
  int32_t capacity = 0;
};

bool newArrays(ZPDoc* doc, int32_t capacity, MapArrays* out) {
  if (capacity < 1) capacity = 1;
  size_t refBytes = static_cast<size_t>(capacity) * sizeof(int32_t);
  size_t pageBytes = static_cast<size_t>(capacity) * sizeof(ZPPage*);
  out->refs = static_cast<int32_t*>(dvkChainAlloc(doc->file.pool, refBytes));
  out->pages = out->refs ? static_cast<ZPPage**>(dvkChainAlloc(doc->file.pool, pageBytes)) : nullptr;
  if (!out->refs || !out->pages) return false;
  memset(out->refs, 0, refBytes);
  memset(out->pages, 0, pageBytes);
  out->capacity = capacity;
  return true;
}

ZPPage* loadedAt(ZPDoc* doc, int32_t i) { return doc->pages ? doc->pages[i] : nullptr; }

// Installs new arrays holding count pages and writes each loaded record's new index.
void install(ZPDoc* doc, const MapArrays& a, int32_t count) {
  doc->pageRefs = a.refs;
  doc->pages = a.pages;
  doc->pageCapacity = a.capacity;
  doc->pageCount = count;
  for (int32_t i = 0; i < count; i++)
    if (a.pages[i]) a.pages[i]->index = i;
}

// "Count" of the Pages dictionary follows the page map. A document without a Pages dictionary has
// nothing to write; the rebuild at the next save makes one.
void writeCount(ZPDoc* doc) {
  ZPObj* pages = doc->catalog ? zpDictGet(doc->catalog, "Pages", ZPOBJ_DICT) : nullptr;
  if (!pages) {
    dvkErrorClear();
    return;
  }
  zpDictPutInt(pages->payload.dict, "Count", doc->pageCount);
}

// What every edit of the order does at its end: what the layers keep by page index no longer fits
// the map.
void afterEdit(ZPDoc* doc) {
  doc->pageTreeChanged = 1;
  zpDocSetModified(doc);
  zpDocHooksPagesReordered(doc);
}

// Page labels belong to pages, not to places: an edit of the order takes each page's label along.
// The labels are read before the edit and written again, in the new order, after it.
struct Labels {
  std::vector<ZPPageLabelOf> list;
  bool present = false;
  explicit Labels(ZPDoc* doc) { present = zpDocGetPageLabelList(doc, &list) != 0; }
  int write(ZPDoc* doc) const { return present ? zpDocSetPageLabelList(doc, list) : 0; }
};

ZPDict* dictOfRef(ZPDoc* doc, uint32_t ref) {
  ZPObj* value = ref ? zpDocGetObj(doc, ref) : nullptr;
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

// The references of a page's Contents (one stream or an array of streams).
std::vector<uint32_t> contentRefs(ZPDict* dict) {
  std::vector<uint32_t> refs;
  ZPDictEntry* entry = dict ? zpDictFind(dict, zpNameIntern("Contents")) : nullptr;
  if (!entry) return refs;
  ZPObj* value = &entry->value;
  if (value->kind == ZPOBJ_REF) {
    ZPObj* target = zpDocGetObj(dict->doc, value->payload.ref);
    if (!target || target->kind != ZPOBJ_ARRAY) {
      refs.push_back(value->payload.ref);
      return refs;
    }
    value = target;
  }
  if (value->kind == ZPOBJ_ARRAY) {
    ZPArray* array = value->payload.array;
    // The items as stored: the getter resolves references.
    for (int32_t i = 0; i < zpArrayGetCount(array); i++)
      if (array->items[i].kind == ZPOBJ_REF) refs.push_back(array->items[i].payload.ref);
  }
  return refs;
}

// Whether any page of the map other than skip lists this content stream: a stream shared by pages
// must outlive the deletion of one of them.
bool contentsUsedElsewhere(ZPDoc* doc, int32_t skip, uint32_t ref) {
  for (int32_t i = 0; i < doc->pageCount; i++) {
    if (i == skip) continue;
    for (uint32_t r : contentRefs(dictOfRef(doc, static_cast<uint32_t>(doc->pageRefs[i]))))
      if (r == ref) return true;
  }
  dvkErrorClear();
  return false;
}

struct FindRef {
  uint32_t ref;
};

int stopAtRef(ZPDoc*, ZPObj* kid, void* user) {
  auto* find = static_cast<FindRef*>(user);
  if (kid && kid->kind == ZPOBJ_REF && kid->payload.ref == find->ref) {
    DVKERR(DVK_ERR_CANCEL, "%s", "Ref is in Pages Tree");
    return DVK_ERR_CANCEL;
  }
  return 0;
}

struct Normalise {
  uint32_t rootRef;
  int rc;
};

int normaliseKid(ZPDoc* doc, ZPObj* kid, void* user) {
  auto* state = static_cast<Normalise*>(user);
  ZPDict* dict = nullptr;
  if (kid && kid->kind == ZPOBJ_REF)
    dict = dictOfRef(doc, kid->payload.ref);
  else if (kid && kid->kind == ZPOBJ_DICT)
    dict = kid->payload.dict;
  if (!dict) return 0;
  for (const char* key : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
    int rc = zpPageDictInheritAttr(dict, key);
    if (rc) {
      state->rc = rc;
      return rc;
    }
  }
  if (state->rootRef && zpDictFind(dict, zpNameIntern("Parent"))) {
    int rc = zpDictPutRef(dict, "Parent", state->rootRef);
    if (rc) {
      state->rc = rc;
      return rc;
    }
  }
  return 0;
}

}  // namespace

// ---- Look-ups ----------------------------------------------------------------------------------

uint32_t zpDocGetPageRef(ZPDoc* doc, int32_t index) {
  if (!doc || !doc->pageRefs || index < 0 || index >= doc->pageCount) return 0;
  return static_cast<uint32_t>(doc->pageRefs[index]);
}

int32_t zpDocGetPageIndexOfRef(ZPDoc* doc, uint32_t ref) {
  if (!doc || !doc->pageRefs) return -1;
  for (int32_t i = 0; i < doc->pageCount; i++)
    if (static_cast<uint32_t>(doc->pageRefs[i]) == ref) return i;
  return -1;
}

int32_t zpDocGetPageIndexOfDict(ZPDoc* doc, ZPDict* dict) {
  if (!doc) return -1;
  if (dict && doc->pageRefs) {
    for (int32_t i = 0; i < doc->pageCount; i++) {
      uint32_t ref = static_cast<uint32_t>(doc->pageRefs[i]);
      if (!ref) continue;
      if ((dict->id && ref == dict->id) || dictOfRef(doc, ref) == dict) return i;
    }
  }
  DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", zpGStrTr("unable to get page number from dict"));
  return -1;
}

ZPPage* zpDocGetPageByRef(ZPDoc* doc, uint32_t ref) {
  if (!doc) return nullptr;
  ZPObj value;
  ZPDict* dict = zpDocGetDict(doc, zpObjSetRef(ref, &value));
  if (!dict) return nullptr;
  int32_t index = zpDocGetPageIndexOfDict(doc, dict);
  return index < 0 ? nullptr : zpDocGetPage(doc, index);
}

int32_t zpDocFindPageOfGalleyId(ZPDoc* doc, int32_t id) {
  if (!doc || !doc->pageRefs) return -1;
  for (int32_t i = 0; i < doc->pageCount; i++) {
    ZPDict* dict = dictOfRef(doc, static_cast<uint32_t>(doc->pageRefs[i]));
    ZPObj* gids = dict ? zpDictGet(dict, "GIDArray", ZPOBJ_ARRAY) : nullptr;
    if (!gids) continue;
    ZPArray* array = gids->payload.array;
    for (int32_t j = 0; j < zpArrayGetCount(array); j++) {
      ZPObj* item = zpArrayGet(array, j);
      if (item && item->kind == ZPOBJ_INT && item->payload.i == id) {
        dvkErrorClear();
        return i;
      }
    }
  }
  dvkErrorClear();
  return -1;
}

int zpDocPagesTreeHasRef(ZPDoc* doc, uint32_t ref) {
  if (!doc) return 0;
  FindRef find{ref};
  int rc = zpDocEnumPages(doc, stopAtRef, &find);
  bool found = rc == DVK_ERR_CANCEL && dvkErrorGetCode() == DVK_ERR_CANCEL;
  dvkErrorClear();
  return found ? 1 : 0;
}

void zpDocSetHasPageNodes(ZPDoc* doc) {
  if (doc) doc->hasPageNodes = 1;
}

int zpDocHasPageNodes(ZPDoc* doc) { return doc ? doc->hasPageNodes : 0; }

int zpDocInsertPageRef(ZPDoc* doc, ZPPage* page, int32_t index) {
  if (!doc) return 0;
  if (!page || !page->dict || page->doc != doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocInsertPageRef: no page of this document");
    return DVK_ERR_INVALID_ARG;
  }
  if (index < 0 || index > doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Bad pagenumber"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  int32_t capacity = doc->pageCapacity;
  if (doc->pageCount + 1 >= capacity) capacity = capacity > 0 ? capacity * 2 : 2;
  if (capacity < doc->pageCount + 2) capacity = doc->pageCount + 2;
  MapArrays a;
  if (!newArrays(doc, capacity, &a)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t i = 0, j = 0; i < doc->pageCount; i++, j++) {
    if (j == index) j++;
    a.refs[j] = doc->pageRefs[i];
    a.pages[j] = loadedAt(doc, i);
  }
  Labels labels(doc);
  a.refs[index] = static_cast<int32_t>(page->dict->id);
  a.pages[index] = page;
  install(doc, a, doc->pageCount + 1);
  doc->pageTreeChanged = 1;
  // A page that comes without a label shows its page number.
  if (labels.present) labels.list.insert(labels.list.begin() + index, zpPageLabelOfNumber(index + 1));
  return labels.write(doc);
}

int zpDocAppendPageRef(ZPDoc* doc, ZPPage* page) {
  return doc ? zpDocInsertPageRef(doc, page, doc->pageCount) : 0;
}

// ---- Edits -------------------------------------------------------------------------------------

int zpDocUnlinkPageGalleys(ZPDoc* doc, int32_t index) {
  if (!doc) return 0;
  if (index < 0 || index >= doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Bad pagenumber"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  return 0;
}

namespace {

// The deletion of zpDocDeletePage; keep: zpDocDeletePageUndoably's, whose objects stay for a restore.
int deletePage(ZPDoc* doc, int32_t index, bool keep) {
  if (!doc || index < 0) return 0;
  if (index >= doc->pageCount || !doc->pageRefs) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Bad pagenumber"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Everything that can fail comes before the first change.
  MapArrays a;
  if (!newArrays(doc, doc->pageCapacity, &a)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  Labels labels(doc);
  uint32_t ref = static_cast<uint32_t>(doc->pageRefs[index]);
  // A page dictionary listed twice in the map is still in use by the other entry.
  bool shared = false;
  for (int32_t i = 0; i < doc->pageCount; i++)
    if (i != index && static_cast<uint32_t>(doc->pageRefs[i]) == ref) shared = true;
  ZPPage* page = ref ? zpDocGetPage(doc, index) : nullptr;
  if (ref && !page) dvkErrorClear();  // a page that cannot be had can still be deleted

  if (ref && !shared) {
    // What names the page (the form's widgets) goes with it; a failure there keeps no page alive.
    if (ZPDict* dict = page ? page->dict : dictOfRef(doc, ref)) zpDocHooksPageDeleting(doc, dict);
    dvkErrorClear();
    int rc = keep ? zpXRefSetUnused(doc, ref) : zpXRefDeleteObj(doc, ref);
    if (rc) {
      zpPageRelease(page);
      return rc;
    }
  }
  if (page) {
    if (!shared) {
      for (uint32_t content : contentRefs(page->dict)) {
        if (contentsUsedElsewhere(doc, index, content)) continue;
        if (keep) {
          if (zpXRefSetUnused(doc, content) != 0) dvkErrorClear();
          continue;
        }
        zpDocFreeObj(doc, content);
        if (zpXRefDeleteObj(doc, content) != 0) dvkErrorClear();
      }
      if (!keep) zpDocFreeObj(doc, ref);
    }
    // The record outlives its place in the map: others may still point at it until close.
    page->refCount = 1;
    page->editCount = 0;
    doc->pages[index] = nullptr;
    page->index = -1;
    if (zpDocKeepDeletedPage(doc, page) != 0) {
      dvkErrorClear();
      zpPageRelease(page);
    }
  }

  dvkBufferFree(doc->pageKeyNotes);
  doc->pageKeyNotes = dvkBufferCreateX();

  for (int32_t i = 0, j = 0; i < doc->pageCount; i++) {
    if (i == index) continue;
    a.refs[j] = doc->pageRefs[i];
    a.pages[j] = loadedAt(doc, i);
    j++;
  }
  install(doc, a, doc->pageCount - 1);
  writeCount(doc);
  afterEdit(doc);
  if (labels.present && static_cast<size_t>(index) < labels.list.size()) labels.list.erase(labels.list.begin() + index);
  return labels.write(doc);
}

}  // namespace

int zpDocDeletePage(ZPDoc* doc, int32_t index) { return deletePage(doc, index, false); }

int zpDocDeletePageUndoably(ZPDoc* doc, int32_t index) { return deletePage(doc, index, true); }

int zpDocRestoreDeletedPage(ZPDoc* doc, ZPPage* page, int32_t index, const ZPPageLabelOf* label) {
  if (!doc) return 0;
  if (!page || page->doc != doc || !page->dict || !zpDocHoldsDeletedPage(doc, page)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocRestoreDeletedPage: not a deleted page of this document");
    return DVK_ERR_INVALID_ARG;
  }
  if (index < 0 || index > doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Bad pagenumber"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  const uint32_t ref = page->dict->id;
  zpXRefSetUsed(doc, ref);
  if (!zpXRefIsUsed(doc, ref)) {
    // Deleted for good (not by zpDocDeletePageUndoably): its number may name another object now.
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Cannot delete object %d %d"), static_cast<int>(zpRefNumber(ref)),
           static_cast<int>(zpRefGen(ref)));
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  for (uint32_t content : contentRefs(page->dict)) zpXRefSetUsed(doc, content);
  int rc = zpDocInsertPageRef(doc, page, index);
  if (rc) {
    zpXRefSetUnused(doc, ref);
    return rc;
  }
  zpDocTakeBackDeletedPage(doc, page);
  writeCount(doc);
  afterEdit(doc);
  if (!label) return 0;
  std::vector<ZPPageLabelOf> list;
  if (zpDocGetPageLabelList(doc, &list) == 0 || static_cast<size_t>(index) >= list.size()) return 0;
  list[static_cast<size_t>(index)] = *label;
  return zpDocSetPageLabelList(doc, list);
}

int zpDocInsertBlankPage(ZPDoc* doc, int32_t index, int before, int32_t sizeFrom, float width, float height) {
  if (!doc) return 0;
  // A document without pages takes its first page at index 0.
  bool inRange = doc->pageCount > 0 ? index >= 0 && index < doc->pageCount : index == 0;
  if (!inRange || !doc->pageRefs) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Invalid page number to insert new page"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  int32_t count = doc->pageCount + 1;
  MapArrays a;
  if (!newArrays(doc, count > doc->pageCapacity ? count : doc->pageCapacity, &a)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int32_t at = before == 1 ? index : index + 1;

  ZPPage* reference = nullptr;
  if (sizeFrom >= 0 && sizeFrom < doc->pageCount && loadedAt(doc, sizeFrom)) {
    reference = doc->pages[sizeFrom];
    zpPageAddRef(reference);
  } else if (!(reference = zpDocGetPage(doc, 0))) {
    dvkErrorClear();
  }

  ZPPage* page = zpPageCreate(doc);
  if (!page) {
    int rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpPageRelease(reference);
    return rc;
  }
  page->index = at;
  ZPRect box{500.0f, 0.0f, 0.0f, 200.0f};
  ZPRect crop = box;
  if (width != -1.0f) {
    box = ZPRect{height, 0.0f, 0.0f, width};
    crop = box;
  } else if (reference) {
    box = reference->mediaBox;
    crop = reference->cropBox;
  }
  int rc = zpPageSetBox(page, &box, "MediaBox");
  if (!rc) rc = zpPageSetBox(page, &crop, "CropBox");
  int quarter = reference ? reference->quarterTurns % 4 : 0;
  if (!rc && quarter) rc = zpPageSetRotation(page, quarter * 90);
  zpPageRelease(reference);
  if (rc) {
    zpPageRelease(page);
    return rc;
  }
  page->mediaBox = box;
  page->cropBox = crop;
  page->bleedBox = crop;
  page->trimBox = crop;
  if (page->quadSpace) zpPageFillQuadSpace(page->quadSpace, &page->mediaBox, page->quarterTurns);

  Labels labels(doc);
  for (int32_t i = 0, j = 0; i < doc->pageCount; i++, j++) {
    if (j == at) j++;
    a.refs[j] = doc->pageRefs[i];
    a.pages[j] = loadedAt(doc, i);
  }
  a.refs[at] = static_cast<int32_t>(page->dict->id);
  a.pages[at] = page;
  install(doc, a, count);
  writeCount(doc);
  // The new page shows its page number; every other page keeps its label.
  if (labels.present) labels.list.insert(labels.list.begin() + at, zpPageLabelOfNumber(at + 1));
  // A new page has an empty display list and unsaved edits: it stays loaded until saved.
  page->parsed = 1;
  zpPageSetEdited(page);
  afterEdit(doc);
  return labels.write(doc);
}

int zpDocMovePages(ZPDoc* doc, int32_t from, int32_t count, int32_t to, int before) {
  if (!doc) return 0;
  int32_t n = doc->pageCount;
  if (!doc->pageRefs || count < 1 || from < 0 || from > n - count || to < 0 || to >= n ||
      (to >= from && to < from + count)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Bad pagenumber"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  MapArrays a;
  if (!newArrays(doc, doc->pageCapacity, &a)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) {
    if (i >= from && i < from + count) continue;
    if (i == to && before) for (int32_t k = 0; k < count; k++) order.push_back(from + k);
    order.push_back(i);
    if (i == to && !before) for (int32_t k = 0; k < count; k++) order.push_back(from + k);
  }
  Labels labels(doc);
  std::vector<ZPPageLabelOf> moved;
  for (int32_t j = 0; j < n; j++) {
    size_t from = static_cast<size_t>(order[static_cast<size_t>(j)]);
    a.refs[j] = doc->pageRefs[from];
    a.pages[j] = loadedAt(doc, static_cast<int32_t>(from));
    if (labels.present && from < labels.list.size()) moved.push_back(labels.list[from]);
  }
  install(doc, a, n);
  afterEdit(doc);
  labels.list = std::move(moved);
  return labels.write(doc);
}

// ---- Tree maintenance --------------------------------------------------------------------------

int zpPageDictInheritAttr(ZPDict* pageDict, const char* key) {
  if (!pageDict || !key) return 0;
  const ZPName* name = zpNameIntern(key);
  ZPDictEntry* own = zpDictFind(pageDict, name);
  if (own && own->value.kind != ZPOBJ_NULL) return 0;
  std::unordered_set<const ZPDict*> seen{pageDict};
  ZPDict* node = pageDict;
  for (;;) {
    ZPObj* parent = zpDictGet(node, "Parent", ZPOBJ_DICT);
    if (!parent) {
      dvkErrorClear();
      return 0;
    }
    node = parent->payload.dict;
    if (!seen.insert(node).second) return 0;  // a Parent cycle ends the walk
    ZPDictEntry* entry = zpDictFind(node, name);
    if (entry && entry->value.kind != ZPOBJ_NULL) {
      ZPObj value = entry->value;
      return zpDictPut(pageDict, name, &value);
    }
  }
}

int zpDocNormalisePageTree(ZPDoc* doc, int dropRoot) {
  if (!doc) return 0;
  ZPObj* root = doc->catalog ? zpDictGet(doc->catalog, "Pages", ZPOBJ_DICT) : nullptr;
  if (!root) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Page Tree Missing from Dictionary");
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  ZPDictEntry* entry = zpDictFind(doc->catalog, zpNameIntern("Pages"));
  uint32_t rootRef = entry && entry->value.kind == ZPOBJ_REF ? entry->value.payload.ref : root->payload.dict->id;
  DVKBuffer* nodes = dvkBufferCreateX();
  if (!nodes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (dropRoot && rootRef && dvkBufferPutPointer(nodes, reinterpret_cast<void*>(static_cast<uintptr_t>(rootRef))) != 0) {
    dvkBufferFree(nodes);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  ZPObj* visited = zpDictGet(root->payload.dict, "Visited", ZPOBJ_INT);
  // The file's number is hostile: clamped so that counting on from it cannot overflow.
  int32_t walkNumber = visited ? static_cast<int32_t>(std::clamp<int64_t>(visited->payload.i, -1, INT32_MAX - 1) + 1) : 0;
  dvkErrorClear();

  // No cross-reference rebuild may start in the middle of the walk.
  int32_t rebuilt = doc->file.xrefRebuilt;
  doc->file.xrefRebuilt = 1;
  // The walk only collects the nodes: the pages are those of the page map (which may hold copies
  // of a page the tree lists twice, and not the kids that could not be read). Every page takes
  // what it inherits before any node goes.
  int rc = zpDocWalkPagesTree(doc, root, nodes, nullptr, walkNumber, nullptr);
  Normalise state{rootRef, 0};
  for (int32_t i = 0; i < doc->pageCount && !rc; i++) {
    ZPObj page;
    zpObjSetRef(static_cast<uint32_t>(doc->pageRefs[i]), &page);
    normaliseKid(doc, &page, &state);
    rc = state.rc;
  }
  doc->file.xrefRebuilt = rebuilt;
  if (!rc) {
    int64_t n = dvkBufferGetLength(nodes) / static_cast<int64_t>(sizeof(void*));
    void** refs = reinterpret_cast<void**>(dvkBufferGetData(nodes));
    std::unordered_set<uint32_t> done;
    for (int64_t i = 0; i < n && !rc; i++) {
      uint32_t ref = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(refs[i]));
      if (zpRefNumber(ref) == 0 || !done.insert(ref).second) continue;
      zpDocSetObjState(doc, ref, 1);
      zpDocFreeObj(doc, ref);
      rc = zpXRefDeleteObj(doc, ref);
    }
  }
  dvkBufferFree(nodes);
  return rc;
}

ZPObj* zpDocBuildPagesTree(ZPDoc* doc) {
  if (!doc) return nullptr;
  if (!doc->catalog) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Page Tree Missing from Dictionary");
    return nullptr;
  }
  ZPDict* pages = zpDictCreateIndirect(doc);
  ZPArray* kids = pages ? zpArrayCreateInPool(doc, doc->pageCount, doc->file.pool) : nullptr;
  if (!kids) return nullptr;
  ZPObj value;
  for (int32_t i = 0; i < doc->pageCount; i++) {
    zpObjSetRef(static_cast<uint32_t>(doc->pageRefs[i]), &value);
    if (zpArraySet(kids, i, &value) != 0 || zpPageObjSetParent(doc, &value, pages->id) != 0) return nullptr;
  }
  if (zpDictPutName(pages, "Type", "Pages") != 0 ||
      zpDictPutArray(pages, "Kids", kids) != 0 ||
      zpDictPutInt(pages, "Count", doc->pageCount) != 0 ||
      zpDictPutRef(doc->catalog, "Pages", pages->id) != 0)
    return nullptr;
  doc->pageTreeChanged = 0;
  doc->hasPageNodes = 1;
  return zpDocGetObj(doc, pages->id);
}

int zpDocCheckSavedPageTree(ZPDoc* doc) {
  if (!doc) return 0;
  // What the writer writes of a value: a reference to an object it leaves out becomes null.
  auto written = [doc](ZPObj* value) -> ZPDict* {
    if (value && value->kind == ZPOBJ_REF) {
      uint32_t ref = value->payload.ref;
      if (!zpXRefIsUsed(doc, ref) || zpXRefGetState(doc, ref) != 0 || zpDocGetObjState(doc, ref) != 0 ||
          zpXRefGetOffset(doc, ref) == -1)
        return nullptr;
      value = zpDocGetObj(doc, ref);
    }
    return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
  };
  auto fail = [](const char* what) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "The saved file would have %s", what);
    return DVK_ERR_NO_SUCH_OBJECT;
  };
  ZPDictEntry* entry = doc->catalog ? zpDictFind(doc->catalog, zpNameIntern("Pages")) : nullptr;
  ZPDict* root = entry ? written(&entry->value) : nullptr;
  dvkErrorClear();
  ZPDictEntry* rootKids = root ? zpDictFind(root, zpNameIntern("Kids")) : nullptr;
  if (!root || (!rootKids && doc->pageCount > 0)) return fail("no page tree");
  if (doc->pageCount == 0) return 0;
  // A walk with its own stack that ends at the first page; every node is entered once.
  std::vector<ZPDict*> nodes{root};
  std::unordered_set<const ZPDict*> entered{root};
  while (!nodes.empty()) {
    ZPDict* node = nodes.back();
    nodes.pop_back();
    ZPDictEntry* kidsEntry = zpDictFind(node, zpNameIntern("Kids"));
    ZPObj* kids = kidsEntry ? &kidsEntry->value : nullptr;
    if (kids && kids->kind == ZPOBJ_REF) kids = zpXRefIsUsed(doc, kids->payload.ref) ? zpDocGetObj(doc, kids->payload.ref) : nullptr;
    if (!kids || kids->kind != ZPOBJ_ARRAY || !kids->payload.array) continue;
    ZPArray* array = kids->payload.array;
    for (int32_t i = 0; i < array->count; i++) {
      ZPDict* kid = written(&array->items[i]);
      if (!kid || !entered.insert(kid).second) continue;
      if (zpDictFind(kid, zpNameIntern("Kids"))) {
        nodes.push_back(kid);
        continue;
      }
      // A node without kids, as the reader takes it, holds no page.
      ZPDictEntry* type = zpDictFind(kid, zpNameIntern("Type"));
      if (type && type->value.kind == ZPOBJ_NAME && type->value.payload.name &&
          strcmp(zpNameGetStr(type->value.payload.name), "Pages") == 0)
        continue;
      dvkErrorClear();
      return 0;
    }
  }
  dvkErrorClear();
  return fail("a page tree without pages");
}
