// Pattern colours on the page.
#include "content/zppattern.h"
#include "runtime/diag.h"

int zpPatternTransformMatrix(ZPColour*, const ZPMatrix*) { return dvkErrorNotInVersion("zpPatternTransformMatrix"); }
int zpPathTransformPattern(ZPVisual*, const ZPMatrix*, int) { return dvkErrorNotInVersion("zpPathTransformPattern"); }
int zpPathStrokeToRect(ZPPage*, ZPVisual*, ZPVisual**) { return 0; }
int zpPathHasImagePattern(ZPPage*, ZPVisual*) { return 0; }
ZPStream* zpPathGetImagePattern(ZPPage*, ZPVisual*) { return nullptr; }
ZPVisual* zpPathImagePatternToImage(ZPPage*, ZPVisual*) { dvkErrorNotInVersion("zpPathImagePatternToImage"); return nullptr; }
int32_t zpPageCountPatterns(ZPPage*) { return 0; }
ZPVisual* zpPageDrawRect(ZPPage*, const ZPRect*, const ZPGState*, const char*, int32_t, void*, const ZPColour*, int32_t) {
  dvkErrorNotInVersion("zpPageDrawRect");
  return nullptr;
}
