// libFuzzer target: arbitrary bytes as a signature image's text file (label and placement) and as
// a name typed for an image: a name that is taken never makes a path outside the folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/view/signatureimages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  SignatureImage image;
  ReadSignatureImageText(bytes, &image);
  if (image.label.size() > 99 || image.label.find('\n') != std::string::npos) __builtin_trap();
  const std::string name = bytes.substr(0, bytes.find('\n'));
  if (IsAcceptableSignatureImageName(name)) {
    const std::string path = SignatureImagePdfPath("/folder", name);
    // One component below the folder, and not one that names the folder or its parent (a name may
    // hold dots, as in "A.n." whose file is "A.n..pdf").
    const std::string file = path.substr(8);
    if (path.find('/', 8) != std::string::npos || file == "." || file == "..") __builtin_trap();
  }
  (void)ProposedSignatureImageName(bytes);
  return 0;
}
