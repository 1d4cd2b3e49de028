// tvtool text-plus-box IN PAGE X Y [--size PT] [--check-box] [--password PW]
//
// Asks page PAGE (from 1) which box Text Plus typing at the point X,Y (points of the page's own
// space) would go into, for text of the size (14 when not given), and prints
//   box LEFT,BOTTOM,RIGHT,TOP line N check-box N text-box N
// (line 1: the box is the area above a drawn line; text-box 1: it is an existing text box), or
// "no box" when the click would start a free box.
#include <cstdio>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zptextplus.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[1], &pageNumber)) return 2;
  double x = 0, y = 0, size = 14;
  if (!tvtoolParseReal(args.positional[2], &x)) return tvtoolUsageError(args.command, "X '%s' is no number", args.positional[2]);
  if (!tvtoolParseReal(args.positional[3], &y)) return tvtoolUsageError(args.command, "Y '%s' is no number", args.positional[3]);
  if (const char* s = args.value("size"); s && (!tvtoolParseReal(s, &size) || size <= 0 || size > 1000))
    return tvtoolUsageError(args.command, "--size '%s' is no font size", s);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  int status = 0;
  ZPDoc* doc = tvtoolOpenAtPage(args, args.positional[1], pageNumber, &status);
  if (!doc) return status;
  ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
  if (!page) {
    const int rc = tvtoolError();
    zpDocClose(doc);
    return rc;
  }
  ZPTextPlusBox box{};
  const int found = zpPageFindTextPlusBox(page, ZPPoint{float(x), float(y)}, float(size), args.has("check-box") ? 1 : 0, &box);
  if (found)
    printf("box %.2f,%.2f,%.2f,%.2f line %d check-box %d text-box %d\n", box.rect.left, box.rect.bottom, box.rect.right,
           box.rect.top, box.isLine, box.checkBox, box.group ? 1 : 0);
  else
    printf("no box\n");
  zpPageRelease(page);
  zpDocClose(doc);
  return 0;
}

TvCommandRegistration reg({"text-plus-box", "IN PAGE X Y [--size PT] [--check-box]",
                           "the box Text Plus typing at a point goes into",
                           "Prints \"box LEFT,BOTTOM,RIGHT,TOP line N check-box N text-box N\" or \"no box\".",
                           {"IN", "PAGE", "X", "Y"},
                           4,
                           4,
                           {{"size", 1, nullptr}, {"check-box", 0, nullptr}},
                           true,
                           run});

}  // namespace
