// Tagged PDF structure: reading the structure tree, the tag catalogue, marked-content links and
// the structure questions of layout analysis and export.
#include "document/zptag.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpnumtree.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

namespace {

ZPObj* entryOf(ZPDict* dict, const char* key) { return zpDictProbe(dict, key); }
ZPDict* dictOf(ZPDict* dict, const char* key) { return zpDictProbeDict(dict, key); }

// A value of another kind counts as absent, so callers can treat the result as a name without
// checking its kind.
ZPName* nameOf(ZPDict* dict, const char* key) {
  ZPObj* v = entryOf(dict, key);
  return v && v->kind == ZPOBJ_NAME ? v->payload.name : nullptr;
}

bool nameIs(const ZPName* name, const char* text) { return name && strcmp(zpNameGetStr(name), text) == 0; }

// The catalogue is a dictionary used as a set: the tag is the key and the value is a null object.
// A tag already there is left alone, which matters when the catalogue is the RoleMap, as its
// mapping must not be overwritten.
int putTag(ZPTagInfo* info, ZPName* tag) {
  if (!info->catalogue || !tag) return 0;
  if (zpDictFind(info->catalogue, tag)) return 0;
  ZPObj null{};
  null.kind = ZPOBJ_NULL;
  return zpDictPut(info->catalogue, tag, &null);
}

// The catalogue walk: every element with kids adds its tag, each element once, ZPTAG_MAX_DEPTH
// levels at most.
struct CatalogueWalk {
  // Dictionaries are remembered by address in seen, which is what ends a walk through kids that
  // lead back to an ancestor. The added counter just numbers the trace lines.
  ZPTagInfo* info;
  std::unordered_set<const void*> seen;
  int32_t added = 0;
};

// Declared ahead because the two functions call each other: walkKids visits each kid, and
// visitElement walks that kid's own kids one level deeper.
int walkKids(CatalogueWalk& w, const ZPObj* element, int depth);

// One element met by the walk: its tag is added when it has kids, then its kids are walked.
int visitElement(CatalogueWalk& w, const ZPObj* kid, int depth) {
  if (kid->kind != ZPOBJ_DICT || !w.seen.insert(kid->payload.dict).second) return 0;
  // Marked-content and object references have no K: only elements with kids add a tag.
  if (!entryOf(kid->payload.dict, "K")) return 0;
  ZPName* tag = zpTagGetName(kid);
  if (!tag) {
    // An element without a usable name adds nothing, but its kids are still walked, so one bad
    // element does not hide the tags below it.
    dvkErrorClear();
  } else if (tag != w.info->lastTag) {
    if (!zpDictFind(w.info->catalogue, tag)) {
      dvkTrace(__FILE__, __LINE__, "Adding tag %4d: %s\n", w.added++, zpNameGetStr(tag));
      int rc = putTag(w.info, tag);
      if (rc) return rc;
    }
    // Remembering the last tag saves the catalogue lookup for runs of siblings with the same tag,
    // such as a long row of paragraphs.
    w.info->lastTag = tag;
  }
  return walkKids(w, kid, depth + 1);
}

int walkKids(CatalogueWalk& w, const ZPObj* element, int depth) {
  // Too deep a level answers 0, not an error: the tags found so far stay and loading succeeds
  // without the deeper ones.
  if (depth > ZPTAG_MAX_DEPTH) return 0;
  int32_t n = zpTagElemGetKidCount(element);
  for (int32_t i = 0; i < n; i++) {
    ZPObj* kid = zpTagElemGetKid(element, i);
    if (!kid) {
      // Stack overflow is the one kid error that ends the whole walk. After any other error the
      // kid is skipped and its siblings are still visited.
      if (dvkErrorGetCode() == DVK_ERR_STACK_OVERFLOW) return DVK_ERR_STACK_OVERFLOW;
      dvkErrorClear();
      continue;
    }
    int rc = visitElement(w, kid, depth);
    if (rc) return rc;
  }
  return 0;
}

// 1 when the tag reaches name through the RoleMap (the tag itself included).
bool roleReaches(ZPDict* roleMap, ZPName* tag, const char* name) {
  // A RoleMap can map tags in a circle, so each name is followed once. With Body mapped to Para
  // and Para to P, asking whether Body reaches P compares Body, Para, then P and succeeds. With A
  // mapped to B and B to A, the second A ends the loop with false.
  std::unordered_set<const void*> seen;
  while (tag && seen.insert(tag).second) {
    if (nameIs(tag, name)) return true;
    tag = roleMap ? nameOf(roleMap, zpNameGetStr(tag)) : nullptr;
  }
  return false;
}

// Looks the element's class names (C, one name or an array) up in the RoleMap. Unlike roleReaches
// it takes a single mapping step and does not compare the class name itself.
bool classMaps(ZPDict* roleMap, ZPDict* element, const char* name) {
  if (!roleMap) return false;
  ZPObj* c = entryOf(element, "C");
  if (!c) return false;
  auto maps = [&](const ZPObj* v) {
    if (!v || v->kind != ZPOBJ_NAME) return false;
    ZPName* mapped = nameOf(roleMap, zpNameGetStr(v->payload.name));
    return nameIs(mapped, name);
  };
  if (c->kind == ZPOBJ_NAME) return maps(c);
  if (c->kind == ZPOBJ_ARRAY) {
    for (int32_t i = 0; i < zpArrayGetCount(c->payload.array) && i < ZPTAG_MAX_ATTRIBUTES; i++)
      if (maps(zpArrayGet(c->payload.array, i))) return true;
  }
  return false;
}

// The value of key in the first of up to ZPTAG_MAX_ATTRIBUTES attribute objects of owner.
ZPObj* attributeIn(const ZPObj* objects, const char* owner, const char* key, int* searched) {
  if (!objects) return nullptr;
  auto one = [&](const ZPObj* v) -> ZPObj* {
    // The count covers objects whose owner matched, so objects of other owners do not use up the
    // limit. A matching object without the key also gives NULL, and the loop below then goes on to
    // the next one.
    if (!v || v->kind != ZPOBJ_DICT || *searched >= ZPTAG_MAX_ATTRIBUTES) return nullptr;
    ZPName* o = nameOf(v->payload.dict, "O");
    if (!nameIs(o, owner)) return nullptr;
    (*searched)++;
    return entryOf(v->payload.dict, key);
  };
  if (objects->kind == ZPOBJ_DICT) return one(objects);
  if (objects->kind != ZPOBJ_ARRAY) return nullptr;
  ZPArray* a = objects->payload.array;
  // For an array of a Layout object, the number 0 and a Table object with RowSpan 2, a search for
  // Table and RowSpan passes over the first two items uncounted and returns the 2 with searched at
  // 1.
  for (int32_t i = 0; i < zpArrayGetCount(a) && *searched < ZPTAG_MAX_ATTRIBUTES; i++) {
    ZPObj* found = one(zpArrayGet(a, i));  // revision numbers between the objects are skipped
    if (found) return found;
  }
  return nullptr;
}

ZPDict* classMapOf(ZPDict* element) {
  ZPDoc* doc = element ? element->doc : nullptr;
  // Once the document has its tag info, that answer is final even when it is NULL; the catalog is
  // read just for documents whose structure tree was not loaded.
  if (doc && doc->tagInfo) return doc->tagInfo->classMap;
  ZPDict* root = dictOf(zpDocGetCatalog(doc), "StructTreeRoot");
  return dictOf(root, "ClassMap");
}

// The info passed in wins, then the one of the element's document, then the catalog read directly.
ZPDict* roleMapOf(ZPTagInfo* info, ZPDict* element) {
  if (info) return info->roleMap;
  ZPDoc* doc = element ? element->doc : nullptr;
  if (doc && doc->tagInfo) return doc->tagInfo->roleMap;
  return dictOf(dictOf(zpDocGetCatalog(doc), "StructTreeRoot"), "RoleMap");
}

// The page that is the parse context's target, when it is one of the document's loaded pages.
ZPPage* targetPage(ZPParseContext* ctx) {
  // The context's target is an untyped pointer. It is used as a page only after its address has
  // matched an entry of the page array, so any other kind of target gives NULL.
  ZPDoc* doc = ctx->doc;
  void* target = zpParseContextGetTarget(ctx);
  if (!doc || !target || !doc->pages) return nullptr;
  for (int32_t i = 0; i < doc->pageCount; i++)
    if (doc->pages[i] == target) return doc->pages[i];
  return nullptr;
}

}  // namespace

