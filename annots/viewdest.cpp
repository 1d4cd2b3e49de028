#include "annots/viewdest.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "content/zpgstate.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdocdest.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"

namespace {

// Names, actions and page dictionaries may lead from one destination to another; a file whose
// destinations lead round in a circle stops here.
constexpr int kMaxHops = 16;
// Parent levels of the page tree searched for an inherited box.
constexpr int kMaxTreeLevels = 64;
// Bytes of a destination name that messages show.
constexpr size_t kNameShown = 127;

int arrayForm(ZPDoc* doc, ZPArray* array, ZPViewDest* dest, int hops);
int namedForm(ZPDoc* doc, const ZPObj* value, ZPViewDest* dest, int hops);
int actionForm(ZPDoc* doc, ZPDict* action, ZPViewDest* dest, int hops);

int tooManyHops() {
  DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Destinations lead to one another in a loop");
  return DVK_ERR_UNEXPECTED_FORMAT;
}

// The value under key with a reference loaded; *out NULL when the key is absent or null. 0, or
// the error of a reference that does not load.
int entryValue(ZPDict* dict, const char* key, ZPObj** out) {
  *out = nullptr;
  ZPName* name = zpNameFind(key);
  ZPDictEntry* entry = name && dict ? zpDictFind(dict, name) : nullptr;
  if (!entry) return 0;
  ZPObj* value = &entry->value;
  if (value->kind == ZPOBJ_REF) {
    value = zpDocGetObj(dict->doc, value->payload.ref);
    if (!value) {
      int code = dvkErrorGetCode();
      if (code) return code;
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Destination invalid");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
  }
  if (value->kind != ZPOBJ_NULL) *out = value;
  return 0;
}

// The first of CropBox and MediaBox that the page or one of its ancestors holds as a rectangle.
bool pageBox(ZPDict* page, ZPRect* out) {
  for (const char* key : {"CropBox", "MediaBox"}) {
    std::unordered_set<const ZPDict*> seen;
    ZPDict* node = page;
    for (int level = 0; node && level < kMaxTreeLevels && seen.insert(node).second; level++) {
      if (ZPObj* box = zpDictProbe(node, key)) {
        if (box->kind == ZPOBJ_ARRAY && zpRectFromArray(out, box->payload.array) == 0) return true;
        dvkErrorClear();  // a malformed box counts as none
        break;
      }
      node = zpDictProbeDict(node, "Parent");
    }
  }
  return false;
}

const char* nameText(ZPArray* array, int32_t index) {
  if (index >= zpArrayGetCount(array)) return nullptr;
  ZPObj* item = zpArrayGet(array, index);
  return item && item->kind == ZPOBJ_NAME ? zpNameGetStr(item->payload.name) : nullptr;
}

int arrayForm(ZPDoc* doc, ZPArray* array, ZPViewDest* dest, int hops) {
  if (!doc || !array || !dest) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Destination invalid");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (hops > kMaxHops) return tooManyHops();
  ZPObj* target = zpArrayGetCount(array) > 0 ? zpArrayGet(array, 0) : nullptr;
  if (target && target->kind == ZPOBJ_NULL) target = nullptr;
  if (target && target->kind != ZPOBJ_DICT) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "Unexpected destination format");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  ZPDict* page = target ? target->payload.dict : nullptr;
  if (page) {
    ZPObj* action = nullptr;
    if (int rc = entryValue(page, "A", &action)) return rc;
    if (action && action->kind == ZPOBJ_DICT) return actionForm(doc, action->payload.dict, dest, hops + 1);
  }

  ZPRect view{-1, -1, -1, -1};
  if (page && !pageBox(page, &view)) view = ZPRect{-1, -1, -1, -1};
  dest->zoom = 0;
  const char* fit = nameText(array, 1);
  if (fit && strcmp(fit, "XYZ") == 0) {
    dest->fitKind = ZPVIEW_XYZ;
    zpArrayReadNumber(array, 2, &view.left);
    zpArrayReadNumber(array, 3, &view.top);
    zpArrayReadNumber(array, 4, &dest->zoom);
    if (view.left == -32768) view.left = -1;
    if (view.top == -32768) view.top = -1;
  } else if (fit && strcmp(fit, "FitR") == 0) {
    dest->fitKind = ZPVIEW_FITR;
    zpArrayReadNumber(array, 2, &view.left);
    zpArrayReadNumber(array, 3, &view.bottom);
    zpArrayReadNumber(array, 4, &view.right);
    zpArrayReadNumber(array, 5, &view.top);
  } else if (fit && (strcmp(fit, "FitBH") == 0 || strcmp(fit, "FitH") == 0)) {
    // The top the destination names is where the reader wants to land on the page.
    dest->fitKind = strcmp(fit, "FitBH") == 0 ? ZPVIEW_FITBH : ZPVIEW_FITH;
    zpArrayReadNumber(array, 2, &view.top);
  } else {
    dest->fitKind = ZPVIEW_FIT;
  }
  dest->rect = view;

  dest->pageObj = target;
  dest->page = 0;
  if (page) {
    uint32_t id = zpDictGetID(page);
    int32_t index = id ? zpDocGetPageIndexOfRef(doc, id) : zpDocGetPageIndexOfDict(doc, page);
    if (index < 0 || index >= ZPVIEW_PAGE_NOT_IN_MAP) {
      dvkErrorClear();  // the index look-up's "does not exist": the record says it
      index = ZPVIEW_PAGE_NOT_IN_MAP;
    }
    dest->page = index;
  }
  return 0;
}

// A Dests entry or name-tree value: an array, or a dictionary holding D.
int namedValue(ZPDoc* doc, ZPObj* value, ZPViewDest* dest, int hops, const char* missingD) {
  if (value && value->kind == ZPOBJ_DICT) {
    ZPObj* d = nullptr;
    if (int rc = entryValue(value->payload.dict, "D", &d)) return rc;
    if (!d) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", missingD);
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    value = d;
  }
  if (!value || value->kind != ZPOBJ_ARRAY) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Destination invalid");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  return arrayForm(doc, value->payload.array, dest, hops + 1);
}

int namedForm(ZPDoc* doc, const ZPObj* value, ZPViewDest* dest, int hops) {
  if (hops > kMaxHops) return tooManyHops();
  if (!doc || !dest) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Destination invalid");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (value && value->kind == ZPOBJ_STRING && value->payload.str) {
    const ZPString* s = value->payload.str;
    // The whole name is looked up: a long name cut short would find nothing.
    std::string shown(s->bytes, std::min<size_t>(s->length, kNameShown));
    ZPObj* found = zpDocFindNamedDest(doc, s->bytes, s->length);
    if (!found) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Name not found in dests tree - '%s'", shown.c_str());
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    return namedValue(doc, found, dest, hops, "'D' missing from dests dict entry");
  }
  if (value && value->kind == ZPOBJ_NAME) {
    const char* name = zpNameGetStr(value->payload.name);
    ZPDict* catalog = zpDocGetCatalog(doc);
    ZPName* key = zpNameFind("Dests");
    if (!catalog || !key || !zpDictFind(catalog, key)) {
      // The object layer's missing-key error, as every reader of a missing entry gets it.
      if (catalog)
        zpDictGet(catalog, "Dests", ZPOBJ_DICT);
      else
        DVKERR(DVK_ERR_MISSING_KEY, "/%s Missing from dictionary", "Dests");
      return DVK_ERR_MISSING_KEY;
    }
    ZPObj* dests = nullptr;
    if (int rc = entryValue(catalog, "Dests", &dests)) return rc;
    if (!dests || dests->kind != ZPOBJ_DICT) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Dests dictionary not found in document");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    ZPObj* found = zpDictProbe(dests->payload.dict, name);
    if (!found || found->kind == ZPOBJ_NULL) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Name not found in dests dictionary - '%s'", name);
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    return namedValue(doc, found, dest, hops, "'D' missing from dests dict entry");
  }
  // Neither a name nor a string: no destination, and the caller must hear it.
  DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "Require string for dest not name");
  return DVK_ERR_UNEXPECTED_FORMAT;
}

