// Character editing: the codes that typed characters take in a font.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPColour;
struct ZPPage;
struct ZPFont;

// The code to store for the character u typed in font: the font's own code for it; in a Symbol or
// ZapfDingbats font the code whose glyph that set's built-in encoding gives u; the blank marker
// 0xE001 for a space the font cannot show; u itself without a font. -1 with error 26 "No such
// character in font" recorded when the font has no code for it.
int32_t zpFontGetEditCharCode(ZPFont* font, ichar u);

struct ZPTLine;
struct ZPVisual;

// ---- Line ends ---------------------------------------------------------------------------------
// The last character is a control character 10 (paragraph mark).
int zpTLIsParaEnd(ZPTLine* line);
// ... 10 or 1 (either kind of paragraph mark).
int zpTLEndsWithParaMark(ZPTLine* line);
// ... 10 or 13 (a paragraph mark or a line break).
int zpTLEndsWithBreak(ZPTLine* line);
// ... 13.
int zpTLEndsWithLineBreak(ZPTLine* line);
// The "SoftHyphen" attribute of the last character (0 for an empty line).
int zpTLEndsWithSoftHyphen(ZPTLine* line);
// Ends the line with a mark: for 10 or 1 on a line that already ends with a mark or a break, its
// last character becomes that code; otherwise a control character of the code is inserted at the
// end, before a final mark or break. Codes: 10 paragraph mark, 13 line break, 1 provisional mark.
// 0 or an error code (DVK_ERR_INVALID_ARG for another code).
int zpTLSetEndMark(ZPTLine* line, int32_t code);

// ---- Characters in a line ----------------------------------------------------------------------
// Puts a character visual into the line at index (clamped to 0..count) and into the page's display
// list beside its neighbours, places it after the previous character and marks the line changed.
// 0 or DVK_ERR_NO_MEMORY with the line unchanged.
int zpTLInsertVisual(ZPTLine* line, int32_t index, ZPVisual* character);
// Deletes the character at index. index == count and a negative index do nothing; past the count
// is DVK_ERR_OUT_OF_RANGE "zpTLDeleteChar". The last paragraph mark of a story stays. The document's
// caret anchor moves off the deleted character.
int zpTLDeleteChar(ZPTLine* line, int32_t index);
// Takes the character at index out of the line and off the page. 0 or DVK_ERR_OUT_OF_RANGE.
int zpTLRemoveCharAt(ZPTLine* line, int32_t index);
// Places the characters from start to before end one after another from the pen, each by its
// advance; each keeps its own linear part. The pen after the last goes back in pen.
void zpTLPlaceChars(ZPTLine* line, int32_t start, int32_t end, ZPPoint* pen);
void zpTLPlaceCharsFrom(ZPTLine* line, int32_t start, ZPPoint* pen);

// ---- Lines of a galley chain -------------------------------------------------------------------
// A new empty line after the line, on its page, with its start, baseline, box, limits and galley;
// its font size is the paragraph's "FontSize", else 10. 0 or DVK_ERR_NO_MEMORY.
int zpTLInsertLineAfter(ZPTLine* line);
// zpTLInsertLineAfter on the chain's last line.
int zpTLAppendLine(ZPTLine* line);
// Leaves count empty lines at the line, moving its content and all after it count lines down
// (lines are appended to the chain as needed). 0 or an error code.
int zpTLInsertEmptyLines(ZPTLine* line, int32_t count);
// Drops the line's characters from the line (the visuals stay where they are) and moves the
// contents of the lines after it up one line. 0 or an error code.
int zpTLRemoveLineContent(ZPTLine* line);
// From from on, each line's characters go to the line at the same distance after to. 0 or an
// error code.
int zpTLMoveLinesUp(ZPTLine* to, ZPTLine* from);
// to takes from's characters (from's are given up; an empty from empties to), set on to's baseline
// from its start point. Both pages count an edit. 0 or DVK_ERR_NO_MEMORY.
int zpTLTakeChars(ZPTLine* to, ZPTLine* from);
// Moves every character by (dx, dy), places them again from the first and moves the baseline.
void zpTLShiftLine(ZPTLine* line, float dx, float dy);

// ---- Typing ------------------------------------------------------------------------------------
// Inserts the character ch into the line at index (a negative index inserts nothing; past the end
// appends). The font defaults to that of the template character (the attribute character at the
// position, else the last real character before the line); size 0 keeps the template's size; fill
// and stroke (either may be NULL) colour the new character. Straight quotes become typographic
// ones while smart quotes are on and the chain holds no right-to-left text. A character the font
// cannot show is taken from a substitute font; without one a space becomes the blank marker, a
// ligature is typed as its letters, and anything else is stored as its Unicode value. 0 or an
// error code.
int zpTLInsertChar(ZPTLine* line, int32_t index, ichar ch, ZPFont* font, float size, const ZPColour* fill,
                   const ZPColour* stroke);
// Inserts a character with exactly this code and font, made like the real character before the
// position (else the last real character before the line) with its attributes, without font
// search, smart quotes or colours. 0 or an error code.
int zpTLInsertCharCode(ZPTLine* line, int32_t index, int32_t code, ZPFont* font, float size);
// The last real (not control-font) character of the lines before the line, each walked from its
// end, else the first character of the chain; NULL for a chain without characters.
ZPVisual* zpTLGetLastRealChar(ZPTLine* line);
// The first blank marker (code 0xE001) of the line's chain; NULL when none.
ZPVisual* zpTLFindBlankMarker(ZPTLine* line);
// Inserts ch before the line's final paragraph mark or break, else at its end; a paragraph mark
// given to a line that ends with one replaces its code. 0 or an error code.
int zpTLAppendChar(ZPTLine* line, ichar ch);
// Asked for another font to find a hyphen in (font, 0, data): non-zero to try again.
typedef int (*ZPTLHyphenFontFn)(ZPFont* font, int reserved, void* data);
// Appends a hyphen '-' (else U+00AD) in the font at the line's end and marks the line's last hyphen
// as a soft hyphen. When that font has neither, ask (when given) may offer another, and then a
// substitute font is looked for; DVK_ERR_DOES_NOT_EXIST "No Hyphen character in font" when none
// can show one.
int zpTLAppendHyphen(ZPTLine* line, ZPTLHyphenFontFn ask, void* data);
// Appends the blank marker; it keeps the attributes it copied only when the character before it
// and the next text have equal attribute dictionaries.
int zpTLAppendBlank(ZPTLine* line, ZPVisual* nextText);
// 1 when every character of text (those above 32 but the blank marker) can be typed at the
// position in the font (default: the font there): the font or a substitute shows it, or it is a
// ligature whose letters the font shows. Otherwise 0 with the first that fails in missing.
int zpTLCanTypeString(ZPTLine* line, int32_t index, const ichar* text, ZPFont* font, ichar* missing);
// A copy of the line for another page: its own pointer buffer with copies of the characters from
// the pool, and no neighbours, galley or paragraph style. NULL with the allocator's error.
ZPTLine* zpTLDuplicate(ZPPage* page, DVKChain* pool, ZPTLine* line);
