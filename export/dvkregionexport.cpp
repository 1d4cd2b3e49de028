/*
 * Writes the tables, galleys and pictures that lie in one rectangle over a range of pages into a
 * single output file. The export entry adjusts the run's preferences, opens the extraction, has
 * the region's text built in memory and then stored, and puts the preferences back. While the text
 * is built, a memory nozzle sits on the runway and collects what the markup functions write. Pages
 * are analysed and freed one at a time, so whatever points into a page has to be used before that
 * page goes.
 */
#include "export/dvkregionexport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkexportprefs.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkexportrun.h"
#include "export/dvkgalleywriter.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkpicnaming.h"
#include "export/dvkstyle.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "runtime/utils.h"

namespace {

// Sort order for shell_sort: y grows upwards, so the item with the larger top comes first, and of
// two with the same top the one further left. The arguments are array slots that hold item
// pointers, hence the double dereference.
int compareTop(const void* a, const void* b) {
  const DVKItemHeader* x = *static_cast<DVKItemHeader* const*>(a);
  const DVKItemHeader* y = *static_cast<DVKItemHeader* const*>(b);
  if (x->box.top != y->box.top) return x->box.top > y->box.top ? -1 : 1;
  if (x->box.left != y->box.left) return x->box.left < y->box.left ? -1 : 1;
  return 0;
}

// The page's items inside the region, top to bottom: its tables and galleys (and pictures when
// they are written), each once.
int writeRegionItems(DVKExportRun* run, DVKPage* page, const ZPRect* region, std::vector<DVKImage*>* pictures) {
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ditemCollectTablesInRect(buffer, page, region);
  ditemCollectGalleysInRect(buffer, page, region);
  if (run->prefs->outputImages) ditemCollectPicturesInRect(buffer, page, region);
  auto** all = reinterpret_cast<DVKItemHeader**>(buffer->data);
  // The pointers are copied out so that the buffer can be freed at once; the items themselves are
  // not freed here.
  std::vector<DVKItemHeader*> items(all, all + static_cast<size_t>(buffer->length) / sizeof(DVKItemHeader*));
  dvkBufferFree(buffer);
  if (items.empty()) return 0;
  shell_sort(items.data(), items.size(), sizeof(DVKItemHeader*), compareTop);
  for (DVKItemHeader* item : items)
    if (item->kind == DITEM_PICTURE) pictures->push_back(reinterpret_cast<DVKImage*>(item));
  // A mark left by an earlier writing would make the loop below skip its item. Inside the loop the
  // same mark keeps an item that was already written along with another from appearing twice.
  ditemClearMarks(items.data(), static_cast<int32_t>(items.size()));
  int rc = 0;
  for (DVKItemHeader* item : items) {
    if (item->written) continue;
    if ((rc = ditemOutput(item, run->style, 0)) != 0) break;
    run->exportDoc->currentPage = page->pageIndex;
  }
  return rc;
}

}  // namespace

// Must cover each preference orvaloExportTableRegion changes: one added there and forgotten here
// would leak into the next export that uses these preferences.
void orvaloRestoreSettings(DVKExportPrefs* prefs, const DVKExportPrefs* copy) {
  prefs->ignoreText = copy->ignoreText;
  prefs->outputFormat = copy->outputFormat;
  prefs->retainLayout = copy->retainLayout;
  prefs->filePerPage = copy->filePerPage;
  prefs->preserveLineBreaks = copy->preserveLineBreaks;
  prefs->renderPage = copy->renderPage;
  prefs->imageFormat = copy->imageFormat;
}

// Page is 0-based here and 1-based in the name: "/docs/report.pdf" with page 4 and region 2 gives
// "report05-02". A NULL path leaves just the numbers.
std::string orvaloRegionFileName(int32_t regionNumber, int32_t page, const char* documentPath) {
  std::string name = documentPath ? documentPath : "";
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  // A dot in first place is part of the name, not the start of an extension, so ".notes" stays
  // whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  char numbers[32];
  snprintf(numbers, sizeof numbers, "%02d-%02d", page + 1, regionNumber);
  return name + numbers;
}

