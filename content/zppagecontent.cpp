// The content layer's part of a page.
#include "content/zppagecontent.h"

#include <cstdlib>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"

ZPPageContent* zpPageContent(ZPPage* page) {
  if (!page) return nullptr;
  if (!page->contentPart)
    page->contentPart = static_cast<ZPPageContent*>(dvkCalloc(sizeof(ZPPageContent), "ZPPageContent"));
  return page->contentPart;
}

ZPMatrix zpPageGetBaseMatrix(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (part && part->baseMatrixSet) return part->baseMatrix;
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  return identity;
}

int zpPageSetBaseMatrix(ZPPage* page, const ZPMatrix* matrix) {
  ZPPageContent* part = zpPageContent(page);
  if (!part) return page ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
  part->baseMatrix = *matrix;
  part->baseMatrixSet = 1;
  return 0;
}

int zpPageGetGroupUnlink(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  return part && part->keepGroupFlows ? 0 : 1;
}

void zpPageSetGroupUnlink(ZPPage* page, int unlink) {
  if (unlink && (!page || !page->contentPart)) return;
  if (ZPPageContent* part = zpPageContent(page)) part->keepGroupFlows = unlink ? 0 : 1;
  else dvkErrorClear();
}

DVKChain* zpPageGetRipPool(ZPPage* page) { return page && page->contentPart ? page->contentPart->ripPool : nullptr; }

void zpPageSetRipPool(ZPPage* page, DVKChain* pool) {
  if (!pool && (!page || !page->contentPart)) return;
  if (ZPPageContent* part = zpPageContent(page)) part->ripPool = pool;
  else dvkErrorClear();
}

void zpPageContentListReset(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (!part) return;
  // The places go with the list they placed.
  for (DVKBuffer* buffer : {part->textPlaces, part->textPlaceMoves, part->textPlacePending})
    if (buffer) dvkBufferClear(buffer);
  part->textPlaceLast = 0;
  part->textPlaceState = 0;
  part->idsAssigned = 0;
  // The placed form was a visual of the list that goes.
  part->placedForm = nullptr;
  if (part->extGStateCache) dvkBufferClear(part->extGStateCache);
  part->extGStateCount = 0;
}

void zpPageContentFree(ZPPage* page) {
  ZPPageContent* part = page ? page->contentPart : nullptr;
  if (!part) return;
  zpPageFreeEditList(page);
  for (DVKBuffer* buffer : {part->textPlaces, part->textPlaceMoves, part->textPlacePending, part->extGStateCache})
    dvkBufferFree(buffer);
  free(part);
  page->contentPart = nullptr;
}
