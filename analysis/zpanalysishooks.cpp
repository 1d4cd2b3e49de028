#include "analysis/zpanalysishooks.h"

#include "analysis/dvkcomparedoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/runway.h"
#include "analysis/zptable.h"
#include "document/zprecordhooks.h"
#include "pdf/zpsettings.h"

namespace {

int contentsAnalyse(ZPPage* page) {
  if (!zpGetDetectTables()) return 0;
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

}  // namespace

void zpAnalysisInstallHooks() { zpDocInstallRecordHooks(ZPHOOKS_ANALYSIS, &kHooks); }
