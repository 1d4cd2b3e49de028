// tvtool export FILE OUT --config CFG [--pages RANGE] [--images DIR]
// tvtool export FILE OUT --format epub|epubcss|palmdoc [--config CFG] [--pages RANGE]
// tvtool export FILE OUTDIR --format FORMAT [--per-page] [--threads] [--encoding NAME] [--pages RANGE]
//
// With --config: exports the document through an export configuration and its template: each page
// (or the pages of RANGE, "N" or "N-M" from 1) is analysed and written through the configuration's
// style into OUT, inside its DOCUMENT markup.
// With --format: the export run with the format's built-in template writes into the folder OUTDIR
// one file named after the document (or one per page, or one per article thread with --threads
// and --per-page). Prints
//   pages: N
//   written: PATH        (one line per file)
// Nothing is written when the export fails. With --images (and "Illustrations" on) the pictures go
// into DIR (tools/tvtool/exportpictures.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "export/dvkexportprefs.h"
#include "export/dvkexportrun.h"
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

// Through a configuration's style into the file OUT: the configuration's own export, or an e-book
// (ebook: its format) through the configuration or the format's own.
int runConfigured(TvArgs& args, const char* configPath, const char* ebook, int32_t first, int32_t last) {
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
    rc = ebook ? tvtoolExportEbook(ebook, doc, config, configPath, args.positional[1], first - 1, last - 1)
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

// The format names of --format and their codes.
struct FormatName {
  const char* name;
  int code;
};
const FormatName kFormats[] = {
    {"text", ORVALO_FORMAT_TEXT},      {"html", ORVALO_FORMAT_HTML},        {"html32", ORVALO_FORMAT_HTML32},
    {"htmlfonts", ORVALO_FORMAT_HTML_FONTS}, {"htmlcss", ORVALO_FORMAT_HTML_CSS}, {"rtf", ORVALO_FORMAT_RTF},
    {"doc", ORVALO_FORMAT_DOC},        {"sylk", ORVALO_FORMAT_SYLK},
    // By article threads the e-books come from the run too.
    {"epub", ORVALO_FORMAT_EPUB},      {"epubcss", ORVALO_FORMAT_EPUB_CSS}, {"palmdoc", ORVALO_FORMAT_PALMDOC},
};

// The export settings of a run from the command's options; false (with a usage error printed)
// for an option it cannot take.
bool settingsFromOptions(TvArgs& args, DVKExportPrefs* prefs, DVKExportRun* run, int* status) {
  const char* format = args.value("format");
  prefs->outputFormat = -1;
  for (const FormatName& f : kFormats)
    if (strcmp(format, f.name) == 0) prefs->outputFormat = f.code;
  if (prefs->outputFormat < 0) {
    *status = tvtoolUsageError(args.command,
                               "FORMAT '%s' is none of text html html32 htmlfonts htmlcss rtf doc sylk epub epubcss palmdoc", format);
    return false;
  }
  prefs->outputText = 1;
  prefs->outputImages = args.has("pictures") ? 1 : 0;
  // The pictures placed in the text where the page shows them, as the window's "Illustrations" does.
  if (prefs->outputImages) prefs->illustrations = 1;
  prefs->bookmarks = args.has("bookmarks") ? 1 : 0;
  prefs->filePerPage = args.has("per-page") ? 1 : 0;
  prefs->retainLayout = args.has("retain-layout") ? 1 : 0;
  orvaloSetEncoding(run, args.value("encoding"));
  return true;
}

std::string baseName(const char* path) {
  std::string name = path;
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

int runFormat(TvArgs& args, int32_t first, int32_t last) {
  DVKExportPrefs prefs{};
  // The settings of a new preference file, as a first run of the window has them.
  if (dvkExportPrefsLoadDefaults(&prefs) != 0) {
    dvkExportPrefsFree(&prefs);
    return tvtoolError();
  }
  DVKExportRun run;
  run.prefs = &prefs;
  int status = 0;
  if (!settingsFromOptions(args, &prefs, &run, &status)) {
    dvkExportPrefsFree(&prefs);
    return status;
  }
  EngineScope engine(args.password());
  if (engine.status) {
    dvkExportPrefsFree(&prefs);
    return tvtoolError();
  }
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) {
    dvkExportPrefsFree(&prefs);
    return tvtoolOpenError();
  }
  const int32_t count = zpDocGetPageCount(doc);
  if (first > count) {
    zpDocClose(doc);
    dvkExportPrefsFree(&prefs);
    return tvtoolUsageError(args.command, "RANGE starts past the last page (%d)", count);
  }
  run.firstPage = first - 1;
  run.lastPage = std::min(last, count) - 1;
  run.documentPath = args.positional[0];
  run.outputFolder = args.positional[1];
  run.outputName = baseName(args.positional[0]) + orvaloFormatExtension(prefs.outputFormat);
  // The articles starting on one page: that page is the run's first.
  const char* startingOn = args.value("starting-on");
  if (startingOn) {
    int32_t page = 0;
    if (!tvtoolPageNumber(args, "--starting-on", startingOn, &page) || page > count) {
      zpDocClose(doc);
      dvkExportPrefsFree(&prefs);
      return page > count ? tvtoolUsageError(args.command, "--starting-on %d: the file has %d pages", page, count) : 2;
    }
    run.firstPage = run.lastPage = page - 1;
  }
  const int rc = args.has("threads") ? orvaloExportThreads(&run, doc, startingOn == nullptr) : orvaloExportPages(&run, doc);
  if (run.runwayOwned) runwayFree(run.runway);
  zpDocClose(doc);
  dvkExportPrefsFree(&prefs);
  if (rc) return tvtoolError();
  printf("pages: %d\n", run.lastPage - run.firstPage + 1);
  for (const std::string& path : run.written) printf("written: %s\n", path.c_str());
  return 0;
}

int run(TvArgs& args) {
  const char* configPath = args.value("config");
  const char* format = args.value("format");
  // By article threads an e-book is a run of the format like the others, into the folder OUT.
  const bool ebook = format && tvtoolEbookFormatKnown(format) && !(args.has("threads") && !configPath);
  if (!ebook && !configPath == !format)
    return tvtoolUsageError(args.command, "give either --config CFG or --format FORMAT");
  // A configuration's export walks pages only.
  if (configPath && args.has("threads")) return tvtoolUsageError(args.command, "--threads takes no --config CFG");
  if (args.value("starting-on") && !args.has("threads"))
    return tvtoolUsageError(args.command, "--starting-on goes with --threads");
  if (ebook && !configPath && !tvtoolEbookNeedsNoConfig(format))
    return tvtoolUsageError(args.command, "--config CFG is required for --format %s", format);
  int32_t first = 1, last = 0x7fffffff;
  if (const char* range = args.value("pages"); range && !parseRange(range, &first, &last))
    return tvtoolUsageError(args.command, "RANGE '%s' is not N or N-M", range);
  if (configPath || ebook) return runConfigured(args, configPath, ebook ? format : nullptr, first, last);
  return runFormat(args, first, last);
}

}  // namespace

