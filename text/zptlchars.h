// Character and line operations of text lines: their ends, the characters put in and taken out
// (typing one character included), the lines of a chain, placing, character sizes and the auto-fit
// values of a chain. Each change leaves its undo record through the document's undo hooks
// (document/zpdocundo.h).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"
#include "text/zpdoclayout.h"

struct DVKChain;
struct ZPColour;
struct ZPDict;
struct ZPPage;
struct ZPFont;
struct ZPText;
// Asked by the layout engine for another font (as in text/zptlreflow.h).
using ZPJustifyFontCallback = int (*)(ZPFont* font, int flag, void* data);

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
// Takes the character at index out of the line and off the page, after a delete record of the
// text-line undo (unless the document is reflowing). The character's memory stays in the page's
// pool, so that undo can put it back. 0, DVK_ERR_OUT_OF_RANGE or the record's error.
int zpTLRemoveCharAt(ZPTLine* line, int32_t index);
// Places the characters from start to before end one after another from the pen, each by its
// advance; each keeps its own linear part. The pen after the last goes back in pen.
void zpTLPlaceChars(ZPTLine* line, int32_t start, int32_t end, ZPPoint* pen);
// Places t at pen, after prev (NULL at a line's start), and gives the pen after it. A paragraph
// mark or line break stands where prev's last glyph ends, before the character spacing its run
// applies after every glyph: the page drew nothing there, and another box's text may start in it.
ZPPoint zpTLPlaceAfter(const ZPText* prev, ZPText* t, ZPPoint pen);
void zpTLPlaceCharsFrom(ZPTLine* line, int32_t start, ZPPoint* pen);

// ---- Lines of a galley chain -------------------------------------------------------------------
// A new empty line after the line, on its page, with its start, baseline, box, limits and galley;
// its font size is the paragraph's "FontSize", else 10. 0 or DVK_ERR_NO_MEMORY.
int zpTLInsertLineAfter(ZPTLine* line);
// The same before the line, on the line's page (which may differ from its predecessor's, at the
// start of a linked box). 0 or DVK_ERR_NO_MEMORY.
int zpTLInsertLineBefore(ZPTLine* line);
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
// ones while the typing session's smart quotes are on (text/zptyping.h) and the chain holds no
// right-to-left text. A character the font cannot show is taken from a substitute font; without
// one a space becomes the blank marker, a ligature is typed as its letters, and anything else is
// stored as its Unicode value: a character is never dropped. While the session types Unicode
// values the value is stored as is. Each character put in counts in the session's inserted count
// and, unless the document is reflowing, leaves an insert record of the text-line undo. 0 or an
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
// A copy of the line for another page: its own pointer buffer with copies of the characters from
// the pool, and no neighbours, galley or paragraph style. NULL with the allocator's error.
ZPTLine* zpTLDuplicate(ZPPage* page, DVKChain* pool, ZPTLine* line);

// ---- Lines and placing for the layout engine ---------------------------------------------------
// count new empty lines after the line (zpTLInsertLineAfter each). 0 or an error code.
int zpTLInsertLines(ZPTLine* line, int32_t count);
// Takes the run of empty lines of the line's box that directly follows the line out of the chain
// (their buffers are given back); the lines of a later box stay. 0.
int zpTLRemoveEmptyLinesAfter(ZPTLine* line);
// Puts the characters of the line's chain into the display list in chain order, box by box: the
// first character of a box becomes its group's first child (or stays where it is on the page for a
// line without a box) and every later one follows its predecessor; a character no longer on the
// page is linked back in.
void zpGalleyReorderVisuals(ZPTLine* line);
// Places every character again from the first one's pen and marks the line for repaint and
// layout (measuring the line is the layout engine's).
void zpTLRelayoutFromFirst(ZPTLine* line);
// Moves the pen of every character by (dx, dy) and measures its glyphs again.
void zpTLOffsetChars(ZPTLine* line, float dx, float dy);
// zpTLPlaceChars from the matrix's origin over from .. to - 1 (each keeps its own linear part).
void zpTLPlaceCharRange(ZPTLine* line, int32_t from, int32_t to, const ZPMatrix* matrix);
// From the line up to (not including) endLine, or to the chain's end for NULL: every character's
// character and word spacing become 0 and each line's fitFailed is cleared; nothing while the
// document keeps character spacing.
void zpTLResetSpacing(ZPTLine* line, ZPTLine* endLine);
// From line from up to (not including) to, or to the chain's end for NULL: every character's own
// and applied character spacing become 0 and each line's fitFailed is cleared; word spacing stays.
// Nothing changes while the document keeps character spacing (zpDocSetKeepCharSpacing).
void zpTLClearCharSpacing(ZPTLine* from, ZPTLine* to);
// Adds word / 1000 to the word spacing and chr / 1000 to the character spacing of every character
// of the chain from the line on, and marks those lines for layout.
void zpTLAddSpacing(ZPTLine* line, float word, float chr);
// Places every character again from the first one's pen with rises left out of the measure (a
// raised character does not push the next), and marks the line for layout in the given mode.
void zpTLRelayoutLine(ZPTLine* line, int mode);
// Takes the character at index out of the line and off the page, with a removal undo record while
// undo is recorded. 0, DVK_ERR_OUT_OF_RANGE, or the undo record's error (nothing removed).
int zpTLDropChar(ZPTLine* line, int32_t index);
// A new character in the line's page pool like the given one, with the code and font (NULL: its
// own), not linked anywhere; a control-font character is invisible and unraised. NULL on failure.
ZPVisual* zpTLMakeCharLike(ZPTLine* line, ZPVisual* character, int32_t code, ZPFont* font);
// A new character in the page's pool whose attributes derive from the paragraph style; with mark
// set a paragraph mark of the control font holding a child of the style as its paragraph dict.
// The font defaults to the style's, the size (<= 0) to the style's FontSize, else 10. NULL (error
// recorded) without a page or a font.
ZPVisual* zpTLNewStyledChar(ZPPage* page, ZPDict* paraStyle, int32_t code, ZPFont* font, float size, int mark);
// The paragraph mark of a new, empty galley: zpTLNewStyledChar of a mark at (x, y) (page space),
// its glyph scale taken through the page's base matrix as the page's own text is, its stroke colour
// invisible too. NULL (error recorded) without a page.
ZPVisual* zpPageNewParaMark(ZPPage* page, ZPDict* style, ZPFont* font, float size, float x, float y);

