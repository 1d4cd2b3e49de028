// tvtool replace-font IN OUT FONT REPLACEMENT [UID] [--password PW]
// tvtool replace-font FILE --list [--password PW]
//
// Records in the document's replacement dictionary that FONT is replaced by REPLACEMENT (with the
// replacement font's unique id) and saves the document as OUT; or lists the recorded replacements,
// one line each: "FONT -> REPLACEMENT uid UID codes [C...]" (uid "-" when none).
#include <cstdio>

#include "document/zpdoc.h"
#include "fonts/zpreplacedict.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// The codes already set in the replacement, as the entry holds them (nothing is added here).
void printCodes(ZPDict* dict, const char* key) {
  printf(" codes [");
  ZPObj* entry = zpDictProbe(dict, key);
  ZPArray* array = entry && entry->kind == ZPOBJ_ARRAY ? entry->payload.array : nullptr;
  ZPObj* codes = array && array->count > 2 ? zpArrayGet(array, 2) : nullptr;
  ZPArray* list = codes && codes->kind == ZPOBJ_ARRAY ? codes->payload.array : nullptr;
  for (int32_t i = 0; list && i < list->count; i++) {
    ZPObj* code = zpArrayGet(list, i);
    if (code && code->kind == ZPOBJ_INT) printf(i ? " %lld" : "%lld", static_cast<long long>(code->payload.i));
  }
  printf("]\n");
}

int list(const TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  int count = 0;
  if (zpReplaceDictExists(doc)) {
    ZPDict* dict = zpReplaceDictGet(doc);
    for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
      char uid[ZPREPLACE_UID_SIZE];
      const char* replacement = zpReplaceDictLookup(doc, e->key, uid, 0);
      if (!replacement) continue;
      printf("%s -> %s uid %s", e->key, replacement, uid[0] ? uid : "-");
      printCodes(dict, e->key);
      count++;
    }
    if (zpReplaceDictSubstituteAll(doc)) printf("substitute all characters\n");
  }
  printf("replacements: %d\n", count);
  zpDocClose(doc);
  return 0;
}

}  // namespace

int tvtoolReplaceFont(TvArgs& args) {
  size_t n = args.positional.size();
  if (args.has("list")) {
    if (n != 1) return tvtoolUsageError(args.command, "--list takes FILE alone");
    return list(args);
  }
  if (n < 4) return tvtoolUsageError(args.command, "give IN OUT FONT REPLACEMENT [UID], or FILE --list");
  const char* font = args.positional[2];
  const char* replacement = args.positional[3];
  const char* uid = n > 4 ? args.positional[4] : nullptr;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    if (int rc = zpReplaceDictAdd(doc, font, replacement, uid)) return rc;
    char stored[ZPREPLACE_UID_SIZE];
    const char* now = zpReplaceDictGetFontName(doc, font, stored);
    printf("%s -> %s uid %s\n", font, now ? now : font, stored[0] ? stored : "-");
    return 0;
  });
}
