// Page link ids (annots/zphyperlinktargets.h).
#include "annots/zphyperlinktargets.h"

#include <algorithm>
#include <cstring>

#include "annots/zpannot.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdocapi.h"
#include "document/zpdocdest.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/randname.h"

namespace {

constexpr const char kIdKey[] = "PageLinkID";
constexpr const char kIdPrefix[] = "DVKPN";
constexpr size_t kIdLetters = 20;

// The dictionary's own entry (a reference is not followed).
ZPObj* ownEntry(ZPDict* dict, const char* key) {
  ZPName* name = dict ? zpNameFind(key) : nullptr;
  ZPDictEntry* e = name ? zpDictFind(dict, name) : nullptr;
  return e ? &e->value : nullptr;
}

// The value a reference leads to (the value itself otherwise); NULL with the error when it does not
// load.
ZPObj* loaded(ZPDoc* doc, ZPObj* value) {
  if (!value || value->kind != ZPOBJ_REF) return value;
  ZPObj* object = zpDocGetObj(doc, value->payload.ref);
  if (!object && !dvkErrorGetCode()) DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "zpAnnotChangeActionPageRefs");
  return object;
}

int failed() { return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT); }

bool nameIs(const ZPObj* value, const char* text) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name && strcmp(value->payload.name->text, text) == 0;
}

// A destination value: an array is rewritten, anything else is a named destination.
int changeDestValue(ZPDoc* doc, ZPObj* value, int mode) {
  ZPObj* dest = loaded(doc, value);
  if (!dest) return failed();
  if (dest->kind == ZPOBJ_ARRAY) return changeArrayPageRefs(doc, dest->payload.array, mode);
  return changeNamedDestPageRefs(doc, dest, mode);
}

// What a named destination's look-up found: a dictionary stands for its D; the array, or NULL.
ZPArray* destArrayOf(ZPDoc* doc, ZPObj* found) {
  if (found && found->kind == ZPOBJ_DICT) found = zpDictProbe(found->payload.dict, "D");
  if (found && found->kind == ZPOBJ_REF) found = zpDocGetObj(doc, found->payload.ref);
  return found && found->kind == ZPOBJ_ARRAY ? found->payload.array : nullptr;
}

}  // namespace

int zpDocMarkPageLinkIDs(ZPDoc* doc, int32_t first, int32_t end) {
  for (int32_t i = first; i < end; i++) {
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) return failed();
    int rc = zpPageChangeLinkPageRefs(doc, page->dict, ZP_LINKIDS_MARK);
    // Marking needs the dictionary alone: the page record is given back at once.
    zpPageRelease(page);
    if (rc) return rc;
  }
  return 0;
}

int zpDocResolvePageLinkIDs(ZPDoc* doc, int32_t first, int32_t end) {
  if (first >= end) return 0;
  for (int32_t i = first; i < end; i++) {
    ZPDict* pageDict = zpDocGetPageDict(doc, i);
    if (!pageDict) return 0;
    zpPageChangeLinkPageRefs(doc, pageDict, ZP_LINKIDS_RESOLVE);
  }
  ZPName* key = zpNameIntern(kIdKey);
  for (int32_t i = first; i < end; i++) {
    ZPDict* pageDict = zpDocGetPageDict(doc, i);
    if (!pageDict) return failed();
    zpDictRemove(pageDict, key);
  }
  return 0;
}

void zpDocRemovePageLinkIDs(ZPDoc* doc) {
  ZPName* key = zpNameFind(kIdKey);
  if (!doc || !key) return;
  const int32_t count = zpDocPageMapCount(doc);
  for (int32_t i = 0; i < count; i++) {
    ZPDict* pageDict = zpDocGetPageDict(doc, i);
    if (pageDict && zpDictFind(pageDict, key)) zpDictRemove(pageDict, key);
  }
  dvkErrorClear();
}

int zpPageChangeLinkPageRefs(ZPDoc* doc, ZPDict* pageDict, int mode) {
  ZPObj* value = ownEntry(pageDict, "Annots");
  if (!value) return 0;
  ZPObj* annots = loaded(doc, value);
  if (!annots) return failed();
  if (annots->kind != ZPOBJ_ARRAY || !annots->payload.array) return 0;
  ZPArray* list = annots->payload.array;
  for (int32_t i = 0; i < list->count; i++) {
    ZPObj* entry = &list->items[i];
    ZPObj* object = loaded(doc, entry);
    if (!object) return failed();
    if (object->kind != ZPOBJ_DICT || !object->payload.dict) continue;
    ZPDict* annot = object->payload.dict;
    if (!zpAnnotIsLinkOrBox(annot)) continue;
    ZPName* kind = zpAnnotGetActionType(annot);
    if (!kind || (strcmp(kind->text, "GoTo") != 0 && strcmp(kind->text, "GoToR") != 0)) continue;
    if (zpAnnotChangeActionPageRefs(doc, annot, mode) == 0 && entry->kind == ZPOBJ_REF)
      zpDocSetObjState(doc, entry->payload.ref, 0);
  }
  return 0;
}

int zpAnnotChangeActionPageRefs(ZPDoc* doc, ZPDict* annot, int mode) {
  ZPObj* dest = ownEntry(annot, "Dest");
  if (!dest) dest = ownEntry(annot, "D");
  if (dest) return changeDestValue(doc, dest, mode);
  if (ZPObj* action = ownEntry(annot, "A")) {
    ZPObj* dict = loaded(doc, action);
    if (!dict) return failed();
    if (dict->kind == ZPOBJ_DICT && dict->payload.dict) return changeActionDictPageRefs(doc, dict->payload.dict, mode);
  }
  DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Destination missing from hyperlink for zpAnnotChangeActionPageRefs"));
  return DVK_ERR_UNEXPECTED_FORMAT;
}

