// Type 3 fonts: the raw program record of a font whose glyphs are content-stream procedures of its
// CharProcs dictionary, the glyph-procedure test of a text visual, and the run of one glyph
// procedure through the page's content interpreter into visuals of their own.
#pragma once
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPGState;
struct ZPObj;
struct ZPPage;
struct ZPRawFont;
struct ZPVisual;

// Levels of Type 3 text inside glyph procedures that a drawer follows.
constexpr int ZPTYPE3_MAX_NESTING = 8;
// zpType3CharHasPath's answer for a character whose glyph name has no procedure.
constexpr int ZPTYPE3_NO_GLYPH = 73;

// The raw program of a Type 3 font (kind 4, filled, uniqueID -1, tag "type3 rawFont"): its program
// dictionary holds FontName (the font dictionary's Name, else "Type3Font_N" counted over the
// process) and the font dictionary's FontMatrix; charProcs is kept as the record's CharProcs.
// NULL for missing arguments, a font without FontMatrix or a failed store (a trace says which).
ZPRawFont* zpType3RawFontCreate(ZPDoc* doc, ZPFont* font, ZPDict* charProcs);
// The CharProcs dictionary of a Type 3 raw program; NULL for NULL.
ZPDict* zpType3GetCharProcs(ZPRawFont* rawFont);
// 0 when the first character of the text visual has a glyph procedure (and for codes of 256 and
// more), 73 when it has none, 15 for a missing argument or a code without glyph name.
int zpType3CharHasPath(ZPFont* font, ZPVisual* textVisual, ZPRawFont* rawFont);
// The visuals of one glyph procedure (a stream value of CharProcs), drawn for page with matrix,
// allocated from pool; context (may be NULL) is the graphics state the procedure starts from. The
// procedure's resource names resolve in the font's Resources. Text the procedure shows stays a text
// visual (its glyphs are not run here), so a procedure that uses its own font never recurses in
// the interpreter; a drawer that draws such text draws it at most ZPTYPE3_MAX_NESTING levels deep.
// NULL when the page cannot be parsed, the procedure is no stream or draws nothing; the
// interpreter's errors stay recorded.
ZPVisual* zpType3RunCharProc(ZPPage* page, ZPFont* font, ZPObj* charProc, DVKChain* pool, const ZPMatrix* matrix,
                             const ZPGState* context);
