// The graphics state of a page being interpreted. Each page holds one current state and a stack of
// 256 saved states; saving copies the record whole. The operators that use it come with the
// content interpreter.
#pragma once
#include <cstdint>
#include "content/zpcolour.h"
#include "runtime/zpmatrix.h"

struct ZPArray;
struct ZPDict;
struct ZPFont;
struct ZPName;
struct ZPVisual;

enum { ZP_GSTATE_STACK_SIZE = 256, ZP_EXTGSTATE_STACK_SIZE = 256, ZP_GSTATE_FONT_NAME_SIZE = 100 };
constexpr uint32_t ZP_CM_CHAIN_UNKNOWN = 0xffffffffu;

struct ZPGState {
  ZPMatrix ctm;                    // user space to page space
  ZPPoint currentPoint;            // end of the last path operator, page space
  ZPVisual* clip;                  // clipping path (or text clip) governing the next visuals
  ZPDict* extGState;               // named by the last gs
  ZPDict* mergedExtGState;         // entries of every stacked ExtGState, inner overriding
  ZPDict* extGStateStack[ZP_EXTGSTATE_STACK_SIZE];  // outermost at 0
  int32_t extGStateTop;            // -1 when empty
  const ZPMatrix* maskCtm;         // CTM of the last gs with an SMask entry (display-list pool);
                                   // NULL when none ran
  int32_t writerBase;              // 1 in every state set up by initialisation
  ZPColour fillColour;
  ZPColour strokeColour;
  float lineWidth;                 // page units
  uint8_t flatness;
  uint8_t lineJoin;
  uint8_t lineCap;
  uint8_t widthSet;                // w has run in this state
  float miterLimit;                // 0 is stored as 10
  ZPName* renderingIntent;
  float dashPhase;
  ZPArray* dashArray;              // reals in page units; NULL for a solid line
  uint8_t emptyClipPending;
  uint8_t lineClip;
  float charSpacing;               // Tc
  float wordSpacing;               // Tw
  float horizontalScale;           // Tz, percent
  float leading;                   // stored negated
  float textRise;                  // Ts
  float fontSize;                  // Tf
  float effectiveFontSize;         // font size in page space
  ZPFont* font;
  char fontResourceName[ZP_GSTATE_FONT_NAME_SIZE];  // appearance-string mode only
  uint8_t textRenderMode;          // Tr
  uint32_t cmChain;                // the cm read last that made ctm (content/text/zptextplace.h):
                                   // 0 none since the content's start, ZP_CM_CHAIN_UNKNOWN lost
  uint8_t writerTextBytes[2];      // text writer's own bookkeeping
  ZPMatrix textMatrix;             // Tm
  ZPMatrix textLineMatrix;         // Tlm
  // Tlm's origin as Td and T* add it up: summed in floats, the lines of a long page drift from
  // where a reader puts them.
  double textLineOrigin[2];
  ZPMatrix textRenderingMatrix;
  // The stroke in user units, as a reader strokes it under the CTM at the paint operator (the page
  // units above are one number for every direction, which a matrix that is no similarity has not).
  float userLineWidth;             // the operand of the last w (userWidthSet)
  uint8_t userWidthSet;            // w ran and userLineWidth holds its operand
  float dashScale;                 // the factor d scaled the lengths of dashScaled by; 0 unknown
  const ZPArray* dashScaled;       // the array d scaled
};

struct DVKChain;
struct ZPDoc;
struct ZPObj;
struct ZPPage;
struct ZPParseContext;

// Sets the defaults (black DeviceGray fill and stroke, width 1, miter limit 10, horizontal scale 100,
// identity text matrices, no ExtGState); a given matrix that is not all zeros becomes the CTM.
void zpGStateInit(ZPGState* state, const ZPMatrix* matrix);
// A zero-filled stand-alone state (the editor's drawing defaults); free with free(). NULL with
// DVK_ERR_NO_MEMORY.
ZPGState* zpvGStateCreate();
// Defaults with an identity CTM, and no stroke colour (kind 0).
void zpvGStateReset(ZPGState* state);
void zpvGStateSetPaint(ZPGState* state, const ZPColour* fill, const ZPColour* stroke, float width);
void zpvGStateSetFillColour(ZPGState* state, const ZPColour* colour);
void zpvGStateSetStrokeColour(ZPGState* state, const ZPColour* colour);
void zpvGStateSetLineWidth(ZPGState* state, float width);
float zpvGStateGetLineWidth(const ZPGState* state);
void zpvGStateGetFillColour(const ZPGState* state, ZPColour* out);
void zpvGStateGetStrokeColour(const ZPGState* state, ZPColour* out);
void zpvGStateEnsureStrokeColour(ZPGState* state);

