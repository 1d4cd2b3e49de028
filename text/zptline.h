// Text lines: the unit in which the layout engine holds laid-out text. A line is an ordered array of
// character visuals on one baseline inside one galley box; lines are linked into the galley chain of
// one story, which runs through every box of the story, across boxes and pages.
//
// A place in the text is a position: a line and a character index with 0 <= index <= count (count
// is the place after the last character). Operations that step positions take them by reference.
// Every operation accepts a NULL line and then answers NULL, 0 or does nothing.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/quad.h"

struct DVKBuffer;
struct ZPDoc;
struct ZPFont;
struct ZPPage;
struct ZPTextGalley;
struct ZPTLSelect;
struct ZPVisual;

// One line of laid-out text. Allocated zeroed from the page's pool (it lives and dies with its page)
// and never freed one by one.
struct ZPTLine {
  ZPPage* page;
  void* source;               // page-analysis paragraph the line was built from (opaque)
  DVKBuffer* charBuf;         // owns the array of character pointers
  ZPVisual** chars;           // data of charBuf: refreshed after every insertion or removal
  int32_t count;
  ZPQuad quad;                // union of the character quads, page space
  ZPRect box;                 // bounds of quad through the page quad space
  ZPRect dirtyBox;            // area touched since the last repaint query
  ZPRect fullBox;             // all characters including trailing blanks
  float left;                 // horizontal span available to the line
  float right;
  ZPPoint start;              // origin of the first character, page space
  float baseline;
  float shiftedBy;            // how far the lines after a grown or shrunk paragraph moved it
  float size;                 // largest size of the visible characters
  float charScale;            // set width / natural width of the non-space characters
  float wordScale;            // the same for the spaces
  uint8_t needsRepaint;       // changed in position or content since the chain was built for editing
  uint8_t needsReflow;
  uint8_t runaround;          // left and right come from the galley's run-around profile
  uint8_t hasTabTrailers;
  uint8_t fitFailed;          // justification cannot fit the line
  uint8_t hasLeaders;
  uint8_t onceMark;
  uint8_t typedInto;          // characters were typed into the line since its last layout, none deleted
  int32_t bidiPending;        // the characters stand in reading order
  ZPVisual* trailer;          // tab-leader visual after the last character; not one of chars
  ZPTextGalley* galley;
  int32_t fitState;           // 0 normal, 1 laid out alone keeping its words on one line
  void* cache;                // layout snapshot kept by justification
  ZPTLine* prev;
  ZPTLine* next;
  // The page's list of lines that were given a character buffer (zpTLEnsureCharBuf), so that the
  // buffer of a line no chain leads to any more goes with the page's galleys too.
  ZPTLine* nextBuffered;
  uint8_t bufferListed;
};

// Codes of the control-character font.
enum : int32_t {
  ZPTL_PROVISIONAL_MARK = 1,
  ZPTL_TAB = 9,
  ZPTL_PARA_MARK = 10,
  ZPTL_LINE_BREAK = 13,
  ZPTL_BLANK = 0xE001,
};

