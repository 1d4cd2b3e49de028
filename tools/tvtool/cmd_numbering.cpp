// tvtool tab-order and name-images: the object tool's numbering clicks, given as page points.
//
//   tvtool tab-order IN OUT PAGE X,Y...
//   tvtool name-images IN OUT PAGE PREFIX [--scale 1|2] [--at X,Y]...
//
// tab-order takes the tab-order numbers off every field of PAGE, then numbers the field under each
// point (the page's own space) in turn from 1, as clicks in the tab-order mode do. Prints "field
// ID: N" for each numbered field, "numbered: N" and "saved: OUT".
// name-images names the images of PAGE as picks in the image-naming mode do: those under each --at
// point in turn, else every image of the page in drawing order (a rubber band over the page).
// Prints "image K: NAME" for each image picked (K from 1 in the page's drawing order), "named: N"
// and "saved: OUT".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpnumbering.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zptlfield.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"
#include "content/zpdisplaylist.h"

namespace {

// "X,Y" as a page point; false otherwise.
bool parsePoint(const char* text, ZPPoint* out) {
  const char* comma = text ? strchr(text, ',') : nullptr;
  if (!comma) return false;
  const std::string x(text, size_t(comma - text));
  double px = 0, py = 0;
  if (!tvtoolParseReal(x.c_str(), &px) || !tvtoolParseReal(comma + 1, &py)) return false;
  if (px < -14400 || px > 14400 || py < -14400 || py > 14400) return false;
  *out = ZPPoint{float(px), float(py)};
  return true;
}

}  // namespace

int tvtoolTabOrder(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  std::vector<ZPPoint> points;
  for (size_t i = 3; i < args.positional.size(); i++) {
    ZPPoint p{};
    if (!parsePoint(args.positional[i], &p)) return tvtoolUsageError(args.command, "'%s' is not X,Y", args.positional[i]);
    points.push_back(p);
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  // Saved as the program saves, with its layout data, so that the fields stay on their text.
  zpSetAddPallexInfo(1);
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  if (pageNumber > zpDocGetPageCount(edit.core()))
    return tvtoolUsageError(args.command, "PAGE %d is past the last page", int(pageNumber));
  ZPPage* page = edit.openPage(pageNumber);
  if (!page) return tvtoolError();
  zpPageClearTabOrders(page);
  int32_t next = 1;
  for (const ZPPoint& p : points) {
    ZPDict* field = nullptr;
    if (!zpPageAssignTabOrder(page, p, next, &field)) {
      dvkErrorClear();
      continue;
    }
    printf("field %u: %d\n", zpFieldGetId(field), int(next));
    next++;
  }
  printf("numbered: %d\n", int(next - 1));
  zpPageSetEdited(page);
  if (edit.save(args.positional[1])) return tvtoolError();
  printf("saved: %s\n", args.positional[1]);
  return 0;
}

int tvtoolNameImages(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  const char* prefix = args.positional[3];
  if (!*prefix) return tvtoolUsageError(args.command, "PREFIX is empty");
  int32_t scale = 1;
  if (const char* s = args.value("scale"); s && !tvtoolParseInt(s, 1, 2, &scale))
    return tvtoolUsageError(args.command, "--scale is 1 or 2, not '%s'", s);
  std::vector<ZPPoint> points;
  for (const auto& [name, values] : args.options) {
    if (name != "at" || values.empty()) continue;
    const char* at = values[0];
    ZPPoint p{};
    if (!parsePoint(at, &p)) return tvtoolUsageError(args.command, "--at '%s' is not X,Y", at);
    points.push_back(p);
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  if (pageNumber > zpDocGetPageCount(edit.core()))
    return tvtoolUsageError(args.command, "PAGE %d is past the last page", int(pageNumber));
  ZPPage* page = edit.openPage(pageNumber);
  if (!page) return tvtoolError();
  int32_t count = 0;
  ZPVisual** images = zpPageGetImageArray(page, &count, 0);
  std::vector<ZPVisual*> picks;
  if (points.empty()) picks.assign(images, images + count);
  for (const ZPPoint& p : points)
    if (ZPVisual* v = zpPageFindImageAt(page, p.x, p.y)) picks.push_back(v);
  int32_t counter = 0, named = 0;
  // One pick at a time, as the tool names each pick.
  for (ZPVisual* v : picks) named += zpPageNameImages(page, &v, 1, prefix, &counter, scale);
  for (ZPVisual* v : picks) {
    int32_t k = 0;
    while (k < count && images[k] != v) k++;
    const char* name = zpImageGetName(v, 0);
    printf("image %d: %s\n", int(k + 1), name ? name : "");
  }
  free(images);
  printf("named: %d\n", int(named));
  zpPageSetEdited(page);
  if (edit.save(args.positional[1])) return tvtoolError();
  printf("saved: %s\n", args.positional[1]);
  return 0;
}
