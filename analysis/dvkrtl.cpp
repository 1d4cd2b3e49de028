#include "analysis/dvkrtl.h"

#include "runtime/diag.h"

// ---- Not built yet -------------------------------------------------------------------------

int hebrewReorderWords(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void hebrewReverseWord(DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int hebrewMirrorChar(ichar /*c*/, ichar* /*out*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

void hebrewMirrorChars(ichar* /*text*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int textIsMostlyLatin(const ichar* /*text*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int hebrewLatinRun(const DVKLine* /*line*/, int32_t /*start*/, int32_t* /*out*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}
