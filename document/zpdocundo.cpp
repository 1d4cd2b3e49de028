// The document's selection object and undo stack through the editing layer's hooks.
#include "document/zpdocundo.h"

#include <atomic>

#include "document/zpdocapi.h"
#include "runtime/diag.h"

namespace {
// Installed once at the engine's set-up, read by every thread.
std::atomic<const ZPDocUndoHooks*> installed{nullptr};

// The acquire load pairs with the release half of the exchange in zpDocSetUndoHooks: a thread that
// sees the new pointer also sees the entries filled in before it was installed.
const ZPDocUndoHooks* hooks() { return installed.load(std::memory_order_acquire); }

// A recorder's call through its hook; without one there is nothing to record into: 0.
template <typename Fn, typename... Args>
int record(Fn ZPDocUndoHooks::*entry, Args... args) {
  // Loaded once into a local, so the test and the call use the same table even if another thread
  // exchanges it in between.
  const ZPDocUndoHooks* h = hooks();
  // A table may leave an entry NULL; that answers 0 like a missing table, which zpSelectUndoStatus
  // passes on as no failure, so the edit goes ahead without a record.
  return h && h->*entry ? (h->*entry)(args...) : 0;
}
}  // namespace

const ZPDocUndoHooks* zpDocSetUndoHooks(const ZPDocUndoHooks* h) {
  // Only the pointer is kept, so the table must outlive its installation. The returned pointer
  // lets a caller put the previous table back.
  return installed.exchange(h, std::memory_order_acq_rel);
}

ZPSelect* zpDocSelectCreate(ZPDoc* doc) {
  const ZPDocUndoHooks* h = hooks();
  // No error is recorded here when the hook is absent; the caller sees just the NULL.
  return h && h->createSelect ? h->createSelect(doc) : nullptr;
}

void zpDocSelectFree(ZPSelect* select) {
  const ZPDocUndoHooks* h = hooks();
  // The object goes to whichever table is installed now, so the editing layer's table has to stay
  // installed until the last selection object is freed.
  if (select && h && h->freeSelect) h->freeSelect(select);
}

void zpDocSelectCountChange(ZPDoc* doc) {
  const ZPDocUndoHooks* h = hooks();
  if (h && h->countChange) h->countChange(doc);
}

void zpDocUndoForgetPage(ZPSelect* select, ZPPage* page) {
  const ZPDocUndoHooks* h = hooks();
  if (select && h && h->forgetPage) h->forgetPage(select, page);
}

void zpDocUndoForgetPageContents(ZPSelect* select, ZPPage* page, int textOnly) {
  const ZPDocUndoHooks* h = hooks();
  if (select && h && h->forgetPageContents) h->forgetPageContents(select, page, textOnly);
}

void zpDocUndoSuspend(ZPDoc* doc, int on) {
  const ZPDocUndoHooks* h = hooks();
  // The hook works on the selection object, so doc is tested first and then resolved; a document
  // without one is passed over.
  if (doc && zpDocGetSelect(doc) && h && h->suspend) h->suspend(zpDocGetSelect(doc), on);
}

// Returns rc unchanged and touches just the error record. With rc 7 and 7 already recorded, the
// recorder's own message stays; with 0 or 3 recorded, the general message is recorded under 7.
int zpSelectUndoStatus(int rc) {
  // The recorders answer 0 themselves where nothing is to be recorded; anything else, "not
  // available in this version" included, stops the edit, and says why.
  if (rc && dvkErrorGetCode() != rc) DVKERR(rc, "%s", "the undo record could not be made");
  return rc;
}

// Unlike the forget calls, this one hands select to the hook untested, so a NULL is the hook's to
// answer.
int zpDocUndoSaveRemove(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* title, int flag) {
  return record(&ZPDocUndoHooks::saveRemove, select, visual, pageNum, title, flag);
}
int zpDocUndoSaveInsertImage(ZPSelect* select, ZPVisual* image, ZPVisual* replaced, int32_t page) {
  return record(&ZPDocUndoHooks::saveInsertImage, select, image, replaced, page);
}
// Here page comes before visual, the reverse of zpDocUndoSaveRemove.
int zpDocUndoSaveAdd(ZPSelect* select, int32_t page, ZPVisual* visual, const char* label) {
  return record(&ZPDocUndoHooks::saveAdd, select, page, visual, label);
}
int zpDocUndoSavePatternMatrix(ZPSelect* select, ZPVisual* path, const ZPMatrix* matrix) {
  return record(&ZPDocUndoHooks::savePatternMatrix, select, path, matrix);
}
int zpDocUndoSaveText(ZPSelect* select, ZPVisual* visual, const void* data, int32_t count, int32_t type,
                      int32_t page) {
  return record(&ZPDocUndoHooks::saveText, select, visual, data, count, type, page);
}
int zpDocUndoSaveCharSpacing(ZPSelect* select, const ZPUndoSpacingEntry* entries, int32_t number) {
  return record(&ZPDocUndoHooks::saveCharSpacing, select, entries, number);
}
int zpDocUndoSaveCharEdit(int kind, ZPTLine* line, int32_t index, ZPVisual* character) {
  return record(&ZPDocUndoHooks::saveCharEdit, kind, line, index, character);
}
int zpDocUndoSaveGalley(int kind, ZPTLine* line, int32_t count, const void* data) {
  return record(&ZPDocUndoHooks::saveGalley, kind, line, count, data);
}
// Both arguments have the same type, so the compiler cannot catch a swap: keep the hook's order.
int zpDocUndoSaveMakeSpares(ZPTLine* first, ZPTLine* last) { return record(&ZPDocUndoHooks::saveMakeSpares, first, last); }
int zpDocUndoSaveSplitGalleys(ZPTLine* a, ZPTLine* b) { return record(&ZPDocUndoHooks::saveSplitGalleys, a, b); }
int zpDocUndoSaveJoinGalleys(ZPTLine* line) { return record(&ZPDocUndoHooks::saveJoinGalleys, line); }
int zpDocUndoSaveGalleyLink(ZPTLine* line, ZPTLine* other) { return record(&ZPDocUndoHooks::saveGalleyLink, line, other); }
int zpDocUndoSaveTabStop(ZPTLine* line, ZPDict* tab) { return record(&ZPDocUndoHooks::saveTabStop, line, tab); }
int zpDocUndoSaveListLevel(ZPTLine* line, int32_t oldLevel, int32_t oldType) {
  return record(&ZPDocUndoHooks::saveListLevel, line, oldLevel, oldType);
}
int zpDocUndoSaveBox(ZPSelect* select, ZPTextGalley* box) { return record(&ZPDocUndoHooks::saveBox, select, box); }
int zpDocUndoSaveChainSnapShots(ZPTLine* line) { return record(&ZPDocUndoHooks::saveChainSnapShots, line); }
int zpDocUndoSaveChainSnapShotsInGroup(ZPTLine* line) { return record(&ZPDocUndoHooks::saveChainSnapShotsInGroup, line); }
int zpDocUndoSaveSelection(ZPTLSelect* selection) { return record(&ZPDocUndoHooks::saveSelection, selection); }
