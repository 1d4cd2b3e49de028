// Text as content operators.
#include "content/zptexttofile.h"
#include "runtime/diag.h"

// Answers the calls that would turn text visuals into content operators by reporting a
// not-in-version error under the called function's own name. Nothing is written to a FILE, and the
// only caller data touched are the two optional out-pointers, which are nulled before the report.
// Pointer results are nullptr, and integer results are the reporter's own value except where noted
// below. The functions share no state, so they can be called in any order.
int zpTextWrite(ZPPage*, ZPVisual*, FILE*, ZPGState*, ZPDict*, ZPVisual** outContinue) {
  if (outContinue) *outContinue = nullptr;
  return dvkErrorNotInVersion("zpTextWrite");
}
ZPVisual* zpTextCheckForCombinationAndCombine(ZPPage*, ZPVisual*, ZPCharArray** outCodes) {
  if (outCodes) *outCodes = nullptr;
  dvkErrorNotInVersion("zpTextCheckForCombinationAndCombine");
  return nullptr;
}
ZPCharArray* zpTextAppendCodes(ZPVisual*, ZPCharArray*) {
  dvkErrorNotInVersion("zpTextAppendCodes");
  return nullptr;
}
ZPCharArray* zpTextAppendClusterGlyphs(ZPVisual*, ZPCharArray*) {
  dvkErrorNotInVersion("zpTextAppendClusterGlyphs");
  return nullptr;
}
// The float output keeps whatever the caller put there, so read it only after checking the result.
int computeCommonTc(ZPVisual*, const ZPCharArray*, const ZPMatrix*, float*) { return dvkErrorNotInVersion("computeCommonTc"); }
int zpTextWriteTJ(ZPPage*, ZPVisual*, const ZPCharArray*, FILE*, const ZPMatrix*) { return dvkErrorNotInVersion("zpTextWriteTJ"); }
ZPString* zpCharStringToZPString(ZPFont*, const ZPChar*, int64_t, DVKChain*) {
  dvkErrorNotInVersion("zpCharStringToZPString");
  return nullptr;
}
int zpTJArrayAppendNumber(ZPArray*, double) { return dvkErrorNotInVersion("zpTJArrayAppendNumber"); }
int zpTextWriteColours(ZPPage*, ZPVisual*, FILE*, ZPGState*) { return dvkErrorNotInVersion("zpTextWriteColours"); }
int zpTextWriteActualText(FILE*, ZPVisual*, const ZPCharArray*) {
  // The result is a fixed -1, whatever value the reporter returns.
  dvkErrorNotInVersion("zpTextWriteActualText");
  return -1;
}
int zpTextWriteFontSizeMark(FILE*, ZPParseContext*, ZPVisual*) { return dvkErrorNotInVersion("zpTextWriteFontSizeMark"); }
int zpTextWriteDecorationMark(FILE*, const void*) { return dvkErrorNotInVersion("zpTextWriteDecorationMark"); }
int zpTextWriteET(ZPVisual*, FILE*, ZPGState*) { return dvkErrorNotInVersion("zpTextWriteET"); }
ZPName* zpTextFontResourceName(ZPPage*, ZPFont*) {
  dvkErrorNotInVersion("zpTextFontResourceName");
  return nullptr;
}
// A plain no, with no error raised, unlike the writers above; the baseline test below answers the
// same way.
int zpTextIsNbspAsSpace(ZPPage*, ZPVisual*) { return 0; }
int zpTextBaselineCompatible(ZPVisual*, ZPVisual*) { return 0; }
