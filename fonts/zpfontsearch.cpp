// The searches for substitute fonts, the CJK fallback program and the style codes they compare.
#include "fonts/zpfontsearch.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "document/zpdoc_state.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpecnames.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zpftface.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "fonts/zpdocfonts.h"

using namespace zpfont_detail;

// ---- Style codes -------------------------------------------------------------------------------------

namespace {

// The name the style tests read: the given one, else the font's (at most 99 bytes), tidied when
// asked.
std::string styleName(const char* name, ZPFont* font, bool tidy) {
  if (name) return name;
  char own[100] = "";
  if (font) zpFontGetName(font, own, sizeof own);
  if (!tidy) return own;
  char tidied[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, tidied, own, nullptr, 1);
  return tidied;
}

int32_t styleOf(const std::string& name, ZPFont* font) {
  // A test result other than 1 counts as "not".
  bool bold = zpFontNameIsBold(font, name.c_str()) == 1;
  bool italic = zpFontIsItalic(font, font ? &font->descriptorFlags : nullptr, name.c_str()) == 1;
  return (bold ? ZPFONT_STYLE_BOLD : 0) | (italic ? ZPFONT_STYLE_ITALIC : 0);
}

}  // namespace

int32_t zpFontGetStyleCode(const char* name, ZPFont* font) { return styleOf(styleName(name, font, false), font); }

int32_t zpFontNameGetStyleCode(const char* name, ZPFont* font) { return styleOf(styleName(name, font, true), font); }

int zpFontHasStyle(const char* name, ZPFont* font, int32_t style) {
  int32_t own = zpFontGetStyleCode(name, font);
  if (style < ZPFONT_STYLE_REGULAR || style > ZPFONT_STYLE_BOLD_ITALIC) style = ZPFONT_STYLE_REGULAR;
  return own == style ? 1 : 0;
}

int zpFontStyleIsBold(int32_t style) { return style == 1 || style == 3; }
int zpFontStyleIsItalic(int32_t style) { return style == 2 || style == 3; }
int zpFontIsBoldOnly(const char* name, ZPFont* font) { return zpFontHasStyle(name, font, ZPFONT_STYLE_BOLD); }
int zpFontIsItalicOnly(const char* name, ZPFont* font) { return zpFontHasStyle(name, font, ZPFONT_STYLE_ITALIC); }
int zpFontIsBoldItalic(const char* name, ZPFont* font) { return zpFontHasStyle(name, font, ZPFONT_STYLE_BOLD_ITALIC); }

const char* zpFontStyleName(int32_t style) {
  switch (style) {
    case 0: return "Normal";
    case 1: return "Bold";
    case 2: return "Italic";
    case 3: return "Bold Italic";
    default: return "Unknown";
  }
}

// ---- Generic names and renaming ---------------------------------------------------------------------

char* zpFontGenericName(ZPFont* font, const char* name, char* out) {
  if (!out) return out;
  out[0] = 0;
  if (!font) return out;
  std::string own = name ? name : styleName(nullptr, font, false);
  // The descriptor's own flags, where the font keeps none of its own yet.
  uint32_t before = font->descriptorFlags;
  ZPDict* descriptor = font->dict ? zpDictProbeDict(font->dict, "FontDescriptor") : nullptr;
  ZPObj* flags = descriptor ? zpDictProbe(descriptor, "Flags") : nullptr;
  if (flags && flags->kind == ZPOBJ_INT) before |= static_cast<uint32_t>(flags->payload.i);
  bool bold = zpFontIsBold(font, &font->descriptorFlags, own.c_str()) == 1;
  bool italic = zpFontIsItalic(font, &font->descriptorFlags, own.c_str()) == 1;
  uint32_t after = font->descriptorFlags | before;
  std::string lower = own;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  enum { Arial, Times, Courier } family;
  if (lower.find("serif") != std::string::npos)
    family = lower.find("san") != std::string::npos ? Arial : Times;
  else if (lower.find("mono") != std::string::npos)
    family = Courier;
  else if (lower.find("san") != std::string::npos)
    family = Arial;
  else
    family = (before & 2) ? Times : Arial;
  if (family == Times && (after & 1)) family = Courier;
  static const char* const kNames[3][4] = {
      {"Arial", "ArialBold", "ArialItalic", "ArialBoldItalic"},
      {"TimesNewRoman", "TimesNewRomanBold", "TimesNewRomanItalic", "TimesNewRomanBoldItalic"},
      {"Courier", "CourierNewBold", "CourierNewItalic", "CourierNewBoldItalic"},
  };
  strcpy(out, kNames[family][(bold ? 1 : 0) | (italic ? 2 : 0)]);
  return out;
}

