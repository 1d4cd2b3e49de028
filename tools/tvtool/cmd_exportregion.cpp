// tvtool export-region FILE PAGE X0,Y0,X1,Y1 OUT [--pages N] [--encoding NAME] [--pictures]
//
// Exports what lies in the rectangle (page points, y upwards, from the lower left X0,Y0 to the
// upper right X1,Y1) of page PAGE (from 1), and of the N-1 pages after it, as the table box does:
// HTML for OUT ending in .html or .htm, RTF for .rtf, plain text otherwise. Prints
//   pages: N
//   written: OUT
// Nothing is written when the export fails.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/runway.h"
#include "document/zpdocapi.h"
#include "export/dvkexportprefs.h"
#include "export/dvkexportrun.h"
#include "export/dvkregionexport.h"
#include "runtime/prefsread.h"

#include "tools/tvtool/tvtool.h"

namespace {

bool endsWith(const std::string& text, const char* tail) {
  const size_t n = strlen(tail);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; i++)
    if (tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
  return true;
}

// Four numbers separated by commas, read locale-free.
bool parseRect(const char* text, ZPRect* rect) {
  double v[4];
  const char* p = text;
  const char* stop = text + strlen(text);
  for (int i = 0; i < 4; i++) {
    auto [next, ec] = std::from_chars(p, stop, v[i]);
    if (ec != std::errc() || next == p) return false;
    p = next;
    if (i < 3) {
      if (*p != ',') return false;
      p++;
    }
  }
  if (*p || v[2] <= v[0] || v[3] <= v[1]) return false;
  rect->left = static_cast<float>(v[0]);
  rect->bottom = static_cast<float>(v[1]);
  rect->right = static_cast<float>(v[2]);
  rect->top = static_cast<float>(v[3]);
  return true;
}

int run(TvArgs& args) {
  char* end = nullptr;
  const long page = strtol(args.positional[1], &end, 10);
  if (*end || page < 1 || page > 1000000000L) return tvtoolUsageError(args.command, "PAGE '%s' is not a page number", args.positional[1]);
  ZPRect rect{};
  if (!parseRect(args.positional[2], &rect))
    return tvtoolUsageError(args.command, "'%s' is not X0,Y0,X1,Y1 with X0 < X1 and Y0 < Y1", args.positional[2]);
  long pages = 1;
  if (const char* n = args.value("pages")) {
    pages = strtol(n, &end, 10);
    if (*end || pages < 1 || pages > 2147483647L) return tvtoolUsageError(args.command, "--pages '%s' is not a count", n);
  }
  DVKExportPrefs prefs{};
  if (dvkExportPrefsLoadDefaults(&prefs) != 0) {
    dvkExportPrefsFree(&prefs);
    return tvtoolError();
  }
  const std::string out = args.positional[3];
  prefs.outputFormat = endsWith(out, ".html") || endsWith(out, ".htm") ? ORVALO_FORMAT_HTML
                       : endsWith(out, ".rtf")                         ? ORVALO_FORMAT_RTF
                                                                       : ORVALO_FORMAT_TEXT;
  prefs.outputText = 1;
  // With --pictures the region's pictures go beside OUT, placed in its text.
  prefs.outputImages = args.has("pictures") ? 1 : 0;
  if (prefs.outputImages) prefs.illustrations = 1;
  prefs.bookmarks = 0;
  DVKExportRun exportRun;
  exportRun.prefs = &prefs;
  orvaloSetEncoding(&exportRun, args.value("encoding"));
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
  if (page > count) {
    zpDocClose(doc);
    dvkExportPrefsFree(&prefs);
    return tvtoolUsageError(args.command, "PAGE %ld is past the last page (%d)", page, count);
  }
  const size_t slash = out.rfind('/');
  exportRun.outputFolder = slash == std::string::npos ? "." : out.substr(0, slash == 0 ? 1 : slash);
  exportRun.outputName = slash == std::string::npos ? out : out.substr(slash + 1);
  exportRun.documentPath = args.positional[0];
  exportRun.firstPage = static_cast<int32_t>(page - 1);
  const int rc = orvaloExportTableRegion(&exportRun, &rect, 1, static_cast<int32_t>(pages), doc);
  if (exportRun.runwayOwned) runwayFree(exportRun.runway);
  zpDocClose(doc);
  dvkExportPrefsFree(&prefs);
  if (rc) return tvtoolError();
  printf("pages: %d\n", exportRun.lastPage - exportRun.firstPage + 1);
  for (const std::string& path : exportRun.written) printf("written: %s\n", path.c_str());
  return 0;
}

}  // namespace

static TvCommandRegistration reg({
    "export-region", "FILE PAGE X0,Y0,X1,Y1 OUT [--pages N] [--encoding NAME] [--pictures]",
    "export what lies in a rectangle of a page, as the table box does",
    "Writes the tables, text and pictures that lie in the rectangle (page points, y upwards: lower\n"
    "left X0,Y0, upper right X1,Y1) of page PAGE (from 1), and of the N-1 pages after it (at most to\n"
    "the last page), into OUT: HTML for .html or .htm, RTF for .rtf, plain text otherwise.\n"
    "--pictures writes the pictures in the rectangle beside OUT and places them in its text (RTF: inside it).",
    {"FILE", "PAGE", "RECT", "OUT"}, 4, 4, {{"pages", 1, nullptr}, {"encoding", 1, nullptr}, {"pictures", 0, nullptr}},
    true, run});
