/*
 * Plugs the analysis code into the document and rasteriser layers through two constant tables of
 * callbacks. zpAnalysisInstallHooks hands both over by address, and their static storage keeps
 * those pointers good for the whole run. Page passes and difference marking are then reached
 * through the tables.
 */
#include "analysis/zpanalysishooks.h"

#include "analysis/dvkcomparedoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/runway.h"
#include "analysis/zptable.h"
#include "document/zprecordhooks.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "render/ripdifferences.h"

namespace {

int contentsAnalyse(ZPPage* page) {
  if (!zpGetDetectTables()) return 0;
  // Tables come first because zpPageComputeTables clears the page's gap lines; in the other order,
  // those found by zpPageFindTextGaps would be lost.
  int rc = zpPageComputeTables(page);
  if (rc == 0) rc = zpPageFindTextGaps(page);
  return rc;
}

DVKProgress* runProgress(Runway* run) { return runwayGetProgress(run); }

constexpr ZPRecordHooks kHooks = {
    .docClosing = zpDocComparisonClosing,
    .contentsAnalyse = contentsAnalyse,
    .editorDocMade = dvkDocAnalysisMade,
    .editorDocClosing = dvkDocFreePageObjects,
    .editorDocClosed = dvkDocFreeAnalysis,
    .runProgress = runProgress,
    .runNewLinkID = runwayNewLinkID,
};

// A comparison document's page: the rectangles of its text differences, which the page view's
// rasteriser marks.
std::vector<ZPRect> differenceRects(ZPPage* page) {
  int32_t count = 0;
  const ZPDifference* first = zpPageGetDifferences(page->doc, page->index, &count);
  std::vector<ZPRect> rects;
  for (int32_t i = 0; first && i < count; i++) rects.push_back(first[i].rect);
  return rects;
}

constexpr ZPRipDifferenceHooks kDifferenceHooks = {differenceRects};

}  // namespace

void zpAnalysisInstallHooks() {
  zpDocInstallRecordHooks(ZPHOOKS_ANALYSIS, &kHooks);
  zpRipInstallDifferenceHooks(&kDifferenceHooks);
}
