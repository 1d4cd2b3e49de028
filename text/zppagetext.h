// What a page holds of the text layer beside its galleys: the lines that were given a character
// buffer, whether right-to-left lines stand in reading order, the quarter turns parked while the
// galleys are laid out upright, and the temporary decoration lines of a page being drawn or
// written. The page owns the part (ZPPage's textPart); it is made on first use and freed with the
// page (text/zptexthooks.h).
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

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
  // Whether the text lines are current: the page's edit count and the document's layout generation
  // when they were last built (a build count of 0: never), and whether a check found them stale.
  uint32_t tlineBuildCount;
  int32_t layoutGeneration;
  uint8_t tlinesRebuilt;
  DVKBuffer* gapLines;                // owned; text-gap line points (ZPPoint, two a line), NULL until one is found
  uint8_t structureKept;              // the editor structure keeps its text-gap lines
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
// Whether the page's text lines are to be built again: always without check, else unless they
// were built at the page's present edit count and the document's layout generation (a stale answer
// marks them rebuilt). 0 for NULL.
int zpPageTLinesStale(ZPPage* page, int check);
// The edit count at the last build of the text lines (0: not built); setting it says they were
// built then. A count that cannot be kept for want of memory leaves them stale.
uint32_t zpPageGetTLinesBuildCount(ZPPage* page);
void zpPageSetTLinesBuildCount(ZPPage* page, uint32_t count);
// The document's layout generation the text lines were built at (0 until set).
int32_t zpPageGetTLinesGeneration(ZPPage* page);
void zpPageSetTLinesGeneration(ZPPage* page, int32_t generation);
int zpPageGetTLinesRebuilt(ZPPage* page);
void zpPageSetTLinesRebuilt(ZPPage* page, int flag);

// The mark that keeps an editor structure's text-gap lines; together with a valid structure the
// text-gap passes leave the page alone. 0 for NULL.
int zpPageGetStructureKept(ZPPage* page);
void zpPageSetStructureKept(ZPPage* page, int flag);

// The page's text-gap line list: its points (two a line, page space) and their count; NULL and 0
// when the page has none.
ZPPoint* zpPageGetGapLines(ZPPage* page, int32_t* count);
// Sets point i to (-1000000, -1000000); nothing for an index outside the list.
void zpPageClearGapPoint(ZPPage* page, int32_t i);
// Empties the list (a new parse finds its lines again).
void zpPageClearGapLines(ZPPage* page);
// Appends one point; 0 or DVK_ERR_NO_MEMORY.
int zpPageAddGapPoint(ZPPage* page, const ZPPoint* point);
// Keeps the first count points, dropping those after them.
void zpPageTruncateGapLines(ZPPage* page, int32_t count);

// Frees the part; a page freed while its temporary decoration lines are out gives them back.
void zpPageTextFree(ZPPage* page);
