// Bidirectional text: moves text lines between display order (how page content keeps right-to-left
// text: glyphs as they stand from left to right) and reading order (how the text engine edits), with
// ICU's bidirectional algorithm, and answers direction questions.
//
// Everything that reorders or gives directions is switched by the per-thread bidi setting
// (zpGetBidi): with it off the operations return at once and the queries answer 0 (left to right).
// The visual sort, blank trimming, the alignment operations and the small accessors work regardless.
// ICU errors never reach the caller: a paragraph or line whose bidi object cannot be made is left
// as it was, and a query answers ZP_BIDI_NO_OBJECT.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct UBiDi;
struct ZPPage;
struct ZPTLine;
struct ZPText;
struct ZPVisual;

// Direction answers: ICU's values, and one for "no bidi object could be made".
enum : int {
  ZP_BIDI_LTR = 0,
  ZP_BIDI_RTL = 1,
  ZP_BIDI_MIXED = 2,
  ZP_BIDI_NEUTRAL = 3,
  ZP_BIDI_NO_OBJECT = 254,
};
// The left-to-right mark that the builder inserts and that the visual sort puts first on a tie.
constexpr ichar ZP_BIDI_LRM = 0x200E;

// A bidi object with its own copy of the text it was set with: ICU reads the text in place, so the
// two live and die together.
struct ZPBidi {
  UBiDi* ubidi;
  ichar* text;
  int32_t length;
};

// ---- Direction queries -------------------------------------------------------------------------
// A bidi object with the zero-terminated text set as one paragraph whose direction comes from its
// first strong character (left to right when it has none); NULL for a NULL or empty text or when ICU
// fails. Free with zpBidiClose.
ZPBidi* zpBidiOpen(const ichar* text);
void zpBidiClose(ZPBidi* bidi);
// Direction of the text: 0 when the setting is off, ZP_BIDI_NO_OBJECT for an empty text or when no
// bidi object can be made.
int zpBidiGetDirection(const ichar* text);
// 1 when zpBidiGetDirection gives 0.
int zpBidiIsLeftToRight(const ichar* text);
// zpBidiOpen of the text of the paragraph that holds the line, one unit per character so that
// offsets are character indexes; NULL for a line of fewer than 2 characters.
ZPBidi* zpTLBidiOpen(ZPTLine* line);
// Direction of the line's paragraph: 0 when the setting is off or the line is NULL or empty,
// ZP_BIDI_NO_OBJECT when no bidi object can be made.
int zpTLGetParaDirection(ZPTLine* line);
// 1 when the paragraph of the line runs right to left as a whole (its base level is odd). A paragraph
// of mixed text that starts with a left-to-right letter runs left to right: layout and alignment
// follow this, not the mere presence of right-to-left letters. 0 with the setting off.
int zpTLIsParaRTL(ZPTLine* line);
// 1 when a character of this line or a later line of the chain runs right to left (direction 1).
int zpTLChainHasRTL(ZPTLine* line);

// ---- Alignment ---------------------------------------------------------------------------------
// Alignment for rulers and the text frame: 'C' for Center; 'R' for End and JustifyRight, and for
// JustifyAll when the chain holds right-to-left characters; 'L' otherwise.
int zpTLGetDisplayAlign(ZPTLine* line);
// For a right-to-left paragraph: Start becomes End and Justify becomes JustifyRight (through
// zpTLSetAlignFlipIndents); other alignments stay. 0 or the error of the change.
int zpTLMirrorAlignForRTL(ZPTLine* line);
// Sets the paragraph's alignment; then, when StartIndent is not 0 and EndIndent is 0, exchanges
// the two. 0 or the error of the change.
int zpTLSetAlignFlipIndents(ZPTLine* line, int code);

// ---- Reflow: levels and layout in display order ------------------------------------------------
// Gives every character of the paragraph that starts at the line its direction byte. With the
// setting off every character gets 0. 0 (a paragraph ICU cannot handle is left as it was).
int zpBidiSetParaLevels(ZPTLine* first);
// Lays the paragraph's characters out in display order by moving them horizontally; the first line
// back. In a right-to-left paragraph every run is mirrored across its line; in a left-to-right one
// (and with the setting off) runs of right-to-left characters are mirrored inside their own extent.
ZPTLine* zpBidiLayoutParaLines(ZPTLine* first);

