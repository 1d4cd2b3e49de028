// Carrying the interactive form with copied pages.
#include "document/zpdocform.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"

namespace {

// Field trees deeper than this are damaged or hostile; the walks stop there.
constexpr int kMaxFieldDepth = 64;

bool nameIs(const ZPObj* value, const char* text) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name && strcmp(value->payload.name->text, text) == 0;
}

ZPDict* dictOf(ZPDoc* doc, uint32_t ref) {
  ZPObj* value = ref ? zpDocGetObj(doc, ref) : nullptr;
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

ZPArray* arrayEntry(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

bool isWidget(ZPDict* dict) { return nameIs(zpDictProbe(dict, "Subtype"), "Widget"); }

// A node of a field tree: fields carry no Type, or Annot where field and widget are one. A Parent
// that leads elsewhere (a page-tree node in damaged files) is not followed.
bool isFieldNode(ZPDict* dict) {
  ZPObj* type = zpDictProbe(dict, "Type");
  return !type || nameIs(type, "Annot");
}

std::unordered_set<uint32_t> refsOf(ZPArray* array) {
  std::unordered_set<uint32_t> refs;
  for (int32_t i = 0; array && i < array->count; i++)
    if (array->items[i].kind == ZPOBJ_REF) refs.insert(array->items[i].payload.ref);
  return refs;
}

// The widgets of the pages, as references (widgets written directly into Annots cannot be kids
// of a field).
void collectWidgets(ZPDoc* doc, ZPDict* page, std::vector<uint32_t>* out) {
  ZPArray* annots = arrayEntry(page, "Annots");
  for (int32_t i = 0; annots && i < annots->count; i++) {
    const ZPObj& item = annots->items[i];
    if (item.kind != ZPOBJ_REF) continue;
    ZPDict* annot = dictOf(doc, item.payload.ref);
    if (annot && isWidget(annot)) out->push_back(item.payload.ref);
  }
}

// The kids of the field nodes met, as sets: a field may have thousands of widgets.
using KidSets = std::unordered_map<uint32_t, std::unordered_set<uint32_t>>;

// The top-level field of a widget (0 when the widget is no field's), making sure that every node
// on the way is among its parent's kids: a page copied again into the same target reuses the
// widget copied first, which an earlier carry may have taken out of its field.
uint32_t topField(ZPDoc* doc, uint32_t widget, KidSets* kidSets, int* rc) {
  uint32_t ref = widget;
  ZPDict* node = dictOf(doc, ref);
  std::unordered_set<uint32_t> seen{ref};
  ZPName* parentKey = zpNameIntern("Parent");
  for (int depth = 0; depth < kMaxFieldDepth; depth++) {
    ZPDictEntry* parentEntry = node ? zpDictFind(node, parentKey) : nullptr;
    ZPObj* parentValue = parentEntry ? &parentEntry->value : nullptr;
    if (!parentValue || parentValue->kind != ZPOBJ_REF || seen.count(parentValue->payload.ref)) break;
    uint32_t parentRef = parentValue->payload.ref;
    ZPDict* parent = dictOf(doc, parentRef);
    if (!parent || !isFieldNode(parent)) break;
    if (ZPArray* kids = arrayEntry(parent, "Kids")) {
      auto [known, added] = kidSets->try_emplace(parentRef);
      if (added) known->second = refsOf(kids);
      if (known->second.insert(ref).second) {
        ZPObj link;
        if (int code = zpArrayAppend(kids, zpObjSetRef(ref, &link))) *rc = code;
      }
    }
    seen.insert(parentRef);
    ref = parentRef;
    node = parent;
  }
  if (ref != widget) return ref;
  // A widget without a parent is a field only when it says so.
  return node && (zpDictProbe(node, "FT") || zpDictProbe(node, "T")) ? ref : 0;
}

// Takes out of the field tree under ref the widgets that lie on no page of the document (onPage),
// and the fields left without kids. Whether anything is left under ref.
bool pruneField(ZPDoc* doc, uint32_t ref, const std::unordered_set<uint32_t>& onPage,
                std::unordered_set<uint32_t>* seen, int depth) {
  ZPDict* node = dictOf(doc, ref);
  if (!node || depth > kMaxFieldDepth || !seen->insert(ref).second) return true;  // left as it is
  ZPArray* kids = arrayEntry(node, "Kids");
  if (!kids) return !isWidget(node) || onPage.count(ref) > 0;
  for (int32_t i = kids->count - 1; i >= 0; i--) {
    const ZPObj& kid = kids->items[i];
    if (kid.kind == ZPOBJ_REF && !pruneField(doc, kid.payload.ref, onPage, seen, depth + 1)) zpArrayDelete(kids, i);
  }
  return kids->count > 0;
}

// The value copied from source into target; false when the copy failed.
bool copyValue(ZPDoc* target, ZPDoc* source, const ZPObj* value, ZPObj* out) {
  zpObjCopyToDoc(target, source, value, out, 0);
  return out->kind != ZPOBJ_NULL;
}

// Adds source's default resources to target's form: every category and every name target's
// does not have yet (a name it has keeps target's resource, which its own fields use).
int mergeResources(ZPDoc* target, ZPDoc* source, ZPDict* form, ZPObj* sourceResources) {
  ZPName* drKey = zpNameIntern("DR");
  ZPDictEntry* own = zpDictFind(form, drKey);
  ZPDict* resources = own ? zpDocGetDict(target, &own->value) : nullptr;
  if (!resources) {
    ZPObj copy;
    return copyValue(target, source, sourceResources, &copy) ? zpDictPut(form, drKey, &copy) : 0;
  }
  ZPDict* from = zpDocGetDict(source, sourceResources);
  for (ZPDictEntry* category = zpDictFirstEntry(from); category; category = zpDictNextEntry(category)) {
    ZPName* key = zpNameIntern(category->key);
    ZPDictEntry* mine = zpDictFind(resources, key);
    if (!mine) {
      ZPObj copy;
      if (copyValue(target, source, &category->value, &copy))
        if (int rc = zpDictPut(resources, key, &copy)) return rc;
      continue;
    }
    ZPDict* named = zpDocGetDict(target, &mine->value);
    ZPDict* theirs = zpDocGetDict(source, &category->value);
    if (!named || !theirs) continue;
    for (ZPDictEntry* e = zpDictFirstEntry(theirs); e; e = zpDictNextEntry(e)) {
      ZPName* name = zpNameIntern(e->key);
      if (zpDictFind(named, name)) continue;
      ZPObj copy;
      if (copyValue(target, source, &e->value, &copy))
        if (int rc = zpDictPut(named, name, &copy)) return rc;
    }
  }
  return 0;
}

// Target's form, made (an indirect dictionary named by the catalog) when it has none.
ZPDict* targetForm(ZPDoc* target, int* rc) {
  ZPDict* form = zpDictProbeDict(target->catalog, "AcroForm");
  if (form) return form;
  form = zpDictCreateIndirect(target);
  if (!form) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  ZPObj link;
  *rc = zpDictPut(target->catalog, zpNameIntern("AcroForm"), zpObjSetRef(zpDictGetID(form), &link));
  if (*rc) return nullptr;
  return form;
}

ZPArray* targetFields(ZPDoc* target, ZPDict* form, int* rc) {
  if (ZPArray* fields = arrayEntry(form, "Fields")) return fields;
  ZPArray* fields = zpArrayCreate(target, 0);
  if (!fields) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  if ((*rc = zpDictPutArray(form, "Fields", fields))) return nullptr;
  return arrayEntry(form, "Fields");
}

}  // namespace

int zpDocCarryForm(ZPDoc* target, ZPDoc* source, const uint32_t* pageRefs, int32_t count) {
  if (!target || !source || !pageRefs || count <= 0 || !target->catalog) return 0;
  // Widgets that are fields join the target's form even when their source had no form of its own:
  // else they would be widgets that no field of the target's form lists.
  ZPDict* sourceForm = zpDictProbeDict(source->catalog, "AcroForm");
  dvkErrorClear();
  int rc = 0;
  std::vector<uint32_t> widgets;
  for (int32_t i = 0; i < count; i++)
    if (ZPDict* page = dictOf(target, pageRefs[i])) collectWidgets(target, page, &widgets);
  std::vector<uint32_t> tops;
  std::unordered_set<uint32_t> found;
  KidSets kidSets;
  for (uint32_t widget : widgets) {
    uint32_t top = topField(target, widget, &kidSets, &rc);
    if (rc) return rc;
    if (top && found.insert(top).second) tops.push_back(top);
  }
  dvkErrorClear();
  if (tops.empty()) return 0;

  // The kids of a copied field include the widgets of pages left behind (their copies lie on no
  // page): they go.
  std::unordered_set<uint32_t> onPage;
  {
    std::vector<uint32_t> all;
    for (int32_t i = 0; i < target->pageCount; i++)
      if (ZPDict* page = zpDocGetPageDict(target, i)) collectWidgets(target, page, &all);
    onPage.insert(all.begin(), all.end());
    onPage.insert(widgets.begin(), widgets.end());
  }
  for (uint32_t top : tops) {
    std::unordered_set<uint32_t> seen;
    pruneField(target, top, onPage, &seen, 0);
  }
  dvkErrorClear();

  // Neither file had a form: the result has none either.
  if (!sourceForm && !zpDictProbeDict(target->catalog, "AcroForm")) {
    dvkErrorClear();
    return 0;
  }
  ZPDict* form = targetForm(target, &rc);
  ZPArray* fields = form ? targetFields(target, form, &rc) : nullptr;
  if (!fields) return rc ? rc : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::unordered_set<uint32_t> listed = refsOf(fields);
  for (uint32_t top : tops) {
    if (!listed.insert(top).second) continue;
    ZPObj link;
    if ((rc = zpArrayAppend(fields, zpObjSetRef(top, &link)))) return rc;
  }

  if (!sourceForm) return 0;
  if (ZPDictEntry* resources = zpDictFind(sourceForm, zpNameIntern("DR")))
    if ((rc = mergeResources(target, source, form, &resources->value))) return rc;
  // The default appearance and alignment are inherited: a form without them takes source's; a
  // form with others of its own leaves them to its fields, and the carried fields take source's on
  // their top-level nodes (their kids inherit them) unless they have their own.
  for (const char* key : {"DA", "Q"}) {
    ZPName* name = zpNameIntern(key);
    ZPDictEntry* theirs = zpDictFind(sourceForm, name);
    ZPObj* mine = zpDictProbe(form, key);
    if (!theirs || (mine && zpObjEqual(mine, zpDictProbe(sourceForm, key)))) continue;
    ZPObj copy;
    if (!mine) {
      if (copyValue(target, source, &theirs->value, &copy) && (rc = zpDictPut(form, name, &copy))) return rc;
      continue;
    }
    for (uint32_t top : tops) {
      ZPDict* field = dictOf(target, top);
      if (field && !zpDictFind(field, name) && copyValue(target, source, &theirs->value, &copy) &&
          (rc = zpDictPut(field, name, &copy)))
        return rc;
    }
  }
  // Fields without appearances of their own need the reader to make them, whichever form they
  // came from.
  ZPObj* needs = zpDictProbe(sourceForm, "NeedAppearances");
  if (needs && needs->kind == ZPOBJ_BOOL && (needs->payload.i || !zpDictProbe(form, "NeedAppearances")))
    rc = zpDictPutBool(form, "NeedAppearances", needs->payload.i != 0);
  dvkErrorClear();
  return rc;
}
