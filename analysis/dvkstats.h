// Font statistics of a document and the document-level bookkeeping that the page analysis and the
// export keep with them.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKBuffer;
struct DVKChain;
struct DVKDoc;
struct DVKGalley;
struct DVKPage;
struct DVKWord;
struct ZPFont;

enum {
  DVK_STATS_MAX_FONTS = 1999,
  DVK_STATS_FONT_BYTES = 128,   // entry names: at most 127 characters
  DVK_STATS_NAME_BYTES = 132,   // distinct names: at most 131 characters
  DVK_STATS_MAX_LEADING = 49,
  DVK_STATS_MAX_RATIOS = 49,
  DVK_STATS_MAX_FOOTNOTES = 999,
  DVK_STATS_MAX_COLOURS = 255,
};

// Font classes of a name.
enum : int32_t { DVK_FONT_CLASS_SERIF = 1, DVK_FONT_CLASS_SANS = 2, DVK_FONT_CLASS_MONO = 3 };

// One font entry: a font name and size (sizes within 0.2 points count as one).
struct DVKFontStat {
  ZPFont* font;                 // the first font seen with this name and size
  char name[DVK_STATS_FONT_BYTES];  // without subset prefix
  float size;
  int64_t characters;
  int32_t bold;
  int32_t occurrences;          // 1 at creation
  int32_t firstPage;
  int16_t rank;                 // heading rank, 1 most prominent, 0 none
  uint8_t used;                 // a galley claimed the rank
  uint8_t footnoteFont;
  float weight;                 // prominence (statsReorder)
  float useSum;
  int32_t uses;
};

struct DVKFontNameStat {
  char name[DVK_STATS_NAME_BYTES];
  int32_t fontClass;            // DVK_FONT_CLASS_*
};

struct DVKLeadingRatio {
  int32_t tenths;
  int32_t count;
};

// Line spacing of one font size.
struct DVKLeading {
  float size;
  DVKLeadingRatio ratios[DVK_STATS_MAX_RATIOS];
  int32_t ratioCount;
  float ratio;
};

struct DVKFootnoteRef {
  ichar* text;                  // owned
  int32_t uses;
};

// The font and footnote statistics of a document.
struct DVKDocStats {
  DVKFontStat* fonts[DVK_STATS_MAX_FONTS];  // from entryPool
  int32_t fontCount;
  int32_t resort;               // entries changed; statsReorder works only when set
  DVKFontNameStat names[DVK_STATS_MAX_FONTS];
  int32_t nameCount;
  DVKLeading leading[DVK_STATS_MAX_LEADING];
  int32_t leadingCount;
  int32_t wordCount;
  int64_t charTotal;
  int64_t textArea;
  float bodySize;
  float largestSize;            // at most 3 x body
  float smallestSize;
  int32_t bodyEntry;            // entry with the most characters
  float defaultLeading;
  DVKFootnoteRef footnotes[DVK_STATS_MAX_FOOTNOTES + 1];  // numbered from 1
  int32_t footnoteCount;
  int32_t colours[DVK_STATS_MAX_COLOURS];  // packed RGB
  int32_t colourCount;
  uint8_t* pageGathered;        // owned; one byte per page, kept when a page object (and with it
                                // the page's stat-map byte) goes
  int32_t pageCount;
  DVKChain* entryPool;          // owned; holds the font entries

  // Document-wide state of the page analysis.
  int32_t zoneAssign;           // the zone-assignment option: paragraph items take their zone id
  int32_t lastMcid;             // last-seen marked-content id
  void* markedDict;             // current marked-content dictionary (written by line building)
  int32_t pictureCounter;       // running picture number, wraps at 1000000
  DVKBuffer* styleXref;         // owned; DVKStyleXref entries
  int32_t styleXrefCount;
};

// ---- The record -----------------------------------------------------------------------------
// The document's statistics, made on first use; NULL with error 4.
DVKDocStats* statsGet(DVKDoc* doc);
// Frees the document's statistics. NULL is accepted.
void statsFree(DVKDoc* doc);

// Counts the words of the page once (its stat-map byte marks it). 0 or an error code.
int statsGatherPage(DVKDoc* doc, int32_t page);
// Re-sorts the statistics when they changed.
void statsReorder(DVKDoc* doc);
// Counts the words of a page whose word list was built. 0 or an error code.
int statsGatherPageWords(DVKPage* page);
// Forgets every statistic of the document.
void statsReset(DVKDoc* doc);

// ---- Fonts ----------------------------------------------------------------------------------
// Counts a word under fontName. 0 or an error code.
int statsAddWord(DVKDoc* doc, const DVKWord* word, int32_t pageIndex, const char* fontName);
// Adds a distinct font name with its class from fontFlags; its index, or -1.
int32_t statsAddFontName(DVKDoc* doc, const char* name, uint32_t fontFlags);
int32_t statsFindFontName(DVKDoc* doc, const char* name);
// Entry index of name and size, or -1.
int32_t statsFindFont(DVKDoc* doc, float size, const char* name);
ZPFont* statsFontByName(DVKDoc* doc, const char* name);
const char* statsFontNameOf(DVKDoc* doc, ZPFont* font);
// The font's name without subset prefix into out (DVK_STATS_FONT_BYTES); scratch as large.
void fontNameWithoutSubset(ZPFont* font, char* out, char* scratch);
int32_t statsGetFontRank(DVKDoc* doc, float size, const char* name);
float galleyHeadingRankWeight(DVKGalley* galley);
void galleyClaimHeadingRank(DVKGalley* galley);
int statsIsNearBodySize(DVKDoc* doc, float size);
int32_t statsAddFontUse(DVKDoc* doc, float size, const char* name, float amount);

// ---- Leading --------------------------------------------------------------------------------
void statsAddLeadingSample(DVKDoc* doc, float size, float gap);
void statsComputeLeading(DVKDoc* doc);
float statsLeadingForSize(DVKDoc* doc, float size);
DVKLeading* statsFindLeading(DVKDoc* doc, float size);

// ---- Footnotes and colours ------------------------------------------------------------------
// Number 1 to 999, or 0.
int32_t statsAddFootnote(DVKDoc* doc, const ichar* text);
int32_t statsFindFootnoteRef(DVKDoc* doc, const ichar* text);
int32_t statsMarkFootnoteFont(DVKDoc* doc, const char* name, float size);
int statsIsFootnoteFont(DVKDoc* doc, const char* name, float size);
void statsAddColour(DVKDoc* doc, int32_t colour);
int32_t statsFindColour(DVKDoc* doc, int32_t colour);
// Registers the structure roles of a tagged document as entities of the run context. 0 or an
// error code.
int dvkDocRegisterRoleEntities(DVKDoc* doc);
