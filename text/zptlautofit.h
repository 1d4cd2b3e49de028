// Auto-fit: fitting a galley chain's text to its boxes, by a common font scale (DoShrink,
// DoStretch) or by spacing, leading and sizes within limits (vertical alignment Full).
#pragma once
#include "text/zptljustify.h"

struct ZPTextGalley;
struct ZPTLine;

// The auto-fit mode of the box's chain (its first box): 1 for vertical alignment Full, 3 when the
// galley attributes ask for DoShrink or DoStretch, else 0 (also for a box without galley id).
int zpGalleyGetAutofitMode(ZPTextGalley* box);
// Fits the chain's text to its boxes. 0 or an error code.
int zpTLAutofitReflow(ZPTLine* line, ZPJustifyFontCallback callback, void* context);