// ---- Reading order -----------------------------------------------------------------------------
// Puts the paragraph that starts at the line into reading order unless its first line is already
// pending, and marks its lines pending. 0 or the error of shaping the reordered paragraph again.
int zpBidiParaToLogical(ZPTLine* first);
// zpBidiParaToLogical for the paragraph of the line and every following paragraph of the chain.
// With the setting off the text already stands in reading order: the lines are only marked pending.
int zpBidiChainToLogical(ZPTLine* line);
// zpBidiChainToLogical for the first line of every galley of the page. With the setting on, the
// page is marked as holding lines in reading order (also when a paragraph fails).
int zpPageBidiToLogical(ZPPage* page);
// Rearranges the line's character array by the visual runs of its line object: a right-to-left run
// reversed with direction 1, a left-to-right one in order with 0; paragraph marks and line breaks
// then go to the end. 1 when it did, 0 for an all left-to-right line or when it cannot (the line is
// then as it was).
int zpBidiRenderLine(UBiDi* lineBidi, ZPTLine* line);
// Numbers the characters of the line and the following lines, up to and including the first line
// that ends with a paragraph mark or line break, with consecutive visual indexes from 0.
void zpTLNumberParaChars(ZPTLine* line);
// Replaces the code of every right-to-left character that has a mirror (brackets and the like) with
// the font's code for the mirror, where the font has one.
void zpTLMirrorChars(ZPTLine* line);
// When the line starts with a space and ends with neither a space nor a control character, moves the
// space to its end and lays it out left of the line's visually first character.
void zpTLMoveLeadingSpaceToEnd(ZPTLine* line);

// Lays out the paragraph mark or line break that ends each line of the paragraph left of the line's
// visually first character (by 1.5 times the mark's width) and measures the line again.
void zpTLPlaceBreakMarksRTL(ZPTLine* first);
// When a character of the paragraph is a shaped right-to-left diacritic raised above the baseline,
// the character and word spacing of its line and of every later line of the chain become 0. 0.
int zpTLFixRTLDiacritics(ZPTLine* first);

// ---- Display order -----------------------------------------------------------------------------
// Puts every pending line of the page back into display order in the display list, then clears the
// lines' pending marks, and the page's mark when every line went back. Nothing with the setting off
// or in output mode. 0 or the first error of a line.
int zpPageBidiToVisual(ZPPage* page);
// Sorts the line's characters (a trailing paragraph mark or line break stays last) into visual order
// and moves them in the display list to match. Nothing with the setting off or for a left-to-right
// paragraph. When a check fails after characters were unlinked, every character goes back where it
// was, the line keeps its order, and DVK_ERR_INTERNAL is returned.
int zpBidiTLineToVisual(ZPTLine* line);
// Sorts character pointers (count of them, usually a scratch copy of the line's array) into visual
// order: by the start x of each character's first entry; on equal x a left-to-right mark first,
// otherwise the higher visual index. The line (may be NULL) gives the characters' Unicode values.
// 0, or DVK_ERR_INVALID_ARG for a NULL array or a negative count.
int zpTLSortVisual(ZPTLine* line, ZPVisual** chars, int32_t count);
// For page analysis: the right-to-left runs of an array of text visuals in page order go back into
// display order. A run is a stretch of consecutive visuals of direction 1 (laid out right to left
// by an edit, which keeps them in reading order) on one baseline; each is sorted as zpTLSortVisual
// sorts (by start x). Content-stream text has direction 0 and stays. Nothing with the setting off.
// 0 or DVK_ERR_INVALID_ARG for a NULL array with a count.
int zpTextReorderRtl(ZPVisual** visuals, int32_t count);

// ---- Building lines from page content ----------------------------------------------------------
// Before every character whose flags carry the LTR tag bit: clears the bit and inserts a left-to-right
// mark (a control character, zpTLInsertChar). Nothing with the setting off. A character whose mark
// cannot go in keeps its bit; the rest of the line is still done and the first error is returned.
int zpTLInsertLTRMarks(ZPTLine* line);
// Removes the characters at the line's start whose glyphs draw nothing (one character always stays)
// and, at its end, the blank markers and empty-glyph spaces after the first blank that follows the
// last character that draws something (or a tab); a character that draws nothing and is no blank
// ends the removal. Works with the setting off too. 0 or the error of a deletion.
int zpTLTrimBlanks(ZPTLine* line);
// Splits every text visual of more than one code that is shown with a negative character spacing
// into one visual per glyph, so that glyphs drawn over one another can be ordered one by one.
// Nothing with the setting off. 0 or the error of a split.
int zpPageSplitNegSpacedText(ZPPage* page);
// 1 when the character is not shaped, or the first glyph of its cluster does not carry the
// zero-width flag of an invisible character.
int zpTextHasNoCluster(const ZPText* text);

// ---- Accessors ---------------------------------------------------------------------------------
int zpTLGetBidiPending(ZPTLine* line);
void zpTLSetBidiPending(ZPTLine* line, int value);
// Sets 1 on the line and the following lines up to and including the first that ends with a
// paragraph mark.
void zpTLMarkParaBidiPending(ZPTLine* line);
