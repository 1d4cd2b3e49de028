// tvtool delete IN OUT RANGE
// tvtool insert-blank IN OUT AT [WIDTH HEIGHT]
// tvtool move IN OUT RANGE AT
//
// Page-map edits of a document, saved through the engine's save driver. Pages are numbered from
// 1; RANGE is page-range text such as 1-3,5. insert-blank puts the new page before page AT (AT one
// past the last page appends it); without a size it takes the size of page AT (or page 1). move
// takes a run of pages (N or N-M) and puts it before page AT (AT one past the last page: at the
// end). Exits 0 on success, 1 with "error N: MESSAGE" when the engine fails, 2 on a usage error.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_state.h"
#include "pdf/zpd.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/range.h"

int tvtoolDelete(int argc, char** argv);
int tvtoolInsertBlank(int argc, char** argv);
int tvtoolMove(int argc, char** argv);

#include "tools/tvtool/tvtool.h"

namespace {

int pagemapUsage() {
  fprintf(stderr,
          "usage: tvtool delete IN OUT RANGE\n"
          "       tvtool insert-blank IN OUT AT [WIDTH HEIGHT]\n"
          "       tvtool move IN OUT RANGE AT\n"
          "RANGE is page-range text such as 1-3,5 (pages from 1)\n");
  return 2;
}

bool parseInt(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool parseFloat(const char* text, float* out) {
  size_t n = strlen(text);
  auto [end, ec] = std::from_chars(text, text + n, *out);
  return n && ec == std::errc() && end == text + n && *out > 0.0f && *out <= 14400.0f;
}

// Checks the range text before anything is opened: a malformed range is a usage error.
bool rangeIsValid(const char* text, DVKPageRange* range) {
  *range = DVKPageRange{};
  int rc = dvkRangeParse(range, text);
  dvkErrorClear();
  return rc == 0 && range->count > 0;
}

// The 1-based pages of the range in a document of pageCount pages, sorted and without repeats; a
// page past the end is the engine's error 19.
int rangePages(const char* text, int32_t pageCount, std::set<int64_t>* pages) {
  int32_t* list = nullptr;
  int32_t count = 0;
  int rc = dvkRangeParsePages(text, pageCount, &list, &count);
  for (int32_t i = 0; i < count; i++) pages->insert(static_cast<int64_t>(list[i]) + 1);
  free(list);
  return rc;
}

// Opens IN, applies the edit and saves the document as OUT.
int editAndSave(const char* in, const char* out, const std::function<int(ZPDoc*)>& edit) {
  struct Engine {
    int status = zpdInit();
    ~Engine() { zpdTerm(); }
  } engine;
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(in);
  if (!doc) return tvtoolError();
  int rc = edit(doc);
  // The save driver copies inherited attributes down and writes the page map as a flat tree.
  if (!rc) {
    zpSetSavePDF14(1);
    rc = zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0);
  }
  int result = rc ? tvtoolError() : 0;
  if (!rc) printf("pages: %d\nsaved: %s\n", doc->pageCount, out);
  zpDocFreeDeletedPages(doc);
  zpDocClose(doc);
  return result;
}

}  // namespace

int tvtoolDelete(int argc, char** argv) {
  DVKPageRange range;
  if (argc != 5 || !rangeIsValid(argv[4], &range)) return pagemapUsage();
  return editAndSave(argv[2], argv[3], [&](ZPDoc* doc) {
    std::set<int64_t> pages;
    int rc = rangePages(argv[4], doc->pageCount, &pages);
    if (rc) return rc;
    // From the last page down, so that the numbers of the pages still to go stay put.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
      rc = zpDocDeletePage(doc, static_cast<int32_t>(*it - 1));
      if (rc) return rc;
    }
    return 0;
  });
}

int tvtoolInsertBlank(int argc, char** argv) {
  int64_t at = 0;
  float width = -1.0f;
  float height = -1.0f;
  if ((argc != 5 && argc != 7) || !parseInt(argv[4], &at) || at < 1 || at > INT32_MAX) return pagemapUsage();
  if (argc == 7 && (!parseFloat(argv[5], &width) || !parseFloat(argv[6], &height))) return pagemapUsage();
  return editAndSave(argv[2], argv[3], [&](ZPDoc* doc) {
    int32_t count = doc->pageCount;
    // One past the last page appends; anything further is the engine's to refuse.
    if (at == count + 1 && count > 0) return zpDocInsertBlankPage(doc, count - 1, 0, count - 1, width, height);
    int32_t index = static_cast<int32_t>(at - 1);
    return zpDocInsertBlankPage(doc, index, 1, index, width, height);
  });
}

int tvtoolMove(int argc, char** argv) {
  DVKPageRange range;
  int64_t at = 0;
  if (argc != 6 || !rangeIsValid(argv[4], &range) || !parseInt(argv[5], &at) || at < 1 || at > INT32_MAX)
    return pagemapUsage();
  if (range.count != 1 || range.parts[0][0] > range.parts[0][1] || range.parts[0][0] < 0) {
    fprintf(stderr, "tvtool move: RANGE must be one run of pages (N or N-M)\n");
    return 2;
  }
  return editAndSave(argv[2], argv[3], [&](ZPDoc* doc) {
    std::set<int64_t> pages;
    int rc = rangePages(argv[4], doc->pageCount, &pages);
    if (rc) return rc;
    int64_t first = *pages.begin();
    int64_t last = *pages.rbegin();
    int32_t count = doc->pageCount;
    // A target past the end, or inside the run.
    if (at > count + 1 || (at > first && at <= last)) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Bad pagenumber");
      return static_cast<int>(DVK_ERR_OUT_OF_RANGE);
    }
    if (at == first || at == last + 1) return 0;  // already there
    int32_t from = static_cast<int32_t>(first - 1);
    int32_t n = static_cast<int32_t>(last - first + 1);
    if (at == count + 1) return zpDocMovePages(doc, from, n, count - 1, 0);
    return zpDocMovePages(doc, from, n, static_cast<int32_t>(at - 1), 1);
  });
}
