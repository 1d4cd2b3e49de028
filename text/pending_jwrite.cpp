/*
 * Answers the services of line-break writing by reporting each as not available under its literal
 * name, with no change to lines, boxes or characters. Most int functions return the error call's
 * result as their status; the font size and the spacing answer 0.
 */
#include "text/pending_jwrite.h"

#include "runtime/diag.h"
#include "text/zptljustify_internal.h"

void zpTLMeasureLine(ZPTLine*) { dvkErrorNotInVersion("zpTLMeasureLine"); }
int zpGalleyPushText(ZPTLine*) { return dvkErrorNotInVersion("zpGalleyPushText"); }
int zpGalleyDropLines(ZPTLine*) { return dvkErrorNotInVersion("zpGalleyDropLines"); }
int zpGalleyAddLine(ZPTextGalley*) { return dvkErrorNotInVersion("zpGalleyAddLine"); }
void zpGalleyRecalcBounds(ZPTextGalley*) { dvkErrorNotInVersion("zpGalleyRecalcBounds"); }
int zpGalleyClipToPage(ZPTextGalley*, ZPPage*) { return dvkErrorNotInVersion("zpGalleyClipToPage"); }
int zpGalleyFitColumn(ZPTextGalley*, float) { return dvkErrorNotInVersion("zpGalleyFitColumn"); }
int zpTLInsertLines(ZPTLine*, int32_t) { return dvkErrorNotInVersion("zpTLInsertLines"); }
int zpTLRemoveEmptyLinesAfter(ZPTLine*) { return dvkErrorNotInVersion("zpTLRemoveEmptyLinesAfter"); }
void zpGalleyRelinkVisuals(ZPTLine*) { dvkErrorNotInVersion("zpGalleyRelinkVisuals"); }
int zpCharSetSizeUndoable(ZPVisual*, ZPTLine*, float) { return dvkErrorNotInVersion("zpCharSetSizeUndoable"); }
// The size passed in is not echoed back: a caller gets 0, so it must not divide by the result
// unchecked.
float zpCharGetFontSize(ZPVisual*, float) {
  dvkErrorNotInVersion("zpCharGetFontSize");
  return 0;
}
// None of the four output values is written, so they hold whatever the caller put there.
int zpJustifySpacing(ZPJustify*, JLine*, float*, float*, double*, double*) {
  dvkErrorNotInVersion("zpJustifySpacing");
  return 0;
}
int zpJustifyRun(ZPJustify*, ZPTLine*) { return dvkErrorNotInVersion("zpJustifyRun"); }