int zpFontSubstituteRename(const char* name, int renameHelvetica, int withCourierAndNeue, char* out, size_t size) {
  if (!name || !out || !size) return 0;
  struct Rule {
    const char* prefix;
    const char* replacement;
    bool textSearch;  // one of the text search's three rules
  };
  static const Rule kFamilies[] = {
      {"TimesRoman", "TimesNewRoman", true}, {"Times", "TimesNewRoman", true}, {"Courier", "CourierNew", false}};
  static const Rule kHelvetica[] = {{"HelveticaNeue", "Arial", false}, {"Helvetica", "Arial", true}};
  auto apply = [&](const Rule* rules, size_t n) {
    for (size_t i = 0; i < n; i++) {
      const Rule& r = rules[i];
      size_t length = strlen(r.prefix);
      if ((!r.textSearch && !withCourierAndNeue) || strncmp(name, r.prefix, length) != 0) continue;
      snprintf(out, size, "%s%s", r.replacement, name + length);
      return true;
    }
    return false;
  };
  if (apply(kFamilies, 3)) return 1;
  return renameHelvetica && apply(kHelvetica, 2) ? 1 : 0;
}

namespace {
thread_local int32_t tGenericFontNames = 0;
}  // namespace

void zpSetGenericFontNames(int32_t on) { tGenericFontNames = on ? 1 : 0; }
int32_t zpGetGenericFontNames() { return tGenericFontNames; }

// ---- CJK programs ------------------------------------------------------------------------------------

namespace {

// The descendant of a Type 0 font (or the CID dictionary itself).
ZPDict* cidDictOf(ZPFont* font) {
  if (!font || !font->dict) return nullptr;
  ZPDict* descendant = zpFontDictGetDescendant(font->dict);
  return descendant ? descendant : font->dict;
}

// The Ordering of the font's character collection: its descendant's CIDSystemInfo.
std::string orderingOf(ZPFont* font) {
  ZPDict* info = zpDictProbeDict(cidDictOf(font), "CIDSystemInfo");
  ZPObj* ordering = info ? zpDictProbe(info, "Ordering") : nullptr;
  size_t n = 0;
  char* text = ordering && ordering->kind == ZPOBJ_STRING ? zpObjGetString(ordering, &n) : nullptr;
  return text && n < 100 ? std::string(text, n) : std::string();
}

bool containsNoCase(const std::string& text, const char* word) {
  size_t n = strlen(word);
  for (size_t i = 0; i + n <= text.size(); i++)
    if (strncasecmp(text.c_str() + i, word, n) == 0) return true;
  return false;
}

// Whether a CJK font is of the serif (Mincho, Song, Ming, Myeongjo) class: by the words of its
// name, else by the Serif flag of its descriptor.
bool cjkSerif(ZPFont* font) {
  char name[ZPFONT_NAME_WORK] = "";
  zpFontGetName(font, name, sizeof name);
  std::string text = name;
  for (const char* word : {"min", "song", "ming", "sung", "myeongjo", "batang", "serif", "kai", "fang", "kyokasho"})
    if (containsNoCase(text, word)) return true;
  for (const char* word : {"goth", "hei", "kaku", "dotum", "gulim", "sans", "yahei", "maru", "kozgo", "meiryo"})
    if (containsNoCase(text, word)) return false;
  ZPDict* descriptor = zpDictProbeDict(cidDictOf(font), "FontDescriptor");
  ZPObj* flags = descriptor ? zpDictProbe(descriptor, "Flags") : nullptr;
  return flags && flags->kind == ZPOBJ_INT && (flags->payload.i & 2);
}

// The Noto CJK family of a character collection; empty for one it does not know.
std::string notoFamily(const std::string& ordering, bool serif) {
  const char* region = ordering == "Japan1" ? "JP" : ordering == "GB1" ? "SC" : ordering == "CNS1" ? "TC"
                       : ordering == "Korea1" ? "KR" : nullptr;
  if (!region) return "";
  return std::string("Noto ") + (serif ? "Serif" : "Sans") + " CJK " + region;
}

// One Unicode value of a UCS2 CMap's mapping (a surrogate pair joined).
uint32_t unicodeOf(const uint32_t* values, int n) {
  if (n <= 0) return 0;
  if (n >= 2 && values[0] >= 0xD800 && values[0] < 0xDC00 && values[1] >= 0xDC00 && values[1] < 0xE000)
    return 0x10000 + ((values[0] - 0xD800) << 10) + (values[1] - 0xDC00);
  return values[0];
}

// The system programs of Type 0 fonts are read one level deep: a program's own reader never looks
// for another.
thread_local int tType0SystemDepth = 0;

}  // namespace

