// What the files of the form-field records share.
#pragma once
#include <cstdint>

#include "runtime/diag.h"
#include "runtime/dvktypes.h"

struct ZPDict;
struct ZPDoc;
struct ZPObj;
struct ZPString;

// Records the error and gives its code.
#define ZPFIELD_ERR(code, ...) (DVKERR((code), __VA_ARGS__), (code))

// Walks dict and its Parent chain (at most ZPFIELD_MAX_DEPTH dictionaries, a cycle ends it),
// calling fn until it returns true; the dictionary it stopped at, or NULL.
template <typename Fn>
ZPDict* zpFieldWalkUp(ZPDict* dict, Fn fn);

// A PDF text string of the text in the document's pool: single bytes when every character is
// printable ASCII (or tab, CR, LF), where PDFDocEncoding and ASCII agree; else UTF-16BE with its
// byte-order mark. NULL without memory.
ZPString* zpFieldTextString(ZPDoc* doc, const ichar* text);
ZPString* zpFieldTextStringUTF8(ZPDoc* doc, const char* utf8);
// Puts the text under key as a text string. 0 or the error code.
int zpFieldPutText(ZPDoc* doc, ZPDict* dict, const char* key, const ichar* text);
// The value stored under key in dict itself, references resolved; NULL.
ZPObj* zpFieldOwn(ZPDict* dict, const char* key);
// The Parent of dict (resolved), NULL when none or not a dictionary.
ZPDict* zpFieldParent(ZPDict* dict);

#include "annots/zpacroform.h"
#include "pdf/zpfdict.h"

template <typename Fn>
ZPDict* zpFieldWalkUp(ZPDict* dict, Fn fn) {
  ZPDict* seen[ZPFIELD_MAX_DEPTH];
  int depth = 0;
  for (ZPDict* d = dict; d && depth < ZPFIELD_MAX_DEPTH; d = zpFieldParent(d)) {
    for (int i = 0; i < depth; i++)
      if (seen[i] == d) return nullptr;
    seen[depth++] = d;
    if (fn(d)) return d;
  }
  return nullptr;
}
