// tvtool grid IN OUT SPACING DIVISIONS [--show 0|1] [--snap 0|1] [--page N] [--password PW]
//
// Sets the document's grid as the Grid Spacing dialog does: SPACING points between the main lines,
// each square divided into DIVISIONS; --show and --snap switch the grid's display and snapping. The
// grid is a setting of the document, never page content. Prints the grid and how many of its lines
// lie on page N (1 unless given).
#include <cstdio>
#include <vector>

#include "content/zpguides.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// An optional 0 or 1 switch: -1 when not given, -2 after a usage error.
int switchArg(const TvArgs& args, const char* name) {
  const char* text = args.value(name);
  if (!text) return -1;
  int32_t value = 0;
  if (!tvtoolParseInt(text, 0, 1, &value)) {
    tvtoolUsageError(args.command, "--%s '%s' is not 0 or 1", name, text);
    return -2;
  }
  return value;
}

int run(TvArgs& args) {
  double spacing = 0;
  if (!tvtoolParseReal(args.positional[2], &spacing) || !(spacing >= 0.5) || spacing > 14400)
    return tvtoolUsageError(args.command, "SPACING '%s' is not a distance in points from 0.5 to 14400",
                            args.positional[2]);
  int32_t divisions = 0;
  if (!tvtoolParseInt(args.positional[3], 1, 100, &divisions))
    return tvtoolUsageError(args.command, "DIVISIONS '%s' is not a whole number from 1 to 100", args.positional[3]);
  const int show = switchArg(args, "show"), snap = switchArg(args, "snap");
  if (show == -2 || snap == -2) return 2;
  int32_t pageNumber = 1;
  if (args.value("page") && !tvtoolPageNumber(args, "--page", args.value("page"), &pageNumber)) return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    if (pageNumber > doc->pageCount) {
      tvtoolUsageError(args.command, "--page %d is past the last page of %s (%d)", pageNumber, args.positional[0],
                       doc->pageCount);
      return TVTOOL_USAGE_REFUSED;
    }
    zpDocSetGrid(doc, float(spacing), divisions);
    if (show != -1) zpDocSetShowGrid(doc, show);
    if (snap != -1) zpDocSetSnapToGrid(doc, snap);
    ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    const int32_t n = zpPageGetGridLines(page, nullptr, 0);
    std::vector<ZPGridLine> lines(size_t(n > 0 ? n : 0));
    zpPageGetGridLines(page, lines.data(), n);
    int main = 0;
    for (const ZPGridLine& l : lines) main += l.main;
    int32_t shownDivisions = 1;
    const float shownSpacing = zpDocGetGrid(doc, &shownDivisions);
    printf("grid: spacing %s divisions %d show %d snap %d\n", tvtoolNumber(shownSpacing).c_str(), shownDivisions,
           zpDocGetShowGrid(doc) ? 1 : 0, zpDocGetSnapToGrid(doc) ? 1 : 0);
    printf("page %d: %d main lines, %d subdivision lines\n", pageNumber, main, n - main);
    zpPageRelease(page);
    zpDocSetModified(doc);
    return 0;
  });
}

TvCommandRegistration registration({
    "grid",
    "IN OUT SPACING DIVISIONS [--show 0|1] [--snap 0|1] [--page N] [--password PW]",
    "set the document's grid",
    "SPACING is the distance in points between the grid's main lines (0.5 to 14400) and DIVISIONS\n"
    "the parts each square is divided into (1 to 100); --show and --snap switch the grid's display\n"
    "and the snapping of dragged objects to it. The grid is a setting of the document, never page\n"
    "content, so the pages look as before. Prints 'grid: ...' and the number of main and\n"
    "subdivision lines on page N (--page, 1 unless given).\n",
    {"IN", "OUT", "SPACING", "DIVISIONS"},
    4,
    4,
    {{"show", 1, nullptr}, {"snap", 1, nullptr}, {"page", 1, nullptr}},
    true,
    run,
});

}  // namespace
