// The page map of a document and the page records: walking the Pages tree, taking and releasing
// pages, and interpreting their contents.
#include "document/zppage.h"
#include "document/zpdoc_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage_internal.h"
#include "document/zpdocundo.h"
#include "document/zprecordhooks.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpjoinedfeed.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpoptable.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zputils.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/randname.h"
#include "runtime/utils.h"

namespace {

// Balanced trees of real files are a few levels deep; other readers refuse trees some dozens of
// levels deep (they recurse). A deeper tree is read in full and written flat at the next save.
constexpr size_t kFlatDepth = 32;

// One walk of the Pages tree. The walk keeps its own stack, so a hostile tree thousands of levels
// deep cannot exhaust the thread's stack. Every node is entered once, so loops and shared nodes
// end; a page listed in two places is reported twice, as other readers count it.
struct Walk {
  ZPDoc* doc;
  DVKBuffer* nodeList;
  ZPPageKidFn callback;
  void* user;
  std::unordered_set<const ZPDict*> visited;
  std::vector<ZPDict*> stack;  // the nodes whose Kids are being walked, innermost last
  std::vector<int32_t> next;   // the index of the next kid of each
};

int report(Walk& walk, ZPObj* kid) {
  if (walk.callback && walk.callback(walk.doc, kid, walk.user) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}

// A kid that is no page and no node: the tree must be rewritten without it.
int reportMissing(Walk& walk, uint32_t ref) {
  walk.doc->pageTreeChanged = 1;
  dvkErrorClear();
  ZPObj missing;
  zpObjSetRef(ref, &missing);
  return report(walk, &missing);
}

// Enters one entry of the tree: node is the value as stored, owner and slot the Kids array that
// holds it (NULL for the root).
int visit(Walk& walk, ZPObj* node, ZPArray* owner, int32_t slot) {
  ZPDoc* doc = walk.doc;
  ZPDict* dict = nullptr;
  uint32_t ref = 0;
  if (node->kind == ZPOBJ_DICT) {
    dict = node->payload.dict;
  } else if (node->kind == ZPOBJ_REF) {
    ref = node->payload.ref;
    ZPObj* target = zpDocGetObj(doc, ref);
    if (!target || target->kind == ZPOBJ_NULL) return reportMissing(walk, ref);
    if (target->kind == ZPOBJ_ARRAY) {
      // A node written as an array of alternating names and values.
      ZPDict* converted = zpDictFromArray(doc, target->payload.array);
      if (!converted) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      zpDictSetID(converted, ref);
      target->kind = ZPOBJ_DICT;
      target->payload.raw = 0;
      target->payload.dict = converted;
    }
    if (target->kind != ZPOBJ_DICT) return reportMissing(walk, 0);
    dict = target->payload.dict;
  } else {
    return reportMissing(walk, 0);
  }
  if (!dict) return reportMissing(walk, 0);

  ZPObj* kids = zpDictGet(dict, "Kids", ZPOBJ_ARRAY);
  ZPObj* type = kids ? nullptr : zpDictGet(dict, "Type", ZPOBJ_NAME);
  dvkErrorClear();
  bool emptyNode = type && strcmp(zpNameGetStr(type->payload.name), "Pages") == 0;
  if (kids || emptyNode) {
    if (!walk.visited.insert(dict).second) {
      // A loop or a node listed twice: the saved tree lists each node once.
      doc->pageTreeChanged = 1;
      return 0;
    }
    doc->hasPageNodes = 1;
    if (ref && walk.nodeList &&
        dvkBufferPutPointer(walk.nodeList, reinterpret_cast<void*>(static_cast<uintptr_t>(ref))) != 0)
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (kids) {
      walk.stack.push_back(dict);
      walk.next.push_back(0);
      if (walk.stack.size() > kFlatDepth) doc->pageTreeChanged = 1;
    }
    return 0;
  }

  // A page. One written directly into Kids becomes an object of its own, so that the page map can
  // name it and a save can write it and point to it.
  if (!ref) ref = zpDictGetID(dict);
  if (!ref) {
    if (!zpDocAddIndirectDict(doc, dict)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ref = zpDictGetID(dict);
    if (owner && slot >= 0 && slot < zpArrayGetCount(owner)) zpObjSetRef(ref, &owner->items[slot]);
    doc->pageTreeChanged = 1;
  }
  ZPObj leaf;
  zpObjSetRef(ref, &leaf);
  return report(walk, &leaf);
}

int walkTree(Walk& walk, ZPObj* root) {
  int rc = visit(walk, root, nullptr, -1);
  while (!rc && !walk.stack.empty()) {
    ZPObj* kids = zpDictGet(walk.stack.back(), "Kids", ZPOBJ_ARRAY);
    ZPArray* array = kids ? kids->payload.array : nullptr;
    int32_t i = walk.next.back();
    if (!array || i >= zpArrayGetCount(array)) {
      walk.stack.pop_back();
      walk.next.pop_back();
      continue;
    }
    walk.next.back() = i + 1;
    ZPObj kid = array->items[i];  // a copy: visiting may rewrite the slot
    rc = visit(walk, &kid, array, i);
  }
  if (!rc) dvkErrorClear();
  return rc;
}

// A page listed more than once is copied for every repeat, as the file asks; but a page of many
// keys listed many times would multiply the file's bytes in memory. The copies may hold this many
// dictionary entries per byte of the file (a page of a few keys listed a million times needs about
// one), and at least kMinCopiedEntries; past that the tree is refused.
constexpr int64_t kCopiedEntriesPerByte = 4;
constexpr int64_t kMinCopiedEntries = int64_t(1) << 20;

// The page map being built: the references of the leaves in order, each page object once.
struct PageMapState {
  std::vector<int32_t> refs;
  std::unordered_set<uint32_t> seen;
  int32_t missing = 0;      // kids that were no page
  size_t limit = SIZE_MAX;  // a positive Count: pages past it are counted, not mapped
  size_t beyond = 0;        // pages past the limit
  int64_t copyBudget = INT64_MAX;  // dictionary entries the copies of repeated pages may still hold
};

void fillQuadSpace(ZPPage* page) { zpPageFillQuadSpace(page->quadSpace, &page->mediaBox, page->quarterTurns); }

// An empty display list: no visuals, no open groups, the initial graphics state.
void resetDisplayList(ZPPage* page, bool releasePool) {
  if (releasePool && page->visPool) dvkChainReset(page->visPool);
  page->lastVisual = page->head;
  page->tooComplex = 0;
  zpPageHooksListReset(page);
}

void destroyPage(ZPPage* page) {
  ZPDoc* doc = page->doc;
  if (doc && doc->pages && page->index >= 0 && page->index < doc->pageCount && doc->pages[page->index] == page)
    doc->pages[page->index] = nullptr;
  zpPageHooksListGoing(page);
  zpPageHooksLayoutGoing(page);
  // Then the layers above free what they hang on the page (edited images, text decorations,
  // annotations, form fields and stamp appearances): a temporary decoration line may still be
  // linked into the display list, which the walks above read.
  zpPageHooksFreeing(page);
  zpParseContextFree(page->parseContext);
  dvkChainFree(page->visPool);
  free(page->quadSpace);
  dvkChainFree(page->galleyPool);
  dvkChainFree(page->resNamePool);
  // The content layer's run state goes last: the pools freed before it (the visual pool, and the
  // appearance pools of annotations read while one was swapped in) clear the working-record slots
  // it holds. It owns nothing.
  free(page->run);
  free(page->head);
  free(page);
}

}  // namespace

namespace {

// Runs the interpreter over the stream's feed, leaving the feed as the run left it.
int runContentStream(ZPPage* page, ZPStream* stream) {
  ZPParseContext* ctx = page->parseContext;
  // Until the content operators are registered every operator of a content stream is unknown:
  // quiet mode passes them by instead of ending the run after ten. Meanwhile the interpreter runs
  // without its document, so that object definitions inside hostile content cannot reach the
  // document's object table with values of the page's pool.
  bool noContentOperators = zpFindOperator("re") == nullptr;
  int32_t quiet = ctx->quiet;
  ZPDoc* doc = ctx->doc;
  if (noContentOperators) {
    ctx->quiet = 1;
    ctx->doc = nullptr;
  }
  int rc = zpStreamExec(ctx, stream, 1);
  ctx->quiet = quiet;
  ctx->doc = doc;
  return rc;
}

}  // namespace

int zpPageExecStream(ZPPage* page, ZPStream* stream) {
  if (!page || !stream) return 0;
  int rc = runContentStream(page, stream);
  zpStreamReleaseFeeds(stream);
  return rc;
}

// ---- Page map ----------------------------------------------------------------------------------

int zpPageMapAddKid(ZPDoc* doc, ZPObj* kid, void* user) {
  auto* state = static_cast<PageMapState*>(user);
  if (!doc || !kid || !state) return 0;
  uint32_t ref = kid->kind == ZPOBJ_REF ? kid->payload.ref : 0;
  ZPObj* target = ref ? zpDocGetObj(doc, ref) : nullptr;
  if (!target || target->kind != ZPOBJ_DICT || !target->payload.dict) {
    dvkErrorClear();
    state->missing++;
    doc->pageTreeChanged = 1;
    return 0;
  }
  if (state->refs.size() >= state->limit) {
    state->beyond++;
    return 0;
  }
  if (!state->seen.insert(ref).second) {
    // A page listed twice in the tree is two pages to every reader. The second gets a dictionary
    // of its own (sharing contents and resources), so that the saved tree lists each page object
    // once and edits of one page map entry never show on the other.
    int64_t entries = std::max<int64_t>(target->payload.dict->count, 1);
    if (entries > state->copyBudget) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "The page tree repeats page %u %u more often than the file's size allows",
             zpRefNumber(ref), zpRefGen(ref));
      return DVK_ERR_LIMIT_CHECK;
    }
    state->copyBudget -= entries;
    ZPDict* copy = zpDictCopy(target->payload.dict);
    if (!copy || !zpDocAddIndirectDict(doc, copy)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ref = zpDictGetID(copy);
    state->seen.insert(ref);
    doc->pageTreeChanged = 1;
  }
  if (state->refs.size() >= static_cast<size_t>(INT32_MAX / 8)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Too many pages in the page tree");
    return DVK_ERR_OUT_OF_RANGE;
  }
  state->refs.push_back(static_cast<int32_t>(ref));
  return 0;
}

int zpDocWalkPagesTree(ZPDoc* doc, ZPObj* node, DVKBuffer* nodeList, ZPPageKidFn callback,
                       int32_t walkNumber, void* user) {
  (void)walkNumber;  // each call is one walk with its own record of the nodes entered
  if (!doc) return 0;
  if (!node) return 0;
  Walk walk{doc, nodeList, callback, user, {}, {}, {}};
  return walkTree(walk, node);
}

int zpDocEnumPages(ZPDoc* doc, ZPPageKidFn callback, void* user) {
  if (!doc) return 0;
  ZPObj* pages = doc->catalog ? zpDictGet(doc->catalog, "Pages", ZPOBJ_DICT) : nullptr;
  if (!pages) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDocWalkPagesTree(doc, pages, nullptr, callback, 0, user);
}

namespace {

// A tree that yields no page while the file holds page objects (its only branch lists itself, its
// kids are lost): the pages are taken from the object table in object order, as a reader that
// repairs the file finds them, and the next save writes a tree for them.
int recoverPagesFromObjects(ZPDoc* doc, PageMapState& state) {
  // No rebuild of the table while it is walked.
  int32_t rebuilt = doc->file.xrefRebuilt;
  doc->file.xrefRebuilt = 1;
  state.limit = SIZE_MAX;
  int rc = 0;
  int32_t n = zpXRefGetCount(doc);
  for (int32_t i = 1; i < n && !rc; i++) {
    uint32_t ref = zpXRefGetRef(doc, i);
    ZPObj* value = ref && zpXRefIsUsed(doc, ref) ? zpDocGetObj(doc, ref) : nullptr;
    ZPDict* dict = value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
    ZPDictEntry* type = dict ? zpDictFind(dict, zpNameIntern("Type")) : nullptr;
    dvkErrorClear();
    if (!type || type->value.kind != ZPOBJ_NAME || !type->value.payload.name ||
        strcmp(zpNameGetStr(type->value.payload.name), "Page") != 0)
      continue;
    ZPObj kid;
    zpObjSetRef(ref, &kid);
    rc = zpPageMapAddKid(doc, &kid, &state);
  }
  doc->file.xrefRebuilt = rebuilt;
  if (!state.refs.empty()) {
    doc->pageTreeChanged = 1;
    doc->repaired = 1;
  }
  return rc;
}

}  // namespace

int zpDocLoadPageMap(ZPDoc* doc) {
  if (!doc) return 0;
  int32_t count = zpDocGetPageCount(doc);
  if (count < 0) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Page Tree Missing from Dictionary");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // The map is collected first and sized to what the tree really holds: a hostile Count must not
  // size an allocation.
  PageMapState state;
  if (count > 0) state.limit = static_cast<size_t>(count);
  int64_t fileSize = std::min<int64_t>(zpDocGetFileSize(doc), INT64_MAX / kCopiedEntriesPerByte);
  state.copyBudget = std::max(kMinCopiedEntries, fileSize * kCopiedEntriesPerByte);
  if (zpDocEnumPages(doc, zpPageMapAddKid, &state) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // An empty tree that says so (Count 0, nothing lost on the way) is an empty document.
  if (state.refs.empty() && (count > 0 || state.missing > 0 || doc->pageTreeChanged) &&
      recoverPagesFromObjects(doc, state) != 0)
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int32_t found = static_cast<int32_t>(state.refs.size());
  if (found == 0 && state.missing > 0) {
    // A tree that lists pages none of which can be read is a damaged file, not an empty one.
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "The page tree lists %d pages and none of them can be read", state.missing);
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // Other readers show as many pages as a positive Count says when the tree holds more; a Count
  // above what the tree holds, or none at all, gives the pages found. The map is the truth from
  // here on: a Count that differs from it is corrected, and the tree rewritten at the next save.
  bool cut = state.beyond > 0;
  if (cut || found != count) {
    doc->pageTreeChanged = 1;
    ZPObj* pages = doc->catalog ? zpDictGet(doc->catalog, "Pages", ZPOBJ_DICT) : nullptr;
    if (pages && zpDictPutInt(pages->payload.dict, "Count", found) != 0)
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    dvkErrorClear();
  }
  size_t bytes = static_cast<size_t>(found > 0 ? found : 1) * sizeof(int32_t);
  doc->pageRefs = static_cast<int32_t*>(dvkChainAlloc(doc->file.pool, bytes));
  if (!doc->pageRefs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memset(doc->pageRefs, 0, bytes);
  if (found > 0) memcpy(doc->pageRefs, state.refs.data(), static_cast<size_t>(found) * sizeof(int32_t));
  doc->pageCount = found;
  doc->pageCapacity = found > 0 ? found : 1;
  // A catalog whose Pages is itself a page gets a proper Pages tree.
  if (!doc->hasPageNodes && found > 0) {
    int rc = zpDocRebuildPagesTree(doc);
    if (rc) return rc;
  }
  return 0;
}

ZPDict* zpDocGetPageDict(ZPDoc* doc, int32_t n) {
  if (!doc) return nullptr;
  if (n < 0 || n >= doc->pageCount || !doc->pageRefs) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("zpDocGetPage: pageNum (%d)"), n + 1);
    return nullptr;
  }
  uint32_t ref = static_cast<uint32_t>(doc->pageRefs[n]);
  ZPObj* value = ref ? zpDocGetObj(doc, ref) : nullptr;
  if (!value || value->kind != ZPOBJ_DICT || !value->payload.dict) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("zpDocGetPage: page dictionary"));
    return nullptr;
  }
  return value->payload.dict;
}

