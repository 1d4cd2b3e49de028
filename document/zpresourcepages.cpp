// Resource pages: loading them from the private dictionary, adding the pages of a font file,
// removing them with the objects only they use, and writing them out as a file of their own.
#include "document/zpresourcepages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zpdocmerge.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "document/zprecordhooks.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"

namespace {

const char kArrayTag[] = "Resource Pages Array";

ZPDict* existingPrivateDict(ZPDoc* doc) { return doc && zpDocHasPrivateDict(doc) ? zpDocGetPrivateDict(doc) : nullptr; }

bool nameIs(const ZPObj* value, const char* text) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name && strcmp(value->payload.name->text, text) == 0;
}

// The page dictionary an entry of the list names: a reference to a dictionary (or a dictionary
// written in place); NULL for anything else, a dangling reference included.
ZPDict* pageDictOf(ZPDoc* doc, const ZPObj* item) {
  if (!item) return nullptr;
  if (item->kind == ZPOBJ_DICT) return item->payload.dict;
  if (item->kind != ZPOBJ_REF) return nullptr;
  ZPObj* value = zpDocGetObj(doc, item->payload.ref);
  if (!value) dvkErrorClear();
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

void releaseRecord(ZPPage* page) {
  if (!page) return;
  // A resource page is not in the page map: nothing else holds it, edited or not.
  page->editCount = 0;
  while (!zpPageRelease(page)) {
  }
}

void releaseRecords(ZPPage** pages, int32_t count) {
  for (int32_t i = 0; pages && i < count; i++) releaseRecord(pages[i]);
  free(pages);
}

// Loads the records of dicts; NULL (error set when a record could not be made) on failure.
ZPPage** loadRecords(ZPDoc* doc, const std::vector<ZPDict*>& dicts, int* error) {
  auto* pages = static_cast<ZPPage**>(dvkCalloc(dicts.size() * sizeof(ZPPage*), kArrayTag));
  if (!pages) {
    if (error) *error = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  for (size_t i = 0; i < dicts.size(); i++) {
    ZPPage* page = zpPageFromDict(doc, dicts[i], 0);
    if (!page) {
      if (error) *error = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
      releaseRecords(pages, static_cast<int32_t>(i));
      return nullptr;
    }
    page->refCount = 1;
    pages[i] = page;
  }
  return pages;
}

// The page dictionaries the private dictionary lists; empty when it lists none or one of them is
// missing or not a dictionary.
std::vector<ZPDict*> listedDicts(ZPDoc* doc, ZPDict* priv) {
  ZPObj* listed = zpDictProbe(priv, "ResourcePage");
  ZPObj* number = zpDictProbe(priv, "NumResPages");
  dvkErrorClear();
  if (!listed) return {};
  int64_t n = number && number->kind == ZPOBJ_INT ? zpObjGetInt64(number) : 0;
  std::vector<ZPDict*> dicts;
  if (n > 0 && listed->kind == ZPOBJ_ARRAY && listed->payload.array) {
    // A count larger than the list is not believed: only the items that are there are read.
    ZPArray* array = listed->payload.array;
    int64_t items = std::min<int64_t>(n, zpArrayGetCount(array));
    for (int64_t i = 0; i < items; i++) {
      ZPDict* dict = pageDictOf(doc, &array->items[i]);
      if (!dict) return {};
      dicts.push_back(dict);
    }
  } else if (n <= 0 && listed->kind == ZPOBJ_DICT && listed->payload.dict) {
    dicts.push_back(listed->payload.dict);
  }
  return dicts;
}

// The indirect objects reachable from a resource page's dictionary, the dictionary's own object
// included. The walk does not leave the page: Parent and other page or page-tree dictionaries (an
// annotation's P, a link's destination) are not entered.
void collectReachable(ZPDoc* doc, ZPDict* pageDict, std::unordered_set<uint32_t>* found) {
  std::unordered_set<const void*> entered;
  std::vector<ZPObj> stack;
  if (pageDict->id) found->insert(pageDict->id);
  entered.insert(pageDict);
  for (ZPDictEntry* e = zpDictFirstEntry(pageDict); e; e = zpDictNextEntry(e))
    if (strcmp(e->key, "Parent") != 0) stack.push_back(e->value);
  while (!stack.empty()) {
    ZPObj v = stack.back();
    stack.pop_back();
    uint32_t id = zpObjGetID(&v);
    if (v.kind == ZPOBJ_REF) {
      if (!id || found->count(id) || !zpXRefIsUsed(doc, id)) continue;
      ZPObj* resolved = zpDocGetObj(doc, id);
      if (!resolved) {
        dvkErrorClear();
        continue;
      }
      v = *resolved;
    }
    ZPDict* dict = v.kind == ZPOBJ_DICT ? v.payload.dict : v.kind == ZPOBJ_STREAM && v.payload.stream ? v.payload.stream->dict : nullptr;
    if (dict && (nameIs(zpDictProbe(dict, "Type"), "Page") || nameIs(zpDictProbe(dict, "Type"), "Pages"))) continue;
    if (id) found->insert(id);
    if (dict) {
      if (dict->doc != doc || !entered.insert(dict).second) continue;
      for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) stack.push_back(e->value);
    } else if ((v.kind == ZPOBJ_ARRAY || v.kind == ZPOBJ_PROC) && v.payload.array &&
               entered.insert(v.payload.array).second) {
      for (int32_t i = 0; i < v.payload.array->count; i++) stack.push_back(v.payload.array->items[i]);
    }
  }
}

// Deletes the objects of candidates that nothing else in the document reaches, so that no save
// writes them (an optimised save would leave them out anyway; a plain one writes every object).
int deleteUnreachable(ZPDoc* doc, const std::unordered_set<uint32_t>& candidates) {
  zpDocClearObjStates(doc);
  for (uint32_t id : candidates) zpDocSetObjState(doc, id, ZPSTATE_WRITTEN);
  int rc = zpDocMarkReachable(doc);
  std::vector<uint32_t> unused;
  if (!rc)
    for (uint32_t id : candidates)
      if (zpDocGetObjState(doc, id) != ZPSTATE_TO_WRITE) unused.push_back(id);
  zpDocClearObjStates(doc);
  if (rc) return rc;
  for (uint32_t id : unused) {
    zpDocFreeObj(doc, id);
    if (zpXRefDeleteObj(doc, id) != 0) dvkErrorClear();
  }
  return 0;
}

// Takes the widgets out of a copied page's annotations: a resource page is never shown, and its
// fields are not the document's.
int dropWidgets(ZPDoc* doc, ZPDict* pageDict) {
  ZPObj* annots = zpDictProbe(pageDict, "Annots");
  if (!annots || annots->kind != ZPOBJ_ARRAY || !annots->payload.array) return 0;
  ZPArray* kept = zpArrayCreateInPool(doc, 0, doc->file.pool);
  if (!kept) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPArray* array = annots->payload.array;
  for (int32_t i = 0; i < array->count; i++) {
    ZPObj* annot = &array->items[i];
    ZPDict* dict = annot->kind == ZPOBJ_DICT ? annot->payload.dict : nullptr;
    if (annot->kind == ZPOBJ_REF) {
      ZPObj* value = zpDocGetObj(doc, annot->payload.ref);
      if (!value) dvkErrorClear();
      dict = value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
    }
    if (dict && nameIs(zpDictProbe(dict, "Subtype"), "Widget")) continue;
    if (int rc = zpArrayAppend(kept, annot)) return rc;
  }
  if (kept->count == 0) {
    zpDictRemove(pageDict, zpNameIntern("Annots"));
    return 0;
  }
  return zpDictPutArray(pageDict, "Annots", kept);
}

void emptyProgressMessage() {
  if (DVKProgress* progress = zpGetTLocalProgress()) dvkProgressMessage(progress, 1, "%s", "");
}

// Restores the thread's "Add Pallex Info" preference when the extraction ends, however it ends.
struct PallexInfoOff {
  int32_t before = zpSetAddPallexInfo(0);
  ~PallexInfoOff() { zpSetAddPallexInfo(before); }
  PallexInfoOff() = default;
  PallexInfoOff(const PallexInfoOff&) = delete;
  PallexInfoOff& operator=(const PallexInfoOff&) = delete;
};

}  // namespace

