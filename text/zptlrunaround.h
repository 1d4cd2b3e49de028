// Run-around: text of a galley box flowing around the pictures, filled shapes and other boxes that
// lie over it, widening a box to its column, and stretching objects beside a growing box.
//
// Run-around is active on a page only while the engine's run-around switch is on; this version
// has no such switch and computes no profiles, so boxes keep their full width.
#pragma once
#include "runtime/zpmatrix.h"

struct DVKQuadSpace;
struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;
struct ZPVisual;

// Sets the line's free span at baseline y from its box's profile; 1 when the line runs around. A
// line whose box has no profile loses its run-around flag (0).
int zpTLApplyRunaround(ZPTLine* line, float y, int flag);
// Widens a box up to its nearest obstacle or gives a column box its saved quad back; 1 when the box
// changed.
int zpGalleyFitColumn(ZPTextGalley* box, float gap);
// Stretches a visual beside a growing box: the band is the box before it grew (top a, bottom b),
// offset how far its bottom moved. Text is left alone. 0 or an error code.
int zpVisualStretch(ZPPage* page, ZPVisual* visual, const ZPRect* band, float offset, const DVKQuadSpace* space);
// Frees the box's profile and marks its lines for reflow.
void zpGalleyDropRunaround(ZPTextGalley* box);
