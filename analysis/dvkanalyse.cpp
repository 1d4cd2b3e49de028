#include "analysis/dvkanalyse.h"

#include <cstdlib>
#include <cstring>

#include "analysis/dvkgalley.h"
#include "analysis/dvkillus.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstory.h"
#include "analysis/dvktableanalysis.h"
#include "analysis/dvktextscan.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "export/dvkstats.h"
#include "runtime/diag.h"

void analyseClear(DVKPage* page, int withWords) {
  if (!page) return;
  if (withWords) wordsFree(page);
  // The ruling lines live in the text pool; without the words they go too, and either way they
  // are found again by the next analysis.
  page->rules = nullptr;
  analyseFreeResults(page);
  page->paraInfoCount = 0;
  page->analysed = 0;
  page->currentParagraph = nullptr;
}

void analyseFreeResults(DVKPage* page) {
  if (!page) return;
  galleyInfoClear(page->galleyInfo);
  dvkPageFreeParaInfo(page);
  storiesFree(page);
  zoneFreeAll(page);
  zoneFreeSynthetic(page);
  dvkPageFreeTables(page);
  analyseFreeTableStructs(page);
  picturesFree(page);
  illusBoxesFree(page);
  free(page->extraItems);
  page->extraItems = nullptr;
  page->extraItemCount = 0;
  if (page->fragments) memset(page->fragments, 0, DVK_PAGE_FRAGMENT_BYTES);
  page->fragmentCount = 0;
  // The line builder starts again from an empty chain.
  page->firstLine = nullptr;
  page->lastLine = nullptr;
  page->currentLine = page->dummyLine;
}

void analyseFreeTableStructs(DVKPage* page) {
  if (!page) return;
  while (DVKPageTable* table = page->tableStructs) {
    page->tableStructs = table->next;
    pageTableFree(table);
  }
}

// ---- Not built yet -------------------------------------------------------------------------

int analysePage(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int analysePageSteps(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int32_t analyseReorder(DVKPage* /*page*/, int32_t /*stage*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int analyseGalleys(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void analyseParaBoxes(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

void analyseTextArea(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int analyseZoneBoxes(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int analyseTableBoxes(DVKPage* /*page*/, float /*share*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int analyseBuildTables(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}
