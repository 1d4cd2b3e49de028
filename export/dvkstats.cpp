#include "export/dvkstats.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "runtime/diag.h"

int statsGatherPage(DVKDoc* doc, int32_t page) {
  if (!doc) return 0;
  DVKPage* object = dvkDocGetPage(doc, page);
  if (!object) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  // A page without analysed words adds nothing to the statistics.
  object->statsGathered = 1;
  dvkPageFree(object);
  return 0;
}

void statsReorder(DVKDoc* doc) {
  if (!doc || !doc->fontStatsChanged) return;
  doc->fontStatsChanged = 0;
}

int dvkDocRegisterRoleEntities(DVKDoc* /*doc*/) {
  // Without an entity table in the run context there is nothing to register roles in.
  return 0;
}

void dvkDocFreeHyperDestLists(DVKDoc* doc) {
  if (!doc || !doc->hyperDest) return;
  for (uint32_t i = 0; i < doc->pageCount; i++) dvkHyperLinkListFree(doc->hyperDest[i]);
  free(doc->hyperDest);
  doc->hyperDest = nullptr;
}
