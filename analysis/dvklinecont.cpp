#include "analysis/dvklinecont.h"

#include "runtime/diag.h"

// ---- Not built yet -------------------------------------------------------------------------

int lineContinues(DVKLine* /*line*/, const ZPRect* /*lineBox*/, DVKWord* /*word*/, int* /*stopFlag*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineAcceptsWord(DVKLine* /*line*/, const ZPRect* /*lineBox*/, DVKWord* /*word*/, const ZPRect* /*wordBox*/, DVKWord* /*lastWord*/, const ZPRect* /*lastBox*/, int* /*stopFlag*/, float /*lastAngle*/, float /*wordAngle*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineContinuesVertical(DVKLine* /*line*/, const ZPRect* /*lineBox*/, const ZPRect* /*wordBox*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineRuleBetween(DVKPage* /*page*/, const ZPRect* /*boxA*/, const ZPRect* /*boxB*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int getModalBaseLine1(float* /*out*/, const DVKLine* /*line*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

DVKWord* lineBaseWord(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int wordBaseline(DVKPage* /*page*/, const DVKWord* /*word*/, ZPRect* /*out*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int wordIsSuperscript(const DVKLine* /*line*/, const ZPRect* /*lineBox*/, const DVKWord* /*word*/, const ZPRect* /*wordBox*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int wordIsSubscript(const DVKLine* /*line*/, const ZPRect* /*lineBox*/, const DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineMarkScripts(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

ichar lineLastChar(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineEndsWithDots(const DVKLine* /*line*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

uint32_t wordLastChar(const DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int wordEndsInEmptyGlyph(const DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineAbsorbsMark(DVKLine* /*line*/, DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int lineAbsorbDropCaps(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int lineAbsorbFootnoteMarks(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int markFitsLine(const ZPRect* /*markBox*/, const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int iplineGroupRuns(ZPVisual** /*visuals*/, int32_t /*count*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

float* getWordWidths(const DVKLine* /*line*/, int32_t* /*countOut*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

float lineLastWordWidth(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

float lineFirstWordWidth(const DVKLine* /*line*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
