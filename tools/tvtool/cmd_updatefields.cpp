// tvtool update-fields IN OUT [--first N] [--last N]
//
// Refreshes the headers, footers and Bates numbers stamped on the pages (by tvtool stamp or the
// header and footer dialog) from the items their stamp keeps, as the window's Update Fields does,
// and saves the document as OUT.
#include <cstdio>

#include "annots/zpheaderfooter_stamp.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  int32_t first = 1, last = 0;
  if (const char* text = args.value("first"); text && !tvtoolPageNumber(args, "--first", text, &first)) return 2;
  if (const char* text = args.value("last"); text && !tvtoolPageNumber(args, "--last", text, &last)) return 2;
  if (last && last < first) return tvtoolUsageError(args.command, "--last %d is before --first %d", last, first);
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    if (first > doc->pageCount || last > doc->pageCount) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "The document has %d pages", int(doc->pageCount));
      return DVK_ERR_OUT_OF_RANGE;
    }
    ZPFieldUpdateReport report{};
    int rc = zpHeaderFooterUpdateDoc(doc, nullptr, 0, nullptr, nullptr, first - 1, last ? last - 1 : -1, &report);
    printf("refreshed: %d\nwithout items: %d\ndamaged: %d\n", report.refreshed, report.unkept, report.damaged);
    return rc;
  });
}

TvCommandRegistration registration({
    "update-fields", "IN OUT [--first N] [--last N]",
    "refresh stamped headers, footers and Bates numbers after pages moved",
    "Every page that carries a header, footer or Bates stamp is stamped again from the items the\n"
    "stamp keeps: page numbers follow the page's place, page counts the document's pages, dates are\n"
    "today's, and each stamping's Bates numbers run over its pages in page order from its first\n"
    "number. Pages without a stamp are left as they are. Prints the pages refreshed, the stamped pages\n"
    "whose stamp keeps no items (stamped by an earlier version) and those whose stored items are\n"
    "damaged; damaged items are error 42 and nothing is saved.\n"
    "  --first N   the first page to refresh (1 unless given)\n"
    "  --last N    the last page to refresh (the last page unless given)\n",
    {"IN", "OUT"}, 2, 2,
    {{"first", 1, nullptr}, {"last", 1, nullptr}},
    true, run});

}  // namespace
