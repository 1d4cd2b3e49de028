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

int tvtoolDelete(int argc, char** argv);
int tvtoolInsertBlank(int argc, char** argv);
int tvtoolMove(int argc, char** argv);

namespace {

int pagemapUsage() {
  fprintf(stderr,
          "usage: tvtool delete IN OUT RANGE\n"
          "       tvtool insert-blank IN OUT AT [WIDTH HEIGHT]\n"
          "       tvtool move IN OUT RANGE AT\n"
          "RANGE is page-range text such as 1-3,5 (pages from 1)\n");
  return 2;
}

int pagemapError() {
  int code = dvkErrorGetCode();
  const char* message = dvkErrorGetMessage();
  fprintf(stderr, "error %d: %s\n", code ? code : DVK_ERR_INTERNAL, message && *message ? message : "failed");
  return 1;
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

// Page-range text ("1-3,5": pages from 1, items separated by commas, spaces allowed) into a sorted
// set of 1-based page numbers. Pages past the document are kept so that the engine reports them.
bool parseRange(const char* text, std::set<int64_t>* pages) {
  std::string item;
  std::string all(text);
  all += ',';
  for (char c : all) {
    if (c == ' ') continue;
    if (c != ',') {
      item += c;
      continue;
    }
    if (item.empty()) return false;
    size_t dash = item.find('-');
    int64_t first = 0;
    int64_t last = 0;
    if (dash == std::string::npos) {
      if (!parseInt(item, &first)) return false;
      last = first;
    } else if (!parseInt(item.substr(0, dash), &first) || !parseInt(item.substr(dash + 1), &last)) {
      return false;
    }
    if (first < 1 || last < first || last > INT32_MAX) return false;
    // A range far past any document says nothing more than its first page past the end.
    for (int64_t p = first; p <= last && pages->size() < 1000000; p++) pages->insert(p);
    item.clear();
  }
  return !pages->empty();
}

// Opens IN, applies the edit and saves the document as OUT.
int editAndSave(const char* in, const char* out, const std::function<int(ZPDoc*)>& edit) {
  struct Engine {
    int status = zpdInit();
    ~Engine() { zpdTerm(); }
  } engine;
  if (engine.status) return pagemapError();
  ZPDoc* doc = zpDocOpen(in);
  if (!doc) return pagemapError();
  int rc = edit(doc);
  // The save driver copies inherited attributes down and writes the page map as a flat tree.
  if (!rc) {
    zpSetSavePDF14(1);
    rc = zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0);
  }
  int result = rc ? pagemapError() : 0;
  if (!rc) printf("pages: %d\nsaved: %s\n", doc->pageCount, out);
  zpDocFreeDeletedPages(doc);
  zpDocClose(doc);
  return result;
}

}  // namespace

int tvtoolDelete(int argc, char** argv) {
  std::set<int64_t> pages;
  if (argc != 5 || !parseRange(argv[4], &pages)) return pagemapUsage();
  return editAndSave(argv[2], argv[3], [&](ZPDoc* doc) {
    // From the last page down, so that the numbers of the pages still to go stay put.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
      int32_t index = *it - 1 >= doc->pageCount ? doc->pageCount : static_cast<int32_t>(*it - 1);
      int rc = zpDocDeletePage(doc, index);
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
  std::set<int64_t> pages;
  int64_t at = 0;
  if (argc != 6 || !parseRange(argv[4], &pages) || !parseInt(argv[5], &at) || at < 1 || at > INT32_MAX)
    return pagemapUsage();
  int64_t first = *pages.begin();
  int64_t last = *pages.rbegin();
  if (last - first + 1 != static_cast<int64_t>(pages.size())) {
    fprintf(stderr, "tvtool move: RANGE must be one run of pages (N or N-M)\n");
    return 2;
  }
  return editAndSave(argv[2], argv[3], [&](ZPDoc* doc) {
    int32_t count = doc->pageCount;
    // Pages outside the document, or a target inside the run.
    if (last > count || at > count + 1 || (at > first && at <= last)) {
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
