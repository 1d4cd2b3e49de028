// Where the content stream placed its shown strings, in the operators it placed them with.
//
// Readers sum a text object's relative moves (Td, TD, T*) each in their own arithmetic, so a line
// that starts on a whole number in our reading may start a hair beside it in theirs, and a glyph on
// a pixel's edge falls on the other side of it. No written number gives every reader the sum the
// file gives it; the file's own operators do. So the interpreter keeps, for each shown string that
// follows a move, the moves since the string before it (operands as read), and the writer writes a
// line that still starts where it was read with those moves again, after the moves of the strings
// before it in its text object, rather than with a matrix of its own; a run along such a line goes
// on from it (content/write/zptexttofile.cpp). The CTM is summed the same way: text read under cm
// operators is written under those operators again (a chain of translations that returns to the
// page's origin leaves each reader a hair from it), so the interpreter keeps every cm read, each
// with the one before it in force.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPParseContext;
struct ZPText;

// One shown string's place. Places of one text object form a chain through previous; the moves of
// the chain from its start (the text object's start, or a place whose moves set the matrix) put a
// reader's line matrix where the file put it for the string.
struct ZPTextPlace {
  uint32_t previous;     // the text object's place before this one (1-based), 0 when none
  uint32_t movesAt;      // the place's operators in the page's moves text
  uint32_t movesLength;
  uint8_t setsMatrix;    // the operators start with a Tm: the chain starts again here
  uint8_t usable;        // read under the unit matrix or a known chain of cm, outside forms,
                         // upright text of scale 100 and no rise: a writer in the page's space
                         // can show the string with it (under cmChain's operators)
  uint32_t cmChain;      // the cm that made the CTM the string was read under; 0 for none
  float fontSize;        // Tf as read: the size the moves were made for
  float charSpacing;     // Tc as read where the string was shown (the text layer respaces its
                         // characters for their lines)
  ZPMatrix at;           // the glyph matrix they give the line's start
};

// ---- Reading (the text operators) -----------------------------------------------------------------
// A text object starts: no moves, no place before.
void zpTextPlaceBegin(ZPPage* page);
// A move read: the operator (Td or Tm) with its operands as read; Tm starts the chain again.
void zpTextPlaceMove(ZPPage* page, const char* op, const float* operands, int count);
// A move that cannot be written again (an operand out of range) loses the chain until the next Tm.
void zpTextPlaceLose(ZPPage* page);
// The string just made (text, with its glyph matrix set) takes a place when moves came before it;
// one that goes on from the string before it takes that string's line (its place's number too).
void zpTextPlaceString(ZPParseContext* ctx, ZPText* text);

// ---- Writing ---------------------------------------------------------------------------------------
// The place of a run starting at glyph matrix m (its first character text), when it still stands
// where it was read and can be shown with its moves; NULL otherwise.
const ZPTextPlace* zpTextPlaceFor(ZPPage* page, const ZPText* text, const ZPMatrix& m);
// The place whose line a run starting at glyph matrix m lies on (a run that went on from the
// string before it), with *tx the move along that line, in its text space, from the place to the
// run: the run can be placed by the place's moves and "tx 0 Td", on the very baseline the file
// gave the line. NULL when there is none.
const ZPTextPlace* zpTextPlaceLineFor(ZPPage* page, const ZPText* text, const ZPMatrix& m, double* tx);
// Appends to out the cm operators of chain, outermost first, and gives the CTM they make; false
// (out as it was) when the chain is not known.
bool zpTextPlaceAppendCm(ZPPage* page, uint32_t chain, std::string& out, ZPMatrix* ctm);
// Appends to out the operators that put a reader's line matrix at place: its own moves when the
// reader's line matrix is that of the place before it (chainAt, 0 when not known), else the chain's
// from its start (atStart: nothing has moved the reader's matrices since BT). Returns the place's
// number for the next call's chainAt, 0 when it wrote nothing.
uint32_t zpTextPlaceAppendMoves(ZPPage* page, const ZPTextPlace* place, uint32_t chainAt, bool atStart,
                                std::string& out);
