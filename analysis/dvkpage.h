// The export page object: the analysis and export view of one page of an editor document
// (DVKDoc). Made on first use by dvkDocGetPage, shared through a reference count, and holding the
// page's boxes (kept mapped into its displayed space), its quarter-turn space and its stories.
//
// Boxes exchanged through this interface are in the order top, bottom, left, right; inside the
// record they are ZPRect (top, left, bottom, right).
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct DVKDoc;
struct ZPPage;

enum {
  DVK_PAGE_MAX_STORIES = 80,          // room in the page; at most 79 are made
  DVK_STORY_MAX_HEADLINES = 10,
  DVK_STORY_MAX_BREAKOUTS = 10,
  DVK_STORY_MAX_GALLEYS = 50,
  DVK_STORY_MAX_PICTURES = 20,
  DVK_STORY_MAX_ENTITY_GALLEYS = 50,
  DVK_PAGE_FRAGMENT_BYTES = 14400,
};

struct DVKAnnot;
struct DVKCell;
struct DVKDeadZone;
struct DVKGalley;
struct DVKIllusBox;
struct DVKImage;
struct DVKItemHeader;
struct DVKLine;
struct DVKPageTable;
struct DVKParaInfo;
struct DVKPicStyle;
struct DVKRule;
struct DVKStyle;
struct DVKSynthZone;
struct DVKTable;
struct DVKWord;
struct DVKZone;
struct DVKChain;
struct GalleyInfo;

// One story of a page (headlines, byline, break-outs, text galleys and pictures).
struct DVKStory {
  int32_t dissolved;
  ZPRect box;
  DVKGalley* headlines[DVK_STORY_MAX_HEADLINES];
  int32_t headlineCount;
  DVKGalley* byline;
  DVKGalley* breakOuts[DVK_STORY_MAX_BREAKOUTS];
  int32_t breakOutCount;
  DVKGalley* galleys[DVK_STORY_MAX_GALLEYS];
  int32_t galleyCount;
  DVKImage* pictures[DVK_STORY_MAX_PICTURES];
  int32_t pictureCount;
  DVKGalley* entityGalleys[DVK_STORY_MAX_ENTITY_GALLEYS];
  int32_t entityGalleyCount;
};

// The page object. Every analysis result hangs here and is owned by the page; the analysis
// modules that fill a holder are named beside it.
struct DVKPage {
  DVKDoc* document;              // not owned
  ZPPage* corePage;              // one reference, given back when the page object goes
  int32_t pageIndex;
  uint8_t rankClaimed;
  uint8_t analysed;              // non-zero while the analysis results are current
  uint8_t pageOrderMode;
  uint8_t threadFlag;            // article-thread export waits for the page's beads
  uint8_t rescan;                // a repeat of the analysis steps is pending
  uint8_t columnMode;            // 0 not computed, 1 single column, 2+ multi-column
  uint8_t headlineOwnership;     // switch used while stories resolve shared headlines
  int32_t nextItem;              // item numbering; 0 before each run of the analysis steps

  // Line builder (dvklines, dvktextscan).
  DVKLine* firstLine;            // chain under construction
  DVKLine* currentLine;          // dummyLine while the chain is empty
  DVKLine* dummyLine;            // owned
  DVKLine* lastLine;             // last line of the current paragraph
  void* lastParaMarked;          // marked-content record of the last word that began a paragraph
  void* currentMarkedDict;       // the last word's marked-content dictionary
  void* currentStructElem;
  ZPRect dropCapBox;
  uint8_t dropCapPending;
  DVKCell* paraCell;             // table cell of the current paragraph
  DVKCell* wordCell;             // table cell of the current word

  // Zones (dvkzones).
  int32_t zoneCount;             // boxes offered so far; the next id is one more
  DVKZone* zones;                // owned, newest first
  DVKSynthZone* synthZones;      // owned, newest first
  DVKDeadZone* deadZones;        // owned, newest first; live as long as the page

