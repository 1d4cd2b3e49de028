/*
 * Does no galley work: each function reports its own name as not available; the int ones return
 * that call's result, zpTLNewStyledChar null.
 */
#include "text/pending_galley.h"

#include "runtime/diag.h"

ZPVisual* zpTLNewStyledChar(ZPPage*, ZPDict*, int32_t, ZPFont*, float, int) {
  dvkErrorNotInVersion(__func__);
  return nullptr;
}
int zpTLUndoSaveGalley(int32_t, ZPTLine*, int32_t, const void*) { return dvkErrorNotInVersion(__func__); }
int zpGalleySetupBox(ZPTextGalley*, const ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpGalleyFillLines(ZPTextGalley*) { return dvkErrorNotInVersion(__func__); }
void zpTLMeasureLine(ZPTLine*) { dvkErrorNotInVersion(__func__); }
