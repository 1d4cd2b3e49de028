#include "runtime/global.h"
#include "runtime/dvkcolor.h"
#include <cstdlib>
#include <cstring>
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {
pthread_key_t levelKey;
pthread_key_t contextKey;
bool keysCreated = false;

thread_local DVKScratch scratch = [] {
  DVKScratch s{};
  s.numberSlot = -1;
  return s;
}();
}  // namespace

DVKScratch* dvkGlobalScratch() { return &scratch; }

int dvkGlobalInitKeys() {
  if (keysCreated) return 0;
  int result = pthread_key_create(&levelKey, nullptr);
  if (result != 0) return result;
  result = pthread_key_create(&contextKey, nullptr);
  if (result != 0) {
    pthread_key_delete(levelKey);
    return result;
  }
  keysCreated = true;
  return 0;
}

void dvkGlobalFreeKeys() {
  if (!keysCreated) return;
  pthread_key_delete(levelKey);
  pthread_key_delete(contextKey);
  keysCreated = false;
}

int dvkGlobalGetLevel() {
  if (!keysCreated) return 0;
  return static_cast<int>(reinterpret_cast<intptr_t>(pthread_getspecific(levelKey)));
}

void dvkGlobalSetLevel(int level) {
  if (keysCreated) pthread_setspecific(levelKey, reinterpret_cast<void*>(static_cast<intptr_t>(level)));
}

void dvkGlobalSetThread(DVKGlobal* context) {
  if (keysCreated) pthread_setspecific(contextKey, context);
}

DVKGlobal* dvkGlobalGet() {
  if (!keysCreated) return nullptr;
  return static_cast<DVKGlobal*>(pthread_getspecific(contextKey));
}

void dvkGlobalAttach(DVKGlobal* context) {
  dvkGlobalSetThread(context);
  dvkGlobalSetLevel(1);
}

DVKGlobal* dvkGlobalCreate() {
  if (!keysCreated && dvkGlobalInitKeys() != 0) return nullptr;
  int level = dvkGlobalGetLevel() + 1;
  dvkGlobalSetLevel(level);
  if (level > 1) return dvkGlobalGet();
  DVKGlobal* global = static_cast<DVKGlobal*>(dvkCalloc(sizeof(DVKGlobal), "dvkGlobalCreate"));
  if (!global) return nullptr;
  global->errors = dvkErrorTableCreate();
  if (!global->errors) {
    free(global);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "dvkErrorTableCreate");
    return nullptr;
  }
  global->xmlDepth = -1;
  global->tiffCompression = 0xFFFF;
  global->tiffPredictor = 0;
  global->tiffJpegQuality = 85;
  global->tiffJpegColourMode = 1;
  global->realFormat = "%.3f";
  dvkGlobalSetThread(global);
  global->lock = dvkLockCreate("global");
  if (!global->lock) {
    dvkGlobalSetThread(nullptr);
    free(global->errors);
    free(global);
    return nullptr;
  }
  dvkLockClearFlag(global->lock);
  return global;
}

void dvkGlobalFree() {
  int level = dvkGlobalGetLevel() - 1;
  if (level < 0) level = 0;
  dvkGlobalSetLevel(level);
  if (level > 0) return;
  DVKGlobal* global = dvkGlobalGet();
  if (global) {
    dvkColourFree();
    zpGStrFree(global->messages);
    global->messages = nullptr;
    istrCloseConverter();
    dvkLockFree(global->lock);
    // Errors recorded from here on go to the thread's own record.
    dvkGlobalSetThread(nullptr);
    free(global->errors);
    free(global);
  }
  dvkGlobalSetThread(nullptr);
}

void dvkGlobalReset() {
  DVKGlobal* global = dvkGlobalGet();
  if (!global) return;
  zpGStrFree(global->messages);
  global->messages = nullptr;
  istrCloseConverter();
  dvkLockFreeThreadData(global->lock);
}

const char* dvkGlobalGetRealFormat() {
  DVKGlobal* global = dvkGlobalGet();
  return global && global->realFormat ? global->realFormat : "";
}

void dvkGlobalSetRealFormat(const char* format) {
  DVKGlobal* global = dvkGlobalGet();
  if (global) global->realFormat = format;
}

void dvkGlobalSetLanguage(const char* code) {
  DVKGlobal* global = dvkGlobalGet();
  if (global) global->language = code;
}

const char* dvkGlobalGetLanguage() {
  DVKGlobal* global = dvkGlobalGet();
  return global && global->language ? global->language : "EN";
}

DVKThreadLocal* dvkGlobalGetLocal() {
  DVKGlobal* global = dvkGlobalGet();
  if (!global || !global->lock) return nullptr;
  DVKThreadLocal* local = static_cast<DVKThreadLocal*>(dvkLockGetThreadData(global->lock));
  if (local) return local;
  local = static_cast<DVKThreadLocal*>(dvkLockNewThreadData(global->lock, sizeof(DVKThreadLocal), "dvkGlobalGetLocal()"));
  if (local) local->flags = 2;
  return local;
}
