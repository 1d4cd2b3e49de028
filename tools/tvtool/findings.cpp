/*
 * Turns a finished preflight into printed lines and an exit status, and uses up the check: callers
 * must not touch it afterwards.
 */
#include "tools/tvtool/findings.h"

#include <cstdio>

#include "document/zpdoc.h"
#include "document/zpdoccollection.h"
#include "text/zpflightcheck.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

int tvtoolPrintFindings(ZPDoc* doc, ZPFlightCheck* check, int rc) {
  const int32_t count = zpFlightCheckGetCount(check);
  for (int32_t i = 0; i < count; i++) {
    const ZPFlightCheckItem* item = zpFlightCheckGetItem(check, i);
    // Only a finding from another document than doc gets a file name before it.
    const char* member = item->doc != doc ? zpDocGetCollectionFileName(item->doc, doc) : nullptr;
    printf("%s%spage %d: %s (object %s)\n", member ? member : "", member ? ": " : "", item->pageIndex + 1,
           zpFlightCheckItemGetText(item), item->location);
  }
  printf("findings: %d\n", count);
  // An error the caller brings in rc wins over the check's own. statusMessage belongs to check, so
  // it's read before the free.
  if (!rc && check && check->status) {
    rc = check->status;
    DVKERR(rc, "%s", check->statusMessage);
  }
  zpFlightCheckFree(check);
  if (!rc) return 0;
  // The findings come first, the error after them.
  fflush(stdout);
  return tvtoolError();
}
