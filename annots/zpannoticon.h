// Built appearances of annotations that store none: display lists drawn from the annotation's own
// geometry (its rectangle, QuadPoints, InkList, L or Vertices) in its colour. The lists are made
// with the page-drawing calls, taken off the page again, and moved so that they are relative to the
// bottom-left corner of the annotation rectangle. Their visuals come from the page's current
// visual pool: a caller that keeps them elsewhere points page->visPool at its own pool first.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPAnnot;
struct ZPDict;
struct ZPPage;
struct ZPVisual;

// At most this many quads, ink points or vertices are drawn of one annotation; a file that lists
// more is cut there rather than drawn for ever.
enum { ZPANNOT_MAX_POINTS = 65536 };

// The built appearance of a record: Square, Circle, Ink, Line, Polygon, Highlight, StrikeOut,
// Underline, Caret and Squiggly; NULL for other kinds or when nothing could be drawn. build 0 (the
// annotation has no C) draws in the kind's default colour (black; yellow for Highlight) so that a
// colourless annotation still shows. box (or NULL) receives the bounds of the list, relative to the
// rectangle like the list itself.
ZPVisual* zpMarkupAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict, ZPRect* rect, ZPRect* box,
                                     int build);

// The builders, in page space (the dispatcher above moves their lists). Each returns the head of a
// chain of detached visuals or NULL.
ZPVisual* zpSquareAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict, const ZPRect* rect);
ZPVisual* zpCircleAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict, const ZPRect* rect);
ZPVisual* zpInkAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict);
ZPVisual* zpLineAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict);
ZPVisual* zpPolygonAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict);
ZPVisual* zpHighlightAnnotCreateVisListFromQuads(ZPPage* page, ZPAnnot* annot, ZPDict* dict);
ZPVisual* zpStrikeOutAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict);
ZPVisual* zpUnderlineAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict);
// rect receives the box of the new path.
ZPVisual* zpCaretAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPRect* rect);
ZPVisual* zpSquigglyAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, ZPDict* dict);
// A plain frame for a Stamp when no stamp artwork can be read at all (not even the fallback
// stamp's file), so that it still shows where it is.
ZPVisual* zpStampAnnotCreateFrameVisList(ZPPage* page, ZPAnnot* annot, const ZPRect* rect);

// W of the BS dictionary (integer or real), else the width of Border, else 0 when neither says.
float zpAnnotGetBSWidth(ZPDict* dict);
// The quads of QuadPoints (bottom-left, top-left, top-right, bottom-right each) into out (room for
// max). Quads are read upper-left, upper-right, lower-left, lower-right; a quad written
// counter-clockwise from its lower-left corner, as some producers do, is recognised by its edges.
// Only whole quads of finite numbers within the coordinate range count; the number read.
int32_t zpAnnotReadQuads(ZPDict* dict, ZPQuad* out, int32_t max);
// Replaces the quad by its axis-aligned bounding box, each corner where the corner it replaces was
// (bottom-left, top-left, top-right, bottom-right).
void zpQuadReorder(ZPQuad* quad);
// The number of points of a squiggle over a width: 10 up to 20, else the integer part of width / 2
// (at most ZPANNOT_MAX_POINTS).
int32_t zpSquigglyPointCount(float width);
