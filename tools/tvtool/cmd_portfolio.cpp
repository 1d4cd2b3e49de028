// tvtool portfolio-create OUT FILE...
// tvtool portfolio-list FILE [--password PW]
// tvtool portfolio-export FILE FOLDER [--member N] [--password PW]
//
// Portfolios (PDF collections): create writes a new portfolio of the files (PDF documents and files
// of the kinds a portfolio takes, in the order given) on a blank page; list prints one line per
// member, "N KIND NAME" (N from 1; KIND pdf, picture, media, other or none); export writes every
// member, or member N, into FOLDER under the last part of its display name and prints each path.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoccollection.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "tools/tvtool/tvtool.h"

namespace {

const char* kindText(uint8_t kind) {
  switch (kind) {
    case ZPEXTFILE_PDF:
      return "pdf";
    case ZPEXTFILE_PICTURE:
      return "picture";
    case ZPEXTFILE_MEDIA:
      return "media";
    case ZPEXTFILE_OTHER:
      return "other";
    default:
      return "none";
  }
}

// The portfolio at path with its members read; NULL (recorded) when it does not open.
ZPDoc* openPortfolio(const char* path) {
  ZPDoc* doc = zpDocOpen(path);
  if (!doc) return nullptr;
  if (!zpDocPortfolio(doc)->entries && zpDocLoadCollection(doc) != 0) {
    zpDocClose(doc);
    return nullptr;
  }
  return doc;
}

void closePortfolio(ZPDoc* doc) {
  zpDocFreeCollection(doc);
  zpDocClose(doc);
}

int runCreate(TvArgs& args) {
  EngineScope engine;
  if (engine.status) return tvtoolError();
  std::vector<const char*> files(args.positional.begin() + 1, args.positional.end());
  ZPDoc* doc = zpDocCreateCollection(files.data(), static_cast<int32_t>(files.size()), nullptr);
  if (!doc) return tvtoolError();
  zpSetSavePDF14(1);
  const int rc = zpSerialise(args.positional[0], doc, 0, 0, 0, 0, 0, nullptr, 0);
  const int32_t count = zpDocGetCollectionCount(doc);
  closePortfolio(doc);
  if (rc) return tvtoolError();
  printf("members: %d\nsaved: %s\n", count, args.positional[0]);
  return 0;
}

int runList(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = openPortfolio(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(doc, &count);
  for (int32_t i = 0; files && i < count; i++) printf("%d %s %s\n", i + 1, kindText(files[i].kind), files[i].name);
  closePortfolio(doc);
  return 0;
}

int runExport(TvArgs& args) {
  int32_t only = 0;
  if (const char* member = args.value("member")) {
    char* end = nullptr;
    const long n = strtol(member, &end, 10);
    if (!end || *end || n < 1 || n > 1000000) return tvtoolUsageError(args.command, "--member: a member number from 1");
    only = static_cast<int32_t>(n);
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = openPortfolio(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  const int32_t count = zpDocGetCollectionCount(doc);
  int rc = 0;
  if (only > count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "The portfolio has %d members", count);
    rc = DVK_ERR_OUT_OF_RANGE;
  }
  for (int32_t i = 0; i < count && !rc; i++) {
    if (only && i != only - 1) continue;
    char written[ZPCOLLECTION_PATH_SIZE];
    rc = zpDocExportCollectionFile(doc, i, args.positional[1], written);
    if (!rc) printf("%s\n", written);
  }
  const int result = rc ? tvtoolError() : 0;
  closePortfolio(doc);
  return result;
}

TvCommandRegistration create({"portfolio-create", "OUT FILE...", "make a portfolio of files",
                              "The files (PDF documents and files of the kinds a portfolio takes) become the\n"
                              "portfolio's members in the order given, on a blank page; OUT is written.",
                              {"OUT", "FILE"}, 2, -1, {}, true, runCreate});
TvCommandRegistration list({"portfolio-list", "FILE", "list the members of a portfolio",
                            "One line per member in portfolio order: N KIND NAME (KIND pdf, picture, media,\n"
                            "other or none).",
                            {"FILE"}, 1, 1, {}, true, runList});
TvCommandRegistration exportMembers({"portfolio-export", "FILE FOLDER [--member N]",
                                     "write the members of a portfolio into a folder",
                                     "Every member, or member N, is written into FOLDER under the last part of its\n"
                                     "display name (a PDF member from its pages); each path written is printed.\n"
                                     "  --member N          only member N (from 1)",
                                     {"FILE", "FOLDER"}, 2, 2, {{"member", 1, nullptr}}, true, runExport});

}  // namespace