int zpFontBuildSubstituteCidToGid(ZPDoc* doc, ZPFont* font) {
  if (!doc || !font || !(font->kind & ZPFONT_KIND_CID) || !font->rawFont || !font->rawFont->borrowed) return 0;
  if (font->cidToGid) return 0;
  if (!font->ucs2CMap) zpFontLoadUcs2CMap(font);
  if (!font->ucs2CMap) return 0;  // an Identity collection: codes stay the glyphs' own
  FT_Face face = zpFTGetFontFace(doc, font);
  if (!face) return 0;
  FT_CharMap saved = face->charmap;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    if (saved) FT_Set_Charmap(face, saved);
    return 0;
  }
  std::vector<uint16_t> map;
  for (uint32_t cid = 0; cid <= ZP_CID_MAX; cid++) {
    uint32_t values[4];
    int n = zpCMapLookupRaw(font->ucs2CMap, font, values, 4, cid);
    uint32_t unicode = unicodeOf(values, n);
    if (!unicode) continue;
    FT_UInt gid = FT_Get_Char_Index(face, unicode);
    if (!gid || gid > 0xFFFF) continue;
    if (map.size() <= cid) map.resize(cid + 1, 0);
    map[cid] = static_cast<uint16_t>(gid);
  }
  dvkErrorClear();
  if (saved) FT_Set_Charmap(face, saved);
  if (map.empty()) return 0;
  auto* out = static_cast<uint16_t*>(dvkMalloc(sizeof(uint16_t) * map.size(), "loadCidToGidMap outbuff"));
  if (!out) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memcpy(out, map.data(), sizeof(uint16_t) * map.size());
  font->cidToGid = out;
  font->cidToGidCount = static_cast<int32_t>(map.size());
  return 0;
}

ZPRawFont* zpFontGetCJKFallback(ZPDoc* doc, ZPFont* font, int64_t sizeLimit) {
  if (!doc || !font || (font->kind & ZPFONT_KIND_CONTROL) || zpGetNoSystemFonts()) return nullptr;
  std::string ordering = orderingOf(font);
  bool serif = cjkSerif(font);
  // The collection's own class first, then the other: a machine may carry one of the two.
  for (bool wantSerif : {serif, !serif}) {
    std::string family = notoFamily(ordering, wantSerif);
    if (family.empty()) family = wantSerif ? "Noto Serif CJK SC" : "Noto Sans CJK SC";
    ZPFontSubstFile file;
    if (zpFontSubstFindFile(family.c_str(), ZPFONTSUBST_EXACT, 0, 0, &file) != 0) continue;
    if (sizeLimit > 0 && zpFontSubstFileSize(file.path) >= sizeLimit) continue;
    if (ZPRawFont* raw = zpDocLoadSystemFile(doc, font, &file, family.c_str(), 1)) {
      zpFontBuildSubstituteCidToGid(doc, font);
      return raw;
    }
  }
  return nullptr;
}

