// tvtool highlight IN OUT PAGE X0,Y0,X1,Y1... [--colour R,G,B] [--opacity A]
//
// Adds one Highlight annotation to page PAGE (from 1) over the rectangles (one for each marked
// line, in the page's own coordinates), writes its appearance and saves OUT. Numbers are read
// locale-free.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "annots/zpfannot_write.h"
#include "annots/zphighlight.h"
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "tools/tvtool/tvtool.h"

namespace {

// Comma-separated finite numbers, exactly count of them.
bool numbers(const char* text, size_t count, std::vector<float>* out) {
  // The caller passes the same vector for each rectangle and then for the colour, so values from
  // the previous call must go first.
  out->clear();
  const char* p = text;
  const char* end = text + std::strlen(text);
  while (p < end) {
    float v = 0;
    auto [next, ec] = std::from_chars(p, end, v);
    // from_chars also accepts "inf" and "nan", which would slip through the range comparisons of
    // the caller, hence the finite test.
    if (ec != std::errc() || !std::isfinite(v)) return false;
    out->push_back(v);
    p = next;
    // Steps over the comma after a number; any other character there refuses the text. In "10,20"
    // the first pass reads 10 and leaves p at the 2.
    if (p < end && *p++ != ',') return false;
    // A trailing comma leaves p at the end, which would stop the loop normally and let "1,2,3,4,"
    // pass as four numbers.
    if (p == end && end[-1] == ',') return false;
  }
  // Empty text never enters the loop and fails here, since the callers ask for 3 or 4 numbers.
  return out->size() == count;
}

int run(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  std::vector<ZPQuad> quads;
  std::vector<float> v;
  for (size_t i = 3; i < args.positional.size(); i++) {
    // The count is settled by numbers() before v is indexed. Equal edges are refused too, so each
    // rectangle has a width and a height.
    if (!numbers(args.positional[i], 4, &v) || v[0] >= v[2] || v[1] >= v[3])
      return tvtoolUsageError(args.command, "a rectangle is LEFT,BOTTOM,RIGHT,TOP: %s", args.positional[i]);
    // The corners run from lower left to upper left, upper right and lower right: "10,20,110,32"
    // gives (10,20), (10,32), (110,32), (110,20).
    quads.push_back(ZPQuad{{{v[0], v[1]}, {v[0], v[3]}, {v[2], v[3]}, {v[2], v[1]}}});
  }
  float rgb[3] = {1, 1, 0};
  if (const char* colour = args.value("colour")) {
    if (!numbers(colour, 3, &v) || v[0] < 0 || v[0] > 1 || v[1] < 0 || v[1] > 1 || v[2] < 0 || v[2] > 1)
      return tvtoolUsageError(args.command, "--colour is R,G,B from 0 to 1: %s", colour);
    for (int i = 0; i < 3; i++) rgb[i] = v[i];
  }
  double opacity = 1;
  if (const char* text = args.value("opacity"))
    if (!tvtoolParseReal(text, &opacity) || opacity <= 0 || opacity > 1)
      return tvtoolUsageError(args.command, "--opacity is above 0 and at most 1: %s", text);
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    // The page count is known only once the document is open, so this check cannot join the
    // argument checks above.
    if (pageNumber > zpDocGetPageCount(doc)) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d of %d", pageNumber, zpDocGetPageCount(doc));
      return int(DVK_ERR_OUT_OF_RANGE);
    }
    ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    ZPColour fill{};
    zpColourSetRGB(&fill, rgb[0], rgb[1], rgb[2]);
    // All the quadrilaterals go into one call, which makes them one annotation. A null result is
    // turned into the recorded error code, or the internal error if none was recorded.
    int rc = zpPageAddHighlight(page, quads.data(), int32_t(quads.size()), nullptr, &fill, float(opacity))
                 ? 0
                 : dvkErrorCodeOr(DVK_ERR_INTERNAL);
    // The appearance is written only after the annotation was added, while the page is released
    // whether or not either step failed.
    if (!rc) rc = zpPageUpdateAppearances(page);
    zpPageRelease(page);
    if (!rc) printf("highlight: %zu quadrilaterals\n", quads.size());
    return rc;
  });
}

// At least four arguments and no upper limit (-1): everything from the fourth on is a rectangle,
// which is why run loops from index 3.
TvCommandRegistration registration({"highlight", "IN OUT PAGE X0,Y0,X1,Y1... [--colour R,G,B] [--opacity A]",
                                     "add a Highlight over rectangles of marked lines",
                                     "One Highlight annotation on PAGE (from 1) with one quadrilateral for each\n"
                                     "rectangle (LEFT,BOTTOM,RIGHT,TOP in the page's own points), in colour\n"
                                     "(yellow by default) and opacity; its appearance is written and OUT saved.",
                                     {"IN", "OUT", "PAGE", "RECT"},
                                     4,
                                     -1,
                                     {{"colour", 1, nullptr}, {"opacity", 1, nullptr}},
                                     true,
                                     run});

}  // namespace
