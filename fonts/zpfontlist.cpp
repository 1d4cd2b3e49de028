// Font-list records: making, freeing, sorting and reading the entries of a font list.
#include "fonts/zpfontlist.h"
#include <cstdlib>
#include <cstring>
#include "content/zpcolourcat.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontname.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/fontname.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "fonts/zpdocfonts.h"

using namespace zpfont_detail;

namespace {

// Copies a name into a fixed field; a cut never splits a UTF-8 sequence.
void copyName(char* field, const char* name, size_t size) {
  size_t n = copyText(field, name, size);
  // When the byte after the cut is not a continuation byte, the cut fell between two characters
  // and the field stands. Otherwise the partial sequence is taken off: with E2 82 AC cut after 82,
  // the loop drops 82 and the last step drops E2.
  if (!name || !name[n] || (static_cast<unsigned char>(name[n]) & 0xC0) != 0x80) return;
  while (n > 0 && (static_cast<unsigned char>(field[n - 1]) & 0xC0) == 0x80) n--;
  if (n > 0) n--;  // the lead byte of the sequence the cut went through
  field[n] = 0;
}

// Null comes back both for null text and for a failed allocation, so a caller that must tell them
// apart checks the source pointer too, as zpFontListSetEntry does.
char* dupText(const char* text, const char* tag) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char* copy = static_cast<char*>(dvkMalloc(n, tag));
  if (copy) memcpy(copy, text, n);
  return copy;
}

// The entry's tidied name (markers dropped, the internal family guiding the cut), from the cache
// when it is there.
void entryTidiedName(const ZPFontListEntry* entry, char* out) {
  if (entry->tidiedName[0]) {
    copyText(out, entry->tidiedName, ZPFONTNAME_SIZE);
    return;
  }
  const char* family = entry->internalFamily;
  char familyOfName[ZPFONTNAME_SIZE];
  // The entry is const here, so a family still due is worked out into a local buffer and not
  // stored; zpFontListEntryFamily is the variant that keeps it.
  if (!family && entry->familyDue) {
    zpFontNameFamily(nullptr, entry->name, familyOfName);
    family = familyOfName;
  }
  zpFontNameTidyX(entry->font, out, entry->name, nullptr, 1, family);
}

// The cache is filled once and is not renewed when the name changes, so whoever sets a new name
// must empty tidiedName first. A name that tidies to nothing leaves the cache empty and is worked
// out again on each use.
void fillTidiedName(ZPFontListEntry* entry) {
  if (entry->tidiedName[0] || !entry->name[0]) return;
  char tidied[ZPFONTNAME_SIZE];
  zpFontNameTidyX(entry->font, tidied, entry->name, nullptr, 1, zpFontListEntryFamily(entry));
  copyName(entry->tidiedName, tidied, sizeof entry->tidiedName);
}

int compareEntries(const void* a, const void* b) {
  return zpFontListEntryCompare(static_cast<const ZPFontListEntry*>(a), static_cast<const ZPFontListEntry*>(b));
}

}  // namespace

ZPFontListEntry* zpFontListCreate(int32_t n) {
  if (n <= 0) return nullptr;
  // Zeroed memory makes every entry a valid empty one: zpFontListSetEntry frees the old strings of
  // an entry before filling it, which needs null pointers rather than garbage.
  auto* list = static_cast<ZPFontListEntry*>(dvkCalloc(static_cast<size_t>(n) * sizeof(ZPFontListEntry),
                                                       "zpFontListCreate"));
  if (!list) DVKERR(DVK_ERR_NO_MEMORY, "zpFontListCreate");
  return list;
}

// Releases what the entries own, not the array itself. The pointers are reset, so the same entries
// can be freed again or refilled; name, font and tidiedName keep their values.
void zpFontListFreeEntries(ZPFontListEntry* list, int32_t n) {
  if (!list) return;
  // The fonts belong to the document that loaded them and go when it closes.
  for (int32_t i = 0; i < n; i++) {
    ZPFontListEntry* entry = &list[i];
    dvkBufferFree(entry->chars);
    free(entry->filePath);
    free(entry->family);
    free(entry->style);
    free(entry->internalFamily);
    free(entry->familyCache);
    free(entry->styleCache);
    // The entry owns its temporary file, so the file goes with it.
    if (entry->tempPath[0] && dvkFileExists(entry->tempPath)) dvkUnlink(entry->tempPath);
    entry->chars = nullptr;
    entry->charCount = 0;
    entry->filePath = entry->family = entry->style = entry->internalFamily = nullptr;
    entry->familyDue = 0;
    entry->familyCache = entry->styleCache = nullptr;
    entry->tempPath[0] = 0;
  }
}

