// A selection's font, size and script changes checked against the font statistics the page
// analysis gathered, so that statistics that no longer describe the page are gathered again.
#pragma once

struct ZPFont;
struct ZPTLSelect;

// The font, size and script changes of the selection (zpTLSelectSetFont, zpTLSelectSetFontSize,
// zpTLSelectSetSuperScript with 1, -1 or 0), then a check against an analysed document's font
// statistics (stats: its DVKDoc, or NULL for none): at the first character whose font, named
// without its subset prefix, and size the statistics lack, they are reset and the check stops.
// 0 or the change's error.
int zpTLSelectSetFontX(ZPTLSelect* selection, ZPFont* font, int keepCodes, int unicodeOnly, void* stats);
int zpTLSelectSetFontSizeX(ZPTLSelect* selection, float size, void* stats);
int zpTLSelectSetScriptX(ZPTLSelect* selection, int script, void* stats);