// ---- Creation, chain and box structure ---------------------------------------------------------
// A zeroed line from the page's pool with an empty character buffer; bidiPending 1. NULL when the
// pool or the buffer cannot be had.
ZPTLine* zpTLCreate(ZPPage* page);
// a.next = b and b.prev = a (NULL sides skipped; a line linked to itself is left alone).
void zpTLLink(ZPTLine* a, ZPTLine* b);
ZPTLine* zpTLGetFirstLine(ZPTLine* line);
// The chain's end, then back over empty lines (never before the first line).
ZPTLine* zpTLGetLastLine(ZPTLine* line);
// Nearest following / preceding line that holds characters.
ZPTLine* zpTLGetNextLine(ZPTLine* line);
ZPTLine* zpTLGetPrevLine(ZPTLine* line);
ZPTLine* zpTLGetNextLineRaw(ZPTLine* line);
// Cuts the chain at both borders of the line's box, so that the box's lines form a chain of their own.
void zpTLDetachBox(ZPTLine* line);
ZPTLine* zpGalleyGetFirstLine(ZPTextGalley* galley);
// The n-th line (from 0) of the box, counting only its own lines; -1 gives its last line.
ZPTLine* zpGalleyGetLineAt(ZPTextGalley* galley, int32_t n);
// First line after the line's box.
ZPTLine* zpTLGetNextBoxLine(ZPTLine* line);
ZPPage* zpTLGetPage(ZPTLine* line);
int32_t zpTLGetPageNum(ZPTLine* line);
// The last box of the page's list of text groups.
ZPTextGalley* zpPageGetLastTextGroup(ZPPage* page);
// 1 when the line is the first of its chain, holds at most one character, and the lines after it up
// to the first non-empty one all belong to its box.
int zpTLIsLeadingEmptyLine(ZPTLine* line);
// Empties every line of the chain from its first line: their character buffers are freed. 0.
int zpTLClearGalleyLines(ZPTLine* line);
// The line's character buffer, made when it has none and listed with the line's page. 0 or
// DVK_ERR_NO_MEMORY.
int zpTLEnsureCharBuf(ZPTLine* line);
// Gives back the buffers of every listed line of the page and empties the list (the page's galleys
// go).
void zpTLReleaseListedBuffers(ZPPage* page);
// Gives back the buffers of the lines of line's chain and takes them off their page's list, for
// lines that live in a pool freed before their page (a form field's display list).
void zpTLReleaseChainBuffers(ZPTLine* line);
// Deletes the control characters of every line of the chain but the last from the page.
void zpTLStripControlChars(ZPTLine* line);
// Puts the character pointer into the line's array at index (clamped to 0..count). 0 or
// DVK_ERR_NO_MEMORY with the line unchanged.
int zpTLPutCharPtr(ZPTLine* line, int32_t index, ZPVisual* character);
// Takes the pointer at index out of the line's array (the visual stays where it is); NULL out of range.
ZPVisual* zpTLTakeCharPtr(ZPTLine* line, int32_t index);
// Moves the pointers from index start of from to the end into to's array at index at (clamped),
// in one step: a long line split or pushed on costs one copy, not one per character. 0,
// DVK_ERR_NO_MEMORY with both lines unchanged, or DVK_ERR_INVALID_ARG.
int zpTLMoveCharPtrs(ZPTLine* from, int32_t start, ZPTLine* to, int32_t at);

// ---- Character access --------------------------------------------------------------------------
int32_t zpTLGetCharCount(ZPTLine* line);
// Index past the end is clamped to the last character; an empty line or a negative index records
// DVK_ERR_OUT_OF_RANGE "zpTLGetChar" and gives NULL.
ZPVisual* zpTLGetChar(ZPTLine* line, int32_t index);
// Whether the character is in the document's control font; 0 out of range.
int zpTLIsControlChar(ZPTLine* line, int32_t index);
// The character's Unicode value (0 reads as 0xE001); 0 out of range.
ichar zpTLGetUnichar(ZPTLine* line, int32_t index);
// A new text (free()) of what the character stands for; NULL out of range or for nothing.
ichar* zpTLGetUnicharStr(ZPTLine* line, int32_t index);
// Clamped tests: a soft hyphen; a paragraph mark or line break; a paragraph mark.
int zpTLIsSoftHyphen(ZPTLine* line, int32_t index);
int zpTLIsBreakAt(ZPTLine* line, int32_t index);
int zpTLIsParaMarkAt(ZPTLine* line, int32_t index);
// 1 when the last character before trailing blanks is a hyphen (U+002D or U+00AD); lines of fewer
// than two characters give 0.
int zpTLEndsWithHyphen(ZPTLine* line);
uint32_t zpTLGetGlyphCount(ZPTLine* line);
// Text of the first count characters: a character of several units is written <units>; a
// character without any gives nothing. A new text (free()); NULL with DVK_ERR_NO_MEMORY.
ichar* zpTLGetStr(ZPTLine* line, int32_t count);
ichar* zpTLGetText(ZPTLine* line);
// Printable UTF-8 form of the line's text for log lines (free()); "(NULL)" for no line.
char* zpTLDebugStr(ZPTLine* line);
// zpTLGetChar, recorded as the document's edit character (with whether index == count).
ZPVisual* zpTLGetCharForEdit(ZPTLine* line, int32_t index);
// The document's edit character in the line's chain (or anywhere in the document).
ZPTLine* zpTLFindEditChar(ZPTLine* line, int32_t* index);
// The character's position in the line's chain, else on any loaded page of the document; NULL and
// index 0 when absent.
ZPTLine* zpTLFindCharLine(ZPTLine* line, ZPVisual* character, int32_t* index);
// The character's position in the page's galleys (only when built; the Any form without that test).
ZPTLine* zpPageFindCharLine(ZPPage* page, ZPVisual* character, int32_t* index);
ZPTLine* zpPageFindCharLineAny(ZPPage* page, ZPVisual* character, int32_t* index);
// Whether the line's first character is still in the page's display list.
int zpTLIsOnPage(ZPTLine* line);
// For an ordinary character in range: records its change-id undo entry and stamps it with the
// document's change number (not while a reflow runs).
void zpTLStampCharEdit(ZPTLine* line, int32_t index);

