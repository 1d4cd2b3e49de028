// Axial and radial shadings: the shading record loaded from a shading pattern or from the shading
// of an sh operator, the colour at a parameter through the shading's functions, and the paths that
// approximate a shading for drawing (rectangle strips and thick lines across an axial axis, discs
// of a radial one). Function-based shadings load their Domain, Matrix and two-input functions;
// mesh shadings (types 4 to 7) load their optional one-input Function, and the rasteriser reads
// their vertex stream.
#pragma once
#include <cstdint>
#include "content/zpcolour.h"
#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPFunction;
struct ZPPage;
struct ZPParseContext;
struct ZPStream;
struct ZPVisual;

enum {
  ZP_SHADING_MAX_FUNCTIONS = 256,
  ZP_SHADING_STRIPS = 40,
  ZP_SHADING_STRIPS_COARSE = 5,  // many-patterns switch or outline view
};

// The shading record: zeroed on the heap by zpT2PCreate, freed by its user with zpT2PFree.
struct ZPT2P {
  int32_t shadingType;  // 1 function-based, 2 axial, 3 radial, 4 to 7 meshes
  ZPMatrix matrix;      // shading space to page space
  ZPColour colour;      // of the shading's ColorSpace; components receive the function outputs
  float x0, y0, r0;     // start point (page space) and radius
  float x1, y1, r1;     // end point and radius
  float t0, t1;         // Domain
  uint8_t extend0;      // Extend: paint before the start and after the end
  uint8_t extend1;
  int32_t functionCount;
  ZPFunction* functions[ZP_SHADING_MAX_FUNCTIONS];
  // Coords as written (shading space): axial x0 y0 x1 y1, radial x0 y0 r0 x1 y1 r1. The page-space
  // ends above serve the strip approximation, which cannot show an ellipse.
  float coords[6];
  // Function-based: Domain xmin xmax ymin ymax and the Matrix from the domain to shading space.
  float domain2[4];
  ZPMatrix functionMatrix;
  // BBox in shading space (hasBBox 0: none).
  uint8_t hasBBox;
  float bbox[4];
  ZPDict* dict;         // the shading dictionary
  ZPStream* stream;     // meshes: the stream that holds the vertices (NULL for a dictionary)
};

ZPT2P* zpT2PCreate();
void zpT2PFree(ZPT2P* record);

// A shading pattern (PatternType 2): the shading dictionary goes to shadingOut, the record's matrix
// is the pattern's Matrix times the CTM kept in the pattern colour, then type, colour space and (for
// types 2 and 3) the geometry. 0 or the error of the step that failed (DVK_ERR_NO_SUCH_OBJECT for a
// missing Shading, ShadingType or ColorSpace or an unreadable Matrix).
int zpT2PLoadPattern(ZPPage* page, ZPDict* pattern, ZPDict** shadingOut, ZPT2P* record,
                     const ZPColour* patternColour);
// The shading of an sh operator; the caller sets the matrix (zpShadingSetMatrix) first so that the
// geometry is mapped to page space. A missing page, dictionary or record loads nothing (0).
// DVK_ERR_NOT_AVAILABLE without a ShadingType, DVK_ERR_NO_SUCH_OBJECT without a usable ColorSpace.
int zpT2PLoadShading(ZPPage* page, ZPDict* shading, ZPT2P* record);
void zpShadingSetMatrix(ZPT2P* record, const ZPMatrix* ctm);
// Coords, Domain, Extend and Function of types 2 and 3. DVK_ERR_NO_SUCH_OBJECT for a missing or
// malformed Coords, Domain or Function, DVK_ERR_LIMIT_CHECK for more than 256 functions, or the
// error of a function that fails to load; a Domain whose ends are equal or not finite is malformed.
int zpShadingLoadAxial(ZPPage* page, ZPDict* shading, ZPT2P* record);
int zpShadingLoadRadial(ZPPage* page, ZPDict* shading, ZPT2P* record);

// Accessors (0 or NULL for no record).
int32_t zpShadingGetFunctionCount(const ZPT2P* record);
ZPFunction* zpShadingGetFunction(const ZPT2P* record, int32_t index);  // NULL past the count
// x, y and radius of each end.
void zpShadingGetEnds(const ZPT2P* record, float* start, float* end);
ZPColour* zpShadingGetColour(ZPT2P* record);
float zpShadingGetT0(const ZPT2P* record);
float zpShadingGetT1(const ZPT2P* record);

