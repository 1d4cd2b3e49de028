// What a page holds of the text layer beside its galleys: the lines that were given a character
// buffer, whether right-to-left lines stand in reading order, the quarter turns parked while the
// galleys are laid out upright, and the temporary decoration lines of a page being drawn or
// written. The page owns the part (ZPPage's textPart); it is made on first use and freed with the
// page (text/zptexthooks.h).
#pragma once
#include <cstdint>

struct DVKBuffer;
struct ZPPage;
struct ZPTLine;
struct ZPVisual;

struct ZPPageText {
  ZPTLine* bufferedLines;             // lines given a character buffer (text/zptline.h)
  uint8_t linesInReadingOrder;        // right-to-left text of the text lines stands in reading order
                                      // (zpPageBidiToLogical) until put back (zpPageBidiToVisual)
  uint8_t parkedQuarterTurns;         // the quad space's quarter turns while the page's galleys are laid
                                      // out upright (taken out of the quad space); 0 when none are parked
  DVKBuffer* tempDecorations;         // owned; ZPPageTempLine entries while the page is drawn or written
                                      // (text/zptldecorate_lines.h), NULL otherwise
};

// One temporary underline or strike-through line of a page: a heap visual linked into the display
// list, the slot and the character decoration record it was drawn from.
struct ZPPageTempLine {
  ZPVisual* visual;
  void* record;
  int32_t slot;
};

// The page's part, made (zero-filled) on first use; NULL for no page, or with DVK_ERR_NO_MEMORY
// when it cannot be made.
ZPPageText* zpPageText(ZPPage* page);
// Frees the part; a page freed while its temporary decoration lines are out gives them back.
void zpPageTextFree(ZPPage* page);
