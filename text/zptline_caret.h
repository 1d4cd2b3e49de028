// Caret, boxes and hit testing of text lines: where a line lies on its page, which line and
// character lie under a point, where the caret stands and what area to repaint after a change.
// Answers come from the geometry the line measure keeps (quad, box, dirtyBox, fullBox); nothing is
// changed but a line's repaint bookkeeping. Rectangles and quads given out are mapped through the
// page's quad space (as displayed).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/quad.h"

struct ZPPage;
struct ZPTLine;
struct ZPTLSelect;

// The best line a hit test has found so far. cls: 0 near the line's box, 1 inside the band of the
// line's height across its box, 2 inside the line's quad.
struct ZPTLHit {
  ZPTLine* line;
  float distance;
  int32_t cls;
};

// A hit record with nothing found (no line, distance 1000000, class 0).
void zpTLHitInit(ZPTLHit* hit);

// The area to repaint after a change of the line: the band of the line's height across its box,
// with what changed since the last call (dirtyBox) and every character's box. dirtyBox is set back
// to fullBox. 1; 0 for a NULL line or output.
int zpTLGetPageRect(ZPTLine* line, ZPRect* out);

// Caret quad before the character at index (the last character's quad at index == count; the
// caller puts the caret at its far edge). vertical is 1 for a vertical writing mode, rtl 1 for a
// right-to-left first character (both optional). 0; DVK_ERR_NO_SUCH_OBJECT "Line is empty" for a
// NULL or empty line; DVK_ERR_OUT_OF_RANGE "caret pos undefined" for an index outside 0..count.
int zpTLGetCaretPos(ZPTLine* line, int32_t index, ZPQuad* quad, int32_t* vertical, int32_t* rtl);

// The character's box; at index == count a zero-width box after the last character (at the line's
// start for an empty line). out, or NULL with DVK_ERR_OUT_OF_RANGE "zpTLGetCharBBox".
ZPRect* zpTLGetCharBBox(ZPTLine* line, int32_t index, ZPRect* out);

// The line of the line's chain on the page nearest to the point (tolerance 1.0); NULL when no line
// of the chain on the page has characters. A NULL page stands for the line's own page.
ZPTLine* zpTLFindLineAt(ZPTLine* line, ZPPage* page, float x, float y);

// The hit test's scan: from line to the chain's end, lines of the page that are not clipped away
// and hold characters replace the hit's best when they lie nearer (a higher class, or the same
// class and a smaller distance) or hold the point in their quad (the later line wins).
void zpTLFindNearestLine(ZPTLHit* hit, ZPPage* page, ZPTLine* line, const ZPPoint* point, float tolerance);

// The position in the line nearest to the point: the index of the character (list labels left
// out) whose centre lies nearest, count when the point lies beyond the line's end, never count on
// a line ending with a paragraph mark or line break. count for a line without candidates.
int32_t zpTLGetCharIndexAt(ZPTLine* line, float x, float y);

// The caret position in the line nearest to the point: before the character under the point
// (zpTLGetCharIndexAt) when the point lies in the half of it where reading starts, else after it, so
// that a click on a word's last letter puts the caret after the word. The same limits as
// zpTLGetCharIndexAt: never after a final paragraph mark or line break, count for a line without
// candidates.
int32_t zpTLGetCaretIndexAt(ZPTLine* line, float x, float y);

// The text line of the page's galleys (only Text Plus galleys with textPlusOnly) under the point of
// the page's own space: the best of zpTLFindNearestLine over every galley with the tolerance, and
// only a line inside or near its box (class 1 or 2), never the nearest of lines far from the point.
// NULL when none.
ZPTLine* zpPageFindTextLineAt(ZPPage* page, const ZPPoint* point, float tolerance, int textPlusOnly);

// Walks the words of a range of text. Freed by the caller with free().
struct ZPTLEnumWords {
  ZPTLine* line;        // current position; NULL once exhausted
  int32_t index;
  ZPTLine* endLine;
  int32_t endIndex;
  int32_t endLineReached;
  ZPTLine* guard;       // start line when the range ends before its start in that line
  int32_t reason;       // why zpTLEnumWordsNext gave 0: one of ZPTL_WORDS_*
};

// Why zpTLEnumWordsNext gave no word.
enum : int32_t {
  ZPTL_WORDS_TEXT_END = 0,   // the text ran out (also a range that ends before its start in one line)
  ZPTL_WORDS_RANGE_END = 1,  // the range end was passed
  ZPTL_WORDS_NO_WORD = -1,   // no word at the current position (an empty line or an index outside
                             // it); the error is recorded and the enumerator stays where it is
};

// A new enumerator over the range (tag "zpTLEnumWords"); NULL with DVK_ERR_NO_MEMORY.
ZPTLEnumWords* zpTLEnumWords(ZPTLine* startLine, int32_t startIndex, ZPTLine* endLine, int32_t endIndex);
// The next word: 1 with its selection (free()) and text without soft hyphens (free()); either is
// NULL for a word without characters or text. Words begin before the range end; the word in
// which the range begins is taken whole. 0 when there is none, both outputs NULL and the reason in
// the enumerator's reason field.
int zpTLEnumWordsNext(ZPTLEnumWords* words, ichar** text, ZPTLSelect** selection);
// Puts the enumerator at the position and steps forward to the first alphabetic character after it.
void zpTLEnumWordsReset(ZPTLEnumWords* words, ZPTLine* line, int32_t index);
