// Look-ups in the document font list and in the installed font list: by name (exact, tidied, loose,
// through the encoding-names table), by family and style, by file path and by font.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include "document/zpdoc_state.h"
#include "fonts/zpecnames.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontfile.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "fonts/zpdocfonts.h"

using namespace zpfont_detail;

namespace {

// The style code of a font: 1 bold, 2 italic, 3 both.
int32_t styleOf(ZPFont* font) {
  // A null font gives 0, the same code as a plain face, so a caller that has to tell the two apart
  // tests the pointer first, as zpSystemFontLoadByFamilyStyle does.
  if (!font) return 0;
  char name[ZPFONTLIST_NAME_SIZE];
  zpFontGetName(font, name, sizeof name);
  int32_t style = zpFontIsBold(font, &font->descriptorFlags, name) ? 1 : 0;
  if (zpFontIsItalic(font, &font->descriptorFlags, name)) style |= 2;
  return style;
}

// name tidied (markers kept or dropped) and lower-cased.
std::string tidiedLower(ZPFont* font, const char* name, int keepMarkers, const char* family) {
  char out[ZPFONTNAME_SIZE];
  // The sense turns round here: keepMarkers 1 is passed as stripPsMt 0, which leaves PS and MT in
  // the result.
  zpFontNameTidyX(font, out, name, nullptr, keepMarkers ? 0 : 1, family);
  // The cast matters for names beyond ASCII: a UTF-8 byte above 0x7F is negative where char is
  // signed, and tolower is undefined for such values.
  for (char* p = out; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  return out;
}

// The installed list: the document's own, else built (or read from the cache) for it.
ZPFontListEntry* installedList(ZPDoc* doc, int32_t* count) {
  *count = 0;
  if (ZPFontListEntry* list = zpDocGetFontList2(doc, count)) return list;
  return doc ? zpSystemFontListGet(doc, count, zpGetFontListFilter()) : nullptr;
}

// The tidied-name search with the markers kept, handing the list searched back to the caller.
ZPFont* findKeepingMarkers(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name,
                           ZPFontListEntry** listOut, int32_t* countOut) {
  // The list is handed back before the search runs, so the caller has it even when nothing is
  // found; zpSystemFindFont needs that for its second search.
  if (listOut) *listOut = list;
  if (countOut) *countOut = count;
  return zpFontListFindByTidiedName(doc, list, count, name, 1);
}

// The mere presence of the key marks the font; its value is not looked at.
bool isEditorFont(ZPFont* font) { return font && font->dict && zpDictProbe(font->dict, "DravikFont"); }

}  // namespace

// Works the name out on first use and keeps it in the entry, so later searches over a long list
// need not tidy again. The returned pointer refers to the entry itself and lasts no longer than
// the list array.
const char* zpFontListEntryTidiedName(ZPFontListEntry* entry) {
  if (!entry) return "";
  if (!entry->tidiedName[0]) {
    char out[ZPFONTNAME_SIZE];
    // The font and the family go in with the name, so a family already known to the entry spares
    // the splitting off of style words.
    zpFontNameTidyX(entry->font, out, entry->name, nullptr, 1, zpFontListEntryFamily(entry));
    copyText(entry->tidiedName, out, sizeof entry->tidiedName);
  }
  return entry->tidiedName;
}

ZPFont* zpFontListLoadEntry(ZPDoc* doc, ZPFontListEntry* list, int32_t n, int keepSimple) {
  ZPFontListEntry* entry = zpFontListEntryAt(list, n);
  if (!entry) return nullptr;
  // A font already held is reused when no document is asked for, when it has no dictionary, or
  // when its dictionary belongs to this document. A font tied to another document is not handed
  // out; a new one is loaded for doc instead.
  if (entry->font && (!doc || !entry->font->dict || entry->font->dict->doc == doc)) return entry->font;
  if (!doc) return nullptr;
  ZPFontLoadRequest request{};
  request.doc = doc;
  request.list = list;
  request.index = n;
  request.keepSimple = keepSimple ? 1 : 0;
  return zpLoadFontFileFont(&request);
}

// ---- Document list ----------------------------------------------------------------------------

ZPFont* zpDocFindFontExact(ZPDoc* doc, const char* name, int editorOnly) {
  if (!name) return nullptr;
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  // The subset prefix is dropped on both sides, so "ABCDEF+Arial" finds "Arial" and the other way
  // round. Case still counts.
  const char* wanted = dvkFontNameSkipSubset(name);
  for (int32_t i = 0; list && i < count; i++) {
    if (strcmp(dvkFontNameSkipSubset(list[i].name), wanted) != 0) continue;
    // The search goes on after a name match that is no editor font, because a later entry may
    // carry the same name with another prefix.
    if (editorOnly && !isEditorFont(list[i].font)) continue;
    return list[i].font;
  }
  // Errors recorded on the way are dropped, so "not found" is a plain null with no error pending.
  dvkErrorClear();
  return nullptr;
}

ZPFont* zpDocFindEditorFontExact(ZPDoc* doc, const char* name) { return zpDocFindFontExact(doc, name, 1); }

// Compares the whole list name, prefix and case included, so two subsets of one font stay apart
// here, unlike in zpDocFindFontExact.
ZPFont* zpDocFindFontByListName(ZPDoc* doc, const char* name) {
  if (!name) return nullptr;
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  for (int32_t i = 0; list && i < count; i++)
    if (strcmp(list[i].name, name) == 0) return list[i].font;
  dvkErrorClear();
  return nullptr;
}

// The style must match as a whole code: asking for 1 (bold) passes over a font of style 3 (bold
// italic).
ZPFont* zpDocFindEditorFont(ZPDoc* doc, const char* family, int32_t style, int editorOnly) {
  if (!family) return nullptr;
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  for (int32_t i = 0; list && i < count; i++) {
    ZPFontListEntry* entry = &list[i];
    char familyOfName[ZPFONTNAME_SIZE];
    const char* entryFamily = zpFontListEntryFamily(entry);
    if (!entryFamily) {
      char tidied[ZPFONTNAME_SIZE];
      // Only the family is wanted from this call; the tidied name is thrown away.
      zpFontNameTidyX(entry->font, tidied, entry->name, familyOfName, 1, nullptr);
      entryFamily = familyOfName;
    }
    if (dvkStricmp(entryFamily, family) != 0) continue;
    if (editorOnly && !isEditorFont(entry->font)) continue;
    if (styleOf(entry->font) == style) return entry->font;
  }
  dvkErrorClear();
  return nullptr;
}

ZPFont* zpDocFindUsedFontX(ZPDoc* doc, const char* name, ZPFontListEntry** listOut, int32_t* countOut) {
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  return findKeepingMarkers(doc, list, count, name, listOut, countOut);
}

ZPFont* zpDocFindUsedFont(ZPDoc* doc, const char* name) { return zpDocFindUsedFontX(doc, name, nullptr, nullptr); }

// Steps through fonts of the same loose name: first the document entries after this font, then the
// installed ones. Passing each result back in continues the walk from that font's place.
ZPFont* zpDocFindNextSameFont(ZPDoc* doc, ZPFont* font) {
  if (!font) return nullptr;
  char name[ZPFONTLIST_NAME_SIZE];
  if (zpFontGetName(font, name, sizeof name) == 0) return nullptr;
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  int32_t at = zpFontListIndexOfFont(list, count, font);
  // With the font at index 2 of 5, the search covers the 2 entries from index 3 on. A font that is
  // not in the document list has a negative index and goes straight to the installed list.
  if (at >= 0 && at + 1 < count)
    if (ZPFont* found = zpFontListFindByLooseName(doc, list + at + 1, count - at - 1, name)) return found;
  int32_t installedCount = 0;
  ZPFontListEntry* installed = installedList(doc, &installedCount);
  int32_t from = zpFontListIndexOfFont(installed, installedCount, font) + 1;  // all of it when not there
  if (!installed || from >= installedCount) return nullptr;
  return zpFontListFindByLooseName(doc, installed + from, installedCount - from, name);
}

// ---- Installed list ---------------------------------------------------------------------------

ZPFont* zpFontListLoadFontX(ZPFontListEntry* list, int32_t count, ZPDoc* doc, const char* name, int tidy,
                            int keepSimple) {
  if (!name) return nullptr;
  // A null list stands for the installed list, and the count passed in is then overwritten.
  if (!list) list = installedList(doc, &count);
  std::string wanted = name;
  if (tidy) {
    char out[ZPFONTNAME_SIZE];
    zpFontNameTidy(nullptr, out, name, nullptr, 1);
    wanted = out;
  }
  // The alias is looked up by the name as given, not by its tidied form, and is then compared as
  // it stands beside the wanted name.
  const char* alias = zpECNamesFind(name);
  for (int32_t i = 0; list && i < count; i++) {
    const char* entryName = tidy ? zpFontListEntryTidiedName(&list[i]) : list[i].name;
    // Either name will do, whatever the case. The first match settles the result: if it fails to
    // load, null is returned and later entries are not tried.
    if (dvkStricmp(entryName, wanted.c_str()) == 0 || (alias && dvkStricmp(entryName, alias) == 0))
      return zpFontListLoadEntry(doc, list, i, keepSimple);
  }
  return nullptr;
}

ZPFont* zpFontListLoadFont(ZPFontListEntry* list, int32_t count, ZPDoc* doc, const char* name, int tidy) {
  return zpFontListLoadFontX(list, count, doc, name, tidy, 0);
}

// The whole path is compared without regard to case; separators are not evened out, so the path
// must be spelled as the list has it.
ZPFont* zpSystemFontLoadByPath(ZPDoc* doc, const char* path) {
  if (!path) return nullptr;
  int32_t count = 0;
  ZPFontListEntry* list = installedList(doc, &count);
  for (int32_t i = 0; list && i < count; i++)
    if (list[i].filePath && dvkStricmp(list[i].filePath, path) == 0) return zpFontListLoadEntry(doc, list, i, 0);
  return nullptr;
}

ZPFont* zpSystemFontLoadByFamilyStyle(ZPFontListEntry* list, int32_t count, ZPDoc* doc, const char* name,
                                      int32_t style) {
  if (!name) return nullptr;
  if (!list) list = installedList(doc, &count);
  const char* alias = zpECNamesFind(name);
  // Here the alias takes the place of the name, whereas zpFontListLoadFontX accepts either.
  const char* wanted = alias ? alias : name;
  for (int32_t i = 0; list && i < count; i++) {
    // An entry with no stored family is passed over; none is worked out from its name.
    if (!list[i].family || dvkStricmp(list[i].family, wanted) != 0) continue;
    // The style is read from the font itself, so each member of the family is loaded in turn until
    // one fits.
    ZPFont* font = zpFontListLoadEntry(doc, list, i, 0);
    if (font && styleOf(font) == style) return font;
    dvkErrorClear();
  }
  return nullptr;
}

ZPFont* zpSystemFindFontX(ZPDoc* doc, const char* name, ZPFontListEntry** listOut, int32_t* countOut) {
  int32_t count = 0;
  ZPFontListEntry* list = installedList(doc, &count);
  return findKeepingMarkers(doc, list, count, name, listOut, countOut);
}

// Goes from strict to loose. For "ArialMT" the first search accepts only entries that still read
// "arialmt"; the second drops the markers on both sides, so a plain "Arial" matches too. Last
// comes the combined search, which begins with the document's fonts.
ZPFont* zpSystemFindFont(ZPDoc* doc, const char* name) {
  int32_t count = 0;
  ZPFontListEntry* list = nullptr;
  if (ZPFont* kept = zpSystemFindFontX(doc, name, &list, &count)) return kept;
  if (ZPFont* dropped = zpFontListFindByTidiedName(doc, list, count, name, 0)) return dropped;
  return zpDocFindFont(doc, name);
}

ZPFont* zpDocFindFontX(ZPDoc* doc, const char* name, int preferDocument) {
  int32_t docCount = 0, installedCount = 0;
  ZPFontListEntry* docList = zpDocGetFontList(doc, &docCount);
  dvkErrorClear();
  ZPFontListEntry* installed = installedList(doc, &installedCount);
  struct Step {
    ZPFontListEntry* list;
    int32_t count;
    int keepMarkers;
  };
  // Keeping the markers outranks the choice of list. If the document holds "Arial" and the
  // installed list "ArialMT", a request for "ArialMT" gets the installed font from the second
  // step, even with the document preferred.
  Step docFirst[] = {{docList, docCount, 1}, {installed, installedCount, 1}, {docList, docCount, 0},
                     {installed, installedCount, 0}};
  Step installedFirst[] = {{installed, installedCount, 1}, {docList, docCount, 1}, {installed, installedCount, 0},
                           {docList, docCount, 0}};
  // A list that could not be had stays in the table as a null pointer, and the search passes over
  // it.
  for (const Step& step : preferDocument ? docFirst : installedFirst)
    if (ZPFont* font = zpFontListFindByTidiedNameX(doc, step.list, step.count, name, step.keepMarkers)) return font;
  return nullptr;
}

ZPFont* zpDocFindFont(ZPDoc* doc, const char* name) { return zpDocFindFontX(doc, name, 1); }

ZPFont* zpFontListFindByTidiedNameX(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name,
                                    int keepMarkers) {
  if (!list || !name || count <= 0) return nullptr;
  std::string wanted = tidiedLower(nullptr, name, keepMarkers, nullptr);
  for (int32_t i = 0; i < count; i++) {
    // With markers kept the entry's name is tidied afresh. With markers dropped the stored tidied
    // name serves, and since its markers are already gone the second pass is told to keep them.
    std::string have = keepMarkers ? tidiedLower(list[i].font, list[i].name, 1, zpFontListEntryFamily(&list[i]))
                                   : tidiedLower(nullptr, zpFontListEntryTidiedName(&list[i]), 1, nullptr);
    if (have != wanted) continue;
    if (ZPFont* font = zpFontListLoadEntry(doc, list, i, 0)) return font;
    dvkErrorClear();  // a failed load goes on to the next entry
  }
  return nullptr;
}

ZPFont* zpFontListFindByTidiedName(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name,
                                   int keepMarkers) {
  return zpFontListFindByTidiedNameX(doc, list, count, name, keepMarkers);
}

ZPFont* zpFontListFindByLooseName(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name) {
  return zpFontListFindByTidiedNameX(doc, list, count, name, 0);
}

int zpFontListEntryMatches(ZPFontListEntry* entry, const char* name, int exact, int bold, int italic) {
  if (!entry || !name) return 0;
  if (exact) {
    // An exact match includes the subset prefix and the case.
    if (strcmp(entry->name, name) != 0) return 0;
  } else {
    char wanted[ZPFONTNAME_SIZE];
    zpFontNameTidy(nullptr, wanted, name, nullptr, 1);
    // Compared as 16-bit texts, case counting.
    ichar* a = utf8toistrAlloc(zpFontListEntryTidiedName(entry));
    ichar* b = utf8toistrAlloc(wanted);
    // A failed conversion of either text counts as no match.
    bool same = a && b && istrcmp(a, b) == 0;
    free(a);
    free(b);
    if (!same) return 0;
  }
  // A bold value of -1 means any style, and italic is then ignored too.
  if (bold == -1) return 1;
  int32_t style = styleOf(entry->font);
  // An entry whose font is not loaded is judged by its name alone, so listing matches does not
  // force a load just to read the style.
  if (!entry->font) {
    style = (zpFontNameIsBold(nullptr, entry->name) ? 1 : 0) | (zpFontIsItalic(nullptr, nullptr, entry->name) ? 2 : 0);
  }
  // Both flags must agree as truth values: bold 1 with italic 0 refuses a bold italic face.
  return ((style & 1) != 0) == (bold != 0) && ((style & 2) != 0) == (italic != 0) ? 1 : 0;
}

// Returns an array that the caller releases with free, or null when nothing matches.
ZPFont** zpSystemFontGetMatchingFontsArray(ZPDoc* doc, int32_t* n, const char* name, int exact, int bold,
                                           int italic, ZPFontListEntry* list, int32_t count) {
  if (n) *n = 0;
  if (!list) list = installedList(doc, &count);
  if (!list || count <= 0) return nullptr;
  // There is room for every entry of the list, so the fill below needs no bounds test.
  auto* fonts = static_cast<ZPFont**>(
      dvkCalloc(static_cast<size_t>(count) * sizeof(ZPFont*), "zpSystemFontGetMatchingFontsArray"));
  if (!fonts) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpSystemFontGetMatchingFontsArray");
    return nullptr;
  }
  int32_t found = 0;
  for (int32_t i = 0; i < count; i++) {
    if (!zpFontListEntryMatches(&list[i], name, exact, bold, italic)) continue;
    fonts[found++] = zpFontListLoadEntry(doc, list, i, 0);  // a failed load leaves its slot empty
    dvkErrorClear();
  }
  if (found == 0) {
    free(fonts);
    return nullptr;
  }
  // The count includes slots left empty by failed loads, so a caller has to test each pointer.
  if (n) *n = found;
  return fonts;
}

ZPFont** zpDocGetMatchingFontsArray(ZPDoc* doc, int32_t* n, const char* name, int exact, int bold, int italic) {
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  if (n) *n = 0;
  // A null list has to stop here: passed on, it would be taken as a request for the installed
  // fonts.
  if (!list) return nullptr;
  return zpSystemFontGetMatchingFontsArray(doc, n, name, exact, bold, italic, list, count);
}

ZPDict* zpFontListLoadEntryDict(ZPFontListEntry* list, int32_t n, ZPDoc* doc) {
  ZPFont* font = zpFontListLoadEntry(doc, list, n, 0);
  ZPFontListEntry* entry = zpFontListEntryAt(list, n);
  if (!font || !entry) return nullptr;
  // A dictionary already in the entry stays, even if the font just loaded has a different one.
  if (!entry->fontDict) entry->fontDict = font->dict;
  return entry->fontDict;
}
