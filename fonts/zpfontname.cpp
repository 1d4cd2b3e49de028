// Font names: tidying, families and style words, and the name queries of the font list.
#include "fonts/zpfontname.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "fonts/zpunifont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "fonts/zpdocfonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

using namespace zpfont_detail;

namespace {

// Removes the first occurrence of word (any case) from text; true when there was one.
bool eraseFirstNoCase(std::string& text, const char* word) {
  size_t n = strlen(word);
  // The test for an empty word also protects eraseAllNoCase, which would otherwise never end.
  if (n == 0 || text.size() < n) return false;
  // The first letters compared as the comparison does, before the call: most places fail there.
  const int first = icharToLower(static_cast<unsigned char>(word[0]));
  // Written as a sum because the sizes are unsigned and a subtraction could wrap round.
  for (size_t i = 0; i + n <= text.size(); i++) {
    if (icharToLower(static_cast<unsigned char>(text[i])) != first) continue;
    if (dvkStrnicmp(text.c_str() + i, word, n) == 0) {
      text.erase(i, n);
      return true;
    }
  }
  return false;
}

// Each pass starts again from the front, so a word that forms when the text closes up goes as
// well: "identiidentityhtyh" ends up empty. The text gets shorter on each pass, so the loop ends.
void eraseAllNoCase(std::string& text, const char* word) {
  while (eraseFirstNoCase(text, word)) {
  }
}

bool endsWith(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  // The length is tested first, since the subtraction would wrap round for a text shorter than the
  // tail. Case counts.
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool allAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Drops spaces and punctuation: "Arial-Bold MT" becomes "ArialBoldMT".
std::string keepAlnum(const std::string& text) {
  // Most names are ASCII, where the letters and digits are plain to see.
  if (allAscii(text)) {
    std::string kept;
    for (char c : text)
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) kept += c;
    return kept;
  }
  // The UTF-8 routine works in place on a zero-terminated text, hence the separate buffer with its
  // closing zero.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  dvkUTF8KeepAlnum(buffer.data());
  return std::string(buffer.data());
}

// The style-word lists as 16-bit texts (the third list's words taken out of their records).
struct StyleLists {
  ichar** list1 = nullptr;
  ichar** list2 = nullptr;
  std::vector<ichar*> list3;
  bool present = false;
};

StyleLists readStyleLists() {
  StyleLists lists;
  ZPStyleWord* words = nullptr;
  zpGetFontFamilyNames(&lists.list1, &lists.list2, &words);
  lists.present = lists.list1 || lists.list2 || words;
  // Ends at the first record without text. Only pointers are collected, so the texts stay with the
  // records.
  for (ZPStyleWord* w = words; w && w->text; w++) lists.list3.push_back(w->text);
  // The closing null is what zpFontNameStripStyleWords stops at; it is added even when there were
  // no records, so the list can be passed on as it is.
  lists.list3.push_back(nullptr);
  return lists;
}

// The family of a name: style words and markers removed (without caching).
std::string splitStyle(const char* name) {
  std::string text = name ? name : "";
  // A CMap name in a font name is no style word, and its "It" must not be taken for one.
  eraseAllNoCase(text, "identity-h");
  eraseAllNoCase(text, "identityh");
  StyleLists lists = readStyleLists();
  if (lists.present) {
    // If a conversion fails, the text goes on with its style words still in it.
    ichar* name16 = utf8toistrAlloc(text.c_str());
    if (name16) {
      // One call removes at most one word, so up to three go, one from each list.
      zpFontNameStripStyleWords(name16, lists.list1);
      zpFontNameStripStyleWords(name16, lists.list2);
      zpFontNameStripStyleWords(name16, lists.list3.data());
      char* back = istrtoUTF8Alloc(name16);
      free(name16);
      if (back) {
        text = back;
        free(back);
      }
    }
  } else {
    // "Italic" goes before "BoldIt", so that BoldItalic loses both words rather than leaving "alic".
    static const char* const kWords[] = {"Regular", "Oblique", "Italic", "BoldIt", "Roman",
                                         "Bold",    "Book",    "-It",    "It"};
    // Without lists, "Arial-BoldItalic" loses "Italic", then "Bold", and the "-" left at the end
    // falls to keepAlnum, which gives "Arial".
    for (const char* word : kWords) eraseFirstNoCase(text, word);
  }
  if (endsWith(text, "*2")) text.resize(text.size() - 2);
  // Cuts a "+" followed by four last characters: in "Arial+ABCD" the "+" is at index 5 of 10, and
  // "Arial" remains. This and the "*2" test must come before keepAlnum, which removes both signs.
  if (text.size() > 6 && text[text.size() - 5] == '+') text.resize(text.size() - 5);
  text = keepAlnum(text);
  // The markers are tested last because they may only now stand at the end of the family:
  // "Arial-BoldMT" without "Bold" is "Arial-MT", then "ArialMT", then "Arial".
  if (text.size() >= 5 && endsWith(text, "PSMT")) text.resize(text.size() - 4);
  else if (endsWith(text, "MT")) text.resize(text.size() - 2);
  return text;
}

}  // namespace

