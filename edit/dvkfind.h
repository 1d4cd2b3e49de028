// The find engine: one search of a document's text for a search text, a character format or both.
// Each match comes back as a text selection over the text lines of a galley. A search runs over a
// range of pages (optionally even or odd ones only), inside a text selection, or over the whole
// document from a start point, wrapping round to it. The find and replace windows, the results pane
// and replacement create one context per search and call dvkFindNext until it gives NULL.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKFind;
struct DVKOutputMap;
struct DVKPage;
struct DVKRegex;
struct ZPColour;
struct ZPDoc;
struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;
struct ZPTLSelect;
struct ZPVisual;

// Scope modes of a search.
enum : int32_t {
  DVK_FIND_PAGES = 1,      // a page range
  DVK_FIND_WRAP = 2,       // from a start point to the end, then round from the start
  DVK_FIND_SELECTION = 3,  // inside a text selection
};

// Progress and cancel: the localised message, the page number (1-based) and the caller's data.
// A non-zero answer cancels the search.
typedef int (*DVKFindCallback)(const char* message, int32_t page, void* user);
// Told of each page (0-based) a page-range search has finished with and let go, in order; the
// caller may free the page when nothing else holds it, or cancel the search (find->cancelled).
typedef void (*DVKFindPageDone)(DVKFind* find, int32_t pageIndex, void* user);

// What a character's format must be to match. Empty patterns, a style code of -1, a size of 0 and
// absent colours mean "any".
struct DVKFindFormat {
  const char* fontName;    // UTF-8, not owned; '*' and '?' make it a wildcard pattern
  const char* familyName;  // UTF-8, not owned
  int32_t styleCode;       // -1 any
  float size;              // 0 any; otherwise within 0.1
  const ZPColour* fill;    // not owned
  int32_t fillRGB[3];
  const ZPColour* stroke;  // not owned
  int32_t strokeRGB[3];
  int32_t strokeNone;      // the text must not be stroked
};

struct DVKFind {
  ichar* text;                // owned; NULL for a search by format alone
  int32_t patternPos;         // index into text while matching
  DVKFindFormat format;
  int32_t fillNone;           // the text must not be filled
  int32_t matchCase;
  int32_t wholeWords;         // 1 also makes '*' stop at characters that are no letters or digits
  int32_t wildcards;
  int32_t skipWhiteSpace;     // white space the pattern does not expect is passed over
  int32_t regex;              // the search text is a regular expression
  int32_t fieldsMode;         // matches are field runs
  char* calloutName;          // "CalloutName" of the last field match; owned by the outer context
  int32_t startPage;          // -1 none
  int32_t rangeFirst;         // the range as given
  int32_t rangeLast;
  ZPVisual* startChar;
  ZPVisual* stopChar;         // where a search that wrapped round ends
  ZPTLine* startChain;        // first line of the start galley's chain
  int32_t mode;               // DVK_FIND_PAGES, DVK_FIND_WRAP or DVK_FIND_SELECTION
  DVKDoc* doc;
  DVKPage* page;              // held analysis page, released when the search moves on
  ZPDoc* zpdoc;               // set by the caller
  int32_t currentPage;
  int32_t lastPage;
  ZPVisual* pendingStart;     // where the first galley searched on the next page begins
  ZPTLSelect* scope;          // owned copy
  ZPTLine* matchLine;         // start of the match under way
  ZPVisual* matchChar;
  int32_t evenOnly;           // page numbers 2, 4, 6 ...
  int32_t oddOnly;            // page numbers 1, 3, 5 ...
  ZPTLSelect* found;          // the last match; the caller's once returned
  DVKFindCallback callback;
  void* user;
  int32_t cancelled;
  ZPTextGalley* group;        // current text group of the page
  ZPTextGalley* lastGroup;    // the last group searched
  int32_t done;
  int32_t spinner;
  int32_t matchCount;         // matches given by dvkFindNext
  DVKOutputMap* map;          // spells out ligatures, straightens quotes; owned
  ichar suffix[2];
  ichar prefix[2];
  int64_t lastReport;         // monotonic milliseconds of the last progress report
  DVKFind* inner;             // searches one galley scope at a time; owned
  DVKRegex* compiled;         // the search text compiled as a regular expression; owned
  int32_t clippedAway;        // the scope's chain is clipped away: -1 not known yet
  void* paraCache;            // the paragraph under search, kept between matches; owned
  // Pages the search could not open for editing and so passed over: how many, the first of them
  // (-1 none) and why it did not open.
  int32_t unopenedPages;
  int32_t firstUnopenedPage;
  char unopenedReason[160];
  DVKFindPageDone pageDone;   // may be NULL
  void* pageDoneUser;
  // Text that its page's clips cut away is searched too, and the pages the search opens lose the
  // clips that hide text. 1 from dvkFindCreate.
  int32_t includeCropped;
};

