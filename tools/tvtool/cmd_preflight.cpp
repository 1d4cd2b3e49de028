// tvtool preflight FILE [--password PW]
//
// Runs the preflight over every page of FILE (every PDF member of a portfolio) and prints one line
// per finding: "page N: MESSAGE (object LOCATION)", then "findings: COUNT". A check that could not
// be done is printed as an error after the findings, with exit status 1.
#include <cstdio>

#include "document/zpdoc.h"
#include "document/zpdoccollection.h"
#include "document/zpflightcheck.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

int tvtoolPreflight(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  // The problem report checks every PDF member of a portfolio.
  if (zpDocIsCollection(doc)) zpDocMarkPdfCollectionFiles(doc);
  ZPFlightCheck* check = zpDocFlightCheck(doc, 1, nullptr);
  int32_t count = zpFlightCheckGetCount(check);
  for (int32_t i = 0; i < count; i++) {
    const ZPFlightCheckItem* item = zpFlightCheckGetItem(check, i);
    const char* member = item->doc != doc ? zpDocGetCollectionFileName(item->doc, doc) : nullptr;
    printf("%s%spage %d: %s (object %s)\n", member ? member : "", member ? ": " : "", item->pageIndex + 1,
           zpFlightCheckItemGetText(item), item->location);
  }
  printf("findings: %d\n", count);
  int result = 0;
  if (check && check->status) {
    fflush(stdout);
    DVKERR(check->status, "%s", check->statusMessage);
    result = tvtoolError();
  }
  zpFlightCheckFree(check);
  zpDocClose(doc);
  return result;
}
