// Synthetic bookmarks: headings found by page analysis, kept in the order found on the editor
// document, ranked by their level, cleared of duplicates (running headers and footers) and turned
// into the document's outline. The font filters restrict which fonts count as heading fonts. What
// finds the headings on an analysed page is the analysis layer's (analysis/dvksynthfind.h).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKDoc;
struct ZPFont;

enum { DVK_SYNTH_TITLE_UNITS = 80 };

// Allocation tag "Synthetic boomkmark".
struct DVKSynthBookmark {
  int32_t level;      // from the font statistics: smaller stands higher; 1 for "Start"
  int32_t rank;       // dense rank of level among the entries (1 highest); 0 until ranked
  uint8_t duplicate;  // 1: not written
  ichar title[DVK_SYNTH_TITLE_UNITS];
  ZPRect bbox;        // the paragraph's box on its page
  int32_t targetId;   // the page target registered for it; -1 for "Start"
  int32_t page;       // 0-based
  DVKSynthBookmark* next;
};

// Allocation tag "dvkDocAddBookmarkFont".
struct DVKBookmarkFont {
  char name[256];  // tidied, lower case
  ZPFont* font;
  float size;      // kept, not matched
  DVKBookmarkFont* next;
};

// Appends an entry for a heading of page (0-based) at level with the paragraph's box: the title is
// at most 79 units of text, runs of spaces collapsed, line breaks made spaces, marker units dropped
// and the ends trimmed; a rectangle target (FitR) is registered for the box. A text of fewer than 3
// units adds nothing. 0, error 4 "Synth Bookmark", or the target's error.
int dvkSynthBookmarkAppend(DVKDoc* doc, int32_t page, int32_t level, const ichar* text, const ZPRect* bbox);
// When the list is empty: the entry "Start" (level 1, page 0, empty box, target -1). 0 or 4.
int dvkSynthBookmarkAddStart(DVKDoc* doc);
int32_t dvkSynthBookmarkCount(DVKDoc* doc);
// Frees every entry (the document's free calls it).
void dvkSynthBookmarkListFree(DVKDoc* doc);
void dvkDocFreeSynthBookmarks(DVKDoc* doc);
// Dense ranks of the levels (equal levels share one).
void dvkSynthBookmarkRank(DVKDoc* doc);
// After ranking: an entry repeated under its parent with its title and rank, and pairs whose titles
// are equal but for digits in boxes of one place (running headers and footers).
void dvkSynthBookmarkMarkDuplicates(DVKDoc* doc);
// Replaces the document's outline by one built from the entries (ranked and cleared of duplicates
// here): nesting by rank, each item's destination its paragraph's box. Nothing for an empty list.
// 0, error 3 "unable to insert auto bookmark, Invalid bbox" for an entry without its target, or the
// outline's error.
int dvkSynthBookmarkToOutlines(DVKDoc* doc);

// ---- Font filters -------------------------------------------------------------------------------
// Puts the font (its tidied, lower-cased name) at the head of the document's filters. 0 or 4.
int dvkDocAddBookmarkFont(DVKDoc* doc, ZPFont* font, float size);
// The same for a font known only by its name (a filter read back, or given on a command line).
int dvkDocAddBookmarkFontName(DVKDoc* doc, const char* name, float size);
DVKBookmarkFont* dvkDocGetBookmarkFonts(DVKDoc* doc);
void dvkDocFreeBookmarkFonts(DVKDoc* doc);
// 0 for a NULL document or name; 1 without filters; else 1 when the tidied, lower-cased name
// equals a filter's.
int dvkFontFilterMatch(DVKDoc* doc, const char* fontName);

// ---- Text and boxes -----------------------------------------------------------------------------
// Drops the marker unit U+E000 in place.
void istrRemoveMarkers(ichar* text);
// 1 when no character is a letter; 0 for NULL.
int istrHasNoLetter(const ichar* text);
// Removes leading and trailing spaces in place.
void istrTrimSpaces(ichar* text);
// 1 when the heights differ by at most 2, the widths by at most 10 and the left and bottom edges by
// at most 2.
int dvkRectSimilar(const ZPRect* a, const ZPRect* b);
