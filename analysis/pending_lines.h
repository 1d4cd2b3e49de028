// Stand-ins for page services the line builder reads and the engine does not offer yet: the
// clip context of two visuals and two marks of text visuals.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPVisual;

// 1 when the two visuals lie under different clip groups.
int zpVisualsClipDiffer(ZPVisual* a, ZPVisual* b);
// The no-joining mark and the text-order value of a text visual (0 when none).
int zpTextNoJoin(const ZPVisual* text);
int32_t zpTextGetOrder(const ZPVisual* text);

struct DVKPage;
struct Runway;
struct ZPFont;

// Least forms of two character-formatting helpers of the export: the style bits of a font (0x1
// bold, 0x2 italic, 0x4 serif, 0x8 sans serif, 0x10 monospaced) and the fill colour of a text
// piece as 0xRRGGBB, near-white darkened to 0xBF with cropWhite.
int32_t fontStyleBits(ZPFont* font, const char* name, Runway* runway);
int32_t textColourRGB(DVKPage* page, ZPVisual* visual, int cropWhite);
// 1 when a drawn visual (a path or an image that is not hidden) whose bounds meet box lies
// between a and b in display-list order.
int zpVisualDrawnBetween(ZPPage* page, ZPVisual* a, ZPVisual* b, const ZPRect* box);