// Removes one style word in place, the first in list order that fits, and returns 1; returns 0
// when none does. The order of the list therefore decides which word goes.
int zpFontNameStripStyleWords(ichar* name16, ichar* const* list) {
  if (!name16 || !list) return 0;
  size_t length = 0;
  while (name16[length]) length++;
  for (; *list; list++) {
    const ichar* word = *list;
    size_t n = 0;
    while (word[n]) n++;
    if (n == 0 || n > length) continue;
    // Kept as a function so that the conversion, which allocates, runs only when a word starts
    // inside a run of letters.
    auto boldOrItalic = [word] {
      char* word8 = istrtoUTF8Alloc(word);
      bool is = word8 && (dvkStricmp(word8, "Bold") == 0 || dvkStricmp(word8, "Italic") == 0);
      free(word8);
      return is;
    };
    for (size_t i = 0; i + n <= length; i++) {
      bool same = true;
      for (size_t k = 0; k < n && same; k++) same = icharToLower(name16[i + k]) == icharToLower(word[k]);
      if (!same) continue;
      // A word normally has to start after a non-letter or at the front. Bold and Italic may also
      // follow a letter directly: "ArialBold" loses "Bold", but "ArialBook" keeps "Book".
      bool startOk = i == 0 || !icharIsAlnum(name16[i - 1]) || boldOrItalic();
      size_t end = i + n;
      // The word must also end cleanly or be followed by MT, as in "Arial-BoldMT". Reading one
      // past end is within the text, since the terminator follows at the latest.
      bool endOk = end == length || !icharIsAlnum(name16[end]) ||
                   (name16[end] == u'M' && name16[end + 1] == u'T');
      // Only the first occurrence counts.
      if (startOk && endOk) {
        // The extra unit moves the terminator along with the rest.
        memmove(name16 + i, name16 + end, (length - end + 1) * sizeof(ichar));
        return 1;
      }
      break;
    }
  }
  return 0;
}

// Gives the family of a name and remembers it in the font.
int zpFontNameSplitStyle(ZPFont* font, char* buffer, size_t size, const char* name) {
  if (!buffer || size == 0) return 0;
  // A remembered family wins and name is not looked at, so a font should be passed only together
  // with its own name.
  if (const char* cached = zpFontGetCachedFamily(font)) {
    copyText(buffer, cached, size);
    return 0;
  }
  std::string family = splitStyle(name);
  copyText(buffer, family.c_str(), size);
  // The font remembers the text as it stands in buffer, so the size given by the first caller
  // limits what later calls get back.
  if (font) zpFontSetCachedFamily(font, buffer);
  return 0;
}

// Looks for the spelling without a hyphen, so "Identity-H" has to go through keepAlnum first, as
// zpFontNameTidyX does.
void zpFontNameDropIdentityH(char* name) {
  if (!name) return;
  std::string text = name;
  eraseAllNoCase(text, "identityh");
  // The text can only have become shorter, so it fits back into the caller's storage with its
  // terminator.
  memcpy(name, text.c_str(), text.size() + 1);
}

