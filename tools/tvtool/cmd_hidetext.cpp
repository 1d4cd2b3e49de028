// tvtool hide-text IN OUT [RANGE] [--password PW]
//
// Hides the text of the pages of RANGE (every page without one) as the window's Hide all text
// does: each string keeps its place, font and codes, so readers still find it, but paints nothing.
// Prints "page N: hidden COUNT" for each page with text. A page whose content cannot be read to
// its end is left as it is, its error printed as "page N: error CODE: MESSAGE"; the others are
// still done and OUT is written, with exit status 1.
#include <cstdio>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zphidetext.h"
#include "runtime/diag.h"

#include "tools/tvtool/pageloop.h"
#include "tools/tvtool/tvtool.h"

int tvtoolHideText(TvArgs& args) {
  const char* range = args.positional.size() > 2 ? args.positional[2] : nullptr;
  if (range && !tvtoolRangeArg(args, "RANGE", range)) return 2;
  return tvtoolEditPages(args, range, [](ZPDoc* doc, int64_t n) {
    ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(n - 1));
    int32_t hidden = 0;
    int rc = page ? zpPageHideText(page, &hidden) : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    if (page) zpPageRelease(page);
    if (!rc && hidden) printf("page %lld: hidden %d\n", static_cast<long long>(n), hidden);
    return rc;
  });
}
