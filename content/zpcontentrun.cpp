#include "content/zpcontentrun.h"

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zpdisplaylist.h"

// The page's own extra-stream interpreter already saves and restores everything a run touches.
ZPVisual* zpContentRunToVisuals(ZPPage* page, ZPStream* stream, DVKChain* pool, const ZPMatrix* matrix,
                                const ZPGState* context) {
  return zpPageParseStreamToVisuals(page, stream, pool, matrix, context);
}