// ---- Paragraph queries -------------------------------------------------------------------------
ZPTLine* zpTLGetParaFirstLine(ZPTLine* line);
// The line after the first line, from this one on, that ends a paragraph.
ZPTLine* zpTLGetNextPara(ZPTLine* line);
// Lines from this one to the end of its paragraph (or chain), this one included.
uint32_t zpTLGetParaLineCount(ZPTLine* line);
int32_t zpTLGetParaCharCount(ZPTLine* line);
// Walks back while the previous line holds characters and ends with neither mark nor line break.
ZPTLine* zpTLGetBreakFirstLine(ZPTLine* line);
// Alignment code of the line's paragraph ('L' Start, 'C' Center, 'R' End, 'F' Justify, 'A'
// JustifyAll, 'f' JustifyRight), from its TextAlign name; 'L' without one. zpTLGetAlignCode is the
// same question.
int zpTLGetParaAlign(ZPTLine* line);
int zpTLGetAlignCode(ZPTLine* line);
// Writes the code's name as the paragraph's TextAlign. 0 or an error code (DVK_ERR_INVALID_ARG for
// an unknown code; the error of the paragraph attributes when the paragraph has none).
int zpTLSetParaAlign(ZPTLine* line, int code);

// ---- Navigation: 1 with the new position written, 0 when there is none ------------------------
int zpTLGotoNextChar(ZPTLine** line, int32_t* index);
int zpTLGotoPrevChar(ZPTLine** line, int32_t* index);
// As above, passing over paragraph marks, line breaks and soft hyphens.
int zpTLGotoNextCharX(ZPTLine** line, int32_t* index);
int zpTLGotoPrevCharX(ZPTLine** line, int32_t* index);
// One step in visual order; 0 while bidirectional handling is off.
int zpTLGotoAdjacentChar(ZPTLine** outLine, int32_t* outIndex, ZPTLine* line, int32_t index, int step);
int zpTLGotoVisualPrev(ZPTLine** line, int32_t* index);
int zpTLGotoVisualNext(ZPTLine** line, int32_t* index);
// One step (visual while bidirectional handling is on, unless logical is asked), passing over list
// labels.
int zpTLStepBackward(ZPTLine** line, int32_t* index);
int zpTLStepForward(ZPTLine** line, int32_t* index, int logical);
int zpTLGotoNextWord(ZPTLine** line, int32_t* index);
int zpTLGotoPrevWord(ZPTLine** line, int32_t* index);
// The nearest ordinary, non-label character back (else forwards) within the paragraph.
ZPTLine* zpTLGotoNearestOrdinaryChar(ZPTLine* line, int32_t* index);
// Moves a position off empty lines and past-the-end indexes; a chain of empty lines gets a
// paragraph mark.
void zpTLFixPosition(ZPTLine** line, int32_t* index);
// Logical index of the visually first (first != 0) or last character; 0 with bidirectional
// handling off or an empty line.
int32_t zpTLGetEndMostChar(ZPTLine* line, int first);
int32_t zpTLGetVisualLastChar(ZPTLine* line);
int32_t zpTLGetVisualFirstChar(ZPTLine* line);
// The character whose attributes new text at the position takes; blank gets a blank fallback.
ZPVisual* zpTLGetVisibleCharAt(ZPTLine* line, int32_t index, ZPVisual** blank);
// The font (and size) for new typing at the position, or at the selection's end.
ZPFont* zpTLGetFontAt(ZPTLine* line, int32_t index, ZPTLSelect* selection, float* size);