ZPRawFont* zpType0RawFontFromSystem(ZPDoc* doc, ZPFont* font, const char* name) {
  if (!doc || !font || tType0SystemDepth > 0 || zpGetNoSystemFonts()) return nullptr;
  tType0SystemDepth++;
  ZPRawFont* raw = name && *name ? loadBestGuessFont(doc, font, name, 0) : nullptr;
  if (raw) {
    zpFontBuildSubstituteCidToGid(doc, font);
  } else {
    dvkErrorClear();
    raw = zpFontGetCJKFallback(doc, font, 0);
  }
  tType0SystemDepth--;
  if (raw) raw->borrowed = 1;
  return raw;
}

const char* zpDocGetCJKDefaultFontName(ZPDoc* doc) {
  if (!doc) return nullptr;
  if (const char* known = zpDocCJKDefaultName(doc)) return known;
  // SimSun names the default; the alias table says which installed font draws it.
  for (const char* name : {"SimSun", "\xE5\xAE\x8B\xE4\xBD\x93"}) {
    ZPFontSubstFile file;
    if (zpFontSubstFindFile(name, ZPFONTSUBST_EXACT, 0, 0, &file) == 0) return zpDocSetCJKDefaultName(doc, name);
  }
  dvkErrorClear();
  return nullptr;
}

// ---- Searches over the font lists --------------------------------------------------------------------
namespace {

// The document list, built on first use.
ZPFontListEntry* documentList(ZPDoc* doc, int32_t* count) { return zpDocGetFontList(doc, count); }

// The installed list: the document's, else built (or read from the cache) for it.
ZPFontListEntry* installedList(ZPDoc* doc, int32_t* count) {
  *count = 0;
  if (ZPFontListEntry* list = zpDocGetFontList2(doc, count)) return list;
  return zpSystemFontListGet(doc, count, zpGetFontListFilter());
}

ZPFont* loadEntry(ZPDoc* doc, ZPFontListEntry* list, int32_t n) { return zpFontListLoadEntry(doc, list, n, 0); }

ZPFont* loadByName(ZPFontListEntry* list, int32_t count, ZPDoc* doc, const char* name, int tidy, int keepSimple) {
  return zpFontListLoadFontX(list, count, doc, name, tidy, keepSimple);
}

ZPFont* findExact(ZPDoc* doc, const char* name, int editorOnly) { return zpDocFindFontExact(doc, name, editorOnly); }

bool fontHookInstalled() { return zpGetFontNameHook() != nullptr; }

// The entry's tidied name, cached in the entry on first use.
const char* entryTidied(ZPFontListEntry* entry) {
  if (!entry->tidiedName[0]) {
    char tidied[ZPFONTNAME_SIZE];
    zpFontNameTidy(nullptr, tidied, entry->name, nullptr, 1);
    copyText(entry->tidiedName, tidied, sizeof entry->tidiedName);
  }
  return entry->tidiedName;
}

std::string tidiedText(const char* name) {
  char tidied[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, tidied, name ? name : "", nullptr, 1);
  return tidied;
}

// Whether a loaded candidate may serve: the editor's own fonts carry a DravikFont key.
bool editorFont(ZPFont* font) { return font && font->dict && zpDictProbe(font->dict, "DravikFont"); }

// The character check; a check that succeeds is a strong match.
bool shows(ZPFont* font, ichar ch) {
  // The check reads the font's program: a candidate from a list may not have read it yet.
  if (!font->rawFont) zpFontGetRawFont(font, zpGetFontFolder());
  if (zpFontCheckChar(font, ch, nullptr, nullptr, 0) == 0 && !zpFontFileLacksChar(font, ch)) return true;
  dvkErrorClear();
  return false;
}

// The entry's font, loaded when needed; NULL (the search stops) when it cannot be loaded or is not
// one of the editor's fonts where only those may serve.
ZPFont* candidateAt(ZPDoc* doc, ZPFontListEntry* list, int32_t i, int editorOnly) {
  ZPFont* candidate = list[i].font ? list[i].font : loadEntry(doc, list, i);
  if (candidate && (!editorOnly || editorFont(candidate))) return candidate;
  dvkTrace(__FILE__, __LINE__, "*** Failed to load %s\n", list[i].name);
  return nullptr;
}


// The list searches. With embeddedOnly set (in place of a font that carries its program), fonts of
// the document without their program are passed over: what another reader draws for one is its
// own guess (for a CID font, glyph numbers of a program the file does not carry).
ZPFont* findCharFont(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name, ichar ch, int editorOnly,
                     int* directMatch, bool embeddedOnly) {
  int scratch = 1;
  if (!directMatch) directMatch = &scratch;
  if (!doc || !list || count <= 0 || !name) return nullptr;
  std::string wanted = tidiedText(name);
  ZPFont* remembered = nullptr;
  for (int32_t i = 0; i < count; i++) {
    if (wanted != entryTidied(&list[i])) continue;
    ZPFont* candidate = candidateAt(doc, list, i, editorOnly);
    if (!candidate) return nullptr;
    if (embeddedOnly && !zpFontCarriesProgram(candidate)) continue;
    *directMatch = 1;
    if (shows(candidate, ch)) return candidate;
    if (remembered) *directMatch = 0;
  }
  return remembered;
}

ZPFont* findTextFont(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name, const ichar* text,
                     int editorOnly, int* allShown, bool embeddedOnly) {
  int scratch = 1;
  if (!allShown) allShown = &scratch;
  if (!doc || !list || count <= 0 || !name || !text) return nullptr;
  std::string wanted = tidiedText(name);
  ZPFont* last = nullptr;
  for (int32_t i = 0; i < count; i++) {
    if (wanted != entryTidied(&list[i])) continue;
    ZPFont* candidate = candidateAt(doc, list, i, editorOnly);
    if (!candidate) return nullptr;
    if (embeddedOnly && !zpFontCarriesProgram(candidate)) continue;
    *allShown = 1;
    for (const ichar* c = text; *c && *allShown; c++)
      if (!shows(candidate, *c)) *allShown = 0;
    if (*allShown) return candidate;
    last = candidate;
  }
  return last;
}

}  // namespace

