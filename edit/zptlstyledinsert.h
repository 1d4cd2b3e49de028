// Styled insertion: characters that carry their own attributes (pasted rich text, the character
// palette's character in its font) go into a text line as runs of equal attributes, each run typed
// as zpTLInsertString types text and then given its styles, rise and script; and the check whether a
// font can show every character of a text selection (the missing-characters dialog's test).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPFont;
struct ZPStyledChar;
struct ZPTLine;
struct ZPTLSelect;

// Inserts the records (ended by a record whose character is 0) at index of line: consecutive records
// of equal font, size and colours are one run, typed with that font (NULL: the one at the insertion
// point), size (0: the one there) and colours (kind 0: none given). A run then takes its records'
// bold and italic (the font family's member; zpTLSelectApplyStyle), underline, strike-through,
// superscript or subscript and rise. A paragraph end from rich text with an alignment code sets its
// paragraph's "TextAlign". The typing session's alternate-font report covers every run. The
// number of characters inserted, -1 on failure (runs before the failing one stay; the error stays
// recorded).
int32_t zpTLInsertStyledChars(ZPTLine* line, int32_t index, const ZPStyledChar* chars);

// Inserts one character (a surrogate pair for one above U+FFFF) at index in the font, at the size
// of the text at the insertion point. 0 or the error code.
int zpTLInsertCharWithFont(ZPTLine* line, int32_t index, uint32_t ch, ZPFont* font);

// 1 when the font shows every character of the selection (paragraph marks, breaks, tabs and other
// control characters left out), 0 when it lacks one or for a NULL font or selection.
int zpTLSelectCanUseFont(ZPTLSelect* selection, ZPFont* font);
