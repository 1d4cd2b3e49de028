// A shared library opened on first use and kept for the life of the process, so that a program
// does not pay for loading a library that only some of its commands need.
#pragma once
#include <string>

struct PlatformLibrary {
  void* handle = nullptr;  // NULL when the library could not be opened
  std::string failure;     // why it could not be opened
};

// Opens the library named (a soname) into library, once; later calls change nothing. Not
// thread-safe by itself: callers keep the record in a function-local static.
PlatformLibrary platformLibraryOpen(const char* soname);
// The address of a symbol of an opened library; NULL when the library or the symbol is missing.
void* platformLibrarySymbol(const PlatformLibrary& library, const char* name);

// The symbol as a function of type F; NULL when the library or the symbol is missing.
template <typename F>
F platformLibraryFunction(const PlatformLibrary& library, const char* name) {
  return reinterpret_cast<F>(platformLibrarySymbol(library, name));
}

// The body of a function that stands in for the library's function `name` (its symbol `symbol`):
// the real function, looked up the first time, is called with the arguments; without it the
// statements of failure run.
#define PLATFORM_LIBRARY_CALL(library, symbol, name, failure, ...)                    \
  static const auto real = platformLibraryFunction<decltype(&name)>(library, symbol); \
  if (real) return real(__VA_ARGS__);                                                 \
  failure
