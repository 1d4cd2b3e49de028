// libFuzzer target: arbitrary bytes as an RTF file with picture tags, run through the RTF picture
// pass with one picture the export wrote and one it names that is missing, and as the text of a
// PalmDoc book (memory safety, only recorded errors, and no file read or deleted but the picture).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "export/dvkpalmdoc.h"
#include "export/dvkrtfpictures.h"
#include "runtime/global.h"

namespace {

std::string g_folder;

void writeBytes(const std::string& path, const void* data, size_t size) {
  if (FILE* f = fopen(path.c_str(), "wb")) {
    if (size) fwrite(data, 1, size, f);
    fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  char folder[] = "/tmp/fuzz-ebook-XXXXXX";
  if (mkdtemp(folder)) g_folder = folder;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) return 0;
  const std::string rtf = g_folder + "/doc.rtf", picture = g_folder + "/a.bin", kept = g_folder + "/kept.bin";
  writeBytes(rtf, data, size);
  writeBytes(picture, "\x89PNG", 4);
  writeBytes(kept, "kept", 4);
  const char* pictures[] = {"a.bin", "b.bin"};
  orvaloInsertRtfImages(rtf.c_str(), pictures, 2, -1, 0, nullptr, 1.0f);
  struct stat st{};
  // Only a picture the export wrote may go.
  if (stat(kept.c_str(), &st) != 0) abort();
  writeBytes(rtf, data, size);
  palmDocWrite("fuzz", rtf.c_str(), (g_folder + "/out.pdb").c_str());
  std::string record(reinterpret_cast<const char*>(data), size);
  palmRemoveBinary(reinterpret_cast<unsigned char*>(record.data()), static_cast<int32_t>(record.size()), -1);
  return 0;
}
