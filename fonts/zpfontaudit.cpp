// Character-set audit of a document's fonts: the character sets, the per-font check, the findings
// and the records that hold them.
#include "fonts/zpfontaudit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zprawfont.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zptextunicode.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "fonts/zpdocfonts.h"

using namespace zpfont_detail;

namespace {

// Visuals of a page walked for its text, at most this many (a damaged list cannot loop).
constexpr int64_t kWalkLimit = int64_t(1) << 26;

bool isSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// A heap copy of a 16-bit text (tag given); NULL with the error recorded.
ichar* newText(const std::u16string& text, const char* tag) {
  auto* out = static_cast<ichar*>(dvkMalloc((text.size() + 1) * sizeof(ichar), tag));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", tag);
    return nullptr;
  }
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return out;
}

std::string fontNameOf(ZPFont* font) {
  char name[ZPFONTLIST_NAME_SIZE];
  return zpFontGetName(font, name, sizeof name) ? name : "";
}

// The bold (1) and italic (2) bits of a font, by the tests the font lists match styles with.
int32_t fontStyleBits(ZPFont* font) {
  std::string name = fontNameOf(font);
  int32_t style = zpFontIsBold(font, &font->descriptorFlags, name.c_str()) ? 1 : 0;
  if (zpFontIsItalic(font, &font->descriptorFlags, name.c_str())) style |= 2;
  return style;
}

// The name a record of this check goes by: the display name, else the font name without tag.
const char* recordName(const ZPFontAuditCheck* check) {
  if (check->displayName && *check->displayName) return check->displayName;
  return dvkFontNameSkipSubset(check->fontName ? check->fontName : "");
}

bool sameRecord(const ZPFontAudit* record, const ZPFontAuditCheck* check) {
  return strcmp(record->name, recordName(check)) == 0 && record->bold == (check->bold ? 1 : 0) &&
         record->italic == (check->italic ? 1 : 0);
}

void freeNames(ZPFontAuditNames* names) {
  for (int32_t i = 0; names->names && i < names->count; i++) free(names->names[i]);
  free(names->names);
  *names = ZPFontAuditNames{};
}

void freeRecord(ZPFontAudit* record) {
  free(record->missing);
  free(record->wanted);
  freeNames(&record->unembedded);
  freeNames(&record->noToUnicode);
  freeNames(&record->manyToOne);
  memset(record, 0, sizeof *record);
}

// zpFontAuditNewEntry: a fresh record at the count, flagged, for the check's name and style.
ZPFontAudit* newEntry(ZPFontAudit* audits, const ZPFontAuditCheck* check) {
  ZPFontAudit* record = &audits[*check->auditCount];
  freeRecord(record);  // left by an earlier check that recorded nothing
  copyText(record->name, recordName(check), sizeof record->name);
  if (check->displayName && *check->displayName && check->fontName)
    copyText(record->fontName, check->fontName, sizeof record->fontName);
  record->bold = check->bold ? 1 : 0;
  record->italic = check->italic ? 1 : 0;
  record->fontCount = 1;
  record->flagged = 1;
  return record;
}

// The record a finding goes to. A record started at the count is this check's (a check that ends
// with nothing to report clears its slot), so it comes before the counted one of the same name.
ZPFontAudit* currentRecord(ZPFontAudit* audits, const ZPFontAuditCheck* check) {
  int32_t count = *check->auditCount;
  if (audits[count].name[0] && sameRecord(&audits[count], check)) return &audits[count];
  if (count > 0 && sameRecord(&audits[count - 1], check)) return &audits[count - 1];
  return newEntry(audits, check);
}

// Adds a font's name to a record's list once; 0 or DVK_ERR_NO_MEMORY.
int addName(ZPFontAuditNames* names, const std::string& name, int32_t room, const char* arrayTag,
            const char* nameTag) {
  for (int32_t i = 0; i < names->count; i++)
    if (name == names->names[i]) return 0;
  if (names->count >= names->capacity) {
    int32_t capacity = std::max(names->capacity * 2, std::max<int32_t>(room, 4));
    auto* grown = static_cast<char**>(dvkRealloc(names->names, static_cast<size_t>(capacity) * sizeof(char*), arrayTag));
    if (!grown) return DVK_ERR_NO_MEMORY;
    names->names = grown;
    names->capacity = capacity;
  }
  char* copy = static_cast<char*>(dvkMalloc(name.size() + 1, nameTag));
  if (!copy) return DVK_ERR_NO_MEMORY;
  memcpy(copy, name.c_str(), name.size() + 1);
  names->names[names->count++] = copy;
  return 0;
}

