// Text selections: a run of characters inside one galley chain (story), named by its first and last
// character visuals. Editing may delete characters, so positions are always found again by search
// from the selection's line; a lost end is found again from the length. Selections are plain heap
// records the caller frees with free(); they own nothing they point to.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPDict;
struct ZPPage;
struct ZPQuad;
struct ZPRect;
struct ZPText;
struct ZPTextGalley;
struct ZPTLine;
struct ZPVisual;

struct ZPTLSelect {
  ZPTLine* line;   // the line of the start when the selection was made: searches begin in its chain
  ZPText* start;   // first selected character
  ZPText* end;     // last selected character (inclusive)
  int32_t length;  // zpTLSelectGetLength when made
};

// ---- Making selections (NULL on failure) -------------------------------------------------------
// From the earlier of two characters of one chain to the later. Characters not found: NULL;
// characters whose lines the chain walk never meets: NULL with DVK_ERR_OUT_OF_RANGE "Cannot reach
// start/end of selection". A start on a soft hyphen moves one back, an end on one one forward.
ZPTLSelect* zpTLCreateSelection(ZPTLine* line, ZPVisual* a, ZPVisual* b);
// Between two positions, inclusive of both characters. A negative start index stands for the last
// character before the start line, an index at or past a line's end for the first character after
// it (else the line's last); a negative end index for the last character before the end line (with
// none, the range runs backwards and is turned round).
ZPTLSelect* zpTLSelectRange(ZPTLine* startLine, int32_t startIndex, ZPTLine* endLine, int32_t endIndex);
// The whole chain of the line; the paragraph that holds the line.
ZPTLSelect* zpTLSelectStory(ZPTLine* line);
ZPTLSelect* zpTLSelectPara(ZPTLine* line);
ZPTLSelect* zpTLSelectDup(const ZPTLSelect* selection);
// The word around a position: letters, digits, apostrophes (backwards only one at a time) and soft
// hyphens. A position in the spaces after a word takes that word; a word broken by a soft hyphen
// at a line end is taken across both lines, one after a hard hyphen starts at its own line; a
// character that is no word character (punctuation) is selected alone. NULL for a NULL or empty
// line or an index outside 0..count.
ZPTLSelect* zpTLSelectWord(ZPTLine* line, int32_t index);
// zpTLSelectWord at the line's character nearest to the point (page coordinates, as the line's
// quads); NULL when there is none.
ZPTLSelect* zpTLSelectWordAtPoint(ZPTLine* line, float x, float y);
// The words of one line: from the start of the word at its first character (in the line before
// when a soft hyphen breaks it) through the line's last character; a last word that carries on
// into the next line is taken whole, and before a paragraph mark the selection ends with the
// character after the last word. NULL for a NULL or empty line.
ZPTLSelect* zpTLSelectLine(ZPTLine* line);
// All text of one box (a Text group visual): its first line's first character through the last
// character of its last line that holds any. NULL for another visual or a box without text.
ZPTLSelect* zpTLSelectGalley(ZPVisual* galley);
// zpTLSelectGalley of the box that holds the line.
ZPTLSelect* zpTLSelectLineGalley(ZPTLine* line);
// The characters between two caret positions given in either order: the earlier position's
// character through the one before the later position. NULL when the positions are equal or
// cannot be ordered.
ZPTLSelect* zpTLSelectBetween(ZPTLine* lineA, int32_t indexA, ZPTLine* lineB, int32_t indexB);
// The run of characters around the position that share its field number (FID); NULL when the
// character there has none.
ZPTLSelect* zpTLSelectFieldAt(ZPTLine* line, int32_t index);

