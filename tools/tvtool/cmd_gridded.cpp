// tvtool gridded FILE PAGE [--password PW]
//
// Prints page PAGE (from 1) as gridded text: the page analysed and every text line placed on a
// character grid of the page's dominant font, so that columns and tables line up as they stand on
// the page. UTF-8, one grid row a line, blank lines for the gaps between rows.
#include <cstdio>
#include <cstdlib>

#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkgridtext.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolParseInt(args.positional[1], 1, 1000000000, &pageNumber))
    return tvtoolUsageError(args.command, "PAGE '%s' is not a page number from 1", args.positional[1]);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = runway ? dvkDocOpen(runway, args.positional[0], 0) : nullptr;
  if (!doc) {
    runwayFree(runway);
    return tvtoolOpenError();
  }
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(doc));
  int status = 0;
  if (pageNumber > count) {
    status = tvtoolUsageError(args.command, "PAGE %d is past the last page (%d)", pageNumber, count);
  } else {
    DVKOutputMap* map = dvkOutputMapCreate();
    DVKStyle* style = map ? dvkStyleCreate() : nullptr;
    DVKPage* page = style ? dvkDocGetPage(doc, pageNumber - 1) : nullptr;
    ichar* text = nullptr;
    if (page) {
      dvkStyleSetOutputMap(style, map);
      // Plain text: no page markup of the style's own.
      dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_PAGE, "", "");
      runwaySetDoc(runway, doc);
      int64_t length = 0;
      text = dvkPageGriddedText(page, style, nullptr, &length);
      runwaySetDoc(runway, nullptr);
    }
    char* utf8 = text ? istrtoUTF8Alloc(text) : nullptr;
    if (utf8) {
      fputs(utf8, stdout);
      fflush(stdout);
    } else {
      status = tvtoolError();
    }
    free(utf8);
    free(text);
    if (page) dvkPageFree(page);
    dvkStyleFree(style);
    dvkOutputMapFree(map);
  }
  statsFree(doc);
  dvkDocFree(doc);
  runwayFree(runway);
  return status;
}

}  // namespace

static TvCommandRegistration reg({"gridded", "FILE PAGE", "print a page as gridded text",
                                  "Analyses page PAGE (from 1) and prints it as gridded text: every text line on a\n"
                                  "character grid of the page's dominant font, so that columns and tables line up as\n"
                                  "they stand on the page (as the layout-keeping text export writes them).",
                                  {"FILE", "PAGE"}, 2, 2, {}, true, run});