namespace {

// The family of a name without its subset prefix: its style words gone, or the name itself when
// nothing is left (buffer of ZPFONTNAME_SIZE bytes).
void familyOfBare(ZPFont* font, const char* bare, char* buffer) {
  zpFontNameSplitStyle(font, buffer, ZPFONTNAME_SIZE, bare);
  if (!buffer[0]) copyText(buffer, bare, ZPFONTNAME_SIZE);
}

}  // namespace

// familyOut must have room for ZPFONTNAME_SIZE bytes; a null name leaves it empty.
void zpFontNameFamily(ZPFont* font, const char* name, char* familyOut) {
  if (!familyOut) return;
  familyOut[0] = 0;
  if (!name) return;
  char familyBuffer[ZPFONTNAME_SIZE];
  familyOfBare(font, dvkFontNameSkipSubset(name), familyBuffer);
  copyText(familyOut, familyBuffer, ZPFONTNAME_SIZE);
}

// Traced for "ABCDEF+Arial-BoldMT" with stripPsMt set: the prefix goes, punctuation goes to give
// "ArialBoldMT", the family is "Arial", and the rest "BoldMT" loses its marker, so out is
// "ArialBold". Both out and familyOut need ZPFONTNAME_SIZE bytes.
void zpFontNameTidyX(ZPFont* font, char* out, const char* name, char* familyOut, int stripPsMt,
                     const char* family) {
  if (!out) return;
  out[0] = 0;
  if (familyOut) familyOut[0] = 0;
  if (!name) return;
  const char* bare = dvkFontNameSkipSubset(name);
  std::string text = bare;
  // These endings are cut before keepAlnum, which would remove the signs they are recognised by.
  if (endsWith(text, "*2")) text.resize(text.size() - 2);
  if (text.size() > 6 && text[text.size() - 5] == '+') text.resize(text.size() - 5);
  text = keepAlnum(text);
  std::vector<char> work(text.begin(), text.end());
  work.push_back(0);
  if (!allAscii(text)) dvkUTF8RemoveSpaces(work.data());  // ASCII letters and digits hold no space
  zpFontNameDropIdentityH(work.data());
  text = work.data();
  // If tidying leaves nothing, as for a name of punctuation only, the name without its prefix is
  // used, so such fonts can still be told apart.
  if (text.empty()) text = bare;

  char familyBuffer[ZPFONTNAME_SIZE];
  // A family supplied by the caller is taken as it is; otherwise it is split from the name, which
  // may use or fill the font's remembered family.
  if (family && *family) copyText(familyBuffer, family, sizeof familyBuffer);
  else familyOfBare(font, bare, familyBuffer);
  if (familyOut) copyText(familyOut, familyBuffer, ZPFONTNAME_SIZE);

  if (stripPsMt) {
    size_t familyLength = strlen(familyBuffer);
    // Usually the family starts the name; style words before it ("BoldArialMT") leave it later
    // in the name, and the markers after it go all the same.
    size_t at = familyLength ? text.find(familyBuffer) : std::string::npos;
    if (at != std::string::npos) {
      std::string tail = text.substr(at + familyLength);
      // The index stays put after a removal, so "PSMT" loses PS and then MT at the same place. The
      // sum in the condition copes with an empty tail.
      for (size_t i = 0; i + 1 < tail.size();) {
        if ((tail[i] == 'P' && tail[i + 1] == 'S') || (tail[i] == 'M' && tail[i + 1] == 'T')) tail.erase(i, 2);
        else i++;
      }
      // Everything up to the end of the family is put back unchanged, so a PS or MT inside the
      // family name survives.
      text = text.substr(0, at + familyLength) + tail;
    } else if (text.size() >= 4) {
      // Reached when the family does not occur in the tidied text, for instance a family with
      // spaces, "Times New Roman", against "TimesNewRomanPSMT". Only a marker at the very end goes
      // then.
      if (endsWith(text, "PSMT")) text.resize(text.size() - 4);
      else if (endsWith(text, "MT")) text.resize(text.size() - 2);
    }
  }
  copyText(out, text.c_str(), ZPFONTNAME_SIZE);
}

void zpFontNameTidy(ZPFont* font, char* out, const char* name, char* familyOut, int stripPsMt) {
  zpFontNameTidyX(font, out, name, familyOut, stripPsMt, nullptr);
}

