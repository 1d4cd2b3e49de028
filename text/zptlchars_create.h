// Making the character visual that typing puts into a text line.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPColour;
struct ZPFont;
struct ZPTLine;
struct ZPVisual;

// ch value of copy mode: the new character repeats the template's code (a tab stays a tab).
constexpr int32_t ZPTL_COPY_TEMPLATE = -1;

// A new character for the line, made like the template, for ch in font, not yet in the line. The
// stored code: the blank marker as is; in copy mode the template's (9 for a tab); the Unicode value
// while the thread types Unicode values; else the font's code for ch (a space of a font with a
// Differences encoding becomes the blank marker), the font defaulting to the paragraph's; a value the
// font has no code for is stored as Unicode. NULL with the error recorded.
ZPVisual* zpTLNewChar(ZPTLine* line, ZPVisual* templ, int32_t ch, ZPFont* font, const ZPColour* fill,
                      const ZPColour* stroke);
// A copy of the template in the line's page pool with the code and font. Values below 32 (unless
// keepAttributes), 0xE001 and 0x200E become control characters of the document's control font; a
// paragraph mark takes a child of the line's paragraph attributes. In copy mode a template that is
// the caret anchor hands the anchor on. NULL with the error recorded.
ZPVisual* zpTextCreateInLine(ZPTLine* line, ZPVisual* templ, int32_t ch, ZPFont* font, const ZPColour* fill,
                             const ZPColour* stroke, int32_t code, int keepAttributes);
