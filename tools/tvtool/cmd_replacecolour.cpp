// tvtool replace-colour IN OUT FIND NEW [RANGE] [--fill] [--stroke] [--text] [--paths] [--keep-space]
//
// Replaces the fill and stroke colours near FIND (each RGB byte within 12, as the colour
// replacement dialog does) by NEW on the pages of RANGE (every page) and saves OUT. Colours are
// "gray:G", "rgb:R,G,B" or "cmyk:C,M,Y,K" with components 0 to 1. Without --fill or --stroke both
// paints are looked at, without --text or --paths both kinds of object. Prints "page N: M" for each
// page that changed and "changed: TOTAL".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect_style.h"
#include "runtime/diag.h"

#include "tools/tvtool/pageloop.h"
#include "tools/tvtool/tvtool.h"

namespace {

// "space:c,c,..." with the space's number of components, each 0 to 1.
bool parseColour(const char* text, ZPColour* colour) {
  static const struct {
    const char* prefix;
    uint8_t kind;
    size_t count;
  } kSpaces[] = {{"gray:", ZP_CS_DEVICE_GRAY, 1}, {"rgb:", ZP_CS_DEVICE_RGB, 3}, {"cmyk:", ZP_CS_DEVICE_CMYK, 4}};
  for (const auto& s : kSpaces) {
    const size_t n = strlen(s.prefix);
    if (strncmp(text, s.prefix, n) != 0) continue;
    std::vector<double> values;
    std::string rest = text + n;
    size_t start = 0;
    while (start <= rest.size()) {
      size_t comma = rest.find(',', start);
      if (comma == std::string::npos) comma = rest.size();
      double v = 0;
      if (!tvtoolParseReal(rest.substr(start, comma - start).c_str(), &v) || v < 0 || v > 1) return false;
      values.push_back(v);
      start = comma + 1;
    }
    if (values.size() != s.count) return false;
    *colour = ZPColour{};
    colour->kind = s.kind;
    colour->count = uint8_t(s.count);
    for (size_t i = 0; i < s.count; i++) colour->components[i] = float(values[i]);
    return true;
  }
  return false;
}

}  // namespace

int tvtoolReplaceColour(TvArgs& args) {
  ZPColour find{}, replacement{};
  static const char kColours[] = "is no gray:G, rgb:R,G,B or cmyk:C,M,Y,K (0..1)";
  if (!parseColour(args.positional[2], &find))
    return tvtoolUsageError(args.command, "FIND '%s' %s", args.positional[2], kColours);
  if (!parseColour(args.positional[3], &replacement))
    return tvtoolUsageError(args.command, "NEW '%s' %s", args.positional[3], kColours);
  const char* range = args.positional.size() > 4 ? args.positional[4] : nullptr;
  if (range && !tvtoolRangeArg(args, "RANGE", range)) return 2;
  const bool anyPaint = args.has("fill") || args.has("stroke");
  const bool anyKind = args.has("text") || args.has("paths");
  ZPColourReplace request{};
  request.findColour = &find;
  request.newColour = &replacement;
  request.replaceFill = !anyPaint || args.has("fill");
  request.replaceStroke = !anyPaint || args.has("stroke");
  request.includeText = !anyKind || args.has("text");
  request.includePaths = !anyKind || args.has("paths");
  request.keepSpace = args.has("keep-space");
  const int status = tvtoolEditPages(args, range, [&](ZPDoc* doc, int64_t n) {
    ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(n - 1));
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int rc = 0;
    zpPageGetVisList(page, &rc);
    // The find colour as it resolves on this page, as the dialog takes it.
    zpColourGetRGBBytes(page, &find, &request.findRed, &request.findGreen, &request.findBlue);
    int32_t count = 0;
    if (!rc) rc = zpPageReplaceColours(page, zpDocGetSelect(doc), &request, 0, &count);
    if (!rc && count) printf("page %lld: %d\n", static_cast<long long>(n), count);
    zpPageRelease(page);
    return rc;
  });
  if (status == 0) printf("changed: %d\n", request.total);
  return status;
}
