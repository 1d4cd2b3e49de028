// Complex-script shaping: glyph clusters of characters, the shaping of paragraphs before line
// breaking, and the document's list of fonts that shaping could not use (font problems).
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPFont;
struct ZPTLine;

// One font that shaping could not use, kept on the document until the user has been told.
struct ZPFontProblem {
  ZPFont* font;
  int32_t code;               // shaping error code: 0 none, 1 the font cannot be shaped
  uint8_t reported;           // the user has seen it
  ZPFontProblem* next;
};

// ---- Font problems -----------------------------------------------------------------------------
// The first record of the document's list; NULL when none (or for a NULL document).
ZPFontProblem* zpDocGetFontProblems(ZPDoc* doc);
// Appends a record for the font and code unless one for both is listed. 0 or DVK_ERR_NO_MEMORY
// (DVK_ERR_INVALID_ARG without a document).
int zpDocAddFontProblem(ZPDoc* doc, ZPFont* font, int32_t code);
// Frees every record and empties the list; NULL is ignored.
void zpDocFreeFontProblems(ZPDoc* doc);
// The same: the document frees its list of shaping errors when it closes.
void zpDocFreeShapingErrors(ZPDoc* doc);
int32_t zpFontProblemGetCode(const ZPFontProblem* problem);     // 0 for NULL
ZPFont* zpFontProblemGetFont(const ZPFontProblem* problem);
ZPFontProblem* zpFontProblemGetNext(const ZPFontProblem* problem);
int zpFontProblemIsReported(const ZPFontProblem* problem);      // 1 for NULL: nothing to report
void zpFontProblemSetReported(ZPFontProblem* problem);
// "No Error" for 0, "Cannot shape font" for 1, "Error in font" for any other code.
const char* zpShapeErrorName(int32_t code);

// ---- Clusters and shaping of paragraphs ---------------------------------------------------------
// Frees the glyph clusters of the characters of every line from this one to the end of its
// paragraph. No character carries a cluster until complex-script shaping exists, so there is
// nothing to free: 0. A character that does carry one gives DVK_ERR_NOT_IN_VERSION.
int zpTLFreeParaClusters(ZPTLine* line);
// Shapes the lines of the paragraph from this one on. Only complex-script handling (zpGetBidi)
// shapes anything: with it off the characters are drawn from their own codes and this is 0; with it
// on, DVK_ERR_NOT_IN_VERSION until HarfBuzz shaping is built.
int zpTLShapePara(ZPTLine* line);
