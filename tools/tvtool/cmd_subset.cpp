// tvtool subset-fonts IN OUT [--password PW]
//
// Opens IN and saves it as OUT with every page's fonts subset to the characters the document
// shows: the save's whole-document font subsetting. Prints how many fonts were subset.
#include <cstdio>

#include "document/zpdoc.h"
#include "fonts/zpfont.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"
#include "fonts/zpdocfonts.h"

int tvtoolSubsetFonts(TvArgs& args) {
  const char* in = args.positional[0];
  const char* out = args.positional[1];
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(in);
  if (!doc) return tvtoolOpenError();
  zpSetSubsetFonts(1);
  int options[ZPSAVE_OPT_COUNT] = {};
  options[ZPSAVE_OPT_SUBSET] = 1;
  int rc = zpSerialise(out, doc, options[0], options[1], options[2], options[3], options[4], nullptr, 0);
  if (rc) {
    zpDocClose(doc);
    return tvtoolError();
  }
  int subset = 0;
  for (ZPFont* font = zpDocFonts(doc)->fonts; font; font = font->next) subset += font->subsetFlag != 0;
  zpDocClose(doc);
  printf("subset: %d font%s\n", subset, subset == 1 ? "" : "s");
  printf("saved: %s\n", out);
  return 0;
}
