/*
 * Reports each box-geometry service as not available and leaves its arguments untouched. Functions
 * with a status pass on the result of the error call; the box count and the three settings answer
 * 0 instead, so there only the recorded error tells a caller that the answer is not a real one.
 */
#include "text/pending_geometry.h"

#include "runtime/diag.h"

void zpTLMeasureLine(ZPTLine*) { dvkErrorNotInVersion(__func__); }
void zpTLSpreadWordSpacing(ZPTLine*) { dvkErrorNotInVersion(__func__); }
int zpTLDetectIndents(ZPTLine*) { return dvkErrorNotInVersion(__func__); }

int zpGalleyLoadAttribs(ZPTextGalley*) { return dvkErrorNotInVersion(__func__); }
int zpGalleyRestoreOverset(ZPTextGalley*) { return dvkErrorNotInVersion(__func__); }
// An error code returned here could be read as a number of boxes.
int32_t zpTLCountBoxes(ZPTLine*) {
  dvkErrorNotInVersion(__func__);
  return 0;
}

int zpGalleyScaleTabs(ZPTextGalley*, float) { return dvkErrorNotInVersion(__func__); }

int zpGalleyPushText(ZPTLine*, ZPTLine*) { return dvkErrorNotInVersion(__func__); }
int zpTLUndoSaveSpare(ZPTLine*, ZPTLine*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUndoSaveBox(ZPSelect*, ZPTextGalley*) { return dvkErrorNotInVersion(__func__); }
int zpTLRecordSnapShot(ZPTLine*) { return dvkErrorNotInVersion(__func__); }
int zpGalleyUpdateFrame(ZPTextGalley*) { return dvkErrorNotInVersion(__func__); }

int zpGetKeepOnPage() {
  dvkErrorNotInVersion(__func__);
  return 0;
}
int zpGetReflowLineMode() {
  dvkErrorNotInVersion(__func__);
  return 0;
}
int zpGetImporting() {
  dvkErrorNotInVersion(__func__);
  return 0;
}
