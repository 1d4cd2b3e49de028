#include "analysis/dvkparajoin.h"

#include "runtime/diag.h"

// ---- Not built yet -------------------------------------------------------------------------

int lineJoin(DVKLine* /*line*/, DVKLine* /*next*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraJoinSplitLines(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraJoinCentred(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraJoinHanging(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraSplitAtBreaks(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraSplitAfter(DVKGalley* /*galley*/, int32_t /*index*/, DVKLine* /*line*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraMoveChain(DVKLine* /*lastLine*/, DVKLine* /*chainFirst*/, DVKGalley* /*galley*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int paraAppendChain(DVKLine* /*firstLine*/, DVKLine* /*chain*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void paraRemoveFromGalley(DVKGalley* /*galley*/, int32_t /*index*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int lineGappySplit(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int32_t lineGapSplitPoint(Runway* /*runway*/, const DVKLine* /*line*/, int32_t /*skip*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

int lineGapSplitAllowed(const DVKLine* /*line*/, int32_t /*index*/, uint32_t /*features*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineSplitAt(DVKLine* /*newLine*/, DVKLine* /*line*/, int32_t /*index*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void lineRecomputeQuad(DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

void lineDropFirstWord(DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

void lineDropFirstChar(DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

const char* paraGetMainFont(const DVKLine* /*line*/, float* /*sizeOut*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int32_t paraAlignment(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

DVKGalley* paraFindGalley(const DVKLine* /*line*/, int32_t* /*indexOut*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

DVKLine* paraItemOfLine(DVKPage* /*page*/, const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

float paraGetLeading(const DVKLine* /*line*/, int32_t* /*countOut*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

DVKNozzle* nullNozzleCreate() {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}
