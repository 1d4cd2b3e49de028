// The reflow driver: every change to the text of a galley chain ends here. The paragraphs marked
// as changed are laid out again into the chain's boxes by their alignment, the lines that no longer
// fit are clipped away, boxes grow, are aligned vertically or fitted, and characters that moved to a
// box on another page move to that page.
//
// The layout flags of the interface are the font callback that hyphenation asks when a font has
// no hyphen, and the layout context is its data; both go unchanged to the paragraph layout
// (text/zptljustify.h). NULL is the usual value of both.
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPFont;
struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;

// Asked when a font cannot show a hyphen (as in text/zptljustify.h, which the document layer that
// reads this header does not see).
using ZPJustifyFontCallback = int (*)(ZPFont* font, int flag, void* data);

// ---- Driver ------------------------------------------------------------------------------------
// Reflows the galley chain that holds the line. 0 for a NULL line or a chain without a box, and
// for a chain whose box holds vertical text (left as it is). For the whole run undo recording is
// suspended and the document's reflow-in-progress flag is set; both are restored on every way out.
// 0 or the error code of the failing step.
int zpTLReflow(ZPTLine* line, int reserved, void* context);
// Lays out the changed paragraphs of the chain inside upright layout space, then updates the
// overset state, lets the last box grow, places a single box vertically and moves characters to
// the pages of their lines. 0 or the error of a layout or growth step (the chain is turned back).
int zpTLReflowParas(ZPTLine* line, ZPJustifyFontCallback callback, void* context);
// Lays out the paragraph that starts at the line by its alignment; its last line, or NULL with the
// error recorded. On success the thread's error is cleared.
ZPTLine* zpTLLayoutPara(ZPTLine* line, ZPJustifyFontCallback callback, void* context);
// Reflow-line mode (OCR correction): lays out the lines first to last as a paragraph of their own,
// keeping the box's size, with the alignment code. The number of lines the layout added after
// last, or -1 with the error recorded.
int32_t zpTLReflowLine(ZPTLine* first, ZPTLine* last, int align);
// The range layout of reflow-line mode; startsPara: the line before first ends a paragraph (or
// there is none). Same result as zpTLReflowLine.
int32_t zpTLLayoutLineRange(ZPTLine* first, ZPTLine* last, int align, int startsPara);

// ---- Steps -------------------------------------------------------------------------------------
// Splits the line after its first paragraph mark or line break that is not its last character:
// the characters after it go to the start of the next line (a line is added when none follows).
// 0 or an error code.
int zpTLSplitAtParaMarks(ZPTLine* line);
// Splits every line of the chain at inner marks, then gives each paragraph end whose dict is the
// previous paragraph's own a derived child dict. 0 or an error code.
int zpTLDeriveParaStyles(ZPTLine* first);
// Clipped-away state of every line of the chain and the Overset flag of every box: a line outside
// its box is clipped away, and sets its box's flag unless it is blank. 1.
int zpTLUpdateOverset(ZPTLine* first);
// Aligns the box's text vertically by the chain's code (zpGalleyAlignVertically with it).
void zpGalleyPlaceVertically(ZPTextGalley* galley);
// Places the lines of every box of the chain vertically by the box's alignment. 0.
int zpTLVerticalAlign(ZPTLine* first);
// 'M' centres the box's text in its height, 'B' puts it at the bottom; 0, 'F' and 'T' do nothing.
// Text higher than the box is moved to the box's top only.
void zpGalleyAlignVertically(ZPTextGalley* galley, int code);
// Moves every line of the line's box from this one on by dy and marks it changed.
void zpTLShiftLines(ZPTLine* line, float dy);
// Recomputes the font size of every line from this one, then marks for reflow the first non-empty
// line of the box after it that stands 0.1 points or more from where it belongs.
void zpTLMarkNextMisfit(ZPTLine* line);
// How far b's baseline lies below where it belongs under a: a's baseline minus b's (turned upright
// by a's rotation about a's start) minus b's line height, minus a's space after when a ends a
// paragraph. 0 when either line begins with a paragraph mark or line break and has more.
float zpTLGetBaselineMisfit(ZPTLine* a, ZPTLine* b);
// The line's leading, or its font size when that is larger and the leading is not exact.
float zpTLGetLineHeight(ZPTLine* line);
// Copies the quad of every box of the chain into its saved quad.
void zpTLSaveGalleyQuads(ZPTLine* first);
// 1 when the first character of the box's first non-empty line is in a vertical font.
int zpGalleyIsVertical(ZPTextGalley* galley);
// When the chain's lines lie on more than one page, every character held in another page's memory
// is replaced by a copy made in the memory of its line's page.
void zpTLMoveCharsToPages(ZPTLine* first);
// For every box of the page, reflows from the first line that has a paragraph mark or line break
// before its last character. 0 or the first error.
int zpPageReflowGalleys(ZPPage* page);
// 1 for 'A', 'F' and 'f'.
int zpAlignIsJustified(int code);

// ---- Over the document's loaded pages ---------------------------------------------------------
// The hyphenation switch: when it changes, stores it and marks every text line of the loaded pages
// for layout.
void zpDocSetHyphenation(ZPDoc* doc, int on);
// First loaded page whose galley list holds the galley; NULL when none.
ZPPage* zpDocFindPageOfGalley(ZPDoc* doc, ZPTextGalley* galley);
