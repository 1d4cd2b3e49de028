// The object-selection tool's paint, opacity, rotation, scaling and extraction of its selection.
// Each change is one engine operation (or one undo group of them) on the selection's page; the area
// that changed is painted again and the frame follows the engine's selection.
#include <cstdlib>

#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_clipboard.h"
#include "edit/zpselect_common.h"
#include "edit/zpselect_style.h"
#include "edit/zpselect_transform.h"
#include "gui/view/unekselectobj.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/zpmatrix.h"
#include "content/zpdisplaylist.h"

namespace {

// The centre of the selection's bounds in the page's own orientation (the fixed point of the
// rotate and scale dialogs); false without bounds.
bool boundsCentre(ZPSelect* s, int32_t p, ZPPoint* centre) {
  ZPRect r{0, 0, 0, 0};
  if (!zpSelectGetBounds(s, p, &r)) return false;
  *centre = ZPPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return true;
}

// One colour change in a group of its own, so that it undoes as one step even outside the colour
// dialog's group; a group left empty (no painted object) is dropped.
int setPaintColour(ZPSelect* s, int32_t p, const ZPColour* colour, int which, int keepSpace) {
  int rc = zpSelectUndoBegin(s, zpGStrTr(which == ZPSELECT_PAINT_FILL ? "fill colour" : "stroke colour"));
  if (rc) return rc;
  rc = zpSelectSetColour(s, colour, p, which, keepSpace);
  if (rc) {
    zpSelectUndoDiscardOpenGroup(s);
    return rc;
  }
  if (zpSelectUndoEndMark(s) != 0) dvkErrorClear();
  return 0;
}

}  // namespace

int UnekSelectObj::SetFillColour(const ZPColour* colour, int keepSpace) {
  if (!colour) return 0;
  return RunSelectionOp([&](ZPSelect* s, int32_t p, ZPRect*) {
    return setPaintColour(s, p, colour, ZPSELECT_PAINT_FILL, keepSpace);
  });
}

int UnekSelectObj::SetLineColour(const ZPColour* colour, int keepSpace) {
  if (!colour) return 0;
  return RunSelectionOp([&](ZPSelect* s, int32_t p, ZPRect*) {
    return setPaintColour(s, p, colour, ZPSELECT_PAINT_STROKE, keepSpace);
  });
}

int UnekSelectObj::SetOpacity(float opacity) {
  if (!(opacity >= 0 && opacity <= 1)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "An opacity goes from 0 to 1");
    return DVK_ERR_OUT_OF_RANGE;
  }
  return RunSelectionOp([opacity](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectSetOpacity(s, opacity, p); });
}

float UnekSelectObj::GetOpacity() const {
  const int32_t p = GetSelectionPage();
  return p < 0 ? 1.0f : zpSelectGetOpacity(select, p);
}

bool UnekSelectObj::GetCommonPaint(ZPColour* fill, ZPColour* stroke, int32_t* fillState, int32_t* strokeState,
                                   float* width, int32_t* stroked) const {
  const int32_t p = GetSelectionPage();
  if (p < 0) return false;
  // The engine only marks the states that differ from a common colour.
  *fillState = *strokeState = ZPSELECT_COMMON;
  zpSelectGetCommonPaint(select, p, fill, stroke, fillState, strokeState, width, stroked);
  return true;
}

int UnekSelectObj::RotateBy(double degrees) {
  return RunSelectionOp([degrees](ZPSelect* s, int32_t p, ZPRect*) {
    ZPPoint centre{0, 0};
    if (!boundsCentre(s, p, &centre)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    return zpSelectRotate(s, dvkDegToRad(degrees), centre, p);
  });
}

int UnekSelectObj::ScaleBy(float sx, float sy) {
  // A factor of 0 would flatten the objects to nothing.
  if (!(sx > 0 && sy > 0)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "A scale factor must be above 0");
    return DVK_ERR_OUT_OF_RANGE;
  }
  return RunSelectionOp([sx, sy](ZPSelect* s, int32_t p, ZPRect*) {
    ZPPoint centre{0, 0};
    if (!boundsCentre(s, p, &centre)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    return zpSelectScaleBy(s, centre, sx, sy, centre, p, 1);
  });
}

int UnekSelectObj::ExtractToFile(const char* path) {
  const int32_t p = GetSelectionPage();
  if (!select || p < 0 || !path || !*path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "Nothing selected to extract");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t count = 0;
  ZPVisual** visuals = zpSelectGetVisArray(select, &count);
  if (!visuals) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const int rc = zpPageSaveVisualsAsPdf(m_pdf, visuals, count, p, path, 0);
  free(visuals);
  return rc;
}

ZPVisual* UnekSelectObj::GetFirstSelectedVisual() const {
  if (!select || GetSelectedCount() == 0) return nullptr;
  int32_t count = 0;
  ZPVisual** visuals = zpSelectGetVisArray(select, &count);
  ZPVisual* first = visuals && count > 0 ? visuals[0] : nullptr;
  free(visuals);
  return first;
}

int UnekSelectObj::DuplicateInPlace() {
  return RunSelectionOp([](ZPSelect* s, int32_t p, ZPRect* changed) {
    int rc = zpSelectCopy(s, p, nullptr, 0);
    if (rc) return rc;
    // Mode 0: the copy stays where the original stands.
    int mode = 0;
    return zpSelectPaste(s, p, nullptr, nullptr, changed, 0, &mode, nullptr);
  });
}
