// The walk over every font a resources dictionary can use. Dictionaries already walked carry object
// state 1, so forms drawn from many pages, and forms that draw each other, are walked once.
#include "document/zpresfonts.h"
#include <cstring>
#include <unordered_set>
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"

namespace {

// Forms nest this deep at most in the walk; deeper ones (only hostile files have them) are left
// out rather than growing the stack.
constexpr int kMaxFormDepth = 64;
// Parent chains of real page trees are short; a longer one is a damaged or looping file.
constexpr int kMaxParents = 256;

// Dictionaries without an object number (made in memory, or direct ones) cannot carry an object
// state; the walk remembers those itself.
using Seen = std::unordered_set<ZPDict*>;

bool isWalked(ZPDict* dict, const Seen& seen) {
  uint32_t id = zpDictGetID(dict);
  return id ? zpDocGetObjState(dict->doc, id) == 1 : seen.count(dict) != 0;
}

// 1 when the dictionary was walked already; marks it.
bool markWalked(ZPDict* dict, Seen& seen) {
  if (isWalked(dict, seen)) return true;
  uint32_t id = zpDictGetID(dict);
  if (id) zpDocSetObjState(dict->doc, id, 1);
  else seen.insert(dict);
  return false;
}

int enumFonts(ZPDict* resources, ZPDict* owner, ZPDictEnumFn callback, ZPFontEnumState* state, int depth,
              Seen& seen);

int enumFormFonts(ZPDict* xobjects, ZPDictEnumFn callback, ZPFontEnumState* state, int depth, Seen& seen) {
  for (ZPDictEntry* entry = zpDictFirstEntry(xobjects); entry; entry = zpDictNextEntry(entry)) {
    ZPObj* value = zpDictEntryGetObj(entry);
    if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(xobjects->doc, value->payload.ref);
    if (!value || value->kind != ZPOBJ_STREAM || !value->payload.stream) continue;
    ZPDict* streamDict = value->payload.stream->dict;
    if (!streamDict || markWalked(streamDict, seen)) continue;
    ZPObj* subtype = zpDictProbe(streamDict, "Subtype");
    if (!subtype || subtype->kind != ZPOBJ_NAME || strcmp(zpNameGetStr(subtype->payload.name), "Form") != 0)
      continue;
    ZPDict* formResources = zpDictProbeDict(streamDict, "Resources");
    if (!formResources || markWalked(formResources, seen)) continue;
    if (depth >= kMaxFormDepth) {
      dvkTrace(__FILE__, __LINE__, "Forms nested too deeply for the font walk\n");
      continue;
    }
    int status = enumFonts(formResources, nullptr, callback, state, depth + 1, seen);
    if (status != 0) return status;
  }
  dvkErrorClear();
  return 0;
}

int enumFonts(ZPDict* resources, ZPDict* owner, ZPDictEnumFn callback, ZPFontEnumState* state, int depth,
              Seen& seen) {
  ZPDict* fonts = zpDictProbeDict(resources, "Font");
  if (fonts) {
    if (!markWalked(fonts, seen)) {
      ZPDict* before = state->fontDict;
      state->fontDict = fonts;
      int answer = zpDictEnumContents(fonts, callback, state);
      state->fontDict = before;
      if (answer != 0) return dvkErrorCodeOr(answer);
    }
  } else if (owner) {
    // Inherited resources: each ancestor's, up the Parent chain.
    ZPDict* node = owner;
    for (int i = 0; i < kMaxParents; i++) {
      ZPDict* parent = zpDictProbeDict(node, "Parent");
      if (!parent || parent == owner || parent == node) break;
      ZPDict* inherited = zpDictProbeDict(parent, "Resources");
      if (inherited && inherited != resources) enumFonts(inherited, nullptr, callback, state, depth + 1, seen);
      node = parent;
    }
  }
  ZPDict* xobjects = zpDictProbeDict(resources, "XObject");
  if (xobjects && !isWalked(xobjects, seen)) {
    markWalked(xobjects, seen);
    int status = enumFormFonts(xobjects, callback, state, depth, seen);
    if (status != 0) return status;
  }
  dvkErrorClear();
  return 0;
}

}  // namespace

int zpResourcesEnumFonts(ZPDict* resources, ZPDict* owner, ZPDictEnumFn callback, ZPFontEnumState* state) {
  if (!resources || !callback || !state) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpResourcesEnumFonts: no resources, callback or state");
    return DVK_ERR_INVALID_ARG;
  }
  Seen seen;
  return enumFonts(resources, owner, callback, state, 0, seen);
}
