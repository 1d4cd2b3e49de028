// The plain text of pages and of whole documents, as a reader that draws the page reads it.
//
// A page's text is the Unicode of its text visuals in content order. Glyphs go on one line while
// they follow one another along their baseline; a glyph off that baseline, or one that goes back
// by more than an em, starts a new line. A gap wider than a tenth of the font size, or a break
// marker the text operators inserted between spaced letters, reads as a space. Vertical text reads
// by columns: a column is a line, its glyphs follow each other downwards. Visuals on layers that
// are off are left out, as a reader that draws the page leaves them out, and so are glyphs wholly
// outside the crop box. Ligatures come out as their letters. After the page's own text comes what
// the appearances of its visible annotations and form fields show, each on lines of its own, in
// the order of the page's annotations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "edit/dvktextfind.h"
#include "runtime/zpmatrix.h"

struct ZPChar;
struct ZPDoc;
struct ZPFont;
struct ZPPage;
struct ZPText;
struct ZPVisual;

// The page's crop box, normalised: what the text of the page is cut to.
struct ZPPageTextCrop {
  float left, bottom, right, top;
};
void zpPageTextCropOf(ZPPage* page, ZPPageTextCrop* crop);
// Whether the glyph from start to end lies wholly outside the box: one that touches it stays, so
// a word cut by the edge keeps the letters that begin inside.
bool zpPageTextOutside(const ZPPageTextCrop* crop, ZPPoint start, ZPPoint end);

// What a walk over the shown text reports: a text visual, or the start or end of an annotation's
// appearance (whose text stands on lines of its own).
enum { ZPSHOWN_TEXT = 0, ZPSHOWN_APPEARANCE_START = 1, ZPSHOWN_APPEARANCE_END = 2 };
// text: the visual (null at an appearance's start and end); place: the matrix that places an
// appearance's list on the page, null for the page's own content.
typedef void (*ZPShownTextFn)(int what, ZPText* text, const ZPMatrix* place, void* user);
// Visits the text visuals of the page's display list (from first) that show: neither removed nor
// hidden and, on the page itself, on layers that are on (a hidden group hides all it holds); then
// those of the appearances of the visible annotations and form fields, in Annots order.
void zpPageVisitShownText(ZPPage* page, ZPVisual* first, ZPShownTextFn fn, void* user);

// The text of one glyph code of the font in UTF-8; the blank marker (also inside a longer text)
// reads as a space. Empty when the font maps the code to nothing. ligatureLetters: ligatures as
// their letters, as plain text gives them.
std::string zpTextCodeText(ZPFont* font, const ZPChar& c, bool ligatureLetters);

// Appends the plain text of the page (its display list from first, read already) in UTF-8 to
// *out: lines ended by a line feed. hasText (may be null) tells whether the page draws a text
// visual with glyphs. Errors of fonts on the way are cleared: a run whose Unicode the text layer
// cannot give is read code by code from what its font maps.
void zpPageAppendPlainText(ZPPage* page, ZPVisual* first, std::string* out, bool* hasText);

// The plain text of a page as zpPageAppendPlainText reads it, in 16-bit units with the box of each
// glyph (ZPPlainTextUnits, edit/dvktextfind.h: the find over pages' text reads it through a hook
// the set-up installs). allText: also the glyphs outside the crop box and the text on layers that
// are off or hidden otherwise, all of which a page opened for editing may hold in its text lines.
void zpPageGetPlainTextUnits(ZPPage* page, ZPVisual* first, ZPPlainTextUnits* out, bool allText = false);

// What zpDocGetPlainText read.
struct ZPDocTextCount {
  int32_t pages;        // pages read to their end
  int32_t failedPages;  // pages that could not be got or read: skipped
};
// The text of the document's pages in page order as 16-bit text, the texts of two pages with text
// parted by a line feed (so a blank line stands between them). A page that cannot be got or whose
// content fails to read is skipped and counted, its error cleared. maxUnits bounds the text (0:
// no bound): a document whose text would go past it gives DVK_ERR_LIMIT_CHECK with *out empty.
// 0, or the error (recorded); counts (may be null) gets what was read.
int zpDocGetPlainText(ZPDoc* doc, size_t maxUnits, std::u16string* out, ZPDocTextCount* counts);
