#include "content/zpresdict.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpform.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

constexpr const char* kCounterKey = "tmpResCounter";

ZPDict* categoryOf(ZPDict* resources, const char* category) {
  return resources && category ? zpDictProbeDict(resources, category) : nullptr;
}

int64_t counterOf(ZPDict* resources) {
  ZPDictEntry* e = zpDictFind(resources, zpNameIntern(kCounterKey));
  return e && e->value.kind == ZPOBJ_OPERATOR && e->value.payload.i > 0 ? e->value.payload.i : 0;
}

// "ExtGState%d", written locale-independently.
void makeName(char* out, size_t size, const char* category, int64_t counter) {
  size_t n = strnlen(category, size - 24);
  memcpy(out, category, n);
  *std::to_chars(out + n, out + size - 1, counter).ptr = 0;
}

// The resources dictionary of an open resource owner (a form's stream dictionary).
ZPDict* ownerResources(ZPDict* owner) { return owner ? zpDictProbeDict(owner, "Resources") : nullptr; }

ZPDict* innermostOpenResources(ZPPage* page) {
  for (int32_t i = page->run->formResourceTop; i >= 0; i--)
    if (ZPDict* r = ownerResources(page->run->formResources[i])) return r;
  return page->resources;
}

}  // namespace

// ---- Look-ups ----------------------------------------------------------------------------------

ZPObj* zpResDictLookup(ZPDict* resources, const char* category, const char* name) {
  ZPDict* group = categoryOf(resources, category);
  if (!group || !name) return nullptr;
  ZPName* key = zpNameFind(name);
  ZPDictEntry* e = key ? zpDictFind(group, key) : nullptr;
  if (!e) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, zpGStrTr("No such %s '%s' in resource"), category, name);
    return nullptr;
  }
  return &e->value;
}

const char* zpResDictFindName(ZPDict* resources, const char* category, const ZPObj* value) {
  ZPDict* group = categoryOf(resources, category);
  if (!group || !value) return nullptr;
  uint32_t id = 0;
  if (value->kind == ZPOBJ_DICT && value->payload.dict) id = value->payload.dict->id;
  if (value->kind == ZPOBJ_STREAM && value->payload.stream && value->payload.stream->dict)
    id = value->payload.stream->dict->id;
  for (ZPDictEntry* e = zpDictFirstEntry(group); e; e = zpDictNextEntry(e)) {
    if (e->value.kind == value->kind && zpObjEqual(&e->value, value)) return e->key;
    if (id && e->value.kind == ZPOBJ_REF && zpRefNumber(e->value.payload.ref) == zpRefNumber(id)) return e->key;
  }
  return nullptr;
}

// ---- Page and visual scopes --------------------------------------------------------------------

ZPName* zpPageAddExtGStateName(ZPPage* page, ZPDict* dict) {
  if (!page || !dict) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpPageAddExtGStateName: missing argument");
    return nullptr;
  }
  ZPDict* resources = innermostOpenResources(page);
  if (!resources) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "zpPageAddExtGStateName: no resources");
    return nullptr;
  }
  ZPDict* group = categoryOf(resources, "ExtGState");
  int64_t counter = counterOf(resources);
  char text[64];
  for (;; counter++) {
    if (counter >= INT32_MAX) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "zpPageAddExtGStateName: no free name");
      return nullptr;
    }
    makeName(text, sizeof text, "ExtGState", counter);
    ZPName* candidate = zpNameFind(text);
    if (!group || !candidate || !zpDictFind(group, candidate)) break;
  }
  ZPName* name = zpNameIntern(text);
  if (!name) return nullptr;
  ZPObj value;
  if (dict->id) zpObjSetRef(dict->id, &value);
  else zpObjSetDict(dict, &value);
  if (zpResDictPutInCategory(resources, name, &value, "ExtGState") != 0) return nullptr;
  ZPObj counterValue{};
  counterValue.kind = ZPOBJ_OPERATOR;
  counterValue.payload.i = counter + 1;
  if (zpDictPut(resources, zpNameIntern(kCounterKey), &counterValue) != 0) return nullptr;
  return name;
}

const char* zpPageFindResourceNameOf(ZPPage* page, const char* category, const ZPObj* value) {
  return zpPageFindResourceName(page, category, value);
}

namespace {

// The innermost enclosing form that is written as a stream of its own and has Resources.
ZPVisual* resourceForm(ZPVisual* v, ZPDict** resources) {
  int guard = 0;
  for (ZPVisual* f = v ? zpVisualGetEnclosingForm(v) : nullptr; f && guard < 100000;
       f = zpVisualGetEnclosingForm(f), guard++) {
    if (zpFormCanInline(f)) continue;
    if (ZPDict* r = zpFormGetResources(f)) {
      *resources = r;
      return f;
    }
  }
  return nullptr;
}

}  // namespace

ZPDict* zpVisualGetResources(ZPPage* page, ZPVisual* v) {
  ZPDict* r = nullptr;
  if (resourceForm(v, &r)) return r;
  return page ? page->resources : nullptr;
}

