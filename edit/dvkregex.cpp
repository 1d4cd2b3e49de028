// Regular expressions of find and replace (see dvkregex.h).
#include "edit/dvkregex.h"

#include "runtime/diag.h"

DVKRegex* dvkRegexCompile(const ichar*, uint32_t) {
  dvkErrorNotInVersion("dvkRegexCompile");
  return nullptr;
}
void dvkRegexFree(DVKRegex*) {}
int dvkRegexSearch(DVKRegex*, const ichar*, int32_t, int32_t, int32_t*, int32_t*) {
  return dvkErrorNotInVersion("dvkRegexSearch");
}
ichar* dvkRegexReplace(const ichar* text, const ichar* pattern, const ichar* replacement) {
  return dvkRegexReplaceEx(text, pattern, replacement, 0, nullptr);
}
ichar* dvkRegexReplaceEx(const ichar*, const ichar*, const ichar*, uint32_t, int32_t*) {
  dvkErrorNotInVersion("dvkRegexReplaceEx");
  return nullptr;
}
