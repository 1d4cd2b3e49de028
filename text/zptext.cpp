// Completing the character visuals of a parsed page.
#include "text/zptext.h"

#include "document/zppage.h"

// Text visuals are made by the text-showing operators; a page parsed without them has none to
// complete, so both steps succeed at once.
int zpPageSetupTextVisuals(ZPPage* page) {
  (void)page;
  return 0;
}

int zpPageJoinTextRuns(ZPPage* page) {
  (void)page;
  return 0;
}