// A line width scaled past every number (an overflowing matrix) becomes one wider than any page, so
// that bounds grown by half of it stay finite; every finite width is kept as it is.
inline float zpGStateFiniteWidth(float width) { return width == width && width <= 1e30f ? width : 1e30f; }

// Saves a copy of the page's current state (256 at most: DVK_ERR_STACK_OVERFLOW "GState stack").
// NULL page: 0.
int zpGStatePush(ZPPage* page);
// Restores the innermost saved state and closes the groups opened at the depth left; a stray
// restore does nothing. 0 or the error of closing a group.
int zpGStateRestore(ZPPage* page);
// The handlers of q and Q: they act on the parse context's target page.
int zpGStateSave(ZPParseContext* context, ZPObj* op = nullptr);
int zpfGSave(ZPParseContext* context, ZPObj* op);
int zpfGRestore(ZPParseContext* context, ZPObj* op);
// Clears every clip pointer of the current and saved states that points into the pool.
void zpGStateForgetClips(ZPPage* page, DVKChain* pool);

// Gives a visual being made the rendering intent and ExtGState stack of the page's current state
// (arrays shared through the parse context while equal). 0, DVK_ERR_OUT_OF_RANGE "ExtGStack
// Overflow", or DVK_ERR_NO_MEMORY.
int zpGStateSetVisualExtGState(ZPPage* page, ZPVisual* visual);
// The same for a visual made from a form (Do); 0 or an error code.
int zpGStateRecordGroup(ZPPage* page, ZPVisual* visual);
void zpVisualCopyExtGState(const ZPVisual* from, ZPVisual* to);

// Blend-mode codes of visuals. Every standard mode has its own code, so that each is written back
// under the name it was read with; 9, 10 and 15 are the codes of ColorBurn, Difference and Exclusion.
enum : uint8_t {
  ZP_BLEND_NORMAL = 0,
  ZP_BLEND_MULTIPLY = 1,
  ZP_BLEND_DARKEN = 2,
  ZP_BLEND_SCREEN = 3,
  ZP_BLEND_LIGHTEN = 4,
  ZP_BLEND_OVERLAY = 5,
  ZP_BLEND_SOFT_LIGHT = 6,
  ZP_BLEND_HARD_LIGHT = 7,
  ZP_BLEND_COLOR_DODGE = 8,
  ZP_BLEND_COLOR_BURN = 9,
  ZP_BLEND_DIFFERENCE = 10,
  ZP_BLEND_COLOR = 11,
  ZP_BLEND_HUE = 12,
  ZP_BLEND_SATURATION = 13,
  ZP_BLEND_LUMINOSITY = 14,
  ZP_BLEND_EXCLUSION = 15,
  ZP_BLEND_MODE_COUNT = 16,
};
// The visual's code: the innermost BM of its ExtGState stack (set when the visual is made).
uint8_t zpVisualGetBlendMode(const ZPVisual* visual);
// The name a code is written as ("Normal" for codes outside the table).
const char* zpBlendModeName(int code);
// The code of a BM name; "Compatible" and unknown names give Normal (0). Names compare exactly.
uint8_t zpBlendModeFromName(const char* name);
// Constant alpha of a visual as a whole (cached): the innermost ca of what it fills, the innermost
// CA of what it strokes, the larger of the two when it does both; 0 when it paints nothing.
float zpVisualComputeAlpha(ZPVisual* visual);
// Fill (ca) and stroke (CA) opacity apart: each from the innermost ExtGState entry that gives it,
// 1 without one; an opacity given by editing stands for both.
void zpVisualGetAlphas(const ZPVisual* visual, float* fill, float* stroke);
// The same from the ExtGState stack alone, whatever editing gave.
void zpVisualGetStackAlphas(const ZPVisual* visual, float* fill, float* stroke);
// Fill and stroke opacity from the entries above depth baseTop only (-1: the whole stack), as a
// transparency group's content sees them; an opacity given by editing stands for both.
void zpVisualGetAlphasAbove(const ZPVisual* visual, int baseTop, float* fill, float* stroke);
// The one opacity of a visual as a whole from its fill and stroke opacity, by the rule of
// zpVisualComputeAlpha (uncached).
float zpVisualJoinAlphas(const ZPVisual* visual, float fill, float stroke);
// LW of the innermost ExtGState that sets one, for stroked visuals; 0 when none.
float zpVisualGetExtLineWidth(ZPVisual* visual);
void zpVisualListUpdateAlphas(ZPVisual* first);
void zpPageUpdateAlphas(ZPPage* page);
void zpVisualListUpdateExtLineWidths(ZPVisual* first);
void zpPageUpdateExtLineWidths(ZPPage* page);
// The paint a path no longer has: its fill or stroke is taken out of its paint type.
void zpVisualRemoveFill(ZPVisual* visual);
void zpVisualRemoveStroke(ZPVisual* visual);
// Gives each selectable visual of a list that is not a clip-only path the override flag and
// multiplies its cached alpha by factor, descending into groups other than Shade and Form; a list
// that is one Form group changes that group alone.
void zpVisualListSetAlpha(ZPVisual* first, float factor, int override);
// Removes CA and ca from every ExtGState dictionary of a visual (of each visual of the list that
// the walk above reaches).
void zpVisualRemoveAlphaKeys(ZPPage* page, ZPVisual* visual);
void zpVisualListRemoveAlphaKeys(ZPPage* page, ZPVisual* first);
// OPM of the innermost ExtGState that has one; 0 when none.
int zpVisualGetOverprintMode(const ZPVisual* visual);
// 1 when a visual of the list (groups descended) has overprint mode 1.
int zpVisualListUsesOverprintMode(ZPVisual* first);
// 1 when a visual of the list (groups descended) has alpha-is-shape (AIS true) or an alpha soft
// mask (SMask with S /Alpha) in its ExtGState stack.
int zpVisualListUsesAlphaIsShape(ZPVisual* first);