bool usable(const ZPFontAudit* audits, const ZPFontAuditCheck* check) {
  return audits && check && check->auditCount && *check->auditCount >= 0;
}

int invalid(const char* function) {
  DVKERR(DVK_ERR_INVALID_ARG, "%s", function);
  return DVK_ERR_INVALID_ARG;
}

bool inSet(const ZPFontAuditCheck* check, uint32_t u) { return check->charSet[u] != 0; }

// Whether the font can show the character, by the character check, the look-up when asked, and a
// ligature whose every letter it shows.
bool fontShows(ZPFont* font, ichar u, int lookUp) {
  // The character check asks the program, which is read on first use.
  if (!font->rawFont) {
    zpFontGetRawFont(font, nullptr);
    dvkErrorClear();
  }
  int hasWidth = 1;
  if (zpFontCheckChar(font, u, nullptr, &hasWidth, 0) == 0) return true;
  dvkErrorClear();
  if (lookUp && zpFontUnicodeToCode(font, u, 1) >= 0) return true;
  dvkErrorClear();
  const char* letters = icharLigatureText(u);
  if (!letters || !*letters) return false;
  for (const char* p = letters; *p; p++) {
    if (zpFontCheckChar(font, static_cast<unsigned char>(*p), nullptr, &hasWidth, 0) != 0) {
      dvkErrorClear();
      return false;
    }
  }
  return true;
}

// A font whose characters a set of text characters cannot judge: symbol encodings and names, and
// Type 3 glyph procedures.
bool isSymbolLike(ZPFont* font) {
  return font->encodingKind == ZPENC_KIND_SYMBOL || font->encodingKind == ZPENC_KIND_ZAPFDINGBATS ||
         zpFontIsSymbolic(font) || (font->kind & ZPFONT_KIND_TYPE3) != 0;
}

// The document fonts of the check's name (else family) and style; an installed font of the name
// (else family) when none.
std::vector<ZPFont*> candidatesOf(ZPDoc* doc, const ZPFontAuditCheck* check) {
  std::vector<ZPFont*> out;
  for (const char* name : {check->fontName, check->familyName}) {
    if (!name || !*name) continue;
    int32_t n = 0;
    ZPFont** fonts = zpDocGetMatchingFontsArray(doc, &n, name, 0, check->bold ? 1 : 0, check->italic ? 1 : 0);
    for (int32_t i = 0; fonts && i < n; i++)
      if (fonts[i]) out.push_back(fonts[i]);
    free(fonts);
    dvkErrorClear();
    if (!out.empty()) return out;
  }
  for (const char* name : {check->fontName, check->familyName}) {
    if (!name || !*name) continue;
    if (ZPFont* font = zpFontListLoadFont(nullptr, 0, doc, name, 1)) {
      out.push_back(font);
      return out;
    }
    dvkErrorClear();
  }
  return out;
}

// Step 6 of the check: the record takes what is missing, then an installed font of the name that
// shows a missing character takes it off the list again.
int recordMissing(ZPDoc* doc, ZPFontAudit* record, const ZPFontAuditCheck* check, std::u16string missing) {
  bool wasFlagged = record->flagged != 0;
  free(record->missing);
  free(record->wanted);
  record->missing = record->wanted = nullptr;
  std::u16string wanted;
  for (uint32_t u = 0; u < 0xFFFF && static_cast<int32_t>(wanted.size()) < check->charSetCount; u++)
    if (inSet(check, u)) wanted.push_back(static_cast<ichar>(u));
  copyText(record->name, recordName(check), sizeof record->name);
  if (check->displayName && *check->displayName && check->fontName)
    copyText(record->fontName, check->fontName, sizeof record->fontName);
  record->pageCount = std::clamp<int32_t>(check->pages ? check->pageCount : 0, 0, ZPFONTAUDIT_MAX_PAGES);
  for (int32_t i = 0; i < record->pageCount; i++) record->pages[i] = check->pages[i];
  record->flagged = 1;

  if (ZPFont* installed = zpFontListLoadFont(nullptr, 0, doc, check->fontName, 1)) {
    record->onDisk = 1;
    std::u16string kept;
    for (ichar u : missing) {
      if (fontShows(installed, u, 0)) continue;
      kept.push_back(u);
      record->onDisk = 0;
    }
    missing = kept;
  }
  dvkErrorClear();
  if (missing.empty()) {
    record->missingCount = 0;
    if (!wasFlagged) record->flagged = 0;
    return 0;
  }
  record->missing = newText(missing, "doTransFlightCheck missingChars");
  record->wanted = newText(wanted, "doTransFlightCheck chars");
  if (!record->missing || !record->wanted) return DVK_ERR_NO_MEMORY;
  record->missingCount = static_cast<int32_t>(missing.size());
  return 0;
}

}  // namespace

