// Removing widgets and fields from the interactive form's field tree.
#include "annots/zpacroform_remove.h"

#include <unordered_set>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zppageannots.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"

namespace {

ZPArray* ownArray(ZPDict* dict, const char* key) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  if (!v) dvkErrorClear();
  return v && v->kind == ZPOBJ_ARRAY ? v->payload.array : nullptr;
}

// What a page deletion walks with: the page, the dictionaries its Annots lists (a widget without P
// is the page's when listed there), the nodes seen (a tree that shares or loops is walked once)
// and the budget of nodes a hostile tree may cost.
struct PageWalk {
  ZPDict* page;
  uint32_t pageId;
  std::unordered_set<ZPDict*> annots;
  std::unordered_set<ZPDict*> seen;
  std::unordered_set<ZPDict*> gone;  // deleted from an array: deleted wherever else it is listed
  int64_t budget = ZPFIELD_MAX_NODES;
};

bool onPage(PageWalk& walk, ZPDict* dict) {
  ZPName* key = zpNameFind("P");
  ZPDictEntry* p = key ? zpDictFind(dict, key) : nullptr;
  if (p) return p->value.kind == ZPOBJ_REF && walk.pageId && p->value.payload.ref == walk.pageId;
  return walk.annots.count(dict) != 0;
}

// Deletes the page's widgets from array, items from the last; whether one of them went. A field
// whose Kids lost their last widget here goes too (nothing of it is left on any page), whether or
// not it carries P itself: its kids carry their own.
bool deletePageWidgets(PageWalk& walk, ZPArray* array, int depth) {
  bool removed = false;
  for (int32_t i = zpArrayGetCount(array) - 1; i >= 0 && walk.budget > 0; i--, walk.budget--) {
    if (i >= zpArrayGetCount(array)) continue;
    ZPObj* item = zpArrayGet(array, i);
    if (!item || item->kind != ZPOBJ_DICT) {
      dvkErrorClear();
      if (zpArrayDelete(array, i)) dvkErrorClear();
      continue;
    }
    ZPDict* dict = item->payload.dict;
    if (!walk.seen.insert(dict).second) {
      if (walk.gone.count(dict) && zpArrayDelete(array, i)) dvkErrorClear();
      continue;
    }
    const bool here = onPage(walk, dict);
    ZPArray* kids = depth + 1 < ZPFIELD_MAX_DEPTH ? ownArray(dict, "Kids") : nullptr;
    if (kids) {
      const bool had = zpArrayGetCount(kids) > 0;
      const bool lost = deletePageWidgets(walk, kids, depth + 1);
      dvkErrorClear();
      if (zpArrayGetCount(kids) == 0 && ((had && lost) || here)) {
        if (zpArrayDelete(array, i)) dvkErrorClear();
        walk.gone.insert(dict);
        removed = true;
      } else if (here) {
        // The field stays for its kids on other pages; its own P would name a page that is gone.
        zpDictRemove(dict, zpNameFind("P"));
      }
      continue;
    }
    if (here) {
      if (zpArrayDelete(array, i)) dvkErrorClear();
      walk.gone.insert(dict);
      removed = true;
    }
  }
  return removed;
}

// The search of zpFieldsDeleteWidget, cycles and depth bounded. *parent is set to the dictionary
// whose Kids held the widget (NULL for the Fields array itself).
int deleteWidget(ZPDoc* doc, ZPArray* array, ZPDict* widget, ZPDict* owner, ZPDict** parent,
                 std::unordered_set<ZPDict*>& seen, int depth) {
  for (int32_t i = zpArrayGetCount(array) - 1; i >= 0; i--) {
    if (seen.size() > size_t(ZPFIELD_MAX_NODES)) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "the field tree is too large to search");
      return DVK_ERR_LIMIT_CHECK;
    }
    const ZPObj raw = array->items[i];
    ZPObj* item = zpArrayGet(array, i);
    if (!item) {
      dvkErrorClear();
      continue;
    }
    if (item->kind != ZPOBJ_DICT) continue;
    ZPDict* dict = item->payload.dict;
    if (dict == widget) {
      if (raw.kind == ZPOBJ_REF) {
        if (int rc = zpXRefDeleteObj(doc, raw.payload.ref)) return rc;
        zpDocFreeObj(doc, raw.payload.ref);
      }
      if (int rc = zpArrayDelete(array, i)) return rc;
      if (parent) *parent = owner;
      return ZPFIELD_WIDGET_DELETED;
    }
    if (!seen.insert(dict).second || depth + 1 >= ZPFIELD_MAX_DEPTH) continue;
    if (ZPArray* kids = ownArray(dict, "Kids")) {
      int rc = deleteWidget(doc, kids, widget, dict, parent, seen, depth + 1);
      if (rc) return rc;
    }
  }
  return 0;
}

