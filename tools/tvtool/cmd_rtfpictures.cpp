// tvtool rtfpictures RTF [PICTURE...]
//
// Puts the pictures into an RTF file written with picture placeholders: each ident-tagged name that
// is one of the PICTURE names (files beside RTF, as the export wrote them) becomes the picture's
// bytes in hexadecimal, and the picture file is deleted; a tagged name that is not one of them is
// left as text and nothing it names is read or deleted. Prints
//   pictures: N        (the names given)
//   written: RTF
#include <cstdio>

#include "export/dvkrtfpictures.h"

#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  const char* rtf = args.positional[0];
  const int32_t count = static_cast<int32_t>(args.positional.size() - 1);
  for (int32_t i = 1; i <= count; i++) {
    const std::string name = args.positional[static_cast<size_t>(i)];
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
      return tvtoolUsageError(args.command, "PICTURE '%s' is not a file name beside RTF", name.c_str());
  }
  if (orvaloInsertRtfImages(rtf, args.positional.data() + 1, count, -1, 0, nullptr, 0.0f) != 0) return tvtoolError();
  printf("pictures: %d\nwritten: %s\n", count, rtf);
  return 0;
}

}  // namespace

static TvCommandRegistration reg({
    "rtfpictures", "RTF [PICTURE...]", "put the pictures the export wrote into an RTF file",
    "Replaces each picture placeholder of RTF (a name between the two ident tags) that names one of\n"
    "the PICTURE files beside RTF by that file's bytes as hexadecimal digits, 64 bytes a line, and\n"
    "deletes the picture file. A tagged name that is not one of the PICTURE names is text and stays;\n"
    "nothing else is read or deleted. RTF is replaced only when the whole file is written.",
    {"RTF", "PICTURE"}, 1, -1, {}, false, run});
