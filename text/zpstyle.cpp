// Named styles of a document and the layout stamp read when a document is opened.
#include "text/zpstyle.h"

#include <cstdlib>

#include "document/zpdoc.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpxref.h"
#include "runtime/ichar.h"

namespace {

// The catalog's private dictionary, when the file has one.
ZPDict* privateDict(ZPDoc* doc) {
  if (!doc || !doc->catalog) return nullptr;
  ZPObj* value = zpDictGet(doc->catalog, "Pallex", ZPOBJ_DICT);
  return value ? value->payload.dict : nullptr;
}

// The Info dictionary as the file has it (none is made here).
ZPDict* infoDict(ZPDoc* doc) {
  if (!doc || !doc->file.xref) return nullptr;
  if (doc->file.xref->info.kind == ZPOBJ_DICT) return doc->file.xref->info.payload.dict;
  if (!doc->file.xref->infoRef) return nullptr;
  ZPObj* value = zpDocGetObj(doc, doc->file.xref->infoRef);
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

ichar* stringOf(ZPDict* dict, const char* key) {
  if (!dict) return nullptr;
  ZPObj* value = zpDictGet(dict, key, ZPOBJ_STRING);
  if (!value) return nullptr;
  size_t bytes = 0;
  return zpObjGetIString(value, &bytes);
}

}  // namespace

void zpDocLoadNamedStyles(ZPDoc* doc) {
  ZPDict* priv = privateDict(doc);
  if (!priv) return;
  ZPObj* styles = zpDictGet(priv, "NamedStyles", ZPOBJ_DICT);
  if (!styles) return;
  doc->namedStyles = styles->payload.dict;
  // Galley dictionaries of the old form: their largest id is kept and the array emptied; galleys
  // of the current form are registered again from the page content.
  ZPObj* galleys = zpDictGet(doc->namedStyles, "Galley", ZPOBJ_ARRAY);
  if (!galleys) return;
  ZPArray* array = galleys->payload.array;
  for (int32_t i = 0; i < zpArrayGetCount(array); i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (!item || item->kind != ZPOBJ_DICT) continue;
    ZPObj* id = zpDictGet(item->payload.dict, "ID", ZPOBJ_INT);
    if (id && id->payload.i > doc->maxGalleyId) doc->maxGalleyId = zpObjGetInt(id);
  }
  zpArrayClear(array);
}

int zpDocLayoutStampIsCurrent(ZPDoc* doc) {
  ichar* mine = stringOf(privateDict(doc), "ModDate");
  ichar* theirs = mine ? stringOf(infoDict(doc), "ModDate") : nullptr;
  int current = mine && theirs && istrcmp(mine, theirs) == 0;
  free(mine);
  free(theirs);
  return current ? 1 : 0;
}

int zpDocEditorStructureValid(ZPDoc* doc) { return zpDocLayoutStampIsCurrent(doc); }
