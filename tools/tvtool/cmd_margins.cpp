// tvtool margins IN OUT RANGE LEFT BOTTOM RIGHT TOP [--password PW]
//
// Sets the page margins of the pages of RANGE as the Page Margins dialog does: widths in points,
// inward from each page's CropBox, kept in the page dictionary's Margins entry (which the guides
// draw). A width that is negative or no number is a usage error.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "document/zpdoc.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

bool widthArg(const TvArgs& args, const char* name, const char* text, float* out) {
  char* end = nullptr;
  errno = 0;
  double value = strtod(text, &end);
  if (end == text || *end || errno || !std::isfinite(value) || value < 0 || value > 14400) {
    tvtoolUsageError(args.command, "%s '%s' is not a width in points from 0 to 14400", name, text);
    return false;
  }
  *out = static_cast<float>(value);
  return true;
}

}  // namespace

int tvtoolMargins(TvArgs& args) {
  const char* range = args.positional[2];
  if (!tvtoolRangeArg(args, "RANGE", range)) return 2;
  ZPRect widths{};
  if (!widthArg(args, "LEFT", args.positional[3], &widths.left) ||
      !widthArg(args, "BOTTOM", args.positional[4], &widths.bottom) ||
      !widthArg(args, "RIGHT", args.positional[5], &widths.right) ||
      !widthArg(args, "TOP", args.positional[6], &widths.top))
    return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    std::set<int64_t> pages;
    if (int rc = tvtoolRangePages(range, doc->pageCount, &pages)) return rc;
    for (int64_t n : pages) {
      ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(n - 1));
      if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      int rc = zpPageSetMargins(page, &widths);
      zpPageRelease(page);
      if (rc) return rc;
    }
    zpDocSetModified(doc);
    printf("margins: %zu pages\n", pages.size());
    return 0;
  });
}
