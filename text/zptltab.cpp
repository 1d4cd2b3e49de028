// Tab stops of paragraph styles.
#include "text/zptltab.h"

#include <cmath>
#include <cstring>

#include "document/zpdoc.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"

namespace {

const char* kindName(int kind) {
  switch (kind) {
    case ZPTAB_RIGHT: return "Right";
    case ZPTAB_CENTER: return "Center";
    case ZPTAB_DECIMAL: return "Decimal";
    case ZPTAB_SPECIAL: return "Special";
    default: return "Left";
  }
}

}  // namespace

ZPDict* zpStyleAddTab(ZPDict* style, int kind, float pos) {
  if (!style) return nullptr;
  ZPDoc* doc = style->doc;
  ZPDictEntry* entry = zpDictFind(style, zpNameIntern("Tabs"));
  ZPArray* tabs = entry && entry->value.kind == ZPOBJ_ARRAY ? entry->value.payload.array : nullptr;
  if (tabs) {
    for (int32_t i = 0; i < tabs->count; i++) {
      if (tabs->items[i].kind != ZPOBJ_DICT) continue;
      ZPDict* tab = tabs->items[i].payload.dict;
      ZPObj* at = zpDictGetNumber(tab, "Pos");
      if (at && std::fabs(zpObjGetReal(at) - pos) < 0.01f) {
        return zpDictPutName(tab, "Type", kindName(kind)) == 0 ? tab : nullptr;
      }
    }
  } else {
    tabs = zpArrayCreateInPool(doc, 4, style->pool);
    if (!tabs) return nullptr;
    tabs->count = 0;
    if (zpDictPutArray(style, "Tabs", tabs) != 0) return nullptr;
  }
  ZPDict* tab = zpDictCreateInPool(doc, style->pool);
  if (!tab) return nullptr;
  ZPObj value;
  if (zpDictPutName(tab, "Type", kindName(kind)) != 0 ||
      zpDictPutReal(tab, "Pos", pos) != 0)
    return nullptr;
  return zpArrayAppend(tabs, zpObjSetDict(tab, &value)) == 0 ? tab : nullptr;
}

int zpDocBuildDefaultTabs(ZPDoc* doc) {
  if (!doc) return 0;
  ZPDict* style = zpDictCreate(doc);
  if (!style) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int i = 1; i <= 50; i++) {
    if (!zpStyleAddTab(style, ZPTAB_LEFT, 72.0f * i)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  doc->defaultTabs = style;
  return 0;
}
