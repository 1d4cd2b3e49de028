// Visual transforms and z-order: moving, scaling, rotating and flipping visuals rewrites the
// coordinates they hold, so that the content written back draws them at the new place; and the
// neighbours that the z-order steps move a visual past.
#pragma once
#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPVisual;

// Transforms one visual in place by its type (text, path, image and inline image, group); other
// types are left as they are. Nothing for a null or locked visual. scale multiplies path widths
// (when the thread scales line widths) and character stroke widths. 0 or an error code.
int zpVisualTransform(ZPPage* page, ZPVisual* v, const ZPMatrix* matrix, float scale);
// Transforms a group and its subtree (matrix concatenated into its own). A text galley is the text
// layer's to transform (ZPTextVisualHooks), an arrow group's heads the annotation layer's
// (ZPArrowHeadHooks). 0 or the error code.
int zpGroupTransform(ZPPage* page, ZPVisual* g, const ZPMatrix* matrix, float scale);
// Every point of the path, its edit matrix, bounds and quad, a pattern fill. A rectangle that stops
// being upright becomes four lines and a close, a circle that stops being round four curves. 0, or
// DVK_ERR_NO_SUCH_OBJECT "Invalid path op" for a segment kind a page path never holds (points
// already moved stay moved).
int zpPathTransform(ZPPage* page, ZPVisual* path, const ZPMatrix* matrix, float scale);
// The image matrix, quad and bounds of the image and every image of its joined strip chain.
int zpImageTransform(ZPPage* page, ZPVisual* image, const ZPMatrix* matrix);
// The glyph matrix, horizontal scaling, quad, glyph positions, stroke width and font size.
int zpTextTransform(ZPPage* page, ZPVisual* text, const ZPMatrix* matrix, float scale);
// zpVisualTransform on from and each following sibling up to (not including) to; to NULL: to the
// end of the list. Failures of single visuals are not passed on: returns 0.
int zpVisualListTransform(ZPPage* page, ZPVisual* from, ZPVisual* to, const ZPMatrix* matrix, float scale);
// For a path of exactly two segments (a move first or a line second): the first point of the first
// segment becomes start and that of the second end. 1 when changed, else 0.
int zpPathSetLineEnds(ZPPage* page, ZPVisual* path, ZPPoint start, ZPPoint end);
// Clears the attribute-record index and the galley-attribute dictionary of every character from
// from up to and including to, in depth-first order.
void zpVisualListClearTextLinks(ZPVisual* from, ZPVisual* to);
// What a group transform asks of the annotation layer, which draws an arrow group's heads from its
// line: to take them off before the line moves and to draw them again after. 0 or the error code.
// The annotation layer installs the table at the engine's set-up (zpAnnotsInstallHooks).
struct ZPArrowHeadHooks {
  int (*remove)(ZPPage* page, ZPVisual* line);
  int (*add)(ZPPage* page, ZPVisual* line);
};
// Installs the table for the whole process (NULL: none).
void zpVisualInstallArrowHeadHooks(const ZPArrowHeadHooks* hooks);
// Around a change to an Arrows group's line that its heads are drawn from (its width, its colours):
// the heads go before and are drawn again after through those hooks. Nothing for a path that is not
// an Arrows group's first child, for a locked line, or without the hooks (the heads stay as they
// are). 0 or the hook's error code.
int zpArrowLineChanging(ZPPage* page, ZPVisual* path);
int zpArrowLineChanged(ZPPage* page, ZPVisual* path);
// Marks the text galleys inside v (and, without onlyThis, inside its following siblings) for layout.
void zpVisualMarkGalleysDirty(ZPVisual* v, int onlyThis);
// The first following sibling that is a page object or a Clip group; v's parent when none.
ZPVisual* zpVisualNextObject(ZPVisual* v);
// Walking back: the first page object or Clip group (a clipping path stands for its Clip group);
// NULL when none.
ZPVisual* zpVisualPrevObject(ZPVisual* v);
