#include "analysis/dvkparabreaks.h"

#include "runtime/diag.h"

// ---- Not built yet -------------------------------------------------------------------------

int paraDetectBold(ZPPage* /*corePage*/) {
  return -dvkErrorNotInVersion(__func__);  // stub
}

int boldMakeCopies(ZPPage* /*corePage*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraUndoFalseIndents(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraBidiBreaks(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraMarkListItems(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraShortLineBreaks(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraAllLineBreaks(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraBreakAtSpeech(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraLineLabelEnd(const DVKLine* /*line*/, int32_t* /*textStartOut*/, int* /*bulletOut*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t lineWordAfterBreaks(const DVKLine* /*line*/, int32_t /*n*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int chainIsRightToLeft(const DVKLine* /*firstLine*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineStartsQuote(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
