/*
 * Wraps dlopen and dlsym, keeping the reason for a failure beside the handle.
 */
#include "platform/library.h"

#include <dlfcn.h>

PlatformLibrary platformLibraryOpen(const char* soname) {
  PlatformLibrary opened;
  opened.handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!opened.handle) {
    // dlerror may return null; the soname then serves as the reason.
    const char* why = dlerror();
    opened.failure = why ? why : soname;
  }
  return opened;
}

void* platformLibrarySymbol(const PlatformLibrary& library, const char* name) {
  return library.handle ? dlsym(library.handle, name) : nullptr;
}
