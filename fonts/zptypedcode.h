// The code a typed character takes in a font.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPFont;

// The code to store for the character u typed in font: the font's own code for it; in a Symbol or
// ZapfDingbats font the code whose glyph that set's built-in encoding gives u; the blank marker
// 0xE001 for a space the font cannot show; u itself without a font. -1 with error 26 "No such
// character in font" recorded when the font has no code for it.
int32_t zpFontGetEditCharCode(ZPFont* font, ichar u);
// Reads the font's program when it has not been read: what a font draws is asked of its program,
// and a font just made, or one of a page that was never drawn, has none yet. Errors are cleared.
void zpFontReadProgram(ZPFont* font);