int zpDocLoadStructTree(ZPDoc* doc) {
  if (!doc) return 0;
  ZPTagInfo* info = static_cast<ZPTagInfo*>(dvkChainAlloc(doc->file.pool, sizeof(ZPTagInfo)));
  if (!info) {
    DVKERR(DVK_ERR_NO_MEMORY, "Tag Info");
    return DVK_ERR_NO_MEMORY;
  }
  memset(static_cast<void*>(info), 0, sizeof(ZPTagInfo));
  info->rootKids.kind = ZPOBJ_NULL;
  info->catalogue = zpDictCreate(doc);
  if (!info->catalogue) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Attached before the tree is read, so a document without a structure tree still gets an info
  // with an empty catalogue, and structTreeRoot stays NULL to tell the two apart. An error return
  // further down leaves this info attached, partly filled.
  doc->tagInfo = info;

  ZPDict* root = dictOf(zpDocGetCatalog(doc), "StructTreeRoot");
  if (!root) {
    dvkErrorClear();
    return 0;
  }
  info->structTreeRoot = root;
  info->parentTree = dictOf(root, "ParentTree");
  ZPName* kName = zpNameFind("K");
  // The entry itself is fetched so that a reference can be resolved here, and a dangling one
  // reported as an error instead of passing for a missing K.
  ZPDictEntry* k = kName ? zpDictFind(root, kName) : nullptr;
  if (k) {
    ZPObj* kids = &k->value;
    if (kids->kind == ZPOBJ_REF) {
      kids = zpDocGetObj(doc, kids->payload.ref);
      if (!kids) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    }
    info->rootKids = *kids;
  }
  info->roleMap = dictOf(root, "RoleMap");
  info->classMap = dictOf(root, "ClassMap");
  dvkErrorClear();
  if (info->roleMap) {
    // With a RoleMap the tree is not walked. The catalogue is then the RoleMap dictionary itself,
    // not a copy, so a tag added later becomes an entry of it.
    info->catalogue = info->roleMap;
    return 0;
  }
  // The root's K: an array of elements, or a single element.
  CatalogueWalk w{info, {}, 0};
  // A single element must go through visitElement, because walkKids would start at its kids and
  // miss its own tag. A missing K leaves rootKids null, which visitElement ignores.
  int rc = info->rootKids.kind == ZPOBJ_ARRAY ? walkKids(w, &info->rootKids, 0) : visitElement(w, &info->rootKids, 0);
  if (!rc) dvkErrorClear();
  return rc;
}

