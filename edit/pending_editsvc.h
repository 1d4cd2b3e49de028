// Services of the text layout engine that the editing layer's undo calls and that are still being
// built: each answers "not available in this version" here.
#pragma once
#include <cstdint>

#include "runtime/quad.h"

struct ZPDict;
struct ZPTextGalley;
struct ZPTLine;

// Sets the paragraph's list type and level: 1 when changed, 0 when unchanged or refused.
int zpTLSetListLevel(ZPTLine* line, ZPDict* style, int32_t type, int32_t level);
// Moves or resizes a text box to the rectangle. 0 or an error code.
int zpGalleySetBounds(ZPTextGalley* box, const ZPRect* rect);
