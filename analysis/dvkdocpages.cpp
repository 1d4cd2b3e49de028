// What the editor document holds of the analysis and annotation layers: its page objects, the
// font statistics, the annotation items and the hyperlinks, and the hooks that make and free them
// with the document.
#include "analysis/dvkdocpages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "annots/dvkpagetarget.h"
#include "annots/dvksynthbookmark.h"
#include "annots/zphypersrc.h"
#include "document/dvkdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "text/zppagegalleys.h"

// Makes the page object on first use and adds a reference for the caller, who gives it back with
// dvkPageFree. currentPage moves only when an object is made, not when an existing one is found.
DVKPage* dvkDocGetPage(DVKDoc* dvkdoc, int32_t index) {
  if (!dvkdoc) return nullptr;
  if (!dvkDocHasPage(dvkdoc, index) || !dvkdoc->pages) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Invalid page number - %d"), index);
    return nullptr;
  }
  DVKPage* page = dvkdoc->pages[index];
  if (!page) {
    page = dvkPageCreate(dvkdoc, index);
    if (!page) return nullptr;
    dvkdoc->currentPage = index;
  }
  dvkPageAddRef(page);
  return page;
}

// Empties each table entry before giving back one reference, so the table no longer leads to the
// object during the free. dvkDocFreePageObjects instead repeats the free until the entry is empty.
void dvkDocFreePages(DVKDoc* dvkdoc) {
  if (!dvkdoc || !dvkdoc->pages) return;
  for (uint32_t i = 0; i < dvkdoc->pageCount; i++) {
    DVKPage* page = dvkdoc->pages[i];
    if (!page) continue;
    dvkdoc->pages[i] = nullptr;
    dvkPageFree(page);
  }
}

// The result is a copy, because the page reference is given back before returning. It is all zero
// when there is nothing to copy; index -1 stands for no page and returns before dvkDocGetPage
// could report an error.
void dvkDocGetPageQuadSpace(DVKQuadSpace* out, DVKDoc* dvkdoc, int32_t index) {
  if (!out) return;
  memset(out, 0, sizeof(*out));
  if (!dvkdoc || index == -1) return;
  DVKPage* page = dvkDocGetPage(dvkdoc, index);
  if (!page) return;
  if (DVKQuadSpace* space = dvkPageGetQuadSpace(page)) *out = *space;
  dvkPageFree(page);
}

// A nonzero value also asks for the font statistics to be sorted again; zero leaves their order
// alone.
void dvkDocSetPageStat(DVKDoc* dvkdoc, int32_t index, uint8_t value) {
  if (!dvkDocHasPage(dvkdoc, index) || !dvkdoc->statMap) return;
  dvkdoc->statMap[index] = value;
  dvkdoc->latestStat = value;
  if (value && dvkdoc->stats) dvkdoc->stats->resort = 1;
}

// The record keeps dvkdoc as the callbacks' user pointer, so it must not be used after the
// document is freed.
void dvkDocGetPageCallbacks(DVKDoc* dvkdoc, ZPPageCallbacks* record) {
  if (!record) return;
  record->loadPage = dvkDocPageCbBeginEdit;
  record->releasePage = dvkDocPageCbRelease;
  record->releasePageCompletely = dvkDocPageCbReleaseAll;
  record->user = dvkdoc;
}

int dvkDocPageCbBeginEdit(void* user, int32_t page) {
  auto* dvkdoc = static_cast<DVKDoc*>(user);
  if (!dvkdoc) return 0;
  // The reference stays with the page until the release callback gives it back.
  DVKPage* object = dvkDocGetPage(dvkdoc, page);
  if (!object) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  return dvkPageBeginEdit(object, 0);
}

int dvkDocPageCbRelease(void* user, int32_t page) {
  auto* dvkdoc = static_cast<DVKDoc*>(user);
  if (!dvkdoc) return 0;
  if (dvkDocPageIsLoaded(dvkdoc, page)) {
    // The look-up's reference and one more: one reference less in all.
    dvkPageFree(dvkdoc->pages[page]);
    return 0;
  }
  // Without an editor page object, the core page may still be loaded on its own; then its
  // reference is the one given back.
  if (ZPPage* core = zpDocGetLoadedPage(dvkdoc->doc, page)) zpPageRelease(core);
  return 0;
}

// Repeats until the page no longer counts as loaded, however many references are outstanding.
int dvkDocPageCbReleaseAll(void* user, int32_t page) {
  auto* dvkdoc = static_cast<DVKDoc*>(user);
  if (!dvkdoc) return 0;
  while (dvkDocPageIsLoaded(dvkdoc, page)) dvkPageFree(dvkdoc->pages[page]);
  return 0;
}

