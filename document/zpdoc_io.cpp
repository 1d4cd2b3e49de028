// The file-reading services that opening a document calls: the file feed and the
// cross-reference reader with its repair.
#include <cstdint>

#include "document/zpdoc_internal.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"

struct ZPFeed;

// The file feed is written beside this module; until it links, opening a file reports that
// reading files is not available rather than failing to build.
ZPFeed* zpFileFeedCreate(const char* path, int64_t start, int64_t size) __attribute__((weak));

ZPFeed* zpDocOpenFileFeed(const char* path) {
  if (!zpFileFeedCreate) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "zpFileFeedCreate");
    return nullptr;
  }
  return zpFileFeedCreate(path, 0, -1);
}

int zpDocReadXRefData(ZPDoc* doc) { return zpDocReadXRef(doc); }

int zpDocRebuildXRefData(ZPDoc* doc) { return zpDocRebuildXRef(doc, doc ? doc->xref : nullptr); }
