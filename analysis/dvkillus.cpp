#include "analysis/dvkillus.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

DVKIllusBox* illusBoxAdd(DVKPage* page, const ZPRect* box) {
  if (!page || !box) return nullptr;
  auto* item = static_cast<DVKIllusBox*>(dvkCalloc(sizeof(DVKIllusBox), "Box Item"));
  if (!item) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Box Item"));
    return nullptr;
  }
  item->box = *box;
  item->next = page->illusBoxes;
  page->illusBoxes = item;
  page->illusBoxCount++;
  return item;
}

void illusBoxesFree(DVKPage* page) {
  if (!page) return;
  while (DVKIllusBox* item = page->illusBoxes) {
    page->illusBoxes = item->next;
    free(item);
  }
  page->illusBoxCount = 0;
}

// ---- Not built yet -------------------------------------------------------------------------

int illusScanPage(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int illusWalkPage(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int illusCollectPathSegments(DVKPathCollector* /*collector*/, ZPPath* /*path*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void illusFlushPath(DVKPathCollector* /*collector*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int illusAddRectPath(DVKPathCollector* /*collector*/, const ZPRect* /*box*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int ruleAddVertical(DVKPathCollector* /*collector*/, ZPPoint /*a*/, ZPPoint /*b*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int ruleAddHorizontal(DVKPathCollector* /*collector*/, ZPPoint /*a*/, ZPPoint /*b*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void illusDropSharedSegments(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int ruleHorizontalBetween(DVKPage* /*page*/, ZPPoint /*a*/, ZPPoint /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int illusPathBox(ZPPath* /*path*/, DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int illusMergeBoxes(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int illusDropBoxesIn(DVKPage* /*page*/, const ZPRect* /*box*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int imageBoxesAdd(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void imageBoxesClearIllus(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);  // stub
}
