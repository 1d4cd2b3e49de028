// libFuzzer target: arbitrary bytes read as a PNG file, its alpha split off in a first pass; a
// header the reader takes is decoded to /dev/null (memory safety, leaks, libpng's errors caught).
#include "picture_harness.h"
#include "render/dvkimagestream.h"
#include "render/dvkpng.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pictureFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = pictureFuzzFile(data, size);
  if (!file) return 0;
  DVKImageStream* stream = dvkPNGFileDecompress(file, nullptr);
  if (stream) {
    // A picture as large as a header may claim is refused by the reader's limits, not decoded.
    dvkPNGWriteDataToFile(stream, "/dev/null");
    dvkPNGStreamFree(stream, 1);
  } else {
    fclose(file);
  }
  dvkErrorClear();
  return 0;
}
