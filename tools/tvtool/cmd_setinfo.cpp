// tvtool set-info IN OUT KEY=VALUE... [--password PW]
//
// Sets document information entries as the Document Properties dialog does: KEY is Title,
// Subject, Author or Keywords, VALUE UTF-8 text, written as a PDF text string (UTF-16BE with its
// mark where PDFDocEncoding would not do). Another key is a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "document/zpdoc.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

constexpr const char* kKeys[] = {"Title", "Subject", "Author", "Keywords"};

struct FreeText {
  void operator()(ichar* text) const { free(text); }
};

}  // namespace

int tvtoolSetInfo(TvArgs& args) {
  std::unique_ptr<ichar, FreeText> values[4];
  for (size_t i = 2; i < args.positional.size(); i++) {
    const char* pair = args.positional[i];
    const char* equals = strchr(pair, '=');
    int key = -1;
    for (int k = 0; equals && k < 4; k++)
      if (std::string(pair, equals - pair) == kKeys[k]) key = k;
    if (key < 0)
      return tvtoolUsageError(args.command, "'%s' is not KEY=VALUE with KEY Title, Subject, Author or Keywords", pair);
    values[key].reset(utf8toistrAlloc(equals + 1));
    if (!values[key]) {
      tvtoolError();
      return 1;
    }
  }
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    int rc = zpDocSetInfoStrings(doc, values[0].get(), values[1].get(), values[2].get(), values[3].get());
    if (!rc)
      for (int k = 0; k < 4; k++)
        if (values[k]) printf("%s set\n", kKeys[k]);
    return rc;
  });
}
