// Font objects: accessors, names, kinds and type texts, style tests, blank glyphs, the glyph
// outline record and the definefont operator. Loading is in zpfont_load.cpp, freeing in
// zpfont_free.cpp.
#include "fonts/zpfont.h"
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include "document/zpdocapi.h"
#include "fonts/zpecnames.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontname.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

using namespace zpfont_detail;

// ---- Accessors ------------------------------------------------------------------------------------

uint8_t zpFontGetKind(const ZPFont* font) { return font ? font->kind : 0; }
uint8_t zpFontGetEncodingKindByte(const ZPFont* font) { return font ? font->encodingKind : 0; }
// The pointer leads into the font record itself, so a write through it changes the font. It also
// suits zpFontIsItalic, which reads on past the flags word to the angle stored after it.
uint32_t* zpFontGetFlags(ZPFont* font) { return font ? &font->descriptorFlags : nullptr; }

ZPMatrix* zpFontGetScale(ZPFont* font) {
  // Callers may write through it; a fresh zero each time keeps a caller's write from leaking.
  thread_local ZPMatrix zero;
  if (font) return &font->matrix;
  zero = ZPMatrix{};
  return &zero;
}

// Either output pointer may be NULL. Without a font the range reads as 0 to 0, which still names
// one code, so callers cannot tell a missing font from the result.
void zpFontGetCharRange(const ZPFont* font, int32_t* firstChar, int32_t* lastChar) {
  if (firstChar) *firstChar = font ? font->firstChar : 0;
  if (lastChar) *lastChar = font ? font->lastChar : 0;
}

// Only the pointer is stored. A raw font that was set before is not freed here, so whoever
// replaces it must still hold the old one.
void zpFontSetRawFont(ZPFont* font, ZPRawFont* rawFont) {
  if (font) font->rawFont = rawFont;
}
ZPRawFont* zpFontGetRawFont(const ZPFont* font) { return font ? font->rawFont : nullptr; }
int zpFontIsSpecial(const ZPFont* font) { return font && (font->kind & ZPFONT_KIND_CONTROL) ? 1 : 0; }
int zpFontGetSymbolFlag(const ZPFont* font) { return font ? font->symbolFlag : 0; }

// An empty family text means that nothing is cached yet and comes back as NULL. The result points
// into the font record, so the next zpFontSetCachedFamily overwrites the text it shows.
const char* zpFontGetCachedFamily(const ZPFont* font) {
  return font && font->familyName[0] ? font->familyName : nullptr;
}

// A NULL family empties the cache, after which zpFontGetCachedFamily gives NULL again. Longer
// names are cut to the size of the field.
void zpFontSetCachedFamily(ZPFont* font, const char* family) {
  if (!font) return;
  copyText(font->familyName, family ? family : "", sizeof font->familyName);
}

int zpFontHasUnicodeSource(const ZPFont* font) {
  if (!font) return 0;
  return (font->kind & ZPFONT_KIND_CONTROL) || font->toUnicode || font->ucs2CMap ? 1 : 0;
}

int zpFontNeedsToUnicode(const ZPFont* font) {
  return font && font->customGlyphNames && !font->toUnicode ? 1 : 0;
}

ZPCMap* zpFontGetToUnicode(const ZPFont* font) { return font ? font->toUnicode : nullptr; }

// The found flag separates a code whose table width is really 0 from a code the table does not
// cover, since both return 0.
float zpFontGetTableWidth(const ZPFont* font, int32_t code, int* found) {
  if (found) *found = 0;
  if (!font || !font->widths || font->widthCount == 0) return 0;
  // The table starts at firstChar: with firstChar 32, code 65 reads entry 33. The subtraction is
  // done in 64 bits so that extreme codes cannot overflow before the range test.
  int64_t i = static_cast<int64_t>(code) - font->firstChar;
  if (i < 0 || i >= font->widthCount) return 0;
  if (found) *found = 1;
  return font->widths[i].width;
}

bool zpFontProbeMatrix(ZPDict* dict, ZPMatrix* out) {
  ZPObj* value = dict ? zpDictProbe(dict, "FontMatrix") : nullptr;
  if (!value || value->kind == ZPOBJ_NULL) return false;
  // The matrix is read into a local first, so out keeps its old value when the entry turns out to
  // be malformed. zpFontGetMatrix relies on this for its fallback.
  ZPMatrix m;
  if (zpDictGetMatrix(dict, "FontMatrix", &m) != 0) {
    // A malformed matrix counts as an absent one, so the recorded error is dropped here and does
    // not surface later as the failure of an unrelated call.
    dvkErrorClear();
    return false;
  }
  *out = m;
  return true;
}

