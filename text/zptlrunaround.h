// Run-around: text of a galley box flowing around the pictures and other boxes that lie over it,
// widening a box to its column, and stretching objects beside a growing box.
//
// A box's profile samples its height at two samples per font size; each sample holds how far the
// obstacles intrude from the box's left and right edges at that height. A line then takes the free
// span of its box at its own height. Run-around is active on a page only while the engine's
// run-around switch is on and the page is not marked too complex.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKQuadSpace;
struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;
struct ZPVisual;

// One sample of a profile (ZPTextGalley::runaround): position as a fraction of the box height from
// its bottom edge, intrusion from the left and from the right edge (points), and the id of the
// obstacle that set it (0: none).
enum : int { ZPRA_T = 0, ZPRA_LEFT = 1, ZPRA_RIGHT = 2, ZPRA_OBSTACLE = 3 };
// Most samples a profile holds, whatever the box height and font size: a box with a tiny or
// missing font size would otherwise ask for millions.
constexpr int32_t kRunaroundMaxSamples = 8192;

// 1 when the run-around switch is on and the page is not marked too complex.
int zpPageRunaroundActive(ZPPage* page);

// The visual's "Runaround" value: 1 = an obstacle (for a box: it takes part); absent counts as 1.
// Kept with the visual's style values (a picture's own dictionary, a box's attribute dict), which a
// save writes.
int zpVisualGetRunaround(ZPPage* page, ZPVisual* visual);
// Sets it; a value that already reads so is not written. 0 or an error code.
int zpVisualSetRunaround(ZPPage* page, ZPVisual* visual, int on);
// The gap kept between an obstacle and the text ("Offset"); def when absent.
float zpVisualGetRunaroundOffset(ZPPage* page, ZPVisual* visual, float def);
int zpVisualSetRunaroundOffset(ZPPage* page, ZPVisual* visual, float offset);

// Page set-up: every box on its page takes part, every picture over a box is an obstacle unless the
// text of a box already crosses it; then the profiles and the paragraph breaks that a moved left
// edge makes. 0 or an error code (nothing on a page where run-around is not active).
int zpPageInitRunaround(ZPPage* page);
// The profile of every box of the page, box by box; stops at the first error. On a page without
// unsaved edits each profile is fitted to the existing lines: the gaps from what the lines keep
// (at most largestOffset), the intrusions no deeper than the lines, and a line beside an obstacle
// that a line break ends in the middle of a phrase loses the break.
int zpPageComputeRunaround(ZPPage* page, float largestOffset);
// One box's profile from the obstacles over it, fitted as above. 0 or an error code.
int zpGalleyComputeRunaround(ZPTextGalley* box, float largestOffset);
// Adds one obstacle (its quad grown by gap) to the box's profile. An existing profile keeps its
// count; one smaller than the box now needs is error 1 "Profile too small for galley".
int zpPageComputeGalleyRunaround(ZPTextGalley* box, ZPVisual* obstacle, const ZPQuad* quad, float gap);
int zpGalleyHasRunaround(ZPTextGalley* box);
// Frees the box's profile and marks its lines for reflow.
void zpGalleyDropRunaround(ZPTextGalley* box);
// Swaps the left and right intrusions of every sample and marks the box's lines for reflow.
void zpGalleyMirrorRunaround(ZPTextGalley* box);

// 1 when the box's profile intrudes at the line's height: the free span's left and right x (in the
// box's upright frame, as the line's limits are) and the intrusions. Outputs may be NULL.
int zpTLGetRunaroundSpan(ZPTLine* line, float* leftX, float* rightX, float* leftIn, float* rightIn);
// Sets the line's free span at baseline y from its box's profile; 1 when the line runs around. A
// line whose box has no profile, or that the profile leaves alone, loses its run-around flag (0).
int zpTLApplyRunaround(ZPTLine* line, float y, int flag);
// 1 when the obstacle's quad grown by gap overlaps the chord through the middle of the line.
int zpTLCrossesObstacle(ZPTLine* line, ZPVisual* obstacle, float gap);
// 1 when the line through point at angle (degrees) crosses the quad grown by gap: chord gets the
// two crossing points, ordered along the line.
int zpRunaroundObstacleChord(ZPPoint chord[2], ZPVisual* obstacle, const ZPQuad* quad, ZPPoint point, double angle,
                             float gap);

// Widens a box up to its nearest obstacle or gives a column box its saved quad back; 1 when the box
// changed.
int zpGalleyFitColumn(ZPTextGalley* box, float gap);
// Boxes of the list made from a page's analysed text, of several lines and holding left-aligned
// paragraphs, take the width of their column on the right: to the right edge the page's text
// reaches, short of what the page draws beside them (a box whose lines end together at its right
// edge is as wide as its column already). Boxes whose paragraphs are set flush right (none
// left-aligned) take it on the left in the same way. A box's other paragraphs keep their measure
// through their indent on that side, and no line moves. 0 or the error of setting an indent.
int zpPageWidenGalleysToColumns(ZPPage* page, ZPTextGalley** boxes, int32_t count);
// 1 when another visual of the list covers more than 90 percent of the visual's bounds.
int zpVisualMostlyCovered(ZPVisual** list, int32_t count, ZPVisual* visual);
// Runs the indent paragraph-break detection over every box of the page. 0 or an error code.
int zpPageRunaroundParaBreaks(ZPPage* page);
// Stretches a visual beside a growing box: the band is the box before it grew (top a, bottom b),
// offset how far its bottom moved. Text is left alone. 0 or an error code.
int zpVisualStretch(ZPPage* page, ZPVisual* visual, const ZPRect* band, float offset, const DVKQuadSpace* space);
