// The text layer's part of a document.
#include "text/zpdoclayout.h"

#include <algorithm>

#include "document/zpdoc.h"
#include "document/zpprivdict.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"

// Keeps the text layer's state for a document in one record that hangs on the document and is made
// at first use, so even a plain getter may create it. Opening a document fills in the style
// containers and carries the stored galley id counter over; new ids then count up from there. The
// rest are switches and a queue of galleys kept in the same record. A null document is answered
// with 0 or null, or ignored, except on opening, which needs a real one.
ZPDocText* zpDocText(ZPDoc* doc) {
  if (!doc) return nullptr;
  if (!doc->textPart) doc->textPart = static_cast<ZPDocText*>(zpDocMakePart(sizeof(ZPDocText), "document text"));
  return doc->textPart;
}

int zpDocTextOpened(ZPDoc* doc) {
  ZPDocText* part = zpDocText(doc);
  // Each container is made only where it is still null, so a repeated call keeps what the first
  // one, or a style reader before it, has put there.
  if (!part->namedStyles && !(part->namedStyles = zpDictCreate(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!part->anonParaDicts) part->anonParaDicts = dvkBufferCreateX();
  if (!part->derivedStyles) part->derivedStyles = dvkBufferCreateX();
  if (!part->anonParaDicts || !part->derivedStyles) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPDict* priv = zpDocGetPrivateDict(doc);
  if (ZPObj* maxGid = priv ? zpDictGet(priv, "MaxGID", ZPOBJ_INT) : nullptr) {
    // Old-form galley dicts read with the named styles may have raised the id already.
    part->maxGalleyId = std::max(part->maxGalleyId, zpObjGetInt(maxGid));
    // Copied after the merge: with 7 already reached and a MaxGID of 5 both fields become 7 and
    // the next new id is 8. Taking the 5 would hand out 6 and 7 a second time.
    part->maxGalleyIdAtLoad = part->maxGalleyId;
  }
  return 0;
}

void zpDocTextClear(ZPDoc* doc) {
  // Looks at the field itself, as zpDocText would create a part just to clear it.
  if (!doc || !doc->textPart) return;
  ZPDocText* part = doc->textPart;
  dvkBufferFree(part->anonParaDicts);
  dvkBufferFree(part->galleyIndex);
  dvkBufferFree(part->derivedStyles);
  dvkBufferFree(part->autofitQueue);
  // The part outlives its buffers: with null here the anonymous count reads 0 and the next queued
  // galley starts a new queue, instead of either using freed memory.
  part->anonParaDicts = part->galleyIndex = part->derivedStyles = part->autofitQueue = nullptr;
}

int32_t zpDocNewGalleyId(ZPDoc* doc) { return doc ? ++zpDocText(doc)->maxGalleyId : 0; }

void zpDocGetMaxGalleyIds(ZPDoc* doc, int32_t* atLoad, int32_t* current) {
  if (atLoad) *atLoad = doc ? zpDocText(doc)->maxGalleyIdAtLoad : 0;
  if (current) *current = doc ? zpDocText(doc)->maxGalleyId : 0;
}

// Returns the previous setting, so that a caller can put it back afterwards.
int zpDocSetKeepCharSpacing(ZPDoc* doc, int on) {
  if (!doc) return 0;
  int old = zpDocText(doc)->keepCharSpacing;
  zpDocText(doc)->keepCharSpacing = on ? 1 : 0;
  return old;
}

int zpDocGetKeepCharSpacing(ZPDoc* doc) { return doc ? zpDocText(doc)->keepCharSpacing : 0; }

int zpDocGetHyphenation(ZPDoc* doc) { return doc ? zpDocText(doc)->hyphenation : 0; }

int32_t zpDocGetAnonDictCount(ZPDoc* doc) {
  if (!doc || !zpDocText(doc)->anonParaDicts) return 0;
  // The buffer's length is in bytes: 24 bytes of 8-byte pointers are 3 dictionaries.
  return static_cast<int32_t>(dvkBufferGetLength(zpDocText(doc)->anonParaDicts) / static_cast<int64_t>(sizeof(ZPDict*)));
}

void zpDocSetAnonDictStart(ZPDoc* doc, int32_t index) {
  if (doc) zpDocText(doc)->anonParaStart = index;
}

// Returns 1 when the galley is in the queue, newly added or from before, and 0 for a null argument
// or a failed allocation. The queue holds bare pointers, so a galley must outlive its entry.
int zpDocQueueAutoFit(ZPDoc* doc, ZPTextGalley* galley) {
  if (!doc || !galley) return 0;
  if (!zpDocText(doc)->autofitQueue && !(zpDocText(doc)->autofitQueue = dvkBufferCreateX())) return 0;
  int64_t n = dvkBufferGetLength(zpDocText(doc)->autofitQueue) / static_cast<int64_t>(sizeof(ZPTextGalley*));
  auto** queued = reinterpret_cast<ZPTextGalley**>(dvkBufferGetData(zpDocText(doc)->autofitQueue));
  for (int64_t i = 0; i < n; i++)
    if (queued[i] == galley) return 1;
  return dvkBufferPutPointer(zpDocText(doc)->autofitQueue, galley) == 0 ? 1 : 0;
}

void zpDocSetDeferAutoFit(ZPDoc* doc, int on) {
  // Only records the wish: zpDocQueueAutoFit accepts galleys whatever this flag says.
  if (doc) zpDocText(doc)->autofitSuspended = on ? 1 : 0;
}

int zpDocDefersAutoFit(ZPDoc* doc) { return doc ? zpDocText(doc)->autofitSuspended : 0; }

int zpDocSetBuildingAppearances(ZPDoc* doc, int on) {
  if (!doc) return 0;
  int was = zpDocText(doc)->buildingAppearances;
  zpDocText(doc)->buildingAppearances = on ? 1 : 0;
  return was;
}

int zpDocIsBuildingAppearances(ZPDoc* doc) { return doc ? zpDocText(doc)->buildingAppearances : 0; }

void zpDocSetReplaceMode(ZPDoc* doc) {
  if (doc) zpDocText(doc)->replaceRun = 1;
}

int zpDocInReplaceMode(ZPDoc* doc) { return doc ? zpDocText(doc)->replaceRun : 0; }

int32_t zpDocGetStyleIdBase(ZPDoc* doc) { return doc ? zpDocText(doc)->styleIdBase : 0; }