// A new context over the document (NULL without one). The text is copied. Starts at page 0 over
// the whole document in DVK_FIND_WRAP and clears the visited marks of the loaded pages' groups.
// Allocation failure: NULL with DVK_ERR_NO_MEMORY "Could not allocate memory for Find".
DVKFind* dvkFindCreate(DVKDoc* doc, const ichar* text, int matchCase, int wholeWords);
void dvkFindFree(DVKFind* find);
// Restarts on another document (a NULL document changes nothing).
void dvkFindSetDoc(DVKFind* find, DVKDoc* doc);
void dvkFindSetPageRange(DVKFind* find, int32_t first, int32_t last);
// Starts at page, and with a line at its character index, wrapping round to it.
void dvkFindSetStart(DVKFind* find, int32_t page, ZPTLine* line, int32_t index);
// Searches inside a copy of the selection.
void dvkFindSetSelection(DVKFind* find, const ZPTLSelect* selection);
// The scope runs from index of line to the last character of its chain.
void dvkFindSetScopeFromChar(DVKFind* find, ZPTLine* line, int32_t index);
// As dvkFindSetScopeFromChar, and the start galley and character are set from it.
void dvkFindSetStartInGalley(DVKFind* find, ZPTLine* line, int32_t index);
void dvkFindSetNextStartChar(DVKFind* find, ZPVisual* character);
void dvkFindSetEvenPagesOnly(DVKFind* find);
void dvkFindSetOddPagesOnly(DVKFind* find);
// Switching wildcards on turns every '+' of the search text into "?*" (at least one character).
void dvkFindSetWildcards(DVKFind* find, int on);
void dvkFindSetFieldsMode(DVKFind* find, int on);
void dvkFindSetSkipWhiteSpace(DVKFind* find);
// The search text is a regular expression (matched within a paragraph). A pattern that does not
// compile makes dvkFindNext give NULL with its error.
void dvkFindSetRegex(DVKFind* find, int on);
void dvkFindSetCallback(DVKFind* find, DVKFindCallback callback, void* user);
void dvkFindSetPageDone(DVKFind* find, DVKFindPageDone done, void* user);
void dvkFindSetZPDoc(DVKFind* find, ZPDoc* zpdoc);
ZPDoc* dvkFindGetZPDoc(DVKFind* find);
DVKDoc* dvkFindGetDoc(DVKFind* find);
DVKFindFormat* dvkFindGetFormat(DVKFind* find);
// Fills the find's format filter and its fill-none flag: the font name is tidied in place and kept
// (not copied); colours' RGB bytes are taken when a page is given; style code -1, no family pattern.
void dvkFindSetFormat(ZPPage* page, DVKFind* find, char* fontName, const ZPColour* fill, int fillNone,
                      const ZPColour* stroke, int strokeNone, float size);
// The next match (free()), or NULL: finished, cancelled (find->cancelled) or nothing more. NULL
// with the thread's error code 0 means there are no more matches.
ZPTLSelect* dvkFindNext(DVKFind* find);
// The next field run after line (on pageIndex), page after page, wrapping round when asked.
ZPTLSelect* dvkFindNextField(DVKDoc* doc, int32_t pageIndex, ZPTLine* line, int wrap);

// ---- Parts of the search, for replacement and tests -------------------------------------------
// Searches the pages of the range; the next match or NULL.
ZPTLSelect* dvkFindOnPages(DVKFind* find);
// Searches the scope; the next match or NULL.
ZPTLSelect* dvkFindInSelection(DVKFind* find);
// Matches the run of characters[0..count) (characters[count] is the paragraph's last character,
// which no match takes); 1 with find->found set, 0 without.
int dvkFindMatchPara(ZPVisual** characters, int32_t count, DVKFind* find);
// Whether the page can hold the search text: a loose search of its extracted text
// (dvkTextFindPageMayMatch), so that only pages that hold a match are opened for editing. A page
// whose text cannot be read to its end may: 1, with its error left recorded.
int dvkFindPageMayMatch(DVKFind* find, DVKPage* page);
// The page index adjusted for even or odd pages only.
int32_t dvkFindNextPageIndex(DVKFind* find, int32_t index);
// Whether the character's format passes the filter.
int formatMatch(DVKFind* find, ZPVisual* character);
int dvkFindColoursNear(const ZPColour* a, const ZPColour* b);
// Reports progress (at most every 333 ms); 1 when the callback cancelled.
int dvkFindReportProgress(DVKFind* find, int32_t pageNumber);
// Every '+' becomes "?*"; a new text (free()), NULL when memory runs out.
ichar* expandPlus(const ichar* text);

// ---- Visited marks of text groups -------------------------------------------------------------
void dvkDocClearGalleyMarks(DVKDoc* doc, int32_t first, int32_t last);
void dvkGalleyChainMarkVisited(ZPTextGalley* group);
int dvkGalleyIsVisited(const ZPTextGalley* group);