int zpDocRebuildPagesTree(ZPDoc* doc) {
  if (!doc || !doc->catalog) return 0;
  ZPDict* pages = zpDictCreateIndirect(doc);
  ZPArray* kids = pages ? zpArrayCreateInPool(doc, doc->pageCount, doc->file.pool) : nullptr;
  if (!kids) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t i = 0; i < doc->pageCount; i++) {
    ZPObj ref;
    zpObjSetRef(static_cast<uint32_t>(doc->pageRefs[i]), &ref);
    int rc = zpArraySet(kids, i, &ref);
    if (!rc) rc = zpPageObjSetParent(doc, &ref, pages->id);
    if (rc) return rc;
  }
  int rc = zpDictPutName(pages, "Type", "Pages");
  if (!rc) rc = zpDictPutArray(pages, "Kids", kids);
  if (!rc) rc = zpDictPutInt(pages, "Count", doc->pageCount);
  if (!rc) rc = zpDictPutRef(doc->catalog, "Pages", pages->id);
  if (rc) return rc;
  doc->hasPageNodes = 1;
  doc->pageTreeChanged = 0;
  return 0;
}

// ---- Page records ------------------------------------------------------------------------------

namespace {

// A box the page may leave out: one that neither the page nor an ancestor names is missing at
// once, without an error message made only to be dropped; a named one is read as any box is.
int readOptionalBox(ZPDoc* doc, ZPDict* dict, const char* name, ZPRect* out) {
  if (!zpPageDictInheritedAttr(doc, dict, name)) return DVK_ERR_MISSING_KEY;
  return zpPageDictReadBox(doc, dict, name, out);
}

// The array under key, or NULL without an error message for an absent key or another kind.
ZPArray* probeArray(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

}  // namespace

ZPPage* zpPageAlloc(ZPDoc* doc) {
  if (!doc) return nullptr;
  auto* page = static_cast<ZPPage*>(dvkCalloc(sizeof(ZPPage), "ZPPage"));
  if (!page) return nullptr;
  page->doc = doc;
  bool ok = (page->visPool = dvkChainCreate(ZPPAGE_VIS_POOL_BLOCK)) != nullptr &&
            (page->parseContext = zpParseContextCreate(doc, page, page->visPool)) != nullptr &&
            (page->quadSpace = static_cast<DVKQuadSpace*>(dvkCalloc(sizeof(DVKQuadSpace), "zpPageFromDict qs2"))) != nullptr &&
            (page->galleyPool = dvkChainCreate(ZPPAGE_GALLEY_POOL_BLOCK)) != nullptr &&
            (page->resNamePool = dvkChainCreate(ZPPAGE_RESNAME_POOL_BLOCK)) != nullptr && zpPageHooksMade(page) == 0;
  if (!ok) {
    page->doc = nullptr;  // nothing of the document to touch
    destroyPage(page);
    return nullptr;
  }
  resetDisplayList(page, false);
  return page;
}

ZPPage* zpPageFromDict(ZPDoc* doc, ZPDict* dict, int32_t index) {
  if (!doc || !dict) return nullptr;
  ZPPage* page = zpPageAlloc(doc);
  if (!page) return nullptr;
  page->dict = dict;
  page->index = index;
  if (zpDictGetDoc(dict) != doc) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", zpGStrTr("Cannot create page"));
    zpPageRelease(page);
    return nullptr;
  }