ZPFont* zpFontListFindCharFont(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name, ichar ch,
                               int editorOnly, int* directMatch) {
  return findCharFont(doc, list, count, name, ch, editorOnly, directMatch, false);
}

ZPFont* zpFontListFindTextFont(ZPDoc* doc, ZPFontListEntry* list, int32_t count, const char* name,
                               const ichar* text, int editorOnly, int* allShown) {
  return findTextFont(doc, list, count, name, text, editorOnly, allShown, false);
}

int zpFontCarriesProgram(ZPFont* font) {
  if (!font || !font->dict || zpDictProbe(font->dict, "OffDisc")) return 1;
  int embedded = zpFontDictIsEmbedded(font->dict) != 0 ? 1 : 0;
  dvkErrorClear();
  return embedded;
}

namespace {

// Whether the glyph name is one of the standard Latin set: the names of the standard, Mac Roman,
// WinAnsi and PDFDoc encodings.
bool standardLatinName(const char* name) {
  static const std::set<std::string> names = [] {
    std::set<std::string> all;
    const char* column[ZPFONT_CODES];
    for (int kind = ZP_ENC_STANDARD; kind <= ZP_ENC_PDFDOC; kind++) {
      zpEncodingFill(column, kind);
      for (const char* n : column)
        if (n && *n && strcmp(n, ".notdef") != 0) all.insert(n);
    }
    return all;
  }();
  return names.count(name) != 0;
}

}  // namespace