void zpFontGetTidyName(ZPFont* font, char* out) {
  if (!out) return;
  out[0] = 0;
  char name[ZPFONTNAME_TIDY_INPUT + 1];
  // A font without a name leaves out empty.
  if (zpFontGetName(font, name, sizeof name) == 0) return;
  zpFontNameTidy(font, out, name, nullptr, 1);
}

// Returns the style part of the name, not the family: "Arial-Bold" with family "Arial" gives
// "Bold". The result is a new buffer that the caller owns.
char* zpFontComputeFamilyName(const char* displayName, const char* family) {
  char* result = static_cast<char*>(dvkCalloc(ZPFONTNAME_FAMILY_SIZE, "zpFontComputeFamilyName subFamilyRet"));
  if (!result) {
    DVKERR(DVK_ERR_NO_MEMORY, "Out of memory");
    return nullptr;
  }
  char display[ZPFONTNAME_FAMILY_SIZE];
  copyText(display, dvkFontNameSkipSubset(displayName ? displayName : ""), sizeof display);
  std::string text = keepAlnum(display);
  std::string style;
  size_t at = family && *family ? text.find(family) : std::string::npos;
  if (at != std::string::npos) style = text.substr(at + strlen(family));
  // Both a name that ends with the family and a name that does not contain it come out as
  // "Regular".
  copyText(result, style.empty() ? "Regular" : style.c_str(), ZPFONTNAME_FAMILY_SIZE);
  return result;
}

// Fetches the document list and, on the way, gives the built-in Unicode font to entries that
// cannot be drawn otherwise. Fonts that already have a raw font are left alone.
ZPFontListEntry* zpDocFontListGet(ZPDoc* doc) {
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  // A font that can only be read through its Unicode map, without a program of its own, is shown
  // with the built-in Unicode font. (The large installed fallback font comes first where the
  // substitution module provides it.)
  for (int32_t i = 0; i < count; i++) {
    ZPFont* font = list[i].font;
    if (!font || zpFontGetRawFont(font)) continue;
    bool control = (font->kind & ZPFONT_KIND_CONTROL) != 0;
    // Without a ToUnicode map or a UCS-2 CMap there is nothing to choose characters by, so the
    // font stays as it is. Fonts of the control kind skip this test and the next.
    if (!control && !font->toUnicode && !font->ucs2CMap) continue;
    if (!control && zpFontGetRawFont(font, nullptr)) continue;
    dvkErrorClear();
    if (ZPRawFont* uni = zpUniFontOpen(doc, font)) zpFontSetRawFont(font, uni);
    // Errors are dropped for each font, so one that cannot be opened does not affect the rest of
    // the list.
    dvkErrorClear();
  }
  return list;
}

// Reports the stored count and does not build the list.
int32_t zpDocFontListCount(ZPDoc* doc) { return doc ? zpDocFonts(doc)->fontListCount : 0; }

// Only null and negative indexes are caught. The count is not known here, so the caller must keep
// n below it.
ZPFontListEntry* zpFontListGetEntry(ZPFontListEntry* entries, int32_t n) {
  return entries && n >= 0 ? &entries[n] : nullptr;
}

ZPFont* zpFontListGetFont(ZPFontListEntry* entries, int32_t n) {
  ZPFontListEntry* entry = zpFontListGetEntry(entries, n);
  return entry ? entry->font : nullptr;
}

const char* zpFontListGetDisplayName(ZPFontListEntry* entries, int32_t n) {
  ZPFontListEntry* entry = zpFontListGetEntry(entries, n);
  return entry ? entry->name : "";
}

int32_t zpFontListFindFont(ZPFontListEntry* entries, int32_t count, ZPFont* font) {
  return zpFontListIndexOfFont(entries, count, font);
}

// The name returned is the one inside the entry and lasts as long as the list does.
const char* zpFontListFindFontName(ZPFontListEntry* entries, int32_t count, ZPFont* font) {
  int32_t at = zpFontListFindFont(entries, count, font);
  return at < 0 ? nullptr : entries[at].name;
}

const char* zpFontListGetFilePath(ZPFontListEntry* entry) { return entry ? entry->filePath : nullptr; }

