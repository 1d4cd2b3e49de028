// tvtool analyse FILE [PAGE] [--json] [--password PW]
//
// Analyses each page (or page PAGE) and prints what the analysis found, in reading order: galleys
// with their boxes, paragraphs with their lines and words, tables with rows and cells, stories.
// Boxes are in points of the page as shown (after /Rotate), origin top-left, y downwards. The
// plain form is indented for people; --json prints
//   {"file": NAME, "pages": [ {"page": N, "width": W, "height": H, "galleys": [...],
//    "tables": [...], "stories": [...]} ] }
// When the analysis of a page fails, nothing is printed for the file, the error goes to standard
// error and the exit status is 1.
#include <cstdio>
#include <string>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "export/dvkstats.h"
#include "export/runway.h"
#include "runtime/diag.h"

#include "tools/tvtool/analysed_doc.h"
#include "tools/tvtool/tvtool.h"

namespace {

std::string jsonName(const char* name) {
  std::string out = "\"";
  for (const char* c = name; *c; c++) {
    unsigned char u = static_cast<unsigned char>(*c);
    if (u == '"' || u == '\\') out += '\\';
    if (u < 0x20) {
      char esc[8];
      snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

}  // namespace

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
  std::string out = json ? "{\"file\": " + jsonName(args.positional[0]) + ", \"pages\": [" : "";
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
