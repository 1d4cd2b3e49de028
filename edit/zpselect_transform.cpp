// Geometric transforms of the selection.
#include "edit/zpselect_transform.h"

#include "edit/zpselect.h"
#include "runtime/diag.h"

// Stand-ins until the transforms are built.
int zpSelectMove(ZPSelect*, const ZPRect*, const ZPRect*, int32_t) { return dvkErrorNotInVersion(__func__); }
int zpSelectMoveBy(ZPSelect*, float, float, int32_t) { return dvkErrorNotInVersion(__func__); }
int zpSelectApplyMove(ZPSelect*, const ZPMatrix*, ZPPage*) { return dvkErrorNotInVersion(__func__); }
int zpSelectScale(ZPSelect*, ZPPoint, const ZPQuad*, const ZPQuad*, int32_t, int, int) {
  return dvkErrorNotInVersion(__func__);
}
int zpSelectScaleBy(ZPSelect*, ZPPoint, float, float, ZPPoint, int32_t, int) { return dvkErrorNotInVersion(__func__); }
int zpSelectRotate(ZPSelect*, double, ZPPoint, int32_t) { return dvkErrorNotInVersion(__func__); }
int zpSelectSkew(ZPSelect*, double, ZPPoint, int32_t) { return dvkErrorNotInVersion(__func__); }
int zpSelectAlign(ZPSelect*, ZPRect*, int32_t, char) { return dvkErrorNotInVersion(__func__); }
int zpSelectDistribute(ZPSelect*, int32_t, int) { return dvkErrorNotInVersion(__func__); }
int zpSelectRepositionLine(ZPSelect*, ZPPoint, ZPPoint, ZPPoint, ZPPoint, int32_t) {
  return dvkErrorNotInVersion(__func__);
}
int zpSelectTakeSignatureMatrix(ZPPage*, ZPSelect*, ZPMatrix*, const char*) { return dvkErrorNotInVersion(__func__); }
int zpPagePlaceSignatureGroup(ZPPage*, ZPVisual*, const ZPMatrix*, const ZPRect*, ZPRect*) {
  return dvkErrorNotInVersion(__func__);
}
