#include "analysis/dvkmacrohooks.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<const DVKMacroHooks*> installed{nullptr};

}  // namespace

void dvkInstallMacroHooks(const DVKMacroHooks* hooks) { installed.store(hooks, std::memory_order_release); }

int macroGalleyIsHeading(DVKGalley* galley) {
  const DVKMacroHooks* hooks = installed.load(std::memory_order_acquire);
  return hooks && hooks->galleyIsHeading ? hooks->galleyIsHeading(galley) : 0;
}

int macroDehyphenJoin(Runway* runway, const ichar* lastWord, const ichar* nextText) {
  const DVKMacroHooks* hooks = installed.load(std::memory_order_acquire);
  return hooks && hooks->dehyphenJoin ? hooks->dehyphenJoin(runway, lastWord, nextText) : 0;
}

int macroRunwayAttach(Runway* runway) {
  const DVKMacroHooks* hooks = installed.load(std::memory_order_acquire);
  return hooks && hooks->runwayAttach ? hooks->runwayAttach(runway) : 0;
}

void macroRunwayDetach(Runway* runway) {
  const DVKMacroHooks* hooks = installed.load(std::memory_order_acquire);
  if (hooks && hooks->runwayDetach) hooks->runwayDetach(runway);
}

char* macroExpandText(Runway* runway, const char* text) {
  if (!text) return nullptr;
  const DVKMacroHooks* hooks = installed.load(std::memory_order_acquire);
  return hooks && hooks->expandText ? hooks->expandText(runway, text) : strdup(text);
}
