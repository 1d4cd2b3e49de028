// The annotation layer's part of a page.
#include "annots/zppageannots.h"

#include <cstdlib>

#include "annots/zpfannot.h"
#include "annots/zpfield.h"
#include "document/zppage.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

ZPPageAnnots* zpPageAnnots(ZPPage* page) {
  if (!page) return nullptr;
  // If the allocation fails the pointer stays null, and the next call tries again.
  if (!page->annotsPart)
    page->annotsPart = static_cast<ZPPageAnnots*>(dvkCalloc(sizeof(ZPPageAnnots), "ZPPageAnnots"));
  return page->annotsPart;
}

void zpPageAnnotsFree(ZPPage* page) {
  ZPPageAnnots* part = page ? page->annotsPart : nullptr;
  if (!part) return;
  zpAnnotListFree(part->annots);
  // The part is still attached to the page while the field records are released, so its list head
  // must not point at freed annotations.
  part->annots = nullptr;
  zpPageFreeFieldList(page, part->fields);
  // The stamp lists go before the artwork pages whose state they refer to.
  for (ZPPageUserStamp* node = part->userStamps; node;) {
    // Frees the nodes alone; the lists they point to lie in stampPool and go with it.
    ZPPageUserStamp* next = node->next;
    free(node);
    node = next;
  }
  dvkChainFree(part->stampPool);
  if (part->stampSources) {
    auto* sources = reinterpret_cast<ZPPageStampSource*>(dvkBufferGetData(part->stampSources));
    // The buffer holds packed entries, so its byte length divided by the entry size gives their
    // number.
    int64_t n = dvkBufferGetLength(part->stampSources) / int64_t(sizeof(ZPPageStampSource));
    for (int64_t i = 0; sources && i < n; i++) zpPageRelease(sources[i].page);
    dvkBufferFree(part->stampSources);
  }
  free(part);
  page->annotsPart = nullptr;
}
