/*
 * Decides whether optional-content layers are on and visible, and reads and switches their states.
 * A group's state is an operator value under State in its dictionary, and storing one raises a
 * counter on the document that the per-page visibility cache compares. State queries and
 * zpLayerSetState first make sure the document's default configuration has been loaded, so later
 * switches are kept. Groups, memberships and visibility expressions are evaluated by functions
 * that call one another with a shared depth limit, and visibility then follows Parent links
 * upwards. The Order tree is walked through a callback, which serves both a display of the tree
 * and the flat list used to copy states between documents.
 */
#include "content/zplayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "content/zpdoccontent.h"

namespace {

// The private State entry is an operator value, which the writer never writes; its handler tells on
// from off (and does nothing should anything ever run it).
int stateOn(ZPParseContext*, ZPObj*) { return 0; }
// isOn tells off from on by comparing this function's address, so the two handlers must stay
// distinct functions although their bodies are alike.
int stateOff(ZPParseContext*, ZPObj*) { return 0; }

// Gives an empty string for a null dictionary or a Type that is missing or not a name, so the
// callers can compare without testing first.
const char* typeOf(ZPDict* dict) {
  ZPObj* type = dict ? zpDictProbe(dict, "Type") : nullptr;
  return type && type->kind == ZPOBJ_NAME ? zpNameGetStr(type->payload.name) : "";
}

bool isGroup(ZPDict* dict) { return strcmp(typeOf(dict), "OCG") == 0; }
bool isMembership(ZPDict* dict) { return strcmp(typeOf(dict), "OCMD") == 0; }

ZPDict* dictValue(ZPObj* value) { return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr; }

// The default configuration is applied once per document, before the first state is read or set,
// so that a switch made by the user is never overwritten by it afterwards.
void ensureStates(ZPDoc* doc) {
  if (!doc || zpDocContent(doc)->layerStatesLoaded) return;
  zpDocLoadLayerStates(doc);
}

// Raises the counter even when the new state equals the old one, so callers that want to keep
// cached answers must compare first, as zpDocSetOrderLayerStates does. A dictionary without a
// document gets its state but counts nowhere.
void storeState(ZPDict* dict, int on) {
  ZPObj value{};
  value.kind = ZPOBJ_OPERATOR;
  value.payload.op = on ? stateOn : stateOff;
  zpDictPut(dict, zpNameIntern("State"), &value);
  if (ZPDoc* doc = zpDictGetDoc(dict)) zpDocContent(doc)->layerStates++;
}

// Declared ahead because groups, memberships and expressions call one another. Each passes the
// depth on, and that is what ends a membership that lists itself.
int isOn(ZPDict* dict, int depth);

// A visibility expression: [/And e...], [/Or e...] or [/Not e], each e a group or an expression.
// 1 or 0, or -1 for an expression that cannot be read (the membership then falls back to OCGs).
int evalExpression(ZPArray* expr, int depth, std::unordered_set<const ZPArray*>& open) {
  int32_t n = zpArrayGetCount(expr);
  // The insert comes last in the test, so an expression refused for its depth or size is not left
  // in the set. The set holds only the expressions being evaluated now: meeting one again means a
  // loop.
  if (depth > ZPLAYER_MAX_DEPTH || n < 2 || !open.insert(expr).second) return -1;
  ZPObj* op = zpArrayGet(expr, 0);
  const char* name = op && op->kind == ZPOBJ_NAME ? zpNameGetStr(op->payload.name) : "";
  bool isAnd = strcmp(name, "And") == 0, isOr = strcmp(name, "Or") == 0, isNot = strcmp(name, "Not") == 0;
  int result = -1;
  if ((isAnd || isOr) || (isNot && n == 2)) {
    // And starts from 1 and Or from 0, the values that leave the first operand's state unchanged.
    result = isAnd ? 1 : 0;
    for (int32_t i = 1; i < n; i++) {
      ZPObj* item = zpArrayGet(expr, i);
      int value = -1;
      if (ZPDict* d = dictValue(item)) value = isOn(d, depth + 1);
      else if (item && item->kind == ZPOBJ_ARRAY) value = evalExpression(item->payload.array, depth + 1, open);
      else if (item && item->kind == ZPOBJ_NULL) continue;  // a group that is gone is ignored
      // Operands are read to the end even when the result is already settled, so one unreadable
      // operand spoils the whole expression: [/Or on bad] reaches 1 and then gives -1.
      if (value < 0) {
        result = -1;
        break;
      }
      if (isNot) result = !value;
      else if (isAnd) result = result && value;
      else result = result || value;
    }
  }
  // Taken out again so that two sibling operands may share one array; only an array nested in
  // itself is refused.
  open.erase(expr);
  // Errors noted while reading operands are dropped; the caller learns of a failure through -1
  // alone.
  dvkErrorClear();
  return result;
}

int membershipOn(ZPDict* ocmd, int depth) {
  if (ZPObj* ve = zpDictProbe(ocmd, "VE"); ve && ve->kind == ZPOBJ_ARRAY) {
    std::unordered_set<const ZPArray*> open;
    int value = evalExpression(ve->payload.array, depth, open);
    if (value >= 0) return value;
  }
  ZPObj* ocgs = zpDictProbe(ocmd, "OCGs");
  bool anyOn = false, allOn = true;
  if (ZPDict* one = dictValue(ocgs)) {
    // With a single group both flags carry its state, so AnyOn and AllOn agree, as do AnyOff and
    // AllOff.
    anyOn = allOn = isOn(one, depth + 1) != 0;
  } else if (ocgs && ocgs->kind == ZPOBJ_ARRAY) {
    ZPArray* array = ocgs->payload.array;
    int32_t n = zpArrayGetCount(array);
    for (int32_t i = 0; i < n; i++) {
      ZPDict* d = dictValue(zpArrayGet(array, i));
      if (!d) continue;
      bool on = isOn(d, depth + 1) != 0;
      anyOn = anyOn || on;
      allOn = allOn && on;
    }
    dvkErrorClear();
  } else {
    return 1;  // a membership that names no group has no effect
  }
  // The policy is worked out from the two flags alone. With one group on and one off, anyOn is
  // true and allOn false, so AnyOn and AnyOff give 1 while AllOn and AllOff give 0.
  ZPObj* p = zpDictProbe(ocmd, "P");
  const char* policy = p && p->kind == ZPOBJ_NAME ? zpNameGetStr(p->payload.name) : "AnyOn";
  if (!strcmp(policy, "AnyOn")) return anyOn;
  if (!strcmp(policy, "AllOn")) return allOn;
  if (!strcmp(policy, "AnyOff")) return !allOn;
  if (!strcmp(policy, "AllOff")) return !anyOn;
  return 0;
}

int isOn(ZPDict* dict, int depth) {
  if (!dict) return 1;
  if (depth > ZPLAYER_MAX_DEPTH) {
    dvkTrace(__FILE__, __LINE__, "Optional content nested too deeply\n");
    return 1;
  }
  if (isGroup(dict)) {
    // The load must come before State is looked up, or a group that the configuration turns off
    // would be read as never set, and so as on.
    ensureStates(zpDictGetDoc(dict));
    ZPDictEntry* state = zpDictFind(dict, zpNameFind("State"));
    // A State of any other kind was not stored by storeState, for instance one that came with the
    // file, and is ignored.
    if (!state || state->value.kind != ZPOBJ_OPERATOR) return 1;
    return state->value.payload.op != stateOff;
  }
  if (isMembership(dict)) return membershipOn(dict, depth);
  return 1;
}

// Sets every group of an array (and of the arrays nested in it, each once) on or off.
void setArrayStates(ZPArray* array, int on, int depth, std::unordered_set<const ZPArray*>& seen) {
  // Unlike the set in evalExpression, this one is never emptied during the walk, so an array
  // reachable by two paths is handled once.
  if (!array || depth > ZPLAYER_MAX_DEPTH || !seen.insert(array).second) return;
  int32_t n = zpArrayGetCount(array);
  for (int32_t i = 0; i < n; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (ZPDict* d = dictValue(item)) {
      // Dictionaries that are not groups, such as memberships, are passed over, since their state
      // is computed and not stored.
      if (isGroup(d)) zpLayerSetState(d, on);
    } else if (item && item->kind == ZPOBJ_ARRAY) {
      setArrayStates(item->payload.array, on, depth + 1, seen);
    }
  }
  dvkErrorClear();
}

ZPArray* arrayOf(ZPDict* dict, const char* key) {
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

// The groups listed by Order and by OCProperties' OCGs, each once.
void listGroups(ZPArray* array, int depth, std::unordered_set<const ZPArray*>& seen, std::vector<ZPDict*>& out,
                std::unordered_set<const ZPDict*>& met) {
  if (!array || depth > ZPLAYER_MAX_DEPTH || !seen.insert(array).second) return;
  int32_t n = zpArrayGetCount(array);
  for (int32_t i = 0; i < n; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (ZPDict* d = dictValue(item)) {
      if (isGroup(d) && met.insert(d).second) out.push_back(d);
    } else if (item && item->kind == ZPOBJ_ARRAY) {
      listGroups(item->payload.array, depth + 1, seen, out, met);
    }
  }
  dvkErrorClear();
}

// The text is newly made and the caller frees it; anything but a string gives null.
ichar* textOf(ZPObj* value) {
  if (!value || value->kind != ZPOBJ_STRING || !value->payload.str) return nullptr;
  return zpString2ichar(value->payload.str);
}

}  // namespace

// ---- The document's configuration ----------------------------------------------------------------

ZPDict* zpDocGetLayerConfig(ZPDoc* doc) {
  ZPDict* catalog = doc ? zpDocGetCatalog(doc) : nullptr;
  ZPDict* properties = catalog ? zpDictProbeDict(catalog, "OCProperties") : nullptr;
  if (!properties) return nullptr;
  // Remembered before D is looked up, because zpDocLoadLayerStates reads OCGs from this field
  // after calling here.
  zpDocContent(doc)->ocProperties = properties;
  return zpDictProbeDict(properties, "D");
}

ZPArray* zpDocGetLayerOrder(ZPDoc* doc) { return arrayOf(zpDocGetLayerConfig(doc), "Order"); }

int zpDocLoadLayerStates(ZPDoc* doc) {
  if (!doc) return 0;
  // Set before any state is stored: zpLayerSetState below calls ensureStates, which would
  // otherwise start this load again without end.
  zpDocContent(doc)->layerStatesLoaded = 1;
  ZPDict* config = zpDocGetLayerConfig(doc);
  if (!config) return 0;
  ZPObj* base = zpDictProbe(config, "BaseState");
  const char* baseName = base && base->kind == ZPOBJ_NAME ? zpNameGetStr(base->payload.name) : nullptr;
  // With BaseState absent or Unchanged nothing is stored here, and a group without a State counts
  // as on.
  if (baseName && strcmp(baseName, "Unchanged") != 0) {
    // Every group of the document takes the base state, not only those the Order tree shows, as
    // other readers apply it.
    std::unordered_set<const ZPArray*> seen;
    std::unordered_set<const ZPDict*> met;
    std::vector<ZPDict*> groups;
    listGroups(arrayOf(config, "Order"), 0, seen, groups, met);
    listGroups(arrayOf(zpDocContent(doc)->ocProperties, "OCGs"), 0, seen, groups, met);
    int on = strcmp(baseName, "ON") == 0;
    for (ZPDict* g : groups) zpLayerSetState(g, on);
  }
  // Separate sets, so an array used for both ON and OFF is walked both times. OFF goes last and
  // wins: with BaseState OFF, ON [A B] and OFF [B], A ends on and B off.
  std::unordered_set<const ZPArray*> seenOn, seenOff;
  setArrayStates(arrayOf(config, "ON"), 1, 0, seenOn);
  ZPArray* off = arrayOf(config, "OFF");
  setArrayStates(off, 0, 0, seenOff);
  dvkErrorClear();
  return off ? 1 : 0;
}

int zpLayerWalkOrder(ZPArray* order, int on) {
  std::unordered_set<const ZPArray*> seen;
  setArrayStates(order, on, 0, seen);
  return 0;
}

int zpDocSetOrderLayersState(ZPDoc* doc, int on) { return zpLayerWalkOrder(zpDocGetLayerOrder(doc), on); }

void zpLayerSetState(ZPDict* dict, int on) {
  if (!dict) return;
  ensureStates(zpDictGetDoc(dict));
  storeState(dict, on);
}

uint32_t zpDocGetLayerStateCounter(ZPDoc* doc) { return doc ? zpDocContent(doc)->layerStates : 0; }

// ---- States and visibility ------------------------------------------------------------------------

int zpLayerIsOn(ZPDict* dict) { return isOn(dict, 0); }

// Differs from zpLayerIsOn in that null gives 0 and Type is not checked.
int zpLayerMembershipIsOn(ZPDict* ocmd) { return ocmd ? membershipOn(ocmd, 0) : 0; }

ZPDict* zpLayerGetParent(ZPDict* dict) {
  if (!dict) return nullptr;
  // A parent met while reading nested marks is private (a pointer); one stored in the file is a
  // dictionary or a reference.
  ZPDict* parent = nullptr;
  ZPDictEntry* entry = zpDictFind(dict, zpNameFind("Parent"));
  // zpLayerPush stores this form, with the enclosing layer of the marked content as the parent.
  if (entry && entry->value.kind == ZPOBJ_OPERATOR)
    parent = static_cast<ZPDict*>(entry->value.payload.p);
  else if (entry)
    parent = zpDictProbeDict(dict, "Parent");
  // Only a dictionary that is its own parent is repaired here, by changing the dictionary; longer
  // loops are left for the callers to detect.
  if (parent == dict) {
    ZPObj null{};
    zpDictPut(dict, zpNameIntern("Parent"), &null);
    return nullptr;
  }
  return parent;
}

int zpLayerIsVisible(ZPDict* dict) {
  // Parents are few; a list finds a loop of any length.
  std::vector<ZPDict*> met;
  for (ZPDict* d = dict; d; d = zpLayerGetParent(d)) {
    if (std::find(met.begin(), met.end(), d) != met.end() || met.size() >= ZPLAYER_MAX_DEPTH) {
      dvkTrace(__FILE__, __LINE__, "Layer parent loop\n");
      break;
    }
    met.push_back(d);
    // One ancestor that is off hides everything below it, even a layer that is itself on. Leaving
    // the loop by the break above means that all those met were on, so the answer is 1.
    if (!zpLayerIsOn(d)) return 0;
  }
  return 1;
}

int zpLayerIsVisible(ZPPage* page, ZPDict* membership) {
  if (!membership) return 1;
  ZPParseContext* ctx = page ? page->parseContext : nullptr;
  if (!ctx) return zpLayerIsVisible(membership);
  // Must run before the counter is read, because loading stores states and raises it. If five
  // states were stored after a reading of 0, the answer would be cached under 0 and miss on the
  // next call at 5.
  ensureStates(page->doc);
  uint32_t states = zpDocGetLayerStateCounter(page->doc);
  if (ctx->ocCacheDict == membership && ctx->ocCacheStates == states) return ctx->ocCacheHidden ? 0 : 1;
  int visible = zpLayerIsVisible(membership);
  // There is one cache entry per parse context, so it helps runs of visuals under the same
  // membership; a different one replaces it.
  ctx->ocCacheDict = membership;
  ctx->ocCacheStates = states;
  ctx->ocCacheHidden = visible ? 0 : 1;
  return visible;
}

// ---- Names and the Order tree ---------------------------------------------------------------------

ichar* zpLayerGetName(ZPDict* dict) {
  if (!dict) return nullptr;
  if (ichar* name = textOf(zpDictProbe(dict, "Name"))) return name;
  // A fresh copy, so that the caller can free the result whichever way it was made.
  return istrFromC("OCMD");
}

int zpLayerSetName(ZPDict* dict, const ichar* text) {
  size_t n = istrlen(text);
  if (!dict || n == 0) return 0;
  // The string comes from the dictionary's own pool and is not freed here.
  ZPString* string = zpStringCreateFromIStr(dict->pool, text, n);
  if (!string) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, "Name", string);
}