// Clears the entries without freeing anything they may refer to. The sizeof covers all of them
// because stories is an array inside the page.
void dvkPageClearStories(DVKPage* page) {
  if (!page) return;
  memset(page->stories, 0, sizeof(page->stories));
  page->storyCount = 0;
}

// Tells failure from an empty outline: -1 when the count could not be made, 0 when there are no
// items.
int32_t dvkDocCountBookmarks(DVKDoc* dvkdoc) {
  int32_t count = 0;
  return dvkDocCountOutlineItems(dvkdoc, &count) == 0 ? count : -1;
}

float dvkDocGetBodyFontSize(DVKDoc* dvkdoc) { return dvkdoc && dvkdoc->stats ? dvkdoc->stats->bodySize : 0.0f; }

// n counts from 0 along the page's link list. On a page with two links, n = 1 gives the second and
// n = 2 gives null.
DVKAnnot* dvkDocGetLinkAnnotItem(DVKDoc* dvkdoc, int32_t page, int32_t n) {
  if (!dvkDocHasPage(dvkdoc, page) || !dvkdoc->hyperSrc || n < 0) return nullptr;
  HyperSrc* link = dvkdoc->hyperSrc[page];
  for (int32_t i = 0; link && i < n; i++) link = link->next;
  return link ? dvkDocFindAnnotItem(dvkdoc, link->annot) : nullptr;
}

// Gathers once per document: the flag turns later calls into no-ops. dvkDocAddPageHyperLinks
// neither tests nor sets it, so each of its calls gathers again.
void dvkDocAddHyperLinks(DVKDoc* dvkdoc) {
  if (!dvkdoc || dvkdoc->hyperGathered) return;
  dvkdoc->hyperCount = 0;
  dvkDocGatherHyperSrcs(dvkdoc, -1);
  dvkdoc->hyperGathered = 1;
}

void dvkDocAddPageHyperLinks(DVKDoc* dvkdoc, int32_t page) {
  if (dvkdoc) dvkDocGatherHyperSrcs(dvkdoc, page);
}

// Returns the first link source on the page that overlaps rect well enough, not the best one. The
// count bounds the walk should the list loop.
HyperSrc* findPageTarget(DVKPage* page, const ZPRect* rect) {
  if (!page || !rect || !page->document) return nullptr;
  DVKDoc* doc = page->document;
  if (!dvkDocHasPage(doc, page->pageIndex) || !doc->hyperSrc) return nullptr;
  const float width = rect->right - rect->left, height = rect->top - rect->bottom;
  int64_t walked = 0;
  for (HyperSrc* src = doc->hyperSrc[page->pageIndex]; src && walked < 100000000; src = src->next, walked++) {
    const float w = std::min(rect->right, src->rect.right) - std::max(rect->left, src->rect.left);
    const float h = std::min(rect->top, src->rect.top) - std::max(rect->bottom, src->rect.bottom);
    if (w <= 0 || h <= 0) continue;
    const float srcWidth = src->rect.right - src->rect.left;
    // The overlap must be wider than 90 per cent of rect or 80 per cent of the source, and higher
    // than 70 per cent of rect. For a rect from 0 to 100 and a source from 15 to 115, the overlap
    // is 85 wide: too little for the first test, enough for the second. With the source reaching
    // to 135, 85 is below 96 and it fails.
    if ((w > 0.9f * width || w > 0.8f * srcWidth) && h > 0.7f * height) return src;
  }
  return nullptr;
}

HyperSrc* dvkPageFindLinkSource(DVKPage* page, DVKAnnot* item) {
  return item ? findPageTarget(page, dvkAnnotGetBBox(item)) : nullptr;
}

// 0 covers several cases: an action other than GoTo, no matching link source, or a source without
// a target.
int dvkPageGetLinkTargetKind(DVKPage* page, DVKAnnot* item) {
  const char* action = dvkAnnotGetActionName(item);
  if (!action || strcmp(action, "GoTo") != 0) return 0;
  HyperSrc* src = dvkPageFindLinkSource(page, item);
  return src && src->target ? src->target->fit : 0;
}

// Runs once per document; annotsLoaded is set only on success, so a failed call can be repeated.
int dvkDocLoadAnnots(DVKDoc* dvkdoc) {
  if (!dvkdoc || dvkdoc->annotsLoaded) return 0;
  int before = dvkErrorGetCode();
  // An error left from earlier work is cleared first. A null list is a failure only with an error
  // code set, and an old code would make an empty list look like one.
  if (before) dvkErrorClear();
  DVKAnnot* list = dvkAnnotAddFullPageBox(dvkdoc);
  if (!list && dvkErrorGetCode() != 0) return dvkErrorGetCode();
  dvkdoc->itemList = dvkAnnotJoinLists(list, dvkdoc->runway ? dvkdoc->runway->cropBoxes : nullptr);
  dvkdoc->annotsLoaded = 1;
  return 0;
}