// ---- Changing a selection ----------------------------------------------------------------------
// count > 0: from (line, index) over count - 1 steps on; count < 0: to (line, index) from -count - 1
// steps back; 0: the line's first character alone. The length becomes |count| and the line that of
// the start. Nothing for a NULL selection or a NULL or empty line.
void zpTLSelectSetByCount(ZPTLSelect* selection, ZPTLine* line, int32_t index, int32_t count);
// Moves the start past leading apostrophes and hyphens (soft ones too) and the end back to the
// last letter or digit. The index in the end's line of the next letter or digit after the new end
// (that line's length when none); -1 when the selection cannot be found.
int32_t zpTLSelectTrimWord(ZPTLSelect* selection);

// ---- Queries (0 for a NULL selection or one that cannot be found) ------------------------------
// 1 while the start character is still in the text.
int zpTLSelectIsValid(ZPTLSelect* selection);
int zpTLSelectContainsChar(ZPTLSelect* selection, ZPVisual* character);
// The same record, or the same line, start and end (the length is not compared).
int zpTLSelectEqual(const ZPTLSelect* a, const ZPTLSelect* b);
// The start and the position after the end lie in one line.
int zpTLSelectIsOneLine(ZPTLSelect* selection);
// A single control mark (paragraph mark, line break, end mark) other than the blank marker.
int zpTLSelectIsSingleMark(ZPTLSelect* selection);
// Some line from the start's line to the end's holds only removed characters.
int zpTLSelectHasRemovedLine(ZPTLSelect* selection);
// Some line from the selection's line to the end's takes its limits from run-around.
int zpTLSelectHasRunaround(ZPTLSelect* selection);
// Some line of the selection lies in a TextPlus box; the line walk is stopped with DVK_ERR_CANCEL
// and an empty message, left in the thread's error slot.
int zpTLSelectInTextPlus(ZPTLSelect* selection);

// ---- Geometry on one page (page index, 0-based; displayed coordinates of the page) ---------------
// Arrays (free()) with their count; 0 and NULL when nothing of the selection lies on the page.
// Lines that hold only removed characters give nothing.
// One quadrilateral per line: the union of its selected characters' quadrilaterals.
ZPQuad* zpTLSelectionGetQuads(ZPTLSelect* selection, int32_t pageIndex, int32_t* count);
// One quadrilateral per selected character.
ZPQuad* zpTLSelectionGetCharQuads(ZPTLSelect* selection, int32_t pageIndex, int32_t* count);
// One rectangle per line, the union of its selected characters' boxes; within one box each
// rectangle's top is kept at or below the bottom of the one before, so they do not overlap.
ZPRect* zpTLSelectionGetBBoxes(ZPTLSelect* selection, int32_t pageIndex, int32_t* count);
// The union of those rectangles into out; 0, or (out untouched) the thread's error code when none
// lies on the page.
int zpTLSelectionGetBBox(ZPTLSelect* selection, int32_t pageIndex, ZPRect* out);

// ---- Boxes the selection passes through -----------------------------------------------------------
// The box of each run of selected characters in one box, in text order (free()); count gets the
// number. NULL and 0 when nothing is selected.
ZPTextGalley** zpTLSelectGetGalleyIds(ZPTLSelect* selection, int32_t* count);
// Those boxes' ids as decimal numbers joined by "," (free()); NULL when there are none.
char* zpTLSelectGetGalleyIdText(ZPTLSelect* selection);

