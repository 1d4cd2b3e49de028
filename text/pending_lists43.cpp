// Stand-ins of the tab module's named bullet stop (see pending_lists43.h).
#include "text/pending_lists43.h"

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptltab.h"

namespace {

// The error slot is cleared whatever the lookup found, so a dict without its own Tabs leaves no
// error behind; an earlier error is lost too.
ZPArray* ownTabs(ZPDict* dict) {
  ZPObj* tabs = dict ? zpDictGet(dict, "Tabs", ZPOBJ_ARRAY) : nullptr;
  dvkErrorClear();
  return tabs ? tabs->payload.array : nullptr;
}

ZPDict* tabAt(ZPArray* tabs, int32_t i) {
  ZPObj* item = zpArrayGet(tabs, i);
  return item ? zpDocGetDict(tabs->doc, item) : nullptr;
}

}  // namespace

// Names are compared by pointer, which relies on interning giving one ZPName per text. The first
// match in array order wins.
ZPDict* zpStyleGetBulletTab(ZPDict* dict) {
  ZPArray* tabs = ownTabs(dict);
  for (int32_t i = 0, n = zpArrayGetCount(tabs); i < n; i++) {
    ZPDict* tab = tabAt(tabs, i);
    ZPName* name = tab ? zpStyleGetName(tab, "Name") : nullptr;
    if (name && name == zpNameIntern("Bullet")) return tab;
  }
  return nullptr;
}

ZPDict* zpStyleAddBulletTab(ZPDict* dict, float pos) {
  ZPDict* tab = zpStyleAddTab(dict, ZPTAB_LEFT, pos);
  if (tab && zpDictPutName(tab, "Name", "Bullet") != 0) return nullptr;
  return tab;
}

// Matches by dict identity, not by name or position; a null tab removes nothing.
void zpStyleRemoveTab(ZPDict* dict, ZPDict* tab) {
  ZPArray* tabs = ownTabs(dict);
  // Runs backwards because a deletion moves later items down: removing item 1 leaves item 0, the
  // next one visited, in place.
  for (int32_t i = zpArrayGetCount(tabs) - 1; tab && i >= 0; i--)
    if (tabAt(tabs, i) == tab) zpArrayDelete(tabs, i);
}