ichar* zpLayerOrderGetLabel(ZPArray* array) {
  if (!array || zpArrayGetCount(array) <= 0) return nullptr;
  return textOf(zpArrayGet(array, 0));
}

namespace {

void showOrder(ZPArray* array, void* parent, ZPLayerOrderAdd add, void* user, int depth,
              std::unordered_set<const ZPArray*>& seen) {
  if (!array || depth > ZPLAYER_MAX_DEPTH || !seen.insert(array).second) return;
  int32_t n = zpArrayGetCount(array), i = 0;
  if (ichar* label = zpLayerOrderGetLabel(array)) {
    // The label is freed as soon as add returns, so a callback that needs it later must copy it.
    parent = add(parent, nullptr, label, user);
    free(label);
    i = 1;
  } else if (n > 0 && zpArrayGet(array, 0) && zpArrayGet(array, 0)->kind == ZPOBJ_STRING) {
    i = 1;  // a label without text heads nothing of its own
  }
  // Handle of the latest group in this array. In [A [B C] D], B and C go under A while D goes back
  // under parent; a second array directly after [B C] would also go under A.
  void* lastLayer = nullptr;
  for (; i < n; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (ZPDict* d = dictValue(item)) {
      lastLayer = add(parent, d, nullptr, user);
    } else if (item && item->kind == ZPOBJ_ARRAY) {
      showOrder(item->payload.array, lastLayer ? lastLayer : parent, add, user, depth + 1, seen);
    }
  }
  dvkErrorClear();
}

}  // namespace

