// The display-list walk of a render run: the callback table that turns visuals into pixels, the
// per-page walk state, the per-band driver and the walker with its culling and dispatch by visual
// kind. The same walker draws Type 3 glyph procedures, transparency groups and pattern cells.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct RendStruct;
struct RipPoint;
struct ZPColour;
struct ZPDoc;
struct ZPFont;
struct ZPImage;
struct ZPPage;
struct ZPRawFont;
struct ZPVisual;

// The ten callback slots, in this order. Each receives the context first; save and restore clip
// return nothing, the others an error code.
struct RipCallbacks {
  // 0: media box, crop box.
  int (*beginPage)(RendStruct* rs, const ZPRect* mediaBox, const ZPRect* cropBox);
  // 1: character, its quadrilateral, font, raw font program, glyph codes (or the cluster's glyph
  // string), glyph record (none from the walk).
  int (*drawText)(RendStruct* rs, ZPVisual* text, const ZPQuad* quad, ZPFont* font, ZPRawFont* raw,
                  void* codes, void* glyphRecord);
  // 2: glyph placement and font (none outside glyphs), path, no-cull byte, second flag (0 from the
  // walk).
  int (*drawPath)(RendStruct* rs, void* glyphPlacement, ZPFont* font, ZPVisual* path, uint8_t noCull,
                  int secondFlag);
  // 3: group, walk argument, parent.
  void (*saveClip)(RendStruct* rs, ZPVisual* group, int walkArg, ZPVisual* parent);
  // 4.
  void (*restoreClip)(RendStruct* rs);
  // 5: quadrilateral of the image on the page, image visual, image record.
  int (*drawImage)(RendStruct* rs, const ZPQuad* quad, ZPVisual* image, ZPImage* record);
  // 6: thin lines; 7: fills. Point list, point count, colour description.
  int (*strokePolygons)(RendStruct* rs, RipPoint* points, int32_t count, ZPColour* colour);
  int (*fillPolygons)(RendStruct* rs, RipPoint* points, int32_t count, ZPColour* colour);
  // 8: finishes the band (dithering, band writer).
  int (*ditherBand)(RendStruct* rs);
  // 9: unused.
  void* spare;
};

// Walk state of one page render (tag "Render").
struct RipSketch {
  ZPDoc* doc;
  ZPPage* page;
  ZPVisual* first;        // first visual of the page's display list
  int tempDecorations;    // 1 when the sketch added the page's temporary decoration lines
  ZPRect mediaBox;        // top, left, bottom, right
  ZPRect cropBox;
  RipCallbacks callbacks; // the copy this walk calls
  uint8_t decorated;      // the page's temporary decorations were added by this walk
};

// NULL for a missing document or page (nothing recorded) or, with DVK_ERR_NO_MEMORY "Render",
// without memory.
RipSketch* ripSketchCreate(ZPDoc* doc, ZPPage* page, const RipCallbacks* callbacks);
// Loads the display list (parse status into the page error), copies the boxes, adds the page's
// temporary decorations. 0 or the error code.
int ripSketchBegin(RendStruct* rs, RipSketch* sketch);
// Removes the temporary decorations this walk added and frees the state.
void ripSketchFree(RipSketch* sketch);
// Draws one band: begin page, pattern pre-pass, page walk, then the dither/band-writer slot.
int ripSketchRenderBand(RendStruct* rs, RipSketch* sketch);
// The page walk of one band (grid, display list, differences, annotations, form fields).
int ripSketchDrawPage(RendStruct* rs, RipSketch* sketch);

// Walks a list of visuals (not entering groups; groups recurse through the dispatch). walkArg is
// non-zero inside glyph procedures and pattern cells.
int dvkProcessDisplayListX(RendStruct* rs, ZPVisual* first, const RipCallbacks* callbacks,
                           void* glyphPlacement, ZPFont* font, int walkArg);
// Draws one visual; *last becomes the last visual consumed (a clip-text run consumes several).
int ripDispatchVisual(RendStruct* rs, ZPVisual* v, ZPVisual** last, const RipCallbacks* callbacks,
                      void* glyphPlacement, ZPFont* font, int walkArg);

// The pattern pre-pass over a page's list, and the refresh of an already prepared page.
int ripPrepareDisplayList(RendStruct* rs, ZPVisual* first, int bandFlag);
int ripPreparePatterns(RendStruct* rs, ZPVisual* first);

int ripDrawTextVisual(RendStruct* rs, ZPVisual* text, const RipCallbacks* callbacks, int patternFlag);

// Page-level extras drawn after the display list; the band ignores their results.
int ripDrawDifferences(RendStruct* rs, const RipCallbacks* callbacks);
int ripDrawAnnotations(RendStruct* rs, const RipCallbacks* callbacks);
int ripDrawFormFields(RendStruct* rs, const RipCallbacks* callbacks);