// ---- Character sets ----------------------------------------------------------------------------

ichar* zpDocGetTextCharacters(ZPDoc* doc, int32_t first, int32_t pageCount, int32_t* count) {
  if (count) *count = 0;
  if (!doc || first < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDocGetTextCharacters");
    return nullptr;
  }
  int32_t end = pageCount < 0 ? doc->pageCount : std::min<int64_t>(doc->pageCount, int64_t(first) + pageCount);
  std::vector<uint8_t> seen(ZPCHARSET_FLAGS, 0);
  std::u16string chars;
  for (int32_t n = first; n < end; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) return nullptr;
    int status = 0;
    int64_t walked = 0;
    // What could be read of a damaged page still counts.
    for (ZPVisual* v = zpPageGetVisList(page, &status); v && walked < kWalkLimit; v = zpVisualWalkNext(v), walked++) {
      if (!zpVisualAsText(v)) continue;
      ZPCharArray* unicode = zpTextGetUnicode(v);
      for (uint64_t i = 0; unicode && unicode->chars && i < unicode->count; i++) {
        ichar u = unicode->chars[i].unicode;
        if (u == 0 || seen[u]) continue;
        seen[u] = 1;
        chars.push_back(u);
      }
      free(unicode);
    }
    dvkErrorClear();
    zpPageRelease(page);
  }
  ichar* out = newText(chars, "loadCharacterSetFromPDF");
  if (out && count) *count = static_cast<int32_t>(chars.size());
  return out;
}

uint8_t* zpCharacterSetFlags(const ichar* chars, int32_t n, int32_t* count) {
  if (count) *count = 0;
  auto* flags = static_cast<uint8_t*>(dvkCalloc(ZPCHARSET_FLAGS, "loadCharacterSetForFlightCheck"));
  if (!flags) {
    DVKERR(DVK_ERR_NO_MEMORY, "loadCharacterSetForFlightCheck");
    return nullptr;
  }
  int32_t distinct = 0;
  for (int32_t i = 0; chars && i < n; i++) {
    ichar u = chars[i] == 0x2011 ? u'-' : chars[i];
    // A surrogate half is no character of its own: the set is one of 16-bit values.
    if (u == 0 || u == 0xFFFF || isSurrogate(u) || flags[u]) continue;
    flags[u] = 1;
    distinct++;
  }
  if (count) *count = distinct;
  return flags;
}

ichar* loadCharacterSetFromPDF(const char* path, int32_t* count) {
  if (count) *count = 0;
  if (!path) {
    DVKERR(DVK_ERR_INVALID_ARG, "loadCharacterSetFromPDF");
    return nullptr;
  }
  ZPDoc* doc = zpDocOpen(path);
  if (!doc) return nullptr;
  ichar* chars = nullptr;
  if (doc->pageCount < 1)
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", zpGStrTr("The character set file has no pages"));
  else
    chars = zpDocGetTextCharacters(doc, 0, 1, count);
  zpDocClose(doc);
  return chars;
}

uint8_t* loadCharacterSetForFlightCheck(const char* path, int32_t* count) {
  if (count) *count = 0;
  int32_t n = 0;
  ichar* chars = loadCharacterSetFromPDF(path, &n);
  if (!chars) return nullptr;
  uint8_t* flags = zpCharacterSetFlags(chars, n, count);
  free(chars);
  return flags;
}

// ---- Records -----------------------------------------------------------------------------------

ZPFontAudit* zpFontAuditCreate(int32_t n) {
  if (n <= 0) return nullptr;
  auto* audits = static_cast<ZPFontAudit*>(dvkCalloc(static_cast<size_t>(n) * sizeof(ZPFontAudit), "zpFontAuditCreate"));
  if (!audits) DVKERR(DVK_ERR_NO_MEMORY, "zpFontAuditCreate");
  return audits;
}

void zpFontAuditFree(ZPFontAudit* audits, int32_t n) {
  if (!audits) return;
  for (int32_t i = 0; i < n; i++) freeRecord(&audits[i]);
  free(audits);
}

