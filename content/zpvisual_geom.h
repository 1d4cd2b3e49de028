// Where visuals are: boxes and quads, matrices and rotation, the clipping paths that govern them,
// bounds of lists, hit tests by point and rectangle, quads of a list, and rectangular clip regions
// made around visuals or taken away from them. zpVisualGetBBox and zpVisualGetQuad are in
// content/zpvisual.h, zpVisualHitsQuad in content/zpgroup.h.
#pragma once
#include <cstdint>
#include "content/zpvisual.h"
#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPSelect;

// ---- Geometry -----------------------------------------------------------------------------------
void zpVisualSetBBox(ZPVisual* v, const ZPRect* rect);
void zpVisualSetQuad(ZPVisual* v, const ZPQuad* quad);
// Degrees: the glyph matrix of a character, the path's rotation, else the quad's angle; values
// below 0.001 in magnitude read 0.
double zpVisualGetRotation(ZPVisual* v);

// ---- Clips --------------------------------------------------------------------------------------
// The first child of the nearest enclosing Clip group (a clipping path or text clip looks from its
// parent on); NULL when none.
ZPVisual* zpVisualGetClipPath(ZPVisual* v);
// The CropBox cut by the box of every clipping path that governs v; 1 when not empty.
int zpVisualGetClipRect(ZPPage* page, ZPVisual* v, ZPRect* out);

// ---- Bounds of lists ----------------------------------------------------------------------------
// Union of the boxes of the selectable, painted visuals from v to the end of the display list.
void zpVisualListGetBounds(ZPRect* out, ZPVisual* v);
// Union over v's list (Clip groups by their children) of selectable visuals neither removed, locked
// nor unpainted.
void zpVisualListGetPaintBounds(ZPRect* out, ZPVisual* v);

// ---- Hit tests ----------------------------------------------------------------------------------
int zpVisualHitsRect(ZPVisual* v, const ZPRect* rect);
int zpVisualListHitsRect(ZPVisual* v, const ZPRect* rect);
int zpVisualMeetsRectThroughClips(ZPVisual* v, const ZPRect* rect);
int zpVisualInClipRect(ZPVisual* v, const ZPRect* rect);
int zpVisualTouchesRect(ZPVisual* v, const ZPRect* rect);
int zpVisualHitsPoint(ZPVisual* v, const ZPPoint* point, float tolerance);
int zpVisualListHitsPoint(ZPVisual* v, const ZPPoint* point, float tolerance);
// Walking back from v until stop: the first selectable, painted, non-character, non-clip,
// non-group visual whose box meets rect.
ZPVisual* zpVisListFindHitInRect(const ZPRect* rect, ZPVisual* stop, ZPVisual* v);
// The quads of the list's visuals (a dvkMalloc array the caller frees; *outCount written); NULL
// when there is nothing to count or with DVK_ERR_NO_MEMORY.
ZPQuad* zpVisListGetQuads(ZPVisual* v, int32_t* outCount, int flag);

// ---- Clip regions -------------------------------------------------------------------------------
// A clip path of a paint type through the points (page space), closed when asked, in the page's
// pool but outside any list, for a group to hold: the graphics state's clip and the append
// position stay as they were. NULL with the error.
ZPVisual* zpPageMakeGroupClipPath(ZPPage* page, const ZPPoint* points, int32_t count, uint16_t paintType, int closed);
// A Clip group whose only child is an even-odd rectangle clip path over rect; NULL with the error.
ZPVisual* zpPageCreateRectClipGroup(ZPPage* page, const ZPRect* rect);
// The same with first and its followers after the clip path.
ZPVisual* zpPageMakeClipGroup(ZPPage* page, ZPVisual* first, const ZPRect* rect);
// The visuals after v (or its children with intoV) up to stop go behind a rectangle clip in a new
// Clip group placed after v (or as its first child). 0 or the error code.
int zpPageClipToRect(ZPPage* page, ZPVisual* v, ZPVisual* stop, const ZPRect* rect, int intoV);
// Takes v out of its Clip group (right after it), with undo records; outRect grows by what is
// redrawn. 0 or the error code.
int zpClipRemoveVisual(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect, int undo);
