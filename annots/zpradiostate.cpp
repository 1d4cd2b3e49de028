// On-state names of check boxes and radio buttons: see zpradiostate.h.
#include "annots/zpradiostate.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "annots/zpacroform_internal.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// Appearance dictionaries nest two deep (AP, then N, D, R); anything deeper is a hostile file.
constexpr int kMaxRenameDepth = 8;

// Follows a reference through the document; without a document, a reference gives null.
ZPObj* resolve(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) value = doc ? zpDocLoadObj(doc, value->payload.ref, nullptr) : nullptr;
  return value;
}

// The dictionary of an entry that is a dictionary (references resolved); NULL for streams and others.
ZPDict* plainDict(ZPDoc* doc, ZPObj* value) {
  value = resolve(doc, value);
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

ZPDict* normalStates(ZPDict* widget) {
  ZPDoc* doc = widget ? zpDictGetDoc(widget) : nullptr;
  ZPDict* ap = widget ? plainDict(doc, zpDictProbe(widget, "AP")) : nullptr;
  ZPDict* n = ap ? plainDict(doc, zpDictProbe(ap, "N")) : nullptr;
  // An appearance that does not load counts as absent. This also wipes an error recorded before
  // the call.
  dvkErrorClear();
  return n;
}

// room counts the terminator, so the caller may append up to room - 1 characters in place: "Yes"
// with 10 gets 13 bytes and takes 9 more characters. The caller frees the result.
char* copyWithRoom(const char* text, size_t room) {
  const size_t n = strlen(text);
  auto* out = static_cast<char*>(dvkMalloc(n + room, "zpradiostate"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpradiostate: name");
    return nullptr;
  }
  memcpy(out, text, n + 1);
  return out;
}

int renameBelow(ZPDoc* doc, ZPDict* dict, const char* oldName, const char* newName, int depth,
                std::vector<ZPDict*>& seen) {
  if (!dict || depth > kMaxRenameDepth) return 0;
  // A dictionary reached twice, through a loop of references or because two entries share it, is
  // handled once.
  for (ZPDict* d : seen)
    if (d == dict) return 0;
  seen.push_back(dict);
  // Renames here before going down. A failure ends the whole walk, and dictionaries already done
  // keep the new name.
  if (int rc = zpStateDictRename(dict, oldName, newName)) return rc;
  // Collected first: renaming changes the tree being walked.
  std::vector<ZPDict*> below;
  for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e))
    if (ZPDict* sub = plainDict(doc, &e->value)) below.push_back(sub);
  for (ZPDict* sub : below)
    if (int rc = renameBelow(doc, sub, oldName, newName, depth + 1, seen)) return rc;
  return 0;
}

}  // namespace

const char* zpRadioStateWord() {
  // The engine has no translated texts; the window's language does not reach the names it writes.
  return "Choice";
}

char* zpWidgetGetDefaultName(ZPDict* widget) {
  // Takes the first key that is not "off" in any letter case; with no appearance, or nothing but
  // an off state, the name is "Yes".
  if (ZPDict* n = normalStates(widget))
    for (ZPDictEntry* e = zpDictFirstEntry(n); e; e = zpDictNextEntry(e))
      if (e->key && strcasecmp(e->key, "off") != 0) return copyWithRoom(e->key, 10);
  return copyWithRoom("Yes", 10);
}

char* zpRadioGetNewStateName(ZPDoc* doc, ZPDict* widget) {
  if (!doc && widget) doc = zpDictGetDoc(widget);
  char name[64];
  snprintf(name, sizeof name, "%s%d", zpRadioStateWord(), 1);
  ZPDict* parent = widget ? zpFieldParent(widget) : nullptr;
  ZPObj* kidsValue = parent ? resolve(doc, zpDictProbe(parent, "Kids")) : nullptr;
  dvkErrorClear();
  ZPArray* kids = kidsValue && kidsValue->kind == ZPOBJ_ARRAY ? kidsValue->payload.array : nullptr;
  // Without a parent that has a Kids array there are no siblings to clash with, so the first name,
  // "Choice1", is free.
  if (!kids) return copyWithRoom(name, 30);
  std::vector<ZPDict*> states;
  size_t entries = 0;
  for (int32_t i = 0, count = zpArrayGetCount(kids); i < count; i++)
    if (ZPDict* n = normalStates(plainDict(doc, zpArrayGet(kids, i)))) {
      states.push_back(n);
      // Counts off states and repeated names too, which only makes the limit below more generous.
      // Two kids with Off and Choice1 each give 4 entries, so numbers up to 5 may be tried;
      // Choice1 is taken and Choice2 is returned.
      entries += size_t(zpDictGetCount(n));
    }
  dvkErrorClear();
  // The kids' entries use at most as many numbers as there are entries, so one past is free.
  for (size_t number = 1; number <= entries + 1; number++) {
    snprintf(name, sizeof name, "%s%zu", zpRadioStateWord(), number);
    const ZPName* key = zpNameIntern(name);
    bool used = false;
    for (ZPDict* n : states) {
      ZPDictEntry* e = zpDictFind(n, key);
      ZPObj* value = e ? resolve(doc, &e->value) : nullptr;
      // Only an entry that resolves to a stream takes a name; a key whose value is null or fails
      // to load leaves it free.
      if (value && value->kind == ZPOBJ_STREAM) used = true;
      if (used) break;
    }
    dvkErrorClear();
    if (!used) return copyWithRoom(name, 10);
  }
  DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "zpRadioGetNewStateName: no free name");
  return nullptr;
}

int zpStateDictRename(ZPDict* states, const char* oldName, const char* newName) {
  if (!states || !oldName || !newName) return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "%s", "zpStateDictRename");
  if (strcmp(oldName, newName) == 0) return 0;
  const ZPName* old = zpNameIntern(oldName);
  ZPDictEntry* e = zpDictFind(states, old);
  // A dictionary without the old name is no error: renameBelow calls this on AP and on each
  // dictionary under it, and many do not hold the state.
  if (!e) return 0;
  // The value is copied out of the entry first, because adding a key may change the dictionary
  // that e points into.
  ZPObj value = e->value;
  // The new entry is put in before the old one goes, so a failure here leaves the state under its
  // old name.
  if (int rc = zpDictPut(states, zpNameIntern(newName), &value)) return rc;
  zpDictRemove(states, old);
  return 0;
}

int zpWidgetRenameState(ZPDict* widget, const char* oldName, const char* newName) {
  if (!widget || !oldName || !newName || !*newName)
    return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "%s", "zpWidgetRenameState: missing argument");
  ZPDoc* doc = zpDictGetDoc(widget);
  ZPDict* ap = plainDict(doc, zpDictProbe(widget, "AP"));
  // An AP that fails to load is treated like a missing one: nothing is renamed and the result is
  // 0.
  dvkErrorClear();
  std::vector<ZPDict*> seen;
  return ap ? renameBelow(doc, ap, oldName, newName, 0, seen) : 0;
}
