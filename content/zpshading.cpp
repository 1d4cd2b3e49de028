// Axial and radial shadings: loading, colours and the approximation paths.
#include "content/zpshading.h"
#include <cstdlib>
#include "runtime/diag.h"

ZPT2P* zpT2PCreate() { return static_cast<ZPT2P*>(calloc(1, sizeof(ZPT2P))); }
void zpT2PFree(ZPT2P* record) { free(record); }
int zpT2PLoadPattern(ZPPage*, ZPDict*, ZPDict**, ZPT2P*, const ZPColour*) { return dvkErrorNotInVersion("zpT2PLoadPattern"); }
int zpT2PLoadShading(ZPPage*, ZPDict*, ZPT2P*) { return dvkErrorNotInVersion("zpT2PLoadShading"); }
void zpShadingSetMatrix(ZPT2P* record, const ZPMatrix* ctm) {
  if (record && ctm) record->matrix = *ctm;
}
int zpShadingLoadAxial(ZPPage*, ZPDict*, ZPT2P*) { return dvkErrorNotInVersion("zpShadingLoadAxial"); }
int zpShadingLoadRadial(ZPPage*, ZPDict*, ZPT2P*) { return dvkErrorNotInVersion("zpShadingLoadRadial"); }
int32_t zpShadingGetFunctionCount(const ZPT2P* r) { return r ? r->functionCount : 0; }
ZPFunction* zpShadingGetFunction(const ZPT2P* r, int32_t i) {
  return r && i >= 0 && i < r->functionCount ? r->functions[i] : nullptr;
}
void zpShadingGetEnds(const ZPT2P*, float*, float*) {}
ZPColour* zpShadingGetColour(ZPT2P* r) { return r ? &r->colour : nullptr; }
float zpShadingGetT0(const ZPT2P* r) { return r ? r->t0 : 0; }
float zpShadingGetT1(const ZPT2P* r) { return r ? r->t1 : 0; }
int zpShadingColourAt(ZPParseContext*, ZPT2P*, float) { return dvkErrorNotInVersion("zpShadingColourAt"); }
int zpShadingAverageColour(ZPPage*, ZPT2P*, ZPColour*) { return dvkErrorNotInVersion("zpShadingAverageColour"); }
int zpShadingPaintVisual(ZPPage*, ZPVisual*, ZPColour*, const ZPColour*) { return dvkErrorNotInVersion("zpShadingPaintVisual"); }
int zpShadingStrokeVisual(ZPPage*, ZPVisual*, ZPColour*, ZPColour*) { return dvkErrorNotInVersion("zpShadingStrokeVisual"); }
int32_t zpShadingStripCount() { return ZP_SHADING_STRIPS; }
int zpShadingStripsAlongX(ZPPage*, ZPT2P*, ZPVisual*, ZPColour*, ZPRect*, ZPVisual**, int, float*) { return dvkErrorNotInVersion("zpShadingStripsAlongX"); }
int zpShadingStripsAlongY(ZPPage*, ZPT2P*, ZPVisual*, ZPColour*, ZPRect*, ZPVisual**, int, float*) { return dvkErrorNotInVersion("zpShadingStripsAlongY"); }
int zpShadingStripsAngled(ZPPage*, ZPT2P*, ZPVisual*, ZPColour*, ZPRect*, ZPVisual**, int, float*) { return dvkErrorNotInVersion("zpShadingStripsAngled"); }
int zpShadingDiscs(ZPPage*, ZPT2P*, ZPVisual*, ZPColour*, ZPRect*, ZPVisual**, int, float*) { return dvkErrorNotInVersion("zpShadingDiscs"); }
int zpShadingApproximate(ZPPage*, ZPT2P*, ZPVisual*, ZPColour*, ZPRect*, ZPVisual**, int) { return dvkErrorNotInVersion("zpShadingApproximate"); }
ZPVisual* zpShadingMakeRect(ZPPage*, ZPVisual*, int, const ZPRect*, const ZPColour*) { dvkErrorNotInVersion("zpShadingMakeRect"); return nullptr; }
ZPVisual* zpShadingMakeCircle(ZPPage*, ZPVisual*, int, float, float, float, const ZPColour*, float) { dvkErrorNotInVersion("zpShadingMakeCircle"); return nullptr; }
ZPVisual* zpShadingMakeLine(ZPPage*, ZPVisual*, int, const ZPPoint*, const ZPPoint*, const ZPColour*, float) { dvkErrorNotInVersion("zpShadingMakeLine"); return nullptr; }
ZPVisual* zpShadingMakeQuad(ZPPage*, ZPVisual*, int, const ZPPoint*, const ZPColour*, float) { dvkErrorNotInVersion("zpShadingMakeQuad"); return nullptr; }
void zpRectGrowForStrips(ZPRect*, float) {}
void zpLineClipToRect(ZPPoint*, const ZPRect*, float, float) {}