static TvCommandRegistration reg({
    "export",
    "FILE OUT --config CFG [--pages RANGE] | FILE OUT --format epub|epubcss|palmdoc [--config CFG] |\n"
    "    FILE OUTDIR --format FORMAT [--per-page] [--threads] [--encoding NAME] [--bookmarks] [--pictures]\n"
    "    [--retain-layout] [--starting-on PAGE]",
    "export pages through a configuration or a built-in template",
    "With --config: analyses each page (or the pages of RANGE: N or N-M, from 1) and writes it through\n"
    "the style of the export configuration CFG (its LIMITS, CHAR MAP, DOCUMENT FEATURES, text kinds and\n"
    "character markup) into OUT. Document text is escaped for HTML or RTF when the configuration writes those.\n"
    "Its section VALUES fills the VALUE macro's table (NAME =TEXT;), and ENTITY FONTS gives the galleys of\n"
    "a font an entity (PATTERN =ENTITY [SIZE];, e.g. Courier* =Headline;).\n"
    "With --format (text html html32 htmlfonts htmlcss rtf doc sylk): the export run writes the document\n"
    "into the folder OUTDIR with the format's built-in template, as one file named after the document,\n"
    "one file per page (--per-page), or by article threads (--threads; with --per-page one file per\n"
    "article, NAME_T01 ...; --starting-on PAGE: only the articles whose first bead is on PAGE; by\n"
    "threads epub, epubcss and palmdoc too, into OUTDIR: one book, or with\n"
    "--per-page a PalmDoc book per article), in the encoding NAME (an ICU or iconv name, e.g.\n"
    "ISO-8859-2); --bookmarks puts the document's bookmarks (or the headings found) before the pages\n"
    "or on a page of their own;\n"
    "--pictures writes the pages' pictures beside the text and links them from it.\n"
    "--retain-layout keeps the page's layout (text: gridded text; HTML 3.2 kinds: each page one table).\n"
    "--format epub or epubcss writes the EPUB book OUT through the shipped configuration (or CFG);\n"
    "--format palmdoc writes a PalmDoc book OUT of the text of CFG (without CFG: plain paragraphs).\n"
    "With --config and --images DIR (and \"Illustrations\" on), each picture written goes into DIR as a file.",
    {"FILE", "OUT"}, 2, 2,
    {{"config", 1, nullptr}, {"pages", 1, nullptr}, {"format", 1, nullptr}, {"per-page", 0, nullptr},
     {"threads", 0, nullptr}, {"encoding", 1, nullptr}, {"bookmarks", 0, nullptr}, {"pictures", 0, nullptr}, {"images", 1, nullptr},
     {"retain-layout", 0, nullptr}, {"starting-on", 1, nullptr}},
    true, run});
