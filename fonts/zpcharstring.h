// The charstring interpreter: runs a glyph's Type 1 or Type 2 (CFF) charstring, with its
// subroutines, into a ZPFontPath (advance, side bearing, relative path segments, stem edges and the
// vertical extent) and makes the glyph's path visual. Flex is drawn as a straight line, accents
// are composed by the caller, and hints drive no grid fitting.
//
// A font program is untrusted: operators never read below the stack's bottom (a missing operand
// reads 0), numbers past a full stack are dropped, subroutine calls nest at most 10 deep and one
// glyph's run is bounded in work; a run cut short by a bound records DVK_ERR_LIMIT_CHECK and keeps
// what it drew.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPFontPath;
struct ZPPathSeg;
struct ZPRawFont;
struct ZPString;
struct ZPVisual;

enum {
  ZPCS_STACK_SIZE = 201,      // operand stack entries
  ZPCS_MAX_EDGES = 100,       // stem edges kept per direction
  ZPCS_MAX_DEPTH = 10,        // nested subroutine calls
  ZPCS_WORK_LIMIT = 1 << 22,  // bytes interpreted (subroutine bytes included) per glyph
};

// Charstring kinds: the raw font's program kind.
enum : uint8_t { ZPCS_KIND_TYPE1 = 2, ZPCS_KIND_CFF = 3, ZPCS_KIND_CFF_CID = 8 };

// Operator codes; an escape operator (12 n) arrives as 120 + n.
enum : int {
  ZPCS_HSTEM = 1, ZPCS_VSTEM = 3, ZPCS_VMOVETO = 4, ZPCS_RLINETO = 5, ZPCS_HLINETO = 6,
  ZPCS_VLINETO = 7, ZPCS_RRCURVETO = 8, ZPCS_CLOSEPATH = 9, ZPCS_CALLSUBR = 10, ZPCS_RETURN = 11,
  ZPCS_ESCAPE = 12, ZPCS_HSBW = 13, ZPCS_ENDCHAR = 14, ZPCS_BLEND = 16, ZPCS_HSTEMHM = 18,
  ZPCS_HINTMASK = 19, ZPCS_CNTRMASK = 20, ZPCS_RMOVETO = 21, ZPCS_HMOVETO = 22, ZPCS_VSTEMHM = 23,
  ZPCS_RCURVELINE = 24, ZPCS_RLINECURVE = 25, ZPCS_VVCURVETO = 26, ZPCS_HHCURVETO = 27,
  ZPCS_SHORTINT = 28, ZPCS_CALLGSUBR = 29, ZPCS_VHCURVETO = 30, ZPCS_HVCURVETO = 31,
  ZPCS_DOTSECTION = 120, ZPCS_VSTEM3 = 121, ZPCS_HSTEM3 = 122, ZPCS_AND = 123, ZPCS_OR = 124,
  ZPCS_NOT = 125, ZPCS_SEAC = 126, ZPCS_SBW = 127, ZPCS_STORE = 128, ZPCS_ABS = 129, ZPCS_ADD = 130,
  ZPCS_SUB = 131, ZPCS_DIV = 132, ZPCS_LOAD = 133, ZPCS_NEG = 134, ZPCS_EQ = 135,
  ZPCS_CALLOTHERSUBR = 136, ZPCS_POP = 137, ZPCS_DROP = 138, ZPCS_PUT = 140, ZPCS_GET = 141,
  ZPCS_IFELSE = 142, ZPCS_RANDOM = 143, ZPCS_MUL = 144, ZPCS_SQRT = 146, ZPCS_DUP = 147,
  ZPCS_EXCH = 148, ZPCS_INDEX = 149, ZPCS_ROLL = 150, ZPCS_SETCURRENTPOINT = 153,
  ZPCS_HFLEX = 154, ZPCS_FLEX = 155, ZPCS_HFLEX1 = 156, ZPCS_FLEX1 = 157,
};

// Vertical extent of a run: every drawn displacement, truncated, moves current; only y is used.
// Start it as 0, 1200, 0, 0, 1200, 0 (zpCharStringExtentInit).
struct ZPCharStringExtent {
  int32_t maxX, minX, currentX;
  int32_t maxY, minY, currentY;
};

// Stem edges as the interpreter stores them: vertical edges as (x, 0), horizontal as (0, y).
// Type 1 keeps each stem as (position, width); Type 2 keeps the delta-coded operands.
struct ZPCharStringHints {
  ZPPoint vEdges[ZPCS_MAX_EDGES];
  int32_t vCount;
  ZPPoint hEdges[ZPCS_MAX_EDGES];
  int32_t hCount;
};

