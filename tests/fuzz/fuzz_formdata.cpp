// libFuzzer target: arbitrary bytes read as a form data file (FDF or XFDF, told apart by their
// content, as the import reads the file the user chose). The entries read are written in every
// format, and the FDF written of some entries is read again: it must give as many entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "annots/zpformdata.h"
#include "fuzz/fuzz_document.h"
#include "runtime/diag.h"

namespace {

// The input's file, made once at start and written again for every input (the import reads files).
std::string& inputPath() {
  static std::string path;
  return path;
}

bool writeInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && written;
}

void check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "fuzz_formdata: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = inputPath();
  if (path.empty() || !writeInput(path, data, size)) return 0;
  ZPFormDataFile* file = nullptr;
  ZPFormValue* entries = nullptr;
  int32_t count = 0;
  if (zpFormImportReadFile(path.c_str(), &file, &entries, &count) == 0) {
    check(count >= 0 && count <= ZP_FORMDATA_MAX_FIELDS, "entry count out of bounds");
    check((count == 0) == (entries == nullptr), "entries and count disagree");
    for (int32_t format : {ZP_FORMDATA_XFDF, ZP_FORMDATA_QUERY}) free(zpFormDataText(format, "fuzz", entries, count));
    char* fdf = zpFormDataText(ZP_FORMDATA_FDF, "fuzz", entries, count);
    // (FDF of no entries has no Fields array, which the import refuses.)
    if (fdf && count > 0 && writeInput(path, reinterpret_cast<const uint8_t*>(fdf), strlen(fdf))) {
      ZPFormDataFile* again = nullptr;
      ZPFormValue* back = nullptr;
      int32_t backCount = 0;
      int rc = zpFormImportReadFile(path.c_str(), &again, &back, &backCount);
      check(rc == 0 || rc == DVK_ERR_NO_MEMORY, "the FDF written does not read");
      check(rc != 0 || backCount == count, "the FDF written reads as other entries");
      zpFormValuesFree(back, backCount);
      zpFormDataFileFree(again);
    }
    free(fdf);
    zpFormValuesFree(entries, count);
    zpFormDataFileFree(file);
  }
  dvkErrorClear();
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char name[] = "/tmp/fuzz_formdata_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return 1;
  close(fd);
  inputPath() = name;
  return fuzzEngineInit(1 << 20);
}