int zpFontFileLacksChar(ZPFont* font, ichar ch) {
  if (!font || zpFontCarriesProgram(font)) return 0;
  // What every font shows as it is: controls, the blank marker and white space.
  if (ch < 32 || ch == ZPFONT_BLANK_MARKER || (icharIsSpace(ch) && ch != 32)) return 0;
  if (font->kind & ZPFONT_KIND_CID) return zpFontCodesNeedMissingProgram(font);
  // Symbol and ZapfDingbats draw their own built-in sets, which their stand-ins share.
  if (font->encodingKind == ZPENC_KIND_SYMBOL || font->encodingKind == ZPENC_KIND_ZAPFDINGBATS) return 0;
  for (const char* name : font->glyphNames) {
    uint32_t value = 0;
    if (name && standardLatinName(name) && zpGlyphNameToUnicode(name, &value, 1, 1) == 1 && value == ch) return 0;
  }
  // A code the file's own ToUnicode map gives the character (a symbolic font without glyph names)
  // is drawn by every reader as the page's own text in that code is.
  if (ZPCMap* map = zpFontGetToUnicode(font)) {
    int error = 0;
    const bool coded = zpFontCMapReverseLookup(font, map, ch, &error, 1) >= 0;
    dvkErrorClear();
    if (coded) return 0;
  }
  return 1;
}

int zpFontCodesNeedMissingProgram(ZPFont* font) {
  if (!font || !(font->kind & ZPFONT_KIND_CID) || zpFontCarriesProgram(font)) return 0;
  ZPObj* value = zpDictProbe(font->dict, "Encoding");
  ZPName* encoding = value ? zpObjGetName(value) : nullptr;
  const char* text = encoding ? zpNameGetStr(encoding) : nullptr;
  dvkErrorClear();
  return text && strncmp(text, "Identity", 8) == 0 ? 1 : 0;
}

ZPFont* zpFontFindSubstituteX(ZPDoc* doc, ZPFont* font, const char* name, ichar ch) {
  if (!doc || !name) return nullptr;
  const bool embeddedOnly = font && (zpFontCarriesProgram(font) || zpFontCodesNeedMissingProgram(font));
  int direct = 1;
  ZPFont* current = nullptr;
  bool found = false;
  // Accepting a candidate: with the flag set, one that shows the character is the answer;
  // otherwise it becomes the current result.
  auto accept = [&](ZPFont* candidate) -> ZPFont* {
    if (!candidate) return nullptr;
    if (direct && shows(candidate, ch)) return candidate;
    current = candidate;
    found = true;
    return nullptr;
  };
  int32_t docCount = 0, sysCount = 0;
  ZPFontListEntry* docList = documentList(doc, &docCount);
  ZPFontListEntry* sysList = installedList(doc, &sysCount);
  // A font marked OffDisc is never replaced by one of the document's resource pages.
  std::vector<ZPFontListEntry> ownFonts;
  if (docList && font && font->dict && zpDictProbe(font->dict, "OffDisc")) {
    for (int32_t i = 0; i < docCount; i++)
      if (!docList[i].resourcePageFont) ownFonts.push_back(docList[i]);
    docList = ownFonts.data();
    docCount = static_cast<int32_t>(ownFonts.size());
  }
  if (ZPFont* f = accept(findCharFont(doc, docList, docCount, name, ch, 1, &direct, embeddedOnly))) return f;
  bool hook = fontHookInstalled();
  if (hook)
    if (ZPFont* f = accept(zpFontListFindCharFont(doc, sysList, sysCount, name, ch, 0, &direct))) return f;
  const char* alias = zpECNamesFind(name);
  if (alias || !hook)
    if (ZPFont* f = accept(zpFontListFindCharFont(doc, sysList, sysCount, alias ? alias : name, ch, 0, &direct)))
      return f;
  if (ZPFont* f = accept(findCharFont(doc, docList, docCount, name, ch, 0, &direct, embeddedOnly))) return f;
  // A standard or Windows name (TimesNewRoman, Arial,Bold): the installed font of its style that
  // the alias table gives for it, when it has the character.
  ZPFontSubstFile aliased{};
  if (!zpGetNoSystemFonts() && zpFontSubstFindFile(name, ZPFONTSUBST_EXACT, 0, 0, &aliased) == 0)
    if (ZPFont* f = zpSystemFontLoadByPath(doc, aliased.path); f && shows(f, ch)) return f;
  dvkErrorClear();
  char renamed[ZPFONTNAME_SIZE] = "";
  bool hasNew = zpFontSubstituteRename(name, zpGetRenameHelvetica(), 1, renamed, sizeof renamed) == 1;
  if (!hasNew && zpGetGenericFontNames()) {
    ZPFont* basis = current ? current : findExact(doc, name, 0);
    if (basis) hasNew = zpFontGenericName(basis, nullptr, renamed)[0] != 0;
  }
  if (hasNew)
    if (ZPFont* f = zpFontListFindCharFont(doc, sysList, sysCount, renamed, ch, 0, &direct)) return f;
  if (found) return current;
  if (ch >= 0x3000 && ch <= 0xA000) {
    auto tryCjk = [&](ZPFontListEntry* list, int32_t n, const char* cjkName, int editorOnly) -> ZPFont* {
      ZPFont* candidate = findCharFont(doc, list, n, cjkName, ch, editorOnly, &direct, embeddedOnly && list == docList);
      return candidate && direct && shows(candidate, ch) ? candidate : nullptr;
    };
    if (ZPFont* f = tryCjk(docList, docCount, "SimSun", 1)) return f;
    ZPFont* chinese = hook ? tryCjk(sysList, sysCount, "\xE5\xAE\x8B\xE4\xBD\x93", 0) : nullptr;
    if (!chinese) chinese = tryCjk(sysList, sysCount, "SimSun", 0);
    if (chinese) return chinese;
    if (ZPFont* f = tryCjk(docList, docCount, "SimSun", 0)) return f;
  }
  if (hook) {
    ZPFont* cjk = zpDocLoadCJKDefaultFont(doc);
    if (direct) return cjk && shows(cjk, ch) ? cjk : nullptr;
  }
  return nullptr;
}

