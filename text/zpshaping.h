// Complex-script shaping: glyph clusters of characters, the shaping of paragraphs before line
// breaking, and the document's list of fonts that shaping could not use (font problems).
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPFont;
struct ZPTLine;
struct FT_FaceRec_;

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

// ---- Shaping ----------------------------------------------------------------------------------
// One glyph as HarfBuzz placed it, in thousandths of an em (the face sized 1000 units).
struct ZPShapedGlyph {
  uint32_t gid;
  uint32_t cluster;   // index of the first text unit the glyph belongs to
  float xOffset;
  float yOffset;
  float xAdvance;
  float yAdvance;
};

// Shapes units first..last (inclusive) of text (length units, the rest is context) over the face,
// without features, script, direction and language guessed from the text. The face is sized 1000
// units and given its Unicode charmap (the caller puts the font's own back). Up to capacity glyphs
// go to out; *count gets the number HarfBuzz made, *rtl whether the run reads right to left.
// 1 when shaped; 0 when the run is Latin (nothing shaped) or the arguments are unusable.
int zpShapeFaceRun(FT_FaceRec_* face, const char16_t* text, int32_t length, int32_t first, int32_t last,
                   ZPShapedGlyph* out, int32_t capacity, int32_t* count, int* rtl);

// ---- Clusters and shaping of paragraphs ---------------------------------------------------------
// Frees the glyph clusters of the characters of every line from this one to the end of its
// paragraph. 0.
int zpTLFreeParaClusters(ZPTLine* line);
// With complex-script handling on (zpGetBidi), shapes every line of the paragraph from this one on
// that holds no character whose codes are Unicode values. 0 (shaping never fails a layout).
int zpTLShapePara(ZPTLine* line);
// Shapes the runs (one font, direction and size) of one line. 0.
int zpTLShapeLine(ZPTLine* line);
// Shapes the characters first..last of the line as one run and hangs the glyphs on them as clusters.
// 1 when shaped, 0 when left unshaped (white space alone, no face, a Latin run).
int zpTLShapeRun(ZPTLine* line, int32_t first, int32_t last);
