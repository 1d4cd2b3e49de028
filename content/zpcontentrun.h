// Running a content stream for a page into a chain of visuals of its own: the service through which
// Type 3 glyph procedures and UniFont glyph outlines are drawn.
#pragma once
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPGState;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// The visuals that running stream for page with matrix makes, allocated from pool; the page's own
// display list and graphics state stay as they were. context (may be NULL) is the graphics state
// the run starts from. NULL with DVK_ERR_PARSING "Page has not yet been parsed" when the page's
// contents are not parsed; NULL without visuals or on an interpreter error (its error stays
// recorded).
ZPVisual* zpContentRunToVisuals(ZPPage* page, ZPStream* stream, DVKChain* pool, const ZPMatrix* matrix,
                                const ZPGState* context);
