// tvtool articles FILE [--password PW]
// tvtool article-add IN OUT PAGE RECT [PAGE RECT]... [--password PW]
//
// articles prints each article thread: "thread N TITLE BEADS" ("-" for no title), then one line for
// each bead in reading order: "  bead K page P [X0 Y0 X1 Y1]" (P from 1, "-" for a bead on no page
// of the document). A ring that never comes back to its first bead is printed up to the engine's
// bound.
//
// article-add makes a new thread titled "Untitled" whose beads are the rectangles on the pages in
// the order given, saves OUT and prints the threads as articles does.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "annots/zparticle.h"
#include "document/zpdoc.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

#include "tools/tvtool/tvtool.h"

namespace {

// "X0,Y0,X1,Y1" as a normalised page rectangle.
bool parseRect(const char* text, ZPRect* out) {
  double v[4];
  std::string rest = text;
  for (int i = 0; i < 4; i++) {
    const size_t comma = rest.find(',');
    if ((i < 3) != (comma != std::string::npos)) return false;
    const std::string part = rest.substr(0, comma);
    if (!tvtoolParseReal(part.c_str(), &v[i])) return false;
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  *out = ZPRect{static_cast<float>(v[3]), static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  dvkRectNormalise(out);
  return true;
}

void printThreads(ZPDoc* doc) {
  const int32_t count = zpDocGetThreadCount(doc);
  for (int32_t t = 0; t < count; t++) {
    ZPDict* thread = zpDocGetThread(doc, t);
    ZPDict* info = thread ? zpDictProbeDict(thread, "I") : nullptr;
    std::string name = "-";
    ZPObj* value = info ? zpDictProbe(info, "Title") : nullptr;
    if (value && value->kind == ZPOBJ_STRING) {
      char* text = zpString2char(value->payload.str);
      if (text && *text) name = text;
      free(text);
    }
    const int32_t beads = zpThreadGetBeadCount(thread);
    printf("thread %d %s %d\n", t + 1, name.c_str(), beads);
    ZPDict* bead = zpThreadGetFirstBead(thread);
    for (int32_t k = 0; k < beads && bead; k++, bead = zpBeadGetNext(bead)) {
      ZPRect r{};
      const bool hasRect = zpAnnotGetRect(bead, &r) == 0;
      const int32_t page = zpBeadGetPageIndex(doc, bead);
      const std::string p = page >= 0 ? std::to_string(page + 1) : "-";
      if (hasRect)
        printf("  bead %d page %s [%g %g %g %g]\n", k + 1, p.c_str(), r.left, r.bottom, r.right, r.top);
      else
        printf("  bead %d page %s -\n", k + 1, p.c_str());
    }
  }
  dvkErrorClear();  // a bead without a rectangle is printed with "-"
  fflush(stdout);
}

}  // namespace

int tvtoolArticles(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  printThreads(doc);
  zpDocClose(doc);
  return 0;
}

int tvtoolArticleAdd(TvArgs& args) {
  if (args.positional.size() % 2 != 0)
    return tvtoolUsageError(args.command, "every PAGE needs its RECT");
  for (size_t i = 2; i + 1 < args.positional.size(); i += 2) {
    int32_t page = 0;
    ZPRect r{};
    if (!tvtoolPageNumber(args, "PAGE", args.positional[i], &page)) return 2;
    if (!parseRect(args.positional[i + 1], &r))
      return tvtoolUsageError(args.command, "'%s' is not four numbers X0,Y0,X1,Y1", args.positional[i + 1]);
  }
  const int rc = tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    ZPDict* thread = zpDocAddThread(doc);
    if (!thread) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (size_t i = 2; i + 1 < args.positional.size(); i += 2) {
      int32_t page = 0;
      ZPRect r{};
      tvtoolPageNumber(args, "PAGE", args.positional[i], &page);
      parseRect(args.positional[i + 1], &r);
      if (!zpThreadInsertBead(doc, thread, nullptr, page - 1, &r)) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    }
    if (int e = zpThreadSetDefaultInfo(doc, thread)) return e;
    printThreads(doc);
    return 0;
  });
  return rc;
}