ZPFont* zpFontFindAnyForChar(ZPDoc* doc, ichar ch) {
  if (!doc) return nullptr;
  ZPFontSubstFile file{};
  if (zpFontSubstFindFileForChar(ch, &file) != 0) {
    dvkErrorClear();
    return nullptr;
  }
  ZPFont* any = zpSystemFontLoadByPath(doc, file.path);
  dvkErrorClear();
  return any && shows(any, ch) ? any : nullptr;
}

ZPFont* zpFontFindSubstitute(ZPDoc* doc, ZPFont* font, ichar ch) {
  if (!font) return nullptr;
  char name[ZPFONTNAME_SIZE] = "";
  zpFontGetName(font, name, sizeof name);
  return zpFontFindSubstituteX(doc, font, tidiedText(name).c_str(), ch);
}

ZPFont* zpFontFindForTextX(ZPDoc* doc, ZPFont* font, const char* name, const ichar* text, int* allShown) {
  int scratch = 1;
  if (!allShown) allShown = &scratch;
  *allShown = 1;
  if (!doc || !name || !text) return nullptr;
  const bool embeddedOnly = font && zpFontCarriesProgram(font);
  int32_t docCount = 0, sysCount = 0;
  ZPFontListEntry* docList = documentList(doc, &docCount);
  ZPFontListEntry* sysList = installedList(doc, &sysCount);
  if (ZPFont* f = findTextFont(doc, docList, docCount, name, text, 1, allShown, embeddedOnly)) return f;
  ZPFont* remembered = zpFontListFindTextFont(doc, sysList, sysCount, name, text, 0, allShown);
  if (remembered && *allShown) return remembered;
  if (ZPFont* f = findTextFont(doc, docList, docCount, name, text, 0, allShown, embeddedOnly)) {
    if (*allShown) return f;
    remembered = f;
  }
  char renamed[ZPFONTNAME_SIZE] = "";
  bool hasNew = zpFontSubstituteRename(name, zpGetRenameHelvetica(), 0, renamed, sizeof renamed) == 1;
  if (!hasNew && zpGetGenericFontNames())
    hasNew = zpFontGenericName(remembered ? remembered : font, nullptr, renamed)[0] != 0;
  if (hasNew)
    if (ZPFont* f = zpFontListFindTextFont(doc, sysList, sysCount, renamed, text, 0, allShown)) return f;
  return remembered;
}

