// The editor's document object: wraps one ZPDoc for the layers above the PDF engine (user
// interface, page analysis, content export and its macros). It holds the per-page export objects
// made on demand, two byte maps per page, the per-page hyperlink lists, the annotation item list,
// the analysis and export option bits, and belongs to one export run context (Runway).
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"
#include "runtime/quad.h"

struct DVKAnnot;
struct DVKBookmarkFont;
struct DVKBuffer;
struct DVKChain;
struct DVKPage;
struct DVKPageTarget;
struct DVKPrefs;
struct DVKProgress;
struct DVKStyle;
struct DVKSynthBookmark;
struct HyperSrc;
struct Runway;
struct ZPDoc;
struct ZPPageCallbacks;

enum {
  DVKDOC_PATH_SIZE = 512,
  DVKDOC_POOL_BLOCK = 16384,
};

// "DOCUMENT FEATURES" bits.
enum : uint32_t {
  DVK_FEATURE_DEHYPHENATION = 0x1,
  DVK_FEATURE_PARA_GAPS = 0x4,
  DVK_FEATURE_CAPTIONS = 0x10,
  DVK_FEATURE_ARTICLE_SORTING = 0x20,
  DVK_FEATURE_XY_SORTING = 0x40,
  DVK_FEATURE_ILLUSTRATIONS = 0x80,
  DVK_FEATURE_RENDER_TEXT = 0x100,
  DVK_FEATURE_SPLIT_LINES = 0x200,
  DVK_FEATURE_REMOVE_OVERPRINT = 0x400,
  DVK_FEATURE_SPAN_GALLEYS = 0x800,
  DVK_FEATURE_GALLEY_GAPS = 0x1000,
  DVK_FEATURE_LAYOUT = 0x2000,
  DVK_FEATURE_CLASS_MARKUP = 0x4000,
  DVK_FEATURE_LINE_BREAKS = 0x8000,
  DVK_FEATURE_RAW_MAP_WORDS = 0x10000,
  DVK_FEATURE_DROP_CAPS = 0x40000,
  DVK_FEATURE_TAB_TABLE = 0x80000,
  DVK_FEATURE_SPEECHMARKS = 0x100000,
  DVK_FEATURE_CROP_WHITE = 0x200000,
  DVK_FEATURE_COLLAPSE_SPACES = 0x400000,
  DVK_FEATURE_SPLIT_WORDS = 0x1000000,
  DVK_FEATURE_SHATTER_DOCUMENT = 0x2000000,
  DVK_FEATURE_FULL_PAGE_RENDER_ZONE = 0x4000000,
  DVK_FEATURE_HEBREW = 0x8000000,
  DVK_FEATURE_COLUMN_SORTING = 0x10000000,
  DVK_FEATURE_NO_SORTING = 0x20000000,
  DVK_FEATURE_AUTO_CROP_RENDER = 0x40000000,
  DVK_FEATURE_REMOVE_RENDERED_TEXT = 0x80000000,
  DVK_FEATURES_DEFAULT = 0x740401,
};

// "DOCUMENT XFEATURES" bits.
enum : uint32_t {
  DVK_XFEATURE_LIST_BREAKS = 0x1,
  DVK_XFEATURE_ITALIC_SKEW = 0x2,
  DVK_XFEATURE_IGNORE_CLIPS = 0x4,
  DVK_XFEATURES_DEFAULT = 7,
};

// One row of a feature table: a preference key and the bits it sets or clears.
struct DVKFeatureBit {
  const char* name;
  uint32_t bits;
};

// The tables in reading order, each ended by a row with a NULL name.
extern const DVKFeatureBit kDvkDocFeatureBits[];
extern const DVKFeatureBit kDvkDocXFeatureBits[];

struct DVKDocStats;

struct DVKDoc {
  void* reserved;                     // always NULL; no record hangs here
  ZPDoc* doc;                         // owned when ownsZPDoc, else borrowed
  char path[DVKDOC_PATH_SIZE];
  int32_t ownsZPDoc;                  // 1: dvkDocFree closes doc
  DVKPage** pages;                    // owned, with its page objects; by index, NULL until first use
  uint8_t* statMap;                   // owned; one statistics byte per page
  uint8_t* usageMap;                  // owned; one usage byte per page
  uint32_t pageCount;
  int32_t userCount;                  // jobs using the document; dvkDocFree waits for 0. Jobs on
                                      // other threads change it through std::atomic_ref.

  // Export statistics.
  DVKDocStats* stats;                 // owned; made on first use (statsGet), freed by statsFree
  int32_t latestStat;                 // the value last stored with dvkDocSetPageStat
  float defaultSize;                  // 4.0 at creation
  int32_t defaultCount;               // 8 at creation

