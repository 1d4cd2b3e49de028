// The per-thread core context: its thread keys, nesting level, and the part the object layer sets
// up and releases itself (the engine's set-up around it is in setup/zpd_engine.cpp).
#include "pdf/zpd.h"
#include <pthread.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include "pdf/zpfobject.h"
#include "pdf/zpoptable.h"
#include "pdf/zpsettings.h"
#include "platform/heap.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkthreads.h"

namespace {

// ---- Keys ----------------------------------------------------------------------------------------
pthread_key_t levelKey;
pthread_key_t contextKey;
std::atomic<bool> keysCreated{false};
std::mutex keysMutex;

// The context is read on nearly every engine call, so each thread keeps its level and context in
// thread-local storage (a pthread key lookup per call cost a few percent of page analysis). The
// keys' generation stands for their life: values set under keys since deleted read as unset, as
// the keys' own values would.
std::atomic<uint64_t> keysGeneration{1};
thread_local uint64_t tlsGeneration = 0;
thread_local int tlsLevel = 0;
thread_local ZPGlobal* tlsContext = nullptr;

bool tlsCurrent() { return tlsGeneration == keysGeneration.load(std::memory_order_relaxed); }

void setLevel(int level) {
  pthread_setspecific(levelKey, reinterpret_cast<void*>(static_cast<intptr_t>(level)));
  if (!tlsCurrent()) {
    tlsGeneration = keysGeneration.load(std::memory_order_relaxed);
    tlsContext = nullptr;
  }
  tlsLevel = level;
}

void setContext(ZPGlobal* g) {
  pthread_setspecific(contextKey, g);
  if (!tlsCurrent()) {
    tlsGeneration = keysGeneration.load(std::memory_order_relaxed);
    tlsLevel = 0;
  }
  tlsContext = g;
}

}  // namespace

// ---- Lifecycle -----------------------------------------------------------------------------------

int zpGlobalKeysCreate() {
  std::lock_guard<std::mutex> hold(keysMutex);
  if (keysCreated) return 0;
  if (pthread_key_create(&levelKey, nullptr) != 0) {
    DVKERR(DVK_ERR_SYSTEM, "zpGlobalKeysCreate: no thread key");
    return DVK_ERR_SYSTEM;
  }
  if (pthread_key_create(&contextKey, nullptr) != 0) {
    pthread_key_delete(levelKey);
    DVKERR(DVK_ERR_SYSTEM, "zpGlobalKeysCreate: no thread key");
    return DVK_ERR_SYSTEM;
  }
  keysCreated = true;
  return 0;
}

void zpGlobalKeysDelete() {
  std::lock_guard<std::mutex> hold(keysMutex);
  if (!keysCreated) return;
  pthread_key_delete(contextKey);
  pthread_key_delete(levelKey);
  keysGeneration.fetch_add(1, std::memory_order_relaxed);
  keysCreated = false;
}

int zpGetGlobalLevel() {
  if (!keysCreated.load(std::memory_order_relaxed) || !tlsCurrent()) return 0;
  return tlsLevel;
}

ZPGlobal* zpGetGlobal() {
  if (zpGetGlobalLevel() <= 0) return nullptr;
  return tlsContext;
}

int zpdInitObjects() {
  if (int status = zpGlobalKeysCreate()) return status;
  int level = zpGetGlobalLevel();
  if (level >= 1) {
    dvkTrace(__FILE__, __LINE__, "ZPGlobal already at level %d\n", level);
    setLevel(level + 1);
    return 0;
  }
  platformHeapTune();
  auto* g = static_cast<ZPGlobal*>(dvkCalloc(sizeof(ZPGlobal), "zpdInit"));
  if (!g) return DVK_ERR_NO_MEMORY;
  setContext(g);
  setLevel(1);

  g->threadLock = dvkLockCreate("zpglobal");
  if (!g->threadLock) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  dvkLockClearFlag(g->threadLock);
  zpSettingsDefaults(g);

  if (int status = zpRegisterReaderOperators()) return status;

  g->pool = dvkChainCreate(65536);
  if (!g->pool) return DVK_ERR_NO_MEMORY;

  g->nameTree = zpNameTreeCreate();
  if (!g->nameTree) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}

void zpdTermObjects() {
  int level = zpGetGlobalLevel();
  if (level <= 0) return;
  if (level > 1) {
    setLevel(level - 1);
    return;
  }
  ZPGlobal* g = zpGetGlobal();
  if (g) {
    dvkChainFree(g->pool);
    dvkLockFree(g->threadLock);
    free(g);
  }
  setContext(nullptr);
  setLevel(0);
}

ZPTLocal* zpGetTLocal() {
  ZPGlobal* g = zpGetGlobal();
  if (!g || !g->threadLock) return nullptr;
  auto* local = static_cast<ZPTLocal*>(dvkLockGetThreadData(g->threadLock));
  if (!local) local = static_cast<ZPTLocal*>(dvkLockNewThreadData(g->threadLock, sizeof(ZPTLocal), "zpGetTLocal()"));
  return local;
}

void zpSetTLocalProgress(DVKProgress* progress) {
  if (ZPTLocal* local = zpGetTLocal()) local->progress = progress;
}

void zpSetTLocalProgressPos(DVKProgress* progress, float position) {
  if (ZPTLocal* local = zpGetTLocal()) {
    local->progress = progress;
    local->progressPos = position;
  }
}

DVKProgress* zpGetTLocalProgress() {
  ZPTLocal* local = zpGetTLocal();
  return local ? local->progress : nullptr;
}
