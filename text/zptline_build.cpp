// Text lines built from the text of a parsed page.
#include "text/zptline_build.h"

#include "runtime/diag.h"
#include "text/zptlgalley.h"

ZPTLine* zpTLCreateFromVisuals(ZPPage*, ZPVisual**, int32_t, void*) {
  dvkErrorNotInVersion(__func__);
  return nullptr;
}

ZPVisual* zpTextCreateGapMarker(ZPPage*, ZPVisual*, float, float) {
  dvkErrorNotInVersion(__func__);
  return nullptr;
}

int32_t zpTLRestoreTabs(ZPTLine* line, int32_t* intoPrev) {
  if (intoPrev) *intoPrev = 0;
  if (line) dvkErrorNotInVersion(__func__);
  return 0;
}

int zpTLBreakBeforeBlankLines(ZPTLine* line) { return line ? dvkErrorNotInVersion(__func__) : 0; }

void zpTLNormalisePara(ZPTLine* line) {
  if (line) dvkErrorNotInVersion(__func__);
}

int zpTLFinishNewLines(ZPTLine*) { return dvkErrorNotInVersion(__func__); }
