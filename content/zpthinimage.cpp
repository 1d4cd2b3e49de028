#include "content/zpthinimage.h"
#include "runtime/diag.h"

int CombineThinImages(ZPPage*) { return dvkErrorNotInVersion("CombineThinImages"); }
int zpJoinStackedImages(ZPPage*, ZPVisual*, ZPImage*) { return dvkErrorNotInVersion("zpJoinStackedImages"); }
int zpJoinThinStrips(ZPPage*, ZPVisual*, ZPImage*) { return dvkErrorNotInVersion("zpJoinThinStrips"); }
int zpRectsStacked(const ZPRect*, const ZPRect*) { return 0; }
int zpRectsNear(const ZPRect*, const ZPRect*, float) { return 0; }
int zpImageColoursCompatible(ZPPage*, ZPColour*, ZPColour*) { return 0; }
