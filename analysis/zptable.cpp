// Text tables and text gaps of a page.
#include "analysis/zptable.h"

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"

// Both work on the text visuals of a parsed page: a display list without text visuals has no
// tables and no gaps; one with text needs the analysis of the layout layer.
int zpPageComputeTables(ZPPage* page) {
  if (!page || !zpVisualRunHasText(page->head.next, nullptr)) return 0;
  return dvkErrorNotInVersion("zpPageComputeTables");
}

int zpPageFindTextGaps(ZPPage* page) {
  if (!page || !zpVisualRunHasText(page->head.next, nullptr)) return 0;
  return dvkErrorNotInVersion("zpPageFindTextGaps");
}

// ---- Not built yet -------------------------------------------------------------------------

void pageAddGapLine(ZPPage* /*page*/, const ZPPoint* /*from*/, const ZPPoint* /*to*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int32_t mergeAdjacentGaps(ZPPage* /*page*/, DVKBuffer* /*gaps*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

ZPAlignMember* getVCharArray(const ZPAlignGroup* /*group*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}