// Takes a name, or a dictionary carrying the name under TagName. A NULL argument is no error and
// changes nothing.
int zpTagCatalogueAdd(ZPTagInfo* info, const ZPObj* tag) {
  if (!info || !tag) return 0;
  ZPName* name = nullptr;
  if (tag->kind == ZPOBJ_NAME) {
    name = tag->payload.name;
  } else if (tag->kind == ZPOBJ_DICT) {
    ZPObj* v = zpDictGet(tag->payload.dict, "TagName", ZPOBJ_NAME);
    if (!v) return dvkErrorGetCode();
    name = v->payload.name;
  } else {
    DVKERR(DVK_ERR_TYPE_CHECK, "Invalid tag");
    return DVK_ERR_TYPE_CHECK;
  }
  return putTag(info, name);
}

// The caller owns the returned array but not the names in it. NULL with a count of 0 means an
// empty catalogue or a failed allocation.
ZPName** zpDocGetTagCatalogue(ZPTagInfo* info, int32_t* outCount) {
  if (outCount) *outCount = 0;
  if (!info || !info->catalogue || zpDictGetCount(info->catalogue) <= 0) {
    dvkErrorClear();
    return nullptr;
  }
  int32_t n = zpDictGetCount(info->catalogue);
  ZPName** names = static_cast<ZPName**>(dvkMalloc(static_cast<size_t>(n) * sizeof(ZPName*), "Tag Catalogue Array"));
  if (!names) return nullptr;
  int32_t k = 0;
  // The test of k against n keeps writes inside the array. Keys that have no name object are left
  // out, so the count reported can be below the dictionary's.
  for (ZPDictEntry* e = zpDictFirstEntry(info->catalogue); e && k < n; e = zpDictNextEntry(e)) {
    ZPName* name = zpNameFind(e->key);
    if (name) names[k++] = name;
  }
  if (outCount) *outCount = k;
  return names;
}

