// tvtool rewrite IN OUT [RANGE] [--password PW]
//
// Writes the content stream of every page of RANGE (all pages by default) again from its display
// list, page by page, and saves IN as OUT. A page whose content
// cannot be read to its end is not rewritten (that would drop what was not read): the command
// fails and writes nothing.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/range.h"

#include "tools/tvtool/tvtool.h"

namespace {

// The 0-based pages of RANGE (every page without one), each once. false with the error.
bool pagesToRewrite(const char* text, int32_t pageCount, std::vector<int32_t>* pages) {
  pages->clear();
  if (!text) {
    for (int32_t i = 0; i < pageCount; i++) pages->push_back(i);
    return true;
  }
  int32_t* list = nullptr;
  int32_t count = 0;
  if (dvkRangeParsePages(text, pageCount, &list, &count) != 0) return false;
  std::vector<bool> seen(static_cast<size_t>(pageCount), false);
  for (int32_t i = 0; i < count; i++) {
    int32_t n = list[i];
    if (n < 0 || n >= pageCount || seen[static_cast<size_t>(n)]) continue;
    seen[static_cast<size_t>(n)] = true;
    pages->push_back(n);
  }
  free(list);
  return true;
}

}  // namespace

int tvtoolWritePageNow(ZPDoc* doc, ZPPage* page, const char** why) {
  *why = "";
  zpPageSetEdited(page);
  if (zpPageGetEditCount(page) == 0) {
    // The document takes no changes: the save would keep the old content.
    *why = "the page cannot be marked edited";
    return DVK_ERR_INTERNAL;
  }
  // The change log names the page while it still counts as edited; once written, nothing is left
  // for the save to write again. Edits of other pages are the save's to record.
  int code = zpSerialiseRewritePage(page, 0);
  if (!code && zpDocIsModified(doc)) code = zpDocAddPageChangeInfo(doc, page);
  if (code) {
    const char* recorded = dvkErrorGetCode() == code ? dvkErrorGetMessage() : nullptr;
    *why = recorded ? recorded : "";
    return code;
  }
  zpPageClearEdited(page);
  return 0;
}

namespace {

// Reads page n's display list, writes the page's content again from it at once and lets the page
// go with its list: holding every page's list until the save would keep all their memory, and a
// page read later could reuse none of it. The save then writes the new content as it is. 0, or the
// status after printing "page N: error CODE: MESSAGE".
int rewriteNow(ZPDoc* doc, int32_t n) {
  TvPageList list;
  int rc = tvtoolPageListOpen(doc, n, &list);
  if (rc) return rc;
  if (!list.status) {
    const char* why = nullptr;
    if (int code = tvtoolWritePageNow(doc, list.page, &why)) {
      list.status = code;
      list.why = why;
    }
  }
  return tvtoolPageListFinish(n, &list);
}

}  // namespace

int tvtoolRewrite(TvArgs& args) {
  const char* in = args.positional[0];
  const char* out = args.positional[1];
  const char* range = args.positional.size() > 2 ? args.positional[2] : nullptr;
  if (range && !tvtoolRangeArg(args, "RANGE", range)) return 2;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(in);
  if (!doc) return tvtoolError();
  std::vector<int32_t> pages;
  if (!pagesToRewrite(range, doc->pageCount, &pages)) {
    int result = tvtoolError();
    zpDocClose(doc);
    return result;
  }
  for (int32_t n : pages) {
    if (rewriteNow(doc, n) != 0) {
      zpDocClose(doc);
      return 1;
    }
  }
  // The pages are written; a classic cross-reference table, written to a temporary file that takes OUT's place only when
  // complete.
  zpSetSavePDF14(1);
  int rc = zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0);
  int result = rc ? tvtoolError() : 0;
  zpDocClose(doc);
  if (!rc) printf("pages: %zu\nsaved: %s\n", pages.size(), out);
  return result;
}
