// libFuzzer target: arbitrary bytes read as a zip archive (a downloaded dictionary, a portfolio's
// archive) and unpacked into a fresh folder, with limits on the bytes and entries written (memory
// safety, leaks, nothing written outside the folder, only recorded errors).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "render/dvkunzip.h"
#include "runtime/diag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char archive[] = "/tmp/tvfuzz-zip-XXXXXX";
  const int fd = mkstemp(archive);
  if (fd < 0) return 0;
  const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  char folder[] = "/tmp/tvfuzz-unzip-XXXXXX";
  if (written && mkdtemp(folder)) {
    const std::string inside = std::string(folder) + "/out";
    mkdir(inside.c_str(), 0700);
    dvkUnzipFileLimited(archive, inside.c_str(), 1 << 20, 64);
    // Nothing may land beside the folder it was asked to fill.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename() != "out") abort();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  unlink(archive);
  dvkErrorClear();
  return 0;
}
