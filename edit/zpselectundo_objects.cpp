// Object undo records: recorders and restorers.
#include "edit/zpselectundo_objects.h"

#include "edit/zpselect.h"
#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect_internal.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

int zpSelectUndoSaveRemoveWithLine(ZPSelect*, ZPVisual*, int32_t, const char*, int, ZPTLine*) {
  return dvkErrorNotInVersion(__func__);
}

int zpSelectUndoSaveRemove(ZPSelect*, ZPVisual*, int32_t, const char*, int) { return dvkErrorNotInVersion(__func__); }



int zpSelectUndoSavePaste(ZPSelect*, int32_t, ZPVisual*, ZPVisual*) { return dvkErrorNotInVersion(__func__); }

// Stand-ins until the recorders are built: they record nothing and say so.
int zpSelectUndoSaveTransform(ZPSelect*, ZPVisual*, const ZPMatrix*, float, int, int32_t, const char*) {
  return dvkErrorNotInVersion(__func__);
}
int zpSelectUndoSaveHide(ZPSelect*, int32_t, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveShow(ZPSelect*, int32_t, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveLock(ZPSelect*, int32_t, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveUnlock(ZPSelect*, int32_t, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveRemoveTextClip(ZPSelect*, int32_t, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveUngroup(ZPSelect*, int32_t, ZPVisual*, ZPVisual*, int) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveInsertImage(ZPSelect*, ZPVisual*, ZPVisual*, int32_t) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveMakeClip(ZPSelect*, int32_t, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveColour(ZPSelect*, int32_t, ZPVisual*, int, int) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveRemoveColour(ZPSelect*, int32_t, ZPVisual*, int) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveLayerChange(ZPSelect*, int32_t, ZPVisual**, int32_t) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveArrows(ZPSelect*, int32_t, ZPVisual*, int, int) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveTidyParas(ZPSelect*, int32_t) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveAdd(ZPSelect*, int32_t, ZPVisual*, const char*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveLineWidth(ZPSelect*, int32_t, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveOpacity(ZPSelect*, ZPVisual*, int32_t, const char*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveBorder(ZPSelect*, int32_t, ZPVisual*, int) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSavePatternMatrix(ZPSelect*, ZPVisual*, const ZPMatrix*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveAnnotAdd(ZPSelect*, int32_t, void*, void*, const char*, const ZPRect*) {
  return dvkErrorNotInVersion(__func__);
}
int zpSelectUndoSaveAnnotDelete(ZPSelect*, int32_t, void*, const char*, const ZPRect*) {
  return dvkErrorNotInVersion(__func__);
}
int zpSelectUndoSaveWidgetAdd(ZPSelect*, void*, const char*, const ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveWidgetDelete(ZPSelect*, void*, const char*, const ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveRepositionLine(ZPSelect*, ZPVisual*, ZPPoint, ZPPoint, int32_t) {
  return dvkErrorNotInVersion(__func__);
}
int zpSelectUndoSaveDash(ZPSelect*, int32_t, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
int zpVisualApplyInverse(ZPPage*, ZPVisual*, int, const ZPMatrix*, float) { return dvkErrorNotInVersion(__func__); }