void zpFontGetMatrix(ZPFont* font, ZPDict* dict, ZPMatrix* out) {
  if (!font || !dict || !out) return;
  *out = font->matrix;
  // The font's own matrix is given without its translation. A valid FontMatrix in the dictionary
  // then replaces all of out, including e and f.
  out->e = 0;
  out->f = 0;
  zpFontProbeMatrix(dict, out);  // a malformed one is dropped: the font's own stays
}

// ---- Names ----------------------------------------------------------------------------------------

const char* zpFontDictProbeName(ZPDict* dict, const char* key) {
  ZPObj* value = dict && key ? zpDictProbe(dict, key) : nullptr;
  if (!value) return nullptr;
  if (value->kind == ZPOBJ_NAME) return zpNameGetStr(value->payload.name);
  if (value->kind != ZPOBJ_STRING || !value->payload.str) return nullptr;
  const ZPString* s = value->payload.str;
  // Bytes are read as unsigned because the marks compared below lie above 0x7F, and a signed char
  // would never equal them.
  const auto* b = reinterpret_cast<const unsigned char*>(s->bytes);
  size_t n = s->bytes ? s->length : 0;
  std::string text;
  bool big = n >= 2 && b[0] == 0xFE && b[1] == 0xFF, little = n >= 2 && b[0] == 0xFF && b[1] == 0xFE;
  // A byte order mark selects UTF-16. The bytes FE FF 00 41 give the one unit 0x41, "A"; FF FE 41
  // 00 gives the same with the bytes swapped. An odd last byte is ignored.
  if (big || little) {
    std::u16string units;
    for (size_t i = 2; i + 1 < n && units.size() < ZPFONT_NAME_WORK; i += 2) {
      char16_t u = big ? char16_t(b[i] << 8 | b[i + 1]) : char16_t(b[i + 1] << 8 | b[i]);
      // Some producers put a zero unit before each letter; a name cannot hold one.
      if (u) units.push_back(u);
    }
    char utf8[ZPFONT_NAME_WORK * 3];
    istrtoUTF8(utf8, sizeof utf8, units.c_str());
    text = utf8;
  } else {
    // Without a UTF-16 mark the bytes are taken as they are, after skipping the three bytes of a
    // UTF-8 mark. They may be in an East Asian code page, which zpFontNameFromCJK tries to decode
    // later.
    size_t start = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
    for (size_t i = start; i < n && text.size() < ZPFONT_NAME_WORK; i++)
      if (b[i]) text.push_back(char(b[i]));
  }
  if (text.empty()) return nullptr;
  // The local text ends with this function, so the name is interned and the returned pointer
  // refers to the interned copy, which the caller must not free.
  ZPName* name = zpNameIntern(text.c_str());
  return name ? zpNameGetStr(name) : nullptr;
}

// BaseFont is preferred and Name is the fallback. The buffer is emptied before anything can fail,
// so callers that ignore the result still find a terminated text in it.
size_t zpFontDictGetName(ZPDict* dict, char* buffer, size_t size) {
  if (buffer && size) buffer[0] = 0;
  if (!dict || !buffer || !size) return 0;
  const char* name = zpFontDictProbeName(dict, "BaseFont");
  if (!name) name = probeName(dict, "Name");
  if (!name) return 0;
  char work[ZPFONT_NAME_WORK];
  // The name is cut to the work size before decoding. The decoded buffer is three times as large
  // because UTF-8 can need three bytes for one 16-bit unit.
  copyText(work, name, sizeof work);
  char decoded[ZPFONT_NAME_WORK * 3];
  if (zpFontNameFromCJK(decoded, work, sizeof decoded) == 1) return copyText(buffer, decoded, size);
  return copyText(buffer, work, size);
}

size_t zpFontGetName(const ZPFont* font, char* buffer, size_t size) {
  if (buffer && size) buffer[0] = 0;
  return font ? zpFontDictGetName(font->dict, buffer, size) : 0;
}

