// Pattern colours on the page: the tiling pattern's Matrix following a transformed visual, stroked
// lines painted with a shading turned into filled rectangles, the image inside a tiling pattern,
// and the count of pattern-painted visuals that decides the coarse shading steps.
#pragma once
#include <cstdint>
#include "content/zpcolour.h"
#include "runtime/zpmatrix.h"

struct ZPGState;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// A tiling or shading pattern (PatternType 1 or 2) gets Matrix x matrix under Matrix (six reals in
// a new array; the identity stands for a missing Matrix). DVK_ERR_NOT_AVAILABLE without PatternType.
int zpPatternTransformMatrix(ZPColour* patternColour, const ZPMatrix* matrix);
// flag 0: the CTM kept with a path's pattern or shading fill is concatenated with matrix.
// flag 1: a path that fills with a tiling or shading pattern gets Matrix x matrix on its pattern,
// the old Matrix recorded for undo. A pattern that anything else may draw (another visual, another
// page or form, another resource name) is never changed: the path first gets a copy of its own,
// a new object under a new name in the resources its name was found in. Shadings painted by sh are
// left to the path's own matrix. 0 or an error code (nothing changed).
int zpPathTransformPattern(ZPVisual* path, const ZPMatrix* matrix, int flag);
// zpPathTransformPattern (flag 1) for a path moved by matrix in page space: inside a form the move
// is expressed in the space the form's patterns map to.
int zpPathFollowPattern(ZPPage* page, ZPVisual* path, const ZPMatrix* matrix);

// A stroked two-point horizontal or vertical line (not round-capped, width 0.0005 or more) becomes
// a filled rectangle linked after it, and the line is unlinked: 1 and the rectangle to replacement,
// 0 for any other path, -1 with the error recorded when the rectangle cannot be made.
int zpPathStrokeToRect(ZPPage* page, ZPVisual* path, ZPVisual** replacement);

// The first Image XObject in the Resources of the tiling pattern that fills a path.
int zpPathHasImagePattern(ZPPage* page, ZPVisual* path);
ZPStream* zpPathGetImagePattern(ZPPage* page, ZPVisual* path);
// An image visual (page pool, not linked) of that image placed over the path's box; NULL.
ZPVisual* zpPathImagePatternToImage(ZPPage* page, ZPVisual* path);

// The default space of the content stream that paints `painted`, which a pattern's Matrix maps to:
// the page's base matrix, or, inside a form, the innermost enclosing form's Matrix in the CTM at
// its Do. (The CTM at the colour operator does not place a pattern.) 0, or DVK_ERR_INVALID_ARG
// without a page or an out.
int zpPatternBaseMatrix(ZPPage* page, ZPVisual* painted, ZPMatrix* out);

// The matrix a pattern's Matrix is multiplied by when a pattern painted inside the form is drawn
// from another content stream: from the default space of the form's content to that of the page
// (toPage, where the writer puts the content of a form it writes inline) or of the content that
// draws the form (where its content goes when the form is dissolved). 0, DVK_ERR_INVALID_ARG for
// anything but a Form group, DVK_ERR_OUT_OF_RANGE when the target space cannot be inverted.
int zpPatternFormPlacement(ZPPage* page, ZPVisual* form, int toPage, ZPMatrix* placement);
// A colour painting with a tiling or shading pattern is made to paint with a copy of it whose
// Matrix is Matrix x placement, held in resources of its own (the writer names it in the
// resources of the stream it writes). copies (may be NULL) keeps the copies made, by original:
// one that still holds this placement is taken again instead of a new one. The original pattern
// is left as it was; other colours are left alone. 0, or the error with the colour unchanged.
int zpPatternRebaseColour(ZPColour* colour, const ZPMatrix* placement, ZPDict* copies);

enum { ZP_MANY_PATTERNS = 100 };
// Visuals of the page's display list (groups entered) painted with a pattern or shading, counted up
// to ZP_MANY_PATTERNS + 1. Sets the many-patterns switch to whether the count exceeds
// ZP_MANY_PATTERNS: callers hold a ZPManyPatternsScope (pdf/zpsettings.h) around the operation so
// that the switch is back as it was for the next page.
int32_t zpPageCountPatterns(ZPPage* page);

// Approximates the shading that paints a path (an sh region or a shading pattern fill) with strips
// or discs over the path's box, linked after *anchor, which moves to the last one. The anchor heads
// a chain of the drawing's own: these temporary paths never join the page's display list, and the
// painted path is left as it was. The many-patterns
// switch is set from the page's count for this call only and is as before afterwards, errors
// included. 0, DVK_ERR_NOT_IN_VERSION for tiling patterns and shading types drawn by the
// rasteriser, or the error of the shading's loading.
int zpPageShadeVisual(ZPPage* page, ZPVisual* painted, ZPVisual** anchor);

// A filled rectangle path from the graphics state (the default one when NULL) with the fill
// colour, appended to the page's display list. undoLabel, flags, reserved and flags2 are for the
// editor's undo record. NULL with the error.
ZPVisual* zpPageDrawRect(ZPPage* page, const ZPRect* rect, const ZPGState* state, const char* undoLabel,
                         int32_t flags, void* reserved, const ZPColour* fill, int32_t flags2);