// A name stands for itself; in a dictionary TagName is taken before S.
ZPName* zpTagGetName(const ZPObj* element) {
  if (element && element->kind == ZPOBJ_NAME) return element->payload.name;
  if (!element || element->kind != ZPOBJ_DICT || !element->payload.dict) {
    DVKERR(DVK_ERR_TYPE_CHECK, "Invalid tag");
    return nullptr;
  }
  ZPDict* dict = element->payload.dict;
  if (ZPName* tagName = nameOf(dict, "TagName")) return tagName;
  ZPName* type = nameOf(dict, "Type");
  // The tree root has no tag. NULL is returned here without raising an error, which also ends a
  // climb along P in zpTagFindAncestor.
  if (type && !nameIs(type, "StructElem") && nameIs(type, "StructTreeRoot")) {
    dvkTrace(__FILE__, __LINE__, "**** Structure funny?\n");
    return nullptr;
  }
  if (ZPName* s = nameOf(dict, "S")) return s;
  DVKERR(DVK_ERR_MISSING_KEY, "Type missing from Structural Element");
  char* text = zpObjToStr(element);
  DVKLOG("Structural element without S: %s", text ? text : "?");
  free(text);
  return nullptr;
}

// Takes a bare integer kid or a dictionary with MCID. A dictionary without an integer MCID gives
// -1 and no error, while any other kind gives -1 with the error set.
int32_t zpTagLeafGetMCID(const ZPObj* element) {
  if (element && element->kind == ZPOBJ_DICT && element->payload.dict) {
    ZPObj* mcid = entryOf(element->payload.dict, "MCID");
    return mcid && mcid->kind == ZPOBJ_INT ? mcid->payload.i : -1;
  }
  if (element && element->kind == ZPOBJ_INT) return element->payload.i;
  DVKERR(DVK_ERR_TYPE_CHECK, "Dict expected for zpTagLeafGetMCID");
  return -1;
}

// Must agree with zpTagElemGetKid about valid indexes: K as an array of 4 and 7 counts 2, K as the
// plain number 4 counts 1, and no K counts 0.
int32_t zpTagElemGetKidCount(const ZPObj* element) {
  if (!element) return 0;
  if (element->kind == ZPOBJ_ARRAY) return zpArrayGetCount(element->payload.array);
  if (element->kind == ZPOBJ_NULL) return 0;
  if (element->kind != ZPOBJ_DICT) return 1;  // a single kid given as the root's K
  ZPObj* k = entryOf(element->payload.dict, "K");
  if (!k) return 0;
  return k->kind == ZPOBJ_ARRAY ? zpArrayGetCount(k->payload.array) : 1;
}