// Takes the widget out of the page dictionary's Annots (every listing of it).
void removeFromAnnots(ZPDict* pageDict, const ZPDict* widget, uint32_t id) {
  ZPArray* annots = ownArray(pageDict, "Annots");
  for (int32_t i = annots ? zpArrayGetCount(annots) - 1 : -1; i >= 0; i--) {
    const ZPObj& raw = annots->items[i];
    const bool match = raw.kind == ZPOBJ_REF ? id && raw.payload.ref == id
                                             : raw.kind == ZPOBJ_DICT && raw.payload.dict == widget;
    if (match && zpArrayDelete(annots, i)) dvkErrorClear();
  }
}

}  // namespace

int zpDocDeleteWidgetsForPageDict(ZPDoc* doc, ZPDict* pageDict) {
  if (!doc || !pageDict) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "Doc or Page missing for zpDocDeleteWidgetsForPage");
    return DVK_ERR_MISSING_ARGS;
  }
  ZPDict* catalog = zpDocGetCatalog(doc);
  ZPName* key = zpNameIntern("AcroForm");
  if (!catalog || !zpDictFind(catalog, key)) return 0;
  if (ZPArray* fields = zpDocGetFieldsArray(doc)) {
    PageWalk walk;
    walk.page = pageDict;
    walk.pageId = zpDictGetID(pageDict);
    if (ZPArray* annots = ownArray(pageDict, "Annots")) {
      for (int32_t i = 0, n = zpArrayGetCount(annots); i < n && i < ZPFIELD_MAX_NODES; i++) {
        ZPObj* a = zpArrayGet(annots, i);
        if (a && a->kind == ZPOBJ_DICT) walk.annots.insert(a->payload.dict);
        else if (!a) dvkErrorClear();
      }
    }
    if (deletePageWidgets(walk, fields, 0)) zpDocSetModified(doc);
    dvkErrorClear();
    if (zpArrayGetCount(fields) > 0) return 0;
  }
  dvkErrorClear();
  zpDictRemove(catalog, key);
  zpDocSetModified(doc);
  return 0;
}

int zpDocDeleteWidgetsForPage(ZPDoc* doc, ZPPage* page) {
  return zpDocDeleteWidgetsForPageDict(doc, page ? page->dict : nullptr);
}

int zpFieldsDeletePageWidgets(ZPPage* page, ZPArray* array) {
  if (!page || !page->dict || !array) return 0;
  PageWalk walk;
  walk.page = page->dict;
  walk.pageId = zpDictGetID(page->dict);
  deletePageWidgets(walk, array, 0);
  dvkErrorClear();
  return 0;
}

int zpFieldsDeleteWidget(ZPDoc* doc, ZPArray* array, ZPDict* widget) {
  if (!doc || !array || !widget) return 0;
  std::unordered_set<ZPDict*> seen;
  return deleteWidget(doc, array, widget, nullptr, nullptr, seen, 0);
}

