// tvtool flip IN OUT PAGE
//
// Mirrors page PAGE (from 1) horizontally, as a translation into a language written the other way
// does before the text goes in: drawings and the crop box are mirrored, text boxes and pictures
// move to their mirrored places unmirrored and the text is reflowed; the document is saved as OUT.
#include <cstdio>

#include "runtime/diag.h"
#include "text/zppageflip.h"
#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  if (int rc = tvtoolCheckEditPage(args, edit, pageNumber)) return rc;
  ZPPage* page = tvtoolOpenEditPage(edit, pageNumber);
  if (!page) return 1;
  if (zpPageFlipHorizontal(page)) return tvtoolError();
  if (edit.save(args.positional[1])) return tvtoolError();
  printf("flipped: page %d\n", pageNumber);
  return 0;
}

TvCommandRegistration registration({"flip", "IN OUT PAGE", "mirror a page horizontally, keeping its text readable",
                                    "Drawings and the crop box are mirrored; text boxes and pictures move to their\n"
                                    "mirrored places without being mirrored, and the text is reflowed.",
                                    {"IN", "OUT", "PAGE"}, 3, 3, {}, true, run});

}  // namespace
