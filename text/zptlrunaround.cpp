#include "text/zptlrunaround.h"

#include <cmath>
#include <cstdlib>

#include "content/zpvisual.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

int zpTLApplyRunaround(ZPTLine* line, float y, int flag) {
  (void)flag;  // kept for the callers; the span alone decides
  if (!line) return 0;
  if (std::fabs(line->baseline - y) > 1) dvkQuadOffset(&line->quad, 0, y - line->baseline);
  ZPTextGalley* box = line->galley;
  if (!box || box->runaroundCount <= 0 || !box->runaround) {
    line->runaround = 0;
    return 0;
  }
  // Profiles come with the obstacle search of the run-around computation.
  dvkErrorNotInVersion(__func__);
  return 0;
}

// Widening and column restoring run only where run-around is active, which it never is here:
// nothing changes.
int zpGalleyFitColumn(ZPTextGalley*, float) { return 0; }

int zpVisualStretch(ZPPage* page, ZPVisual* visual, const ZPRect* band, float offset, const DVKQuadSpace* space) {
  (void)space;
  if (!visual || !band) return 0;
  switch (zpVisualGetType(visual)) {
    case ZPVISUAL_PATH:
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE:
    case ZPVISUAL_FORM_START:
      return dvkErrorNotInVersion(__func__);
    case ZPVISUAL_GROUP:
      if (zpGroupGetKind(visual) == ZPGROUP_TEXT || zpVisualIsFormGroup(visual)) return dvkErrorNotInVersion(__func__);
      for (ZPVisual* child = zpGroupGetFirstChild(visual); child; child = child->next)
        if (int rc = zpVisualStretch(page, child, band, offset, space)) return rc;
      return 0;
    default:
      return 0;  // text and marks keep their shape
  }
}

void zpGalleyDropRunaround(ZPTextGalley* box) {
  if (!box) return;
  free(box->runaround);
  box->runaround = nullptr;
  box->runaroundCount = 0;
  zpGalleyMarkDirty(box);
}
