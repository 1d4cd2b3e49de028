// tvtool runs IN OUT [RANGE] (--split | --merge) [--password PW]
//
// Splits or merges the text runs of the pages of RANGE (every page without one) and saves: --split
// cuts every run before each of its inner white-space characters, --merge joins neighbouring runs
// that continue one another as a freshly parsed page does. Each page is written again from its
// display list, so readers must find every character where it was. Prints "page N: runs BEFORE ->
// AFTER" for each page. A page whose content cannot be read is left as it is, its error printed as
// "page N: error CODE: MESSAGE"; OUT is still written, with exit status 1.
#include <cstdio>
#include <vector>

#include "pdf/zpsettings.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "text/zptext.h"

#include "tools/tvtool/pageloop.h"
#include "tools/tvtool/tvtool.h"

namespace {

int32_t countRuns(ZPPage* page) {
  int32_t n = 0;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
    if (zpVisualAsText(v)) n++;
  return n;
}

int splitPage(ZPPage* page) {
  // The runs as they stand before any cut: a cut-off tail needs no second look.
  std::vector<ZPVisual*> runs;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
    if (zpVisualAsText(v)) runs.push_back(v);
  for (ZPVisual* v : runs)
    if (int rc = zpTextSplitAtBlanks(page, v)) return rc;
  return 0;
}

}  // namespace

int tvtoolRuns(TvArgs& args) {
  const char* range = args.positional.size() > 2 ? args.positional[2] : nullptr;
  if (range && !tvtoolRangeArg(args, "RANGE", range)) return 2;
  bool split = args.has("split"), merge = args.has("merge");
  if (split == merge) return tvtoolUsageError(args.command, "give one of --split and --merge");
  return tvtoolEditPages(args, range, [split](ZPDoc* doc, int64_t n) {
    ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(n - 1));
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int status = 0;
    // The runs as the file's text operators made them, not as loading merges them.
    uint8_t keep = zpSetKeepTextRuns(1);
    zpPageGetVisList(page, &status);
    zpSetKeepTextRuns(keep);
    int rc = status;
    int32_t before = rc ? 0 : countRuns(page);
    if (!rc) rc = split ? splitPage(page) : zpPageMergeTextRuns(page);
    if (!rc) {
      // Written again even when nothing changed, so that what a reader finds is this engine's output.
      zpPageSetEdited(page);
      printf("page %lld: runs %d -> %d\n", static_cast<long long>(n), before, countRuns(page));
    }
    zpPageRelease(page);
    return rc;
  });
}
