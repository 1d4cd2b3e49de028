// The export page object: the analysis and export view of one page of an editor document
// (DVKDoc). Made on first use by dvkDocGetPage, shared through a reference count, and holding the
// page's boxes (kept mapped into its displayed space), its quarter-turn space and its stories.
//
// Boxes exchanged through this interface are in the order top, bottom, left, right; inside the
// record they are ZPRect (top, left, bottom, right).
#pragma once
#include <cstdint>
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

struct DVKGalley;
struct DVKPicture;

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
  DVKPicture* pictures[DVK_STORY_MAX_PICTURES];
  int32_t pictureCount;
  DVKGalley* entityGalleys[DVK_STORY_MAX_ENTITY_GALLEYS];
  int32_t entityGalleyCount;
};

struct DVKPage {
  DVKDoc* document;              // not owned
  ZPPage* corePage;              // one reference, given back when the page object goes
  int32_t pageIndex;
  uint8_t rankClaimed;
  uint8_t analysed;              // non-zero while the analysis results are current
  uint8_t pageOrderMode;
  uint8_t* fragments;            // analysis work area of DVK_PAGE_FRAGMENT_BYTES, zeroed
  ZPRect cropBox;                // mapped into the page's displayed space
  ZPRect mediaBox;               // as the core page gives it
  ZPRect pageCropBox;            // the crop box as the core page gives it (cropBox before mapping)
  ZPRect cropRect;               // the page's own crop rectangle (all zero: none)
  DVKQuadSpace* quadSpace;       // owned
  ZPRect currentZoneBox;         // output cursor
  void* currentParagraph;
  DVKStory stories[DVK_PAGE_MAX_STORIES];
  int32_t storyCount;
  int32_t currentStory;
  int32_t statsGathered;         // 1 once the page's words went into the font statistics
  float progressAmount;
  int32_t analysedEditCount;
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

// ---- Analysis -----------------------------------------------------------------------------
// Discards the page's analysis results (stories included; the words too when withWords).
void analyseClear(DVKPage* page, int withWords);

// ---- Editing ------------------------------------------------------------------------------
// Prepares the page for text editing: loads its contents. While the run context's Text Plus
// switch differs from its value at the previous begin-edit, the page counts as edited so that
// its text lines are rebuilt, and the new value is remembered. 0 or an error code.
int dvkPageBeginEdit(DVKPage* page, int32_t options);
