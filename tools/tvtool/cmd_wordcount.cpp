// tvtool word-count FILE [--pages FIRST-LAST] [--text-plus] [--password PW]
//
// Counts the words and characters of the document's text as the word count dialog does: each page
// is opened for editing (its text made text boxes), every linked flow of boxes is counted once, words
// by word boundaries and characters as letters and digits only. Prints "words: N" and "chars: N".
#include <cstdio>

#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "edit/zpwordcount.h"
#include "runtime/diag.h"
#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  int32_t first = 0, last = -1;
  if (const char* pages = args.value("pages")) {
    int a = 0, b = 0;
    char tail = 0;
    const int got = sscanf(pages, "%d-%d%c", &a, &b, &tail);
    if (got == 1) b = a;
    if ((got != 1 && got != 2) || a < 1 || b < a)
      return tvtoolUsageError(args.command, "--pages takes FIRST-LAST or N (from 1), not \"%s\"", pages);
    first = a - 1;
    last = b - 1;
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(edit.doc));
  if (last < 0) last = count - 1;
  if (last >= count) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "the document has %d pages", count);
    return tvtoolError();
  }
  ZPPageCallbacks callbacks{};
  dvkDocGetPageCallbacks(edit.doc, &callbacks);
  int32_t chars = 0;
  const int32_t words = zpDocCountWords(edit.core(), first, last, &callbacks, args.has("text-plus") ? 1 : 0, &chars);
  if (words < 0) return tvtoolError();
  printf("words: %d\nchars: %d\n", words, chars);
  return 0;
}

TvCommandRegistration registration({"word-count", "FILE [--pages FIRST-LAST] [--text-plus]",
                                    "count the words and characters of the document's text boxes",
                                    "Each page is opened for editing; a flow of linked boxes is counted once.\n"
                                    "Characters are letters and digits. --text-plus counts only Text Plus boxes.",
                                    {"FILE"}, 1, 1, {{"pages", 1, nullptr}, {"text-plus", 0, nullptr}}, true, run});

}  // namespace