const char* zpFontListGetTypeStr(ZPFontListEntry* entries, int32_t n) {
  static const char kError[] = "Error occured";
  static const char kUnknown[] = "Unknown font type";
  ZPFontListEntry* entry = zpFontListGetEntry(entries, n);
  ZPDict* dict = entry && entry->font ? entry->font->dict : nullptr;
  if (!dict) return kError;
  // A font with glyph procedures and no BaseFont is named Type 3 before its Subtype is read, so it
  // is recognised even if that key is absent.
  if (!zpDictProbe(dict, "BaseFont") && zpDictProbe(dict, "CharProcs")) return "Type 3";
  ZPObj* subtypeValue = zpDictProbe(dict, "Subtype");
  if (!subtypeValue) return kError;
  const char* subtype = probeName(dict, "Subtype");
  // A Subtype that is present but yields no name is "unknown", while an absent one is an error.
  if (!subtype) return kUnknown;
  // Type0 is only a wrapper; the real kind is that of its first descendant font.
  if (strcmp(subtype, "Type0") == 0) {
    ZPObj* descendants = zpDictProbe(dict, "DescendantFonts");
    ZPObj* first = descendants && descendants->kind == ZPOBJ_ARRAY ? zpArrayGet(descendants->payload.array, 0)
                                                                    : nullptr;
    ZPDict* descendant = first ? zpDocGetDict(dict->doc, first) : nullptr;
    dvkErrorClear();
    if (!descendant) return kError;
    const char* inner = probeName(descendant, "Subtype");
    if (inner && strcmp(inner, "CIDFontType0") == 0) return "Type 1 (CID)";
    if (inner && strcmp(inner, "CIDFontType2") == 0) return "Truetype (CID)";
    return kUnknown;
  }
  if (strcmp(subtype, "CIDFontType2") == 0) return "Truetype (CID)";
  if (strcmp(subtype, "Type1") == 0 || strcmp(subtype, "MMType1") == 0) {
    ZPDict* descriptor = zpDictProbeDict(dict, "FontDescriptor");
    ZPObj* file2 = descriptor ? zpDictProbe(descriptor, "FontFile2") : nullptr;
    // The program outweighs the Subtype: a font declared Type1 whose descriptor has a FontFile2
    // stream, the key for TrueType programs, is reported as Truetype.
    return file2 && file2->kind == ZPOBJ_STREAM ? "Truetype" : "Type 1";
  }
  if (strcmp(subtype, "TrueType") == 0) return "Truetype";
  if (strcmp(subtype, "Type1C") == 0) return "Type 1 compact";
  if (strcmp(subtype, "Type3") == 0) return "Type 3";
  return kUnknown;
}

const char* zpFontListGetFontName(ZPFontListEntry* entries, int32_t n) {
  static const char kError[] = "Error occured";
  ZPFontListEntry* entry = zpFontListGetEntry(entries, n);
  ZPFont* font = entry ? entry->font : nullptr;
  ZPRawFont* raw = font ? zpFontGetRawFont(font, nullptr) : nullptr;
  dvkErrorClear();
  if (!raw) return kError;
  switch (raw->kind) {
    case ZPRAW_KIND_UNIFONT:
      return "Dravik unicode font";
    case 1: case ZPRAW_KIND_TYPE1: case ZPRAW_KIND_TYPE1C: case ZPRAW_KIND_TYPE3: case ZPRAW_KIND_TRUETYPE:
    case ZPRAW_KIND_CIDTYPE0: case ZPRAW_KIND_CIDTYPE2: {
      // The name comes from the font program, so it may differ from the display name in the list.
      const char* name = zpFontProgramGetFontName(font->dict ? font->dict->doc : nullptr, raw->programDict);
      return name ? name : kError;
    }
    default:
      return "Unknown font type";
  }
}

// A new 128-byte copy of text (tag given); NULL with the error recorded.
static char* newFamilyText(const char* text, const char* tag) {
  char* copy = static_cast<char*>(dvkCalloc(ZPFONTNAME_FAMILY_SIZE, tag));
  if (!copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", tag);
    return nullptr;
  }
  copyText(copy, text, ZPFONTNAME_FAMILY_SIZE);
  return copy;
}

