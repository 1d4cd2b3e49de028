// Text visuals written back as content operators: runs of characters that can share one TJ are
// joined, BT/ET blocks opened and closed, only the changed text state written, and each run shown
// by one TJ array whose numbers put every glyph back where it was.
#pragma once
#include <cstdint>
#include <cstdio>
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPArray;
struct ZPChar;
struct ZPCharArray;
struct ZPDict;
struct ZPFont;
struct ZPGState;
struct ZPName;
struct ZPPage;
struct ZPParseContext;
struct ZPString;
struct ZPVisual;

// Writes first and the text visuals after it that share its run number; *outContinue receives the
// visual after which the list writer goes on (the last one written). state is the writer's state
// (the page's current graphics state), resourceOwner the dictionary whose Resources name the
// ExtGStates first (NULL: the page's). 0 or the first error; nothing written is undone.
int zpTextWrite(ZPPage* page, ZPVisual* first, FILE* file, ZPGState* state, ZPDict* resourceOwner,
                ZPVisual** outContinue);

// Joins to text the following characters that one TJ can show with it, up to a few thousand codes. *outCodes receives a new
// heap array (free()) of the codes of text and of every joined character, each with its glyph's
// start and end point. Returns the first visual not joined (NULL at the end of the list); on
// failure NULL with *outCodes NULL and the error recorded.
ZPVisual* zpTextCheckForCombinationAndCombine(ZPPage* page, ZPVisual* text, ZPCharArray** outCodes);
// codes followed by next's codes: codes grown in place, so the result may have moved (the old
// pointer is then gone). NULL with DVK_ERR_NO_MEMORY (codes is then kept).
ZPCharArray* zpTextAppendCodes(ZPVisual* next, ZPCharArray* codes);
// The variant for shaped text: a shaped character appends its cluster's glyphs (zpTextClusterGlyphCodes),
// any other its codes.
ZPCharArray* zpTextAppendClusterGlyphs(ZPVisual* next, ZPCharArray* codes);
// The glyph string a shaped character is written by (heap; free()): its cluster's glyphs, each under
// a code of the font that shows it and reads back as the character's text (new codes are added to
// the font's maps for the next save), each ending where the code's width takes a reader. NULL when
// the character is not shaped or a glyph has no code (its own codes then stand in).
ZPCharArray* zpTextClusterGlyphCodes(ZPVisual* text);

// The gap adjustment (thousandths of text space) shared by most neighbouring glyphs of the run, in
// *outAdjust. 0 when one was found, 31 otherwise (no error recorded).
int computeCommonTc(ZPVisual* text, const ZPCharArray* run, const ZPMatrix* inverse, float* outAdjust);
// Writes "\n[...] TJ" for the run: strings of the glyphs that follow each other as the font
// spaces them, and between them the numbers that restore the actual gaps. 0 or the error.
int zpTextWriteTJ(ZPPage* page, ZPVisual* text, const ZPCharArray* run, FILE* file, const ZPMatrix* inverse);
// The codes of count glyph records as a string of the font's code length (one or two bytes per
// code; two-byte strings are marked hexadecimal). From the pool (the heap without one); NULL with
// the error.
ZPString* zpCharStringToZPString(ZPFont* font, const ZPChar* glyphs, int64_t count, DVKChain* pool);
// Appends a real to a TJ array; in PDF/A mode a value beyond +-32767 is first split into elements of
// exactly +-32767. 0 or the error.
int zpTJArrayAppendNumber(ZPArray* array, double value);

// Fill colour (unless the mode does not fill), and for modes 1, 2, 5 and 6 the stroke colour and
// the changed line join, cap and width. 0 or the error.
int zpTextWriteColours(ZPPage* page, ZPVisual* text, FILE* file, ZPGState* state);
// Opens a Span with the run's Unicode text as ActualText. 1 when written, 0 when not, -1 on a write
// error (recorded).
int zpTextWriteActualText(FILE* file, ZPVisual* text, const ZPCharArray* run);
// The DravikFontSize mark when the override differs from the font size. 0 or the error.
int zpTextWriteFontSizeMark(FILE* file, ZPParseContext* context, ZPVisual* text);
// The DvkTDD decoration mark (with Add Pallex Info only). 0 or the error.
int zpTextWriteDecorationMark(FILE* file, void* decoration);
// "\nET\n"; a character of a locked group also closes its lock mark and makes the writer write
// the render mode again. 0 or the error.
int zpTextWriteET(ZPVisual* text, FILE* file, ZPGState* state);
// The name of the font's dictionary in the page's Font resources (found, or added by reference
// under a new name). NULL with the error.
ZPName* zpTextFontResourceName(ZPPage* page, ZPFont* font);
// 1 when the character, outside output mode, shows a no-break space as a space.
int zpTextIsNbspAsSpace(ZPPage* page, ZPVisual* text);