void zpFontListFree(ZPFontListEntry* list, int32_t n) {
  if (!list) return;
  zpFontListFreeEntries(list, n);
  free(list);
}

// Only a null list and a negative index are caught. The list does not carry its length, so the
// caller keeps n below the count.
ZPFontListEntry* zpFontListEntryAt(ZPFontListEntry* list, int32_t n) {
  return list && n >= 0 ? &list[n] : nullptr;
}

ZPFontListEntry* zpFontListGetEntryAt(ZPFontListEntry* list, int32_t n) { return &list[n]; }

ZPFont* zpFontListGetFontAt(ZPFontListEntry* list, int32_t n) {
  ZPFontListEntry* entry = zpFontListEntryAt(list, n);
  return entry ? entry->font : nullptr;
}

// The copy is shallow: both entries then hold the same strings, buffer and temporary path, and
// only one of them may be freed. Whatever the target entries owned is overwritten without being
// freed. The ranges may overlap.
void zpFontListCopyEntries(ZPFontListEntry* to, const ZPFontListEntry* from, int32_t count) {
  if (!to || !from || count <= 0 || to == from) return;
  memmove(to, from, static_cast<size_t>(count) * sizeof(ZPFontListEntry));
}

void zpFontListSort(ZPFontListEntry* list, int32_t n) {
  if (!list || n < 2) return;
  // Each comparison would tidy both names again; tidy every name once first.
  for (int32_t i = 0; i < n; i++) fillTidiedName(&list[i]);
  // Whole records change places, so indices and entry pointers taken before the sort may refer to
  // other fonts afterwards.
  shell_sort(list, static_cast<size_t>(n), sizeof(ZPFontListEntry), compareEntries);
}

// Ordinary names come first, then names starting with a dot, then empty ones: "Arial", ".Hidden",
// "". Two empty names compare equal, which keeps the order consistent for the sort.
int zpFontListEntryCompare(const ZPFontListEntry* a, const ZPFontListEntry* b) {
  bool emptyA = !a->name[0], emptyB = !b->name[0];
  if (emptyA != emptyB) return emptyA ? 1 : -1;
  if (emptyA) return 0;
  bool dotA = a->name[0] == '.', dotB = b->name[0] == '.';
  if (dotA != dotB) return dotA ? 1 : -1;
  char tidiedA[ZPFONTNAME_SIZE], tidiedB[ZPFONTNAME_SIZE];
  entryTidiedName(a, tidiedA);
  entryTidiedName(b, tidiedB);
  return dvkStricmp(tidiedA, tidiedB);
}

int zpFontListSetEntry(ZPFontListEntry* list, int32_t n, const char* name, const char* filePath,
                       const char* family, const char* style, uint32_t faceIndex, uint32_t symbolic) {
  if (!list || n < 0 || !name) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontListSetEntry");
    return DVK_ERR_INVALID_ARG;
  }
  ZPFontListEntry* entry = &list[n];
  // The old strings go before the new ones are copied, so the arguments must not point into this
  // entry, and the entry must have been initialised.
  zpFontListFreeEntries(entry, 1);
  copyName(entry->name, name, sizeof entry->name);
  entry->faceIndex = faceIndex;
  entry->symbolic = symbolic ? 1 : 0;
  entry->tidiedName[0] = 0;
  entry->glyphCount = 0;
  entry->filePath = dupText(filePath, "System FontList file name");
  entry->family = dupText(family, "System FontList file name");
  entry->style = dupText(style, "System FontList file name");
  // The family takes more than the rest of the entry, and a search asks it of few entries.
  entry->familyDue = 1;
  // A null copy counts as a failure only where text was given; absent arguments stay null. After a
  // failure the entry has its new name but no strings.
  if ((filePath && !entry->filePath) || (family && !entry->family) || (style && !entry->style)) {
    zpFontListFreeEntries(entry, 1);
    DVKERR(DVK_ERR_NO_MEMORY, "System FontList file name");
    return DVK_ERR_NO_MEMORY;
  }
  return 0;
}