void zpLayerOrderShow(ZPArray* order, void* parent, ZPLayerOrderAdd add, void* user) {
  if (!add) return;
  std::unordered_set<const ZPArray*> seen;
  showOrder(order, parent, add, user, 0, seen);
}

namespace {

// Labels arrive with a null layer and are left out. Returning parent gives no item a handle of its
// own, as a flat list needs none.
void* collectLayer(void* parent, ZPDict* layer, const ichar*, void* user) {
  if (layer) static_cast<std::vector<ZPDict*>*>(user)->push_back(layer);
  return parent;
}

}  // namespace

std::vector<ZPDict*> zpDocGetOrderLayers(ZPDoc* doc) {
  std::vector<ZPDict*> layers;
  zpLayerOrderShow(zpDocGetLayerOrder(doc), nullptr, collectLayer, &layers);
  return layers;
}

std::vector<uint8_t> zpDocGetOrderLayerStates(ZPDoc* doc) {
  std::vector<uint8_t> states;
  for (ZPDict* layer : zpDocGetOrderLayers(doc)) states.push_back(zpLayerIsOn(layer) ? 1 : 0);
  return states;
}

// Entries are matched by position, so both documents need the same Order: with states {1, 0} and
// three layers, the third keeps its state. Reading the current state first also loads the copy's
// defaults, and storing only differences leaves the counter alone when nothing changes.
void zpDocSetOrderLayerStates(ZPDoc* doc, const std::vector<uint8_t>& states) {
  if (states.empty()) return;
  std::vector<ZPDict*> layers = zpDocGetOrderLayers(doc);
  for (size_t i = 0; i < layers.size() && i < states.size(); i++)
    if (zpLayerIsOn(layers[i]) != (states[i] != 0)) zpLayerSetState(layers[i], states[i]);
}

