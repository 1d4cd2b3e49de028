// The undo record of a deleted page (type 64).
//
// The page leaves the map through zpDocDeletePageUndoably, which keeps its dictionary and content
// streams loaded with their numbers unused, and the document keeps the page record until it closes.
// What else the deletion changes is taken here before it: the form's field tree (the widgets of
// the page leave the Fields and Kids arrays, a field keeping widgets elsewhere loses its P, and
// the AcroForm goes when no field is left), the page's label, and the page record's counts. Undo
// puts the page back at its index with its number, so that outline entries and links that name it
// find it again, and gives the field tree and the label back.
#include <cstring>
#include <unordered_set>
#include <vector>

#include "annots/zpacroform.h"
#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "document/zppagelabel.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

// The items of one Fields or Kids array as they were.
struct ArrayItems {
  ZPArray* array;
  int32_t count;
  ZPObj* items;
};

// A field dictionary's own P entry as it was.
struct FieldPage {
  ZPDict* dict;
  uint8_t present;
  ZPObj value;
};

struct DeletedPage {
  ZPPage* page;
  int32_t index;
  int32_t refCount;
  int32_t editCount;
  uint8_t hasLabel;
  uint8_t hasPrefix;
  char style[4];
  int32_t number;
  char* prefix;
  int32_t prefixLength;
  uint8_t formPresent;  // the catalog had an AcroForm entry
  ZPObj form;
  int32_t arrayCount;
  ArrayItems* arrays;
  int32_t fieldCount;
  FieldPage* fields;
};

ZPArray* ownArray(ZPDict* dict, const char* key) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  if (!v) dvkErrorClear();
  return v && v->kind == ZPOBJ_ARRAY ? v->payload.array : nullptr;
}

// The field tree below the Fields array, as the deletion walks it: each array once, at most
// ZPFIELD_MAX_DEPTH deep and ZPFIELD_MAX_NODES dictionaries (a hostile tree costs no more).
struct FormWalk {
  std::vector<ZPArray*> arrays;
  std::vector<ZPDict*> dicts;
  std::unordered_set<const void*> seen;
  void walk(ZPArray* array, int depth) {
    if (!array || !seen.insert(array).second) return;
    arrays.push_back(array);
    for (int32_t i = 0; i < zpArrayGetCount(array); i++) {
      if (dicts.size() >= size_t(ZPFIELD_MAX_NODES)) return;
      ZPObj* item = zpArrayGet(array, i);
      if (!item) dvkErrorClear();
      if (!item || item->kind != ZPOBJ_DICT || !seen.insert(item->payload.dict).second) continue;
      dicts.push_back(item->payload.dict);
      if (depth + 1 < ZPFIELD_MAX_DEPTH) walk(ownArray(item->payload.dict, "Kids"), depth + 1);
    }
  }
};

template <typename T>
T* poolArray(ZPSelect* select, size_t n) {
  return n ? static_cast<T*>(dvkChainAlloc(select->undoPool, n * sizeof(T))) : nullptr;
}

// Takes what the deletion of page index changes besides the page map. 0 or DVK_ERR_NO_MEMORY.
int takeState(ZPSelect* select, int32_t index, DeletedPage* d) {
  ZPDoc* doc = select->doc;
  std::vector<ZPPageLabelOf> labels;
  if (zpDocGetPageLabelList(doc, &labels) && static_cast<size_t>(index) < labels.size()) {
    const ZPPageLabelOf& label = labels[static_cast<size_t>(index)];
    d->hasLabel = 1;
    d->hasPrefix = label.hasPrefix ? 1 : 0;
    strncpy(d->style, label.style.c_str(), sizeof d->style - 1);
    d->number = label.number;
    d->prefixLength = static_cast<int32_t>(label.prefix.size());
    if (d->prefixLength > 0) {
      d->prefix = poolArray<char>(select, label.prefix.size());
      if (!d->prefix) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      memcpy(d->prefix, label.prefix.data(), label.prefix.size());
    }
  }
  dvkErrorClear();

  ZPDict* catalog = zpDocGetCatalog(doc);
  ZPDictEntry* form = catalog ? zpDictFind(catalog, zpNameIntern("AcroForm")) : nullptr;
  if (!form) return 0;
  d->formPresent = 1;
  d->form = form->value;
  FormWalk walk;
  walk.walk(zpDocGetFieldsArray(doc), 0);
  dvkErrorClear();
  d->arrays = poolArray<ArrayItems>(select, walk.arrays.size());
  d->fields = poolArray<FieldPage>(select, walk.dicts.size());
  if ((!walk.arrays.empty() && !d->arrays) || (!walk.dicts.empty() && !d->fields)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (ZPArray* array : walk.arrays) {
    ArrayItems& a = d->arrays[d->arrayCount];
    a.array = array;
    a.count = array->count;
    a.items = poolArray<ZPObj>(select, static_cast<size_t>(array->count));
    if (a.count && !a.items) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (a.count) memcpy(a.items, array->items, static_cast<size_t>(a.count) * sizeof(ZPObj));
    d->arrayCount++;
  }
  for (ZPDict* dict : walk.dicts) {
    FieldPage& f = d->fields[d->fieldCount++];
    f.dict = dict;
    ZPDictEntry* p = zpDictFind(dict, zpNameIntern("P"));
    f.present = p ? 1 : 0;
    if (p) f.value = p->value;
  }
  return 0;
}

// The field tree as it was taken. Only removals happened since (the deletion's), or edits that
// undo has already taken back, so the arrays are set back whole.
int putForm(ZPDoc* doc, const DeletedPage& d) {
  if (!d.formPresent) return 0;
  ZPDict* catalog = zpDocGetCatalog(doc);
  const ZPName* key = zpNameIntern("AcroForm");
  if (catalog && !zpDictFind(catalog, key)) {
    if (int rc = zpDictPut(catalog, key, &d.form)) return rc;
  }
  for (int32_t i = 0; i < d.arrayCount; i++) {
    const ArrayItems& a = d.arrays[i];
    while (zpArrayGetCount(a.array) > 0)
      if (int rc = zpArrayDelete(a.array, zpArrayGetCount(a.array) - 1)) return rc;
    for (int32_t k = 0; k < a.count; k++)
      if (int rc = zpArrayAppend(a.array, &a.items[k])) return rc;
  }
  const ZPName* p = zpNameIntern("P");
  for (int32_t i = 0; i < d.fieldCount; i++) {
    const FieldPage& f = d.fields[i];
    if (f.present && !zpDictFind(f.dict, p)) {
      if (int rc = zpDictPut(f.dict, p, &f.value)) return rc;
    }
  }
  return 0;
}

}  // namespace