// ---- Geometry ----------------------------------------------------------------------------------
ZPQuad* zpTLGetLineQuad(ZPTLine* line);
ZPRect* zpTLGetLineBox(ZPTLine* line);
ZPQuad* zpTLGetGalleyQuad(ZPTLine* line);
// How far other's box lies right of line's box: the difference of their left edges in layout space
// (each through its own page's quad space). Subtracting it from an x of other's line gives that x
// in line's box coordinates, so lines of linked boxes standing side by side compare in one space.
// 0 when either line has no box or both share one.
float zpTLGetGalleyOffsetX(ZPTLine* line, ZPTLine* other);
// box with its left and right replaced by the line's limits.
ZPRect* zpTLGetLineRect(ZPTLine* line, ZPRect* out);
void zpTLGetLimits(ZPTLine* line, float* left, float* right);
// Writing the limits marks the line for repaint and reflow.
void zpTLSetLimits(ZPTLine* line, float left, float right);

// ---- Change flags and finishing edits ----------------------------------------------------------
void zpTLSetChanged(ZPTLine* line);
void zpTLSetParaChanged(ZPTLine* line);
// needsReflow, cleared.
int zpTLTakeChanged(ZPTLine* line);
int zpTLChainNeedsRepaint(ZPTLine* line);
void zpTLChainClearRepaint(ZPTLine* line);
// Sets or clears the shown-invisible bit (bit 4 of the render flags) on every character.
void zpTLSetInvisibleFlag(ZPTLine* line, int on);
void zpTLSetClipped(ZPTLine* line, int on);
int zpTLIsAllClipped(ZPTLine* line);
// Sets the document's reflow-in-progress flag; the previous value.
int zpDocSetReflowing(ZPDoc* doc, int on);
// 1 when the document exists and no reflow is in progress (undo is recorded only then).
int zpDocNotReflowing(ZPDoc* doc);
// Stamps a character with the document's change number after recording its old stamp for undo
// (nothing while the document reflows, or for a visual that is not text).
void zpTextStampChangeId(ZPDoc* doc, ZPVisual* text);
// Shows the paragraph marks and other control characters of the line's chain (filled, with the
// shown-invisible bit) while the show-invisibles setting is on; hides them again (render mode 3).
void zpTLShowInvisibles(ZPTLine* line);
void zpTLHideInvisibles(ZPTLine* line);
// Clears the word spacing of every non-blank character of the line.
void zpTLClearWordSpacing(ZPTLine* line);
// Finishes an edit of the line's chain: characters move into the page pool; when anything changed
// the page counts an edit, enclosing forms are marked modified, invisibles are hidden and word
// spacing cleared. 0.
int zpTLCommitChain(ZPTLine* line);
// From this line on, every character outside its page's pool is replaced by a copy made there.
void zpTLAdoptChars(ZPTLine* line);
// Copies a character visual into the page's pool in its place in the display list; NULL with the
// allocator's error.
ZPVisual* zpPageAdoptVisual(ZPPage* page, ZPVisual* visual);

// ---- Line layout and spacing -------------------------------------------------------------------
// Measurements are taken afresh from the characters on every call; only the line's own fields keep
// them. Spacing values are those of the character record: charSpacing and wordSpacing are the
// spacing the layout applies, tabWidth the gap a tab fills, in the character's text-space units.

