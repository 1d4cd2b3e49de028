// tvtool parsed-annots FILE [PAGE] [--password PW]
//
// Prints the parsed annotation records of every page (or page PAGE) in list order, one a line:
//   page N: KIND rect=[L B R T] flags=F colour=R,G,B|none opacity=O appearance=[L B R T]|none
// The appearance box is that of the list read from the stored appearance stream, relative to the
// rectangle's lower-left corner; "none" for an annotation kept without one. Numbers are written
// locale-free with up to three decimals.
#include <cstdio>
#include <string>

#include "annots/zpfannot.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/realnum.h"

#include "tools/tvtool/tvtool.h"

namespace {

std::string number(float v) {
  char buffer[64];
  dvkFixedToChars(buffer, sizeof buffer, v, 3);
  return buffer;
}

std::string rect(const ZPRect& r) {
  return "[" + number(r.left) + " " + number(r.bottom) + " " + number(r.right) + " " + number(r.top) + "]";
}

}  // namespace

int tvtoolParsedAnnots(TvArgs& args) {
  int32_t only = 0;
  if (args.positional.size() > 1 && !tvtoolPageNumber(args, "PAGE", args.positional[1], &only)) return 2;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  int32_t pages = zpDocGetPageCount(doc);
  if (only > pages) {
    zpDocClose(doc);
    return tvtoolUsageError(args.command, "page %d: %s has %d pages", only, args.positional[0], pages);
  }
  int result = 0;
  for (int32_t n = only ? only - 1 : 0; n < (only ? only : pages); n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) {
      result = tvtoolError();
      break;
    }
    for (ZPAnnot* a = zpPageGetAnnotList(page); a; a = a->next) {
      std::string colour = a->hasColour ? number(a->colour[0]) + "," + number(a->colour[1]) + "," + number(a->colour[2])
                                        : "none";
      printf("page %d: %s rect=%s flags=%u colour=%s opacity=%s appearance=%s\n", n + 1, zpAnnotKindName(a->kind),
             rect(a->rect).c_str(), a->flags, colour.c_str(), number(a->opacity).c_str(),
             a->normal.list ? rect(a->normal.box).c_str() : "none");
    }
    zpPageRelease(page);
  }
  zpDocClose(doc);
  return result;
}
