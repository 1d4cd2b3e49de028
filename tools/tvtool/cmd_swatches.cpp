// tvtool swatches FILE [--password PW]
//
// Builds FILE's colour catalogue as the editor's swatch lists do and prints one entry a line:
// its index, its colour space, the colorant name of a Separation, the components (locale-free,
// as stored: 0 to 1) and "text" or "path" (where it was first used), then 'swatches: N'.
#include <charconv>
#include <cstdio>
#include <string>

#include "content/zpcolourcat.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

}  // namespace

int tvtoolSwatches(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  dvkErrorClear();
  int32_t count = 0;
  const ZPColourEntry* entries = zpDocGetColourCatalogue(doc, &count);
  if (!entries && dvkErrorGetCode()) {
    zpDocClose(doc);
    return tvtoolError();
  }
  for (int32_t i = 0; i < count; i++) {
    const ZPColour* c = entries[i].colour;
    std::string line = std::to_string(entries[i].index) + " " + zpColourSpaceKindName(c->kind);
    if (c->kind == ZP_CS_SEPARATION) line += std::string(" /") + (c->colorantName ? c->colorantName : "");
    for (int k = 0; k < c->count && k < ZP_COLOUR_MAX_COMPONENTS; k++) line += " " + tvtoolNumber(c->components[k]);
    line += entries[i].textFlag ? " text" : " path";
    printf("%s\n", line.c_str());
  }
  printf("swatches: %d\n", count);
  zpDocClose(doc);
  return 0;
}
