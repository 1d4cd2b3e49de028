// tvtool edit steps set-fill, set-stroke, set-width and set-opacity.
#include "tools/tvtool/cmd_edit_objattrs.h"

#include <cstdio>

#include "content/zpcolour.h"
#include "edit/zpselect.h"
#include "edit/zpselect_common.h"
#include "edit/zpselect_style.h"
#include "runtime/gstr.h"

// Checks a step's numbers, then applies them and prints what the selection has in common. The run
// does not test its numbers again, so the check has to come first. Colour steps open their own
// undo group here, while width and opacity are each one engine call.
const char* tvtoolObjAttrCheck(TvObjAttr attr, const float* values) {
  switch (attr) {
    case TvObjAttr::Fill:
    case TvObjAttr::Stroke:
      // The range test is negated so that NaN, which fails every comparison, is refused as well.
      for (int i = 0; i < 3; i++)
        if (!(values[i] >= 0 && values[i] <= 1)) return "colour components go from 0 to 1";
      return nullptr;
    case TvObjAttr::Width: return values[0] >= 0 && values[0] <= 1000 ? nullptr : "a width goes from 0 to 1000 points";
    case TvObjAttr::Opacity: return values[0] >= 0 && values[0] <= 1 ? nullptr : "an opacity goes from 0 to 1";
  }
  return nullptr;
}

namespace {

// Any state other than mixed or common prints as none. The colour's own count decides how many
// numbers follow.
void printColour(const char* what, int32_t state, const ZPColour& colour) {
  if (state == ZPSELECT_MIXED) {
    printf("%s: mixed\n", what);
  } else if (state != ZPSELECT_COMMON) {
    printf("%s: none\n", what);
  } else {
    printf("%s:", what);
    for (int i = 0; i < colour.count; i++) printf(" %g", static_cast<double>(colour.components[i]));
    printf("\n");
  }
}

}  // namespace

int tvtoolObjAttrRun(ZPSelect* select, int32_t page, TvObjAttr attr, const float* v) {
  int rc = 0;
  switch (attr) {
    case TvObjAttr::Fill:
    case TvObjAttr::Stroke: {
      bool fill = attr == TvObjAttr::Fill;
      ZPColour colour{};
      zpColourSetRGB(&colour, v[0], v[1], v[2]);
      rc = zpSelectUndoBegin(select, zpGStrTr(fill ? "fill colour" : "stroke colour"));
      if (!rc) rc = zpSelectSetColour(select, &colour, page, fill ? ZPSELECT_PAINT_FILL : ZPSELECT_PAINT_STROKE, 0);
      if (rc) {
        // One exit serves a failed begin and a failed colour change, so no half-made group is left
        // open.
        zpSelectUndoDiscardOpenGroup(select);
        return rc;
      }
      zpSelectUndoEndMark(select);
      break;
    }
    case TvObjAttr::Width: rc = zpSelectApplyLineWidth(select, v[0], page); break;
    case TvObjAttr::Opacity: rc = zpSelectSetOpacity(select, v[0], page); break;
  }
  // A failed step ends the script and nothing is saved.
  if (rc) return rc;
  // All the values are read back from the selection rather than from v, so a width step also
  // prints both colours and the opacity.
  ZPColour fill{}, stroke{};
  int32_t fillState = 0, strokeState = 0, stroked = 0;
  // A negative width prints as mixed.
  float width = -1;
  zpSelectGetCommonPaint(select, page, &fill, &stroke, &fillState, &strokeState, &width, &stroked);
  printColour("fill", fillState, fill);
  printColour("stroke", strokeState, stroke);
  if (width < 0) printf("width: mixed\n");
  else printf("width: %g\n", static_cast<double>(width));
  float opacity = zpSelectGetOpacity(select, page);
  if (opacity < 0) printf("opacity: none\n");
  else printf("opacity: %g\n", static_cast<double>(opacity));
  return 0;
}
