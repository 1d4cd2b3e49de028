// Shared by the picture-file fuzz targets: the engine's error table, and the input as a file the
// readers can open (an in-memory FILE, or one scratch file for the reader that opens a path).
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/diag.h"
#include "runtime/global.h"

inline void pictureFuzzInit() {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
}

// The input as a read-only in-memory file; NULL for an empty input.
inline FILE* pictureFuzzFile(const uint8_t* data, size_t size) {
  if (size == 0) return nullptr;
  return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

// The input written to this process's scratch file; its path (empty when it cannot be written).
inline const std::string& pictureFuzzPath(const uint8_t* data, size_t size) {
  static std::string path = [] {
    char name[] = "/tmp/tvfuzz-picture-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return std::string();
    close(fd);
    static std::string made = name;
    atexit([] { unlink(made.c_str()); });
    return made;
  }();
  FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "wb");
  if (!f) return path;
  fwrite(data, 1, size, f);
  fclose(f);
  return path;
}
