// Text lines built from the text of a parsed page: page analysis hands over the character visuals
// of each line it found, and these operations turn them into text lines of a new galley chain.
#pragma once
#include <cstdint>

#include "text/zptline.h"

struct ZPPage;
struct ZPVisual;

// One line from an array of n visuals; a NULL entry is a word boundary. source is the analysis
// paragraph the line came from (kept, never read). NULL when the line cannot be made.
ZPTLine* zpTLCreateFromVisuals(ZPPage* page, ZPVisual** visuals, int32_t n, void* source);
// A zero-width blank marker (0xE001 in the control font) from c's end point to (x, y).
ZPVisual* zpTextCreateGapMarker(ZPPage* page, ZPVisual* c, float x, float y);
// Puts back the tabs that analysis collapsed into tab-fill characters; the number inserted.
// intoPrev is set when they went to the end of the previous line.
int32_t zpTLRestoreTabs(ZPTLine* line, int32_t* intoPrev);
// Ends with a line break every line that is followed by a blank line. 0 or the error code.
int zpTLBreakBeforeBlankLines(ZPTLine* line);
// Flags every blank (code 32 or 0xE001, never the first or last character) whose start lies more
// than its own width inside the character before it (ZPTEXT_INSIDE_BLANK): the line keeps it, so
// that the line written again as it stands reads as the page did. A blank of any font set before
// characters the page drew before it goes back after them first. 0.
int zpTLMarkOverlappedBlanks(ZPTLine* line);
// Takes the flagged blanks out of the line and its page before the line is laid out; the
// character before each keeps the next one where it stood through its spacing. A line typed into
// since its last layout keeps them. 0.
int zpTLDropOverlappedBlanks(ZPTLine* line);
// Puts a chain whose lines run bottom to top into reading order.
void zpTLNormalisePara(ZPTLine* line);
// zpTLFinishNewLines (declared with the galley operations) finishes a new chain.