// ---- Character sizes --------------------------------------------------------------------------
// Superscript and subscript characters ("SuperScript" 1 or -1) are stored at this share of their
// nominal size.
constexpr float ZPTL_SCRIPT_SCALE = 0.625f;
struct ZPText;
// Resizes the character to the nominal size (stored x 0.625 for a raised or lowered character):
// matrix, effective size and the four spacing values scale with it, sizes rounded to two
// decimals; the pen stays. The base (content) size is not touched. Sizes <= 0 change nothing.
void zpCharSetFontSize(ZPText* character, float size);
// zpCharSetFontSize, and the size becomes the character's base size. Sizes <= 0 change nothing.
void zpTextSetFontSize(ZPText* character, float size);
// zpTextSetFontSize for a character whose size is positive, after a font-size undo record (0x8016,
// which keeps the content size too); the page counts an edit. 0 or the record's error.
int zpCharSetSizeUndoable(ZPText* character, ZPTLine* line, float size);
// size / 0.625 for a raised or lowered character, else size.
float zpCharGetFontSize(const ZPText* character, float size);
// The character's nominal size: zpCharGetFontSize of its own size.
float zpTextGetNominalSize(const ZPText* character);
// The size the character is drawn at, as the user sees and sets it: its nominal size times the
// scale its matrix adds (a run written "/F 1 Tf 12 0 0 12 x y Tm" is 12 points, not 1).
float zpTextGetShownSize(const ZPText* character);

// Whether the page's text lines are what it shows: built, and changed since only through them.
int zpPageTLinesCurrent(const ZPPage* page);
// After an edit made through the page's text lines (a replacement, an undo of text records): they
// stay what the page shows when they were before it, so the next opening for editing keeps them
// and the undo records that name their characters, rather than building new ones.
void zpPageTLinesKeepCurrent(ZPPage* page, int wasCurrent);

// ---- Auto-fit values of a chain (in its first box's attributes) ---------------------------------
// Setters: 0, or DVK_ERR_INVALID_ARG when the chain has no box. Getters: 0 when none.
int zpTLSetLeadingAdjust(ZPTLine* line, float value);
float zpTLGetLeadingAdjust(ZPTLine* line);
int zpTLSetParaAdjust(ZPTLine* line, float value);
float zpTLGetParaAdjust(ZPTLine* line);
int zpTLSetFontAdjust(ZPTLine* line, float adjust, float absMinFontSize);
float zpTLGetFontAdjust(ZPTLine* line, float* absMinFontSize);
struct ZPTextGalley;
// Over every character of the box's chain: the recorded content size comes back (a character
// without one records its present size). Changed lines are marked for layout. 0.
int zpGalleyRestoreContentSizes(ZPTextGalley* box);
// zpGalleyRestoreContentSizes; when a size came back, the story is placed again and its paragraphs
// reflowed (zpTLReflowParas with the callback and context). 0 or the reflow's error.
int zpGalleyRestoreFontSizes(ZPTextGalley* box, ZPJustifyFontCallback callback, void* context);
// Every character whose content size is recorded and differs from its size gets it back;
// FontAdjust and AbsMinFontSize become 0. 0 or the store's error.
int zpGalleyResetFontAdjust(ZPTextGalley* box);
// Every character gets max(AbsMinFontSize, max(1, content size + FontAdjust)); a character without
// a content size records its present one first. 0.
int zpGalleyApplyFontAdjust(ZPTextGalley* box);


