// libFuzzer target: arbitrary bytes read as a JPEG header through libjpeg with the reader's error
// exit (memory safety and leaks of the jump back out of the library).
#include "picture_harness.h"
#include "render/dvkjpeg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pictureFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = pictureFuzzFile(data, size);
  if (!file) return 0;
  DVKImageStream* stream = dvkJPEGFileDecompress(file);
  dvkJPEGStreamFree(stream);
  fclose(file);
  dvkErrorClear();
  return 0;
}
