// The hooks of the layers above the document, installed once at the engine's set-up and read by
// every thread.
#include "document/zprecordhooks.h"

#include <atomic>

namespace {

std::atomic<const ZPRecordHooks*> installed[ZPHOOKS_LAYER_COUNT];
std::atomic<const ZPDecryptHooks*> decryption{nullptr};

template <typename Call>
void forEachLayer(Call call) {
  for (auto& slot : installed)
    if (const ZPRecordHooks* hooks = slot.load(std::memory_order_acquire)) call(*hooks);
}

}  // namespace

void zpDocInstallRecordHooks(ZPHookLayer layer, const ZPRecordHooks* hooks) {
  if (layer >= 0 && layer < ZPHOOKS_LAYER_COUNT) installed[layer].store(hooks, std::memory_order_release);
}

int zpDocHooksOpened(ZPDoc* doc) {
  int rc = 0;
  forEachLayer([&](const ZPRecordHooks& h) {
    if (!rc && h.docOpened) rc = h.docOpened(doc);
  });
  return rc;
}

void zpDocHooksClosing(ZPDoc* doc) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.docClosing) h.docClosing(doc);
  });
}

void zpDocHooksClosed(ZPDoc* doc) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.docClosed) h.docClosed(doc);
  });
}

void zpDocHooksResourcesChanged(ZPDoc* doc) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.resourcesChanged) h.resourcesChanged(doc);
  });
}

void zpPageHooksListReset(ZPPage* page) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.listReset) h.listReset(page);
  });
}

int zpPageHooksContentsRead(ZPPage* page, int status) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.contentsRead) status = h.contentsRead(page, status);
  });
  return status;
}

void zpPageHooksContentsTidy(ZPPage* page) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.contentsTidy) h.contentsTidy(page);
  });
}

int zpPageHooksContentsAnalyse(ZPPage* page) {
  int rc = 0;
  forEachLayer([&](const ZPRecordHooks& h) {
    if (!rc && h.contentsAnalyse) rc = h.contentsAnalyse(page);
  });
  return rc;
}

void zpPageHooksListGoing(ZPPage* page) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.listGoing) h.listGoing(page);
  });
}

void zpPageHooksFreeing(ZPPage* page) {
  forEachLayer([&](const ZPRecordHooks& h) {
    if (h.pageFreeing) h.pageFreeing(page);
  });
}

void zpDocInstallDecryptHooks(const ZPDecryptHooks* hooks) { decryption.store(hooks, std::memory_order_release); }

const ZPDecryptHooks* zpDocGetDecryptHooks() { return decryption.load(std::memory_order_acquire); }