const char* zpVisualFindResourceName(ZPPage* page, ZPVisual* v, const ZPObj* value, const char* category) {
  ZPDict* r = nullptr;
  if (resourceForm(v, &r)) return zpResDictFindName(r, category, value);
  return zpPageFindResourceName(page, category, value);
}

ZPName* zpVisualFindTmpResourceName(ZPPage* page, ZPVisual* v, uint32_t objectRef, const char* category) {
  if (!objectRef) return nullptr;
  ZPObj ref;
  zpObjSetRef(objectRef, &ref);
  return zpResDictFindTmpResource(zpVisualGetResources(page, v), &ref, category);
}

const char* zpPageFindResourceNameFor(ZPPage* page, ZPVisual* v, ZPDict* dict, const char* category) {
  if (!dict) return nullptr;
  ZPObj value;
  if (dict->id) zpObjSetRef(dict->id, &value);
  else zpObjSetDict(dict, &value);
  if (const char* name = zpVisualFindResourceName(page, v, &value, category)) return name;
  ZPName* tmp = zpVisualFindTmpResourceName(page, v, dict->id, category);
  return tmp ? zpNameGetStr(tmp) : nullptr;
}

ZPStream* zpPageFindXObject(ZPPage* page, ZPVisual* v, const char* name) {
  if (!page || !name) return nullptr;
  int guard = 0;
  for (ZPVisual* f = v ? zpVisualGetEnclosingForm(v) : nullptr; f && guard < 100000;
       f = zpVisualGetEnclosingForm(f), guard++) {
    if (zpFormCanInline(f)) continue;
    ZPDict* xobjects = categoryOf(zpFormGetResources(f), "XObject");
    ZPName* key = xobjects ? zpNameFind(name) : nullptr;
    ZPDictEntry* e = key ? zpDictFind(xobjects, key) : nullptr;
    if (!e) continue;
    ZPObj* value = e->value.kind == ZPOBJ_REF ? zpDocGetObj(xobjects->doc, e->value.payload.ref) : &e->value;
    if (value && value->kind == ZPOBJ_STREAM) return value->payload.stream;
  }
  return zpPageFindXObject(page, name);
}

int zpPageAddFormResource(ZPPage* page, ZPVisual* v, ZPDict* dict, const char* category) {
  if (!page || !dict || !category) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpPageAddFormResource: missing argument");
    return DVK_ERR_MISSING_ARGS;
  }
  if (!dict->id) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpPageAddFormResource: the dictionary is not an object of its own");
    return DVK_ERR_INVALID_ARG;
  }
  if (!page->resNamePool && !(page->resNamePool = dvkChainCreate(ZPPAGE_RESNAME_POOL_BLOCK)))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj ref;
  zpObjSetRef(dict->id, &ref);
  ZPName* name = zpResDictAddTmpResource(zpVisualGetResources(page, v), dict->doc, &ref, category,
                                         page->resNamePool, page->index + 1);
  return name ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

int zpPageResourcesInUse(ZPDict* dict, ZPPage* page) {
  if (!dict || !page) return 0;
  for (int32_t i = page->run->formResourceTop; i >= 0; i--) {
    ZPDict* owner = page->run->formResources[i];
    if (owner == dict || (owner && ownerResources(owner) == dict)) return 1;
  }
  return 0;
}

namespace {

// Which pages of a document hold each Resources dictionary as their own, found in one pass over the
// page table. Writing every page of a long document asks this of each page; a pass over all pages
// for each would make the whole write quadratic. The index holds while the file's resource links
// and the page table are as they were when it was made (zpFileResourceLinks).
struct ResourceHolder {
  int32_t index;
  const ZPDict* pageDict;
};
struct ResourceHolders {
  const ZPDoc* doc = nullptr;
  uint64_t links = 0;
  int32_t pageCount = -1;
  std::vector<int32_t> pageRefs;  // the page table the index was made from
  std::unordered_map<const ZPDict*, std::vector<ResourceHolder>> holders;
};
// The thread's engine context serves one thread; the index of the last document asked about.
thread_local ResourceHolders t_holders;

// The document's page table as it stands (none when it has no pages).
const int32_t* pageRefsOf(ZPDoc* doc, int32_t count) { return count > 0 ? doc->pageRefs : nullptr; }

// Whether the index was made from this very page table: a compare of the table with its copy, far
// cheaper than the work of a page that asks (a hash of every entry was not).
bool samePages(const ResourceHolders& index, ZPDoc* doc, int32_t count) {
  if (index.pageCount != count) return false;
  const int32_t* refs = pageRefsOf(doc, count);
  if (index.pageRefs.size() != static_cast<size_t>(refs ? count : 0)) return false;
  return !refs || std::memcmp(index.pageRefs.data(), refs, index.pageRefs.size() * sizeof(int32_t)) == 0;
}

ResourceHolders& holdersOf(ZPDoc* doc) {
  ResourceHolders& index = t_holders;
  uint64_t links = zpFileResourceLinks(zpDocFile(doc));
  int32_t count = zpDocGetPageCount(doc);
  if (index.doc == doc && index.links == links && samePages(index, doc, count)) return index;
  index.holders.clear();
  // The table as asked about, before the pass below reads the pages.
  const int32_t* refs = pageRefsOf(doc, count);
  index.pageRefs.assign(refs, refs ? refs + count : refs);
  for (int32_t i = 0; i < count; i++) {
    ZPDict* dict = zpDocGetPageDict(doc, i);
    if (!dict) {
      dvkErrorClear();
      continue;
    }
    if (ZPDict* theirs = zpDictProbeDict(dict, "Resources")) index.holders[theirs].push_back({i, dict});
  }
  // Reading the page dictionaries may load them, which changes nothing the index depends on; the
  // stamp read after the pass covers them.
  index.doc = doc;
  index.links = zpFileResourceLinks(zpDocFile(doc));
  index.pageCount = count;
  return index;
}

bool heldByAnother(const std::vector<ResourceHolder>& holders, const ZPPage* page) {
  for (const ResourceHolder& h : holders)
    if (h.index != page->index && h.pageDict != page->dict) return true;
  return false;
}

// After the page took fresh resources in place of shared ones: the index is brought up to date when
// it was current before the change, so that the next page need not rebuild it.
void resourcesReplaced(ZPPage* page, uint64_t linksBefore, const ZPDict* old, const ZPDict* fresh) {
  ResourceHolders& index = t_holders;
  if (index.doc != page->doc || index.links != linksBefore) return;
  auto it = index.holders.find(old);
  if (it != index.holders.end()) {
    std::vector<ResourceHolder>& list = it->second;
    for (size_t i = 0; i < list.size(); i++)
      if (list[i].index == page->index && list[i].pageDict == page->dict) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
  }
  index.holders[fresh].push_back({page->index, page->dict});
  index.links = zpFileResourceLinks(zpDocFile(page->doc));
}

}  // namespace

