// What the editor document (document/dvkdoc.h) holds of the analysis and annotation layers: its
// page objects, made on demand and given back through the engine's page callbacks, the font
// statistics, the annotation item list and the hyperlinks. The document makes and frees them
// through the hooks this layer installs in its records (document/zprecordhooks.h).
#pragma once
#include <cstdint>
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct DVKAnnot;
struct DVKDoc;
struct DVKPage;
struct HyperSrc;
struct DVKProgress;
struct ZPPageCallbacks;

// ---- Pages --------------------------------------------------------------------------------
// The page object with one more reference (made on first use; currentPage then becomes index).
// NULL with DVK_ERR_OUT_OF_RANGE "Invalid page number - %d" for an index outside the document.
DVKPage* dvkDocGetPage(DVKDoc* dvkdoc, int32_t index);
void dvkDocFreePages(DVKDoc* dvkdoc);
// The quad space of the page's page object (zeros when there is none or for index -1).
void dvkDocGetPageQuadSpace(DVKQuadSpace* out, DVKDoc* dvkdoc, int32_t index);
// Sets the stat-map byte of a page (document/dvkdoc.h, dvkDocGetPageStat) and marks the statistics
// for re-sorting.
void dvkDocSetPageStat(DVKDoc* dvkdoc, int32_t index, uint8_t value);
// Fills the record with the three page callbacks below and the document as user data.
void dvkDocGetPageCallbacks(DVKDoc* dvkdoc, ZPPageCallbacks* record);
// The page callbacks (user data: the DVKDoc). Begin-edit takes a reference of the page object
// and prepares it for text editing; release gives back the look-up's reference and one more (or,
// without a page object, one reference of the loaded engine page); release-all gives back every
// reference of the page object.
int dvkDocPageCbBeginEdit(void* dvkdoc, int32_t page);
int dvkDocPageCbRelease(void* dvkdoc, int32_t page);
int dvkDocPageCbReleaseAll(void* dvkdoc, int32_t page);
// Empties the story table of the page object and sets its story count to 0.
void dvkPageClearStories(DVKPage* page);

// ---- Statistics, bookmarks and hyperlinks ---------------------------------------------------
// Article threads of the document.
int32_t dvkDocGetThreadCount(DVKDoc* dvkdoc);
// Items of the document outline; -1 when counting fails.
int32_t dvkDocCountBookmarks(DVKDoc* dvkdoc);
float dvkDocGetBodyFontSize(DVKDoc* dvkdoc);
// The annotation item of the n-th hyperlink source of the page; NULL when out of range.
DVKAnnot* dvkDocGetLinkAnnotItem(DVKDoc* dvkdoc, int32_t page, int32_t n);
// Gathers the hyperlinks of every page, once per document (the counter is reset first).
void dvkDocAddHyperLinks(DVKDoc* dvkdoc);
void dvkDocAddPageHyperLinks(DVKDoc* dvkdoc, int32_t page);
// The hyperlink source of the analysis page whose rectangle overlaps rect (page points) enough:
// wider than 90 % of rect or 80 % of the source, and higher than 70 % of rect; NULL when none.
HyperSrc* findPageTarget(DVKPage* page, const ZPRect* rect);
// The source that matches the item's box (findPageTarget); NULL for a NULL item.
HyperSrc* dvkPageFindLinkSource(DVKPage* page, DVKAnnot* item);
// For a GoTo item whose source has a page target, that target's fit; 0 otherwise.
int dvkPageGetLinkTargetKind(DVKPage* page, DVKAnnot* item);

// ---- Annotations --------------------------------------------------------------------------
// Builds the annotation item list once and appends the run context's items. 0 on a second call;
// otherwise the pending error code.
int dvkDocLoadAnnots(DVKDoc* dvkdoc);

// ---- Analysis -----------------------------------------------------------------------------
// Analyses pages first..last (0-based, inclusive). 0, DVK_ERR_OUT_OF_RANGE "Invalid page range -
// %d, %d", DVK_ERR_CANCEL when the user cancels, or the error of a page.
int dvkDocAnalysePages(DVKDoc* dvkdoc, int32_t first, int32_t last, DVKProgress* progress, float step);
// Prepares every page with overset text for editing. 0, DVK_ERR_CANCEL on cancel, or an error code.
int dvkDocPrepareOversetPages(DVKDoc* dvkdoc);

// ---- The editor document's hooks (installed by zpAnalysisInstallHooks) ----------------------
// A new editor document: loads its annotation items and sets the thread's page complexity limit
// from its run context. 0 or the error that fails it.
int dvkDocAnalysisMade(DVKDoc* dvkdoc);
// Before its document closes: gives back every reference of its page objects.
void dvkDocFreePageObjects(DVKDoc* dvkdoc);
// After: frees its synthetic bookmarks, annotation items, statistics, bookmark fonts and
// hyperlink lists.
void dvkDocFreeAnalysis(DVKDoc* dvkdoc);
