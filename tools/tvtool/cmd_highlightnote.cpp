// tvtool highlight-note IN OUT PAGE LEFT BOTTOM RIGHT TOP
//
// Adds a Highlight over one marked line of page PAGE (from 1; the page's own coordinates) with its
// note: a closed Popup of 200 x 200 points beside the highlight's top-left corner, named under
// Popup and naming the highlight as its Parent. Writes the appearance and saves OUT.
#include <cstdio>

#include "annots/zpfannot.h"
#include "annots/zpfannot_write.h"
#include "annots/zphighlight.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  double v[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; i++)
    if (!tvtoolParseReal(args.positional[3 + i], &v[i]))
      return tvtoolUsageError(args.command, "not a number: %s", args.positional[3 + i]);
  if (v[0] >= v[2] || v[1] >= v[3]) return tvtoolUsageError(args.command, "LEFT < RIGHT and BOTTOM < TOP");
  const float left = float(v[0]), bottom = float(v[1]), right = float(v[2]), top = float(v[3]);
  const ZPQuad line{{{left, bottom}, {left, top}, {right, top}, {right, bottom}}};
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    if (pageNumber > zpDocGetPageCount(doc)) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d of %d", pageNumber, zpDocGetPageCount(doc));
      return int(DVK_ERR_OUT_OF_RANGE);
    }
    ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    ZPRect bounds{};
    dvkQuadBounds(&bounds, &line);
    const ZPRect popup = zpHighlightPopupRect(bounds);
    ZPAnnot* annot = zpPageAddHighlight(page, &line, 1, nullptr, nullptr, 1, &popup);
    int rc = annot ? 0 : dvkErrorCodeOr(DVK_ERR_INTERNAL);
    if (!rc) rc = zpPageUpdateAppearances(page);
    zpPageRelease(page);
    if (!rc)
      printf("highlight-note: popup %g %g %g %g\n", double(popup.left), double(popup.bottom), double(popup.right),
             double(popup.top));
    return rc;
  });
}

TvCommandRegistration registration({"highlight-note", "IN OUT PAGE LEFT BOTTOM RIGHT TOP",
                                     "add a Highlight with its note (a Popup)",
                                     "One Highlight over the rectangle of a marked line on PAGE (from 1, the page's\n"
                                     "own points) with its closed note: a Popup of 200 x 200 points 10 in from its\n"
                                     "left and 10 down from its top, linked both ways; OUT is saved.",
                                     {"IN", "OUT", "PAGE", "LEFT", "BOTTOM", "RIGHT", "TOP"},
                                     7,
                                     7,
                                     {},
                                     true,
                                     run});

}  // namespace