// ---- Positions and text ------------------------------------------------------------------------
// The line and index of the start character. 0 when it is not found (outputs untouched).
int zpTLSelectGetStart(ZPTLSelect* selection, ZPTLine** line, int32_t* index);
// The position after the end character (the end character itself when it ends the chain). A
// deleted end is found again by stepping length - 1 characters from the start; the record's end
// is updated. 0 when it cannot be found.
int zpTLSelectGetEnd(ZPTLSelect* selection, ZPTLine** line, int32_t* index);
// The line and index of the end character itself. 0 when it is not found (outputs untouched).
int zpTLSelectGetEndChar(ZPTLSelect* selection, ZPTLine** line, int32_t* index);
// Characters from start to end, each line end counting one more unless the line ends in a soft
// hyphen; 0 when a character cannot be found.
int32_t zpTLSelectGetLength(ZPTLSelect* selection);
// The Unicode text of the selected characters, soft hyphens left out, nothing added at line ends.
// A new text (free()); NULL when the selection cannot be found or memory runs out.
ichar* zpTLSelectGetText(ZPTLSelect* selection);
// Calls fn(character, line, index, data) for every selected character in text order; the first
// non-zero answer ends the walk and the thread's error code (that answer when none is recorded) is
// returned. 0 otherwise.
typedef int (*ZPTLCharFn)(ZPVisual* character, ZPTLine* line, int32_t index, void* data);
int zpTLSelectEnumChars(ZPTLSelect* selection, ZPTLCharFn fn, void* data);
// Calls fn(line, data) for the lines from the selection's line through the line of its end
// character; stops as zpTLSelectEnumChars does.
typedef int (*ZPTLLineFn)(ZPTLine* line, void* data);
int zpTLSelectEnumLines(ZPTLSelect* selection, ZPTLLineFn fn, void* data);
// Calls fn(line, paragraph attributes, data) once per paragraph the selection touches, the end
// extended to its paragraph's end; stops as zpTLSelectEnumChars does.
typedef int (*ZPTLParaAttribsFn)(ZPTLine* line, ZPDict* attribs, void* data);
int zpTLSelectEnumParaAttribs(ZPTLSelect* selection, ZPTLParaAttribsFn fn, void* data);
// A new selection from the start of the start's paragraph to the end of the end's paragraph.
ZPTLSelect* zpTLSelectExtendToParas(ZPTLSelect* selection);
// Calls fn(characters, last, context) once per paragraph from the start to the position after the
// end (the character after the selection is included): the paragraph's characters within those
// bounds, soft hyphens left out, and the index of the last entry. The array lives only for the
// call. Stops as zpTLSelectEnumChars does; DVK_ERR_NO_MEMORY when the array cannot be had.
typedef int (*ZPTLParaCharsFn)(ZPVisual** characters, int32_t last, void* context);
int zpTLSelectEnumPara(ZPTLSelect* selection, ZPTLParaCharsFn fn, void* context);

// ---- Sizes -------------------------------------------------------------------
// Deleting and splitting the selected characters: edit/zptlselect_edit.h; zpTLSelectSetFontSize and
// the other setters of character attributes: edit/zptlselect_set.h.
// Places the characters of every line of the selection again from its first, gives each line the
// largest size of its visible characters and marks the lines for layout.
void zpTLSelectRelayout(ZPTLSelect* selection);

// ---- Runs and pairs of characters --------------------------------------------------------------
// The links zpPageIsolateRun changes, kept for zpPageRestoreRun.
struct ZPRunLinks {
  ZPVisual* before;     // the visual before the run
  ZPVisual* after;      // the visual after it
  ZPVisual* pageFirst;  // the page's first visual
  ZPVisual* pageLast;   // the page's last visual (append position)
};
// Links the run from first to last alone into the page's display list, so that the page draws
// only it; saved gets the links to put back. 1, or 0 (nothing changed) for a missing argument.
int zpPageIsolateRun(ZPPage* page, ZPVisual* first, ZPVisual* last, ZPRunLinks* saved);
// Puts back the links of zpPageIsolateRun for the same run.
void zpPageRestoreRun(ZPPage* page, ZPVisual* first, ZPVisual* last, const ZPRunLinks* saved);
// The characters at two indexes of the line; -1 stands for the first, resp. the last character,
// and an index outside the line gives NULL. 0.
int zpTLGetCharPair(ZPTLine* line, int32_t first, int32_t second, ZPVisual** a, ZPVisual** b);
// 1 when a walk of the line's chain from its first line meets a before b, or meets neither; 0
// when it meets b first.
int zpTLCharsInOrder(ZPTLine* line, ZPVisual* a, ZPVisual* b);