  DVKAnnot** annotItems;              // item array, held in annotBuffer
  DVKBuffer* annotBuffer;             // owned
  int32_t currentPage;                // -1 for none
  uint32_t features;
  uint32_t xfeatures;
  int32_t currentThread;              // -1 for none
  DVKPageTarget** pageTargets;        // owned; per page, the targets of links (annots/dvkpagetarget.h)
  HyperSrc** hyperSrc;                // owned; per page, its hyperlink sources, newest first
                                      // (annots/zphypersrc.h)
  int32_t hyperGathered;              // 1 once dvkDocAddHyperLinks ran
  int32_t hyperCount;                 // hyperlink sources built
  DVKChain* pool;                     // owned
  DVKSynthBookmark* synthBookmarks;   // owned; heading items found by analysis
  DVKBookmarkFont* bookmarkFonts;     // owned; font filters for synthetic bookmarks
  DVKAnnot* itemList;                 // owned; annotation item list
  int32_t annotsLoaded;               // 1 once dvkDocLoadAnnots built the list
  int32_t flags1;                     // 0 at creation
  int32_t flags2;                     // -1 at creation
  uint8_t tagged;                     // the catalog's MarkInfo/Marked
  uint8_t analysisFlags;              // 1 at creation; page editing sets 7
  int32_t analysisConfidence;         // percent; 100 at creation, stored by the analysis' check
  int32_t pictureNumber;              // the last picture number given (wraps at 1000000)
  Runway* runway;                     // borrowed: the run context the document belongs to
};

// ---- Lifetime -----------------------------------------------------------------------------
// With a path: opens it and owns the result; without: wraps zpdoc (not owned). features 0 means
// the default set. NULL on failure: 27 "Toolkit not ready" without a run context, 4, 5 "Document
// has no pages" (a ZPDoc handed in stays open), 4 "Document creation", or the error of the open.
DVKDoc* dvkDocCreate(Runway* runway, const char* path, ZPDoc* zpdoc, uint32_t features);
DVKDoc* dvkDocOpen(Runway* runway, const char* path, uint32_t features);
DVKDoc* dvkDocCreateFromZPDoc(Runway* runway, ZPDoc* zpdoc, uint32_t features);
// Waits (a second at a time, without limit) while userCount is positive, then frees everything
// and closes doc when owned. NULL is accepted.
void dvkDocFree(DVKDoc* dvkdoc);
void dvkDocFreeKeepZPDoc(DVKDoc* dvkdoc);
void dvkDocOwnZPDoc(DVKDoc* dvkdoc);
ZPDoc* dvkDocGetZPDoc(DVKDoc* dvkdoc);

// ---- Pages --------------------------------------------------------------------------------
// The page objects (made on demand) and what the document holds of the analysis, annotation and
// export layers are declared by those layers: analysis/dvkdocpages.h, export/dvkdocoutput.h.
// Whether index names a page of the document (0 for a NULL document).
int dvkDocHasPage(const DVKDoc* dvkdoc, int32_t index);
int dvkDocPageIsLoaded(DVKDoc* dvkdoc, int32_t index);
uint32_t dvkDocGetPageCount(DVKDoc* dvkdoc);
void dvkDocSetCurrentPage(DVKDoc* dvkdoc, int32_t index);
void dvkDocSetCurrentThread(DVKDoc* dvkdoc, int32_t index);
// The stat-map byte (0 outside the document): 1 once the page's words went into the font
// statistics (set by dvkDocSetPageStat, analysis/dvkdocpages.h).
uint8_t dvkDocGetPageStat(DVKDoc* dvkdoc, int32_t index);

// ---- Options ------------------------------------------------------------------------------
uint32_t dvkDocDefaultFeatures();
uint32_t dvkDocDefaultXFeatures();
void dvkDocSetFeatures(DVKDoc* dvkdoc, uint32_t features, uint32_t xfeatures);
void dvkDocGetFeatures(DVKDoc* dvkdoc, uint32_t* features, uint32_t* xfeatures);
void dvkDocSetAnalysisFlags(DVKDoc* dvkdoc, uint8_t bits);
// The document's analysis confidence in percent (100 for NULL).
void dvkDocSetAnalysisConfidence(DVKDoc* dvkdoc, int32_t value);
int32_t dvkDocGetAnalysisConfidence(DVKDoc* dvkdoc);
// The document's next picture number, counted from 1 and wrapping at 1000000 (to 0); 0 for NULL.
int32_t dvkDocNextPictureNumber(DVKDoc* dvkdoc);
// For every row of table, reads its key from the section: leading blanks and tabs skipped, "true"
// (any case) or a number above 0 sets the row's bits, any other value clears them, a missing key
// leaves them. bits starts from its current value.
void dvkPrefsReadFeatureBits(const DVKPrefs* prefs, uint32_t* bits, const DVKFeatureBit* table,
                             const char* section);
void dvkPrefsGetDocFeatures(const DVKPrefs* prefs, uint32_t* bits);
void dvkPrefsGetDocXFeatures(const DVKPrefs* prefs, uint32_t* bits);

// ---- Paths and small accessors --------------------------------------------------------------
const char* dvkDocGetPath(DVKDoc* dvkdoc);
void dvkDocSetPath(DVKDoc* dvkdoc, const char* path);
// Copies path into a buffer of DVKDOC_PATH_SIZE bytes, terminated.
void dvkDocCopyPath(DVKDoc* dvkdoc, char* buffer);
int dvkDocSetAutosaveName(DVKDoc* dvkdoc, const char* name);
HyperSrc** dvkDocGetHyperSrcLists(DVKDoc* dvkdoc);
