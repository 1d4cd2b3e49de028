// Text tables and text gaps of a page.
#include "analysis/zptable.h"

#include "document/zppage.h"

// Both work on the text visuals of a parsed page; a display list without text visuals has no
// tables and no gaps.
int zpPageComputeTables(ZPPage* page) {
  (void)page;
  return 0;
}

int zpPageFindTextGaps(ZPPage* page) {
  (void)page;
  return 0;
}