// Measures quad, box, fullBox and dirtyBox. The quad joins the first character with every character
// up to the last printable one (trailing blanks only count in fullBox); horizontal text reaches 10%
// of its height lower. An empty line is a zero-width box at left from baseline - 0.2 size to 1.2
// size above that (size 0 becomes 12). A blank glyph ending the line is marked removed; every other
// character of the line is shown.
void zpTLMeasureLine(ZPTLine* line);
// Derives each character's applied character and word spacing (tabs: their width) from the gaps
// between the characters, and the line's charScale and wordScale (set width / natural width of
// the non-space characters and of the spaces; left as they were without non-space width). The old
// values go onto the undo stack: one record for the character spacing, one per space for its word
// spacing.
void zpTLComputeSpacing(ZPTLine* line);
// From this line to the chain's end, characters without word spacing take the word spacing in
// effect (the last a space carried); spaces inside a line set it.
void zpTLSpreadWordSpacing(ZPTLine* line);
// The most common baseline height of a line of three or more characters, in the first character's
// text space, and (index) the first character on it; 0 and index 0 otherwise.
float mostCommonBaseline(ZPTLine* line, int32_t* index);
// Puts every character of a horizontal line on the most common baseline: a character off it keeps
// its height as rise, and a raised or lowered one more than 1 point smaller than the text around
// it becomes superscript (1) or subscript (-1). The characters are then placed again one after
// another. 0 or the error of the attribute store.
int zpTLSnapBaseline(ZPTLine* line);
// The largest size among the line's ordinary non-blank characters; without one, that of the lines
// before (an empty line gives 0; before the chain's start, the first character's size).
float zpTLGetLineFontSize(ZPTLine* line);
// Marks the last character holding a hyphen (U+002D or U+00AD) as a soft hyphen. 0 or the error of
// the attribute store.
int zpTLMarkLastHyphenSoft(ZPTLine* line);
// Every space character from the second on takes the fill and stroke colours of the one before it.
void zpTLMatchSpaceColours(ZPTLine* line);
// The most common (font, size) pair of the whole chain, of the line alone, and of one box's lines;
// size (optional for the first two) gets the size, 1 when there is no character (result NULL).
ZPFont* zpTLGetMostCommonFont(ZPTLine* line, float* size);
ZPFont* zpTLGetLineFont(ZPTLine* line, float* size);
ZPFont* zpGalleyGetMostCommonFont(ZPTextGalley* galley, float* size);
// Whether the chain's text fits its boxes: 1 overflow (a line justification could not fit; spare
// 1000000), 2 room to spare, 3 fits. Trailing lines that hold only a paragraph mark do not count.
// spare (optional) gets the depth in points by which the last line reaches below its box.
int32_t zpGalleyGetFitState(ZPTLine* line, float* spare);
// The vertical test behind the fit state, for a line of the chain's last box once that box is set
// up for editing (otherwise 0 and nothing written): state 1 when the line reaches below the box by
// more than a fifth of its ascent, 2 when it stays that far above, else 3; 1 for an overflow.
int zpTLCheckBottomFit(ZPTLine* line, int32_t* state, float* spare);
// A leading mode applied to a natural distance: "Auto" scales it by value (natural itself for
// value <= 0), "AtLeast" gives the larger of the two, any other mode value itself.
float zpTLApplyLeadingMode(float natural, const char* mode, float value);
// The line's leading mode (an interned name) and value; with auto-fit a factor of the size times
// the chain's leading adjustment. "Auto" and 1.2 without a mode.
void zpTLGetLeadingSpec(ZPTLine* line, const char** mode, float* value);
// Distance from this line's baseline to the next; fixed (optional) 1 when it must not grow with
// the line's size ("Exactly").
float zpTLGetLineLeading(ZPTLine* line, int32_t* fixed);
// SpaceAfter of the line's paragraph, with the chain's auto-fit adjustments.
float zpTLGetSpaceAfter(ZPTLine* line);
// The indents and the space after of paragraphs built from page text, worked out from the page
// geometry of the built lines (text/zptline_detect.cpp). 0 or the error code; 0 for NULL.
int zpTLDetectIndents(ZPTLine* line);
int zpTLDetectSpaceAfter(ZPTLine* line, ZPTLine* reference);
// Removes the spaces of a text line that the previous character's glyphs overlap. 0 for a line
// with nothing between its first and last character; 69 "not available in this version" otherwise,
// until the text layer gives characters their glyph positions.
int zpTextLineDropWideSpaces(ZPTLine* line);