int zpSelectDeletePage(ZPSelect* select, int32_t index) {
  ZPDoc* doc = select ? select->doc : nullptr;
  if (!doc) return 0;
  if (select->undoSuspend > 0) return zpDocDeletePage(doc, index);
  if (index < 0) return 0;
  if (index >= doc->pageCount) return zpDocDeletePage(doc, index);  // its error
  ZPPage* page = zpDocGetPage(doc, index);
  if (!page) {
    // A page whose record cannot be had is still deleted, for good: there is nothing to put back.
    dvkErrorClear();
    return zpDocDeletePage(doc, index);
  }
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, ZPUNDO_DELETE_PAGE, zpGStrTr("Delete Pages"));
  auto* d = r ? static_cast<DeletedPage*>(dvkChainAlloc(select->undoPool, sizeof(DeletedPage))) : nullptr;
  int rc = d ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    memset(d, 0, sizeof *d);
    d->page = page;
    d->index = index;
    d->refCount = page->refCount - 1;  // without the reference taken here
    d->editCount = page->editCount;
    r->data = d;
    r->page = index;
    rc = takeState(select, index, d);
  }
  if (!rc) rc = zpSelectUndoPush(select, r);
  if (rc) {
    zpSelectUndoFreeRecord(select, r);
    zpPageRelease(page);
    return rc;
  }
  // The deletion takes over the reference (the document keeps the record until it closes); the
  // record names the page without holding it, so that closing the document forgets it.
  rc = zpDocDeletePageUndoably(doc, index);
  if (rc) {
    zpSelectUndoFreeRecord(select, zpSelectUndoPop(select));
    zpPageRelease(page);
    return rc;
  }
  r->pageRecord = page;
  return 0;
}

int zpSelectUndoRestoreDeletedPage(ZPUndoRecord* record, ZPUndoInfo* info) {
  auto* d = static_cast<DeletedPage*>(record->data);
  ZPPage* page = record->pageRecord;
  info->page = -1;
  if (!d || !page) return 0;  // forgotten: the page is gone for good
  ZPDoc* doc = page->doc;
  int32_t at = d->index <= doc->pageCount ? d->index : doc->pageCount;
  ZPPageLabelOf label;
  if (d->hasLabel) {
    label.style = d->style;
    label.hasPrefix = d->hasPrefix != 0;
    label.prefix.assign(d->prefix ? d->prefix : "", static_cast<size_t>(d->prefixLength));
    label.number = d->number;
  }
  int rc = putForm(doc, *d);
  if (!rc) rc = zpDocRestoreDeletedPage(doc, page, at, d->hasLabel ? &label : nullptr);
  if (rc) return rc;
  // Back in the map, the page is held as before it went, and by the map for the edits it kept.
  record->pageRecord = nullptr;
  page->refCount = d->refCount + 1;
  page->editCount = d->editCount;
  zpDocSetModified(doc);
  info->page = at;
  info->pageMapChanged = 1;
  info->redrawAll = 1;
  record->page = at;
  return 0;
}