int actionForm(ZPDoc* doc, ZPDict* action, ZPViewDest* dest, int hops) {
  if (hops > kMaxHops) return tooManyHops();
  ZPObj* s = nullptr;
  if (int rc = entryValue(action, "S", &s)) return rc;
  if (!s) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "'S' missing from action dict");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  const char* kind = s->kind == ZPOBJ_NAME ? zpNameGetStr(s->payload.name) : "";
  if (strcmp(kind, "GoTo") != 0) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Cannot deal with '%s' action", kind);
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  ZPObj* d = nullptr;
  if (int rc = entryValue(action, "D", &d)) return rc;
  if (!d) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "'D' missing from action dict");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (d->kind == ZPOBJ_ARRAY) return arrayForm(doc, d->payload.array, dest, hops + 1);
  return namedForm(doc, d, dest, hops + 1);
}

}  // namespace

void zpArrayReadNumber(ZPArray* array, int32_t index, float* out) {
  if (!array || !out || index < 0 || index >= zpArrayGetCount(array)) return;
  float value = 0;
  if (zpObjGetFiniteNumber(zpArrayGet(array, index), &value)) *out = value;
}

int zpDocGetArrayViewDest(ZPDoc* doc, ZPArray* array, ZPViewDest* dest) { return arrayForm(doc, array, dest, 0); }

int zpDocGetNamedViewDest(ZPDoc* doc, const ZPObj* nameOrString, ZPViewDest* dest) {
  return namedForm(doc, nameOrString, dest, 0);
}

int zpDocGetActionViewDest(ZPDoc* doc, ZPDict* actionDict, ZPViewDest* dest) {
  if (!doc || !actionDict || !dest) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Destination invalid");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  return actionForm(doc, actionDict, dest, 0);
}

int zpDocGetViewDest(ZPDoc* doc, ZPDict* dict, ZPViewDest* dest) {
  if (!doc || !dict || !dest) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Destination invalid");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPObj* target = nullptr;
  if (int rc = entryValue(dict, "Dest", &target)) return rc;
  if (!target) {
    if (int rc = entryValue(dict, "D", &target)) return rc;
  }
  if (target) {
    dest->destKind = 2;
    if (target->kind == ZPOBJ_ARRAY) return arrayForm(doc, target->payload.array, dest, 0);
    return namedForm(doc, target, dest, 0);
  }
  ZPObj* action = nullptr;
  if (int rc = entryValue(dict, "A", &action)) return rc;
  if (action && action->kind == ZPOBJ_DICT) {
    dest->destKind = 2;
    return actionForm(doc, action->payload.dict, dest, 0);
  }
  DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "Destination missing from bookmark or hyperlink");
  return DVK_ERR_UNEXPECTED_FORMAT;
}

int zpAnnotGetViewDest(ZPDoc* doc, ZPDict* annotDict, ZPViewDest* dest) {
  if (!dest) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Destination invalid");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  *dest = ZPViewDest{};
  dest->rect.top = -1;
  dest->rect.left = -1;
  ZPObj* subtype = nullptr;
  if (int rc = entryValue(annotDict, "Subtype", &subtype)) return rc;
  if (!subtype) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "Subtype missing from annot dict");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  return zpDocGetViewDest(doc, annotDict, dest);
}
