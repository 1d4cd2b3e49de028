// Tiling pattern cells and their use as the paint of a path.
#include "render/rendtype1pattern.h"

#include "runtime/diag.h"

int ripTilingPaintPath(RendStruct*, ZPVisual*, const ZPColour*, int) {
  return dvkErrorNotInVersion("parseType1Pattern");
}