const char* zpFontListEntryFamily(ZPFontListEntry* entry) {
  if (!entry) return nullptr;
  if (entry->familyDue && !entry->internalFamily) {
    char familyOfName[ZPFONTNAME_SIZE];
    zpFontNameFamily(nullptr, entry->name, familyOfName);
    entry->internalFamily = dupText(familyOfName, "System FontList internal family name");
  }
  // Cleared even when the copy failed, so the family is tried once and a null result stays until
  // the entry is set again. The returned text belongs to the entry.
  entry->familyDue = 0;
  return entry->internalFamily;
}

ZPFontMappedChar* zpFontListLoadICharArray(ZPFontListEntry* list, int32_t n, int32_t* count) {
  if (count) *count = 0;
  ZPFontListEntry* entry = zpFontListEntryAt(list, n);
  if (!entry || !entry->chars || entry->charCount <= 0) return nullptr;
  // The count never reaches past what the buffer holds.
  int64_t held = dvkBufferGetLength(entry->chars) / static_cast<int64_t>(sizeof(ZPFontMappedChar));
  // With charCount 10 and room for 7 whole records in the buffer, 7 are copied. The caller frees
  // the copy.
  int64_t records = entry->charCount < held ? entry->charCount : held;
  if (records <= 0) return nullptr;
  size_t bytes = static_cast<size_t>(records) * sizeof(ZPFontMappedChar);
  auto* copy = static_cast<ZPFontMappedChar*>(dvkMalloc(bytes, "zpFontListLoadICharArray"));
  if (!copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpFontListLoadICharArray");
    return nullptr;
  }
  memcpy(copy, dvkBufferGetData(entry->chars), bytes);
  if (count) *count = static_cast<int32_t>(records);
  return copy;
}

ZPFontListEntry* zpFontListGetDistinctEntry(ZPFontListEntry* list, int32_t count, int32_t n) {
  if (!list || n < 0) return nullptr;
  int32_t run = -1;
  for (int32_t i = 0; i < count; i++) {
    // A run is a stretch of neighbouring equal names: in A, A, B, C, index 1 gives the first B.
    // Equal names that do not stand together count as separate runs.
    if (i == 0 || strcmp(list[i].name, list[i - 1].name) != 0) run++;
    if (run == n) return &list[i];
  }
  return nullptr;
}

int32_t zpFontListIndexOfFont(ZPFontListEntry* list, int32_t count, ZPFont* font) {
  // A null font is refused because it would otherwise match the first entry whose font is not
  // loaded.
  if (!list || !font) return -1;
  for (int32_t i = 0; i < count; i++)
    if (list[i].font == font) return i;
  return -1;
}

char* zpFontListNameToUTF8(const ichar* name16) {
  if (!name16) return nullptr;
  return istrtoUTF8Alloc(name16);
}

void zpDocDropFontLists(ZPDoc* doc) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc) return;
  // Entry pointers into this list end here, while the loaded fonts stay with the document. The
  // second list, fontList2, is not touched.
  zpFontListFree(docFonts->fontList, docFonts->fontListCount);
  docFonts->fontList = nullptr;
  docFonts->fontListCount = 0;
  zpDocFreeColourCatalogue(doc);
}

void zpDocSetFontList2(ZPDoc* doc, ZPFontListEntry* list, int32_t count, int owned) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc) return;
  // The old list is freed only if the document owned it and it is not the one being set again, so
  // the same list can be passed to change its count or ownership. A list set with owned 0 stays
  // the caller's to free.
  if (docFonts->fontList2Owned && docFonts->fontList2 && docFonts->fontList2 != list)
    zpFontListFree(docFonts->fontList2, docFonts->fontList2Count);
  docFonts->fontList2 = list;
  docFonts->fontList2Count = count;
  docFonts->fontList2Owned = owned ? 1 : 0;
}

