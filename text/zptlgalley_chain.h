// Editing the structure of galley chains: splitting a box into paragraphs, merging and joining
// boxes, linking a box into a chain and cutting it out again, moving overflow on into the next
// box, deleting text that lies in a rectangle or a selection, and the small operations the view's
// text tools use on boxes and selections.
//
// Functions that return int give 0 or the thread's error code unless they say otherwise. An error
// of an undo or text-editing step stops the operation where it happened.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPColour;
struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;
struct ZPTLSelect;
struct ZPVisual;
struct ZPFont;

// The error zpTLGalleyJoin raises when boxes stay apart, and the code zpTLLinkAtPoint gives for a
// box on another layer than the chain.
enum : int { ZPTL_ERR_JOIN = 75, ZPTL_ERR_LINK_LAYER = 53 };

// ---- Splitting ---------------------------------------------------------------------------------
// Splits the line's box after the line: a new box (new galley id, same rotation and unrotate depth)
// takes the lines after it and stays in the chain; the old box ends at the line's bottom and the
// new one runs from there to the old bottom, both keeping their side edges. The new box follows
// the old one in the page's galley list and in the display list. The new box; NULL with the error
// (DVK_ERR_INVALID_ARG when no line of the box follows the line).
ZPTextGalley* zpGalleySplitAfterLine(ZPTLine* line);
// One box per paragraph over the whole chain, in upright layout space: every box is split after
// each line that ends a paragraph and is followed in the box by a line with text, except that two
// single-character paragraphs at the very start of a box stay together.
int zpTLGalleySplitParas(ZPTLine* line);
// The boxes of the line's chain split into one box per paragraph (zpTLGalleySplitParas), the new
// boxes staying in the chain; DVK_ERR_INVALID_ARG without a line.
int zpTLSplitBlocks(ZPTLine* line);

// ---- Joining -----------------------------------------------------------------------------------
// Whether b can be merged into a: the same page, and every line of b that holds characters lies
// lower than the one before it, starting with a's last line that holds characters.
int zpGalleyCanJoin(ZPTextGalley* a, ZPTextGalley* b);
// Merges the box after the line's box into it: the union of both bounds becomes the box's bounds
// and quad, the lines and characters of the next box become its own, and the next box leaves the
// display list (marked removed; the page's galley list frees it with the page).
int zpGalleyMergeNext(ZPTLine* line);
// Merges, from the chain's first box on, every next box that zpGalleyCanJoin accepts into the box
// before it. Boxes that could not be merged are counted: error ZPTL_ERR_JOIN "Failed to join %d
// Galley/s" after the others were merged; otherwise the thread's error is cleared.
int zpTLGalleyJoin(ZPTLine* line);

// ---- Unlinking and linking ---------------------------------------------------------------------
// Cuts the box out of its chain, keeping the box's own text with it: its empty first line gets a
// paragraph mark; a previous box runs on into the box after this one, its last paragraph closed
// with a mark; without a previous box this box's last paragraph is closed. A snapshot of the
// chain and undo records of the links come first. The first line of the remaining chain, NULL when
// none remains or for a removed box; NULL with the error when a step failed. (zpGalleyUnlink is
// the same cut with a status, for the display list and linking.)
ZPTLine* zpGalleyUnlinkFromChain(ZPTextGalley* galley);
// Unlinks every box of the line's chain in turn.
int zpTLGalleyUnlinkAll(ZPTLine* line);
// Appends the box at the end of the line's chain (zpGalleyLinkTo on the chain's first box) and lays
// the chain out. The chain's first line; NULL when the box is in the chain already or with the error.
ZPTLine* zpTLGalleyAppend(ZPTLine* line, ZPTextGalley* box);
// The first box of the page's galley list with lines, not removed and not locked, whose quad holds
// the point: without a line its first line is the answer; a box in the line's chain is cut out of it
// (the remaining chain's first line); any other is appended to the chain (zpTLGalleyAppend) unless
// it lies on another layer than the chain's first box. NULL when no box is hit, when the last box of
// the chain was cut out, or when the link is refused; code (may be NULL) gets 0 or why:
// ZPTL_ERR_LINK_LAYER for another layer (nothing changed), else the failed step's error. The page's
// text lines stay current after a link or an unlink (no new build takes them apart).
ZPTLine* zpTLLinkAtPoint(ZPTLine* line, ZPPage* page, float x, float y, int32_t* code);
// Links the second text group's box after the chain of the first: that chain's first line, also
// when the second already belongs to it (nothing changes then). NULL when either is no text group
// with lines, when the two lie in different documents (DVK_ERR_INVALID_ARG) or a step failed.
ZPTLine* zpTLLinkGroups(ZPVisual* first, ZPVisual* second);
// Marks every page that holds a box of the line's chain edited, its text lines kept as they stand
// (they are what the page shows); the number of pages.
int32_t zpTLChainTouchPages(ZPTLine* line);
// The text lines of the pages of the line's chain are what those pages show: the next begin-edit
// keeps them. (Writing a page's content, as the view's picture snapshot does, counts as an edit
// and would otherwise have the lines, and the links between the chain's boxes, built anew.)
void zpTLChainKeepLines(ZPTLine* line);

