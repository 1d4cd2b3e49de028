// tvtool watermark IN OUT SOURCE [RANGE] [--page N] [--opacity PERCENT]
// tvtool unwatermark IN OUT [RANGE]
// tvtool opacity-group IN OUT PAGE FROM TO PERCENT [--multiply]
//
// Watermarks through the engine: a page of SOURCE placed on the pages of RANGE as a watermark (a
// form marked DravikWatermark, placed as the watermark dialog places it), and the watermark forms
// taken off the pages again; a run of a page's own visuals wrapped into a transparency form drawn at
// an opacity. Each saves IN as OUT through the engine's save driver.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "content/pictures/zpplace.h"
#include "content/zpwatermark.h"
#include "runtime/diag.h"

#include "tools/tvtool/pageloop.h"
#include "tools/tvtool/tvtool.h"

namespace {

// An opacity in percent, 1 to 100; false after the usage error that names it.
bool parseOpacity(const TvArgs& args, const char* text, float* out, const char* name = "--opacity",
                  double lowest = 1) {
  char* end = nullptr;
  errno = 0;
  double value = strtod(text, &end);
  if (end == text || *end || errno || !std::isfinite(value) || value < lowest || value > 100) {
    tvtoolUsageError(args.command, "%s '%s' is not a percentage from %g to 100", name, text, lowest);
    return false;
  }
  *out = static_cast<float>(value / 100);
  return true;
}

}  // namespace

int tvtoolWatermark(TvArgs& args) {
  const char* source = args.positional[2];
  const char* range = args.positional.size() > 3 ? args.positional[3] : nullptr;
  if (range && !tvtoolRangeArg(args, "RANGE", range)) return 2;
  int32_t sourcePage = 1;
  if (const char* page = args.value("page"); page && !tvtoolPageNumber(args, "--page", page, &sourcePage)) return 2;
  float opacity = 1;
  if (const char* percent = args.value("opacity"); percent && !parseOpacity(args, percent, &opacity)) return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    std::set<int64_t> pages;
    if (int rc = tvtoolPagesOf(range, doc->pageCount, &pages)) return rc;
    // One request for the run, as the watermark dialog places it: pages of one box and turn share
    // the form the first of them made.
    ZPPagePlacement request{};
    request.doc = doc;
    request.sourcePath = source;
    request.sourcePage = static_cast<uint32_t>(sourcePage - 1);
    request.mode = ZPPLACE_FIT;
    request.watermark = 1;
    request.opacity = opacity;
    for (int64_t n : pages) {
      request.pageIndex = static_cast<uint32_t>(n - 1);
      if (int rc = zpDocPlacePage(&request)) return rc;
    }
    printf("watermarked: %zu\n", pages.size());
    return 0;
  });
}

int tvtoolUnwatermark(TvArgs& args) {
  const char* range = args.positional.size() > 2 ? args.positional[2] : nullptr;
  if (range && !tvtoolRangeArg(args, "RANGE", range)) return 2;
  return tvtoolEditPages(args, range, [](ZPDoc* doc, int64_t n) {
    ZPRect area{};
    int32_t removed = 0;
    int rc = zpDocRemoveWatermark(doc, static_cast<int32_t>(n - 1), &area, &removed);
    if (!rc && removed)
      printf("page %lld: removed %d [%g %g %g %g]\n", static_cast<long long>(n), removed, area.left, area.bottom,
             area.right, area.top);
    return rc;
  });
}

int tvtoolOpacityGroup(TvArgs& args) {
  int32_t pageNumber = 0, from = 0, to = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber) ||
      !tvtoolPageNumber(args, "FROM", args.positional[3], &from) ||
      !tvtoolPageNumber(args, "TO", args.positional[4], &to))
    return 2;
  if (to < from) return tvtoolUsageError(args.command, "TO %d comes before FROM %d", to, from), 2;
  float opacity = 1;
  if (!parseOpacity(args, args.positional[5], &opacity, "PERCENT", 0)) return 2;
  const int32_t blend = args.has("multiply") ? 1 : 0;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    if (pageNumber > doc->pageCount) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d is past the last page %d", pageNumber, doc->pageCount);
      return DVK_ERR_OUT_OF_RANGE;
    }
    ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
    if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    int status = 0;
    ZPVisual* v = zpPageGetVisList(page, &status);
    ZPVisual *first = nullptr, *last = nullptr;
    int32_t n = 0;
    for (; v && n < to; v = v->next) {
      if (++n == from) first = v;
      if (n == to) last = v;
    }
    int rc = 0;
    if (!first || !last) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d draws %d objects, not %d to %d", pageNumber, n, from, to);
      rc = DVK_ERR_OUT_OF_RANGE;
    } else if (ZPVisual* group = zpPageCreateTransparencyGroup(page, first, last, opacity, blend, 0)) {
      printf("grouped: %d objects as %s\n", to - from + 1, zpVisualIsFormGroup(group) ? "a transparency form" : "a group");
    } else {
      rc = dvkErrorCodeOr(DVK_ERR_INTERNAL);
    }
    zpPageRelease(page);
    return rc;
  });
}
