// The display-list walk of a render run (its callback table RipCallbacks is a shared record): the
// per-page walk state, the per-band driver and the walker with its culling and dispatch by visual
// kind. The same walker draws Type 3 glyph procedures, transparency groups and pattern cells.
#pragma once
#include <cstdint>
#include "render/riporvalo.h"
#include "runtime/zpmatrix.h"

struct ZPDoc;
struct ZPFont;
struct ZPImage;
struct ZPPage;
struct ZPParseContext;
struct ZPDict;
struct ZPRawFont;
struct ZPVisual;

// Walk state of one page render (tag "Render").
struct RipSketch {
  ZPDoc* doc;
  ZPPage* page;
  ZPVisual* first;        // first visual of the page's display list
  ZPRect mediaBox;        // top, left, bottom, right
  ZPRect cropBox;
  RipCallbacks callbacks; // the copy this walk calls
  uint8_t decorated;      // the page's temporary decorations were added by this walk
};

// NULL for a missing document or page (nothing recorded) or, with error 4 "Render", without memory.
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
                           const ZPMatrix* glyphPlacement, ZPFont* font, int walkArg);
// Draws one visual; *last becomes the last visual consumed (a clip-text run consumes several).
int ripDispatchVisual(RendStruct* rs, ZPVisual* v, ZPVisual** last, const RipCallbacks* callbacks,
                      const ZPMatrix* glyphPlacement, ZPFont* font, int walkArg);

// The pattern pre-pass over a page's list, and the refresh of an already prepared page.
int ripPrepareDisplayList(RendStruct* rs, ZPVisual* first, int bandFlag);
int ripPreparePatterns(RendStruct* rs, ZPVisual* first);

int ripDrawTextVisual(RendStruct* rs, ZPVisual* text, const RipCallbacks* callbacks, int patternFlag);

// Page-level extras drawn after the display list; the band ignores their results.
int ripDrawDifferences(RendStruct* rs, const RipCallbacks* callbacks);
int ripDrawAnnotations(RendStruct* rs, const RipCallbacks* callbacks);
int ripDrawFormFields(RendStruct* rs, const RipCallbacks* callbacks);

// 1 when that very dictionary (identity, not equality) is on the context's layer stack.
int zpParseContextHasLayer(ZPParseContext* ctx, ZPDict* ocDict);
