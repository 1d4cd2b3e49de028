// Raw font programs: the record, its freeing, and the small queries. The reader choice, sharing and
// the Type 1 run are in fonts/zprawfont_load.cpp and fonts/zprawfont_type1.cpp.
#include "fonts/zprawfont.h"
#include <cstdlib>
#include <cstring>
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

// Builds a font program record with its non-zero defaults, frees it, and answers small queries
// that accept null. A new record belongs to no store until zpRawFontStoreAdd lists it for freeing
// with the document. Freeing does not touch fonts that still point at the record, so
// zpDocFreeRawFonts clears those pointers first.
ZPRawFont* zpRawFontAlloc(ZPDoc* doc, uint8_t kind, const char* tag) {
  auto* raw = static_cast<ZPRawFont*>(dvkCalloc(sizeof(ZPRawFont), tag ? tag : "Raw font"));
  if (!raw) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", tag ? tag : "Raw font");
    return nullptr;
  }
  raw->kind = kind;
  raw->uniqueID = -1;
  raw->filled = 1;
  raw->encodingEmpty = -1;
  raw->trueType.scale = 1.0f;
  raw->doc = doc;
  return raw;
}

void zpTrueTypeTablesFree(ZPTrueTypeTables* t) {
  if (!t) return;
  if (t->glyphDataFree) t->glyphDataFree(t);
  free(t->tables);
  free(t->glyphNames);
  if (t->namePool) dvkChainFree(t->namePool);
  free(t->glyphData);
  free(t->slotOffsets);
  free(t->metrics);
  free(t->workingLoca);
  free(t->locaOffsets);
  free(t->glyphCodes);
  free(t->endCount);
  free(t->idDelta);
  free(t->startCount);
  free(t->idRangeOffset);
  free(t->format4Codes);
  free(t->subHeaders);
  free(t->glyphIndexArray);
  free(t->codePairs);
  // Only the scale survives the reset; the null pointers and zero counts let a second call pass
  // without freeing anything twice.
  float scale = t->scale;
  *t = ZPTrueTypeTables{};
  t->scale = scale;
}

void zpRawFontFree(ZPRawFont* raw) {
  if (!raw) return;
  zpTrueTypeTablesFree(&raw->trueType);
  free(raw->cff.localSubrs);
  // The subroutine arrays hang off the records, so they go before the record array; fdLocalSubrs
  // is borrowed from one of them and is not freed here.
  if (raw->cff.fdRecords)
    for (int32_t i = 0; i < raw->cff.fdCount; i++) free(raw->cff.fdRecords[i].localSubrs);
  free(raw->cff.fdRecords);
  free(raw->cff.fdSelect);
  free(raw->cidList);
  if (raw->extra && raw->extraFree) raw->extraFree(raw->extra);
  free(raw);
}

// "Arial.1.1" becomes "Arial", while "Arial.11" stays whole; names are cut to 511 bytes before
// stripping.
ZPName* zpFontNameStripDotOne(const char* name) {
  if (!name) return nullptr;
  char work[512];
  size_t n = strnlen(name, sizeof work - 1);
  memcpy(work, name, n);
  work[n] = 0;
  while (n >= 2 && work[n - 1] == '1' && work[n - 2] == '.') work[n -= 2] = 0;
  return zpNameIntern(work);
}

ZPTrueTypeTables* zpRawFontGetTrueTypeMetrics(ZPRawFont* raw) { return raw ? &raw->trueType : nullptr; }
int32_t zpRawFontGetUniqueID(const ZPRawFont* raw) { return raw ? raw->uniqueID : 0; }
int zpRawFontGetType(const ZPRawFont* raw) { return raw ? raw->kind : -1; }

int64_t zpRawFontWorkBudget(int64_t programLength) {
  // Real programs execute far fewer steps than they have bytes; a floor keeps small ones free.
  constexpr int64_t kFloor = 200000;
  // A 60,000-byte program gets 240,000 steps; 10,000 bytes give 40,000, raised to the floor.
  int64_t budget = programLength > 0 ? programLength * 4 : 0;
  return budget < kFloor ? kFloor : budget;
}