ichar* orvaloTableRegionText(DVKExportRun* run, const ZPRect* rect) {
  DVKDoc* doc = run->exportDoc;
  Runway* runway = run->runway;
  DVKNozzle* memory = dvkMemNozzleCreate(runway);
  if (!memory) return nullptr;
  dvkNozzleSetMarkup(memory, isHtmlFormat(run) ? DVK_NOZZLE_MARKUP_HTML
                             : isRtfFamily(run) ? DVK_NOZZLE_MARKUP_RTF
                                                : DVK_NOZZLE_MARKUP_NONE);
  if (runwayPushNozzle(runway, memory) != 0) {
    memory->close(memory);
    return nullptr;
  }
  runwaySetDoc(runway, doc);
  runwaySetStyle(runway, run->style);
  dvkStyleResetFormatting(run->style);
  int rc = 0;
  // Statistics of the whole page range are gathered and reordered before any markup is written,
  // which is why the range is walked twice.
  for (int32_t n = run->firstPage; n <= run->lastPage && !rc; n++) rc = statsGatherPage(doc, n);
  if (!rc) statsReorder(doc);
  if (!rc) rc = outputSectionMarkup(doc, run->style, DVK_SECTION_DOCUMENT, 1);
  for (int32_t n = run->firstPage; n <= run->lastPage && !rc; n++) {
    DVKPage* page = dvkDocGetPage(doc, n);
    if (!page) {
      rc = dvkErrorCodeOr(DVK_ERR_INTERNAL);
      break;
    }
    dvkProgressMessage(run->progress, 1, zpGStrTr("Exporting page...%d"), n + 1);
    rc = dvkPageAnalyse(page);
    if (!rc) rc = analyseBuildTables(page);
    // Mapped from the caller's rectangle afresh for each page, because the quad space belongs to
    // the page; mapping the previous page's result again would add up the changes.
    ZPRect region = *rect;
    if (const DVKQuadSpace* space = dvkPageGetQuadSpace(page)) dvkQuadSpaceMapRect(space, &region);
    const int32_t saved = doc->currentPage;
    doc->currentPage = n;
    page->currentParagraph = nullptr;
    outputGalleyForget();
    if (!rc) rc = outputSectionMarkup(doc, run->style, DVK_SECTION_PAGE, 1);
    std::vector<DVKImage*> pictures;
    if (!rc) rc = writeRegionItems(run, page, &region, &pictures);
    if (!rc) rc = outputSectionMarkup(doc, run->style, DVK_SECTION_PAGE, 0);
    doc->currentPage = saved;
    if (!rc && run->progress && run->progress->cancelled) {
      DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("Cancelled"));
      rc = DVK_ERR_CANCEL;
    }
    // The region's pictures as files beside the output.
    if (!rc && !pictures.empty())
      rc = orvaloWritePictures(run->prefs, run->style, run->outputFolder.c_str(), pictures.data(),
                               static_cast<int32_t>(pictures.size()));
    // The entries of pictures point to this page's items, so the picture files are written before
    // the page is freed. Errors and a cancel in the steps above also pass through here before the
    // loop ends.
    dvkPageFree(page);
  }
  if (!rc) rc = outputSectionMarkup(doc, run->style, DVK_SECTION_DOCUMENT, 0);
  int64_t length = 0;
  // Any error gives NULL, not a partial text. The text is fetched while the nozzle is still in
  // place, and the nozzle is popped on success and failure alike.
  ichar* text = rc ? nullptr : dvkMemNozzleGetText(memory, &length);
  runwayPopNozzle(runway);
  return text;
}

int orvaloWriteTableRegion(DVKExportRun* run, const std::string& path, const ZPRect* rect) {
  // The text is complete before the file is opened, so a region that fails to build never touches
  // the output.
  ichar* text = orvaloTableRegionText(run, rect);
  if (!text) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  DVKNozzle* file = orvaloOpenOutput(run, path);
  int rc = file ? 0 : dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  if (!rc && file->writeText(file, text) < 0) rc = dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  if (file) file->close(file);
  free(text);
  if (!rc && run->prefs->outputText) rc = orvaloWriteStyleFile(run);
  // RTF carries the region's pictures inside.
  if (!rc && run->prefs->outputImages && isRtfFamily(run)) rc = orvaloMergeRtfPictures(run);
  return rc;
}

int orvaloExportTableRegion(DVKExportRun* run, const ZPRect* rect, int32_t regionNumber, int32_t pageCount,
                            ZPDoc* zpDoc) {
  (void)regionNumber;
  if (!run || !run->prefs || !rect || !zpDoc || pageCount < 1) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloExportTableRegion");
    return DVK_ERR_INVALID_ARG;
  }
  DVKExportPrefs* p = run->prefs;
  // Taken after the argument check and before the first change; each return below has to go
  // through orvaloRestoreSettings. The run's own extension and page range are not put back.
  const DVKExportPrefs copy = *p;
  p->retainLayout = 0;
  p->ignoreText = 0;
  p->filePerPage = 0;
  p->preserveLineBreaks = 0;
  p->renderPage = 0;
  if (p->imageFormat == 3) p->imageFormat = 2;
  if (run->outputExtension.empty()) run->outputExtension = orvaloFormatExtension(p->outputFormat);
  int rc = orvaloExtractBegin(run, zpDoc, 2);
  if (rc) {
    orvaloRestoreSettings(p, &copy);
    return rc;
  }
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(run->exportDoc));
  run->firstPage = std::clamp(run->firstPage, 0, count - 1);
  // A range asked past the document's end stops at its last page, without overflowing.
  const int64_t last = static_cast<int64_t>(run->firstPage) + pageCount - 1;
  // With 10 pages, firstPage 8 and pageCount 5, last is 12 and lastPage becomes 9.
  run->lastPage = static_cast<int32_t>(std::min<int64_t>(last, count - 1));
  const std::string path = run->outputFolder.empty() || run->outputFolder.back() == '/'
                               ? run->outputFolder + run->outputName
                               : run->outputFolder + "/" + run->outputName;
  rc = orvaloWriteTableRegion(run, path, rect);
  // The clean-up calls below may record errors of their own, so the message is copied now and
  // reported again at the end.
  const std::string message = rc && dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
  if (rc) orvaloRemoveRunPictures(run);
  const int end = orvaloExtractEnd(run, rc == 0);
  orvaloRestoreSettings(p, &copy);
  if (rc) {
    DVKERR(rc, "%s", message.c_str());
    return rc;
  }
  return end;
}