  void* infoTableEntries;        // owned by the info-table macros
  int32_t paraInfoCount;
  DVKParaInfo* paraInfos;        // owned, newest first
  DVKImage* images;              // owned picture list
  int32_t imageCount;
  DVKTable* tables;              // owned, newest first
  GalleyInfo* galleyInfo;        // owned
  DVKPageTable* tableStructs;    // owned, newest first (table analysis)
  DVKIllusBox* illusBoxes;       // owned
  int32_t illusBoxCount;
  DVKRule* rules;                // ruling lines; allocated from textPool

  // Words (dvkwords).
  DVKWord* words;                // owned; wordCount elements and one spare
  int64_t wordCount;
  int64_t wordRoom;              // elements allocated
  DVKChain* textPool;            // owned; every word text and rule

  uint8_t* fragments;            // analysis work area of DVK_PAGE_FRAGMENT_BYTES, zeroed
  int32_t fragmentCount;         // words set aside in fragments (as DVKWord records)
  ZPRect cropBox;                // mapped into the page's displayed space
  ZPRect mediaBox;               // as the core page gives it
  ZPRect pageCropBox;            // the crop box as the core page gives it (cropBox before mapping)
  ZPRect cropRect;               // the page's own crop rectangle (all zero: none)
  ZPRect pageBox;                // the crop box in the quad space, for the analysis
  ZPRect textArea;
  DVKQuadSpace* quadSpace;       // owned
  ZPRect currentZoneBox;         // output cursor
  void* currentParagraph;
  DVKCell* currentCell;          // output cursor of table output
  DVKTable* currentTable;
  // What the output driver is writing when it expands a template, for the character macros: the
  // picture item, and the character's glyph name (NULL unset), Unicode value, character code and
  // the angle of its text in degrees.
  DVKImage* currentPicture;
  const char* currentGlyphName;
  uint32_t currentUnicode;
  uint32_t currentCharCode;
  float currentAngle;
  DVKStory stories[DVK_PAGE_MAX_STORIES];
  int32_t storyCount;
  int32_t currentStory;
  int32_t statsGathered;         // 1 once the page's words went into the font statistics
  DVKItemHeader* extraItems;     // owned array of kind-6 items
  int32_t extraItemCount;
  float progressAmount;
  int32_t analysedEditCount;
  void* lineAnalysisBuffer;      // owned (free)
  int32_t refCount;              // 0 after creation
};

// ---- Life cycle ---------------------------------------------------------------------------
// A new page object of page index of the document, entered in the document's page table, with a
// reference count of 0; NULL on failure (DVK_ERR_NO_MEMORY "DVKPage creation" / "Page quadspace
// allocation", or the error of taking the page). Called by dvkDocGetPage only.
DVKPage* dvkPageCreate(DVKDoc* doc, int32_t index);
void dvkPageAddRef(DVKPage* page);
void dvkPageRelease(DVKPage* page);
int32_t dvkPageRefCount(const DVKPage* page);
// Gives one reference back; with none left the page leaves the document's page table (whose
// current page becomes -1), its stat byte is cleared, its core page is given back and it is
// freed. NULL is accepted.
void dvkPageFree(DVKPage* page);
DVKDoc* dvkPageGetDocument(const DVKPage* page);
int32_t dvkPageGetIndex(const DVKPage* page);

// ---- Boxes and rotation --------------------------------------------------------------------
// Each output that is not NULL receives the box in top-bottom-left-right order.
void dvkPageGetBoxes(const DVKPage* page, ZPRect* cropOut, ZPRect* mediaOut);
DVKQuadSpace* dvkPageGetQuadSpace(const DVKPage* page);
// Quarter turns 0-3 (0 for NULL).
int32_t dvkPageGetRotation(const DVKPage* page);
// Forces the quad space to degrees (0, 90, 180 or 270) whatever the page's Rotate says, maps the
// crop box again and discards the analysis. 0, or DVK_ERR_OUT_OF_RANGE for another angle.
int dvkPageForceRotation(DVKPage* page, int32_t degrees);
// Takes new boxes as the core page gives them (the page's record order, not the exchange order):
// the quad space keeps its turns over the new media box and the crop box is mapped again.
void dvkPageSetBoxes(DVKPage* page, const ZPRect* crop, const ZPRect* media);
// Stores rect (null clears it) as the page's own crop rectangle.
void dvkPageSetCropRect(DVKPage* page, const ZPRect* rect);
// Swap the middle two values: top-left-bottom-right <-> top-bottom-left-right.
void dvkRectToCoreOrder(ZPRect* rect);
void dvkRectFromCoreOrder(ZPRect* rect);

