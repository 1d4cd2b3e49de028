// Placing a block of text on a page: a new text galley in a given font, size, colour and alignment.
//
// In this version the block is placed as asked, without glyph samples, auto-fit or the shift of
// its first baseline to the box top: a request for those answers "not available in this version".
#pragma once
#include <cstdint>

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
// one. The text is inserted with the size and colours and the galley reflowed. 0 or the error.
int dvkPageAddTextBlock(DVKDoc* doc, DVKTextBlock* request);

// A new text box (zpPageAddTextGalley) at a rectangle in the analysis page's view space, the
// analysis page as its owner.
ZPTLine* zpPageAddTextGalleyAt(DVKPage* page, const ZPRect* viewRect, ZPFont* font, float size);
