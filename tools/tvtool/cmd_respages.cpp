// tvtool respages IN OUT (--add FONTS.pdf | --remove | --extract) [--password PW]
//
// --add replaces the resource pages of IN by the pages of FONTS.pdf and saves the document as OUT;
// --remove takes them out and saves; --extract writes the resource pages of IN as the pages of OUT.
// Prints the number of resource pages the result has (for --extract: the pages written).
#include <cstdio>

#include "document/zpdoc.h"
#include "document/zpresourcepages.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

int tvtoolResPages(TvArgs& args) {
  int modes = (args.has("add") ? 1 : 0) + (args.has("remove") ? 1 : 0) + (args.has("extract") ? 1 : 0);
  if (modes != 1) return tvtoolUsageError(args.command, "give exactly one of --add FONTS.pdf, --remove and --extract");
  auto report = [](ZPDoc* doc) {
    int32_t count = 0;
    int error = 0;
    zpDocGetResourcePages(doc, &count, &error);
    if (error) return error;
    printf("resource pages: %d\n", count);
    return 0;
  };
  if (args.has("add")) {
    const char* fonts = args.value("add");
    return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
      int rc = zpDocAddResourcePages(doc, fonts);
      return rc ? rc : report(doc);
    });
  }
  if (args.has("remove")) {
    return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
      int rc = zpDocRemoveResourcePages(doc);
      return rc ? rc : report(doc);
    });
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  int32_t count = 0;
  int error = 0;
  zpDocGetResourcePages(doc, &count, &error);
  int rc = error ? error : zpDocExtractResourcePages(doc, args.positional[1], 0);
  int result = rc ? tvtoolError() : 0;
  if (!rc) printf("pages: %d\nsaved: %s\n", count, args.positional[1]);
  zpDocClose(doc);
  return result;
}
