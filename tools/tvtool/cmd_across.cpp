// tvtool across IN OUT PAGE LEFT BOTTOM RIGHT TOP RANGE (--clone [--delete-first] | --delete)
//     [--odd | --even] [--password PW]
//
// Selects the objects of page PAGE inside the box (points, y up), as a marquee does, then copies
// them onto every page of RANGE at the same place (--clone; --delete-first deletes what lies there
// first), or deletes from those pages whatever lies where they lie (--delete). --odd and --even
// keep to the odd or even pages of RANGE. Prints "selected: N", "pages: N" (the pages done) and
// the saved file.
#include <cstdio>
#include <set>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_acrosspages.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

int tvtoolAcross(TvArgs& args) {
  const bool clone = args.has("clone"), remove = args.has("delete");
  if (clone == remove) return tvtoolUsageError(args.command, "give one of --clone and --delete");
  if (args.has("delete-first") && !clone) return tvtoolUsageError(args.command, "--delete-first goes with --clone");
  if (args.has("odd") && args.has("even")) return tvtoolUsageError(args.command, "give --odd or --even, not both");
  const int restriction = args.has("odd") ? 1 : args.has("even") ? 2 : 0;
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  ZPRect box{};
  float* sides[4] = {&box.left, &box.bottom, &box.right, &box.top};
  for (int i = 0; i < 4; i++) {
    double value = 0;
    if (!tvtoolParseReal(args.positional[3 + i], &value))
      return tvtoolUsageError(args.command, "not a number: %s", args.positional[3 + i]);
    *sides[i] = static_cast<float>(value);
  }
  if (!tvtoolRangeArg(args, "RANGE", args.positional[7])) return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    if (pageNumber > doc->pageCount) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d: the file has %d pages", static_cast<int>(pageNumber),
             static_cast<int>(doc->pageCount));
      return static_cast<int>(DVK_ERR_OUT_OF_RANGE);
    }
    std::set<int64_t> numbers;
    if (int rc = tvtoolRangePages(args.positional[7], doc->pageCount, &numbers)) return rc;
    std::vector<int32_t> pages;
    for (int64_t n : numbers)
      if (zpAcrossPagesPasses(static_cast<int32_t>(n), restriction)) pages.push_back(static_cast<int32_t>(n - 1));
    const int32_t source = pageNumber - 1;
    ZPPage* page = zpDocGetPage(doc, source);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int status = 0;
    zpPageGetVisList(page, &status);
    ZPSelect* select = zpDocGetSelect(doc);
    zpSelectClear(select);
    int rc = zpSelectInRects(select, source, &box, 1);
    printf("selected: %u\n", rc ? 0u : zpSelectCount(select));
    int32_t done = 0;
    if (!rc)
      rc = zpSelectAcrossPages(doc, select, source, pages.data(), static_cast<int32_t>(pages.size()),
                               clone ? ZPACROSS_CLONE : ZPACROSS_DELETE, args.has("delete-first") ? 1 : 0,
                               clone ? u"Clone across Pages" : u"Delete across Pages", nullptr, &done);
    if (!rc) printf("pages: %d\n", static_cast<int>(done));
    zpPageRelease(page);
    return rc;
  });
}
