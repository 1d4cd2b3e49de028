// The text callbacks: characters drawn as glyph images of the stored-font cache, and runs of
// clipping characters gathered into the clip maps.
#include "render/ripcallbacks.h"

#include "render/riporvalo.h"
#include "runtime/diag.h"

int ripDrawText(RendStruct*, ZPVisual*, const ZPQuad*, ZPFont*, ZPRawFont*, void*, void*) {
  return dvkErrorNotInVersion("ripDrawText");
}

int ripDrawClipText(RendStruct*, ZPVisual**, const RipCallbacks*) {
  return dvkErrorNotInVersion("ripDrawClipText");
}
