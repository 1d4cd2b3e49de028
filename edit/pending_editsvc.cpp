/*
 * Both functions change nothing: zpTLSetListLevel answers 0, zpGalleySetBounds the result of
 * dvkErrorNotInVersion.
 */
#include "edit/pending_editsvc.h"

#include "runtime/diag.h"

int zpTLSetListLevel(ZPTLine*, ZPDict*, int32_t, int32_t) {
  dvkErrorNotInVersion("zpTLSetListLevel");
  return 0;
}

int zpGalleySetBounds(ZPTextGalley*, const ZPRect*) { return dvkErrorNotInVersion("zpGalleySetBounds"); }
