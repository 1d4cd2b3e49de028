// Copies of chains of visuals apart from pages.
#include "edit/zpselect_copy.h"

#include "runtime/diag.h"

// Stand-ins until copying chains is built.
ZPVisual* zpVisualsCopy(ZPVisual**, ZPVisual*, int32_t*, int32_t) {
  dvkErrorNotInVersion(__func__);
  return nullptr;
}
ZPVisual* zpPageCopyVisuals(ZPPage*, ZPVisual*) {
  dvkErrorNotInVersion(__func__);
  return nullptr;
}
void zpVisualChainFree(ZPVisual* chain) {
  // Nothing can make a chain yet.
  (void)chain;
}