int zpFontAuditHasMissing(const ZPFontAudit* audits, int32_t n) {
  for (int32_t i = 0; audits && i < n; i++)
    if (audits[i].missingCount > 0) return 1;
  return 0;
}

ZPFontAudit* zpFontAuditNextMissing(ZPFontAudit* audits, int32_t n, int32_t* pos) {
  for (int32_t i = pos ? std::max(*pos, 0) : 0; audits && i < n; i++) {
    if (audits[i].missingCount <= 0) continue;
    if (pos) *pos = i + 1;
    return &audits[i];
  }
  if (pos) *pos = 0;
  return nullptr;
}

// ---- Names -------------------------------------------------------------------------------------

int zpFontNameCompare(const char* a, const char* b) {
  if (!a || !b) return 0;
  char tidiedA[ZPFONTNAME_SIZE], tidiedB[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, tidiedA, a, nullptr, 0);
  zpFontNameTidy(nullptr, tidiedB, b, nullptr, 0);
  return strcmp(tidiedA, tidiedB) == 0 ? 1 : 0;
}

int zpFontNameCompareW(const ichar* a, const ichar* b) {
  char* a8 = a ? istrtoUTF8Alloc(a) : nullptr;
  char* b8 = b ? istrtoUTF8Alloc(b) : nullptr;
  int same = a8 && b8 ? zpFontNameCompare(a8, b8) : 0;
  free(a8);
  free(b8);
  return same;
}

int zpSystemFontExists(ZPDoc* doc, const char* name) {
  if (!name) return 0;
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList2(doc, &count);
  if (!list && doc) list = zpSystemFontListGet(doc, &count, zpGetFontListFilter());
  dvkErrorClear();
  for (int32_t i = 0; list && i < count; i++)
    if (zpFontListEntryMatches(&list[i], name, 0, -1, 0)) return 1;
  return 0;
}

// ---- Findings ----------------------------------------------------------------------------------

int zpFontArrayIsEmbedded(ZPDoc* /*doc*/, ZPFontAudit* audits, ZPFontAuditCheck* check, ZPFont** fonts, int32_t n) {
  if (!usable(audits, check)) return invalid("zpFontArrayIsEmbedded");
  ZPFontAudit* record = currentRecord(audits, check);
  for (int32_t i = 0; fonts && i < n; i++) {
    ZPFont* font = fonts[i];
    if (!font || (font->kind & ZPFONT_KIND_BUILTIN) || zpFontDictIsEmbedded(font->dict)) continue;
    if (addName(&record->unembedded, fontNameOf(font), n, "zpFontArrayIsEmbedded unembedded fonts",
                "zpFontArrayIsEmbedded unembedded fontName") != 0)
      return DVK_ERR_NO_MEMORY;
    record->flagged = 1;
  }
  return 0;
}

int zpFontHasToUnicodeMap(ZPDoc* /*doc*/, ZPFontAudit* audits, ZPFontAuditCheck* check, ZPFont* font) {
  if (!usable(audits, check)) return invalid("zpFontHasToUnicodeMap");
  ZPFontAudit* record = currentRecord(audits, check);
  if (!font || (font->kind & ZPFONT_KIND_BUILTIN) || zpFontGetToUnicode(font)) return 0;
  if (addName(&record->noToUnicode, fontNameOf(font), 1, "zpFontHasToUnicodeMap", "zpFontHasToUnicodeMap font name"))
    return DVK_ERR_NO_MEMORY;
  return 0;
}

int zpFontHasMayToOneMapping(ZPDoc* /*doc*/, ZPFontAudit* audits, ZPFontAuditCheck* check, ZPFont* font) {
  if (!usable(audits, check)) return invalid("zpFontHasMayToOneMapping");
  ZPFontAudit* record = currentRecord(audits, check);
  ZPCMap* toUnicode = font ? zpFontGetToUnicode(font) : nullptr;
  if (!toUnicode || zpCMapIsManyToOne(toUnicode, font) != 1) return 0;
  if (addName(&record->manyToOne, fontNameOf(font), 1, "zpFontHasMayToOneMapping",
              "zpFontHasMayToOneMapping font name"))
    return DVK_ERR_NO_MEMORY;
  return 0;
}