// ---- Overflow ----------------------------------------------------------------------------------
// Moves the text of the box's clipped-away lines (from the first line whose characters are all
// clipped to the box's last line) to the start of the next box; those lines go to the spare list.
// Nothing for the chain's last box or a box without such a line.
int zpGalleyFlowOverset(ZPTextGalley* galley);
// zpGalleyFlowOverset on every overset box of the chain that has a following box; count (may be
// NULL) gets how many.
int zpTLFlowOverset(ZPTLine* line, int32_t* count);

// ---- Deleting text -----------------------------------------------------------------------------
// Deletes the visuals of the list (NULL entries skipped) in reading order: a paragraph mark or line
// break of a box stays; any other character leaves its line and the display list; a visual outside
// boxes leaves the display list. The deleted visuals that are not control marks are then put at the
// end of the display list as one run, first .. last, which the caller deletes with its undo record
// (a tab loses its attribute dict and a leading blank marker). Touched boxes are tidied: a box with
// text drops the characters of its leading lines without text and its top moves down to its first
// line with text; a box without text leaves the page (zpGalleyNoteRemoved). first and last get NULL
// when nothing was deleted.
int zpPageDeleteVisuals(ZPVisual** list, int32_t count, ZPPage* page, ZPVisual** first, ZPVisual** last);
// The selection's characters through zpPageDeleteVisuals.
int zpTLSelectDeleteVisuals(ZPTLSelect* selection, ZPVisual** first, ZPVisual** last);
// Every character of the page whose bounds lie inside the rectangle or overlap it by more than half
// of their own area, through zpPageDeleteVisuals.
int zpPageDeleteTextInRect(ZPPage* page, const ZPRect* rect, ZPVisual** first, ZPVisual** last);
// The text lying inside the box's bounds, other than the box's own, through zpPageDeleteTextInRect.
int zpGalleyDeleteCovered(ZPTextGalley* galley, ZPVisual** first, ZPVisual** last);
// The characters of the leading lines that hold no text (only control marks and tabs) are dropped
// and the box's top moves down to the top of its first line with text. Nothing for a box without
// text.
int zpGalleyDropEmptyText(ZPTextGalley* galley);

// ---- Boxes -------------------------------------------------------------------------------------
// Stroke width of every character of the box (zpVisualSetLineWidth with the width before scaling).
int zpGalleySetCharLineWidth(ZPTextGalley* galley, float lineWidth, float lineWidthBefore);
// Render mode (255 leaves it; bit 0x10 kept) and, when given, fill colour of every character.
int zpGalleySetCharPaint(ZPTextGalley* galley, int renderMode, const ZPColour* colour);
// A box leaving its page while it is in the page's galley list: an undo record, and the removed
// flag set, once.
int zpGalleyNoteRemoved(ZPTextGalley* galley);
// Hidden text shown for a while (on 0) and hidden again (on 1): render flags of every text visual
// but those inside Shade groups are saved and reduced to bit 0x10; turning back gives every visual
// its saved mode again (bit 0x10 as it stands then).
int zpPageToggleHidden(ZPPage* page, int on);
// Moves the line's box in the display list before the visual, or to the end of the list without one.
int zpPageMoveGalleyBefore(ZPPage* page, ZPTLine* line, ZPVisual* visual);

// ---- Queries and stamps ------------------------------------------------------------------------
// Whether the character is one of the chain's.
int zpTLChainHasVisual(ZPTLine* line, ZPVisual* visual);
// The first visual of the display list after the chain's last character that is not part of the
// chain; NULL when none.
ZPVisual* zpTLGetVisualAfterChain(ZPTLine* line);
// Stamps the characters of the word at the index, or of the words at both ends of the selection,
// with the document's current change number.
int zpTLStampWordAt(ZPTLine* line, int32_t index);
int zpTLStampSelectionWords(ZPTLSelect* selection);
// Index of the character nearest the point; an answer past the last character is the last index.
// -1 for an empty line.
int32_t zpTLHitTest(ZPTLine* line, float x, float y);
// 1 with the character's bounds, 0 when there is no such character.
int zpTLGetCharRect(ZPTLine* line, int32_t index, ZPRect* out);
// Rectangles of the selection's characters in text order, each as zpTLGetCharBBox gives it
// (free()); count gets how many. NULL when the selection has no start. flags is the caller's
// (unused).
ZPRect* zpTLGetCharBoxes(ZPTLSelect* selection, int flags, int32_t* count);
