// libFuzzer target: arbitrary bytes opened as a PDF document from memory, then its outline is
// walked with every item's title and destination read (explicit, named through Dests and the Names
// tree, GoTo actions), searched by title, counted again, and edited: the first item moved after
// the last and into it, a bookmark appended and the first one deleted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "annots/viewdest.h"
#include "annots/zpbookmarks.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"
#include "fuzz/fuzz_document.h"

namespace {

struct Walked {
  ZPDoc* doc;
  int items;
};

int visit(ZPObj* item, int32_t, void* user) {
  auto* walked = static_cast<Walked*>(user);
  free(zpBookmarkGetiTitle(item));
  char title[ZPBOOKMARK_TITLE_SIZE];
  zpBookmarkGetTitle(item, title);
  ZPViewDest dest{};
  zpDocGetViewDest(walked->doc, item->payload.dict, &dest);
  zpAnnotGetViewDest(walked->doc, item->payload.dict, &dest);
  dvkErrorClear();
  return ++walked->items < 2000 ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  Walked walked{doc, 0};
  zpBookmarkWalk(doc, visit, &walked);
  int32_t count = 0;
  free(zpBookmarkFindByTitle(doc, "Introduction", &count));
  ZPObj* root = zpDocGetOutlines(doc);
  zpBookmarkUpdateCounts(doc, root);
  ZPObj* first = zpBookmarkGetFirst(root);
  ZPObj* last = zpBookmarkGetLastSibling(first);
  if (first->kind != ZPOBJ_NULL && last != first) {
    zpBookmarkMove(doc, first, last, 1);
    zpBookmarkMove(doc, zpBookmarkGetFirst(zpDocGetOutlines(doc)), last, 0);
  }
  const ZPRect rect{100, 0, 0, 100};
  if (doc->pageCount > 0) zpBookmarkAppend(doc, u"new", 0, &rect, 0);
  zpBookmarkDelete(doc, zpBookmarkGetFirst(zpDocGetOutlines(doc)));
  walked.items = 0;
  zpBookmarkWalk(doc, visit, &walked);
  dvkErrorClear();
  zpDocClose(doc);
  return 0;
}