ZPObj* zpTagElemGetKid(const ZPObj* element, int32_t i) {
  if (!element) return nullptr;
  if (element->kind == ZPOBJ_ARRAY) return zpArrayGet(element->payload.array, i);
  const ZPObj* k = element;
  if (element->kind == ZPOBJ_DICT) {
    k = entryOf(element->payload.dict, "K");
    if (!k) {
      DVKERR(DVK_ERR_TYPE_CHECK, "TagElem has no children");
      return nullptr;
    }
    if (k->kind == ZPOBJ_ARRAY) return zpArrayGet(k->payload.array, i);
  }
  if (i != 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "TagElem has only 1 child");
    return nullptr;
  }
  // A lone kid is handed out as it is stored, not copied. When element is neither a dictionary nor
  // an array, this is element itself.
  return const_cast<ZPObj*>(k);
}

// Links a marked-content property list to its structure element. With StructParents 3 and MCID 2,
// entry 3 of the ParentTree is an array whose item 2 is the element. Properties without an integer
// MCID are left unlinked and give 0.
int zpTagSetStructDef(ZPParseContext* context, ZPObj* properties) {
  if (!context || !properties || properties->kind != ZPOBJ_DICT || !properties->payload.dict) return 0;
  ZPDict* props = properties->payload.dict;
  ZPObj* mcidValue = entryOf(props, "MCID");
  if (!mcidValue || mcidValue->kind != ZPOBJ_INT) return 0;
  int32_t mcid = mcidValue->payload.i;
  ZPDoc* doc = context->doc;
  ZPTagInfo* info = doc ? doc->tagInfo : nullptr;
  if (!info || !info->structTreeRoot) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Document has not StructTreeRoot");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // StructParents of the innermost form being run (a stream on the exec stack), else the page's.
  int32_t parents = -1;
  bool found = false;
  // Searching from the top of the stack down makes the innermost form win. A form without
  // StructParents is passed over in favour of the one around it.
  for (int32_t i = context->execTop; i >= 0 && !found; i--) {
    const ZPObj& entry = context->execStack[i];
    if (entry.kind != ZPOBJ_STREAM || !entry.payload.stream) continue;
    ZPObj* sp = entryOf(entry.payload.stream->dict, "StructParents");
    if (sp && sp->kind == ZPOBJ_INT) {
      parents = sp->payload.i;
      found = true;
    }
  }
  if (!found) {
    ZPPage* page = targetPage(context);
    ZPObj* sp = page ? entryOf(page->dict, "StructParents") : nullptr;
    if (sp && sp->kind == ZPOBJ_INT) parents = sp->payload.i;
  }
  ZPObj* value = nullptr;
  int32_t key = 0;
  ZPObj* element = nullptr;
  // The key the lookup reports must be the one asked for; otherwise element stays NULL and the
  // error below is raised.
  if (info->parentTree && zpNumTreeLookup(info->parentTree, parents, &value, &key) == ZPTREE_FOUND && key == parents &&
      value) {
    if (value->kind == ZPOBJ_ARRAY) {
      element = mcid >= 0 && mcid < zpArrayGetCount(value->payload.array) ? zpArrayGet(value->payload.array, mcid) : nullptr;
    } else {
      // A value that is not an array is taken as the element itself, whatever the MCID.
      element = value;
    }
  }
  if (!element || element->kind != ZPOBJ_DICT) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "MCID %d missing in structParent %d", mcid, parents);
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // A private link: the writer leaves values of this kind out of the file.
  ZPObj link{};
  link.kind = ZPOBJ_OPERATOR;
  // This is a bare pointer to the element's dictionary, with no ownership taken. Kind and payload
  // field must stay matched with what zpTagGetStructDef reads.
  link.payload.p = element->payload.dict;
  int rc = zpDictPut(props, zpNameIntern("StructDef"), &link);
  if (!rc) dvkErrorClear();
  return rc;
}

ZPDict* zpTagGetStructDef(ZPDict* properties) {
  ZPName* name = properties ? zpNameFind("StructDef") : nullptr;
  ZPDictEntry* entry = name ? zpDictFind(properties, name) : nullptr;
  // A StructDef of another kind, for instance one read from the file, is refused because its
  // payload is not this pointer.
  if (!entry || entry->value.kind != ZPOBJ_OPERATOR) return nullptr;
  return static_cast<ZPDict*>(entry->value.payload.p);
}

