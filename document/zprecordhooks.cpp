// The hooks of the layers above the document, installed once at the engine's set-up and read by
// every thread.
#include "document/zprecordhooks.h"

#include <atomic>
#include "runtime/diag.h"

namespace {

// One slot per layer, indexed by ZPHookLayer. Static storage starts the slots at null, so a layer
// that never installs is skipped. Only the pointer is kept, so a table must stay valid for as long
// as hooks can run.
std::atomic<const ZPRecordHooks*> installed[ZPHOOKS_LAYER_COUNT];
std::atomic<const ZPSecurityHooks*> security{nullptr};
std::atomic<const ZPPageLinkHooks*> pageLinks{nullptr};

template <typename Call>
void forEachLayer(Call call) {
  // The acquire load pairs with the release store of the install functions: a thread that sees a
  // table's pointer also sees the entries filled in before it was installed.
  for (auto& slot : installed)
    if (const ZPRecordHooks* hooks = slot.load(std::memory_order_acquire)) call(*hooks);
}

// Every layer's hook of the one kind that gives nothing back, lowest layer first.
template <typename Hook, typename Record>
void callEach(Hook ZPRecordHooks::*hook, Record* record) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.*hook) (h.*hook)(record);
  });
}

}  // namespace

void zpDocInstallRecordHooks(ZPHookLayer layer, const ZPRecordHooks* hooks) {
  // A layer outside 0 .. ZPHOOKS_LAYER_COUNT - 1 is ignored without an error.
  if (layer >= 0 && layer < ZPHOOKS_LAYER_COUNT) installed[layer].store(hooks, std::memory_order_release);
}

int zpDocHooksMade(ZPDoc* doc) {
  int rc = 0;
  forEachLayer([&](const ZPRecordHooks& h) {
    // The walk itself cannot be broken off, so the test of rc is what stops it: after one layer
    // fails, the later ones are visited but not called. Layers that already ran are not undone
    // here.
    if (!rc && h.docMade) rc = h.docMade(doc);
  });
  return rc;
}

int zpDocHooksOpened(ZPDoc* doc) {
  int rc = 0;
  forEachLayer([&](const ZPRecordHooks& h) {
    if (!rc && h.docOpened) rc = h.docOpened(doc);
  });
  return rc;
}

// Closing runs in the same order as making, not in reverse: an upper layer's hook runs after those
// of the layers below it.
void zpDocHooksClosing(ZPDoc* doc) { callEach(&ZPRecordHooks::docClosing, doc); }

void zpDocHooksClosed(ZPDoc* doc) { callEach(&ZPRecordHooks::docClosed, doc); }

void zpDocHooksResourcesChanged(ZPDoc* doc) { callEach(&ZPRecordHooks::resourcesChanged, doc); }

void zpDocHooksPagesReordered(ZPDoc* doc) { callEach(&ZPRecordHooks::pagesReordered, doc); }

void zpDocHooksAutosaving(ZPDoc* doc) { callEach(&ZPRecordHooks::docAutosaving, doc); }

int zpDocHooksSaving(ZPDoc* doc) {
  int rc = 0;
  forEachLayer([&](const ZPRecordHooks& h) {
    if (!rc && h.docSaving) rc = h.docSaving(doc);
  });
  return rc;
}

void zpDocHooksPageDeleting(ZPDoc* doc, ZPDict* pageDict) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.pageDeleting) h.pageDeleting(doc, pageDict);
  });
}

int zpPageHooksMade(ZPPage* page) {
  int rc = 0;
  forEachLayer([&](const ZPRecordHooks& h) {
    if (!rc && h.pageMade) rc = h.pageMade(page);
  });
  return rc;
}

void zpPageHooksListReset(ZPPage* page) { callEach(&ZPRecordHooks::listReset, page); }

