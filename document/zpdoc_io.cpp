// The file-reading services that opening a document calls: the file feed and the
// cross-reference reader with its repair.
#include "document/zpdoc_internal.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpxref.h"

ZPFeed* zpDocOpenFileFeed(const char* path) { return zpFileFeedCreate(path, 0, -1); }

int zpDocReadXRefData(ZPDoc* doc) { return zpDocReadXRef(doc); }

int zpDocRebuildXRefData(ZPDoc* doc) { return zpDocRebuildXRef(doc, doc ? doc->xref : nullptr); }
