// Stand-ins for the shape tests of paragraph detection that the column-box step calls; the module
// that detects paragraph attributes gives the real ones. Until then each records that it is not
// available, so that the column step reports it instead of guessing.
#include "runtime/diag.h"
#include "text/zptline_detect.h"

float zpTLGetIndentTolerance(ZPTLine*) {
  dvkErrorNotInVersion("zpTLGetIndentTolerance");
  return 0;
}

int zpTLIsCentred(ZPTLine*, float) {
  dvkErrorNotInVersion("zpTLIsCentred");
  return 0;
}

void zpTLFixCentredParas(ZPTLine*) { dvkErrorNotInVersion("zpTLFixCentredParas"); }