// The document's default ExtGState (AIS false, BM Normal, CA 1, OP false, OPM 0, SA true, SMask
// None, Type ExtGState, ca 1, op false), an indirect dictionary made on first use; NULL with the
// error when it cannot be made.
ZPDict* zpDocGetDefaultExtGState(ZPDoc* doc);
ZPDict* zpDocCreateDefaultExtGState(ZPDoc* doc);
// Gives a visual the one-entry stack of the default ExtGState. 0 or the error code.
int zpVisualSetDefaultExtGState(ZPPage* page, ZPVisual* visual);

// Rectangles and quads from and to PDF arrays (left, bottom, right, top).
int zpRectFromArrayObj(ZPRect* rect, const ZPObj* value);
int zpRectFromArray(ZPRect* rect, const ZPArray* array);
int zpRectToArray(const ZPRect* rect, ZPArray* array);
int zpQuadFromArray(ZPQuad* quad, const ZPArray* array);
int zpQuadToArray(const ZPQuad* quad, ZPArray* array);

// ---- Text matrices ------------------------------------------------------------------------------
// Trm = [Tfs·Tz/100 0 0 Tfs 0 Ts] × Tm × CTM.
void zpGStateUpdateTextMatrix(ZPGState* gs);
// The same, keeping Trm's translation (the current glyph origin).
void zpGStateUpdateTextMatrixKeepPos(ZPGState* gs);
// Tm = [1 0 0 1 tx ty] × Tlm, then Tlm = Tm (the caller recomputes Trm).
void zpGStateTextMove(ZPGState* gs, float tx, float ty);
// Tm: the text matrix and the line matrix become m.
void zpGStateSetTextLineMatrix(ZPGState* gs, const ZPMatrix* m);
// A cm met inside a text object: the current text position (held in page space by the text
// rendering matrix) is carried from the old current matrix to the one now in gs->ctm, as the
// glyphs that follow are drawn under it.
void zpGStateTextFollowMatrix(ZPGState* gs, const ZPMatrix* oldCtm);
// matrix = [1 0 0 1 tx ty] × matrix.
void zpMatrixPreTranslate(ZPMatrix* matrix, float tx, float ty);

// ---- The text state of an ExtGState ------------------------------------------------------------
// An ExtGState's Font entry ([font size]) selects the font and size as Tf does: the text operators'
// layer (content/text), above this one, loads the font and installs the hook at the engine's set-up
// (zpTextOpsInstallHooks). 0 without a Font entry or without the hook, else its answer.
typedef int (*ZPGStateFontFn)(ZPPage* page, ZPDict* extGState);
void zpGStateInstallFontHook(ZPGStateFontFn fn);
int zpGStateApplyExtGStateFont(ZPPage* page, ZPDict* extGState);
