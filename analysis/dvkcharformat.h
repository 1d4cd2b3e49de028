// Character formatting of the export: the style bits of a font and the colour of a text piece,
// which the output's markup and the page analysis' text scan read.
#pragma once
#include <cstdint>

struct DVKPage;
struct Runway;
struct ZPFont;
struct ZPVisual;

enum : int32_t {
  DVK_STYLE_BOLD = 0x1,
  DVK_STYLE_ITALIC = 0x2,
  DVK_STYLE_SERIF = 0x4,
  DVK_STYLE_SANS_SERIF = 0x8,
  DVK_STYLE_MONOSPACED = 0x10,
  DVK_STYLE_HIGHLIGHT = 0x80,
};

// DVK_STYLE_BOLD and DVK_STYLE_ITALIC from the font's tests, then monospaced for a fixed-pitch
// font, else serif when fontNameIsSerif, else sans serif. Highlighting needs the HIGHLIGHT macro's
// count, which the run context does not keep yet, so 0x80 is never set. 0 for a NULL font.
int32_t fontStyleBits(ZPFont* font, const char* name, Runway* runway);
// Non-zero when name contains "serif" (any case) without "sans"; otherwise the serif flag (0x2)
// of flags decides.
int fontNameIsSerif(uint32_t flags, const char* name);
// The shown colour of a text piece as 0xRRGGBB (each channel rounded from 0..1); with cropWhite a
// near-white colour (every channel above 0.75) is darkened to 0.75 each. A negative or unreadable
// channel gives black; NULL or a piece without colour gives 0.
int32_t textColourRGB(DVKPage* page, ZPVisual* visual, int cropWhite);
// The piece's text colour resolved through its colour space into out (room for 32): the number of
// components, 0 when the piece has no colour or it cannot be resolved. A colour of a space with a
// base or alternate space gives the base's components; with cropWhite a near-white device or
// calibrated colour is darkened (grey above 0.75 to 0.75, RGB all above 0.75 to 0.75 each, CMYK
// all below 0.25 to 0.25 each).
int32_t textColourComponents(DVKPage* page, ZPVisual* visual, float* out, int cropWhite);
// 0xRRGGBB of components as textColourComponents gives them: one is grey, three RGB (a negative one
// makes black), four CMYK; any other count is black. Each channel is rounded from 0..1.
int32_t textColourPack(const float* components, int32_t count);
