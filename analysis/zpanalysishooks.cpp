#include "analysis/zpanalysishooks.h"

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

constexpr ZPRecordHooks kHooks = {.contentsAnalyse = contentsAnalyse};

}  // namespace

void zpAnalysisInstallHooks() { zpDocInstallRecordHooks(ZPHOOKS_ANALYSIS, &kHooks); }