int zpPageResourcesArePrivate(ZPPage* page, const char* category) {
  if (!page || !page->dict) return 0;
  ZPDict* own = zpDictProbeDict(page->dict, "Resources");
  if (!own) return 0;
  ZPDict* ownCategory = category ? categoryOf(own, category) : nullptr;
  if (category && !ownCategory) return 0;
  // Comparing the page dictionaries answers the same as taking each page: a page that inherits its
  // resources gets a copy of its own when it is loaded, so it never shares them.
  if (!category) {
    ResourceHolders& index = holdersOf(page->doc);
    auto it = index.holders.find(own);
    return it == index.holders.end() || !heldByAnother(it->second, page);
  }
  int32_t count = zpDocGetPageCount(page->doc);
  for (int32_t i = 0; i < count; i++) {
    if (i == page->index) continue;
    ZPDict* other = zpDocGetPageDict(page->doc, i);
    if (!other || other == page->dict) {
      dvkErrorClear();
      continue;
    }
    ZPDict* theirs = zpDictProbeDict(other, "Resources");
    if (!theirs) continue;
    if (theirs == own) return 0;
    if (categoryOf(theirs, category) == ownCategory) return 0;
  }
  return 1;
}

int zpPageMakeResourcesPrivate(ZPPage* page) {
  if (!page || !page->dict || !page->resources) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpPageMakeResourcesPrivate: no page resources");
    return DVK_ERR_MISSING_ARGS;
  }
  if (zpPageResourcesArePrivate(page, nullptr)) return 0;
  ZPDict* fresh = zpDictCreate(page->doc);
  if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpDictCopyEntries(fresh, page->resources);
  if (rc) return rc;
  if (ZPDict* xobjects = categoryOf(fresh, "XObject")) {
    ZPDict* copy = zpDictCreate(page->doc);
    if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if ((rc = zpDictCopyEntries(copy, xobjects)) != 0 || (rc = zpDictPutDict(fresh, "XObject", copy)) != 0) return rc;
  }
  ZPDict* old = zpDictProbeDict(page->dict, "Resources");
  uint64_t linksBefore = zpFileResourceLinks(zpDocFile(page->doc));
  if ((rc = zpDictPutDict(page->dict, "Resources", fresh)) != 0) return rc;
  resourcesReplaced(page, linksBefore, old, zpDictProbeDict(page->dict, "Resources"));
  page->resources = fresh;
  return 0;
}

ZPName* zpPageResolveColourSpace(ZPPage* page, const ZPColour* colour) {
  if (!page || !colour || !colour->spaceName) return nullptr;
  const char* text = zpNameGetStr(colour->spaceName);
  for (const char* device : {"DeviceGray", "DeviceRGB", "DeviceCMYK", "Pattern"})
    if (!strcmp(text, device)) return colour->spaceName;
  const char* category = colour->kind == ZP_CS_SHADE || colour->patternMarker == ZP_CS_SHADE ? "Shading" : "ColorSpace";
  return zpPageResolveResourceName(page, category, colour->spaceName, colour->resources, "zpPageResolveColourSpace", false);
}

ZPName* zpPageResolvePattern(ZPPage* page, const ZPColour* colour) {
  if (!page || !colour || !colour->patternName) return nullptr;
  if (colour->resources == page->resources) return colour->patternName;
  return zpPageResolveResourceName(page, "Pattern", colour->patternName, colour->resources, "zpPageResolvePattern", true);
}