int zpFontAuditMarkOnDisk(ZPDoc* doc, ZPFontAudit* audits, ZPFontAuditCheck* check) {
  if (!usable(audits, check)) return invalid("zpFontAuditMarkOnDisk");
  ZPFontAudit* record = currentRecord(audits, check);
  if (zpSystemFontExists(doc, check->fontName)) {
    record->onDisk = 1;
    record->flagged = 1;
  }
  return 0;
}

int zpFontAuditFindVariants(ZPDoc* doc, ZPFontAudit* audits, ZPFontAuditCheck* check, ZPFont* font) {
  if (!usable(audits, check)) return invalid("zpFontAuditFindVariants");
  ZPFontAudit* record = currentRecord(audits, check);
  if (!font || (font->kind & ZPFONT_KIND_BUILTIN)) return 0;
  record->styleCode = zpFontGetStyleCode(nullptr, font);
  int32_t* has[] = {&record->hasRegular, &record->hasBold, &record->hasItalic, &record->hasBoldItalic};
  for (int32_t style = ZPFONT_STYLE_REGULAR; style <= ZPFONT_STYLE_BOLD_ITALIC; style++) {
    if (style == record->styleCode) continue;
    int found = 0;
    zpDocFindStyleVariant(doc, font, style, &found);
    *has[style] = found ? 1 : 0;
  }
  dvkErrorClear();
  return 0;
}

// ---- The per-font check ------------------------------------------------------------------------

int doTransFlightCheck(ZPDoc* doc, ZPFontAudit* audits, ZPFontAuditCheck* check) {
  if (!doc || !usable(audits, check) || !check->charSet || !check->fontName) return invalid("doTransFlightCheck");
  std::vector<ZPFont*> candidates = candidatesOf(doc, check);

  // A symbol or Type 3 font shows glyphs, not the characters of a text: nothing to record. (Asked
  // only when the set has a character to check, as the character loop would ask it.)
  bool anyToCheck = false;
  for (uint32_t u = 0; u < 0xFFFF && !anyToCheck; u++) anyToCheck = u != ' ' && inSet(check, u);
  if (anyToCheck)
    for (ZPFont* font : candidates)
      if (isSymbolLike(font)) return 0;

  int32_t count = *check->auditCount;
  ZPFontAudit* record = nullptr;
  if (check->grouping && count > 0 && sameRecord(&audits[count - 1], check)) {
    record = &audits[count - 1];
    record->fontCount++;
  } else {
    record = newEntry(audits, check);
  }

  std::u16string missing;
  if (candidates.empty()) {
    dvkTrace(__FILE__, __LINE__, "Font: '%s' does not match with any font\n", check->fontName);
    for (uint32_t u = 0; u < 0xFFFF; u++)
      if (inSet(check, u) && u != ' ' && u != '\t') missing.push_back(static_cast<ichar>(u));
  } else {
    for (uint32_t u = 0; u < 0xFFFF; u++) {
      if (u == ' ' || !inSet(check, u)) continue;
      bool shown = false;
      for (ZPFont* font : candidates) shown = shown || fontShows(font, static_cast<ichar>(u), check->lookUp);
      if (!shown) missing.push_back(static_cast<ichar>(u));
    }
    int status = 0;
    for (ZPFont* font : candidates) {
      if (!status) status = zpFontHasToUnicodeMap(doc, audits, check, font);
      if (!status) status = zpFontHasMayToOneMapping(doc, audits, check, font);
    }
    if (!status) status = zpFontArrayIsEmbedded(doc, audits, check, candidates.data(), int32_t(candidates.size()));
    if (!status) status = zpFontAuditMarkOnDisk(doc, audits, check);
    if (!status && check->variants) status = zpFontAuditFindVariants(doc, audits, check, candidates[0]);
    if (status) return status;
    record->fontCount = static_cast<int32_t>(candidates.size());
  }

  if (!missing.empty())
    if (int status = recordMissing(doc, record, check, missing)) return status;
  if (record->flagged && record == &audits[count]) *check->auditCount = count + 1;
  // A record that ends with nothing to report leaves its slot as it found it.
  if (!record->flagged && record == &audits[count]) freeRecord(record);
  return 0;
}

// ---- The document's fonts ----------------------------------------------------------------------