ZPDict* zpTagFindAncestor(ZPTagInfo* info, const ZPObj* element, const char* tag) {
  if (!element || element->kind != ZPOBJ_DICT || !element->payload.dict || !tag) return nullptr;
  ZPDict* start = element->payload.dict;
  ZPDict* current = nullptr;
  ZPObj* mcid = entryOf(start, "MCID");
  ZPDict* linked = mcid && mcid->kind == ZPOBJ_INT ? zpTagGetStructDef(start) : nullptr;
  // Marked content starts at its linked element, which may itself be the answer. A structure
  // element starts at its parent, so it is never returned as its own ancestor.
  current = linked ? linked : dictOf(start, "P");
  ZPDict* roleMap = roleMapOf(info, start);
  std::unordered_set<const void*> seen;
  // The set stops P chains that loop, and the depth limit bounds very long ones.
  for (int depth = 0; current && depth <= ZPTAG_MAX_DEPTH && seen.insert(current).second; depth++) {
    ZPObj v;
    ZPName* name = zpTagGetName(zpObjSetDict(current, &v));
    // An element without a name ends the search; its parents are not tried.
    if (!name) return nullptr;
    if (roleReaches(roleMap, name, tag) || classMaps(roleMap, current, tag)) return current;
    current = dictOf(current, "P");
  }
  return nullptr;
}

// Each search starts above the previous result, so in nested tables the innermost cell is found
// together with its own row and table. The outputs are set together on success and otherwise stay
// NULL.
int zpTagFindTableCell(ZPTagInfo* info, const ZPObj* element, ZPDict** outTable, ZPDict** outRow, ZPDict** outCell) {
  if (outTable) *outTable = nullptr;
  if (outRow) *outRow = nullptr;
  if (outCell) *outCell = nullptr;
  ZPDict* cell = zpTagFindAncestor(info, element, "TD");
  if (!cell) return 0;
  ZPObj c;
  ZPDict* row = zpTagFindAncestor(info, zpObjSetDict(cell, &c), "TR");
  if (!row) {
    dvkTrace(__FILE__, __LINE__, "Got a word in a cell that's not in a row\n");
    return 0;
  }
  ZPObj r;
  ZPDict* table = zpTagFindAncestor(info, zpObjSetDict(row, &r), "Table");
  if (!table) {
    dvkTrace(__FILE__, __LINE__, "Got a word in a row that's not in a table\n");
    return 0;
  }
  if (outTable) *outTable = table;
  if (outRow) *outRow = row;
  if (outCell) *outCell = cell;
  return 1;
}

ZPObj* zpTagFindAttribute(ZPDict* element, const char* owner, const char* key) {
  if (!element || !owner || !key) return nullptr;
  int searched = 0;
  // The element's own attributes take precedence over those its classes bring in.
  if (ZPObj* v = attributeIn(entryOf(element, "A"), owner, key, &searched)) return v;
  ZPDict* classMap = classMapOf(element);
  ZPObj* classes = entryOf(element, "C");
  if (!classMap || !classes) return nullptr;
  // The classes get a fresh limit, shared among all of them. In an array the first class that
  // yields the key wins.
  searched = 0;
  auto inClass = [&](const ZPObj* c) -> ZPObj* {
    if (!c || c->kind != ZPOBJ_NAME) return nullptr;
    return attributeIn(entryOf(classMap, zpNameGetStr(c->payload.name)), owner, key, &searched);
  };
  if (classes->kind == ZPOBJ_NAME) return inClass(classes);
  if (classes->kind == ZPOBJ_ARRAY) {
    for (int32_t i = 0; i < zpArrayGetCount(classes->payload.array) && searched < ZPTAG_MAX_ATTRIBUTES; i++)
      if (ZPObj* v = inClass(zpArrayGet(classes->payload.array, i))) return v;
  }
  return nullptr;
}

ZPObj* zpTagGetAttribute(ZPDict* element, const char* owner, const char* key) {
  return zpTagFindAttribute(element, owner, key);
}