  // Resources: the page's own, or a private copy of the inherited ones.
  ZPDictEntry* own = zpDictFind(dict, zpNameIntern("Resources"));
  ZPObj* ownValue = own ? zpDictGet(dict, "Resources", ZPOBJ_DICT) : nullptr;
  if (ownValue) {
    page->resources = ownValue->payload.dict;
    zpDictRemove(page->resources, zpNameIntern("tmpResMap"));
    zpDictRemove(page->resources, zpNameIntern("tmpResCounter"));
  } else {
    ZPDict* resources = zpDictCreate(doc);
    if (!resources) {
      zpPageRelease(page);
      return nullptr;
    }
    ZPDict* inherited = zpDocGetDict(doc, zpPageGetInheritedAttr(page, "Resources"));
    if (inherited && zpDictCopyEntries(resources, inherited) != 0) {
      zpPageRelease(page);
      return nullptr;
    }
    if (zpDictPutDict(dict, "Resources", resources) != 0) {
      zpPageRelease(page);
      return nullptr;
    }
    page->resources = resources;
  }

  // MediaBox, falling back to the CropBox and then to Letter.
  ZPRect box;
  if (zpPageReadBox(page, "MediaBox", &box) == 0) {
    page->mediaBox = box;
  } else if (zpPageReadBox(page, "CropBox", &box) == 0) {
    page->mediaBox = box;
  } else {
    page->mediaBox = ZPRect{792.0f, 0.0f, 0.0f, 612.0f};
  }
  dvkErrorClear();

