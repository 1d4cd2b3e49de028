// libFuzzer target: arbitrary bytes read as a BMP file; a header the reader takes is decoded to
// /dev/null (memory safety and leaks of the reader, bounded reads of a header that lies).
#include "picture_harness.h"
#include "render/dvkbmp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pictureFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = pictureFuzzFile(data, size);
  if (!file) return 0;
  DVKImageStream* stream = dvkBMPFileDecompress(file, "fuzz.bmp");
  if (!stream) {
    fclose(file);
  } else {
    dvkBMPWriteDataToFile(stream, "/dev/null");
    dvkBMPStreamFree(stream);  // closes the file
  }
  dvkErrorClear();
  return 0;
}
