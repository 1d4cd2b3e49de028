// tvtool page-attrs IN OUT PAGE KEY=VALUE... [--password PW]
//
// Sets typed attributes of page PAGE as the page attributes dialog does: the keys, their kinds and
// their choices are those of the "PageAttributes" definition of the installed product
// configuration. A key it does not define, or a value that does not suit the key's kind (an
// integer, a number, True or False, one of the choices by label or value), is a usage error.
// Prints each attribute as it is stored, then saves IN as OUT.
#include <cstdio>
#include <cstring>
#include <string>

#include "document/zpdictattribs.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/xml.h"

#include "tools/tvtool/tvtool.h"

namespace {

constexpr const char* kKind = "PageAttributes";

// The choice whose label or value is text; -1 when none.
int32_t choiceOf(ZPDictAttrib* attribs, int32_t row, const char* text) {
  for (int32_t i = 0; i < attribs[row].enumCount; i++) {
    char value[512];
    const char* label = zpDictAttribsGetEnumName(attribs, row, i);
    if ((label && !strcmp(label, text)) || !strcmp(zpDictAttribsEnumValueText(&attribs[row].enums[i], value), text))
      return i;
  }
  return -1;
}

// Applies KEY=VALUE to the array; 0, TVTOOL_USAGE_REFUSED after a usage error, or an error code.
int apply(const TvArgs& args, ZPDictAttrib* attribs, int32_t count, const char* pair) {
  const char* equals = strchr(pair, '=');
  if (!equals || equals == pair) {
    tvtoolUsageError(args.command, "'%s' is not KEY=VALUE", pair);
    return TVTOOL_USAGE_REFUSED;
  }
  std::string key(pair, equals - pair);
  const char* value = equals + 1;
  for (int32_t row = 0; row < count; row++) {
    const char* own = zpDictAttribsGetKey(attribs, row);
    if (!own || key != own) continue;
    if (zpDictAttribsGetEnumCount(attribs, row) > 0) {
      int32_t choice = choiceOf(attribs, row, value);
      if (choice < 0) {
        tvtoolUsageError(args.command, "'%s' is not a choice of %s", value, key.c_str());
        return TVTOOL_USAGE_REFUSED;
      }
      return zpDictAttribsSelectEnum(attribs, zpDictAttribsGetEnumName(attribs, row, choice), row);
    }
    if (!zpDictAttribsValueFits(attribs, row, value)) {
      static const char* const kinds[] = {"", "", "a name", "a string", "True or False", "an integer", "a number"};
      uint8_t kind = zpDictAttribsGetType(attribs, row);
      tvtoolUsageError(args.command, "%s takes %s, not '%s'", key.c_str(), kind < 7 ? kinds[kind] : "a value", value);
      return TVTOOL_USAGE_REFUSED;
    }
    return zpDictAttribsSetValue(attribs, value, row);
  }
  tvtoolUsageError(args.command, "the page attributes have no key '%s'", key.c_str());
  return TVTOOL_USAGE_REFUSED;
}

}  // namespace

int tvtoolPageAttrs(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    if (pageNumber > doc->pageCount) {
      tvtoolUsageError(args.command, "PAGE %d is past the last page (%d)", pageNumber, doc->pageCount);
      return TVTOOL_USAGE_REFUSED;
    }
    EZXml* root = zpLoadProductDefinitions();
    if (!root) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    ZPDict* dict = zpDocGetPageDict(doc, pageNumber - 1);
    int32_t count = 0;
    ZPDictAttrib* attribs =
        dict ? zpDictGetAttribsArray(doc, dict, &count, zpProductAttributes(root), kKind, nullptr, "") : nullptr;
    int rc = attribs ? 0 : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    for (size_t i = 3; !rc && i < args.positional.size(); i++) rc = apply(args, attribs, count, args.positional[i]);
    if (!rc) rc = zpDictSetAttribsArray(doc, dict, attribs, count, kKind, nullptr, nullptr);
    if (!rc) {
      for (int32_t row = 0; row < count; row++)
        if (zpDictAttribsGetKey(attribs, row))
          printf("%s = %s\n", zpDictAttribsGetKey(attribs, row), zpDictAttribsGetDisplayValue(attribs, row));
      zpDocSetModified(doc);
    }
    zpDictAttribsFree(attribs, count);
    ezxml_free_tree(root);
    return rc;
  });
}
