// tvtool content-box FILE PAGE [--password PW]
//
// Prints the box of what page PAGE (from 1) shows: the union of its visuals' boxes within the crop
// box, as "X0 Y0 X1 Y1" in page space (PDF units, lower left first), or "empty" for a page that
// shows nothing. The view's "fit visible" zoom fits this box.
#include <cstdio>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

int tvtoolContentBox(TvArgs& args) {
  int32_t number = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[1], &number)) return 2;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  ZPPage* page = number <= zpDocGetPageCount(doc) ? zpDocGetPage(doc, number - 1) : nullptr;
  if (!page) {
    zpDocClose(doc);
    DVKERR(DVK_ERR_OUT_OF_RANGE, "no page %d", number);
    return tvtoolError();
  }
  ZPRect box{};
  const int rc = zpPageGetContentBox(page, &box);
  zpPageRelease(page);
  zpDocClose(doc);
  if (rc) return tvtoolError();
  if (box.right <= box.left && box.top <= box.bottom) printf("empty\n");
  else printf("%.2f %.2f %.2f %.2f\n", box.left, box.bottom, box.right, box.top);
  return 0;
}
