// Text tables and vertical text gaps of a page's display list.
#pragma once

struct ZPPage;

// Finds the text tables of a parsed page (skipped above the page-complexity limit). 0 or an error.
int zpPageComputeTables(ZPPage* page);
// Finds the vertical gaps between text of a parsed page. 0 or an error code.
int zpPageFindTextGaps(ZPPage* page);
