// tvtool links FILE [PAGE] [--make OUT] [--password PW]
//
// Lists the hyperlink sources of every page (or of PAGE only). First each link annotation whose
// action leads somewhere, in the order of the page's Annots:
//   page P: link [LEFT BOTTOM RIGHT TOP] -> TARGET
// TARGET is "page N" (from 1), "unresolved" for a destination naming no page of the document,
// "uri ADDRESS" (http:// in front of an address that names no scheme) or "file PATH". Then each web
// or mail address written in the page's text:
//   page P: text ADDRESS [LEFT BOTTOM RIGHT TOP] linked|unlinked
// (its box on its first line; linked when a link of the page covers most of it). With --make every
// unlinked address becomes a URI link over its box, as the window's command makes it; OUT is saved
// and "made: N" printed last.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/dvkdocpages.h"
#include "analysis/runway.h"
#include "annots/zphypersrc.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvktextfind.h"
#include "export/zpdoctext.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

std::string box(const ZPRect& r) {
  return "[" + tvtoolNumber(r.left) + " " + tvtoolNumber(r.bottom) + " " + tvtoolNumber(r.right) + " " +
         tvtoolNumber(r.top) + "]";
}

std::string target(const HyperSrc& src) {
  switch (src.kind) {
    case ZPLINK_KIND_GOTO:
      return src.target ? "page " + std::to_string(src.targetPage + 1) : "unresolved";
    case ZPLINK_KIND_URI:
      return std::string("uri ") + (src.text ? src.text : "");
    default:
      return std::string("file ") + (src.text ? src.text : "");
  }
}

// The text sources of a page, read as the window's command reads them.
int textSources(ZPDoc* doc, int32_t n, std::vector<ZPTextLinkSource>* out) {
  ZPPage* page = zpDocGetPage(doc, n);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  ZPPlainTextUnits units;
  if (status == 0) zpPageGetPlainTextUnits(page, first, &units);
  zpPageRelease(page);
  if (status) return status;
  return zpPageFindTextLinkSources(doc, n, units.text, units.boxes, out);
}

int run(TvArgs& args) {
  int32_t only = 0;
  if (args.positional.size() > 1 && !tvtoolPageNumber(args, "PAGE", args.positional[1], &only)) return 2;
  const char* out = args.value("make");
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  // The editor document gathers the sources as the export and the view do: one list per page, in
  // the page's Annots order.
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* editor = runway ? dvkDocCreateFromZPDoc(runway, doc, 0) : nullptr;
  if (!editor) {
    const int code = tvtoolError();
    runwayFree(runway);
    zpDocClose(doc);
    return code;
  }
  dvkDocAddHyperLinks(editor);
  const int32_t count = zpDocGetPageCount(doc);
  int rc = 0;
  if (only > count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d is past the last page (%d)", only, count);
    rc = DVK_ERR_OUT_OF_RANGE;
  }
  int32_t made = 0;
  for (int32_t n = only ? only - 1 : 0; !rc && n < (only ? only : count); n++) {
    HyperSrc** lists = dvkDocGetHyperSrcLists(editor);
    for (const HyperSrc* src = lists && dvkDocHasPage(editor, n) ? lists[n] : nullptr; src; src = src->next)
      printf("page %d: link %s -> %s\n", n + 1, box(src->rect).c_str(), target(*src).c_str());
    std::vector<ZPTextLinkSource> texts;
    if (!rc) rc = textSources(doc, n, &texts);
    if (!rc && out) {
      int32_t here = 0;
      rc = zpPageLinkTextSources(doc, n, &texts, &here);
      made += here;
    }
    for (const ZPTextLinkSource& src : texts)
      printf("page %d: text %s %s %s\n", n + 1, src.address.c_str(), box(src.rect).c_str(), src.link ? "linked" : "unlinked");
  }
  if (!rc && out) {
    zpSetSavePDF14(1);
    rc = zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0);
    if (!rc) printf("made: %d\n", made);
  }
  const int code = rc ? tvtoolError() : 0;
  dvkDocFreeKeepZPDoc(editor);
  runwayFree(runway);
  zpDocClose(doc);
  return code;
}

TvCommandRegistration registration({
    "links",
    "FILE [PAGE] [--make OUT] [--password PW]",
    "list the hyperlink sources of each page: its links and the web addresses in its text",
    "'page P: link [LEFT BOTTOM RIGHT TOP] -> TARGET' for each link (TARGET 'page N', 'unresolved',\n"
    "'uri ADDRESS' or 'file PATH'), then 'page P: text ADDRESS [LEFT BOTTOM RIGHT TOP] linked|unlinked'\n"
    "for each web or mail address written in the page's text. --make OUT makes every unlinked address\n"
    "a link, saves OUT and prints 'made: N'.\n",
    {"FILE", "PAGE"},
    1,
    2,
    {{"make", 1, nullptr}},
    true,
    run,
});

}  // namespace
