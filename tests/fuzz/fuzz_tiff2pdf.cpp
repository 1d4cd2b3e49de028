// libFuzzer target: arbitrary bytes read as a TIFF file and converted to PDF and, for palette
// pictures, to RGB TIFF (memory safety, leaks, tag values the converters trust, outputs left
// behind by a refusal).
#include <unistd.h>

#include <string>

#include "picture_harness.h"
#include "render/dvktiff2pdf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pictureFuzzInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = pictureFuzzPath(data, size);
  if (path.empty()) return 0;
  static const std::string pdf = path + ".pdf", rgb = path + ".rgb.tif";
  dvkTIFFToPDF(path.c_str(), pdf.c_str());
  dvkErrorClear();
  dvkPaletteTIFFToRGB(path.c_str(), rgb.c_str());
  dvkErrorClear();
  unlink(pdf.c_str());
  unlink(rgb.c_str());
  return 0;
}
