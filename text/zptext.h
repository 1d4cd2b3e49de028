// Character visuals of a parsed page: the steps that complete them after interpretation, and the
// accessors through which the rest of the engine reads a text visual (content/zptextvisual.h).
#pragma once
#include <cstdint>
#include "content/zptextvisual.h"
#include "runtime/dvktypes.h"

struct DVKChain;
struct ZPColour;
struct ZPDict;
struct ZPFont;
struct ZPPage;
struct ZPTextGalley;
struct ZPVisual;

// Sets up each text visual's characters. Runs made by the text operators are complete when shown
// (codes, positions, quad); a Text group needs the layout engine. 0 or an error code.
int zpPageSetupTextVisuals(ZPPage* page);
// Joins runs of text visuals that continue one another on one baseline, as zpPageMergeTextRuns
// does, once the page's contents have been interpreted; a Text group needs the layout engine. 0 or
// an error code.
int zpPageJoinTextRuns(ZPPage* page);
// ---- Reading a text visual (NULL or another visual: 0, NULL or -1 as said) -----------------------
ZPFont* zpTextGetFont(const ZPVisual* text);
// The effective font size (page space), the rise, and the glyph matrix (all zero for NULL).
float zpTextGetFontSize(const ZPVisual* text);
float zpTextGetRise(const ZPVisual* text);
// Start point of the character's first laid-out glyph and end point of its last; the text
// position when none is laid out (the origin for NULL).
ZPPoint zpTextGetStartPoint(const ZPVisual* text);
ZPPoint zpTextGetEndPoint(const ZPVisual* text);
ZPMatrix zpTextGetMatrix(const ZPVisual* text);
// Direction of the baseline in degrees (-180 to 180), from the glyph matrix.
double zpTextGetAngle(const ZPVisual* text);
// Horizontal scale in percent: the matrix's scale along the baseline over its height across it,
// times 100 (100 for a matrix without height).
float zpTextGetHorizScale(const ZPVisual* text);
// Rescales the glyph matrix along the baseline so that zpTextGetHorizScale gives percent (which
// must be above 0), and stores the percent. The glyphs keep their places until the text is laid
// out again.
void zpTextSetHorizScale(ZPVisual* text, float percent);
int zpTextIsSkewed(const ZPVisual* text);
// Number of codes (break markers included).
int32_t zpTextGetCodeCount(const ZPVisual* text);
// A heap copy of the character array (free()); NULL for no text (DVK_ERR_INVALID_ARG) or
// DVK_ERR_NO_MEMORY.
ZPCharArray* zpTextDupCodes(const ZPVisual* text);
// The same without position-unset entries.
ZPCharArray* zpTextDupSetCodes(const ZPVisual* text);
// The codes as a zero-terminated 16-bit text (heap, free()); NULL with the error.
ichar* zpTextGetCodeStr(const ZPVisual* text);
// A copy of the visual with its own copy of the codes, in the page's pool; the visual itself when
// the copy cannot be made.
ZPVisual* zpTextDupWithCodes(ZPVisual* text, ZPPage* page);
// zpTextGetUnicode (fonts/zptextunicode.h) as a zero-terminated 16-bit text (heap, free()); NULL with the error.
ichar* zpTextGetUnicodeStr(const ZPVisual* text);
// The Unicode value of the first character: the code itself without a font or when the codes hold
// Unicode, else the first unit of what the font maps the code to (0 when nothing).
ichar zpTextGetUnichar(const ZPVisual* text);
// Adding the first character to its font's list of noted characters needs that list, which fonts do
// not keep yet: DVK_ERR_NOT_IN_VERSION for a character with a font, else 0.
int zpTextNoteChar(const ZPVisual* text);
// Whether the character's font's name holds "chartwell" (any case).
int zpTextUsesChartwellFont(const ZPVisual* v);

// ---- Paint ----------------------------------------------------------------------------------------
// Sets the mode of every text visual from the given one on through its following siblings; a group
// is entered at its first child (a Text group inside it at the Text group's first child). Text
// outside the control-character font is also given a black DeviceGray fill.
void zpTextGroupSetRenderMode(ZPVisual* group, int mode);
// The colour the character shows: the stroke colour for the modes that stroke without filling (1, 5
// and any mode with bit 3), else the fill colour. NULL for NULL.
const ZPColour* zpTextGetColour(const ZPVisual* text);
// Copies the given colours (NULL: left alone) into the character.
void zpTextSetColours(ZPVisual* text, const ZPColour* fill, const ZPColour* stroke);
// 1 when two characters differ in a colour they paint with.
int zpTextColoursDiffer(const ZPVisual* a, const ZPVisual* b);
// Indexes of the fill and stroke colour in the document's colour catalogue (zpDocColourIndex: -1
// for a colour the character does not paint with): -2 each while the document has none. 0.
int zpTextGetColourIndexes(const ZPVisual* text, int32_t* fill, int32_t* stroke);
// 1 when the character fills or strokes with a Pattern or Shade colour.
int zpTextHasPatternColour(const ZPVisual* text);
// The colour the characters of a form field are shown in: the field's Colour (RGB), else the
// distinct colour of its ID; 1. Without a field (or without the field's dictionary): the distinct
// colour of index 0 and 0.
int zpTextGetFieldColour(const ZPVisual* text, ZPColour* out);

