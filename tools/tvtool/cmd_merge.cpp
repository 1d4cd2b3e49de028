// tvtool extract IN OUT RANGE [--password PW]
// tvtool insert IN OUT AT OTHER [RANGE] [--password PW]
// tvtool join -o OUT IN... [--password PW]
//
// Moving pages between files. Pages are numbered from 1; RANGE is page-range text such as 1-3,5
// (pages in the order given). extract writes the pages of RANGE into a new file; insert puts the
// pages of OTHER (all, or those of RANGE) before page AT of IN (AT one past the last page appends);
// join writes the pages of every IN, in order. The password opens every encrypted input. No output
// is left when the engine fails.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zpdocmerge.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/range.h"

#include "tools/tvtool/tvtool.h"
#include "content/pictures/zpdocjoin.h"

namespace {

// The 0-based pages of the range text in a document of pageCount pages. false with the error.
bool rangePages(const char* text, int32_t pageCount, std::vector<int32_t>* pages) {
  int32_t* list = nullptr;
  int32_t count = 0;
  if (dvkRangeParsePages(text, pageCount, &list, &count) != 0) return false;
  pages->assign(list, list + count);
  free(list);
  return true;
}

// The save every command ends with: a classic cross-reference table, written to a temporary file
// that takes OUT's place only when complete.
int saveAs(ZPDoc* doc, const char* out) {
  zpSetSavePDF14(1);
  return zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0);
}

}  // namespace

int tvtoolExtract(TvArgs& options) {
  const std::vector<const char*>& args = options.positional;
  if (!tvtoolRangeArg(options, "RANGE", args[2])) return 2;
  EngineScope engine(options.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args[0]);
  if (!doc) return tvtoolError();
  std::vector<int32_t> pages;
  int rc = rangePages(args[2], doc->pageCount, &pages) ? 0 : dvkErrorGetCode();
  if (!rc) {
    zpSetSavePDF14(1);
    rc = zpDocExtractPageList(doc, args[1], pages.data(), static_cast<int32_t>(pages.size()), 0, 0, nullptr);
  }
  int result = rc ? tvtoolError() : 0;
  if (!rc) printf("pages: %zu\nsaved: %s\n", pages.size(), args[1]);
  zpDocClose(doc);
  return result;
}

int tvtoolInsert(TvArgs& options) {
  const std::vector<const char*>& args = options.positional;
  int32_t at = 0;
  if (!tvtoolPageNumber(options, "AT", args[2], &at)) return 2;
  if (args.size() == 5 && !tvtoolRangeArg(options, "RANGE", args[4])) return 2;
  EngineScope engine(options.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args[0]);
  if (!doc) return tvtoolError();
  int rc = 0;
  int32_t position = at - 1;
  int32_t inserted = 0;
  if (position > doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Document only has %d pages", doc->pageCount);
    rc = DVK_ERR_OUT_OF_RANGE;
  } else if (args.size() == 4) {
    int32_t before = doc->pageCount;
    rc = zpDocInsertPages(doc, args[3], position, 1, nullptr, -1, -1, 0);
    inserted = doc->pageCount - before;
  } else {
    // The other document is opened here to learn its page count, and kept with doc, where the
    // insertion finds it.
    ZPDoc* other = zpDocOpen(args[3]);
    std::vector<int32_t> pages;
    if (!other) {
      rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    } else if (zpDocAddSourceDoc(doc, other) != 0) {
      rc = dvkErrorGetCode();
      zpDocClose(other);
    } else if (!rangePages(args[4], other->pageCount, &pages)) {
      rc = dvkErrorGetCode();
    }
    // Each ascending run of the range goes in with one insertion.
    for (size_t i = 0; i < pages.size() && !rc;) {
      size_t j = i + 1;
      while (j < pages.size() && pages[j] == pages[j - 1] + 1) j++;
      rc = zpDocInsertPages(doc, args[3], position, 1, nullptr, pages[i], pages[j - 1], 0);
      position += static_cast<int32_t>(j - i);
      inserted += static_cast<int32_t>(j - i);
      i = j;
    }
  }
  if (!rc) rc = saveAs(doc, args[1]);
  int result = rc ? tvtoolError() : 0;
  if (!rc) printf("inserted: %d\npages: %d\nsaved: %s\n", inserted, doc->pageCount, args[1]);
  zpDocFreeDeletedPages(doc);
  zpDocClose(doc);
  return result;
}

int tvtoolJoin(TvArgs& options) {
  std::vector<const char*> inputs = options.positional;
  const char* out = options.value("output");
  if (!out) {
    // The older form names the output first; a file that is already there is taken for the first
    // input that -o was forgotten before, and is never overwritten.
    out = inputs[0];
    struct stat st;
    if (stat(out, &st) == 0)
      return tvtoolUsageError(options.command, "no output named (-o OUT); '%s' exists and would be overwritten", out);
    inputs.erase(inputs.begin());
    if (inputs.empty()) return tvtoolUsageError(options.command, "missing IN");
  }
  EngineScope engine(options.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocJoinFiles(inputs.data(), static_cast<int32_t>(inputs.size()), nullptr, nullptr, 0);
  if (!doc) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_OPEN_FAILED, "%s", "Cannot join the files");
    return tvtoolError();
  }
  int rc = saveAs(doc, out);
  int result = rc ? tvtoolError() : 0;
  if (!rc) printf("pages: %d\nsaved: %s\n", doc->pageCount, out);
  zpDocFreeDeletedPages(doc);
  zpDocClose(doc);
  return result;
}
