// Transparency groups and soft masks. A visual that cannot be painted straight into the band (a
// stroked path with constant opacity, a form drawn as a transparency group with opacity, a blend
// mode, isolation or knockout, anything under a soft mask) is painted into a group bitmap that
// keeps its own colour and alpha, then composited onto what lies below it (the band, or the
// bitmap of an enclosing group) with the group's opacity, blend mode and mask.
#pragma once
#include <cstdint>

struct RendLayout;
struct RendStruct;
struct RipCallbacks;
struct ZPFont;
struct ZPObj;
struct ZPVisual;

// How a visual is grouped.
struct RipGroupParams {
  float opacity;      // applied to the group as a whole
  float contentOpacity = 1.0f;  // of a visual painted alone into the group
  uint8_t blendMode;  // of the group onto its backdrop
  uint8_t isolated;   // children are composited onto a transparent backdrop
  uint8_t knockout;   // each child is composited onto the group's initial backdrop
  ZPObj* softMask;    // an ExtGState SMask dictionary or an image's SMask stream; null: none
};

// The ExtGState depth below which the entries belong to the enclosing transparency group's caller
// (-1 outside groups): a child's opacity, blend mode and soft mask come from the entries above it.
int ripGroupBaseTop(const RendStruct* rs);
// How many groups are being painted (0 outside groups).
int ripGroupDepth(const RendStruct* rs);
// The visual being painted as the content of its own group (drawn plainly by the dispatch).
const ZPVisual* ripGroupContentVisual(const RendStruct* rs);
// The opacity, blend mode and soft mask that the entries of v's ExtGState stack above baseTop give
// (an editor's own opacity wins); 1, Normal and null when none does.
float ripGroupRelativeAlpha(ZPVisual* v, int baseTop, uint8_t* blendMode);
ZPObj* ripGroupRelativeSoftMask(ZPVisual* v, int baseTop);
// The fill and the stroke of a visual that does both are drawn at these shares of its one opacity
// (the larger opacity of the two, which the walk sets), so that each gets its own ca or CA.
void ripOpacityShares(const RendStruct* rs, const ZPVisual* v, float* fillShare, float* strokeShare);
// The Group /S /Transparency entry of a form group: its isolation and knockout flags. False when
// the form's stream has no transparency group.
bool ripFormGroupFlags(ZPVisual* form, bool* isolated, bool* knockout);

// Paints v through a group: a form group's children (walked with the run's callbacks), or v alone
// (drawn plainly by the dispatch, opaque) for any other visual. An empty area draws nothing (0);
// a group nested deeper than the bound, or a bitmap that cannot be allocated, gives the error.
int ripDrawGrouped(RendStruct* rs, ZPVisual* v, const RipCallbacks* callbacks, void* placement, ZPFont* font,
                   int walkArg, const RipGroupParams* params);

// Walks a page's display list (walkArg 0) as the page group: an isolated group composited onto the
// paper, so that a blend mode blends with what the page painted and leaves the paper as if it were
// not there (black drawn with Difference on blank paper stays black). Devices without a colour
// layout, and a band the group bitmap does not fit into, are painted directly. The walk's result.
int ripDrawPageGroup(RendStruct* rs, ZPVisual* first, const RipCallbacks* callbacks);
// The page group's alpha of the band pixel at p while the page group is painted, else null. The
// band's writers paint such a pixel with ripPaintPagePixel.
uint8_t* ripPageAlphaOf(const RendStruct* rs, const uint8_t* p);
// Paints source s (0..255, the layout's channel order) at the context's opacity and blend mode onto
// band pixel p of the page group, whose alpha is *alpha: Normal as on the band; a blend mode with
// the page's own colour under the paper, which stays out of it.
void ripPaintPagePixel(const RendStruct* rs, const RendLayout* layout, uint8_t* p, uint8_t* alpha, const float* s);

// Compositing arithmetic of one channel pair, on 0..1 values, exposed for the tests: a source of
// colour s and alpha as over a backdrop of colour b and alpha ab with a blend code gives the
// colour and alpha of the result (the PDF compositing formula, non-separable codes act on the
// channel as the separable formula of the same code would).
void ripCompositeOver(const float* s, float as, const float* b, float ab, int channels, int code, float* out,
                      float* alphaOut);
