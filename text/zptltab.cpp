// Tab stops of paragraph styles.
#include "text/zptltab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <vector>

#include "document/zpdoc.h"
#include "edit/zpcharedit.h"
#include "edit/zptext.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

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

ZPArray* ownTabs(ZPDict* dict) {
  ZPDictEntry* entry = dict ? zpDictFind(dict, zpNameIntern("Tabs")) : nullptr;
  return entry && entry->value.kind == ZPOBJ_ARRAY ? entry->value.payload.array : nullptr;
}

int32_t intValue(ZPDict* tab, const char* key, int32_t absent) {
  ZPObj* value = tab ? zpDictProbe(tab, key) : nullptr;
  if (!value) return absent;
  if (value->kind == ZPOBJ_INT || value->kind == ZPOBJ_REAL) return int32_t(zpObjGetReal(value));
  if (value->kind == ZPOBJ_BOOL) return value->payload.i ? 1 : 0;
  return absent;
}

// The lines of the paragraph from the line on, through the line that ends it.
template <class Fn>
int forParaLines(ZPTLine* line, Fn fn) {
  for (ZPTLine* l = line; l; l = l->next) {
    if (int rc = fn(l)) return rc;
    if (zpTLEndsWithParaMark(l)) break;
  }
  return 0;
}

}  // namespace

ZPDict* zpStyleGetNextTab(ZPDict* dict, float x) {
  if (!dict) return nullptr;
  ZPArray* tabs = ownTabs(dict);
  if (!tabs) {
    ZPDoc* doc = dict->doc;
    if (!doc || dict == doc->defaultTabs) return nullptr;
    if (!doc->defaultTabs && zpDocBuildDefaultTabs(doc) != 0) return nullptr;
    return zpStyleGetNextTab(doc->defaultTabs, x);
  }
  ZPDict* best = nullptr;
  float bestPos = 0;
  for (int32_t i = 0; i < tabs->count; i++) {
    if (tabs->items[i].kind != ZPOBJ_DICT) continue;
    ZPDict* tab = tabs->items[i].payload.dict;
    float pos = zpTabGetPos(tab);
    if (pos > x + 0.05f && (!best || pos < bestPos)) {
      best = tab;
      bestPos = pos;
    }
  }
  return best;
}

int zpTabGetType(ZPDict* tab) {
  ZPObj* type = tab ? zpDictProbe(tab, "Type") : nullptr;
  if (!type || type->kind != ZPOBJ_NAME) return ZPTAB_LEFT;
  const char* name = zpNameGetStr(type->payload.name);
  for (int kind : {ZPTAB_RIGHT, ZPTAB_CENTER, ZPTAB_DECIMAL, ZPTAB_SPECIAL})
    if (std::strcmp(name, kindName(kind)) == 0) return kind;
  return ZPTAB_LEFT;
}

float zpTabGetPos(ZPDict* tab) {
  ZPObj* pos = tab ? zpDictProbe(tab, "Pos") : nullptr;
  return pos && (pos->kind == ZPOBJ_INT || pos->kind == ZPOBJ_REAL) ? float(zpObjGetReal(pos)) : 0.0f;
}

int32_t zpStyleGetTabLeader(ZPDict* tab) { return intValue(tab, "TabLeader", 0); }
int32_t zpStyleGetTabInheritsFID(ZPDict* tab) { return intValue(tab, "TabInheritsFID", 1); }

int32_t zpTLCollapseLeaders(ZPTLine* line) {
  int rc = forParaLines(line, [](ZPTLine* l) {
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      if (!t || !zpTextIsTabChar(&t->header)) continue;
      // A plain tab: one code and no leader characters counted after it.
      bool spelled = zpTextGetCodeCount(&t->header) > 1 || intValue(t->textAttribs, "Len", 0) > 1;
      if (spelled) return dvkErrorNotInVersion("zpTLCollapseLeaders");
    }
    return 0;
  });
  return rc ? -1 : 0;
}

int zpTLApplyTabLeaders(ZPTLine* line) {
  ZPDict* para = zpTLGetParaAttribs(line, nullptr);
  dvkErrorClear();
  if (!para) return 0;
  return forParaLines(line, [para](ZPTLine* l) {
    float boxLeft = l->galley ? l->galley->group.header.bbox.left : 0.0f;
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      if (!t || !zpTextIsTab(&t->header)) continue;
      ZPDict* stop = zpStyleGetNextTab(para, t->matrix.e - boxLeft);
      if (zpStyleGetTabLeader(stop) != 0) return dvkErrorNotInVersion("zpTLSpellLeader");
      ZPDict* attribs = t->textAttribs;
      if (attribs && zpDictGetCount(attribs) > 1 && zpDictFind(attribs, zpNameIntern("TabLeader"))) {
        zpDictRemove(attribs, zpNameIntern("TabLeader"));
        zpDictRemove(attribs, zpNameIntern("Len"));
        zpTLSetChanged(l);
      }
    }
    return 0;
  });
}

int zpGalleyScaleTabs(ZPTextGalley* galley, float scale) {
  if (!galley) return 0;
  std::vector<ZPDict*> done;
  for (ZPTLine* l = zpGalleyGetFirstLine(galley); l && l->galley == galley; l = l->next) {
    ZPDict* para = zpTLGetParaAttribs(l, nullptr);
    dvkErrorClear();
    ZPArray* tabs = ownTabs(para);
    if (!tabs || std::find(done.begin(), done.end(), para) != done.end()) continue;
    done.push_back(para);
    for (int32_t i = 0; i < tabs->count; i++)
      if (tabs->items[i].kind == ZPOBJ_DICT)
        if (int rc = zpDictPutReal(tabs->items[i].payload.dict, "Pos", zpTabGetPos(tabs->items[i].payload.dict) * scale))
          return rc;
  }
  return 0;
}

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

int32_t zpTLRemoveTabChars(ZPTLine* line) {
  int32_t removed = 0;
  // A paragraph whose lines run into each other still ends: no more lines than a page could hold.
  int32_t guard = 1 << 20;
  for (ZPTLine* l = zpTLGetParaFirstLine(line); l && guard-- > 0; l = l->next) {
    for (int32_t i = l->count; i-- > 0;)
      if (zpTextIsTabChar(l->chars[i])) {
        if (int rc = zpTLDropChar(l, i)) return -rc;
        removed++;
      }
    if (zpTLEndsWithParaMark(l)) break;
  }
  return removed;
}