// Stores box (core order) as the page's crop box; the page's own crop box (NULL for NULL).
void dvkPageSetCropBox(DVKPage* page, const ZPRect* box);
const ZPRect* dvkPageGetCropBoxRef(const DVKPage* page);
// Map a top-bottom-left-right box, or a point, into the rotated space in place.
void dvkPageTransformRect(DVKPage* page, ZPRect* box);
void dvkPageTransformPoint(DVKPage* page, float* x, float* y);
// Takes over the boxes and rotation of corePage; 1 when something changed, else 0.
int dvkPageSyncBoxes(DVKPage* page, ZPPage* corePage);

// ---- Analysis -----------------------------------------------------------------------------
// Discards the results (stories included); with withWords also the word list and its text pool.
// NULL is accepted.
void analyseClear(DVKPage* page, int withWords);
// Analyses the page unless its results are current. 0 or an error code.
int dvkPageAnalyse(DVKPage* page);
// 1 while the results are current (cleared here when the core page changed).
int dvkPageIsAnalysed(DVKPage* page);
// 1 when the core page changed since the analysis.
int dvkPageIsChanged(DVKPage* page);
// Discards the analysis results.
void dvkPageInvalidate(DVKPage* page);
// Article beads as synthetic zones; the words of table-cell zones sorted in place. 0 or an error
// code.
int dvkPageAddArticleZones(DVKPage* page);
int dvkPageAddUserZones(DVKPage* page);
// Number of user table boxes on the page; -1 on a bad page number.
int32_t dvkPageCountTableBoxes(DVKPage* page);
// Makes the line chain a paragraph item at the head of the page's list, with the box of the
// chain and, under the document's zone-assignment option, the id of the zone that holds it; NULL
// with error 4.
DVKParaInfo* dvkPageAddParaInfo(DVKPage* page, DVKLine* lines);
// Frees the paragraph items with their lines.
void dvkPageFreeParaInfo(DVKPage* page);
// Frees the table items.
void dvkPageFreeTables(DVKPage* page);

// ---- Results ------------------------------------------------------------------------------
// New arrays (free) of the page's galleys (in reading order) or pictures (in list order, those
// of at least 2 x 2 pixels) in zone (0: all), after analysing the page; count into *outCount.
// NULL when there are none (count 0) or on failure (galleys: count 0; pictures: count -1).
DVKGalley** dvkPageGetGalleys(DVKPage* page, int32_t zone, int32_t* outCount);
DVKImage** dvkPageGetImages(DVKPage* page, int32_t zone, int32_t* outCount, DVKPicStyle* picStyle);
// New text (free) of all words; NULL on failure.
ichar* dvkPageGetText(DVKPage* page);
void dvkPageSetScale(DVKPage* page, float amount);
// 1 when the page has no text, else 0; a negative error code on failure.
int dvkPageScanContent(DVKPage* page, int32_t* outResolution, int32_t* outColourFormat);

// ---- Font names ---------------------------------------------------------------------------
// -1, 0 or 1 after dropping "regular", "italic" and "roman" (not at the start) with a hyphen
// before them.
int dvkFontStyleNameCompare(const char* a, const char* b);
// 1 when equal after also dropping "roman" anywhere and "bold".
int dvkFontStyleNameEqual(const char* a, const char* b);
// Frees block when it is not NULL.
void dvkSafeFree(void* block);

// ---- Editing ------------------------------------------------------------------------------
// Turns the page's analysis into text lines and galleys on its engine page (edit/dvkbeginedit.cpp),
// once per change of the page; building counts as no edit of an untouched page. boxCount (may be
// NULL) receives the number of analysed boxes. NULL is accepted. 0 or an error code.
int dvkPageBeginEdit(DVKPage* page, int32_t* boxCount);
