// Services the galley module calls whose modules are being written at the same time: each answers
// "not available in this version" until its own module replaces it.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPFont;
struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;
struct ZPVisual;

// A new character visual in the paragraph style (a paragraph mark when mark is set); NULL with
// the error.
ZPVisual* zpTLNewStyledChar(ZPPage* page, ZPDict* paraStyle, int32_t code, ZPFont* font, float size, int mark);
// Galley-structure undo record of the kind for the line's chain. 0 or an error code.
int zpTLUndoSaveGalley(int32_t kind, ZPTLine* line, int32_t count, const void* data);
// Bounds, quad, id and stored attributes of a new box. 0 or an error code.
int zpGalleySetupBox(ZPTextGalley* galley, const ZPRect* rect);
// Adds empty lines until the box is full. 0 or an error code.
int zpGalleyFillLines(ZPTextGalley* galley);
// Measures the line's quad and boxes; the error is left in the thread's slot.
void zpTLMeasureLine(ZPTLine* line);