  int rc = readOptionalBox(doc, dict, "CropBox", &box);
  if (rc == DVK_ERR_MISSING_KEY) {
    page->cropBox = page->mediaBox;
    dvkErrorClear();
  } else if (rc) {
    zpPageRelease(page);
    return nullptr;
  } else {
    page->cropBox = box;
  }
  if (dvkRectIsEmpty(&page->mediaBox)) page->mediaBox = page->cropBox;
  const ZPRect& m = page->mediaBox;
  const ZPRect& c = page->cropBox;
  if (c.left < m.left || c.right > m.right || c.bottom < m.bottom || c.top > m.top) {
    ZPRect cut;
    page->cropBox = dvkRectIntersect(&cut, &page->cropBox, &page->mediaBox) ? cut : page->mediaBox;
  }

  struct {
    const char* name;
    ZPRect* box;
    int32_t* present;
  } extra[] = {{"BleedBox", &page->bleedBox, &page->bleedPresent}, {"TrimBox", &page->trimBox, &page->trimPresent}};
  for (auto& e : extra) {
    rc = readOptionalBox(doc, dict, e.name, &box);
    if (rc == DVK_ERR_MISSING_KEY) {
      *e.box = page->cropBox;
      *e.present = 0;
      dvkErrorClear();
    } else if (rc) {
      zpPageRelease(page);
      return nullptr;
    } else {
      *e.present = 1;
      dvkRectIntersect(e.box, &box, &page->cropBox);
    }
  }

