// Galley boxes as shapes: upright layout of rotated boxes, moving, resizing and transforming a box
// with its lines, setting a new box up, filling it with lines, spare lines, growth with the text
// and keeping a box on its page.
//
// Layout runs in upright space: zpTLGalleyUnrotate turns every box of a chain upright (and takes the
// quarter turns of their pages out of the page quad spaces), zpTLGalleyRerotate turns them back.
// The pair nests; only the outermost pair turns anything. While a box is unrotated its quad is
// upright and its rotation holds the angle (degrees) it is turned back by.
//
// Functions that return int give 0 or the thread's error code unless they say otherwise; a NULL
// box or line does nothing (0).
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;

// ---- Upright layout ----------------------------------------------------------------------------
// Enter and leave upright layout space for every box of the line's chain; calls nest in pairs.
// A box whose quad leans by less than 1 degree is laid out as it stands.
int zpTLGalleyUnrotate(ZPTLine* line);
int zpTLGalleyRerotate(ZPTLine* line);
// Leaves one level for the box alone; the page's parked rotation stays parked.
int zpGalleyRerotateOne(ZPPage* page, ZPTextGalley* box);

// ---- Transforms --------------------------------------------------------------------------------
// Transforms the box's characters (every child visual for a box without lines), its quad and
// bounds, its lines and, for a scale other than 1, its tab stops and the lengths of its paragraphs.
// Line widths take the scale only while the scale-line-width setting is on.
int zpGalleyApplyMatrix(ZPPage* page, ZPTextGalley* box, const ZPMatrix* matrix, float scale);
// The box's quad, bounds and lines follow a transform its characters already had; the box stops
// growing and its chain is reflowed.
int zpGalleyTransform(ZPTextGalley* box, const ZPMatrix* matrix);
// Brings the box's lines to the characters after a transform: limits from the box, start points
// and baselines, quads and rectangles.
int zpGalleyTransformLines(ZPTextGalley* box, const ZPMatrix* matrix);
// Multiplies StartIndent, EndIndent, TextIndent, SpaceAfter and an AtLeast or Exactly Leading of
// every paragraph of the box by the scale.
int zpGalleyScaleParaAttribs(ZPTextGalley* box, float scale);

// ---- Bounds ------------------------------------------------------------------------------------
// Moves or resizes a box (an edit, with undo): lines shift with the top edge, are marked when only
// the bottom moves, and follow the side edges with their limits.
int zpGalleySetBounds(ZPTextGalley* box, const ZPRect* rect);
// The same in page space without turning the box (keeping a box on its page).
int zpGalleyMoveTo(ZPTextGalley* box, const ZPRect* rect);
// Bounds, quad, id and stored attributes of a box made for the line chain from its first line.
int zpGalleySetupBox(ZPTextGalley* box, const ZPRect* rect);
void zpGalleySetQuad(ZPTextGalley* box, const ZPQuad* quad);
// Bounds and quad from the box's lines (a box made from analysed text).
int zpGalleyRecalcBounds(ZPTextGalley* box);

// ---- Lines of a box ----------------------------------------------------------------------------
// Adds empty lines 1.2 sizes apart below the box's last line until one lies on or below the bottom.
int zpGalleyFillLines(ZPTextGalley* box);
// Whether a line height below the line lies on or below its box's bottom edge, where line filling
// adds the box's last line (the chain upright; false for a line without box).
bool zpGalleyNoLineFitsBelow(ZPTLine* line, float height);
// One more line after the box's last line, a spare one when the box keeps any.
int zpGalleyAddLine(ZPTextGalley* box);
// After a size change: text below the bottom goes on to the next box, else the box is filled.
int zpGalleyRefitLines(ZPTextGalley* box);
// Lines without run-around take the box's left and right edges (layout space) as limits.
void zpGalleySetLineLimits(ZPTLine* first);
int zpTLHasRunaround(ZPTLine* line);
// A different value marks the line for reflow.
void zpTLSetRunaround(ZPTLine* line, int on);
// 0 in reflow-line mode; else 1 when the box is at least twice as high as its first line's ascent.
int zpGalleyIsTallEnough(ZPTextGalley* box);

// ---- Spare lines -------------------------------------------------------------------------------
// Cuts first..last (lines of one box, never its first line) out of the chain into the front of the
// box's spare list, counting them (with an undo record of the move).
int zpGalleyStashLines(ZPTLine* first, ZPTLine* last);
// zpGalleyStashLines of first..last without the box's first line.
// Moves the text of the lines first..last of one box to the start of the line after last (the
// next box's first line), in order; the lines are left empty. 0, or an error code with the text
// moved so far kept in order.
int zpGalleyPushText(ZPTLine* first, ZPTLine* last);
int zpGalleyDropLines(ZPTLine* first, ZPTLine* last);
// Lines stashed since the last reset.
int32_t zpGalleyGetSpareCount(ZPTLine* line);
void zpGalleyResetSpareCount(ZPTLine* line);
// Union of the rectangles of the lines last stashed: from the first spare line that has one, as
// many as the spare count. 1 when that found any, else 0 with an all-zero rectangle.
int zpGalleyGetSpareRect(ZPTLine* line, ZPRect* out);

// ---- Growth ------------------------------------------------------------------------------------
// Whether the box may grow (CanGrow, else the overset remedy setting) and its minimum height.
// Never for a chain with auto-fit, a box whose first line keeps its words on one line, or a chain
// of more than two boxes.
int zpGalleyCanGrow(ZPTextGalley* box, int32_t* minHeight);
// CanGrow := on, MinHeight := 4.
int zpGalleySetCanGrow(ZPTextGalley* box, int on);
// Lets the chain's last box follow its text: the bottom moves to the text's end (not above the
// minimum height), page heights are rounded up to GrowthStep, and with MoveObjects the objects
// below move down and the page grows.
int zpGalleyGrow(ZPTLine* line);

// ---- Keeping a box on its page -----------------------------------------------------------------
// 1 when more than 10 percent of the box's bounds lie on its page's crop box.
int zpGalleyOverlapsPage(ZPTextGalley* box);
// The box's bounds with the corners that lie outside the page's crop box (narrowed by 5 points at
// the sides) moved onto it, in the box's own frame; 1 when a corner moved.
int zpGalleyClipQuadToPage(ZPTextGalley* box, ZPPage* page, ZPRect* out);
// With the keep-on-page setting on, moves a box that lies mostly on its page wholly onto it. 1 when
// the box moved, 0 when it did not; a failure of the move gives its code.
int zpGalleyClipToPage(ZPTextGalley* box, ZPPage* page);

// ---- Hit testing -------------------------------------------------------------------------------
// Whether the point lies within the tolerance of an unlocked box of the line's chain on the page.
int zpTLHitGalley(ZPTLine* line, ZPPage* page, float x, float y, float tolerance);

// Rebuilding the frame a box has on the page after its geometry changed is the editing layer's
// (zpGalleyUpdateFrame, edit/zpselect_border.h): the engine's set-up installs it here for the whole
// process, and without it a box's frame stays as it was. The previous hook.
using ZPGalleyFrameHook = int (*)(ZPTextGalley* box);
ZPGalleyFrameHook zpGalleySetFrameHook(ZPGalleyFrameHook hook);
