// tvtool export FILE OUT --config CFG [--pages RANGE] [--format epub|epubcss|palmdoc] [--images DIR]
//
// Exports the document through an export configuration and its template: each page (or the pages
// of RANGE, "N" or "N-M" from 1) is analysed and written through the configuration's style into
// OUT, inside its DOCUMENT markup. Prints
//   pages: N
//   written: OUT
// Nothing is written when the export fails. With --images (and "Illustrations" on) the pictures go
// into DIR (tools/tvtool/exportpictures.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkoutputdriver.h"
#include "runtime/diag.h"
#include "runtime/prefsread.h"

#include "tools/tvtool/export_ebook.h"
#include "tools/tvtool/exportpictures.h"
#include "tools/tvtool/tvtool.h"

namespace {

// "N" or "N-M" (from 1); false for anything else.
bool parseRange(const char* text, int32_t* first, int32_t* last) {
  char* end = nullptr;
  long a = strtol(text, &end, 10);
  long b = a;
  if (end == text) return false;
  if (*end == '-') {
    const char* second = end + 1;
    b = strtol(second, &end, 10);
    if (end == second) return false;
  }
  if (*end || a < 1 || b < a || b > 1000000000L) return false;
  *first = static_cast<int32_t>(a);
  *last = static_cast<int32_t>(b);
  return true;
}

int run(TvArgs& args) {
  const char* configPath = args.value("config");
  const char* format = args.value("format");
  if (format && !tvtoolEbookFormatKnown(format)) return tvtoolUsageError(args.command, "FORMAT '%s' is not epub, epubcss or palmdoc", format);
  if (!configPath && !tvtoolEbookNeedsNoConfig(format)) return tvtoolUsageError(args.command, "--config CFG is required");
  int32_t first = 1, last = 0x7fffffff;
  if (const char* range = args.value("pages"); range && !parseRange(range, &first, &last))
    return tvtoolUsageError(args.command, "RANGE '%s' is not N or N-M", range);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  DVKPrefs* config = nullptr;
  if (configPath && (dvkPrefsLoad(&config, configPath, nullptr, nullptr) != 0 || !config)) {
    dvkPrefsFree(config);
    return tvtoolError();
  }
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = runway ? dvkDocOpen(runway, args.positional[0], 0) : nullptr;
  if (!doc) {
    dvkPrefsFree(config);
    runwayFree(runway);
    return tvtoolOpenError();
  }
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(doc));
  int rc = 0;
  if (first > count) {
    rc = -1;
  } else {
    if (last > count) last = count;
    exportPicturesPrepare(args, runway);
    rc = format ? tvtoolExportEbook(format, doc, config, configPath, args.positional[1], first - 1, last - 1)
                : outputExportConfigured(doc, config, args.positional[1], first - 1, last - 1);
  }
  statsFree(doc);
  dvkDocFree(doc);
  dvkPrefsFree(config);
  if (rc) runwayFree(runway);
  if (rc == -1) return tvtoolUsageError(args.command, "RANGE starts past the last page (%d)", count);
  if (rc) return tvtoolError();
  printf("pages: %d\nwritten: %s\n", last - first + 1, args.positional[1]);
  exportPicturesReport(args, runway);
  runwayFree(runway);
  return 0;
}

}  // namespace

static TvCommandRegistration reg({
    "export", "FILE OUT --config CFG [--pages RANGE] [--format epub|epubcss|palmdoc]", "export pages through a configuration and its template",
    "Analyses each page (or the pages of RANGE: N or N-M, from 1) and writes it through the style of\n"
    "the export configuration CFG (its LIMITS, CHAR MAP, DOCUMENT FEATURES, text kinds and character\n"
    "markup) into OUT. Document text is escaped for HTML or RTF when the configuration writes those.\n"
    "--format epub or epubcss writes an EPUB book through the shipped configuration (or CFG);\n"
    "--format palmdoc writes a PalmDoc book of the text of CFG (without CFG: plain paragraphs).\n"
    "With --images DIR and \"Illustrations\" on, each picture written goes into DIR as a file.",
    {"FILE", "OUT"}, 2, 2, {{"config", 1, nullptr}, {"pages", 1, nullptr}, {"format", 1, nullptr}, {"images", 1, nullptr}},
    true, run});