// ---- Marks and flags ------------------------------------------------------------------------------
// Whether every code draws nothing in its font (no codes count as blank).
int zpTextIsBlank(const ZPVisual* text);
// Whether the codes are Unicode values instead of codes of the font (never for the control-character
// font); the setter returns the old flag word.
int zpTextIsUnicode(const ZPVisual* text);
uint16_t zpTextSetIsUnicode(ZPVisual* text, int on);
// Whether the font can say what its codes stand for: the control-character font, a ToUnicode map or
// a CID collection's UCS-2 map.
int zpTextHasCharMap(const ZPVisual* text);
// A tab: a tab code (9) of the control-character font, or a TabLeader entry in the attributes.
int zpTextIsTabChar(const ZPVisual* text);
// A tab character, or a character that fills a tab's advance (Tab mark with a width above 0).
int zpTextIsTab(const ZPVisual* text);
// Part of a tab leader: the Tab mark with a width above 0, else the TabTrailers mark.
int zpTextIsLeaderRun(const ZPVisual* text);
// The paragraph mark (10), and the paragraph mark or line break (13), of the control-character font.
int zpTextIsParaMark(const ZPVisual* text);
int zpTextIsBreakChar(const ZPVisual* text);
// The character's style gives a non-zero SoftHyphen.
int zpTextIsSoftHyphen(const ZPVisual* text);
// Clipped away: outside its galley box, written as invisible text. Setting or clearing returns 1
// when the flag changed; clearing also turns render mode 3 into 0, and a given page counts as
// edited.
int zpTextSetClipped(ZPPage* page, ZPVisual* text, int on);
// Clears the flag of every character of the galley.
void zpGalleyClearClipped(ZPTextGalley* galley);
// The fields of the same names.
void zpTextSetFakeBold(ZPVisual* text, int value);
int zpTextGetClipGroup(const ZPVisual* text);
// The mark that keeps a character from continuing a line, and its positive text-order value (0
// for none). Character records keep neither yet, and nothing sets them: every character can
// continue a line and none carries an order, so both give 0.
int zpTextNoJoin(const ZPVisual* text);
int32_t zpTextGetOrder(const ZPVisual* text);
int zpTextGetBreakCount(const ZPVisual* text);
uint16_t zpTextGetFlags(const ZPVisual* text);
int zpTextIsExportMarked(const ZPVisual* text);
void zpTextMarkExport(ZPVisual* text);
// The marked-content id and property dictionary, given only while the document's saved editor
// structure is valid (the document is the font's); the Has and Clear forms do not ask.
int zpTextHasMCID(const ZPVisual* text);
int32_t zpTextGetMCID(const ZPVisual* text);
ZPDict* zpTextGetMarkedDict(const ZPVisual* text);
int zpTextHasMarkedDict(const ZPVisual* text);
void zpTextClearMarkedDict(ZPVisual* text);
void zpTextClearMCID(ZPVisual* text);
// The position-unset marker of a character entry (start 99, 98; end 97, 96): an entry never laid
// out (a break marker).
int zpTextPosIsUnset(const ZPChar* c);
void zpTextPosSetUnset(ZPChar* c);

// ---- Gaps between characters (laid-out entries only) ---------------------------------------------
// Distance from the end point of from's last character to the start point of to's first; 0 when
// either has none.
float zpTextGapTo(const ZPVisual* from, const ZPVisual* to);
// The most frequent gap between consecutive characters of the runs (across runs too): each gap
// counts the gaps from it on that lie within 0.3 of it; the earliest with the highest count wins,
// 0 when no gap has a neighbour.
float zpTextCommonGap(ZPVisual* const* runs, int32_t count);
// Two reals within 0.1 of each other.
int zpRealNear(double a, double b);

// Layout spaces and decorations are made by the layout engine: a run of the content stream has
// none (0). A layout space is a gap marker of a laid-out line (a blank marker in the control font).
int zpTextIsLayoutSpace(const ZPVisual* text);
int zpTextIsFakeBold(const ZPVisual* text);
int zpTextIsUnderlined(const ZPVisual* text);
int zpTextIsStruck(const ZPVisual* text);