int zpPageHooksContentsRead(ZPPage* page, int status) {
  forEachLayer([&](const ZPRecordHooks& h) {
    // Unlike the rc walks, this calls every layer even after an error and passes each one's result
    // to the next. A hook that returned 0 for a nonzero status would erase the error.
    if (h.contentsRead) status = h.contentsRead(page, status);
  });
  return status;
}

void zpPageHooksContentsTidy(ZPPage* page) { callEach(&ZPRecordHooks::contentsTidy, page); }

int zpPageHooksContentsAnalyse(ZPPage* page) {
  int rc = 0;
  forEachLayer([&](const ZPRecordHooks& h) {
    if (!rc && h.contentsAnalyse) rc = h.contentsAnalyse(page);
  });
  return rc;
}

void zpPageHooksListGoing(ZPPage* page) { callEach(&ZPRecordHooks::listGoing, page); }

void zpPageHooksLayoutGoing(ZPPage* page) { callEach(&ZPRecordHooks::layoutGoing, page); }

ZPDict** zpPageHooksOpenForms(ZPPage* page, int32_t** top) {
  ZPDict** forms = nullptr;
  *top = nullptr;
  forEachLayer([&](const ZPRecordHooks& h) {
    // A layer that answers NULL does not end the search; the next layer with the hook is asked.
    if (!forms && h.openForms) forms = h.openForms(page, top);
  });
  // A hook may have set *top and still returned NULL.
  if (!forms) *top = nullptr;
  return forms;
}

int zpPageHooksListWrite(ZPPage* page, char* path, ZPStream** out) {
  int (*write)(ZPPage*, char*, ZPStream**) = nullptr;
  forEachLayer([&](const ZPRecordHooks& h) {
    // Only the choice is made in the walk. The chosen layer's result is final, even an error.
    if (!write && h.listWrite) write = h.listWrite;
  });
  // Without a writer *out is left as the caller had it.
  return write ? write(page, path, out) : dvkErrorNotInVersion("zpPageHooksListWrite");
}

DVKProgress* zpRunHooksProgress(Runway* run) {
  DVKProgress* (*ask)(Runway*) = nullptr;
  forEachLayer([&](const ZPRecordHooks& h) {
    if (!ask && h.runProgress) ask = h.runProgress;
  });
  return ask && run ? ask(run) : nullptr;
}

int32_t zpRunHooksNewLinkID(Runway* run) {
  int32_t (*ask)(Runway*) = nullptr;
  forEachLayer([&](const ZPRecordHooks& h) {
    if (!ask && h.runNewLinkID) ask = h.runNewLinkID;
  });
  if (ask && run) return ask(run);
  // Also reached with a hook installed when run is null. A thread's first call gives 1, the next
  // 2; another thread starts at 1 again, so these ids are distinct only within a thread.
  thread_local int32_t counter = 0;
  return ++counter;
}

void zpPageHooksFreeing(ZPPage* page) { callEach(&ZPRecordHooks::pageFreeing, page); }

int zpEditorDocHooksMade(DVKDoc* doc) {
  int rc = 0;
  forEachLayer([&](const ZPRecordHooks& h) {
    if (!rc && h.editorDocMade) rc = h.editorDocMade(doc);
  });
  return rc;
}

void zpEditorDocHooksClosing(DVKDoc* doc) { callEach(&ZPRecordHooks::editorDocClosing, doc); }

void zpEditorDocHooksClosed(DVKDoc* doc) { callEach(&ZPRecordHooks::editorDocClosed, doc); }

void zpDocInstallSecurityHooks(const ZPSecurityHooks* hooks) { security.store(hooks, std::memory_order_release); }

// Null until a table is installed, so callers must test it.
const ZPSecurityHooks* zpDocGetSecurityHooks() { return security.load(std::memory_order_acquire); }

void zpDocInstallPageLinkHooks(const ZPPageLinkHooks* hooks) { pageLinks.store(hooks, std::memory_order_release); }

const ZPPageLinkHooks* zpDocGetPageLinkHooks() { return pageLinks.load(std::memory_order_acquire); }
