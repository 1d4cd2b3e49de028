// Character visuals of a parsed page: the steps that complete them after interpretation, and the
// accessors through which the rest of the engine reads a text visual (edit/zptext.h).
#pragma once
#include <cstdint>
#include "edit/zptext.h"

struct DVKChain;
struct ZPColour;
struct ZPFont;
struct ZPPage;
struct ZPVisual;

// Sets up each text visual's characters. Runs made by the text operators are complete when shown
// (codes, positions, quad); a Text group needs the layout engine. 0 or an error code.
int zpPageSetupTextVisuals(ZPPage* page);
// Joins runs of text visuals that continue one another on one baseline. Runs are joined as they
// are shown (the strings of one TJ); a Text group needs the layout engine. 0 or an error code.
int zpPageJoinTextRuns(ZPPage* page);

// ---- Reading a text visual (NULL or another visual: 0, NULL or -1 as said) -----------------------
ZPFont* zpTextGetFont(const ZPVisual* text);
// The first code; -1 when the visual has none.
int32_t zpTextGetCode(const ZPVisual* text);
// Number of codes (break markers included).
int32_t zpTextGetCodeCount(const ZPVisual* text);
// A heap copy of the character array (free()); NULL for no text (DVK_ERR_INVALID_ARG) or
// DVK_ERR_NO_MEMORY.
ZPCharArray* zpTextDupCodes(const ZPVisual* text);
// The characters as Unicode values through the font (codes below 32 read as space; the blank
// marker as U+0020; break markers left out): a new heap array (free()); each entry keeps its code
// and positions and holds its value in ZPChar::unicode (a code that maps to several values gives
// several entries). NULL with the error.
ZPCharArray* zpTextGetUnicode(const ZPVisual* text);
// The same for a code array given with the visual's font.
ZPCharArray* zpTextCodesToUnicode(const ZPVisual* text, const ZPCharArray* codes);

// ---- Paint ----------------------------------------------------------------------------------------
// The render mode byte (low four bits: PDF mode 0 to 7).
int zpTextGetRenderMode(const ZPVisual* text);
// Sets the PDF mode (low four bits), keeping bit 4.
void zpTextSetRenderMode(ZPVisual* text, int mode);
// Whether the mode fills (0, 2, 4, 6) or strokes (1, 2, 5, 6).
int zpTextModeFills(int mode);
int zpTextModeStrokes(int mode);
void zpTextGetColours(const ZPVisual* text, ZPColour* fill, ZPColour* stroke);
float zpTextGetStrokeWidth(const ZPVisual* text);

// ---- Marks and flags ------------------------------------------------------------------------------
// Whether the first code is the blank marker 0xE001.
int zpTextIsBlankMarker(const ZPVisual* text);
// Whether the codes are Unicode values instead of codes of the font; the setter returns the old
// flag word.
int zpTextIsUnicode(const ZPVisual* text);
uint16_t zpTextSetIsUnicode(ZPVisual* text, int on);
// A tab: a tab code (9) of the control-character font, or a TabLeader entry in the attributes.
int zpTextIsTabChar(const ZPVisual* text);
// Whether the character belongs to a text field: fields are built by the layout engine, so a run
// of the content stream belongs to none.
int zpTextHasField(const ZPVisual* text);
// The position-unset marker of a character entry (start 99, 98; end 97, 96): an entry never laid
// out (a break marker).
int zpTextMatrixIsUnset(const ZPChar* c);
void zpTextMatrixSetUnset(ZPChar* c);
// A copy of the codes without position-unset entries (heap, free()); NULL with the error.
ZPCharArray* zpCharArrayFromCodes(const ZPCharArray* codes);

// ---- Shaping (no cluster exists until complex-script shaping runs: every run is unshaped) ---------
int zpTextIsShaped(const ZPVisual* text);
void* zpTextGetClusterHead(const ZPVisual* text);
int32_t zpClusterGetCode(const void* head);              // -1 without a head
void* zpTextGetClusterGlyphs(const ZPVisual* text, int* complete);
void* zpTextGetClusterGlyph(const ZPVisual* text, int32_t index);
ZPPoint zpClusterGlyphGetOffsets(const void* glyph);     // (0, 0) without a glyph
ZPPoint zpClusterGlyphGetAdvances(const void* glyph);
ZPPoint zpClusterGlyphSumAdvances(const void* first);
float zpTextGetClusterRise(const ZPVisual* text);
// Layout spaces, synthetic bold and decorations are made by the layout engine: a run of the
// content stream has none (0); for a run with a layout line they answer 0 with
// DVK_ERR_NOT_IN_VERSION ("not available in this version") recorded until the engine exists. The
// cluster rise likewise.
int zpTextIsLayoutSpace(const ZPVisual* text);
int zpTextIsFakeBold(const ZPVisual* text);
int zpTextIsUnderlined(const ZPVisual* text);
int zpTextIsStruck(const ZPVisual* text);

// ---- Characters -----------------------------------------------------------------------------------
// One new visual per laid-out code of the run, from the pool (the heap without one), each keeping
// its glyph's position; the first carries the run's flags and break count. A dvkMalloc array
// (free()); *count visuals. NULL with the error.
ZPVisual** zpTextExplode(DVKChain* pool, ZPVisual* text, int32_t* count);