// ---- Characters -----------------------------------------------------------------------------------
// One new visual per laid-out code of the run, from the pool (the heap without one), each keeping
// its glyph's position; the first carries the run's flags and break count. A dvkMalloc array
// (free()); *count visuals. NULL with the error.
ZPVisual** zpTextExplode(DVKChain* pool, ZPVisual* text, int32_t* count);
// Splits a text visual into one visual per character in its place (appended to buffer when given)
// and returns their number; -1 on failure.
int32_t zpPageSplitTextVisual(ZPPage* page, ZPVisual* v, struct DVKBuffer* buffer);

// ---- Splitting and merging runs (text/zptext_runs.cpp) ----------------------------------------------
// None of these moves a glyph: every character keeps its start and end point, and a visual cut off
// a run starts its matrix and the left side of its quad where its first glyph starts.
struct ZPQuad;
struct ZPRect;

// Cuts the run before character index (1 <= index <= count - 1; any other index changes nothing
// and is no error). The rest becomes a new visual of the page's pool linked right after the run
// (a split mark at index is dropped); the run's quad loses the advance of what it gave away. The
// page counts as edited. 0 or the allocator's error.
int zpTextSplit(ZPPage* page, ZPVisual* text, int64_t index);
// Cuts the run at its first split mark (0xFFFC); a mark that is the first or last character stays,
// as 0xE002. The page form does so for every mark of every text visual of the page.
int zpTextSplitAtMark(ZPPage* page, ZPVisual* text);
int zpPageSplitTextAtMarks(ZPPage* page);
// Cuts the leading white space off a run (nothing when it has none or is nothing else); the page
// form does so for every text visual of the page.
int zpTextSplitLeadingSpaces(ZPPage* page, ZPVisual* text);
int zpPageSplitLeadingSpaces(ZPPage* page);
// Cuts the run before every inner character whose Unicode value is 32 or less: each visual after the
// first begins with its space.
int zpTextSplitAtBlanks(ZPPage* page, ZPVisual* text);
// Removes character index of the run: from the front or the back by shortening it, from inside by
// splitting it there. A caller's cursor (visual and index, either may be NULL) that pointed behind
// the removed character follows it into the new visual. An index outside the run changes nothing;
// otherwise the run's shaped glyphs (zpTextFreeCluster) are freed with the character.
int zpTextDeleteCharAt(ZPPage* page, ZPVisual* text, int64_t index, ZPVisual** cursor, int64_t* cursorIndex);
// Whether next continues prev on the page rotated by rotation quarter turns; gap receives the space
// between them along the baseline.
int zpTextIsAdjacent(const ZPVisual* prev, const ZPVisual* next, int rotation, float* gap);
// Page units under which two baselines count as one.
constexpr double ZP_TEXT_BASELINE_NOISE = 0.005;
// 1 when next lies on text's baseline (angles within 0.025 degrees, offset within ZP_TEXT_BASELINE_NOISE).
int zpTextBaselineCompatible(ZPVisual* text, ZPVisual* next);
// Whether next can join prev's run without changing how either shows: the same state and paint, the
// same baseline, adjacent with a gap below a 17.5th of the size (0.8 of that above size 40), and
// neither a single character.
int zpTextCanMerge(const ZPVisual* prev, const ZPVisual* next, int rotation);
// Merges neighbouring runs of a parsed page: each run that can join the one before it in the same
// list leaves the page and is joined into it (zpTextJoinPieces). 0 or the first error.
int zpPageMergeTextRuns(ZPPage* page);
// Turns a chain of pieces into one run: the codes of all pieces in order, the quad covering them;
// each piece's start is set to where its characters begin in the run. 0 or the allocator's error.
int zpTextJoinPieces(ZPPage* page, ZPVisual* text);
// Divides a run into pieces at the borders of rect (page space) for page layout analysis: a piece
// begins at the first character whose centre lies inside rect, another after rect's right edge. The
// head keeps all its codes, its quad and box; the chain describes the pieces.
int zpTextSplitAtRect(ZPPage* page, ZPVisual* text, const ZPRect* rect);
// The pieces of a run: their number (1 without a chain, 0 for no text), the n-th (NULL beyond the
// last), its quad (for piece 0 of a chain the first-piece quad), and the starts of up to max (at
// most 300) pieces written to starts; the result is the number written.
int32_t zpTextCountPieces(const ZPVisual* text);
ZPVisual* zpTextGetPiece(ZPVisual* text, int32_t n);
const ZPQuad* zpTextGetPieceQuad(const ZPVisual* text, int32_t n);
int32_t zpTextGetPieceStarts(const ZPVisual* text, uint32_t* starts, int32_t max);
// The quad of the n-th character of a run, from exploding it into a scratch pool; an all-zero quad
// for an index outside the run or an entry never laid out. 0 or the allocator's error.
int zpTextGetCharQuad(ZPQuad* out, ZPVisual* text, int64_t n);
