// Another font of the same face for a typed character: a resource font of the document, or the font
// of a character of the chain that already shows it.
#pragma once
#include "runtime/dvktypes.h"

struct ZPFont;
struct ZPTLine;

// The font to type ch in instead of font: font itself when it is a font taken from the system or
// the document has no resource fonts; a resource font of the same name; else the font of the
// nearest character of the chain (back from the line's first, then forward) that shows ch in a
// font of the same tidied name; else font.
ZPFont* zpTLFindAltFont(ZPTLine* line, ZPFont* font, ichar ch);
// The font of the character at index when it shows ch in a font of the tidied name (its code for
// ch is noted in that font's reverse map); NULL otherwise.
ZPFont* zpTLCharMatchesFont(ZPTLine* line, int32_t index, ichar ch, const char* tidiedName);
