// tvtool outline-text IN OUT [RANGE] [--document] [--password PW]
//
// Turns the text of the pages of RANGE (every page without one) into outlines: each painted glyph
// becomes a path with the text's paint, so the pages look the same but hold no text to read.
// Prints "page N: outlined COUNT" for each page that had text converted, and "kept COUNT" beside
// it when invisible text, text clipped away or Type 3 text stayed text. Clipping text becomes a
// clip path of its glyphs; the text of text boxes is converted with the rest. A text whose font
// program cannot be loaded stays as text: its page prints "page N: error CODE: MESSAGE", the other
// pages are still done and OUT is written, with exit status 1. With --document (and no RANGE) the
// whole document is converted as the window's copy with text as outlines converts it: the first
// failure ends it, and when no page shows text any more the pages' fonts are dropped too.
#include <cstdio>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "text/zpconverttexttooutline.h"

#include "tools/tvtool/pageloop.h"
#include "tools/tvtool/tvtool.h"

int tvtoolOutlineText(TvArgs& args) {
  const char* range = args.positional.size() > 2 ? args.positional[2] : nullptr;
  if (args.has("document")) {
    if (range) return tvtoolUsageError(args.command, "--document converts every page: give no RANGE");
    return tvtoolEditAndSave(args, [](ZPDoc* doc) { return zpDocCreateTextOutlines(doc); });
  }
  if (range && !tvtoolRangeArg(args, "RANGE", range)) return 2;
  return tvtoolEditPages(args, range, [](ZPDoc* doc, int64_t n) {
    ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(n - 1));
    ZPOutlineCounts counts{};
    int rc = page ? zpPageConvertTextToOutlines(page, &counts) : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    if (page) zpPageRelease(page);
    if (counts.converted || counts.kept) {
      printf("page %lld: outlined %d", static_cast<long long>(n), counts.converted);
      if (counts.kept) printf(", kept %d", counts.kept);
      printf("\n");
    }
    return rc;
  });
}