ZPFont* zpFontFindForText(ZPDoc* doc, ZPFont* font, const ichar* text) {
  if (!font) return nullptr;
  char name[ZPFONTNAME_SIZE] = "";
  zpFontGetName(font, name, sizeof name);
  int allShown = 1;
  return zpFontFindForTextX(doc, font, tidiedText(name).c_str(), text, &allShown);
}

ZPFont* zpDocFindStyleVariant(ZPDoc* doc, ZPFont* font, int32_t style, int* found) {
  if (found) *found = 0;
  if (!doc || !font) return nullptr;
  char own[100] = "";
  zpFontGetName(font, own, sizeof own);
  char tidied[ZPFONTNAME_SIZE], family[ZPFONTNAME_SIZE] = "";
  zpFontNameTidy(nullptr, tidied, own, family, 1);
  if (zpFontHasStyle(nullptr, font, style)) {
    if (found) *found = 1;
    return font;
  }
  auto familyOf = [](const char* name) {
    char t[ZPFONTNAME_SIZE], f[ZPFONTNAME_SIZE] = "";
    zpFontNameTidy(nullptr, t, name, f, 1);
    return std::string(f);
  };
  int32_t docCount = 0, sysCount = 0;
  ZPFontListEntry* docList = documentList(doc, &docCount);
  for (int32_t i = 0; docList && i < docCount; i++)
    if (docList[i].font && familyOf(docList[i].name) == family && zpFontHasStyle(nullptr, docList[i].font, style)) {
      if (found) *found = 1;
      return docList[i].font;
    }
  ZPFontListEntry* sysList = installedList(doc, &sysCount);
  for (int32_t i = 0; sysList && i < sysCount; i++) {
    if (familyOf(sysList[i].name) != family || !zpFontHasStyle(sysList[i].name, nullptr, style)) continue;
    if (found) {
      *found = 1;
      return nullptr;
    }
    if (ZPFont* f = loadByName(sysList, sysCount, doc, sysList[i].name, 0, 0)) return f;
  }
  if (found) *found = 0;
  return nullptr;
}

ZPFont* zpDocGetFontByName(ZPDoc* doc, const char* name, int tidy, int keepSimple) {
  if (!doc || !name) return nullptr;
  for (int attempt = 0; attempt < 2; attempt++) {
    int32_t docCount = 0;
    ZPFontListEntry* docList = documentList(doc, &docCount);
    const char* wanted = strlen(name) > 7 && name[6] == '+' ? name + 7 : name;
    for (int32_t i = 0; docList && i < docCount; i++) {
      const char* entryName = tidy ? entryTidied(&docList[i]) : docList[i].name;
      if (strlen(entryName) > 7 && entryName[6] == '+') entryName += 7;
      if (strcasecmp(entryName, wanted) == 0 && docList[i].font) return docList[i].font;
    }
    int32_t sysCount = 0;
    ZPFontListEntry* sysList = installedList(doc, &sysCount);
    if (ZPFont* f = loadByName(sysList, sysCount, doc, name, tidy, keepSimple)) return f;
    if (strcmp(name, "Times") == 0) return nullptr;
    name = "Times";
    tidy = 0;
  }
  return nullptr;
}

ZPFont* zpDocGetDefaultFont(ZPDoc* doc) {
  for (const char* name : {"Helvetica", "Arial"}) {
    dvkTrace(__FILE__, __LINE__, "**** Using default font %s\n", name);
    if (ZPFont* f = zpDocGetFontByName(doc, name, 0, 1)) return f;
  }
  return nullptr;
}

ZPFont* zpDocLoadCJKDefaultFont(ZPDoc* doc) {
  const char* name = zpDocGetCJKDefaultFontName(doc);
  if (!name) return nullptr;
  int32_t count = 0;
  ZPFontListEntry* list = installedList(doc, &count);
  return loadByName(list, count, doc, tidiedText(name).c_str(), 1, 0);
}
