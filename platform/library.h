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