ZPPage** zpDocGetResourcePages(ZPDoc* doc, int32_t* count, int* error) {
  if (count) *count = 0;
  if (error) *error = 0;
  if (!doc) return nullptr;
  if (doc->resourcePages) {
    if (count) *count = doc->resourcePageCount;
    return doc->resourcePages;
  }
  ZPDict* priv = existingPrivateDict(doc);
  if (!priv) return nullptr;
  std::vector<ZPDict*> dicts = listedDicts(doc, priv);
  if (dicts.empty()) return nullptr;
  ZPPage** pages = loadRecords(doc, dicts, error);
  if (!pages) return nullptr;
  doc->resourcePages = pages;
  doc->resourcePageCount = static_cast<int32_t>(dicts.size());
  if (count) *count = doc->resourcePageCount;
  return pages;
}

int zpDocIsResourcePageDict(ZPDoc* doc, ZPDict* dict) {
  if (!doc || !dict) return 0;
  int32_t count = 0;
  ZPPage** pages = zpDocGetResourcePages(doc, &count, nullptr);
  for (int32_t i = 0; pages && i < count; i++)
    if (pages[i] && pages[i]->dict == dict) return 1;
  return 0;
}

int zpDocHasResourcePages(ZPDoc* doc) {
  ZPDict* priv = existingPrivateDict(doc);
  ZPObj* listed = priv ? zpDictProbe(priv, "ResourcePage") : nullptr;
  return listed && (listed->kind == ZPOBJ_DICT || listed->kind == ZPOBJ_ARRAY) ? 1 : 0;
}

void zpDocFreeResourcePages(ZPDoc* doc) {
  if (!doc) return;
  releaseRecords(doc->resourcePages, doc->resourcePageCount);
  doc->resourcePages = nullptr;
  doc->resourcePageCount = 0;
}

