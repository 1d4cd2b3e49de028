// tvtool main-colour-space FILE PAGE [--password PW]
//
// Prints the colour space that page PAGE (from 1) paints with most, as the colour dialogs take it
// when nothing they could show has a colour: each text and path counted once, by its stroke when it
// strokes, else by its fill; the lower kind wins a tie. "none" for a page that paints nothing.
#include <cstdio>

#include "content/zpcolour.h"
#include "content/zpcolourcat.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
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
  const int32_t kind = zpPageGetMainColourSpace(page);
  zpPageRelease(page);
  zpDocClose(doc);
  printf("%s\n", kind < 0 ? "none" : zpColourSpaceKindName(uint8_t(kind)));
  return 0;
}

TvCommandRegistration registration(
    {"main-colour-space", "FILE PAGE", "print the colour space a page paints with most",
     "Each text and path of page PAGE (from 1) counts once, by its stroke when it strokes, else by its\n"
     "fill; the lower kind wins a tie. Prints the space's name (DeviceGray, DeviceRGB, DeviceCMYK,\n"
     "Separation...) or 'none' when the page paints nothing.\n",
     {"FILE", "PAGE"}, 2, 2, {}, true, run});

}  // namespace
