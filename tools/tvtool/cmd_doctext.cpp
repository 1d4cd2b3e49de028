// tvtool doc-text FILE [--max UNITS]
//
// Prints the document's plain text as the summary sends it (UTF-8): every page's text in page order,
// a blank line between pages, pages that fail to read left out. Then "pages: N, skipped: M" on
// standard error. With --max a text longer than UNITS 16-bit units is refused (error 28).
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/zpdoc.h"
#include "export/zpdoctext.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  size_t max = 0;
  if (const char* value = args.value("max")) {
    const char* end = value + strlen(value);
    auto parsed = std::from_chars(value, end, max);
    if (parsed.ec != std::errc() || parsed.ptr != end || max == 0)
      return tvtoolUsageError(args.command, "--max '%s' is not a positive number", value);
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  std::u16string text;
  ZPDocTextCount counts{};
  const int status = zpDocGetPlainText(doc, max, &text, &counts);
  zpDocClose(doc);
  if (status) return tvtoolError();
  char* utf8 = istrtoUTF8Alloc(text.c_str());
  if (!utf8) return tvtoolError();
  fputs(utf8, stdout);
  free(utf8);
  fflush(stdout);
  fprintf(stderr, "pages: %d, skipped: %d\n", counts.pages, counts.failedPages);
  return 0;
}

TvCommandRegistration registration({"doc-text", "FILE [--max UNITS]",
                                    "print the whole document's plain text, as the summary sends it",
                                    "Pages in order, a blank line between pages; pages that fail to read are left "
                                    "out and counted (\"pages: N, skipped: M\" on standard error). --max refuses a "
                                    "text of more 16-bit units (error 28).",
                                    {"FILE"}, 1, 1, {{"max", 1, nullptr}}, true, run});

}  // namespace