// A name object gives its own text. A string is copied into the document's pool, so it needs doc
// and must not be freed by the caller; at most 255 bytes are kept.
const char* zpFontProgramGetFontName(ZPDoc* doc, ZPDict* programDict) {
  ZPObj* value = zpDictProbe(programDict, "FontName");
  if (!value) return nullptr;
  if (value->kind == ZPOBJ_NAME) return zpNameGetStr(value->payload.name);
  if (value->kind != ZPOBJ_STRING || !doc) return nullptr;
  size_t length = 0;
  const char* bytes = zpObjGetString(value, &length);
  char* text = static_cast<char*>(dvkChainAlloc(zpDocFile(doc)->pool, 256));
  if (!bytes || !text) return nullptr;
  size_t n = length < 255 ? length : 255;
  memcpy(text, bytes, n);
  text[n] = 0;
  return text;
}

// The result follows strcmp: 0 means the same name, 1 a different or missing one. zpFontNamesMatch
// answers the other way round, with 1 for a match, so the two cannot be swapped.
int zpFontCompareNames(const ZPFont* a, const ZPFont* b) {
  char nameA[ZPFONT_NAME_WORK * 3];
  char nameB[ZPFONT_NAME_WORK * 3];
  if (!a || !b || zpFontGetName(a, nameA, sizeof nameA) == 0 || zpFontGetName(b, nameB, sizeof nameB) == 0) {
    dvkTrace(__FILE__, __LINE__, "BaseFont missing from font\n");
    return 1;
  }
  return strcmp(dvkFontNameSkipSubset(nameA), dvkFontNameSkipSubset(nameB)) == 0 ? 0 : 1;
}

// This compares the tidied names in lower case, so it accepts spellings that zpFontCompareNames,
// which keeps letter case, reports as different.
int zpFontNamesMatch(ZPFont* a, ZPFont* b) {
  if (!a || !b) return 0;
  char nameA[ZPFONTNAME_SIZE];
  char nameB[ZPFONTNAME_SIZE];
  zpFontGetTidyName(a, nameA);
  zpFontGetTidyName(b, nameB);
  dvkStrToLower(nameA);
  dvkStrToLower(nameB);
  return strcmp(nameA, nameB) == 0 ? 1 : 0;
}

namespace {

// 1 when name decodes in the code page to a font name the encoding-names table holds; the
// decoded name (with its spaces) goes to out in UTF-8.
int decodeCJK(char* out, const char* name, size_t size, const char* encoding) {
  // A converter that cannot be set up counts as no match, which lets zpFontNameFromCJK go on to
  // the next code page.
  if (istrSetConverter(encoding) != 0) return 0;
  // The converter's result lives in the thread's conversion buffer: copied before anything else.
  const ichar* converted = istrFromEncoding(name, static_cast<int64_t>(strlen(name)));
  std::u16string text = converted ? std::u16string(converted) : std::u16string();
  istrCloseConverter();
  if (text.empty()) return 0;
  char* full = istrtoUTF8Alloc(text.c_str());
  // The table is searched with the spaces taken out, while the text with its spaces is kept aside
  // as the result.
  std::u16string compactText;
  for (char16_t c : text)
    if (!icharIsSpace(c)) compactText += c;
  char* compact = istrtoUTF8Alloc(compactText.c_str());
  int found = 0;
  if (full && compact) {
    // The table ends at a pair whose first text is NULL. Either half of a pair may match; the
    // second half may be missing.
    for (ZPECNamePair* pair = zpGetEncodingNames(); pair && pair->first; pair++) {
      if (strcmp(pair->first, compact) == 0 || (pair->second && strcmp(pair->second, compact) == 0)) {
        found = 1;
        break;
      }
    }
  }
  // The output is written only on a match, so a failed attempt with one code page leaves it
  // untouched for the next.
  if (found) copyText(out, full, size);
  free(full);
  free(compact);
  return found;
}

}  // namespace

// Plain ASCII names need no decoding and return 0 at once. A result of 0 also means that out was
// not written, so the caller must go on with the name it had.
int zpFontNameFromCJK(char* out, const char* name, size_t size) {
  if (!out || !name || !size || dvkIsAscii(name)) return 0;
  // Without an encoding-names table no decoded name can be known as an installed font's.
  if (!zpGetEncodingNames()) return 0;
  // Many byte sequences are valid in both code pages, so the table look-up decides, and GB2312
  // wins when both decodings would be found.
  if (decodeCJK(out, name, size, "gb2312")) return 1;
  if (decodeCJK(out, name, size, "Shift-JIS")) return 1;
  return 0;
}