  page->quarterTurns = static_cast<uint8_t>(zpPageGetRotationQuarter(page));
  fillQuadSpace(page);

  page->gidArray = probeArray(dict, "GIDArray");
  page->fidArray = probeArray(dict, "FIDArray");
  dvkErrorClear();

  if (!zpDocStructureIsValid(doc)) zpPageSetStructureValid(page, 0);
  return page;
}

ZPDict* zpPageDictSettle(ZPDoc* doc, ZPDict* dict) {
  if (!doc || !dict || zpDictGetDoc(dict) != doc) return nullptr;
  ZPObj* own = zpDictFind(dict, zpNameIntern("Resources")) ? zpDictGet(dict, "Resources", ZPOBJ_DICT) : nullptr;
  bool boxesRead = own != nullptr;
  // The boxes whose failure fails zpPageFromDict (a MediaBox that cannot be read gives way to
  // the CropBox or Letter).
  for (const char* name : {"CropBox", "BleedBox", "TrimBox"}) {
    ZPRect box;
    if (!boxesRead) break;
    int rc = readOptionalBox(doc, dict, name, &box);
    boxesRead = rc == 0 || rc == DVK_ERR_MISSING_KEY;
  }
  dvkErrorClear();
  if (!boxesRead) return nullptr;
  ZPDict* resources = own->payload.dict;
  zpDictRemove(resources, zpNameIntern("tmpResMap"));
  zpDictRemove(resources, zpNameIntern("tmpResCounter"));
  // The record marks its dictionary while the document's structure is not valid, and the
  // preparation clears the mark: the same steps here.
  if (!zpDocStructureIsValid(doc)) zpDictPutInt(dict, "DVKValidStructure", 0);
  zpDictRemove(dict, zpNameIntern("DVKValidStructure"));
  return resources;
}

