#include "fonts/zpcmap.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"

int zpCMapPopOp(ZPParseContext* context, ZPObj*) {
  if (zpParseContextCount(context) < 1) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "pop");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  zpParseContextPop(context);
  return 0;
}

int zpCMapDupOp(ZPParseContext* context, ZPObj*) {
  if (zpParseContextCount(context) < 1) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "dup");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  // Copied first: the push may grow the stack and move the top.
  ZPObj top = *zpParseContextPeek(context, 0);
  return zpParseContextPush(context, &top);
}

// Not written yet.
int zpCMapCreate(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapCreate"); }
int zpCMapEndOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapEndOp"); }
int zpUseCMapOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpUseCMapOp"); }
int zpCMapBeginRangeOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapBeginRangeOp"); }
int zpCMapEndCodespaceOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapEndCodespaceOp"); }
int zpCMapEndCidCharOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapEndCidCharOp"); }
int zpCMapEndBfCharOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapEndBfCharOp"); }
int zpCMapEndRangeOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapEndRangeOp"); }
int zpCMapBeginNotdefOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapBeginNotdefOp"); }
int zpCMapFindResourceOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapFindResourceOp"); }
int zpCMapDefineResourceOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapDefineResourceOp"); }
int zpCMapDictOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapDictOp"); }
int zpCMapBeginDictOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapBeginDictOp"); }
int zpCMapEndDictOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapEndDictOp"); }
int zpCMapDefOp(ZPParseContext*, ZPObj*) { return dvkErrorNotInVersion("zpCMapDefOp"); }
ZPCMap* zpCMapLoad(ZPDoc*, const char*) {
  dvkErrorNotInVersion("zpCMapLoad");
  return nullptr;
}
ZPCMap* zpCMapReadStream(ZPParseContext*, ZPStream*) {
  dvkErrorNotInVersion("zpCMapReadStream");
  return nullptr;
}
int zpCMapNameIsSafe(const char*, size_t) { return dvkErrorNotInVersion("zpCMapNameIsSafe"); }
void zpDocFreeCMaps(ZPDoc*) { dvkErrorNotInVersion("zpDocFreeCMaps"); }
ZPCMap* zpCMapNew(ZPDoc*) {
  dvkErrorNotInVersion("zpCMapNew");
  return nullptr;
}
void zpCMapFree(ZPCMap*) { dvkErrorNotInVersion("zpCMapFree"); }
void zpCMapAddRef(ZPCMap*) { dvkErrorNotInVersion("zpCMapAddRef"); }
int zpCMapSetParent(ZPCMap*, ZPCMap*) { return dvkErrorNotInVersion("zpCMapSetParent"); }
ZPDict* zpCMapGetDict(ZPCMap*) {
  dvkErrorNotInVersion("zpCMapGetDict");
  return nullptr;
}
ZPCMapRange* zpCMapGetRanges(ZPCMap*, int32_t*) {
  dvkErrorNotInVersion("zpCMapGetRanges");
  return nullptr;
}
int zpCMapAddCodespace(ZPCMap*, uint32_t, uint32_t, int) { return dvkErrorNotInVersion("zpCMapAddCodespace"); }
uint32_t zpCMapGetChanged(ZPCMap*) { return dvkErrorNotInVersion("zpCMapGetChanged"); }
uint32_t zpCMapSetChanged(ZPCMap*, uint32_t) { return dvkErrorNotInVersion("zpCMapSetChanged"); }
int zpCMapGetWMode(ZPCMap*) { return dvkErrorNotInVersion("zpCMapGetWMode"); }
ZPCMap* zpCMapCurrent(ZPParseContext*) {
  dvkErrorNotInVersion("zpCMapCurrent");
  return nullptr;
}
ZPCMap* zpCMapFinished(ZPParseContext*) {
  dvkErrorNotInVersion("zpCMapFinished");
  return nullptr;
}
void zpCMapStackReset(ZPParseContext*) { dvkErrorNotInVersion("zpCMapStackReset"); }
int zpCMapCodeLength(ZPCMap*, int) { return dvkErrorNotInVersion("zpCMapCodeLength"); }
uint32_t zpStringToCode(const ZPString*) { return dvkErrorNotInVersion("zpStringToCode"); }
int zpCMapLookup(ZPCMap*, ZPFont*, uint32_t*, int, uint32_t) { return dvkErrorNotInVersion("zpCMapLookup"); }
int zpCMapLookupRaw(ZPCMap*, ZPFont*, uint32_t*, int, uint32_t) { return dvkErrorNotInVersion("zpCMapLookupRaw"); }
int zpCMapEntryMap(const ZPCMapEntry*, uint32_t, uint32_t*, int) { return dvkErrorNotInVersion("zpCMapEntryMap"); }
int zpCMapCovers(ZPCMap*, uint32_t) { return dvkErrorNotInVersion("zpCMapCovers"); }
int zpCMapCoversAny(ZPCMap*, const uint16_t*) { return dvkErrorNotInVersion("zpCMapCoversAny"); }
int32_t zpCMapFindCode(ZPCMap*, ZPFont*, uint32_t) { return dvkErrorNotInVersion("zpCMapFindCode"); }
int zpCMapFindCodes(ZPCMap*, ZPFont*, uint32_t, int32_t*) { return dvkErrorNotInVersion("zpCMapFindCodes"); }
int zpCMapReverseMapArray(ZPCMap*, ZPFont*, int32_t*) { return dvkErrorNotInVersion("zpCMapReverseMapArray"); }
void revLutSet(ZPCMap*, uint32_t, int32_t) { dvkErrorNotInVersion("revLutSet"); }
const int32_t* zpCMapRevGet(ZPCMap*, uint32_t) {
  dvkErrorNotInVersion("zpCMapRevGet");
  return nullptr;
}
void zpCMapRevAdd(ZPCMap*, uint32_t, int32_t) { dvkErrorNotInVersion("zpCMapRevAdd"); }
int zpCMapSetValue(ZPCMap*, uint32_t, uint32_t) { return dvkErrorNotInVersion("zpCMapSetValue"); }
ZPCMapEntry* zpCMapAppendEntry(ZPCMap*) {
  dvkErrorNotInVersion("zpCMapAppendEntry");
  return nullptr;
}
int zpCMapAddString(ZPCMap*, uint32_t, const ZPString*) { return dvkErrorNotInVersion("zpCMapAddString"); }
int zpCMapAddSingle(ZPCMap*, uint32_t, uint32_t) { return dvkErrorNotInVersion("zpCMapAddSingle"); }
int zpCMapAddName(ZPCMap*, uint32_t, ZPName*) { return dvkErrorNotInVersion("zpCMapAddName"); }
int zpCMapAddRange(ZPCMap*, uint32_t, uint32_t, uint32_t) { return dvkErrorNotInVersion("zpCMapAddRange"); }
int zpCMapAddRangeString(ZPCMap*, uint32_t, uint32_t, const ZPString*) { return dvkErrorNotInVersion("zpCMapAddRangeString"); }
int zpCMapAddRangeToArray(ZPCMap*, uint32_t, uint32_t, ZPArray*) { return dvkErrorNotInVersion("zpCMapAddRangeToArray"); }
int zpCMapIsManyToOne(ZPCMap*, ZPFont*) { return dvkErrorNotInVersion("zpCMapIsManyToOne"); }
int zpCMapIsUnicodeOrdering(ZPCMap*) { return dvkErrorNotInVersion("zpCMapIsUnicodeOrdering"); }
