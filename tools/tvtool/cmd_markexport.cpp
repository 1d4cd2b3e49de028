// tvtool mark-for-export IN OUT PAGE [X,Y] [--off] [--password PW]
//
// Opens PAGE (from 1) for editing as the editor does and marks the text box at the point X,Y (the
// page's own space, points) for export with a fresh stamp, or with --off takes the mark off; without
// a point nothing changes. Prints each text box of the page in display order,
//   box: STAMP LEFT,BOTTOM,RIGHT,TOP    (STAMP the box's "MarkForExport" attribute, 0 when
//                                        unmarked; its bounds in points)
// and saves as OUT unless OUT is "-".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"
#include "text/zppagegalleys.h"

namespace {

bool parsePoint(const char* text, double* x, double* y) {
  const char* comma = std::strchr(text, ',');
  if (!comma) return false;
  const std::string first(text, comma);
  return tvtoolParseReal(first.c_str(), x) && tvtoolParseReal(comma + 1, y);
}

int run(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  double x = 0, y = 0;
  const bool marking = args.positional.size() > 3;
  if (marking && !parsePoint(args.positional[3], &x, &y))
    return tvtoolUsageError(args.command, "X,Y must be two numbers, not \"%s\"", args.positional[3]);
  if (!marking && args.has("off")) return tvtoolUsageError(args.command, "--off needs the point of a box");
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  if (pageNumber > edit.core()->pageCount) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "page %d: the document has %d pages", pageNumber,
                static_cast<int>(edit.core()->pageCount));
    return tvtoolError();
  }
  ZPPage* page = edit.openPage(pageNumber);
  if (!page) return tvtoolError();
  if (marking) {
    ZPTextGalley* box = zpPageFindGalleyAt(page, float(x), float(y));
    if (!box) {
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "No text box at %g,%g", x, y);
      return tvtoolError();
    }
    if (zpGalleySetAttrStamp(box, "MarkForExport", args.has("off") ? 0 : 1) != 0) return tvtoolError();
  }
  int status = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v;) {
    if (!zpGroupIsText(v)) {
      v = zpVisualWalkNext(v);
      continue;
    }
    auto* galley = reinterpret_cast<ZPTextGalley*>(v);
    if (!galley->removed && galley->firstLine) {
      ZPRect r = zpVisualGetBBox(v);
      dvkRectNormalise(&r);
      printf("box: %d %.2f,%.2f,%.2f,%.2f\n", zpGalleyGetAttrInt(galley, "MarkForExport"), r.left, r.bottom, r.right, r.top);
    }
    v = zpVisualGetNext(v) ? zpVisualGetNext(v) : zpVisualNextUp(v);
  }
  if (std::strcmp(args.positional[1], "-") != 0) {
    if (edit.save(args.positional[1]) != 0) return tvtoolError();
    printf("saved: %s\n", args.positional[1]);
  }
  return 0;
}

TvCommandRegistration reg({"mark-for-export", "IN OUT PAGE [X,Y] [--off]",
                           "mark the text box at a point for export, or list the marks",
                           "Stamps the \"MarkForExport\" attribute of the text box at X,Y (points, page space), or\n"
                           "clears it with --off; prints \"box: STAMP LEFT,BOTTOM,RIGHT,TOP\" for each box of the page and\n"
                           "saves as OUT (\"-\": no save).",
                           {"IN", "OUT", "PAGE", "X,Y"},
                           3,
                           4,
                           {{"off", 0, nullptr}},
                           true,
                           run});

}  // namespace