int zpDocDeleteField(ZPDoc* doc, ZPAcroForm* record) {
  ZPDict* widget = record ? record->widget : nullptr;
  if (!doc || !widget) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "Doc or field missing for zpDocDeleteField");
    return DVK_ERR_MISSING_ARGS;
  }
  ZPDict* acroForm = zpDocGetAcroForm(doc);
  ZPArray* fields = acroForm ? ownArray(acroForm, "Fields") : nullptr;
  if (!fields) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "the document's form has no field tree");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  std::unordered_set<ZPDict*> seen;
  ZPDict* parent = nullptr;
  int rc = deleteWidget(doc, fields, widget, nullptr, &parent, seen, 0);
  if (rc == 0) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "the form's field tree does not hold the field's widget");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  if (rc != ZPFIELD_WIDGET_DELETED) return rc;
  zpDocSetModified(doc);
  // A field left without kids has no widget on any page: it goes too, and so up the tree.
  for (int depth = 0; parent && depth < ZPFIELD_MAX_DEPTH; depth++) {
    ZPArray* kids = ownArray(parent, "Kids");
    if (kids && zpArrayGetCount(kids) > 0) break;
    ZPDict* gone = parent;
    parent = nullptr;
    seen.clear();
    rc = deleteWidget(doc, fields, gone, nullptr, &parent, seen, 0);
    if (rc != ZPFIELD_WIDGET_DELETED) {
      if (rc) return rc;
      break;
    }
  }
  return 0;
}

int zpPageDeleteField(ZPPage* page, ZPAcroForm* record, int free) {
  if (!page || !record) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "Page or field missing for zpPageDeleteField");
    return DVK_ERR_MISSING_ARGS;
  }
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPAcroForm** link = &part->fields;
  while (*link && *link != record) link = &(*link)->next;
  if (!*link) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "the field is not one of the page's");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  // The widget's object is freed with its place in the tree; Annots is matched by its id and
  // address alone.
  const ZPDict* widget = record->widget;
  const uint32_t id = zpDictGetID(record->widget);
  if (int rc = zpDocDeleteField(page->doc, record)) return rc;
  removeFromAnnots(page->dict, widget, id);
  *link = record->next;
  record->next = nullptr;
  if (free == 1) zpAcroFormFree(page, record);
  return 0;
}

int zpAnnotIsAcroFormWidget(ZPDict* annot) {
  ZPObj* v = annot ? zpDictProbe(annot, "AcroFormWidget") : nullptr;
  if (!v) dvkErrorClear();
  return v && v->kind == ZPOBJ_BOOL ? 1 : 0;
}

int zpPageRemoveFormWidgets(ZPDoc* doc, ZPPage* page, ZPWidgetCollector* collector) {
  if (!page || !page->dict || !collector) return 0;
  if (!doc) doc = page->doc;
  ZPArray* annots = ownArray(page->dict, "Annots");
  for (int32_t i = 0; annots && i < zpArrayGetCount(annots);) {
    const ZPObj raw = annots->items[i];
    ZPObj* item = zpArrayGet(annots, i);
    if (!item) dvkErrorClear();
    if (!item || item->kind != ZPOBJ_DICT || !zpAnnotIsAcroFormWidget(item->payload.dict)) {
      i++;
      continue;
    }
    ZPDict* widget = item->payload.dict;
    uint32_t id = raw.kind == ZPOBJ_REF ? raw.payload.ref : zpDictGetID(widget);
    if (dvkBufferAppend(collector->widgetIds, &id, sizeof id)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpDictRemove(widget, zpNameFind("AcroFormWidget"));
    if (int rc = zpArrayDelete(annots, i)) return rc;
  }
  ZPName* key = zpNameFind("AcroForm");
  ZPDictEntry* entry = key ? zpDictFind(page->dict, key) : nullptr;
  if (entry) {
    ZPObj* form = zpDictProbe(page->dict, "AcroForm");
    if (form && form->kind == ZPOBJ_DICT) {
      if (!collector->acroForm) collector->acroForm = form->payload.dict;
      if (entry->value.kind == ZPOBJ_REF) zpDocSetObjState(doc, entry->value.payload.ref, 1);
    }
    zpDictRemove(page->dict, key);
  }
  dvkErrorClear();
  return 0;
}
