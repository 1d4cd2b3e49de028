// Object undo records: the recorders the editing operations call before they change a visual or a
// page, and the restorers the undo step runs (the stack itself is edit/zpselectundo.h).
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPDoc;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

// Records the removal of a character with its line.
int zpSelectUndoSaveRemoveWithLine(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* text, int flag,
                                   ZPTLine* line);

// Records the removal of a visual about to be removed (title: the undo label). 0 or an error code.
int zpSelectUndoSaveRemove(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* title, int flag);
// Records the paste of visuals now linked between prev and next (either may be NULL). 0 or an error
// code.
int zpSelectUndoSavePaste(ZPSelect* select, int32_t pageNum, ZPVisual* prev, ZPVisual* next);

// Without a selection object there is no stack: every recorder records nothing and gives 0.
// Each recorder below pushes one record (types in edit/zpselectundo.h's table of the stack) about
// to be changed; page is a 0-based index. Unless said, 0 or the pool's error code; where the page must
// be loaded and is not, 0 with nothing recorded. The restorers run from zpSelectUndo.
// Move (type 1) or matrix change (2; 3 for a galley's frame; 41 also keeps the page boxes): the
// matrix about to be applied and the line-width factor.
int zpSelectUndoSaveTransform(ZPSelect* select, ZPVisual* visual, const ZPMatrix* matrix, float value, int type,
                              int32_t page, const char* label);
int zpSelectUndoSaveHide(ZPSelect* select, int32_t page, ZPVisual* visual);
int zpSelectUndoSaveShow(ZPSelect* select, int32_t page, ZPVisual* visual);
int zpSelectUndoSaveLock(ZPSelect* select, int32_t page, ZPVisual* visual);
int zpSelectUndoSaveUnlock(ZPSelect* select, int32_t page, ZPVisual* visual);
int zpSelectUndoSaveRemoveTextClip(ZPSelect* select, int32_t page, ZPVisual* visual);
// A group about to be dissolved (clip: a Clip group, first its clipping path).
int zpSelectUndoSaveUngroup(ZPSelect* select, int32_t page, ZPVisual* first, ZPVisual* group, int clip);
int zpSelectUndoSaveInsertImage(ZPSelect* select, ZPVisual* image, ZPVisual* replaced, int32_t page);
// A path about to become the clipping path of a new Clip group.
int zpSelectUndoSaveMakeClip(ZPSelect* select, int32_t page, ZPVisual* path);
// Fill (type 17) or stroke (18) colour about to change; remove fill (19) or stroke (20).
int zpSelectUndoSaveColour(ZPSelect* select, int32_t page, ZPVisual* visual, int type, int reselect);
int zpSelectUndoSaveRemoveColour(ZPSelect* select, int32_t page, ZPVisual* visual, int type);
int zpSelectUndoSaveLayerChange(ZPSelect* select, int32_t page, ZPVisual** visuals, int32_t count);
int zpSelectUndoSaveArrows(ZPSelect* select, int32_t page, ZPVisual* path, int first, int second);
int zpSelectUndoSaveTidyParas(ZPSelect* select, int32_t page);
int zpSelectUndoSaveAdd(ZPSelect* select, int32_t page, ZPVisual* visual, const char* label);
int zpSelectUndoSaveLineWidth(ZPSelect* select, int32_t page, ZPVisual* visual);
int zpSelectUndoSaveOpacity(ZPSelect* select, ZPVisual* visual, int32_t page, const char* label);
int zpSelectUndoSaveBorder(ZPSelect* select, int32_t page, ZPVisual* visual, int kind);
// The pattern matrix of a path's fill before a transform changes it.
int zpSelectUndoSavePatternMatrix(ZPSelect* select, ZPVisual* path, const ZPMatrix* matrix);
int zpSelectUndoSaveAnnotAdd(ZPSelect* select, int32_t page, void* object, void* object2, const char* label,
                             const ZPRect* rect);
int zpSelectUndoSaveAnnotDelete(ZPSelect* select, int32_t page, void* object, const char* label, const ZPRect* rect);
// page: the page the view shows again when the step is undone.
int zpSelectUndoSaveWidgetAdd(ZPSelect* select, void* object, const char* label, const ZPRect* rect, int32_t page = 0);
int zpSelectUndoSaveWidgetDelete(ZPSelect* select, void* object, const char* label, const ZPRect* rect);
// A form field's value about to change in its window: saved is what the window keeps to put the
// value back (in the document's pool), widget the widget's dictionary (both handed back to the
// view's undo through the info's uiObject and uiObject2).
int zpSelectUndoSaveFieldValue(ZPSelect* select, int32_t page, void* saved, void* widget, const char* label,
                               const ZPRect* rect);
// An annotation or form-field widget moved or resized on the page: saved is what the annotation
// layer keeps to put it back exactly (in the document's pool), annot its dictionary (both handed
// back to the view's undo through the info's uiObject and uiObject2).
int zpSelectUndoSaveAnnotPlace(ZPSelect* select, int32_t page, void* saved, void* annot, const char* label,
                               const ZPRect* rect);
int zpSelectUndoSaveRepositionLine(ZPSelect* select, ZPVisual* path, ZPPoint start, ZPPoint end, int32_t page);
int zpSelectUndoSaveDash(ZPSelect* select, int32_t page, ZPVisual* visual);
// Undoes a recorded transform: the inverse of the matrix (kind 3 on a galley: its frame only), with
// the line-width factor 1/factor.
int zpVisualApplyInverse(ZPPage* page, ZPVisual* visual, int kind, const ZPMatrix* matrix, float factor);
