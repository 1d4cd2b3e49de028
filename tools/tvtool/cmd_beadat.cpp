// tvtool bead-at FILE PAGE X,Y... [--password PW]
//
// For each point X,Y of page PAGE (from 1, in the page's own units), the article bead under it as
// the page view finds it: the first bead of the document's threads, in thread order, on that page
// whose rectangle holds the point. Prints
//   X,Y: thread T bead K rect LEFT,BOTTOM,RIGHT,TOP
// (T and K from 1, K the bead's place in its thread's reading order), or "X,Y: none".
#include <cstdio>
#include <cstring>
#include <string>

#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "document/zpdoc.h"
#include "export/dvkpagehits.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

bool parsePoint(const char* text, float* x, float* y) {
  const char* comma = strchr(text, ',');
  if (!comma) return false;
  double a = 0, b = 0;
  if (!tvtoolParseReal(std::string(text, comma).c_str(), &a) || !tvtoolParseReal(comma + 1, &b)) return false;
  *x = static_cast<float>(a);
  *y = static_cast<float>(b);
  return true;
}

// The bead's place in its thread (from 1), 0 when the ring does not reach it.
int32_t beadNumber(ZPDict* thread, ZPDict* bead) {
  ZPDict* b = zpThreadGetFirstBead(thread);
  for (int32_t k = 1; b && k <= kZpMaxBeads; k++, b = zpBeadGetNext(b)) {
    if (zpDictSame(b, bead)) return k;
    if (k > 1 && zpDictSame(b, zpThreadGetFirstBead(thread))) break;
  }
  return 0;
}

int run(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[1], &pageNumber)) return 2;
  for (size_t i = 2; i < args.positional.size(); i++) {
    float x = 0, y = 0;
    if (!parsePoint(args.positional[i], &x, &y))
      return tvtoolUsageError(args.command, "'%s' is not a point X,Y", args.positional[i]);
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  int status = 0;
  ZPDoc* doc = tvtoolOpenAtPage(args, args.positional[1], pageNumber, &status);
  if (!doc) return status;
  for (size_t i = 2; i < args.positional.size(); i++) {
    float x = 0, y = 0;
    parsePoint(args.positional[i], &x, &y);
    ZPRect rect{};
    ZPDict* bead = zpDocFindBeadAtPoint(doc, x, y, pageNumber - 1, &rect);
    if (!bead) {
      printf("%s: none\n", args.positional[i]);
      continue;
    }
    ZPDict* thread = zpBeadGetThread(bead);
    printf("%s: thread %d bead %d rect %s,%s,%s,%s\n", args.positional[i], zpDocGetThreadIndex(doc, thread) + 1,
           thread ? beadNumber(thread, bead) : 0, tvtoolNumber(rect.left).c_str(), tvtoolNumber(rect.bottom).c_str(),
           tvtoolNumber(rect.right).c_str(), tvtoolNumber(rect.top).c_str());
  }
  zpDocClose(doc);
  return 0;
}

}  // namespace

static TvCommandRegistration reg({
    "bead-at", "FILE PAGE X,Y...", "the article bead under points of a page",
    "For each point X,Y of page PAGE (from 1, page units) prints the article bead under it as the\n"
    "page view finds it (the first bead on the page, in thread order, whose rectangle holds the\n"
    "point): \"X,Y: thread T bead K rect L,B,R,T\", or \"X,Y: none\".",
    {"FILE", "PAGE", "X,Y"}, 3, -1, {}, true, run});
