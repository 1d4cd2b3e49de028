// Paragraph line breaking: every paragraph of a galley chain is broken into lines by one search that
// scores the ways of breaking it (word and letter spacing, hyphenation, empty space), whatever its
// alignment, and the winner is written back into the paragraph's text lines.
#pragma once
#include <cstdint>

struct ZPFont;
struct ZPPage;
struct ZPText;
struct ZPTLine;

// Asked when a font cannot show a hyphen: (font, flag, data) -> non-zero allows the hyphen.
using ZPJustifyFontCallback = int (*)(ZPFont* font, int flag, void* data);

// Lay out the paragraph that starts at *first and replace *first by the paragraph's last line.
// 0 or an error code. align: 'F' Justify, 'A' JustifyAll, 'f' JustifyRight.
int zpTLLayoutParaJustified(ZPTLine** first, ZPJustifyFontCallback callback, void* data, int align);
int zpTLLayoutParaLeft(ZPTLine** first, ZPJustifyFontCallback callback, void* data);
int zpTLLayoutParaRight(ZPTLine** first, ZPJustifyFontCallback callback, void* data);
int zpTLLayoutParaCenter(ZPTLine** first, ZPJustifyFontCallback callback, void* data);
// Paragraph searches of this thread that their time limit or step budget stopped before they had
// looked at every way of breaking: the layout they wrote is the best found by then.
uint64_t zpJustifyCutOffCount();

// Character geometry shared by line breaking and tab layout.
// Advance of a code in page units with the given character spacing (0 without a font).
float zpTextGetAdvance(ZPText* v, float charSpacing, ZPFont* font, int32_t code);
// Advance of a code in the visual's font and matrix, no spacing.
float zpTextGetCodeAdvance(ZPText* v, int32_t code);
// A page-space horizontal distance in the character's unscaled text space, sign kept.
float zpTextToTextSpace(ZPText* v, float distance);
// Moves a point by (dx, dy) in the page's upright layout space.
void zpPageShiftPoint(ZPPage* page, float* x, float* y, float dx, float dy);
