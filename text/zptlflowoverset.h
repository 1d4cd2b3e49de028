// Text that runs out of a box of a linked chain: the lines that stand below the box's bottom move on
// into the boxes after it.
#pragma once
#include <cstdint>

struct ZPTLine;
struct ZPTextGalley;

// Whether text runs out of the box: lines that do not fit it (zpGalleyIsOverset), or a line after
// its first that stands more than half below its bottom.
int zpGalleyHasOverflow(ZPTextGalley* box);
// The lines of the box, from the first that stands more than half below the box's bottom to its
// last, are marked clipped (the box's first line stays: a box too low for one line keeps it), so
// that zpGalleyFlowOverset moves them on. 1 when any was marked, else 0.
int zpGalleyClipOverflow(ZPTextGalley* box);
// For every box of the line's chain that has a following box, in chain order: its overflow is
// marked (zpGalleyClipOverflow) and moved on into the next box (zpGalleyFlowOverset). count (may be
// NULL) gets how many boxes gave text on. 0 or the error code.
int zpTLFlowOversetText(ZPTLine* line, int32_t* count);
