// tvtool analyse FILE [PAGE] [--json] [--password PW]
//
// Analyses each page (or page PAGE) and prints what the analysis found, in reading order: galleys
// with their boxes, paragraphs with their lines and words, tables with rows and cells, stories.
// Boxes are in points of the page as shown (after /Rotate), origin top-left, y downwards. The
// plain form is indented for people; --json prints
//   {"file": NAME, "pages": [ {"page": N, "width": W, "height": H, "galleys": [...],
//    "tables": [...], "stories": [...]} ] }
// When the analysis of a page fails, nothing is printed for the file, the error goes to standard
// error and the exit status is 1. A page whose letters are mostly right to left (Hebrew, Arabic)
// is analysed as a right-to-left page, its words given in the order they are read.
#include <cstdio>
#include <string>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkrtl.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"
#include "runtime/jsontext.h"

namespace {

// An editor document on a run context of its own.
struct AnalysedDoc {
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;

  explicit AnalysedDoc(const char* path) {
    runway = runwayCreate(nullptr);
    if (runway) doc = dvkDocOpen(runway, path, 0);
  }
  ~AnalysedDoc() {
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
  AnalysedDoc(const AnalysedDoc&) = delete;
  AnalysedDoc& operator=(const AnalysedDoc&) = delete;

  // Page n (0-based), analysed, with one reference for the caller (dvkPageFree); NULL with the
  // error recorded when the page cannot be had or its analysis fails.
  DVKPage* analyse(int32_t n) {
    DVKPage* page = dvkDocGetPage(doc, n);
    if (!page) return nullptr;
    // A page of right-to-left text is read from its right edge, as the editor reads it; the
    // choice is the page's own, so a document may hold pages of either kind.
    const uint32_t hebrew = hebrewPageIsRightToLeft(page) ? uint32_t(DVK_FEATURE_HEBREW) : 0u;
    dvkDocSetFeatures(doc, (doc->features & ~uint32_t(DVK_FEATURE_HEBREW)) | hebrew, doc->xfeatures);
    // The tables analysis recorded become table items, as the export makes them.
    if (dvkPageAnalyse(page) != 0 || analyseBuildTables(page) != 0) {
      dvkPageFree(page);
      return nullptr;
    }
    return page;
  }
};

}  // namespace

int tvtoolReadingOrderText(TvArgs& args, int32_t only) {
  AnalysedDoc analysed(args.positional[0]);
  if (!analysed.doc) return tvtoolOpenError();
  int32_t count = static_cast<int32_t>(dvkDocGetPageCount(analysed.doc));
  if (only > count) {
    return tvtoolUsageError(args.command, "PAGE '%s' is past the last page (%d)", args.positional[1], count);
  }
  int32_t first = only ? only - 1 : 0, end = only ? only : count;
  for (int32_t n = first; n < end; n++) {
    DVKPage* page = analysed.analyse(n);
    if (!page) return tvtoolError();
    std::string text;
    if (n > first) text += '\f';
    analyseReadingText(page, &text);
    dvkPageFree(page);
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
  }
  return 0;
}

int tvtoolAnalyse(TvArgs& args) {
  int32_t only = 0;
  if (args.positional.size() > 1 && !tvtoolPageNumber(args, "PAGE", args.positional[1], &only)) return 2;
  const bool json = args.has("json");
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  AnalysedDoc analysed(args.positional[0]);
  if (!analysed.doc) return tvtoolOpenError();
  int32_t count = static_cast<int32_t>(dvkDocGetPageCount(analysed.doc));
  if (only > count) {
    return tvtoolUsageError(args.command, "PAGE '%s' is past the last page (%d)", args.positional[1], count);
  }
  std::string out = json ? "{\"file\": " + dvkJsonQuote(args.positional[0]) + ", \"pages\": [" : "";
  int32_t first = only ? only - 1 : 0, end = only ? only : count;
  for (int32_t n = first; n < end; n++) {
    DVKPage* page = analysed.analyse(n);
    if (!page) return tvtoolError();
    if (json && n > first) out += ",";
    if (json) out += " ";
    analyseDescribePage(page, json, &out);
    dvkPageFree(page);
  }
  if (json) out += " ] }\n";
  fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