// Each call returns a new copy that the caller frees; the entry keeps its own in familyCache.
char* zpFontListGetFamilyName(ZPFontListEntry* entries, int32_t n) {
  ZPFontListEntry* entry = zpFontListGetEntry(entries, n);
  if (!entry) return nullptr;
  if (!entry->familyCache) {
    char tidied[ZPFONTNAME_SIZE], family[ZPFONTNAME_SIZE];
    zpFontNameTidyX(entry->font, tidied, entry->name, family, 1, nullptr);
    entry->familyCache = newFamilyText(family, "zpFontListGetFamilyName2");
    if (!entry->familyCache) return nullptr;
  }
  return newFamilyText(entry->familyCache, "zpFontListGetFamilyName");
}

// Unlike zpFontListGetFamilyName, this returns the entry's own text, which the caller must not
// free. The family matters only on the first call; after that the stored style is returned
// whatever family is passed.
const char* zpFontListGetSubFamilyName(ZPFontListEntry* entries, int32_t n, const char* family) {
  ZPFontListEntry* entry = zpFontListGetEntry(entries, n);
  if (!entry) return nullptr;
  if (!entry->styleCache) {
    const char* known = family && *family ? family : entry->familyCache;
    // Declared outside the block below because known may point to it until the style has been
    // worked out.
    char computed[ZPFONTNAME_SIZE];
    if (!known) {
      char tidied[ZPFONTNAME_SIZE];
      zpFontNameTidyX(entry->font, tidied, entry->name, computed, 1, nullptr);
      known = computed;
    }
    entry->styleCache = zpFontComputeFamilyName(entry->name, known);
  }
  return entry->styleCache;
}

int zpFontListIsEmbedded(ZPFontListEntry* entries, int32_t n) {
  ZPFontListEntry* entry = zpFontListGetEntry(entries, n);
  // An entry with a file path stands for an installed font file, so it does not count as embedded.
  if (!entry || !entry->font || entry->filePath) return 0;
  if (entry->font->fontFilePath) return 0;  // the program came from an installed file
  return zpFontDictIsEmbedded(entry->font->dict) ? 1 : 0;
}

int zpFontListHasToUnicode(ZPFontListEntry* entries, int32_t n) {
  ZPFont* font = zpFontListGetFont(entries, n);
  return font && zpFontGetToUnicode(font) ? 1 : 0;
}

int32_t zpFontCountMappableChars(ZPFont* font) {
  int32_t n = 0;
  ichar* chars = zpFontGetMappableChars(font, &n);
  free(chars);
  return chars ? n : 0;
}

// Tries the cheapest source first: the stored count, the number held by a TrueType program, the
// characters that can be mapped, and last the FreeType face.
int32_t zpFontListGetGlyphCount(ZPFontListEntry* entries, int32_t n) {
  ZPFontListEntry* entry = zpFontListGetEntry(entries, n);
  if (!entry || !entry->font) return 0;
  if (entry->glyphCount) return static_cast<int32_t>(entry->glyphCount);
  ZPRawFont* raw = zpFontGetRawFont(entry->font, nullptr);
  dvkErrorClear();
  if (!raw) return 0;
  if ((raw->kind == ZPRAW_KIND_TRUETYPE || raw->kind == ZPRAW_KIND_CIDTYPE2) && raw->trueType.numGlyphs > 0)
    return raw->trueType.numGlyphs;
  // For other kinds this is a count of characters, which need not equal the number of glyphs in
  // the program.
  int32_t mappable = zpFontCountMappableChars(entry->font);
  dvkErrorClear();
  if (mappable > 0) {
    entry->glyphCount = static_cast<uint32_t>(mappable);
    return mappable;
  }
  FT_FaceRec_* face = zpFTGetFontFace(entry->font->dict ? entry->font->dict->doc : nullptr, entry->font);
  dvkErrorClear();
  if (face && face->num_glyphs > 0) entry->glyphCount = static_cast<uint32_t>(face->num_glyphs);
  // If every source failed this is 0, which is also the mark for "not yet counted", so the next
  // call tries again.
  return static_cast<int32_t>(entry->glyphCount);
}

const char* zpStrOrEmpty(const char* text) { return text ? text : ""; }
