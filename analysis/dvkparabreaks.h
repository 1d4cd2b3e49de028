// Simulated bold text, and the passes that set and undo paragraph breaks inside line chains.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKLine;
struct DVKPage;
struct ZPPage;
struct ZPVisual;

enum { DVK_BOLD_MAX_COPIES = 99 };

// One copy of a candidate character.
struct DVKBoldCopy {
  ZPVisual* visual;
  int32_t charIndex;
  ZPQuad quad;
  uint8_t taken;
};

// A character that may be printed several times.
struct DVKBoldCand {
  ZPVisual* visual;
  int32_t charIndex;
  DVKBoldCopy copies[DVK_BOLD_MAX_COPIES];
  int32_t copyCount;
};

// 1 when at least one character was found printed several times, 0 when none; a negative error
// code on failure.
int paraDetectBold(ZPPage* corePage);
// What the last paraDetectBold of the calling thread found on corePage: 1 for a print that lies
// under the kept copy of a bold run (word building leaves it out), or for the kept run itself.
// The page's display list is never changed by the detection.
int boldIsDroppedCopy(const ZPPage* corePage, const ZPVisual* visual);
int boldIsSimulated(const ZPPage* corePage, const ZPVisual* visual);
// Forgets the findings of corePage (before the page goes).
void boldForget(const ZPPage* corePage);
// Prints every simulated-bold text visual again twice, shifted left and right. 0 or an error code.
int boldMakeCopies(ZPPage* corePage);
// The paragraph passes, in the order analyseGalleys runs them. 0 or an error code.
int paraUndoFalseIndents(DVKPage* page);
int paraBidiBreaks(DVKPage* page);
int paraMarkListItems(DVKPage* page);
int paraShortLineBreaks(DVKPage* page);
int paraAllLineBreaks(DVKPage* page);
int paraBreakAtSpeech(DVKPage* page);
// 1 when the line starts with a list label followed by text; the index of the text's first word
// into *textStartOut, whether the label is a bullet or dash into *bulletOut.
int paraLineLabelEnd(const DVKLine* line, int32_t* textStartOut, int* bulletOut);
int32_t lineWordAfterBreaks(const DVKLine* line, int32_t n);
// The width of a line's first word as read: the first run up to its first space, joined by the
// runs that touch it (no blank put between them and a gap under a space's width).
float lineFirstReadWordWidth(const DVKLine* line);
int chainIsRightToLeft(const DVKLine* firstLine);
int lineStartsQuote(const DVKLine* line);
