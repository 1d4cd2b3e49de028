// The text scan: the sorted word list into lines, paragraphs and galleys; the page's pictures;
// the document's style cross-reference; path statistics.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKDoc;
struct DVKImage;
struct DVKPage;
struct DVKWord;
struct ZPFont;
struct ZPPath;

// One entry of the style cross-reference (held by the document); no two entries are equal.
struct DVKStyleXref {
  int32_t fontIndex;   // font-statistics index
  int32_t colour;      // 0xRRGGBB
  int32_t flags;       // bold 1, italic 2, family class 4, 8 or 16, 128
};

// Statistics of one path.
struct DVKPathStats {
  int32_t segments;
  int32_t lines;
  int32_t curves;
  int32_t rects;
  int32_t slanted;
  ZPPoint current;
  ZPRect box;
};

// Scans the word list into lines and paragraphs. 0 or an error code.
int textScanWords(DVKPage* page, float share);
// Places one word. 0 or an error code.
int textScanWord(DVKPage* page, DVKWord* word);
// Splits the current paragraph's line chain where its lines lie far apart. 0 or an error code.
int lineChainSplitFar(DVKPage* page);
// Turns the current line chain into a paragraph item, runs the galley step on it and resets the
// line builder. 0 or an error code.
int paraFinish(DVKPage* page);
int lineEndsWithHyphen(const ichar* text);

// ---- Pictures -------------------------------------------------------------------------------
// Reading order of the pictures. 0 or 4.
int picturesSort(DVKPage* page);
int picturesDropCovered(DVKPage* page);
int picturesDropDead(DVKPage* page);
// Frees the page's picture list.
void picturesFree(DVKPage* page);
// Frees one picture with its caption nodes. NULL is accepted.
void pictureFree(DVKImage* picture);
int32_t dvkPageGetImageCount(DVKPage* page);

// ---- Style cross-reference ------------------------------------------------------------------
// Gather the style cross-reference of the page's words. 0 or an error code.
int styleXrefScan(DVKPage* page, float share);
int styleXrefAddWord(DVKPage* page, DVKWord* word);
// Adds an entry unless it exists; its index, or -1 on failure.
int32_t styleXrefAdd(DVKDoc* doc, int32_t fontIndex, int32_t colour, int32_t flags);
// Index of the entry, or -1.
int32_t styleXrefFind(DVKDoc* doc, int32_t fontIndex, int32_t colour, int32_t flags);

// Fills the outputs (any may be NULL) from a path. 0 or an error code.
int pathStats(ZPPath* path, ZPRect* box, int32_t* rects, int32_t* curves, int32_t* lines,
              int32_t* curved, int32_t* segments);