// Reads local subroutine `number` (bias applied) of a CFF program whose Subrs entry is still
// empty; the CFF reader supplies it. NULL when it cannot.
typedef ZPString* (*ZPCharStringSubrLoader)(ZPDoc* doc, ZPRawFont* rawFont, int32_t number);

// One run (a glyph with its subroutine calls).
struct ZPCharStringState {
  ZPDoc* doc;
  ZPVisual* textVisual;          // the text visual drawn (paint of the path visual); may be NULL
  ZPRawFont* rawFont;
  ZPFontPath* outline;
  ZPCharStringExtent* extent;
  ZPCharStringHints* hints;
  uint8_t kind;                  // ZPCS_KIND_*
  int32_t flexCount;
  float stack[ZPCS_STACK_SIZE];
  int32_t count;
  int32_t stemCount;
  float currentX, currentY;      // Type 1 only
  // What the run reads of the raw font, set by the caller for this glyph (a CID glyph's font DICT
  // switches the Private dictionary): Subrs, Bias, lenIV, defaultWidthX and nominalWidthX of the
  // Private dictionary; GSubrs and Bias of the program dictionary.
  ZPDict* privateDict;
  ZPDict* programDict;
  ZPCharStringSubrLoader loadSubr;  // NULL: an empty Subrs entry calls nothing
  // Bookkeeping of the bounds.
  int32_t depth;                 // subroutine calls in progress
  int64_t work;                  // bytes interpreted so far
  uint8_t widthTaken;            // a Type 2 width was settled in this glyph
  uint8_t ended;                 // endchar ran, or a bound stopped the run
  uint8_t limitHit;              // a bound stopped the run (DVK_ERR_LIMIT_CHECK recorded)
  // A Type 1 seac: asb adx ady bchar achar, kept for the accent composition of the caller.
  uint8_t seacSeen;
  float seac[5];
};

// Clears a state for a new glyph: extent started, hints emptied, stack and counters zero, first
// run. The caller fills doc, textVisual, rawFont, outline, kind, privateDict, programDict, loadSubr.
void zpCharStringStateInit(ZPCharStringState* state, ZPCharStringExtent* extent, ZPCharStringHints* hints);
void zpCharStringExtentInit(ZPCharStringExtent* extent);

// Runs one charstring (or subroutine). widthPending is 1 for a glyph's own charstring (a Type 2
// width may still be taken, also inside its subroutines); firstMove points at the flag that makes
// the first Type 1 move start from the side bearing. The outline's path (NULL when the glyph drew
// nothing or did not reach endchar).
ZPVisual* zpCharStringRun(ZPCharStringState* state, const uint8_t* bytes, size_t length, int widthPending,
                          int* firstMove);

// One Type 1 operator. 1 when the glyph ended (endchar), else 0.
int zpCharStringType1Op(ZPCharStringState* state, int op, int* firstMove);
// One Type 2 operator; *position is the next byte of the charstring (hintmask and cntrmask skip
// their mask bytes, never past end). stemCount is the state's or the caller's stem counter.
// 1 when the glyph ended (endchar), else 0.
int zpCharStringType2Op(ZPCharStringState* state, int op, int32_t* stemCount, const uint8_t** position,
                        const uint8_t* end, int widthPending);

// Pushes value; a full stack drops it. The new count.
int32_t zpCharStringPush(float* stack, float value, int32_t* count);

// Subroutine calls; each removes its number from the top of the stack.
void zpCharStringCallSubr(ZPCharStringState* state, int widthPending);
void zpCharStringCallGSubr(ZPCharStringState* state, int widthPending);
void zpCharStringType1CallSubr(ZPCharStringState* state, int* firstMove);

// A segment of kind (9 move, 8 line, 4 curve, 7 close) with count values from the outline's pool,
// linked at the tail; NULL with the allocator's error. Values are displacements from the last
// drawn point: a close segment draws back to its subpath's start but leaves that point where it
// was, as Type 1 closepath does, so a move after it is relative to the last point drawn.
ZPPathSeg* zpGlyphOutlineAddElement(ZPFontPath* outline, uint8_t kind, const float* values, uint32_t count);
// The glyph's path visual from the outline's pool: its segments, the paint of the text visual's
// render mode (fill without a text visual), line width 1, the text visual's colours, line settings
// and matrix. Becomes the outline's path. NULL when the outline has no segments (or
// DVK_ERR_NO_MEMORY).
ZPVisual* zpGlyphOutlineMakePath(ZPVisual* textVisual, ZPFontPath* outline);