// ---- Kinds and type texts ---------------------------------------------------------------------

namespace {

// The descendant CIDFont of a Type 0 dictionary, or NULL.
ZPDict* descendantOf(ZPDict* dict) {
  // The specification puts the descendant in a one-element array, so only the first element is
  // read. An empty array or an element that is not a dictionary gives NULL.
  ZPObj* value = zpDictProbe(dict, "DescendantFonts");
  if (!value) return nullptr;
  if (value->kind == ZPOBJ_ARRAY) {
    ZPArray* array = value->payload.array;
    if (!array || zpArrayGetCount(array) < 1) return nullptr;
    ZPObj* first = zpArrayGet(array, 0);
    return first && first->kind == ZPOBJ_DICT ? first->payload.dict : nullptr;
  }
  // Some producers write the descendant dictionary directly.
  return value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

// Each text gets a block of the same fixed size, and longer texts are cut to it. The caller owns
// the block; NULL means that memory ran out.
char* newText(const char* text) {
  char* out = static_cast<char*>(dvkCalloc(ZPFONT_TYPE_STR_SIZE, "zpFontGetTypeStr"));
  if (out) copyText(out, text, ZPFONT_TYPE_STR_SIZE);
  return out;
}

}  // namespace

int zpFontDictGetFileType(ZPDict* dict) {
  if (!dict) return ZPFONT_FILE_NONE;
  const char* subtype = probeName(dict, "Subtype");
  ZPDict* descriptor = zpDictProbeDict(dict, "FontDescriptor");
  bool hasProgram = false;
  ZPStream* file3 = descriptor ? probeStream(descriptor, "FontFile3") : nullptr;
  if (file3) {
    const char* sub3 = probeName(file3->dict, "Subtype");
    // The program's subtype is more exact than the dictionary's: Type1 with a Type1C program
    // becomes Type1C. A dictionary that says TrueType keeps its own subtype.
    if (sub3 && !(subtype && strcmp(subtype, "TrueType") == 0)) subtype = sub3;
  } else if (descriptor) {
    // The older program keys are looked at only when there is no FontFile3. The result matters
    // only for subtypes that none of the earlier tests below recognise.
    hasProgram = probeStream(descriptor, "FontFile2") || probeStream(descriptor, "FontFile");
  }
  // This test comes before those on Subtype, so a Type 3 font is recognised by its CharProcs and a
  // missing BaseFont, whatever its Subtype says.
  if (!zpDictProbe(dict, "BaseFont")) return zpDictProbe(dict, "CharProcs") ? ZPFONT_FILE_TYPE3 : ZPFONT_FILE_NONE;
  if (!subtype) return ZPFONT_FILE_NONE;
  if (strcmp(subtype, "Type0") == 0) {
    const char* sub = probeName(descendantOf(dict), "Subtype");
    if (sub && strcmp(sub, "CIDFontType0") == 0) return ZPFONT_FILE_CIDTYPE0;
    if (sub && strcmp(sub, "CIDFontType2") == 0) return ZPFONT_FILE_CIDTYPE2;
    return ZPFONT_FILE_NONE;
  }
  if (strcmp(subtype, "CIDFontType2") == 0) return ZPFONT_FILE_CIDTYPE2;
  if (strcmp(subtype, "Type1") == 0 || strcmp(subtype, "MMType1") == 0) return ZPFONT_FILE_TYPE1;
  // The order matters: a Type1 dictionary has already returned above, so an embedded program turns
  // only the remaining subtypes into TrueType.
  if (strcmp(subtype, "TrueType") == 0 || hasProgram) return ZPFONT_FILE_TRUETYPE;
  if (strcmp(subtype, "Type1C") == 0) return ZPFONT_FILE_TYPE1C;
  return ZPFONT_FILE_NONE;
}

int zpFontGetFileType(const ZPFont* font) {
  if (!font) return ZPFONT_FILE_NONE;
  // The raw font's own kind arrives with the raw-program reader; until then the dictionary says.
  return zpFontDictGetFileType(font->dict);
}

// Without a raw font there is no text at all (NULL), while a font of unknown kind gives a single
// space. Other results are new texts that the caller frees.
char* zpFontGetTypeStr(const ZPFont* font) {
  if (!font || !font->rawFont) return nullptr;
  switch (zpFontGetFileType(font)) {
    case ZPFONT_FILE_TYPE1: return newText("Type1");
    case ZPFONT_FILE_TYPE1C: return newText(zpGStrTr("Type1 (Compact)"));
    case ZPFONT_FILE_TYPE3: return newText("Type3");
    case ZPFONT_FILE_TRUETYPE: return newText("Truetype");
    case ZPFONT_FILE_CIDTYPE0: return newText("Type1\t(CID)");
    case ZPFONT_FILE_CIDTYPE2: return newText(zpGStrTr("Truetype (CID)"));
    default: return newText(" ");
  }
}

char* zpFontGetSourceStr(const ZPFont* font) {
  if (!font) return nullptr;
  // Only an integer OffDisc entry marks a system font; an entry of another type is treated like a
  // missing one.
  ZPObj* offDisc = zpDictProbe(font->dict, "OffDisc");
  return newText(zpGStrTr(offDisc && offDisc->kind == ZPOBJ_INT ? "System Font" : "Embedded Font"));
}

namespace {

// The descriptor that holds the program: the dictionary's own, or its descendant's for Type 0.
ZPDict* programDescriptor(ZPDict* fontDict) {
  const char* subtype = probeName(fontDict, "Subtype");
  ZPDict* dict = subtype && strcmp(subtype, "Type0") == 0 ? descendantOf(fontDict) : fontDict;
  return dict ? zpDictProbeDict(dict, "FontDescriptor") : nullptr;
}

}  // namespace

// The result is a constant text that must not be freed, unlike that of zpFontGetTypeStr. It is
// worked out from the dictionary alone, so no raw font is needed.
const char* zpFontDictGetTypeText(ZPDict* fontDict) {
  const char* subtype = probeName(fontDict, "Subtype");
  if (!subtype) return "unknown";
  ZPDict* dict = fontDict;
  bool cid = false;
  if (strcmp(subtype, "Type0") == 0) {
    // For Type 0 everything below looks at the descendant, because the subtype and the descriptor
    // with the program belong to the CIDFont.
    dict = descendantOf(fontDict);
    subtype = probeName(dict, "Subtype");
    if (!subtype) return "unknown";
    cid = true;
  }
  if (strcmp(subtype, "Type3") == 0) return "Type 3";
  ZPDict* descriptor = zpDictProbeDict(dict, "FontDescriptor");
  ZPStream* file3 = descriptor ? probeStream(descriptor, "FontFile3") : nullptr;
  const char* sub3 = file3 ? probeName(file3->dict, "Subtype") : nullptr;
  bool openType = sub3 && strcmp(sub3, "OpenType") == 0;
  if (strcmp(subtype, "CIDFontType0") == 0) {
    if (openType) return "CID Type 0C (OT)";
    return file3 ? "CID Type 0C" : "CID Type 0";
  }
  if (strcmp(subtype, "CIDFontType2") == 0) return openType ? "CID TrueType (OT)" : "CID TrueType";
  // A descendant must be one of the two CIDFont types handled above. Without this test a Type 0
  // font with a Type1 descendant would be shown as a simple font.
  if (cid) return "unknown";
  if (strcmp(subtype, "Type1") == 0 || strcmp(subtype, "MMType1") == 0) {
    if (openType) return "Type 1C (OT)";
    // A Type1 dictionary with a TrueType program is shown as what it holds.
    if (!file3 && descriptor && probeStream(descriptor, "FontFile2")) return "TrueType";
    return file3 ? "Type 1C" : "Type 1";
  }
  if (strcmp(subtype, "TrueType") == 0) return openType ? "TrueType (OT)" : "TrueType";
  return "unknown";
}

int zpFontDictIsEmbedded(ZPDict* fontDict) {
  const char* subtype = probeName(fontDict, "Subtype");
  // A Type 3 font's glyphs are in the document itself.
  if (subtype && strcmp(subtype, "Type3") == 0) return 1;
  ZPDict* descriptor = programDescriptor(fontDict);
  if (!descriptor) return 0;
  return probeStream(descriptor, "FontFile") || probeStream(descriptor, "FontFile2") ||
                 probeStream(descriptor, "FontFile3")
             ? 1
             : 0;
}

int zpFontDictHasToUnicode(ZPDict* fontDict) { return probeStream(fontDict, "ToUnicode") ? 1 : 0; }

// ---- Style tests ----------------------------------------------------------------------------------

namespace {

// 1 when a word of list (16-bit texts, NULL-terminated) occurs in lower, case-insensitively,
// at a byte offset of at least from.
int listWordIn(ichar* const* list, const char* lower, size_t from) {
  for (; list && *list; list++) {
    char* word = istrtoUTF8Alloc(*list);
    if (!word) continue;
    dvkStrToLower(word);
    // An offset beyond the end is pulled back to the terminator, so the search starts on an empty
    // text and never outside the buffer. Empty words are skipped because strstr finds them
    // everywhere.
    const char* hit = *word ? strstr(lower + (from <= strlen(lower) ? from : strlen(lower)), word) : nullptr;
    free(word);
    if (hit) return 1;
  }
  return 0;
}

}  // namespace

int zpFontNameIsBold(ZPFont* font, const char* name) {
  // boldState is 0 while unknown, 1 for not bold and 2 for bold. Once it is set, the name argument
  // is ignored, so the first name tested decides for this font.
  if (font && font->boldState) return font->boldState == 2;
  if (!name) return 0;
  ichar** list2 = nullptr;
  zpGetFontFamilyNames(nullptr, &list2, nullptr);
  char lower[ZPFONTNAME_SIZE];
  copyText(lower, name, sizeof lower);
  dvkStrToLower(lower);
  // List words must start after the first byte: with "bold" in the list, "arial-bold" is bold but
  // "boldoni" is not. Without a list, "bold" counts anywhere.
  int bold = list2 ? listWordIn(list2, lower, 1) : (strstr(lower, "bold") != nullptr);
  if (font) font->boldState = bold ? 2 : 1;
  return bold;
}

int zpFontIsBold(ZPFont* font, const uint32_t* flags, const char* name) {
  // 0x40000 is the ForceBold bit of the PDF descriptor flags; it settles the answer before any
  // name is looked at. Neither this result nor the tests below the next line are stored in
  // boldState.
  if (flags && (*flags & 0x40000)) return 1;
  if (zpFontNameIsBold(font, name)) return 1;
  if (!name) return 0;
  char lower[ZPFONTNAME_SIZE];
  copyText(lower, name, sizeof lower);
  dvkStrToLower(lower);
  if (strstr(lower, "demi") || strstr(lower, "black")) return 1;
  // The search uses the name as given because the lowered copy has no capitals left.
  if (strstr(name, "MM")) {
    // A multiple-master instance names its weight: the first number of the name.
    const char* digit = name;
    while (*digit && !isdigit(static_cast<unsigned char>(*digit))) digit++;
    // With "FontMM_600_300_" strtol reads 600 and stops at the underscore, so the font is bold;
    // "FontMM_400_300_" gives 400 and is not.
    if (*digit && strtol(digit, nullptr, 10) > 475) return 1;
  }
  return 0;
}

// italicState is 1 for upright and 3 for italic, and a stored state ends the call early. The flags
// pointer must lead into a record that has the angle after it; the address of a lone integer would
// be read past its end.
int zpFontIsItalic(ZPFont* font, const uint32_t* flags, const char* name) {
  if (font && font->italicState) return font->italicState == 3;
  int italic = 0;
  if (flags) {
    // The italic angle follows the flags word (the record's layout).
    int16_t angle;
    memcpy(&angle, flags + 1, sizeof angle);
    if (angle != 0) italic = 1;
  }
  // The name is consulted only when the angle gave no slant. The list's words count anywhere in
  // it, even at the start, unlike the bold words.
  if (!italic && name) {
    ZPStyleWord* list3 = nullptr;
    zpGetFontFamilyNames(nullptr, nullptr, &list3);
    char lower[ZPFONTNAME_SIZE];
    copyText(lower, name, sizeof lower);
    dvkStrToLower(lower);
    if (list3) {
      for (ZPStyleWord* w = list3; w->text && !italic; w++) {
        char* word = istrtoUTF8Alloc(w->text);
        if (!word) continue;
        dvkStrToLower(word);
        if (*word && strstr(lower, word)) italic = 1;
        free(word);
      }
    } else {
      italic = strstr(lower, "italic") || strstr(lower, "oblique");
    }
  }
  // The answer is stored even when both flags and name were NULL, in which case the font is
  // upright from then on.
  if (font) font->italicState = italic ? 3 : 1;
  return italic;
}

int zpFontNameIsSymbolic(const char* name, int symbolFlag) {
  if (symbolFlag) return 1;
  if (!name) return 0;
  return dvkStristr(const_cast<char*>(name), "wingdings") || dvkStristr(const_cast<char*>(name), "webdings") ||
                 dvkStristr(const_cast<char*>(name), "symbol") || dvkStristr(const_cast<char*>(name), "dingbats")
             ? 1
             : 0;
}

int zpFontIsRawCoded(const ZPFont* /*font*/) { return 0; }

int zpFontIsSymbolic(ZPFont* font) {
  if (!font) return 0;
  char name[ZPFONT_NAME_WORK * 3];
  // The result can be ignored because zpFontGetName empties the buffer first; a font without a
  // name is then tested with an empty text.
  zpFontGetName(font, name, sizeof name);
  char tidied[ZPFONTNAME_SIZE];
  // Tidying fills the family cache as a side effect that later look-ups rely on.
  zpFontNameTidy(font, tidied, name, nullptr, 0);
  return zpFontNameIsSymbolic(name, font->symbolFlag);
}

int zpFontIsSymbolFont(ZPFont* font, const char* name) {
  // Only a flag of exactly 1 counts here. The name test below gets 0 in place of the flag, so that
  // other nonzero values do not make the font a symbol font.
  if (font && font->symbolFlag == 1) return 1;
  if (!zpFontNameIsSymbolic(name, 0)) return 0;
  // A CID TrueType program's own cmap decides; that reader arrives with the raw programs.
  return 1;
}

// ---- Blank glyphs ---------------------------------------------------------------------------------

void zpFontSetBlankGlyph(ZPFont* font, int32_t code, int blank) {
  if (!font || code < 0 || icharIsRTL(code)) return;
  // Low codes have a slot each and can change between blank and inked. Higher codes go into a
  // short list that holds only blank ones, so reporting one as inked changes nothing.
  if (code < ZPFONT_CODES) {
    font->blankState[code] = blank ? ZPFONT_GLYPH_BLANK : ZPFONT_GLYPH_INKED;
    return;
  }
  if (!blank || code > 0xFFFF) return;
  for (int32_t i = 0; i < font->bigBlankCount; i++)
    if (font->bigBlankCodes[i] == code) return;
  // When the list is full the code is dropped with a trace, and zpFontGetBlankGlyphState then
  // reports it as inked.
  if (font->bigBlankCount >= ZPFONT_BIG_BLANKS) {
    dvkTrace(__FILE__, __LINE__, "Too many big weird spaces for oveflow!\n");
    return;
  }
  // The cast keeps the whole value because codes above 0xFFFF were turned away earlier.
  font->bigBlankCodes[font->bigBlankCount++] = static_cast<uint16_t>(code);
}

int zpFontGetBlankGlyphState(const ZPFont* font, int32_t code) {
  // The marker is tested before the font, so it is blank even when font is NULL.
  if (code == ZPFONT_BLANK_MARKER) return ZPFONT_GLYPH_BLANK;
  if (!font || code < 0) return ZPFONT_GLYPH_INKED;
  // Only these codes can be in the unknown state; a higher code that is not in the list reads as
  // inked.
  if (code < ZPFONT_CODES) return font->blankState[code];
  for (int32_t i = 0; i < font->bigBlankCount; i++)
    if (font->bigBlankCodes[i] == code) return ZPFONT_GLYPH_BLANK;
  return ZPFONT_GLYPH_INKED;
}

int zpFontIsBlankGlyph(const ZPFont* font, int32_t code) {
  // Only the unknown state is turned into 0, so a glyph nobody has examined is not taken for a
  // blank. Other states come back as their own constants.
  int state = zpFontGetBlankGlyphState(font, code);
  return state == ZPFONT_GLYPH_UNKNOWN ? 0 : state;
}

// ---- Glyph outlines -------------------------------------------------------------------------------

ZPFontPath* zpFontPathCreate(ZPDoc* doc, DVKChain* pool) {
  ZPFontPath* record = static_cast<ZPFontPath*>(dvkCalloc(sizeof(ZPFontPath), " ZPFontPath"));
  if (!record) {
    DVKERR(DVK_ERR_NO_MEMORY, "Out of memory");
    return nullptr;
  }
  // The document and the pool are borrowed: the record keeps the pointers and zpFontPathFree
  // leaves both alone.
  record->doc = doc;
  record->pool = pool;
  return record;
}

// Only the record itself is freed. Its path, composite and stem arrays must be released by whoever
// owns them, and NULL is accepted.
void zpFontPathFree(ZPFontPath* record) { free(record); }

// Without a record the caller gets two zero floats that belong to the thread. They are reset on
// each such call, so a value written there does not last.
float* zpFontPathGetSideBearing(ZPFontPath* record) {
  thread_local float zero[2];
  if (record) return &record->sideBearingX;
  zero[0] = zero[1] = 0;
  return zero;
}

void zpFontPathSetPath(ZPFontPath* record, ZPVisual* path) {
  if (record) record->path = path;
}
ZPVisual* zpFontPathGetPath(const ZPFontPath* record) { return record ? record->path : nullptr; }
// This drops the reference only; the object it pointed to is not freed.
void zpFontPathClearComposite(ZPFontPath* record) {
  if (record) record->composite = nullptr;
}
void* zpFontPathGetComposite(const ZPFontPath* record) { return record ? record->composite : nullptr; }

// Without a record out is left as it was, so the caller should set it beforehand. The alignment
// and stem getters below write zeros in that case.
void zpFontPathGetOrigin(float* out, const ZPFontPath* record) {
  if (!out || !record) return;
  out[0] = record->originX;
  out[1] = record->originY;
}

void zpFontPathSetOrigin(ZPFontPath* record, const float* pair) {
  if (!record || !pair) return;
  record->originX = pair[0];
  record->originY = pair[1];
}

// Each output may be NULL when it is not wanted. The arrays are handed out as pointers, not
// copies, so they must not be freed or used after their storage is gone.
void zpFontPathGetAlignment(const ZPFontPath* record, int32_t** top, int32_t** bottom, uint32_t* blueScale) {
  if (top) *top = record ? record->top : nullptr;
  if (bottom) *bottom = record ? record->bottom : nullptr;
  if (blueScale) *blueScale = record ? record->blueScale : 0;
}

void zpFontPathGetVStems(const ZPFontPath* record, ZPPoint** stems, int32_t* count, float* stemWidth) {
  if (stems) *stems = record ? record->vStems : nullptr;
  if (count) *count = record ? record->vStemCount : 0;
  if (stemWidth) *stemWidth = record ? record->stemWidth : 0;
}

void zpFontPathGetHStems(const ZPFontPath* record, ZPPoint** stems, int32_t* count, float* value) {
  if (stems) *stems = record ? record->hStems : nullptr;
  if (count) *count = record ? record->hStemCount : 0;
  if (value) *value = record ? record->stemValue : 0;
}

// ---- definefont -----------------------------------------------------------------------------------

int zpDefineFontOp(ZPParseContext* context, ZPObj* /*op*/) {
  if (!context) return DVK_ERR_INVALID_ARG;
  ZPObj* top = zpParseContextPop(context);
  if (!top) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  // Both operands are copied out of their slots at once, so later stack calls cannot change what
  // the checks and the dictionary entry work with.
  ZPObj value = *top;
  ZPObj* keySlot = zpParseContextPop(context);
  if (!keySlot) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  ZPObj key = *keySlot;
  // Both operands are already off the stack when the types are checked, so a type error does not
  // put them back.
  if (key.kind != ZPOBJ_NAME) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("name expected for 'definefont'"));
    return DVK_ERR_TYPE_CHECK;
  }
  if (value.kind != ZPOBJ_DICT || !value.payload.dict) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("dict expected for 'definefont'"));
    return DVK_ERR_TYPE_CHECK;
  }
  // The font is entered in the bottom dictionary of the stack, not the current one. With no
  // dictionary open the step is skipped and the operator still succeeds.
  if (context->dictTop >= 0 && context->dictStack[0]) {
    int status = zpDictPut(context->dictStack[0], key.payload.name, &value);
    if (status != 0) return status;
  }
  // These fields are set only after the entry was stored, so a failed zpDictPut leaves the
  // previous font definition in the context.
  context->fontDef = key.payload.name;
  context->fontDefData = value.payload.dict;
  // As in PostScript, definefont takes the key and the font and leaves the font, so one value goes
  // back for the two removed.
  return zpParseContextPush(context, &value);
}
