// libFuzzer target: arbitrary bytes read as a TIFF file through libtiff with the reader's own error
// handler; samples of a direct picture are decoded to /dev/null (memory safety, leaks, strips and
// tiles that decode short).
#include <unistd.h>

#include "picture_harness.h"
#include "render/dvktiff.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pictureFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = pictureFuzzPath(data, size);
  if (path.empty()) return 0;
  char temp[512];
  DVKImageStream* stream = dvkTIFFFileDecompress(path.c_str(), temp);
  if (stream) {
    uint32_t length = 0;
    dvkTIFFStreamGetICC(stream, &length);
    dvkTIFFWriteDataToFile(stream, "/dev/null");
    dvkTIFFStreamFree(stream);
  }
  if (temp[0]) unlink(temp);  // the RGB copy of a palette TIFF
  dvkErrorClear();
  return 0;
}
