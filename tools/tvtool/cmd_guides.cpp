// tvtool guides IN OUT PAGE [--x X...] [--y Y...] [--password PW]
//
// Adds ruler guides to page PAGE as dragging them from the rulers does: --x gives vertical lines at
// those x positions, --y horizontal lines at those y positions, in points of the page as it is shown
// (from its lower left corner, turned with the page's rotation). The guides live in the page's
// DravikGuides resources, never in its content. Prints the page's guides afterwards.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/zpguides.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// Every value of every use of the option, each a position in points.
bool positionsArg(const TvArgs& args, const char* name, std::vector<float>* out) {
  for (const auto& [option, values] : args.options) {
    if (option != name) continue;
    for (const char* text : values) {
      char* end = nullptr;
      errno = 0;
      const double value = strtod(text, &end);
      if (end == text || *end || errno || !std::isfinite(value) || std::fabs(value) > 14400) {
        tvtoolUsageError(args.command, "--%s '%s' is not a position in points from -14400 to 14400", name, text);
        return false;
      }
      out->push_back(static_cast<float>(value));
    }
  }
  return true;
}

void printGuides(ZPPage* page, int vertical) {
  const int32_t n = zpPageGetGuides(page, vertical, nullptr, 0);
  std::vector<float> positions(static_cast<size_t>(n));
  zpPageGetGuides(page, vertical, positions.data(), n);
  printf("%s:", vertical ? "x" : "y");
  for (float p : positions) printf(" %g", static_cast<double>(p));
  printf("\n");
}

int run(TvArgs& args) {
  const char* pageText = args.positional[2];
  char* end = nullptr;
  errno = 0;
  const long number = strtol(pageText, &end, 10);
  if (end == pageText || *end || errno || number < 1 || number > INT32_MAX) {
    tvtoolUsageError(args.command, "PAGE '%s' is not a page number from 1", pageText);
    return 2;
  }
  std::vector<float> xs, ys;
  if (!positionsArg(args, "x", &xs) || !positionsArg(args, "y", &ys)) return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    if (number > doc->pageCount) {
      tvtoolUsageError(args.command, "PAGE %ld is past the last page of %s (%d)", number, args.positional[0],
                       doc->pageCount);
      return TVTOOL_USAGE_REFUSED;
    }
    ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(number - 1));
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int rc = 0;
    for (float x : xs)
      if (!rc) rc = zpPageAddGuideX(page, x);
    for (float y : ys)
      if (!rc) rc = zpPageAddGuideY(page, y);
    if (!rc) {
      printGuides(page, 1);
      printGuides(page, 0);
      zpDocSetModified(doc);
    }
    zpPageRelease(page);
    return rc;
  });
}

TvCommandRegistration registration({
    "guides",
    "IN OUT PAGE [--x X...] [--y Y...] [--password PW]",
    "add ruler guides to a page",
    "--x adds vertical guides at those x positions and --y horizontal ones at those y positions, in\n"
    "points of the page as shown (turned with its rotation); either may be given more than once.\n"
    "The guides are kept in the page's DravikGuides resources, never in its content, so the page\n"
    "looks as before. Prints 'x: ...' and 'y: ...', the page's own vertical and horizontal guides.\n",
    {"IN", "OUT", "PAGE"},
    3,
    3,
    {{"x", -1, nullptr, true}, {"y", -1, nullptr, true}},
    true,
    run,
});

}  // namespace
