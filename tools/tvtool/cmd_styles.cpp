// tvtool styles FILE [--password PW]
// tvtool set-style IN OUT KIND NAME KEY VALUE [--password PW]
//
// styles lists the document's named styles by kind, each with the keys it shows through its
// Parent chain. set-style gives the named style KIND/NAME (made when the document has none of
// that name) KEY = VALUE and saves the document, so that the private dictionary can be checked.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/zpdoc.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/realnum.h"
#include "text/zpstyle.h"

#include "tools/tvtool/tvtool.h"
#include "text/zpdoclayout.h"

namespace {

// A value as a file would show it.
std::string valueText(const ZPObj* value) {
  switch (value->kind) {
    case ZPOBJ_NAME:
      return std::string("/") + zpNameGetStr(value->payload.name);
    case ZPOBJ_INT:
      return std::to_string(value->payload.i);
    case ZPOBJ_REAL:
      return dvkRealToShortest(value->payload.f);
    case ZPOBJ_STRING: {
      size_t n = 0;
      const char* bytes = zpObjGetString(value, &n);
      return "(" + std::string(bytes ? bytes : "", n) + ")";
    }
    default:
      return zpObjSprintStatic(value);
  }
}

int printKey(const char* key, ZPObj* value, void*) {
  printf(" /%s %s", key, valueText(value).c_str());
  return 0;
}

int printStyle(ZPDict* style, void*) {
  ZPName* name = zpStyleGetName(style, "Name");
  printf("  %s:", name ? name->text : "(unnamed)");
  zpStyleEnumKeys(style, printKey, nullptr);
  printf("\n");
  dvkErrorClear();  // a damaged chain is shown as far as it goes
  return 0;
}

// VALUE as PDF writes it: /Name, a number (an integer when it has no point), or else a string.
bool valueArg(ZPDoc* doc, const char* text, ZPObj* out) {
  if (text[0] == '/') return zpObjSetName(text + 1, out)->kind == ZPOBJ_NAME;
  char* end = nullptr;
  errno = 0;
  double number = strtod(text, &end);
  if (*text && end && !*end && !errno && std::isfinite(number)) {
    if (!strpbrk(text, ".eE") && std::fabs(number) <= 2147483647.0)
      zpObjSetInt(static_cast<int32_t>(number), out);
    else
      zpObjSetReal(static_cast<float>(number), out);
    return true;
  }
  ZPDict* scratch = zpDictCreate(doc);
  if (!scratch || zpStyleSetStr(scratch, "V", text) != 0) return false;
  *out = *zpDictProbe(scratch, "V");
  return true;
}

}  // namespace

int tvtoolStyles(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  printf("layout stamp: %s\n", zpDocLayoutStampIsCurrent(doc) ? "current" : "not current");
  for (ZPDictEntry* e = zpDocText(doc)->namedStyles ? zpDictFirstEntry(zpDocText(doc)->namedStyles) : nullptr; e; e = zpDictNextEntry(e)) {
    if (e->value.kind != ZPOBJ_ARRAY) continue;
    printf("%s: %d\n", e->key, zpArrayGetCount(e->value.payload.array));
    // Enumeration goes last first; the listing keeps the file's order.
    ZPArray* array = e->value.payload.array;
    for (int32_t i = 0; i < array->count; i++) {
      ZPObj* item = zpArrayGet(array, i);
      if (item && item->kind == ZPOBJ_DICT)
        printStyle(item->payload.dict, nullptr);
      else
        printf("  (not a dictionary)\n");
      dvkErrorClear();
    }
  }
  zpDocClose(doc);
  return 0;
}

int tvtoolSetStyle(TvArgs& args) {
  const char* kind = args.positional[2];
  const char* name = args.positional[3];
  const char* key = args.positional[4];
  const char* text = args.positional[5];
  for (const char* word : {kind, name, key}) {
    if (!*word || strlen(word) > ZPNAME_MAX || strpbrk(word, "/ \t()<>[]{}%")) {
      tvtoolUsageError(args.command, "'%s' is not a name", word);
      return 2;
    }
  }
  if (!strcmp(key, "Parent") || !strcmp(key, "Name") || !strcmp(key, "Type")) {
    tvtoolUsageError(args.command, "KEY %s names the style itself and cannot be set", key);
    return 2;
  }
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    // The program's default: its private information (and so the layout stamp) is written.
    zpSetAddPallexInfo(1);
    ZPObj wanted;
    ZPDict* style = zpDocFindNamedStyle(doc, kind, "Name", zpObjSetName(name, &wanted));
    if (!style) {
      style = zpDictCreateIndirect(doc);
      if (!style) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      int rc = zpDictPutName(style, "Type", kind);
      if (!rc) rc = zpDictPutName(style, "Name", name);
      if (!rc) rc = zpDocAddNamedStyle(zpNameIntern(kind), style);
      if (rc) return rc;
      printf("new style: %s %s\n", kind, name);
    }
    ZPObj value{};
    if (!valueArg(doc, text, &value)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int rc = zpStyleSetObj(style, key, &value);
    if (rc) return rc;
    zpDocSetModified(doc);
    printf("set: %s %s /%s %s\n", kind, name, key, valueText(&value).c_str());
    return 0;
  });
}
