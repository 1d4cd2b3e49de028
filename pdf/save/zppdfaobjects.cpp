/*
 * Follows references to the objects behind them, reaches the dictionary an object carries, and
 * searches colour spaces for CMYK by recursion through nested arrays.
 */
#include "pdf/save/zppdfaobjects.h"

#include <cstring>

#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"

namespace zppdfa {

ZPObj* resolve(ZPDoc* doc, ZPObj* value) {
  for (int hops = 0; value && value->kind == ZPOBJ_REF && hops < 8; hops++) {
    value = zpDocGetObj(doc, value->payload.ref);
    if (!value) dvkErrorClear();
  }
  return value && value->kind == ZPOBJ_REF ? nullptr : value;
}

// References are not followed here, so a caller holding one passes it through resolve first.
ZPDict* dictOf(ZPObj* value) {
  if (!value) return nullptr;
  if (value->kind == ZPOBJ_DICT) return value->payload.dict;
  if (value->kind == ZPOBJ_STREAM && value->payload.stream) return value->payload.stream->dict;
  return nullptr;
}

bool spaceUsesCmyk(ZPDoc* doc, ZPObj* space, int depth) {
  ZPObj* v = resolve(doc, space);
  if (!v || depth > 8) return false;
  if (v->kind == ZPOBJ_NAME) {
    const char* name = zpNameGetStr(v->payload.name);
    return strcmp(name, "DeviceCMYK") == 0 || strcmp(name, "CMYK") == 0;
  }
  ZPArray* list = zpObjGetArray(v);
  if (!list || list->count < 1) return false;
  ZPObj* family = resolve(doc, &list->items[0]);
  if (family && family->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(family->payload.name), "ICCBased") == 0) return false;
  // Each operand is tried as a space of its own: in [/Indexed /DeviceCMYK 255 table] item 1 gives
  // true at depth 1. The depth limit ends an array that contains itself.
  for (int32_t i = 1; i < list->count; i++)
    if (spaceUsesCmyk(doc, &list->items[i], depth + 1)) return true;
  return false;
}

}  // namespace zppdfa
