// Placing a block of text on a page: a new text galley in a given font, size, colour and alignment.
//
// Glyph samples stand in for a text the font cannot show (a symbol or CJK font); auto-fit scales
// the text to the box. The shift of the first baseline to the box top is not in this version: a
// request for it answers "not available in this version".
#pragma once
#include <cstdint>
#include <string>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKDoc;
struct DVKPage;
struct ZPColour;
struct ZPFont;
struct ZPTLine;
struct ZPVisual;

enum { DVK_TEXTBLOCK_FONT_FILE_SIZE = 512 };

// A text-block request; zero it before filling.
struct DVKTextBlock {
  int32_t page;                                   // 0-based page index
  const ichar* text;                              // text to place
  char fontFile[DVK_TEXTBLOCK_FONT_FILE_SIZE];    // loaded when no font name is given
  const char* fontName;                           // a font of the document, else an installed one
  int32_t size;                                   // font size in points
  const ZPColour* colour;                         // fill of the new characters, or NULL
  const ZPColour* colour2;                        // stroke, or NULL
  int32_t alignment;                              // 'L' (76) keeps the paragraph's alignment
  ZPRect box;                                     // where the galley goes, in the page's view space
  uint8_t autofit;
  uint8_t shift;
  uint8_t keep;
  int32_t glyphSamples;
  int32_t unicode;
  int32_t clearMarks;
  ZPVisual* result;                               // out: the new text galley
};

// Adds the block's galley to the page: the font by name (the document's, an installed one, else the
// installed font the alias table gives) or from the font file; 26 "Font %s not available" without
// one. The text is inserted with the size and colours (with glyph samples, the font's six samples
// in place of a text it cannot show wholly), auto-fit is set on (unless keep) and the galley
// reflowed. 0 or the error.
int dvkPageAddTextBlock(DVKDoc* doc, DVKTextBlock* request);

// Six characters the font shows: from its list of characters, those above U+0020 and outside
// U+2000 to U+2010 that it can draw, taken from the list's middle on and then from its start (n is
// 64, halved until it is at most half the list); places left over repeat the first. Empty when the
// font shows none.
std::u16string dvkFontGlyphSamples(ZPFont* font);
// Whether the font shows every character of text but blanks (the text needs no other font).
bool dvkFontShowsText(ZPFont* font, const ichar* text);
// Auto-fit on for the galley of the line: its text scaled down (or up) to fill its box, only when
// it would not fit as it is. 0 or the error.
int dvkGalleyFitToBox(ZPTLine* line);

// A new text box (zpPageAddTextGalley) at a rectangle in the analysis page's view space, the
// analysis page as its owner.
ZPTLine* zpPageAddTextGalleyAt(DVKPage* page, const ZPRect* viewRect, ZPFont* font, float size);
