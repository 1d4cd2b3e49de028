/*
 * Character map entry points that map nothing: creation yields null, and the calls that would
 * fill, search or apply a map record a not-in-version error. The two getters answer null without
 * recording anything.
 */
#include "export/dvkcharmap.h"
#include "runtime/diag.h"

DVKInputMap* dvkInputMapCreate() { dvkErrorNotInVersion("dvkInputMapCreate"); return nullptr; }
void dvkInputMapFree(DVKInputMap*) {}
int dvkInputMapAddChar(DVKInputMap*, const char*, uint32_t, const ichar*, int* created) {
  if (created) *created = 0;
  return dvkErrorNotInVersion("dvkInputMapAddChar");
}
DVKOutputMap* dvkInputMapGetOutputMap(const DVKInputMap*, const char*) { return nullptr; }
int32_t dvkOutputMapFindEntry(const DVKOutputMap*, const ichar*) { dvkErrorNotInVersion("dvkOutputMapFindEntry"); return -1; }
// The caller's buffer stays untouched, so its contents mean nothing after the -1.
int32_t dvkOutputMapGetEntryText(const DVKOutputMap*, uint32_t, ichar*, int32_t) { dvkErrorNotInVersion("dvkOutputMapGetEntryText"); return -1; }
int dvkOutputMapMapChars(const DVKOutputMap*, ZPCharArray*, const ZPCharArray*, DVKOutputMapCallback, void*) {
  return dvkErrorNotInVersion("dvkOutputMapMapChars");
}
void* dvkOutputMapGetExtraList(const DVKOutputMap*, int32_t* count) {
  if (count) *count = 0;
  return nullptr;
}
