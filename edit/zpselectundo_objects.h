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
