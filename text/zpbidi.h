// Bidirectional text: reading and display order of the characters of text lines.
//
// Until the bidirectional layer (ICU's algorithm) is built, the operations do what a paragraph of
// left-to-right text needs and answer DVK_ERR_NOT_IN_VERSION where right-to-left text would need
// the algorithm: with the bidirectional setting off (zpGetBidi) nothing here needs it.
#pragma once
#include <cstdint>

struct ZPTLine;
struct ZPVisual;

// Sorts the line's character pointers (a scratch copy of the line's array, count entries) into
// visual order. DVK_ERR_NOT_IN_VERSION until the bidirectional layer exists.
int zpTLSortVisual(ZPTLine* line, ZPVisual** chars, int32_t count);
// 1 when a character of this line or a later line of the chain runs right to left (direction 1).
int zpTLChainHasRTL(ZPTLine* line);
// Gives every character of the paragraph that starts at the line its direction byte. With the
// setting off every paragraph runs left to right: each character gets 0, and the result is 0. With
// it on, DVK_ERR_NOT_IN_VERSION.
int zpBidiSetParaLevels(ZPTLine* first);
// Lays the paragraph's characters out in display order by moving them horizontally; the first line
// back. With the setting off the paragraph direction is left to right, and only runs of characters
// marked right to left are mirrored inside their own extent. With it on, NULL with
// DVK_ERR_NOT_IN_VERSION recorded.
ZPTLine* zpBidiLayoutParaLines(ZPTLine* first);
// Puts the paragraph of the line and every following paragraph of the chain into reading order.
// With the setting off the text already stands in reading order: the paragraphs' lines are marked
// pending (as the pass marks left-to-right paragraphs) and the result is 0. With it on,
// DVK_ERR_NOT_IN_VERSION.
int zpBidiChainToLogical(ZPTLine* line);
// Removes blank glyphs at the line's start and surplus blanks at its end. Needs the glyph test of
// the font layer for empty glyphs: DVK_ERR_NOT_IN_VERSION.
int zpTLTrimBlanks(ZPTLine* line);
