// Completing the character visuals of a parsed page.
#include "text/zptext.h"

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"

// Text visuals are made by the text-showing operators, which come with the text layer: a page
// without text visuals has nothing to complete; one that holds some needs that layer.
int zpPageSetupTextVisuals(ZPPage* page) {
  if (!page || !zpVisualRunHasText(page->head.next, nullptr)) return 0;
  return dvkErrorNotInVersion("zpPageSetupTextVisuals");
}

int zpPageJoinTextRuns(ZPPage* page) {
  if (!page || !zpVisualRunHasText(page->head.next, nullptr)) return 0;
  return dvkErrorNotInVersion("zpPageJoinTextRuns");
}