ZPFontAudit* zpDocCheckFontsWithSet(ZPDoc* doc, int32_t* auditCount, const uint8_t* charSet, int32_t charSetCount,
                                    char** fonts, int32_t fontCount, int checkVariants, int* error) {
  if (auditCount) *auditCount = 0;
  if (error) *error = 0;
  if (!doc || !auditCount || !charSet) {
    if (error) *error = invalid("zpDocCheckFontsCharSets");
    return nullptr;
  }
  int32_t listCount = 0;
  dvkErrorClear();  // an empty list is told from a failed one by the error it leaves
  ZPFontListEntry* list = zpDocGetFontList(doc, &listCount);
  if (!list || listCount <= 0) {
    // A document without fonts has nothing to audit; a list that could not be made is a failure.
    if (error) *error = dvkErrorGetCode();
    return nullptr;
  }

  // The working list: the asked-for names (sorted without case, each once), every entry of each.
  std::vector<ZPFontListEntry*> work;
  if (fonts && fontCount > 0) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < fontCount; i++) {
      if (!fonts[i]) continue;
      char tidied[ZPFONTNAME_SIZE];
      zpFontNameTidy(nullptr, tidied, fonts[i], nullptr, 0);
      names.push_back(tidied);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return dvkStricmp(a.c_str(), b.c_str()) < 0; });
    for (size_t i = 0; i < names.size(); i++) {
      if (i > 0 && dvkStricmp(names[i].c_str(), names[i - 1].c_str()) == 0) continue;
      for (int32_t k = 0; k < listCount; k++)
        if (list[k].font && zpFontNameCompare(list[k].name, names[i].c_str())) work.push_back(&list[k]);
    }
    if (work.empty()) return nullptr;
  } else {
    for (int32_t k = 0; k < listCount; k++)
      if (list[k].font) work.push_back(&list[k]);
  }
  if (work.empty()) return nullptr;

  int32_t size = static_cast<int32_t>(work.size());
  ZPFontAudit* audits = zpFontAuditCreate(size);
  if (!audits) {
    if (error) *error = DVK_ERR_NO_MEMORY;
    return nullptr;
  }
  // Copies, so that loading fonts during the checks cannot move what they read.
  struct Item {
    std::string name;
    std::string family;
    std::string compared;  // tidied as zpFontNameCompare tidies
    int32_t style;
  };
  std::vector<Item> items;
  for (ZPFontListEntry* entry : work) {
    char tidied[ZPFONTNAME_SIZE], family[ZPFONTNAME_SIZE], compared[ZPFONTNAME_SIZE];
    zpFontNameTidy(entry->font, tidied, entry->name, family, 1);
    zpFontNameTidy(nullptr, compared, entry->name, nullptr, 0);
    items.push_back({entry->name, family, compared, fontStyleBits(entry->font)});
  }
  for (size_t i = 0; i < items.size(); i++) {
    const Item& item = items[i];
    // Each name and style once: its check takes every font of that name and style.
    bool done = false;
    for (size_t k = 0; k < i && !done; k++) done = items[k].style == item.style && items[k].compared == item.compared;
    if (done) continue;
    ZPFontAuditCheck check{};
    check.fontName = item.name.c_str();
    check.familyName = item.family.c_str();
    check.charSet = charSet;
    check.charSetCount = charSetCount;
    check.auditCount = auditCount;
    check.grouping = 1;
    check.variants = checkVariants;
    // The font's own style, so that a bold or italic font is checked against itself.
    check.bold = item.style & 1;
    check.italic = (item.style & 2) ? 1 : 0;
    if (int status = doTransFlightCheck(doc, audits, &check)) {
      zpFontAuditFree(audits, size);
      *auditCount = 0;
      if (error) *error = status;
      return nullptr;
    }
  }
  if (*auditCount == 0) {
    zpFontAuditFree(audits, size);
    return nullptr;
  }
  return audits;
}

ZPFontAudit* zpDocCheckFontsCharSets(ZPDoc* doc, int32_t* auditCount, const char* charsetPath, char** fonts,
                                     int32_t fontCount, int checkVariants, int* error) {
  if (auditCount) *auditCount = 0;
  if (error) *error = 0;
  int32_t listCount = 0;
  dvkErrorClear();
  if (!doc || !zpDocGetFontList(doc, &listCount)) {
    if (error) *error = doc ? dvkErrorGetCode() : invalid("zpDocCheckFontsCharSets");
    return nullptr;
  }
  int32_t setCount = 0;
  uint8_t* set = loadCharacterSetForFlightCheck(charsetPath, &setCount);
  if (!set) {
    if (error) *error = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    return nullptr;
  }
  ZPFontAudit* audits = zpDocCheckFontsWithSet(doc, auditCount, set, setCount, fonts, fontCount, checkVariants, error);
  free(set);
  return audits;
}
