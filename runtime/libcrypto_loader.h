// The one way the programs reach libcrypto: they do not link it (loading it and applying its
// relocations costs a third of a start of tvtool), so each libcrypto function the engine calls is
// defined by the engine and looks its real one up in the library the first time it is called.
// Without the library it fails as libcrypto itself fails (0 or NULL) with the reason recorded.
//
// For the files that define such functions only: TAVELO_CRYPTO_CALL (name, fallback, args...)
// returns the real function's answer or fallback; TAVELO_CRYPTO_VOID (name, args...) calls it when
// it is there.
#pragma once
#include <openssl/opensslv.h>

#include "platform/library.h"
#include "runtime/diag.h"

#define TAVELO_STRINGIFY2(x) #x
#define TAVELO_STRINGIFY(x) TAVELO_STRINGIFY2(x)
#ifndef TAVELO_CRYPTO_LIBRARY
#define TAVELO_CRYPTO_LIBRARY "libcrypto.so." TAVELO_STRINGIFY(OPENSSL_VERSION_MAJOR)
#endif

namespace libcrypto_loader {

// dlopen hands every caller the same library, opened once.
inline const PlatformLibrary& library() {
  static const PlatformLibrary opened = platformLibraryOpen(TAVELO_CRYPTO_LIBRARY);
  return opened;
}

// The real function named, or NULL.
template <typename F>
F function(const char* name) {
  return reinterpret_cast<F>(platformLibrarySymbol(library(), name));
}

// Records why a function is missing and gives the value libcrypto gives on failure.
template <typename F>
F missing(F fallback, const char* name) {
  const PlatformLibrary& opened = library();
  DVKERR(DVK_ERR_SYSTEM, "%s: %s", name, opened.handle ? "not in libcrypto" : opened.failure.c_str());
  return fallback;
}

}  // namespace libcrypto_loader

#define TAVELO_CRYPTO_CALL(name, fallback, ...)                                              \
  static const auto real = libcrypto_loader::function<decltype(&name)>(#name);               \
  return real ? real(__VA_ARGS__) : libcrypto_loader::missing<decltype(real(__VA_ARGS__))>(fallback, #name)

#define TAVELO_CRYPTO_VOID(name, ...)                                               \
  static const auto real = libcrypto_loader::function<decltype(&name)>(#name);      \
  if (real) real(__VA_ARGS__)
