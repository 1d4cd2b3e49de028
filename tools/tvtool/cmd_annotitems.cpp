// tvtool annotitems FILE [--password PW]
//
// Lists the editor's annotation items of the file as an editor document reads them from the pages'
// Link annotations, in page and Annots order, one line each:
//   page P: KIND[/ACTION] pages A-B [LEFT BOTTOM RIGHT TOP][ label "TEXT"]
// KIND is the box kind, "Snapshot" or "Link" (with the link's action kind); A-B the pages (from 1)
// the item covers.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* editor = runway ? dvkDocCreateFromZPDoc(runway, doc, 0) : nullptr;
  const int code = editor ? 0 : tvtoolError();
  std::vector<DVKAnnot*> items;
  for (DVKAnnot* item = editor ? editor->itemList : nullptr; item; item = dvkAnnotGetNext(item))
    if (item->kind) items.push_back(item);
  // The list holds the last annotation of the last page first.
  for (auto at = items.rbegin(); at != items.rend(); ++at) {
    DVKAnnot* item = *at;
    const char* action = dvkAnnotGetActionName(item);
    const DVKPageRange* range = dvkAnnotGetRange(item);
    const ZPRect& r = item->rect;
    std::string line = "page " + std::to_string(item->pageNum + 1) + ": " + dvkAnnotGetKind(item) +
                       (action ? std::string("/") + action : "") + " pages " +
                       std::to_string(dvkRangePartFirst(range, 0) + 1) + "-" + std::to_string(dvkRangePartLast(range, 0) + 1) +
                       " [" + tvtoolNumber(r.left) + " " + tvtoolNumber(r.bottom) + " " + tvtoolNumber(r.right) + " " +
                       tvtoolNumber(r.top) + "]";
    if (item->label[0]) line += std::string(" label \"") + item->label + "\"";
    printf("%s\n", line.c_str());
  }
  dvkDocFreeKeepZPDoc(editor);
  runwayFree(runway);
  zpDocClose(doc);
  return code;
}

TvCommandRegistration registration({
    "annotitems",
    "FILE [--password PW]",
    "list the editor's annotation items (boxes and links) read from the file's Link annotations",
    "'page P: KIND[/ACTION] pages A-B [LEFT BOTTOM RIGHT TOP][ label \"TEXT\"]' for each item, in page\n"
    "and Annots order.\n",
    {"FILE"},
    1,
    1,
    {},
    true,
    run,
});

}  // namespace