int changeActionDictPageRefs(ZPDoc* doc, ZPDict* action, int mode) {
  ZPObj* kind = loaded(doc, ownEntry(action, "S"));
  if (!kind || kind->kind != ZPOBJ_NAME || !kind->payload.name) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("'S' missing from action dict for changeActionDictPageRefs"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (!nameIs(kind, "GoTo")) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Cannot deal with '%s' action for changeActionDictPageRefs",
           kind->payload.name->text);
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  ZPObj* d = ownEntry(action, "D");
  if (!d || d->kind == ZPOBJ_NULL) return 0;
  return changeDestValue(doc, d, mode);
}

int changeNamedDestPageRefs(ZPDoc* doc, ZPObj* dest, int mode) {
  if (dest && dest->kind == ZPOBJ_STRING && dest->payload.str) {
    const size_t length = std::min<size_t>(dest->payload.str->length, 127);
    ZPArray* array = destArrayOf(doc, zpDocFindNamedDest(doc, dest->payload.str->bytes, length));
    return array ? changeArrayPageRefs(doc, array, mode) : 0;
  }
  if (dest && dest->kind == ZPOBJ_NAME && dest->payload.name) {
    dvkErrorClear();
    ZPDict* catalog = zpDocGetCatalog(doc);
    if (int code = dvkErrorGetCode()) return code;
    ZPDict* dests = catalog ? zpDictProbeDict(catalog, "Dests") : nullptr;
    if (!dests) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s",
             zpGStrTr("Dests dictionary not found in document for zpAnnotChangeActionPageRefs"));
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    ZPArray* array = destArrayOf(doc, zpDictProbe(dests, dest->payload.name->text));
    return array ? changeArrayPageRefs(doc, array, mode) : 0;
  }
  DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Require string for dest not name for zpAnnotChangeActionPageRefs"));
  return 0;
}

int changeArrayPageRefs(ZPDoc* doc, ZPArray* array, int mode) {
  if (!array) return 0;
  if (mode == ZP_LINKIDS_MARK) {
    if (array->count < 1 || array->items[0].kind != ZPOBJ_REF) return 0;
    const uint32_t ref = array->items[0].payload.ref;
    ZPObj* target = zpDocGetObj(doc, ref);
    if (!target || target->kind == ZPOBJ_NULL) return 0;
    if (target->kind != ZPOBJ_DICT || !target->payload.dict) {
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("array element not dict for changeArrayPageRefs"));
      return 0;
    }
    // The page map is the document's pages between saves (a page inserted since the file was read
    // is in it, not yet in the Pages tree).
    if (zpDocGetPageIndexOfRef(doc, ref) < 0) return 0;
    const char* id = getPageLinkID(target->payload.dict);
    if (!id) return failed();
    ZPObj name;
    if (!zpObjSetName(id, &name) || name.kind != ZPOBJ_NAME) return failed();
    array->items[0] = name;
    return 0;
  }
  if (array->count < 1 || array->items[0].kind != ZPOBJ_NAME || !array->items[0].payload.name) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "page number not ZPName for changeArrayPageRefs");
    return DVK_ERR_TYPE_CHECK;
  }
  const uint32_t page = findPageForLinkID(doc, array->items[0].payload.name);
  ZPObj value{};
  if (page) zpObjSetRef(page, &value);
  array->items[0] = value;
  return 0;
}

uint32_t findPageForLinkID(ZPDoc* doc, const ZPName* name) {
  const int32_t count = zpDocPageMapCount(doc);
  for (int32_t i = 0; i < count; i++) {
    ZPDict* pageDict = zpDocGetPageDict(doc, i);
    ZPObj* id = ownEntry(pageDict, kIdKey);
    if (id && id->kind == ZPOBJ_NAME && id->payload.name == name) return zpDocGetPageRef(doc, i);
  }
  DVKERR(DVK_ERR_DOES_NOT_EXIST, "Unable to find page ref for link ID %s", name ? name->text : "");
  return 0;
}

const char* getPageLinkID(ZPDict* pageDict) {
  if (!pageDict) return nullptr;
  ZPObj* id = ownEntry(pageDict, kIdKey);
  if (id && id->kind == ZPOBJ_NAME && id->payload.name) return id->payload.name->text;
  char text[sizeof kIdPrefix + kIdLetters] = {};
  memcpy(text, kIdPrefix, sizeof kIdPrefix - 1);
  if (dvkRandomName(text + sizeof kIdPrefix - 1, kIdLetters + 1) != 0) return nullptr;
  ZPObj name;
  if (!zpObjSetName(text, &name) || name.kind != ZPOBJ_NAME) return nullptr;
  if (zpDictPut(pageDict, zpNameIntern(kIdKey), &name) != 0) return nullptr;
  return name.payload.name->text;
}

bool isPageLinkMarkDest(ZPDict* action) {
  ZPObj* d = ownEntry(action, "D");
  if (d && d->kind == ZPOBJ_REF) {
    d = zpDocGetObj(zpDictGetDoc(action), d->payload.ref);
    if (!d) dvkErrorClear();
  }
  if (!d || d->kind != ZPOBJ_ARRAY || !d->payload.array || d->payload.array->count < 1) return false;
  const ZPObj* first = &d->payload.array->items[0];
  return first->kind == ZPOBJ_NAME && first->payload.name && strncmp(first->payload.name->text, "DVK", 3) == 0;
}
