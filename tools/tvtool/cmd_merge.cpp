// tvtool extract IN OUT RANGE [--password PW]
// tvtool insert IN OUT AT OTHER [RANGE] [--password PW]
// tvtool join OUT IN... [--password PW]
//
// Moving pages between files. Pages are numbered from 1; RANGE is page-range text such as 1-3,5
// (pages in the order given). extract writes the pages of RANGE into a new file; insert puts the
// pages of OTHER (all, or those of RANGE) before page AT of IN (AT one past the last page appends);
// join writes the pages of every IN, in order. The password opens every encrypted input. Exits 0 on
// success, 1 with "error N: MESSAGE" when the engine fails (no output is left then), 2 on a usage
// error.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zpdocmerge.h"
#include "pdf/zpd.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/range.h"
#include "security/zpcrypto.h"

int tvtoolExtract(int argc, char** argv);
int tvtoolInsert(int argc, char** argv);
int tvtoolJoin(int argc, char** argv);

#include "tools/tvtool/tvtool.h"

namespace {

int mergeUsage() {
  fprintf(stderr,
          "usage: tvtool extract IN OUT RANGE [--password PW]\n"
          "       tvtool insert IN OUT AT OTHER [RANGE] [--password PW]\n"
          "       tvtool join OUT IN... [--password PW]\n"
          "RANGE is page-range text such as 1-3,5 (pages from 1)\n");
  return 2;
}

// The engine context of the calling thread for the life of a command, with the password (if any)
// offered to every file opened.
struct Engine {
  int status = zpdInit();
  explicit Engine(const char* password) {
    if (status || !password) return;
    ichar* text = utf8toistrAlloc(password);
    if (!text) {
      status = DVK_ERR_NO_MEMORY;
      return;
    }
    int64_t n = static_cast<int64_t>(istrlen(text));
    zpSetUserPassword(text, n);
    zpSecWipe(text, static_cast<size_t>(n) * sizeof(ichar));
    free(text);
  }
  ~Engine() {
    zpSetUserPassword(nullptr, 0);
    zpdTerm();
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

// Splits the arguments after the command into positional ones and the password option.
bool splitArgs(int argc, char** argv, std::vector<const char*>* positional, const char** password) {
  *password = nullptr;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--password") == 0) {
      if (i + 1 >= argc || *password) return false;
      *password = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1]) {
      return false;
    } else {
      positional->push_back(argv[i]);
    }
  }
  return true;
}

bool parsePageNumber(const char* text, int32_t* out) {
  size_t n = strlen(text);
  auto [end, ec] = std::from_chars(text, text + n, *out);
  return n && ec == std::errc() && end == text + n && *out >= 1;
}

// Checks the range text before anything is opened: a malformed range is a usage error.
bool rangeIsValid(const char* text) {
  DVKPageRange range{};
  int rc = dvkRangeParse(&range, text);
  dvkErrorClear();
  return rc == 0 && range.count > 0;
}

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

int tvtoolExtract(int argc, char** argv) {
  std::vector<const char*> args;
  const char* password = nullptr;
  if (!splitArgs(argc, argv, &args, &password) || args.size() != 3 || !rangeIsValid(args[2])) return mergeUsage();
  Engine engine(password);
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

int tvtoolInsert(int argc, char** argv) {
  std::vector<const char*> args;
  const char* password = nullptr;
  int32_t at = 0;
  if (!splitArgs(argc, argv, &args, &password) || (args.size() != 4 && args.size() != 5) ||
      !parsePageNumber(args[2], &at) || (args.size() == 5 && !rangeIsValid(args[4])))
    return mergeUsage();
  Engine engine(password);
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
      rc = dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_OPEN_FAILED;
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

int tvtoolJoin(int argc, char** argv) {
  std::vector<const char*> args;
  const char* password = nullptr;
  if (!splitArgs(argc, argv, &args, &password) || args.size() < 2) return mergeUsage();
  Engine engine(password);
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocJoinFiles(args.data() + 1, static_cast<int32_t>(args.size() - 1), nullptr, nullptr, 0);
  if (!doc) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_OPEN_FAILED, "%s", "Cannot join the files");
    return tvtoolError();
  }
  int rc = saveAs(doc, args[0]);
  int result = rc ? tvtoolError() : 0;
  if (!rc) printf("pages: %d\nsaved: %s\n", doc->pageCount, args[0]);
  zpDocFreeDeletedPages(doc);
  zpDocClose(doc);
  return result;
}
