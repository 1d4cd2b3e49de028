/*
 * Resolves the range inside the save callback, where the page count is known, and keeps page
 * failures apart from the callback's own status.
 */
#include "tools/tvtool/pageloop.h"

#include <cstdio>

#include "document/zpdoc.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

int tvtoolPagesOf(const char* range, int32_t pageCount, std::set<int64_t>* pages) {
  if (range) return tvtoolRangePages(range, pageCount, pages);
  for (int64_t n = 1; n <= pageCount; n++) pages->insert(n);
  return 0;
}

int tvtoolEditPages(const TvArgs& args, const char* range, const std::function<int(ZPDoc* doc, int64_t n)>& edit) {
  bool failed = false;
  int status = tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    std::set<int64_t> pages;
    if (int rc = tvtoolPagesOf(range, doc->pageCount, &pages)) return rc;
    for (int64_t n : pages) {
      if (edit(doc, n) == 0) continue;
      // Keeps earlier standard output ahead of this error when both streams share a destination.
      fflush(stdout);
      fprintf(stderr, "page %lld: ", static_cast<long long>(n));
      tvtoolError();
      dvkErrorClear();
      failed = true;
    }
    return 0;
  });
  // Page failures only turn 0 into 1; another status passes through unchanged.
  return status == 0 && failed ? 1 : status;
}
