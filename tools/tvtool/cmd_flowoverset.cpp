// tvtool flow-overset IN OUT PAGE [--password PW]
//
// Opens page PAGE (from 1) for editing as the editor does and moves the text that runs out of each
// box of a linked chain on into the boxes after it (what the editor does when a block is entered
// or a new box is linked after an overflowing one); the chains that gave text are laid out again,
// and the document is saved as OUT. Prints
//   moved: N        (boxes that gave text on)
//   saved: OUT
#include <cstdio>
#include <set>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "runtime/diag.h"
#include "text/zptlflowoverset.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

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
  ZPPage* page = edit.openPage(pageNumber);
  if (!page) return tvtoolError();
  // Each chain once, from its first line.
  std::set<ZPTLine*> chains;
  int64_t guard = 0;
  for (ZPTextGalley* g = zpPageGetGalleyList(page); g && guard < 10000000; g = g->nextGalley, guard++)
    if (!g->removed && zpGalleyGetFirstLine(g)) chains.insert(zpTLGetFirstLine(zpGalleyGetFirstLine(g)));
  int32_t total = 0;
  for (ZPTLine* first : chains) {
    int32_t moved = 0;
    if (zpTLFlowOversetText(first, &moved) != 0) return tvtoolError();
    if (moved > 0 && zpTLReflow(first, 0, nullptr) != 0) return tvtoolError();
    total += moved;
  }
  if (edit.save(args.positional[1]) != 0) return tvtoolError();
  printf("moved: %d\nsaved: %s\n", total, args.positional[1]);
  return 0;
}

TvCommandRegistration reg({"flow-overset", "IN OUT PAGE",
                           "moves text that runs out of linked boxes on into the next boxes",
                           "Prints \"moved: N\" (boxes that gave text on) and the output.",
                           {"IN", "OUT", "PAGE"},
                           3,
                           3,
                           {},
                           true,
                           run});

}  // namespace
