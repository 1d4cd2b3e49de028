// tvtool box-image FILE PAGE OUT --box TOP,LEFT,BOTTOM,RIGHT [--dpi N] [--depth bitmap|dithered|grey|rgb]
//                  [--password PW]
//
// Renders a box of page PAGE (from 1), given in the page's own units as an image box stores it,
// into a picture as the editor's image boxes and snapshots are rendered (dvkLinkExportImage): the
// format from OUT's extension, N dots per inch. Prints "OUT WxH" from the picture written.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "export/dvklinkexport.h"
#include "export/dvkpagerender.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

struct Named {
  const char* name;
  int32_t value;
};
constexpr Named kDepths[] = {{"rgb", DVK_COLFMT_COLOUR}, {"grey", DVK_COLFMT_GREY}, {"bitmap", DVK_COLFMT_BILEVEL},
                             {"dithered", DVK_COLFMT_DITHERED}};
constexpr Named kExtensions[] = {{".png", DVK_PICFMT_PNG}, {".jpg", DVK_PICFMT_JPEG}, {".jpeg", DVK_PICFMT_JPEG},
                                 {".tif", DVK_PICFMT_TIFF}, {".tiff", DVK_PICFMT_TIFF}};

}  // namespace

int tvtoolBoxImage(TvArgs& args) {
  const char* pageText = args.positional[1];
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", pageText, &pageNumber)) return 2;
  const std::string out = args.positional[2];
  DVKBoxImageSettings settings{0, 150, DVK_COLFMT_COLOUR, 0};
  for (const Named& e : kExtensions)
    if (tvtoolEndsWithNoCase(out, e.name)) settings.format = static_cast<uint32_t>(e.value);
  if (!settings.format) return tvtoolUsageError(args.command, "OUT '%s' is not a .png, .jpg or .tif file", out.c_str());
  float box[4] = {0, 0, 0, 0};
  if (!tvtoolBoxOption(args, "box", box)) return 2;
  if (const char* text = args.value("dpi")) {
    char rest = 0;
    if (sscanf(text, "%d%c", &settings.dpi, &rest) != 1 || settings.dpi < 1 || settings.dpi > 2400)
      return tvtoolUsageError(args.command, "--dpi '%s' is not a number from 1 to 2400", text);
  }
  if (const char* text = args.value("depth")) {
    settings.colour = 0;
    for (const Named& d : kDepths)
      if (strcmp(d.name, text) == 0) settings.colour = d.value;
    if (!settings.colour) return tvtoolUsageError(args.command, "--depth '%s' is not bitmap, dithered, grey or rgb", text);
  }

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  int status = 0;
  ZPDoc* doc = tvtoolOpenAtPage(args, pageText, pageNumber, &status);
  if (!doc) return status;
  const ZPRect zone{box[0], box[1], box[2], box[3]};
  const int rc = dvkLinkExportImage(doc, pageNumber - 1, zone, settings, out.c_str());
  if (rc) {
    tvtoolError();
  } else {
    // The picture's size as the renderer counts it, turned with the page.
    auto width = static_cast<long>(std::floor(((double)box[3] - box[1]) * settings.dpi / 72.0));
    auto height = static_cast<long>(std::floor(((double)box[0] - box[2]) * settings.dpi / 72.0));
    ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
    if (page && (zpPageGetRotate(page) / 90) % 2 != 0) std::swap(width, height);
    if (page) zpPageRelease(page);
    printf("%s %ldx%ld\n", out.c_str(), width, height);
  }
  zpDocClose(doc);
  return rc ? 1 : 0;
}
