/*
 * Reports each measuring service as not available and answers 0, which callers read as no
 * auto-fit, no adjustment and no import.
 */
#include "text/pending_measure.h"

#include "runtime/diag.h"

int32_t zpGalleyGetAutofitMode(ZPTextGalley*) {
  dvkErrorNotInVersion("zpGalleyGetAutofitMode");
  return 0;
}

float zpTLGetLeadingAdjust(ZPTLine*) {
  dvkErrorNotInVersion("zpTLGetLeadingAdjust");
  return 0;
}

float zpTLGetParaAdjust(ZPTLine*) {
  dvkErrorNotInVersion("zpTLGetParaAdjust");
  return 0;
}

uint8_t zpGetImporting() {
  dvkErrorNotInVersion("zpGetImporting");
  return 0;
}
