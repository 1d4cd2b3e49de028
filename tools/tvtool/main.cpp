// tvtool: the engine's test driver. Prints facts, exits 0 on success, 1 with "error N: MESSAGE"
// when the engine fails and 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

int tvtoolError() {
  int code = dvkErrorGetCode();
  const char* message = dvkErrorGetMessage();
  fprintf(stderr, "error %d: %s\n", code ? code : DVK_ERR_INTERNAL, message && *message ? message : "failed");
  return 1;
}

namespace {

int usage() {
  fprintf(stderr,
          "usage: tvtool COMMAND [ARGS]\n"
          "commands:\n"
          "  version                      print the engine version\n"
          "  info FILE [--password PW]    print the page count, PDF version and encryption\n"
          "  save IN OUT [--xref-stream] [--optimise] [--password PW]\n"
          "       [--encrypt-aes256 USERPW OWNERPW]\n"
          "                               write the document to a new file\n"
          "  delete IN OUT RANGE          delete pages (RANGE such as 1-3,5)\n"
          "  insert-blank IN OUT AT [WIDTH HEIGHT]\n"
          "                               insert a blank page before page AT\n"
          "  move IN OUT RANGE AT         move pages before page AT\n"
          "  extract IN OUT RANGE [--password PW]\n"
          "                               write the pages of RANGE into a new file\n"
          "  insert IN OUT AT OTHER [RANGE] [--password PW]\n"
          "                               insert pages of OTHER before page AT\n"
          "  join OUT IN... [--password PW]\n"
          "                               write the pages of every IN, in order\n"
          "  labels ...                   page labels (tvtool labels for its usage)\n");
  return 2;
}

// FILE followed by an optional "--password PW"; false on anything else.
bool parseFileArgs(int argc, char** argv, const char** file, const char** password) {
  *file = nullptr;
  *password = nullptr;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--password") == 0) {
      if (i + 1 >= argc || *password) return false;
      *password = argv[++i];
    } else if (!*file && argv[i][0] != '-') {
      *file = argv[i];
    } else {
      return false;
    }
  }
  return *file != nullptr;
}

// The engine context of the calling thread for the life of a command.
struct Engine {
  int status = zpdInit();
  ~Engine() { zpdTerm(); }
};

ZPDoc* openDocument(const char* file, const char* password) {
  if (password) {
    ichar* text = utf8toistrAlloc(password);
    if (!text) return nullptr;
    zpSetUserPassword(text, static_cast<int64_t>(istrlen(text)));
    free(text);
  }
  return zpDocOpen(file);
}

int commandInfo(const char* file, const char* password) {
  Engine engine;
  if (engine.status) return tvtoolError();
  ZPDoc* doc = openDocument(file, password);
  if (!doc) return tvtoolError();
  printf("pages: %d\n", doc->pageCount);
  printf("version: %.1f\n", static_cast<double>(doc->version));
  printf("encrypted: %s\n", doc->securityRead.encrypted ? "yes" : "no");
  zpDocClose(doc);
  return 0;
}

// Loads every object of the cross-reference table (reading stream data to its end) and parses
// every page; prints how many of each were read and how many failed. Used by the benchmarks.
int commandLoadAll(const char* file, const char* password) {
  Engine engine;
  if (engine.status) return tvtoolError();
  ZPDoc* doc = openDocument(file, password);
  if (!doc) return tvtoolError();
  int64_t objects = 0, objectFailures = 0, streamBytes = 0;
  std::vector<char> buffer(65536);
  int32_t count = zpXRefGetCount(doc);
  for (int32_t i = 0; i < count; i++) {
    uint32_t ref = zpXRefGetRef(doc, i);
    if (!ref || !zpXRefIsUsed(doc, ref)) continue;
    objects++;
    ZPObj* value = zpDocGetObj(doc, ref);
    if (!value) {
      objectFailures++;
      dvkErrorClear();
      continue;
    }
    if (value->kind == ZPOBJ_STREAM) {
      ZPStream* stream = value->payload.stream;
      if (zpStreamReset(stream) != 0) {
        objectFailures++;
        dvkErrorClear();
        continue;
      }
      for (;;) {
        int64_t n = zpStreamRead(stream, buffer.data(), static_cast<int64_t>(buffer.size()));
        if (n <= 0) break;
        streamBytes += n;
      }
      zpStreamReleaseFeeds(stream);
    }
  }
  int32_t pageFailures = 0;
  for (int32_t n = 0; n < doc->pageCount; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page || zpPageLoadContents(page) != 0) pageFailures++;
    zpPageRelease(page);
    dvkErrorClear();
  }
  printf("objects: %lld\n", static_cast<long long>(objects));
  printf("object failures: %lld\n", static_cast<long long>(objectFailures));
  printf("stream bytes: %lld\n", static_cast<long long>(streamBytes));
  printf("pages: %d\n", doc->pageCount);
  printf("page failures: %d\n", pageFailures);
  zpDocClose(doc);
  return 0;
}

}  // namespace

int tvtoolSave(int argc, char** argv);
int tvtoolDelete(int argc, char** argv);
int tvtoolInsertBlank(int argc, char** argv);
int tvtoolMove(int argc, char** argv);
int tvtoolExtract(int argc, char** argv);
int tvtoolInsert(int argc, char** argv);
int tvtoolJoin(int argc, char** argv);
int tvtoolLabels(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  dvkGlobalInitKeys();
  if (!dvkGlobalCreate()) {
    fprintf(stderr, "error %d: %s\n", dvkErrorGetCode(), dvkErrorGetMessage());
    return 1;
  }
  int status = 2;
  const char* file = nullptr;
  const char* password = nullptr;
  if (strcmp(argv[1], "version") == 0 && argc == 2) {
    printf("version: 0.1\n");
    status = 0;
  } else if (strcmp(argv[1], "info") == 0) {
    status = parseFileArgs(argc, argv, &file, &password) ? commandInfo(file, password) : usage();
  } else if (strcmp(argv[1], "load-all") == 0) {
    status = parseFileArgs(argc, argv, &file, &password) ? commandLoadAll(file, password) : usage();
  } else if (strcmp(argv[1], "save") == 0) {
    status = tvtoolSave(argc, argv);
  } else if (strcmp(argv[1], "delete") == 0) {
    status = tvtoolDelete(argc, argv);
  } else if (strcmp(argv[1], "insert-blank") == 0) {
    status = tvtoolInsertBlank(argc, argv);
  } else if (strcmp(argv[1], "move") == 0) {
    status = tvtoolMove(argc, argv);
  } else if (strcmp(argv[1], "extract") == 0) {
    status = tvtoolExtract(argc, argv);
  } else if (strcmp(argv[1], "insert") == 0) {
    status = tvtoolInsert(argc, argv);
  } else if (strcmp(argv[1], "join") == 0) {
    status = tvtoolJoin(argc, argv);
  } else if (strcmp(argv[1], "labels") == 0) {
    status = tvtoolLabels(argc, argv);
  } else {
    status = usage();
  }
  dvkGlobalReset();
  dvkGlobalFree();
  return status;
}