// Groups are compared by address. Only direct elements of OCGs are looked at, not nested arrays,
// and VE is not consulted.
int zpLayerMembershipHasGroup(ZPDict* ocg, ZPDict* ocmd) {
  if (!ocg || !ocmd) return 0;
  ZPObj* ocgs = zpDictProbe(ocmd, "OCGs");
  if (dictValue(ocgs)) return dictValue(ocgs) == ocg;
  if (!ocgs || ocgs->kind != ZPOBJ_ARRAY) return 0;
  int32_t n = zpArrayGetCount(ocgs->payload.array);
  for (int32_t i = 0; i < n; i++)
    if (dictValue(zpArrayGet(ocgs->payload.array, i)) == ocg) return 1;
  dvkErrorClear();
  return 0;
}

int zpLayerIsUnder(ZPDict* ocg, ZPDict* dict) {
  if (!ocg) return 0;
  std::vector<ZPDict*> met;
  for (ZPDict* d = dict; d; d = zpLayerGetParent(d)) {
    // A loop or an overlong chain ends the search with 0, since no dictionary met so far matched.
    if (std::find(met.begin(), met.end(), d) != met.end() || met.size() >= ZPLAYER_MAX_DEPTH) break;
    met.push_back(d);
    if (d == ocg || (isMembership(d) && zpLayerMembershipHasGroup(ocg, d))) return 1;
  }
  return 0;
}

int zpDocRemoveOCProperties(ZPDoc* doc) {
  ZPDict* catalog = doc ? zpDocGetCatalog(doc) : nullptr;
  if (!catalog) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  zpDictRemove(catalog, zpNameIntern("OCProperties"));
  // The remembered pointer is dropped together with the catalog entry, so nothing goes on reading
  // the removed dictionary through it. States already stored in the groups stay.
  zpDocContent(doc)->ocProperties = nullptr;
  return 0;
}
