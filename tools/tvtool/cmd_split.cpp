// tvtool split IN FOLDER N [--password PW]
//
// Cuts IN into new files of N pages each (the last takes what remains), written into FOLDER as
// "BASE-FFF-LLL.pdf" with BASE the name of IN without its extension. Prints "part FFF-LLL" as
// each part starts and "parts: COUNT", the files written. An N below 1 is refused by the engine and nothing is
// written; a part that fails ends the split, and the files written before it stay.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/zpdoc.h"
#include "document/zpdocsplit.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

#include "tools/tvtool/tvtool.h"

namespace {

void printPart(void*, int, const char* text) {
  // "extracting pages F to L": the part about to be written.
  int first = 0, last = 0;
  if (sscanf(text, "extracting pages %d to %d", &first, &last) == 2) printf("part %03d-%03d\n", first, last);
}

}  // namespace

int tvtoolSplit(TvArgs& options) {
  const std::vector<const char*>& args = options.positional;
  int32_t perPart = 0;
  const char* text = args[2];
  const auto parsed = std::from_chars(text, text + strlen(text), perPart);
  if (parsed.ec != std::errc() || *parsed.ptr) return tvtoolUsageError(options.command, "N is not a number: %s", text);
  EngineScope engine(options.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args[0]);
  if (!doc) return tvtoolError();
  std::string base = args[0];
  if (const size_t slash = base.rfind('/'); slash != std::string::npos) base.erase(0, slash + 1);
  if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.erase(dot);
  DVKProgress* progress = dvkProgressCreate(100);
  if (progress) dvkProgressSetCallbacks(progress, printPart, nullptr, nullptr, nullptr, nullptr);
  zpSetSavePDF14(1);
  int32_t written = 0;
  const int rc = zpDocSplit(doc, args[1], base.c_str(), perPart, progress, &written);
  dvkProgressFree(progress);
  const int result = rc ? tvtoolError() : 0;
  printf("parts: %d\n", static_cast<int>(written));
  zpDocClose(doc);
  return result;
}
