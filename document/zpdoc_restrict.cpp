// User restrictions and the template mark.
#include "document/zpdoc_restrict.h"

#include <cstring>

#include "document/zpdocapi.h"
#include "document/zpprivdict.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"

namespace {

// Looks the key up by its interned name and follows one level of reference through the
// dictionary's own document, so callers can test the kind of the value however it was stored. A
// null dictionary or key gives null, which lets the readers below pass on the result of
// existingRestrictions unchecked.
ZPObj* entryValue(ZPDict* dict, const char* key) {
  ZPDictEntry* entry = dict && key ? zpDictFind(dict, zpNameIntern(key)) : nullptr;
  if (!entry) return nullptr;
  if (entry->value.kind == ZPOBJ_REF) return zpDocGetObj(dict->doc, entry->value.payload.ref);
  return &entry->value;
}

// The restrictions as the file has them, for reading: a document without them gets no private
// dictionary from a question (a save-final write must not find one made while it ran).
ZPDict* existingRestrictions(ZPDoc* doc) {
  if (!doc || !zpDocHasPrivateDict(doc)) return nullptr;
  ZPObj* value = entryValue(zpDocGetPrivateDict(doc), "UserRestrictions");
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

}  // namespace

ZPDict* zpDocGetUserRestrictions(ZPDoc* doc) {
  ZPDict* priv = zpDocGetPrivateDict(doc);
  if (!priv) return nullptr;
  ZPObj* value = entryValue(priv, "UserRestrictions");
  // An entry of any other kind counts as missing: the code goes on to make a new dictionary and
  // puts its reference under the same key.
  if (value && value->kind == ZPOBJ_DICT) return value->payload.dict;
  ZPDict* dict = zpDictCreateIndirect(doc);
  if (!dict) return nullptr;
  if (zpDictPutRef(priv, "UserRestrictions", dict->id) != 0) return nullptr;
  return dict;
}

int zpDocGetUserRestriction(ZPDoc* doc, const char* name) {
  if (!doc || !name) return 0;
  ZPObj* value = entryValue(existingRestrictions(doc), name);
  return value && value->kind == ZPOBJ_BOOL && value->payload.i ? 1 : 0;
}

int zpDocSetUserRestriction(ZPDoc* doc, const char* name, int value) {
  if (!doc || !name) return 0;
  ZPDict* dict = zpDocGetUserRestrictions(doc);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj* current = entryValue(dict, name);
  int on = value ? 1 : 0;
  // Both sides are reduced to 0 or 1, so value 5 over a stored true changes nothing and leaves the
  // document unmodified. An absent entry is not the same as false: setting 0 on a new name still
  // writes an entry.
  if (current && current->kind == ZPOBJ_BOOL && (current->payload.i ? 1 : 0) == on) return 0;
  int rc = zpDictPutBool(dict, name, on);
  if (!rc) zpDocSetModified(doc);
  return rc;
}

int zpDocIsTemplate(ZPDoc* doc) {
  if (!doc) return 0;
  ZPObj* value = entryValue(existingRestrictions(doc), "Template");
  return value && value->kind == ZPOBJ_BOOL ? 1 : 0;
}

void zpDocClearTemplate(ZPDoc* doc) {
  if (!doc) return;
  if (ZPDict* dict = existingRestrictions(doc)) zpDictRemove(dict, zpNameIntern("Template"));
}

int zpDocHasUserRestrictions(ZPDoc* doc) {
  if (!doc) return 0;
  ZPDict* dict = existingRestrictions(doc);
  for (ZPDictEntry* e = dict ? zpDictFirstEntry(dict) : nullptr; e; e = zpDictNextEntry(e)) {
    // The template mark shares this dictionary but restricts nothing, so a dictionary holding just
    // a true "Template" gives 0.
    if (strcmp(e->key, "Template") == 0) continue;
    ZPObj* value = e->value.kind == ZPOBJ_REF ? zpDocGetObj(doc, e->value.payload.ref) : &e->value;
    if (value && value->kind == ZPOBJ_BOOL && value->payload.i) return 1;
  }
  return 0;
}
