// The find over the pages' extracted text: each page's text is read once, as the plain text of the
// page reads it (export/zpdoctext.h: content order, ligatures as their letters), and searched with
// a find context's options (case, whole words, the wildcards '?' and '*', skipped white space, the
// normalising map's spellings; the page range and even or odd pages), without opening any page for
// editing. Each match is a hit record of its own: the page, the boxes of the matched glyphs and the
// matched text.
//
// The extracted text knows lines, not paragraphs: a line end reads as white space, and a hyphen
// that ends a line after a letter, with a lower-case letter beginning the next line, joins the word
// (as beginning an edit takes it for a break). So a match may run over a paragraph end here where
// the find over text lines (dvkFindNext) stops at it; the wildcard '*' keeps to its line. Regular
// expressions, field runs and character formats are searches of the edited lines alone
// (dvkTextFindApplies).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/zpmatrix.h"

struct DVKFind;
struct ZPDoc;
struct ZPPage;
struct ZPVisual;

// The plain text of a page as the export's plain text reads it, in 16-bit units, each with the box
// on the page of the glyph it comes from: along the baseline from the glyph's start to its end,
// across it as far as its run reaches, in the page's own (unturned) coordinates. A space the
// reading puts between words has an empty box and no glyph (-1); a line end reads as a space after
// the line's last glyph (a quarter of its font size wide) and counts as a glyph; the units of one
// glyph (a ligature's letters) share its number.
struct ZPPlainTextUnits {
  std::u16string text;
  std::vector<ZPRect> boxes;    // one per unit of text
  std::vector<int32_t> glyphs;  // one per unit of text
  bool hasText = false;         // the page draws a text visual with glyphs
};
// The reader of that text stands above this layer (export/zpdoctext.h); the engine's set-up
// installs it. allText: also the glyphs outside the crop box and the text on layers that are off.
// Without one a page cannot be read (DVK_ERR_NOT_AVAILABLE).
using DVKPageTextReader = void (*)(ZPPage* page, ZPVisual* first, ZPPlainTextUnits* out, bool allText);
void dvkTextFindSetPageReader(DVKPageTextReader reader);

struct DVKTextHit {
  int32_t pageIndex = -1;
  // Of the matched glyphs in text order (a line end inside the match as a space after the line's
  // last glyph), in points on the page as it is shown (turned by its rotation), as the boxes of a
  // text selection are.
  std::vector<ZPRect> boxes;
  ZPRect bbox{};              // their union
  std::u16string text;        // the matched text as the page shows it, line ends as spaces
  // Up to 30 units of the page's text before and after the match, line ends as spaces.
  std::u16string before;
  std::u16string after;
};

// What a search of a document's pages found.
struct DVKTextHits {
  std::vector<DVKTextHit> hits;
  int32_t failedPages = 0;  // pages that could not be read to their end, and so were not searched
  int32_t firstFailedPage = -1;
  std::string firstFailure;  // why the first of them could not be read
};

// 1 when the find's search can be made over extracted text: it has a search text and is no regular
// expression, field search or format search.
int dvkTextFindApplies(const DVKFind* find);

// Appends the hits of the page (page index pageIndex) to *hits. 0, or the error of reading the page's
// contents (recorded; a page read in part gives no hits).
int dvkTextFindPage(DVKFind* find, ZPPage* page, int32_t pageIndex, std::vector<DVKTextHit>* hits);

// Searches the pages of the find's range (currentPage to lastPage, even or odd ones only when it
// says so) of doc in order, with the find's progress callback. A page that cannot be read is
// counted in *out and the search goes on. 0; DVK_ERR_INVALID_ARG when the find does not apply;
// the error of a search text too costly to match; or the cancelled search (find->cancelled, 0).
int dvkTextFindDoc(DVKFind* find, ZPDoc* doc, DVKTextHits* out);

// The find's pre-check of a page that is not yet edited: 0 when the page's extracted text cannot
// hold a match of the find on the page's text lines, else 1. It is a loose search: letters either
// case, white space and hyphens passed over on either side, whole words not asked, and at a line end
// the match may go on at the start of any line of the page (text lines may join lines that the
// content draws in another order), and text the page does not show (outside its crop box, on layers
// that are off) is searched too. A page that cannot be read to its end may: 1, its error left
// recorded.
int dvkTextFindPageMayMatch(DVKFind* find, ZPPage* page);