// The record's colour at t: function i writes its outputs from component i on. 0 or an error code.
int zpShadingColourAt(ZPParseContext* context, ZPT2P* record, float t);
// Function-based shadings: the colour at the domain point (x, y). 0 or an error code.
int zpShadingColourAt2(ZPParseContext* context, ZPT2P* record, float x, float y);
// Domain, Matrix and Function of a function-based shading (DVK_ERR_NO_SUCH_OBJECT for a malformed
// entry or a missing Function).
int zpShadingLoadFunctionBased(ZPPage* page, ZPDict* shading, ZPT2P* record);
// The optional Function of a mesh shading (types 4 to 7): none leaves functionCount 0;
// DVK_ERR_NO_SUCH_OBJECT for a malformed one.
int zpShadingLoadMeshFunction(ZPPage* page, ZPDict* shading, ZPT2P* record);
// The colour half way along the Domain replaces dest, which keeps its own resource naming fields
// (space name, pattern name, resources, pattern dictionary and stream, space operand).
int zpShadingAverageColour(ZPPage* page, ZPT2P* record, ZPColour* dest);
// The visual fills with the shading colour (its prior fill kept the first time); dest gets it too.
int zpShadingPaintVisual(ZPPage* page, ZPVisual* visual, ZPColour* dest, const ZPColour* shadingColour);
// The shading colour's base slot gets a copy of dest (document pool); the visual strokes with the
// shading colour, which dest becomes.
int zpShadingStrokeVisual(ZPPage* page, ZPVisual* visual, ZPColour* dest, ZPColour* shadingColour);

// Strips per shading: 40, or 5 while the many-patterns switch or outline view is on.
int32_t zpShadingStripCount();

// Approximation. region is the area to cover (page space); new paths are linked after *anchor,
// which moves along (reuse: the paths already there, walking back from *anchor, are rewritten in
// place). t gets the parameter after the last strip. Ends that are not extended are not painted
// past. 0, or the error of a path that could not be built (the strips made so far stay linked).
int zpShadingStripsAlongX(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                          ZPVisual** anchor, int reuse, float* t);
int zpShadingStripsAlongY(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                          ZPVisual** anchor, int reuse, float* t);
int zpShadingStripsAngled(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                          ZPVisual** anchor, int reuse, float* t);
// The discs of a radial shading: nested circles largest first, moving ones in parameter order, so
// that each shows where the PDF standard paints its circle. An extended larger end covers the rest
// of the region; a smaller end that is not extended stays a hole in nested circles.
int zpShadingDiscs(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                   ZPVisual** anchor, int reuse, float* t);
// Picks the builder for the record (horizontal, vertical or angled axis; discs for radial ones).
// DVK_ERR_NOT_IN_VERSION for shading types drawn elsewhere.
int zpShadingApproximate(ZPPage* page, ZPT2P* record, ZPVisual* painted, ZPColour* dest, ZPRect* region,
                         ZPVisual** anchor, int reuse);

// One approximation path: new after anchor, or anchor itself rewritten in reuse mode (anchor must
// then be a path). NULL with the allocator's error.
ZPVisual* zpShadingMakeRect(ZPPage* page, ZPVisual* anchor, int reuse, const ZPRect* rect, const ZPColour* colour);
// hole > 0 cuts a concentric hole of that radius (even-odd fill).
ZPVisual* zpShadingMakeCircle(ZPPage* page, ZPVisual* anchor, int reuse, float cx, float cy, float radius,
                              const ZPColour* colour, float hole = 0);
ZPVisual* zpShadingMakeLine(ZPPage* page, ZPVisual* anchor, int reuse, const ZPPoint* p0, const ZPPoint* p1,
                            const ZPColour* colour, float length);
ZPVisual* zpShadingMakeQuad(ZPPage* page, ZPVisual* anchor, int reuse, const ZPPoint* corners,
                            const ZPColour* colour, float length);
// Grows rect on all four sides by length / strip count + 2.
void zpRectGrowForStrips(ZPRect* rect, float length);
// The two ends of the line y = slope * x + intercept across rect.
void zpLineClipToRect(ZPPoint* out, const ZPRect* rect, float slope, float intercept);
