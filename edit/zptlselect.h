// Text selections: a run of characters inside one galley chain (story), named by its first and last
// character visuals. Editing may delete characters, so positions are always found again by search
// from the selection's line; a lost end is found again from the length. Selections are plain heap
// records the caller frees with free(); they own nothing they point to.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPDict;
struct ZPText;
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

// ---- Editing -----------------------------------------------------------------------------------
// Deletes the selected characters after the selection and chain snapshots for undo (the story's
// last paragraph mark stays); a paragraph merged from inside keeps the attributes of the one where
// the deletion started. Then the chain is reflowed. 0, the deletion's error (what was deleted
// stays deleted), or the reflow's error.
int zpTLSelectDelete(ZPTLSelect* selection);
// ---- Undo snapshots and sizes -------------------------------------------------------------------
// Snapshot of the chain of the selection's start line (zpTLSaveChainSnapShots). 0.
int zpTLSelectRecordSnapShots(ZPTLSelect* selection);
// Records the selection, then gives every selected character whose size is positive the size with
// a size undo record (its content size too), marks the page edited and places the lines again.
// 0, or the first record's error.
int zpTLSelectSetFontSize(ZPTLSelect* selection, float size);
// Places the characters of every line of the selection again from its first and marks the lines
// for layout.
void zpTLSelectRelayout(ZPTLSelect* selection);
