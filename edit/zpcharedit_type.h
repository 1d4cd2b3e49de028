// Character editing: typing a string into a text line, and whether a string can be typed there.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPColour;
struct ZPFont;
struct ZPTLine;

// 1 when every character of text (those above 32 but the blank marker) can be typed at the
// position in the font (default: the font there): the font or a substitute shows it, or it is a
// ligature whose letters the font shows. Otherwise 0 with the first that fails in missing.
int zpTLCanTypeString(ZPTLine* line, int32_t index, const ichar* text, ZPFont* font, ichar* missing);
// Inserts the text at index (zpTLInsertChar each, the colours as there) after a snapshot of the
// chain for undo; each new character is stamped with the change number. The number of characters
// inserted (a ligature spelled out counts its letters), or -1 without a line or page, when the
// snapshot cannot be recorded (nothing inserted) or when a character cannot be inserted (the ones
// before it stay; the error stays recorded).
int32_t zpTLInsertString(ZPTLine* line, int32_t index, const ichar* text, ZPFont* font, float size,
                         const ZPColour* fill, const ZPColour* stroke);