ZPPage* zpPageCreate(ZPDoc* doc) {
  ZPPage* page = zpPageAlloc(doc);
  if (!page) return nullptr;
  ZPDict* dict = zpDictCreateIndirect(doc);
  ZPDict* resources = dict ? zpDictCreateIndirect(doc) : nullptr;
  if (!resources || zpDictPutName(dict, "Type", "Page") != 0 ||
      zpDictPutRef(dict, "Resources", resources->id) != 0) {
    zpPageRelease(page);
    return nullptr;
  }
  page->dict = dict;
  page->resources = resources;
  page->mediaBox = ZPRect{792.0f, 0.0f, 0.0f, 612.0f};
  page->cropBox = page->mediaBox;
  page->bleedBox = page->mediaBox;
  page->trimBox = page->mediaBox;
  fillQuadSpace(page);
  return page;
}

ZPPage* zpDocGetPage(ZPDoc* doc, int32_t n) {
  if (!doc) return nullptr;
  if (n < 0 || n >= doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("zpDocGetPage: pageNum (%d)"), n + 1);
    return nullptr;
  }
  if (!doc->pages) {
    int32_t slots = doc->pageCapacity > doc->pageCount ? doc->pageCapacity : doc->pageCount;
    size_t bytes = static_cast<size_t>(slots) * sizeof(ZPPage*);
    doc->pages = static_cast<ZPPage**>(dvkChainAlloc(doc->file.pool, bytes));
    if (!doc->pages) return nullptr;
    memset(doc->pages, 0, bytes);
  }
  if (ZPPage* page = doc->pages[n]) {
    page->refCount++;
    return page;
  }
  ZPDict* dict = zpDocGetPageDict(doc, n);
  if (!dict) {
    // The page stays in the document: a page that cannot be had is reported, never deleted.
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Page %d"), n + 1);
    return nullptr;
  }
  ZPPage* page = zpPageFromDict(doc, dict, n);
  if (!page) return nullptr;
  doc->pages[n] = page;
  page->refCount = 1;
  return page;
}

ZPPage* zpDocGetLoadedPage(ZPDoc* doc, int32_t n) {
  if (!doc) return nullptr;
  if (n < 0 || n >= doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("zpDocGetPage: pageNum (%d)"), n + 1);
    return nullptr;
  }
  ZPPage* page = doc->pages ? doc->pages[n] : nullptr;
  if (!page) DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Page %d is not alive", n + 1);
  return page;
}

int zpPageRelease(ZPPage* page) {
  if (!page) return 0;
  if (page->refCount > 0) page->refCount--;
  if (page->refCount > 0) return 0;
  if (page->editCount != 0 || zpDocHoldsDeletedPage(page->doc, page)) {
    // An edited page stays loaded, held by the page map, until its edits are cleared; a deleted
    // page, held by the document, until it closes.
    page->refCount = 1;
    return 0;
  }
  destroyPage(page);
  return 1;
}

void zpPageAddRef(ZPPage* page) {
  if (page) page->refCount++;
}

void zpPageDropRef(ZPPage* page) {
  if (page && page->refCount > 0) page->refCount--;
}

int32_t zpPageGetRefCount(ZPPage* page) { return page ? page->refCount : 0; }

// ---- Contents ----------------------------------------------------------------------------------

int zpPageLoadContents(ZPPage* page) {
  if (!page) return 0;
  zpPageAddRef(page);
  int rc = zpPageParseContents(page);
  zpPageDropRef(page);
  return rc;
}

