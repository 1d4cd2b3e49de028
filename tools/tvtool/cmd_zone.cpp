// tvtool zone FILE PAGE OUT --box TOP,LEFT,BOTTOM,RIGHT --size WxH [--colour rgb|grey|cmyk|mono|dither]
//            [--smooth] [--password PW]
//
// Renders the box of page PAGE (from 1; page units as the page is shown, top above bottom) into a
// picture of W x H pixels as content export renders its zones (dvkPageRenderZone): the picture
// format from OUT's extension (.png, .bmp, .jpg or .jpeg, .tif or .tiff, .pnm), the colours of
// --colour (rgb unless given; cmyk only in a TIFF, mono and dither not in a JPEG, a .pnm grey or
// rgb only), drawn at twice the size and averaged down with --smooth. Prints "OUT WxH".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "export/dvkpagerender.h"
#include "export/dvkstyle.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

struct Named {
  const char* name;
  int32_t value;
};
constexpr Named kColours[] = {{"rgb", DVK_COLFMT_COLOUR}, {"grey", DVK_COLFMT_GREY}, {"cmyk", DVK_COLFMT_CMYK},
                              {"mono", DVK_COLFMT_BILEVEL}, {"dither", DVK_COLFMT_DITHERED}};
constexpr Named kExtensions[] = {{".png", DVK_PICFMT_PNG}, {".bmp", DVK_PICFMT_BMP}, {".jpg", DVK_PICFMT_JPEG},
                                 {".jpeg", DVK_PICFMT_JPEG}, {".tif", DVK_PICFMT_TIFF}, {".tiff", DVK_PICFMT_TIFF},
                                 {".pnm", DVK_PICFMT_PNM}};

}  // namespace

int tvtoolZone(TvArgs& args) {
  const char* pageText = args.positional[1];
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", pageText, &pageNumber)) return 2;
  const std::string out = args.positional[2];
  uint32_t format = 0;
  for (const Named& e : kExtensions)
    if (tvtoolEndsWithNoCase(out, e.name)) format = static_cast<uint32_t>(e.value);
  if (!format) return tvtoolUsageError(args.command, "OUT '%s' is not a .png, .bmp, .jpg, .tif or .pnm file", out.c_str());
  float box[4] = {0, 0, 0, 0};
  if (!tvtoolBoxOption(args, "box", box)) return 2;
  int width = 0, height = 0;
  char rest = 0;
  const char* sizeText = args.value("size");
  if (!sizeText || sscanf(sizeText, "%dx%d%c", &width, &height, &rest) != 2 || width < 1 || height < 1)
    return tvtoolUsageError(args.command, "--size '%s' is not WxH in pixels", sizeText ? sizeText : "");
  int32_t colour = DVK_COLFMT_COLOUR;
  if (const char* text = args.value("colour")) {
    colour = 0;
    for (const Named& c : kColours)
      if (strcmp(c.name, text) == 0) colour = c.value;
    if (!colour) return tvtoolUsageError(args.command, "--colour '%s' is not rgb, grey, cmyk, mono or dither", text);
  }

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  int status = 0;
  ZPDoc* doc = tvtoolOpenAtPage(args, pageText, pageNumber, &status);
  if (!doc) return status;
  ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
  DVKStyle* style = page ? dvkStyleCreate() : nullptr;
  DVKPicStyle* pic = style ? dvkPicStyleCreate() : nullptr;
  int rc = pic ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    dvkStyleSetPicStyle(style, pic, 1);
    dvkPicStyleSetFlags(pic, format);
    dvkPicStyleSetColourFormat(pic, colour);
    dvkPicStyleSetResolution(pic, static_cast<float>(width), static_cast<float>(height), DVK_PICRES_PIXELS);
    const ZPRect zone{box[0], box[1], box[2], box[3]};
    const DVKRenderRecord record{doc, page, &zone, style, out.c_str(), nullptr, 0, args.has("smooth") ? 1 : 0, 0};
    rc = dvkPageRenderZone(&record);
  }
  if (rc) tvtoolError();
  else printf("%s %dx%d\n", out.c_str(), width, height);
  dvkStyleFree(style);
  if (page) zpPageRelease(page);
  zpDocClose(doc);
  return rc ? 1 : 0;
}