int dvkDocAnalysePages(DVKDoc* dvkdoc, int32_t first, int32_t last, DVKProgress* progress, float step) {
  if (!dvkdoc) return 0;
  if (first < 0 || last < first || static_cast<uint32_t>(last) >= dvkdoc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Invalid page range - %d, %d"), first, last);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Table detection is off while the pages are gathered. Errors and cancellation leave the loop
  // through rc instead of returning, so that the former setting is always restored below.
  uint8_t detect = zpSetDetectTables(0);
  int rc = 0;
  for (int32_t page = first; page <= last && rc == 0; page++) {
    if (progress) dvkProgressMessage(progress, 1, zpGStrTr("Analysing page...%d"), page + 1);
    if (dvkProgressCancelled(progress)) {
      rc = DVK_ERR_CANCEL;
      break;
    }
    rc = statsGatherPage(dvkdoc, page);
    if (rc == 0 && progress && dvkProgressStep(progress, step) && dvkProgressCancelled(progress)) {
      rc = DVK_ERR_CANCEL;
    }
  }
  zpSetDetectTables(detect);
  if (rc != 0) return rc;
  // Reached only when every page of the range was gathered; after an error or a cancel the
  // statistics are not reordered.
  statsReorder(dvkdoc);
  if (dvkdoc->tagged) rc = dvkDocRegisterRoleEntities(dvkdoc);
  return rc;
}

// Looks at the core page first and releases it at once, so that this pass prepares an editor page
// only where text is overset. It stops at the first error or cancel; pages prepared by then stay
// prepared.
int dvkDocPrepareOversetPages(DVKDoc* dvkdoc) {
  if (!dvkdoc || !dvkdoc->doc) return 0;
  DVKProgress* progress = runwayGetProgress(dvkdoc->runway);
  int32_t count = static_cast<int32_t>(dvkdoc->pageCount);
  for (int32_t i = 0; i < count; i++) {
    dvkProgressMessage(progress, 1, zpGStrTr("Examining page %d for overset text..."), i + 1);
    dvkProgressSetPosition(progress, 1, i, count);
    if (dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
    ZPPage* core = zpDocGetPage(dvkdoc->doc, i);
    if (!core) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int overset = zpPageIsOverset(core);
    zpPageRelease(core);
    if (!overset) continue;
    dvkProgressMessage(progress, 1, "%s", zpGStrTr("Overset text detected"));
    DVKPage* page = dvkDocGetPage(dvkdoc, i);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    // The page keeps this reference so that its prepared text lines stay; dvkDocFree or the
    // release callbacks give it back.
    int rc = dvkPageBeginEdit(page, 0);
    if (rc != 0) return rc;
  }
  return 0;
}

int32_t dvkDocGetThreadCount(DVKDoc* dvkdoc) { return dvkdoc ? zpDocGetThreadCount(dvkdoc->doc) : 0; }

// ---- The editor document's hooks ------------------------------------------------------------

int dvkDocAnalysisMade(DVKDoc* dvkdoc) {
  int rc = dvkDocLoadAnnots(dvkdoc);
  // The limit comes from the document's run context and is set only once the annotations have
  // loaded.
  if (rc == 0) zpSetComplexityLimit(runwayGetLimit(dvkdoc->runway, RUNWAY_LIMIT_PAGE_COMPLEXITY));
  return rc;
}

// Frees the page objects but not the table itself. dvkdoc must not be null.
void dvkDocFreePageObjects(DVKDoc* dvkdoc) {
  if (!dvkdoc->pages) return;
  for (uint32_t i = 0; i < dvkdoc->pageCount; i++) {
    // Each call gives one reference back; the page object clears its entry when it goes.
    while (dvkdoc->pages[i]) dvkPageFree(dvkdoc->pages[i]);
  }
}

// Counterpart of dvkDocLoadAnnots and the gathering functions: frees the annotation items, font
// statistics, link sources and page targets. dvkdoc must not be null; itemList is reset so that it
// does not point at freed items.
void dvkDocFreeAnalysis(DVKDoc* dvkdoc) {
  dvkDocFreeSynthBookmarks(dvkdoc);
  dvkAnnotListFree(dvkdoc->itemList);
  dvkdoc->itemList = nullptr;
  statsFree(dvkdoc);
  dvkDocFreeBookmarkFonts(dvkdoc);
  dvkDocFreeHyperSrcs(dvkdoc);
  dvkDocFreePageTargets(dvkdoc);
}
