// tvtool field-box FILE PAGE X Y [--size PT] [--force-box] [--password PW]
//
// Finds the fill-in field of a printed form under the point X,Y (points, the page's own space) of
// page PAGE as the form tool does, from the page's vector graphics and text alone, and prints
//   field: LEFT BOTTOM RIGHT TOP
//   line: 0|1
//   box: 0|1
// or "field: none". --size is the expected text size (14 without it); --force-box takes a path's
// own box as a tick box whatever its shape.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpfieldbox.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

bool parseNumber(const char* text, float limit, float* out) {
  const char* end = text + strlen(text);
  auto [at, ec] = std::from_chars(text, end, *out);
  return ec == std::errc() && at == end && std::isfinite(*out) && std::fabs(*out) <= limit;
}

}  // namespace

int tvtoolFieldBox(TvArgs& args) {
  int32_t n = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[1], &n)) return 2;
  float x = 0, y = 0, size = 0;
  if (!parseNumber(args.positional[2], 14400, &x) || !parseNumber(args.positional[3], 14400, &y))
    return tvtoolUsageError(args.command, "X and Y are numbers of points (at most 14400)");
  if (const char* s = args.value("size"); s && (!parseNumber(s, 1000, &size) || size <= 0))
    return tvtoolUsageError(args.command, "--size '%s' is not a size from 0 to 1000 points", s);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  if (n > doc->pageCount) {
    const int32_t pages = doc->pageCount;
    zpDocClose(doc);
    return tvtoolUsageError(args.command, "page %d: %s has %d pages", n, args.positional[0], pages);
  }
  TvPageList list;
  int rc = tvtoolPageListOpen(doc, n - 1, &list);
  if (rc) {  // printed by the page's opening
    zpDocClose(doc);
    return 1;
  }
  ZPRect rect{};
  int line = 0, box = 0;
  ZPVisual* visual = nullptr;
  if (zpPageFindFieldBoxAt(list.page, ZPPoint{x, y}, &rect, &line, &box, size, args.has("force-box") ? 1 : 0,
                           &visual)) {
    printf("field: %.2f %.2f %.2f %.2f\nline: %d\nbox: %d\n", rect.left, rect.bottom, rect.right, rect.top, line, box);
  } else {
    printf("field: none\n");
  }
  rc = tvtoolPageListFinish(n - 1, &list);
  zpDocClose(doc);
  return rc ? 1 : 0;
}
