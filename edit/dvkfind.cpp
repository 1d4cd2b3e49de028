// The find engine (see dvkfind.h).
#include "edit/dvkfind.h"

#include "runtime/diag.h"

DVKFind* dvkFindCreate(DVKDoc*, const ichar*, int, int) {
  dvkErrorNotInVersion("dvkFindCreate");
  return nullptr;
}
void dvkFindFree(DVKFind*) {}
void dvkFindSetDoc(DVKFind*, DVKDoc*) {}
void dvkFindSetPageRange(DVKFind*, int32_t, int32_t) {}
void dvkFindSetStart(DVKFind*, int32_t, ZPTLine*, int32_t) {}
void dvkFindSetSelection(DVKFind*, const ZPTLSelect*) {}
void dvkFindSetScopeFromChar(DVKFind*, ZPTLine*, int32_t) {}
void dvkFindSetStartInGalley(DVKFind*, ZPTLine*, int32_t) {}
void dvkFindSetNextStartChar(DVKFind*, ZPVisual*) {}
void dvkFindSetEvenPagesOnly(DVKFind*) {}
void dvkFindSetOddPagesOnly(DVKFind*) {}
void dvkFindSetWildcards(DVKFind*, int) {}
void dvkFindSetFieldsMode(DVKFind*, int) {}
void dvkFindSetSkipWhiteSpace(DVKFind*) {}
void dvkFindSetRegex(DVKFind*, int) {}
void dvkFindSetCallback(DVKFind*, DVKFindCallback, void*) {}
void dvkFindSetZPDoc(DVKFind*, ZPDoc*) {}
ZPDoc* dvkFindGetZPDoc(DVKFind*) { return nullptr; }
DVKDoc* dvkFindGetDoc(DVKFind*) { return nullptr; }
DVKFindFormat* dvkFindGetFormat(DVKFind*) { return nullptr; }
void dvkFindSetFormat(ZPPage*, DVKFind*, char*, const ZPColour*, int, const ZPColour*, int, float) {}
ZPTLSelect* dvkFindNext(DVKFind*) {
  dvkErrorNotInVersion("dvkFindNext");
  return nullptr;
}
ZPTLSelect* dvkFindNextField(DVKDoc*, int32_t, ZPTLine*, int) {
  dvkErrorNotInVersion("dvkFindNextField");
  return nullptr;
}
ZPTLSelect* dvkFindOnPages(DVKFind*) {
  dvkErrorNotInVersion("dvkFindOnPages");
  return nullptr;
}
ZPTLSelect* dvkFindInSelection(DVKFind*) {
  dvkErrorNotInVersion("dvkFindInSelection");
  return nullptr;
}
int dvkFindMatchPara(ZPVisual**, int32_t, DVKFind*) { return dvkErrorNotInVersion("dvkFindMatchPara"); }
int dvkFindPageMayMatch(DVKFind*, DVKPage*) { return 1; }
int32_t dvkFindNextPageIndex(DVKFind*, int32_t index) { return index; }
int formatMatch(DVKFind*, ZPVisual*) { return dvkErrorNotInVersion("formatMatch"); }
int dvkFindColoursNear(const ZPColour*, const ZPColour*) { return dvkErrorNotInVersion("dvkFindColoursNear"); }
int dvkFindReportProgress(DVKFind*, int32_t) { return 0; }
ichar* expandPlus(const ichar*) {
  dvkErrorNotInVersion("expandPlus");
  return nullptr;
}
void dvkDocClearGalleyMarks(DVKDoc*, int32_t, int32_t) {}
void dvkGalleyChainMarkVisited(ZPTextGalley*) {}
int dvkGalleyIsVisited(const ZPTextGalley*) { return 0; }