namespace {

// Runs the streams of a /Contents array as one. A run that stops inside a stream (damaged data, an
// error that ends the interpreter) goes on with the next stream, as separate runs of the streams
// would; a spent work budget (28) stops them all, and so does a stream that cannot be rewound
// (its error is returned). Otherwise 0: the damage of single streams does not fail the page.
int execJoinedStreams(ZPPage* page, const std::vector<ZPStream*>& streams) {
  if (streams.empty()) return 0;
  ZPFeed* feed = zpJoinedFeedCreate(streams.data(), static_cast<int32_t>(streams.size()));
  ZPStream* joined = feed ? zpStreamCreate(page->doc, nullptr) : nullptr;
  if (!joined) {
    zpFeedFree(feed);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  zpStreamSetFeed(joined, feed);
  int rc = zpFeedReset(feed);
  while (rc == 0) {
    int ran = runContentStream(page, joined);
    if (feed->failure) {
      rc = zpFeedGetFailure(feed);  // recorded again if the run's errors came after it
      break;
    }
    if (ran == DVK_ERR_LIMIT_CHECK) {
      rc = ran;
      break;
    }
    if (feed->ended) break;
    zpJoinedFeedSkipPart(feed);
  }
  zpFeedFree(feed);
  zpStreamSetFeed(joined, nullptr);
  zpStreamFree(joined);
  return rc;
}

// Interprets the page's /Contents. Sets *complete when the contents were interpreted to their end
// (or there were none), so that the steps after interpretation run.
int interpretContents(ZPPage* page, bool* complete) {
  *complete = false;
  ZPDoc* doc = page->doc;
  ZPDictEntry* entry = page->dict ? zpDictFind(page->dict, zpNameIntern("Contents")) : nullptr;
  if (!entry) {
    *complete = true;
    return 0;
  }
  ZPObj* contents = &entry->value;
  if (contents->kind == ZPOBJ_REF) {
    contents = zpDocGetObj(doc, contents->payload.ref);
    if (!contents) {
      dvkErrorClear();  // a page without contents
      return 0;
    }
  }
  int result = 0;
  switch (contents->kind) {
    case ZPOBJ_STREAM: {
      ZPStream* stream = contents->payload.stream;
      if (zpStreamReset(stream) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      result = zpPageExecStream(page, stream);
      result = zpPageHooksContentsRead(page, result);
      break;
    }
    case ZPOBJ_ARRAY: {
      // The streams are read as one stream: a token may begin in one and end in the next. An item
      // that is no stream stops the page there, once the streams before it have run.
      ZPArray* array = contents->payload.array;
      std::vector<ZPStream*> streams;
      int stop = 0;
      std::string stopMessage;
      for (int32_t i = 0; i < zpArrayGetCount(array) && !stop; i++) {
        ZPObj* item = &array->items[i];
        if (item->kind == ZPOBJ_REF) {
          uint32_t ref = item->payload.ref;
          item = zpDocGetObj(doc, ref);
          if (!item) {
            // The loader does not always say why; the page's error names the part it lacks.
            int code = dvkErrorGetCode();
            const char* why = code ? dvkErrorGetMessage() : "";
            std::string reason = why && *why ? why : dvkErrorCodeText(code ? code : DVK_ERR_NO_SUCH_OBJECT);
            stop = code ? code : DVK_ERR_NO_SUCH_OBJECT;
            stopMessage = "Content stream " + std::to_string(zpRefNumber(ref)) + " " + std::to_string(zpRefGen(ref)) +
                          " R of the page cannot be read: " + reason;
            break;
          }
        }
        if (item->kind != ZPOBJ_STREAM) {
          stop = DVK_ERR_SYNTAX;
          stopMessage = zpGStrTr("Contents array must contain streams");
          break;
        }
        streams.push_back(item->payload.stream);
      }
      int rc = execJoinedStreams(page, streams);
      if (stop) {
        DVKERR(stop, "%s", stopMessage.c_str());
        return stop;
      }
      // A spent work budget stops the page, which keeps what was drawn; a stream that cannot be
      // rewound is an error of the page, as for a single stream.
      if (rc && rc != DVK_ERR_LIMIT_CHECK) return rc;
      result = rc;
      result = zpPageHooksContentsRead(page, result);
      break;
    }
    case ZPOBJ_NULL:
      dvkErrorClear();
      return 0;
    case ZPOBJ_DICT:
      return 0;  // taken as empty
    default:
      DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Page contents not a stream or array"));
      return DVK_ERR_TYPE_CHECK;
  }
  *complete = true;
  return result;
}

}  // namespace

int zpPageParseContents(ZPPage* page) {
  if (!page) return 0;
  if (page->parsed) return 0;
  ZPDoc* doc = page->doc;
  zpParseContextResetObjState(page->parseContext);
  resetDisplayList(page, true);

  bool complete = false;
  int result = interpretContents(page, &complete);
  // Whatever happened, the interpreters are left at rest, and a damaged page is not parsed again
  // on every use.
  zpParseContextReset(page->parseContext);
  if (doc) zpParseContextResetObjState(doc->file.parseContext);
  page->parsed = 1;
  if (!complete) return result;

  // The clean-up passes clear the errors they meet; a damaged page keeps its own error.
  std::string message = result ? dvkErrorGetMessage() : "";
  // Clean-up of what the interpreter left: the layers' tidy passes, the content layer's (empty marks
  // and clips) first.
  zpPageHooksContentsTidy(page);
  page->editCount = 0;
  int rc = zpPageHooksContentsAnalyse(page);
  if (rc && result == 0) result = rc;
  if (result && dvkErrorGetCode() != result) DVKERR(result, "%s", message.c_str());
  return result;
}

int zpPageIsParsed(ZPPage* page) { return page ? page->parsed : 0; }

void zpPageDiscardContents(ZPPage* page) {
  if (!page) return;
  // Undo records that name the visuals about to go forget them first.
  if (page->doc && page->doc->select) zpDocUndoForgetPageContents(page->doc->select, page, 0);
  zpPageHooksListGoing(page);
  resetDisplayList(page, true);
  page->parsed = 0;
}


// ---- Accessors and bookkeeping -----------------------------------------------------------------

int32_t zpPageGetIndex(ZPPage* page) { return page ? page->index : 0; }

double zpPageGetUserUnit(ZPPage* page) {
  // Not inherited: the unit belongs to the page object alone.
  if (!page || !page->dict) return 1;
  ZPDictEntry* entry = zpDictFind(page->dict, zpNameIntern("UserUnit"));
  ZPObj* value = entry ? &entry->value : nullptr;
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(page->doc, value->payload.ref);
  if (!value || (value->kind != ZPOBJ_INT && value->kind != ZPOBJ_REAL)) return 1;
  double unit = zpObjRealValue(value);
  return std::isfinite(unit) && unit > 0 ? unit : 1;
}
ZPDoc* zpPageGetDoc(ZPPage* page) { return page ? page->doc : nullptr; }
ZPDict* zpPageGetDict(ZPPage* page) { return page ? page->dict : nullptr; }
ZPDict* zpPageGetResources(ZPPage* page) { return page ? page->resources : nullptr; }

ZPArray* zpPageGetBeads(ZPPage* page) {
  if (!page || !page->dict) return nullptr;
  ZPObj* beads = zpDictGet(page->dict, "B", ZPOBJ_ARRAY);
  return beads ? beads->payload.array : nullptr;
}

int zpPageHasGalleys(ZPPage* page) { return page && page->galleys ? 1 : 0; }
void zpPageSetGalleysBuilt(ZPPage* page, int flag) {
  if (page) page->galleysBuilt = flag ? 1 : 0;
}
uint32_t zpPageGetEditCount(ZPPage* page) { return page ? page->editCount : 0; }
void zpPageSetEditCount(ZPPage* page, uint32_t count) {
  if (page) page->editCount = count;
}
void zpPageClearEdited(ZPPage* page) {
  if (page) page->editCount = 0;
}
void zpPageSetEdited(ZPPage* page) {
  if (!page || zpDocIgnoresChanges(page->doc)) return;
  page->editCount++;
  zpDocSetModified(page->doc);
}

void zpPageCountPlacements(ZPPage* page) {
  if (page) page->placementCount++;
}
uint16_t zpPageGetPlacementCount(ZPPage* page) { return page ? page->placementCount : 0; }
uint16_t zpPageGetStyleCount(ZPPage* page) { return page ? page->styleCount : 0; }
uint8_t zpPageGetRipState(ZPPage* page) { return page ? page->ripState : 0; }
void zpPageSetRipState(ZPPage* page, uint8_t value) {
  if (page) page->ripState = value;
}


int zpPageHasValidStructure(ZPPage* page) {
  if (!page) return 1;
  if (!zpDocStructureIsValid(page->doc)) return 0;
  ZPDictEntry* entry = page->dict ? zpDictFind(page->dict, zpNameIntern("DVKValidStructure")) : nullptr;
  if (!entry || entry->value.kind != ZPOBJ_INT) return 1;
  return entry->value.payload.i;
}

void zpPageSetStructureValid(ZPPage* page, int flag) {
  if (!page || !page->dict) return;
  if (flag) {
    zpDictRemove(page->dict, zpNameIntern("DVKValidStructure"));
  } else {
    zpDictPutInt(page->dict, "DVKValidStructure", 0);
  }
}

void zpPageGetObjectId(ZPPage* page, char* out20) {
  if (!page || !out20) return;
  out20[0] = 0;
  if (!page->dict) return;
  ZPDictEntry* entry = zpDictFind(page->dict, zpNameIntern("DVOID"));
  if (entry && entry->value.kind == ZPOBJ_STRING && entry->value.payload.str) {
    const ZPString* s = entry->value.payload.str;
    size_t n = s->length < 20 ? s->length : 20;
    memcpy(out20, s->bytes, n);
    if (n < 20) out20[n] = 0;
    out20[19] = 0;
    return;
  }
  char id[20];
  if (dvkRandomName(id, sizeof(id)) != 0) return;
  ZPString* s = zpStringCreate(page->doc ? page->doc->file.pool : nullptr, id, sizeof(id));
  if (!s) return;
  if (zpDictPutString(page->dict, "DVOID", s) == 0) memcpy(out20, id, sizeof(id));
}

int zpPageStoreBoxes(ZPPage* page) {
  if (!page || !page->dict) return 0;
  int rc = zpPageWriteBoxArray(page, "MediaBox", &page->mediaBox);
  if (!rc) rc = zpPageWriteBoxArray(page, "CropBox", &page->cropBox);
  if (rc) return rc;
  ZPDict* copy = page->resources ? zpDictCopy(page->resources) : nullptr;
  if (page->resources && !copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!copy) return 0;
  return zpDictPutDict(page->dict, "Resources", copy);
}

int zpPageHasParaStyles(ZPPage* page) {
  if (!page || !page->resources) return 0;
  ZPDictEntry* entry = zpDictFind(page->resources, zpNameIntern("Para"));
  if (!entry) return 0;
  ZPDict* para = zpDocGetDict(page->doc, &entry->value);
  int has = para && zpDictGetCount(para) > 0 ? 1 : 0;
  if (!para) dvkErrorClear();
  return has;
}