int zpDocRemoveResourcePages(ZPDoc* doc) {
  if (!doc) return 0;
  zpDocHooksResourcesChanged(doc);
  ZPDict* priv = existingPrivateDict(doc);
  if (!priv) return 0;
  int32_t count = 0;
  int error = 0;
  ZPPage** pages = zpDocGetResourcePages(doc, &count, &error);
  if (error) return error;
  std::unordered_set<uint32_t> objects;
  for (int32_t i = 0; pages && i < count; i++)
    if (pages[i] && pages[i]->dict) collectReachable(doc, pages[i]->dict, &objects);
  zpDocFreeResourcePages(doc);
  // Keys that list nothing usable go as well: they would keep the commands offering a removal.
  bool listed = zpDictProbe(priv, "ResourcePage") || zpDictProbe(priv, "NumResPages");
  dvkErrorClear();
  zpDictRemove(priv, zpNameIntern("ResourcePage"));
  zpDictRemove(priv, zpNameIntern("NumResPages"));
  if (listed) zpDocSetModified(doc);
  return objects.empty() ? 0 : deleteUnreachable(doc, objects);
}

int zpDocAddResourcePages(ZPDoc* doc, const char* path) {
  if (!doc || !path || !*path) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Invalid source document"));
    return DVK_ERR_TYPE_CHECK;
  }
  int rc = zpDocRemoveResourcePages(doc);
  if (rc) return rc;
  ZPDict* priv = zpDocGetPrivateDict(doc);
  if (!priv) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPDoc* source = zpDocFindSourceDoc(doc, path);
  if (!source) {
    source = zpDocOpen(path);
    if (!source) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    if ((rc = zpDocAddSourceDoc(doc, source)) != 0) {
      zpDocClose(source);
      return rc;
    }
  }
  int32_t n = source->pageCount;
  if (n <= 0) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("No resource page in document"));
    return DVK_ERR_TYPE_CHECK;
  }
  ZPArray* list = zpArrayCreateInPool(doc, n, doc->file.pool);
  auto* pages = static_cast<ZPPage**>(dvkCalloc(static_cast<size_t>(n) * sizeof(ZPPage*), kArrayTag));
  if (!list || !pages) {
    free(pages);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // Only the source's pages themselves are copied: a reference to its page tree (a widget's
  // Parent chain, a link) does not bring the tree along.
  if ((rc = zpDocImportPagesForExtraction(source)) != 0) {
    free(pages);
    return rc;
  }
  for (int32_t i = 0; i < n && !rc; i++) {
    ZPPage* copy = zpDocCopyPageFrom(doc, source, i, 0);
    if (!copy) {
      rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
      break;
    }
    copy->index = 0;
    pages[i] = copy;
    rc = dropWidgets(doc, copy->dict);
    ZPObj ref;
    if (!rc) rc = zpArraySet(list, i, zpObjSetRef(copy->dict->id, &ref));
  }
  zpDocFreeImportedPages(source);
  ZPObj value;
  if (!rc) rc = zpDictPut(priv, zpNameIntern("ResourcePage"), zpObjSetArray(list, &value));
  if (!rc) rc = zpDictPutInt(priv, "NumResPages", n);
  if (rc) {
    zpDictRemove(priv, zpNameIntern("ResourcePage"));
    zpDictRemove(priv, zpNameIntern("NumResPages"));
    releaseRecords(pages, n);
    return rc;
  }
  doc->resourcePages = pages;
  doc->resourcePageCount = n;
  zpDocSetModified(doc);
  return 0;
}

int zpDocExtractResourcePages(ZPDoc* doc, const char* path, int annotMode) {
  if (!doc || !path || !*path) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "zpDocExtractPages");
    return DVK_ERR_TYPE_CHECK;
  }
  int32_t count = 0;
  int error = 0;
  ZPPage** pages = zpDocGetResourcePages(doc, &count, &error);
  if (error) return error;
  if (!pages || count == 0) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("No resource page in document"));
    return DVK_ERR_TYPE_CHECK;
  }
  PallexInfoOff pallexOff;
  for (int32_t i = 0; i < count; i++) {
    int rc = zpDocRewritePageContents(doc, pages[i], annotMode, nullptr, -1, nullptr);
    if (rc) return rc;
  }
  ZPDoc* target = zpDocCreate();
  if (!target) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  // While the resource pages are copied, a reference to another page of this document (a link's
  // destination) does not carry that page along.
  int32_t* heldRefs = doc->file.importPageRefs;
  int32_t heldCount = doc->file.importPageCount;
  std::vector<int32_t> refs;
  for (int32_t i = 0; i < count; i++) refs.push_back(static_cast<int32_t>(pages[i]->dict->id));
  doc->file.importPageRefs = refs.data();
  doc->file.importPageCount = count;
  int rc = 0;
  for (int32_t i = 0; i < count && !rc; i++) rc = zpDocCopyPageTo(doc, target, pages[i]);
  doc->file.importPageRefs = heldRefs;
  doc->file.importPageCount = heldCount;
  if (rc) {
    zpDocClose(target);
    return rc;
  }
  emptyProgressMessage();
  rc = zpSerialise(path, target, 0, 0, 0, 0, 0, nullptr, 0);
  zpDocClose(target);
  return rc;
}
