// Attribute changes of the object selection: fill and stroke removed or set, line widths, arrow
// heads, hiding and showing, locking, opacity, galleys marked for export, and colours replaced
// across a page. Each change the user can undo records the old state of every changed object on
// the selection's undo stack, in one group under the label given here unless said otherwise; a
// failing operation returns its error at once and leaves its group open for the caller to discard
// (zpSelectUndoDiscardOpenGroup). A changed page is marked edited.
#pragma once
#include <cstdint>

#include "runtime/quad.h"

struct ZPColour;
struct ZPPage;
struct ZPSelect;
struct ZPVisual;

enum { ZPSELECT_PAINT_FILL = 1, ZPSELECT_PAINT_STROKE = 2 };

// Removes the fill (which 1) or stroke (2) of the selectable leaves; a Border group's background
// keeps its fill and its frame its stroke. A path that clips and fills keeps its clip. "remove
// fill" / "remove stroke". 0 or the error code.
int zpSelectRemovePaint(ZPSelect* select, int32_t pageNum, int which);
// zpSelectRemovePaint(1) when the selection has paint.
int zpSelectRemoveFill(ZPSelect* select, int32_t pageNum);
int zpSelectRemoveStroke(ZPSelect* select, int32_t pageNum);
// Gives the selectable leaves (Border frames and backgrounds left out) the fill colour (which 1,
// filling switched on) or stroke colour (other, stroking switched on); with keepSpace the colour
// is converted into each object's present space. Records each change; the caller opens and closes
// the undo group. 0 (nothing done when the selection has no paint) or the error code.
int zpSelectSetColour(ZPSelect* select, const ZPColour* colour, int32_t pageNum, int which, int keepSpace);
// Arrow kinds 0 to 10 at the start and end of each stroked path that is no clip (-1 leaves that
// end as it is); a path without an Arrows group gets one, which takes its place in the selection.
// "change line arrows". DVK_ERR_OUT_OF_RANGE "Start Arrow head" / "End Arrow head" for another kind.
int zpSelectSetArrows(ZPSelect* select, int32_t pageNum, int32_t start, int32_t end);
// The width of every painted leaf that is no guide. "change line width". 0 or the error code.
int zpSelectApplyLineWidth(ZPSelect* select, float width, int32_t pageNum);
// zpSelectApplyLineWidth when the selection has paint.
int zpSelectSetLineWidth(ZPSelect* select, float width, int32_t pageNum);
// Hides the selected objects (groups with their members); they stay selected. "hide selection".
int zpSelectHide(ZPSelect* select, int32_t pageNum);
// Shows every object of the page the user hid (inside Clip groups too); what hides because its
// layer is off stays hidden. "show all".
int zpPageShowAll(ZPSelect* select, int32_t pageNum);
// Locks the selected objects and clears the selection. "lock selection". 0 whatever happens.
int zpSelectLock(ZPSelect* select, int32_t pageNum);
// Unlocks one visual and makes it (its outermost object group) the only selected one. 0.
int zpSelectUnlockVisual(ZPSelect* select, ZPPage* page, ZPVisual* visual);
// Unlocks and selects every locked object of the page. "unlock all". 0 whatever happens.
int zpPageUnlockAll(ZPSelect* select, ZPPage* page);
// The opacity of every selected object; a save writes one opacity ExtGState per page for each
// opacity given. "set opacity". 0 or the error code.
int zpSelectSetOpacity(ZPSelect* select, float opacity, int32_t pageNum);
// Negates the "MarkForExport" attribute of every selected galley (and of galleys inside selected
// groups). No undo. 0 or the error code.
int zpSelectToggleMarkForExport(ZPSelect* select);

// The request of a colour replacement, filled by the colour replacement dialog.
struct ZPColourReplace {
  ZPColour* findColour;  // NULL: nothing matches
  int32_t findBlue, findGreen, findRed;
  int32_t replaceFill;
  int32_t replaceStroke;
  ZPColour* newColour;
  int32_t keepSpace;
  int32_t includeText;
  int32_t includePaths;
  ZPRect changed;  // union of the changed boxes when collection is asked
  int32_t total;   // objects changed over all pages of one run
};
// Replaces fill and/or stroke colours within 12 of the find colour's RGB bytes by newColour on the
// page's objects, one undo record per colour (no group). With collect the changed boxes go into
// request->changed. *count and request->total count the changed objects. DVK_ERR_MISSING_ARGS
// "missing arguments for zpPageReplaceColours" without a page or request.
int zpPageReplaceColours(ZPPage* page, ZPSelect* select, ZPColourReplace* request, int collect, int32_t* count);
