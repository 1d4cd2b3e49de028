/*
 * Brings the fonts of a document into line with PDF/A, at two moments. While pages are converted,
 * zpPdfaFontRewriteChar takes one text visual at a time and either repairs its embedded font in
 * place or moves the text to an installed font, re-coding its characters. At the save,
 * zpDocConvertFontsForPdfa walks the pages, gathers one request per font and adds the missing
 * entries in name order. Both write into the font's own dictionaries, where private marker entries
 * keep a repair from being repeated. The list of installed OpenType files is built on demand and
 * kept with the document until it is dropped.
 */
#include "fonts/zppdfafonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "content/zppagestream.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpcffcid.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpdocsubset.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontfile.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zptextunicode.h"
#include "fonts/zpunicode.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zpttsubset.h"
#include "fonts/zptypedcode.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/utils.h"
#include "fonts/zpdocfonts.h"

namespace {

// ---- Private marker entries ------------------------------------------------------------------

// Entries the writer leaves out of the file: their presence is all they say.
bool hasMarker(ZPDict* dict, const char* key) {
  // A key counts as a marker only when its value has the operator kind, so an ordinary entry of
  // the same name is not mistaken for one.
  ZPName* name = dict ? zpNameFind(key) : nullptr;
  ZPDictEntry* entry = name ? zpDictFind(dict, name) : nullptr;
  return entry && entry->value.kind == ZPOBJ_OPERATOR;
}

// The stored object carries nothing but its kind, which is exactly what hasMarker tests. Returns 0
// or the error of the dictionary write.
int putMarker(ZPDict* dict, const char* key) {
  ZPObj marker{};
  marker.kind = ZPOBJ_OPERATOR;
  return zpDictPut(dict, zpNameIntern(key), &marker);
}

// ---- Dictionaries of a font ------------------------------------------------------------------

// The descriptor of a simple font, or of a Type 0 font's descendant.
ZPDict* fontDescriptor(ZPFont* font) {
  // The font's own dictionary is asked first; only when it has no descriptor is the descendant
  // tried, which is where a Type 0 font keeps it. NULL when neither has one.
  if (!font || !font->dict) return nullptr;
  if (ZPDict* descriptor = zpDictProbeDict(font->dict, "FontDescriptor")) return descriptor;
  ZPDict* descendant = zpFontDictGetDescendant(font->dict);
  return descendant ? zpDictProbeDict(descendant, "FontDescriptor") : nullptr;
}

// The loaded program decides the kind; if it cannot be loaded, the kind is taken from what the
// font dictionary declares. The load error is cleared because the fallback answers for it.
int programKind(ZPFont* font) {
  ZPRawFont* raw = font ? zpFontGetRawFont(font, zpGetFontFolder()) : nullptr;
  dvkErrorClear();
  return raw ? raw->kind : zpFontDictGetFileType(font ? font->dict : nullptr);
}

// A font whose name cannot be read counts as an ordinary font.
bool isEditControl(ZPFont* font) {
  char name[ZPFONT_NAME_WORK] = {0};
  return zpFontGetName(font, name, sizeof name) > 0 && strcmp(name, "EditControl") == 0;
}

// "/name" for each key of the program's CharStrings, in dictionary order; NULL without a program
// or CharStrings (nothing to write then).
ZPString* charSetString(ZPDoc* doc, ZPFont* font, bool withNotdef) {
  ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
  if (!raw || !raw->charStrings) {
    // NULL has two meanings for the callers, told apart by the error code: cleared here it means
    // there is nothing to write, set below it means memory ran out.
    dvkErrorClear();
    return nullptr;
  }
  // With the keys .notdef, A and B the text is "/.notdef/A/B", or "/A/B" when withNotdef is false.
  std::string text;
  for (ZPDictEntry* e = zpDictFirstEntry(raw->charStrings); e; e = zpDictNextEntry(e)) {
    if (!e->key || (!withNotdef && strcmp(e->key, ".notdef") == 0)) continue;
    text += '/';
    text += e->key;
  }
  ZPString* string = zpStringCreate(doc->file.pool, text.data(), text.size());
  if (!string) dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return string;
}

// When there is no string to write this returns the current error code, which is 0 if the program
// simply has no CharStrings, so the caller carries on.
int writeCharSet(ZPDoc* doc, ZPFont* font, ZPDict* descriptor, bool withNotdef) {
  ZPString* string = charSetString(doc, font, withNotdef);
  if (!string) return dvkErrorGetCode();
  return zpDictPutString(descriptor, "CharSet", string);
}

// ---- The PDF/A font list ---------------------------------------------------------------------

bool isOpenTypeFile(const char* path) {
  // Only the last extension counts: "a.OTF" is accepted, "a.otf.bak" is not.
  const char* dot = path ? strrchr(path, '.') : nullptr;
  return dot && dvkStrnicmp(dot, ".otf", 4) == 0;
}

// The list of the installed OpenType files (the enumerator in effect, else fontconfig's).
ZPFontListEntry* buildPdfaList(int32_t* count) {
  *count = 0;
  // The enumerator fills this buffer with paths laid end to end, each closed by a NUL byte.
  DVKBuffer paths{};
  int32_t n = 0;
  ZPFontListFilter enumerate = zpGetFontListFilter();
  int rc = enumerate ? enumerate(&paths, &n, ZPFONTENUM_PATHS) : zpFontEnumInstalled(&paths, &n, ZPFONTENUM_PATHS);
  // The guard is made after the enumeration, because only then does data hold its final address.
  // It frees the buffer on every way out, failures included.
  std::unique_ptr<char, decltype(&free)> guard(paths.data, &free);
  if (rc || n <= 0 || !paths.data) return nullptr;
  // These pointers lead into the paths buffer, so they are good only while the guard above is
  // alive.
  std::vector<const char*> files;
  for (int64_t at = 0; at < paths.length && static_cast<int32_t>(files.size()) < n;) {
    const char* path = paths.data + at;
    // The length is bounded by what is left of the buffer, so a last path without its NUL byte
    // cannot carry the scan past the end.
    size_t length = strnlen(path, static_cast<size_t>(paths.length - at));
    if (isOpenTypeFile(path)) files.push_back(path);
    // Steps over the path and its NUL: with "/a.otf" at 0 the next path starts at 7.
    at += static_cast<int64_t>(length) + 1;
  }
  if (files.empty()) return nullptr;
  ZPFontListEntry* list = zpFontListCreate(static_cast<int32_t>(files.size()));
  if (!list) return nullptr;
  // Also the index of the next slot to fill. It moves on only when a file's names were read and
  // stored, so a file that fails leaves no gap: the next one takes its slot.
  int32_t kept = 0;
  for (const char* path : files) {
    char *name = nullptr, *family = nullptr, *style = nullptr;
    int symbolic = 0;
    if (zpFontFileGetNames(path, &name, &family, &style, 0, &symbolic) == 0 && name &&
        zpFontListSetEntry(list, kept, name, path, family, style, 0, static_cast<uint32_t>(symbolic)) == 0)
      kept++;
    free(name);
    free(family);
    free(style);
  }
  // A font file that could not be read is merely absent from the list and must not surface as an
  // error of the caller.
  dvkErrorClear();
  if (kept == 0) {
    zpFontListFree(list, static_cast<int32_t>(files.size()));
    return nullptr;
  }
  // The list was sized for every candidate. With 5 files of which 3 were read, entries 3 and 4 are
  // released and the count becomes 3.
  zpFontListFreeEntries(list + kept, static_cast<int32_t>(files.size()) - kept);
  *count = kept;
  return list;
}

// The OpenType twin of a built-in Type 1 program: the file's name with ".otf" in place of its
// extension, among the installed OpenType files. NULL when there is none.
ZPFont* openTypeTwin(ZPDoc* doc, ZPFont* font) {
  // The search goes by file name alone, whatever the directory: a program at "/x/abc.pfb" looks
  // for a path ending in "/abc.otf", ignoring case.
  const char* path = font->fontFilePath;
  if (!path) return nullptr;
  const char* base = strrchr(path, '/');
  std::string wanted = base ? base + 1 : path;
  size_t dot = wanted.rfind('.');
  if (dot != std::string::npos) wanted.resize(dot);
  // The leading slash ties the match to a whole file name; without it "abc.otf" would also match
  // "xabc.otf".
  wanted = "/" + wanted + ".otf";
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetPdfaFontList(doc, &count);
  for (int32_t i = 0; i < count; i++) {
    const char* file = list[i].filePath;
    size_t length = file ? strlen(file) : 0;
    // The length test comes first, since a path shorter than the wanted ending would put the
    // compared pointer before its start.
    if (length < wanted.size() || dvkStricmp(file + length - wanted.size(), wanted.c_str()) != 0) continue;
    // Loaded through a copy of the entry: the kept list never holds a font of the document.
    ZPFontListEntry entry{};
    // The name is copied, cut to the field's size if need be, while the path is only borrowed from
    // the kept list.
    snprintf(entry.name, sizeof entry.name, "%s", list[i].name);
    entry.filePath = list[i].filePath;
    ZPFontLoadRequest request{};
    request.doc = doc;
    request.list = &entry;
    // The request's list is the single local entry, so the index is 0 and not i.
    request.index = 0;
    return zpLoadFontFileFont(&request);
  }
  return nullptr;
}

// ---- The per-visual step ---------------------------------------------------------------------

// The installed font of the file that draws the font: of a collection, the face of the family the
// font is drawn with (a CJK program is one face of several), else the file's first.
ZPFont* installedOfSameFile(ZPDoc* doc, ZPFont* font) {
  // Without a file path there is nothing to look up, and the caller goes on to the default font.
  if (!font->fontFilePath) return nullptr;
  FT_Face face = zpFTGetFontFace(doc, font);
  const char* family = face ? face->family_name : nullptr;
  int32_t count = 0;
  // The system list is fetched only when the face gives a family name; otherwise count stays 0,
  // the loop is skipped and the path alone decides.
  ZPFontListEntry* list = family ? zpSystemFontListGet(doc, &count, zpGetFontListFilter()) : nullptr;
  for (int32_t i = 0; i < count; i++)
    if (list[i].filePath && list[i].family && strcmp(list[i].filePath, font->fontFilePath) == 0 &&
        dvkStricmp(list[i].family, family) == 0)
      return zpFontListLoadEntry(doc, list, i, 0);
  // Reached when no list entry has both the same path and the same family.
  return zpSystemFontLoadByPath(doc, font->fontFilePath);
}

// The installed font that stands for a font whose program is not embedded; NULL when none does.
ZPFont* replacementFont(ZPDoc* doc, ZPFont* font) {
  ZPFont* replacement = nullptr;
  // A built-in program has only its OpenType twin as a candidate; if that is not installed the
  // answer is NULL, and the default font is not tried.
  if (font->fontFileKept == 2) {  // a built-in program
    replacement = openTypeTwin(doc, font);
  } else {
    replacement = installedOfSameFile(doc, font);
    if (!replacement) replacement = zpDocGetDefaultFont(doc);
  }
  // Failed lookups leave errors behind, but here the outcome is told by the pointer alone.
  dvkErrorClear();
  // A stand-in that is itself not embedded (the document's own Helvetica) helps nothing.
  if (replacement && (replacement == font || !zpFontDictIsEmbedded(replacement->dict))) return nullptr;
  return replacement;
}

// The visual's characters re-coded for font, in the page's pool. NULL with the error.
ZPCharArray* recode(ZPPage* page, ZPVisual* v, ZPFont* font) {
  // zpTextGetUnicode hands over an array that must be freed here. It reads the visual as it
  // stands, so this has to run before the visual is given its new font.
  std::unique_ptr<ZPCharArray, decltype(&free)> unicode(zpTextGetUnicode(v), &free);
  if (!unicode) return nullptr;
  std::vector<ZPChar> kept;
  kept.reserve(static_cast<size_t>(unicode->count));
  for (uint64_t i = 0; i < unicode->count; i++) {
    ZPChar c = unicode->chars[i];
    uint16_t value = c.unicode;
    int32_t code = value;
    // A blank passes through with its value unchanged and is not looked up in the new font.
    if (value != ZPTEXT_BLANK) {
      code = zpFontGetEditCharCode(font, value);
      dvkErrorClear();
      // No code in the new font: a tab (9) is dropped, while a letter such as 0x41 stays as 0x41,
      // so visible text is not lost.
      if (code < 0) {
        if (value < 32) continue;  // a control character the new font cannot type
        code = value;
      } else if (code == ZPTEXT_BLANK) {
        code = value;
      }
    }
    // Both fields take the new code; the rest of the character record is carried over unchanged.
    c.code = static_cast<uint16_t>(code);
    c.unicode = static_cast<uint16_t>(code);
    kept.push_back(c);
  }
  // The result lives in the page's visual pool, so the text can point to it after the local vector
  // is gone.
  ZPCharArray* chars = zpCharArrayCreateFrom(page->visPool, kept.data(), kept.size());
  if (!chars) dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return chars;
}

// ---- Repairs of embedded fonts ---------------------------------------------------------------

// Whether the widths of a TrueType font disagree with its program's advances.
bool trueTypeWidthsDisagree(ZPFont* font, FT_Face face) {
  ZPRawFont* raw = font->rawFont;
  // Without a readable TrueType program the widths cannot be confirmed, and the answer is to
  // rebuild.
  if (!raw || raw->kind != ZPRAW_KIND_TRUETYPE) return true;
  const ZPTrueTypeTables& tt = raw->trueType;
  for (int32_t i = 0; i < font->widthCount && font->widths; i++) {
    const ZPFontWidth& w = font->widths[i];
    // The fraction is cut off before comparing: a width of 500.6 agrees with an advance of 500.
    // Widths that come to 0 are skipped as saying nothing.
    int32_t whole = static_cast<int32_t>(w.width);
    if (whole == 0) continue;
    int32_t glyph = zpFtCodeToGlyph(font, face, w.code, 1);
    if (glyph < 0 || glyph >= tt.numGlyphs || !tt.metrics) continue;
    // The metrics hold two values per glyph with the advance first, so glyph 5 is read at index
    // 10.
    int32_t advance = static_cast<int32_t>(tt.metrics[2 * glyph]);
    if (advance != 0 && advance != whole) return true;
  }
  return false;
}

// The subsetter builds a second font, from which only the program and the widths are taken over
// into the old font's dictionaries. The ZPFont record stays the same, so text that points to it
// needs no change.
int rebuildSymbolicTrueType(ZPDoc* doc, ZPFont* font) {
  auto* request = zpSubSetFontDataCreate(1, zpDocGetPageCount(doc));
  if (!request) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::unique_ptr<ZPSubSetFontData, decltype(&zpSubSetFontDataFree)> guard(request, &zpSubSetFontDataFree);
  request->font = font;
  request->allGlyphs = 1;
  request->reembedSymbolic = 1;
  // The result is handed back in newFont; putting it into the document's font is done by hand
  // below.
  request->returnOnly = 1;
  if (int rc = zpFontSubset(doc, request, 1, 0)) return rc;
  ZPFont* rebuilt = request->newFont;
  ZPDict* oldDescriptor = fontDescriptor(font);
  ZPDict* newDescriptor = fontDescriptor(rebuilt);
  ZPObj* program = newDescriptor ? zpDictProbe(newDescriptor, "FontFile2") : nullptr;
  ZPObj* widths = rebuilt && rebuilt->dict ? zpDictProbe(rebuilt->dict, "Widths") : nullptr;
  // Checked before the first write, so a rebuild without a program leaves the old font as it was.
  // Missing widths are tolerated and the old ones stay.
  if (!oldDescriptor || !program) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "rebuilt symbolic font has no program");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  int rc = zpDictPut(oldDescriptor, zpNameIntern("FontFile2"), program);
  if (!rc && widths) rc = zpDictPut(font->dict, zpNameIntern("Widths"), widths);
  return rc;
}

int makeTrueTypeCompatible(ZPDoc* doc, ZPFont* font) {
  // Passing 1 may itself turn the font symbolic, when it has a Differences array. A font that is
  // still not symbolic needs none of the steps below.
  if (!zpFontSymbolicFlagCheck(doc, font, 1)) return 0;
  if (!font->subsetFlag) {
    FT_Face face = zpFTGetFontFace(doc, font);
    if (!face) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    // Either reason is enough: several charmaps leave the choice of cmap open, and differing
    // widths break the agreement of dictionary and program.
    if (face->num_charmaps > 1 || trueTypeWidthsDisagree(font, face)) {
      if (int rc = rebuildSymbolicTrueType(doc, font)) return rc;
      font->subsetFlag = 1;  // rebuilt once: a later check leaves it
    }
  }
  // PDF/A allows no Encoding on a symbolic TrueType font, so it goes even when no rebuild was
  // needed. It goes last because the checks above still work on the font as it came.
  zpDictRemove(font->dict, zpNameIntern("Encoding"));
  return 0;
}

// The program advance of a CID of a CID-keyed CFF font, in font units; 0 where it has none.
int32_t cidAdvance(ZPDoc* doc, ZPFont* font, uint32_t cid, bool identity) {
  // Under an identity encoding the code is the CID; otherwise the glyph is addressed by CID.
  int32_t a = identity ? zpFtGetCodeAdvance(doc, font, static_cast<int32_t>(cid)) : zpFtGetCidAdvance(doc, font, cid);
  // Failures and negative advances both become 0, which checkCidWidths reads as "the program gives
  // no advance".
  return a > 0 ? a : 0;
}

// The W/DW width of a CID (rather than of a code, which a non-identity CMap would map first).
int32_t cidWidth(ZPFont* font, uint32_t cid, bool identity) {
  int notFound = 0, zero = 0;
  if (identity) return zpCidFontGetWidth(font, cid, &notFound, &zero);
  int width = zpCidWidthFind(font, cid, &zero);
  // A CID that the width lookup does not find takes the font's default width.
  return width >= 0 ? width : static_cast<int32_t>(font->defaultWidth);
}

// The program is converted again with the space's width as every font DICT's defaultWidthX, so
// that a space the program draws with no advance takes the width W gives it.
int reconvertWithSpaceWidth(ZPDoc* doc, ZPFont* font, ZPDict* cidDict, int32_t spaceWidth) {
  // The converted program becomes a new stream, and the descriptor's FontFile3 is pointed at it
  // only once the conversion has succeeded.
  ZPDict* descriptor = zpDictProbeDict(cidDict, "FontDescriptor");
  ZPObj* file3 = descriptor ? zpDictProbe(descriptor, "FontFile3") : nullptr;
  if (!file3 || file3->kind != ZPOBJ_STREAM) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "CID font has no FontFile3 program to convert");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPStream* fresh = zpFontConvertToType1CID(doc, font, file3->payload.stream, nullptr, cidDict, nullptr, nullptr,
                                            nullptr, 0, spaceWidth);
  if (!fresh) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  // The program already read stays the font's for drawing: it differs only in the space's advance,
  // which W decides on the page.
  return zpDictPutRef(descriptor, "FontFile3", zpStreamGetID(fresh));
}

// The CID widths check of a CIDFontType0 font: the W array is written anew from the program's
// advances when any CID's width disagrees with them.
int checkCidWidths(ZPDoc* doc, ZPFont* font) {
  // The marker is set only after W was rewritten. A font whose widths agreed carries no marker and
  // is compared again at the next call.
  if (hasMarker(font->dict, "WidthsUpdated")) return 0;
  ZPDict* cidDict = zpFontDictGetDescendant(font->dict);
  if (!cidDict) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
  if (!raw || !raw->cidList || raw->cidCount <= 0) return 0;  // no CIDs the program shows
  bool identity = zpFontIsIdentityEncoded(font) != 0;
  uint32_t highest = 0;
  for (int32_t i = 0; i < raw->cidCount; i++) highest = std::max(highest, raw->cidList[i]);
  // CIDs have 16 bits, so the table below is held to 65536 entries and any higher number in the
  // program's list is passed over.
  if (highest > 0xFFFF) highest = 0xFFFF;
  // Indexed by CID. CIDs the program does not list keep 0, the same value as those without an
  // advance.
  std::vector<int32_t> advance(highest + 1, 0);
  for (int32_t i = 0; i < raw->cidCount; i++) {
    uint32_t cid = raw->cidList[i];
    if (cid <= highest) advance[cid] = cidAdvance(doc, font, cid, identity);
  }
  dvkErrorClear();
  int32_t dw = static_cast<int32_t>(font->defaultWidth);
  // The space goes from Unicode to the font's code and then to a CID. Both are needed: the advance
  // table is indexed by CID, the width is asked for by code.
  int32_t spaceCode = zpFontUnicodeToCode(font, 0x20, 0);
  int32_t spaceCid = spaceCode >= 0 ? zpFontCodeToCID(font, spaceCode) : -1;
  dvkErrorClear();
  if (spaceCid >= 0 && spaceCid <= static_cast<int32_t>(highest)) {
    int notFound = 0, zero = 0;
    int32_t spaceWidth = zpCidFontGetWidth(font, static_cast<uint32_t>(spaceCode), &notFound, &zero);
    // The usual case: the program advances the space itself, or the font gives it no width. The
    // new default width is then the program's defaultWidthX, or the font's present default if
    // there is none.
    if (advance[spaceCid] != 0 || spaceWidth == 0) {
      ZPObj* dwx = raw->privateDict ? zpDictGetNumber(raw->privateDict, "defaultWidthX") : nullptr;
      if (dwx) dw = dwx->kind == ZPOBJ_INT ? dwx->payload.i : static_cast<int32_t>(dwx->payload.f);
      dvkErrorClear();
    } else {
      // The program draws the space with no advance though the dictionary gives it a width. With 0
      // against 250, the program is converted with 250 and 250 also becomes the default width.
      if (int rc = reconvertWithSpaceWidth(doc, font, cidDict, spaceWidth)) return rc;
      dw = spaceWidth;
    }
  }
  bool differs = false;
  // Starts at 1 because CID 0 is the .notdef glyph, whose width is not compared.
  for (uint32_t cid = 1; cid <= highest && !differs; cid++) {
    int32_t width = cidWidth(font, cid, identity);
    // An advance of 500 agrees with a width of 500 and differs from 600. A CID without an advance
    // differs as soon as the dictionary gives it a positive width, be it only the default one.
    differs = advance[cid] != 0 ? advance[cid] != width : width > 0;
  }
  dvkErrorClear();
  if (!differs) return 0;
  if (int rc = zpCidWidthsWrite(doc, cidDict, advance.data(), static_cast<int32_t>(advance.size()), dw)) return rc;
  // Marked last, so that a failed write is tried again at the next call.
  return putMarker(font->dict, "WidthsUpdated");
}

// ---- The save's font step --------------------------------------------------------------------

struct PdfaRequest {
  // One font's share of the save step, filled by classify and later copied into the subsetter's
  // request.
  ZPFont* font;
  // Flags of 0 or 1. The first three switch a step off when set, so a Type 1 font has
  // hasCIDToGIDMap at 1 merely to skip the map step; subsetForPdfa switches its step on.
  uint8_t noCIDSet, hasCIDToGIDMap, noCharSet, subsetForPdfa;
  // Zero-based page numbers, ascending and without duplicates.
  std::vector<int32_t> pages;
};

// What the save's step does for a font; false for nothing.
bool classify(ZPFont* font, PdfaRequest* out) {
  // CID fonts get a CIDSet and, if missing, a map; Type 1 fonts get a CharSet. Other kinds, plain
  // TrueType among them, are refused below and get no request.
  int kind = programKind(font);
  if (kind == ZPRAW_KIND_CIDTYPE0 || kind == ZPRAW_KIND_CIDTYPE2) {
    ZPDict* cidDict = zpFontDictGetDescendant(font->dict);
    if (!cidDict) return false;
    *out = {font, 0, static_cast<uint8_t>(zpDictProbe(cidDict, "CIDToGIDMap") != nullptr), 1, 0, {}};
    return true;
  }
  if (kind != ZPRAW_KIND_TYPE1 && kind != ZPRAW_KIND_TYPE1C) return false;
  ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
  dvkErrorClear();
  bool hexNames = raw && (raw->nameStyle == ZPRAW_NAMES_HEX || raw->nameStyle == ZPRAW_NAMES_HEX_LOW);
  // Tested before the CharSet: a font with hexadecimal glyph names is subset and given a new
  // CharSet even if it already has one.
  if (hexNames) {
    *out = {font, 1, 1, 0, 1, {}};
    return true;
  }
  ZPDict* descriptor = fontDescriptor(font);
  // A CharSet that is already there is kept, and the font then needs nothing at the save.
  if (descriptor && zpDictProbe(descriptor, "CharSet")) return false;
  *out = {font, 1, 1, 0, 0, {}};
  return true;
}

std::string sortName(ZPFont* font) {
  char name[101] = {0};
  zpFontGetName(font, name, sizeof name);
  std::string lower(name);
  // The cast matters: tolower is undefined for negative values, which a plain char may hold for
  // bytes above 127.
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower;
}

int addCidSet(ZPDoc* doc, const ZPSubSetFontData& request) {
  const auto* values = request.values ? reinterpret_cast<const uint16_t*>(request.values->data) : nullptr;
  // The values are the content's codes: they are CIDs under an identity encoding; any other CMap
  // says which CID each code selects (a CIDSet of codes would declare glyphs the file lacks).
  ZPFont* font = request.font;
  std::vector<uint32_t> cids;
  for (int32_t i = 0; values && i < request.valueCount; i++) {
    int32_t cid = zpFontCodeToCID(font, values[i]);
    // Codes that select no CID, or one beyond 16 bits, are left out.
    if (cid >= 0 && cid <= 0xFFFF) cids.push_back(static_cast<uint32_t>(cid));
  }
  uint32_t highest = 0;
  for (uint32_t cid : cids) highest = std::max(highest, cid);
  // One bit per CID up to the highest. Without any CID this is still one zero byte, so the stream
  // is never empty and the writer below does not refuse it.
  std::vector<uint8_t> bits(highest / 8 + 1, 0);
  // The highest bit of a byte stands for its lowest CID: CID 10 sets 0x20 in byte 1. Repeated CIDs
  // set the same bit again.
  for (uint32_t cid : cids) bits[cid / 8] |= static_cast<uint8_t>(0x80 >> (cid % 8));
  return zpCIDFontAddCIDSetStreamToDescriptor(doc, font, bits.data(), bits.size());
}

}  // namespace

// ---- Interfaces ------------------------------------------------------------------------------

ZPFontListEntry* zpDocGetPdfaFontList(ZPDoc* doc, int32_t* count) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (count) *count = 0;
  if (!doc) return nullptr;
  // An empty search keeps nothing, so a font installed later is found at the next need.
  if (!docFonts->pdfaFontList) docFonts->pdfaFontList = buildPdfaList(&docFonts->pdfaFontListCount);
  if (!docFonts->pdfaFontList) return nullptr;
  if (count) *count = docFonts->pdfaFontListCount;
  return docFonts->pdfaFontList;
}

void zpDocDropPdfaFontList(ZPDoc* doc) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc) return;
  zpFontListFree(docFonts->pdfaFontList, docFonts->pdfaFontListCount);
  // Pointer and count are reset together, so the next request for the list searches the installed
  // fonts afresh.
  docFonts->pdfaFontList = nullptr;
  docFonts->pdfaFontListCount = 0;
}

int zpFontSymbolicFlagCheck(ZPDoc* doc, ZPFont* font, int set) {
  (void)doc;  // the font carries what the test reads
  ZPDict* descriptor = fontDescriptor(font);
  ZPObj* flags = descriptor ? zpDictGetNumber(descriptor, "Flags") : nullptr;
  dvkErrorClear();
  // A missing Flags entry counts as 0, and a real number is cut to a whole one.
  int32_t value = flags ? (flags->kind == ZPOBJ_INT ? flags->payload.i : static_cast<int32_t>(flags->payload.f)) : 0;
  if (value & 4) return 1;
  if (!set || !descriptor || !zpFontHasDifferences(font)) return 0;
  // Symbolic (4) and nonsymbolic (32) exclude each other, so one bit is cleared as the other is
  // set: 34 becomes 6.
  value = (value & ~32) | 4;
  // If the write fails the font is reported as not symbolic and its record keeps the old flags,
  // still matching the dictionary.
  if (zpDictPutInt(descriptor, "Flags", value)) return 0;
  // The font record has its own copy of the flags, which must follow the dictionary.
  font->descriptorFlags = static_cast<uint32_t>(value);
  return 1;
}

int makeEmbeddedFontPDFACompatible(ZPDoc* doc, ZPVisual* text, ZPFont* font) {
  if (!doc || !text || !font || !font->dict) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrTr("arguments missing for makeEmbeddedFontPDFACompatible"));
    return DVK_ERR_MISSING_ARGS;
  }
  switch (programKind(font)) {
    case ZPRAW_KIND_TYPE1:
    case ZPRAW_KIND_TYPE1C: {
      ZPDict* descriptor = fontDescriptor(font);
      // This marker sits on the descriptor, next to the CharSet it speaks of; WidthsUpdated sits
      // on the font dictionary.
      if (!descriptor || hasMarker(descriptor, "CharsetUpdated")) return 0;
      // An existing CharSet is overwritten with the full list, here including .notdef, unlike the
      // one written at the save.
      if (int rc = writeCharSet(doc, font, descriptor, true)) return rc;
      return putMarker(descriptor, "CharsetUpdated");
    }
    case ZPRAW_KIND_TRUETYPE:
      return makeTrueTypeCompatible(doc, font);
    case ZPRAW_KIND_CIDTYPE0:
      return checkCidWidths(doc, font);
    default:
      return 0;
  }
}

int zpPdfaFontRewriteChar(ZPPage* page, ZPVisual* v, ZPDict* owner, ZPDict* resources) {
  ZPText* text = zpVisualAsText(v);
  if (!page || !page->doc || !text) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpPdfaFontRewriteChar: no page or text");
    return DVK_ERR_MISSING_ARGS;
  }
  ZPDoc* doc = page->doc;
  ZPFont* font = text->font;
  if (!font || !font->dict || (font->kind & ZPFONT_KIND_CONTROL) || isEditControl(font)) return 0;
  // The program must be loadable even for a font about to be replaced; otherwise the visual is
  // left untouched and the error returned.
  if (!zpFontGetRawFont(font, zpGetFontFolder())) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);

  // Is the font to be replaced? Fonts of an appearance's resources are; on a page, a font whose
  // program the file does not carry.
  const char* resourceName = nullptr;
  bool replace = !zpFontDictIsEmbedded(font->dict);
  if (resources) {
    ZPDict* fonts = zpDictProbeDict(resources, "Font");
    for (ZPDictEntry* e = fonts ? zpDictFirstEntry(fonts) : nullptr; e; e = zpDictNextEntry(e)) {
      ZPObj* value = zpDictEntryGetObj(e);
      // A resource may name the font by reference or hold its dictionary directly, so both forms
      // are compared. If several names lead to the font, the last one is kept.
      if (value && ((value->kind == ZPOBJ_REF && value->payload.ref == zpDictGetID(font->dict)) ||
                    (value->kind == ZPOBJ_DICT && value->payload.dict == font->dict)))
        resourceName = e->key;
    }
    // The font does not come from this appearance's resources, so there is no entry to redirect
    // and the text is left alone.
    if (!resourceName) return 0;
    // In an appearance the font is replaced even when its program is embedded.
    replace = true;
  }
  if (!replace) return makeEmbeddedFontPDFACompatible(doc, v, font);

  // Found before anything is changed, so when nothing can stand for the font the page and its
  // resources are as before.
  ZPFont* replacement = replacementFont(doc, font);
  if (!replacement) {
    char name[ZPFONT_NAME_WORK] = {0};
    zpFontGetName(font, name, sizeof name);
    DVKERR(ZPPDFA_ERR_UNEMBED, "%s (%s)", zpGStrTr("unable to unembed font for PDF/A conversion"), name);
    return ZPPDFA_ERR_UNEMBED;
  }
  if (resources) {
    ZPDict* fonts = zpDictProbeDict(resources, "Font");
    // A reference needs an object number, so a replacement that has none yet is first made an
    // indirect object of the document.
    if (!replacement->dict->id && !zpDocAddIndirectDict(doc, replacement->dict)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // The replacement takes over the old resource name.
    if (int rc = zpDictPutRef(fonts, resourceName, zpDictGetID(replacement->dict))) return rc;
    zpDictRemove(replacement->dict, zpNameIntern("OffDisc"));
    // With a CID font as replacement the owner also gets a marker of the operator kind, like the
    // other private entries, and the page counts as edited.
    if ((replacement->kind & ZPFONT_KIND_CID) && owner) {
      ZPObj flag{};
      flag.kind = ZPOBJ_OPERATOR;
      if (int rc = zpDictPut(owner, zpNameIntern("RewriteAppearance"), &flag)) return rc;
      zpPageSetEdited(page);
    }
  }
  // The text is still in its old font here, which recode relies on. The assignments below follow
  // only on success, so a failure leaves font and characters matching each other.
  ZPCharArray* chars = recode(page, v, replacement);
  if (!chars) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  text->font = replacement;
  text->chars = chars;
  // The characters now hold codes of the new font, so the flag must not stay set from the old
  // ones.
  text->flags = static_cast<uint16_t>(text->flags & ~ZPTEXT_UNICODE);
  zpFormMarkModified(page, v);
  zpPageSetEdited(page);
  return 0;
}

int zpPageDropFontResources(ZPPage* page, ZPFont* const* fonts, int32_t count, int32_t* dropped) {
  if (dropped) *dropped = 0;
  if (!page || !fonts || count <= 0) return 0;
  int status = 0;
  std::vector<ZPFont*> used;
  // Gathers the font of each text visual on the page; a font in this list is kept even if the
  // caller asks for its removal.
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
    if (ZPText* t = zpVisualAsText(v)) used.push_back(t->font);
  if (status) return status;  // what was not read may still draw with them
  ZPDict* resources = page->resources ? zpDictProbeDict(page->resources, "Font") : nullptr;
  if (!resources) return 0;
  // The names are collected first and removed after the walk, since removing an entry during it
  // would pull the dictionary from under the iteration.
  std::vector<ZPName*> gone;
  for (ZPDictEntry* e = zpDictFirstEntry(resources); e; e = zpDictNextEntry(e)) {
    ZPObj* value = zpDictEntryGetObj(e);
    for (int32_t i = 0; i < count && value; i++) {
      ZPFont* font = fonts[i];
      if (!font || !font->dict || std::find(used.begin(), used.end(), font) != used.end()) continue;
      // An id of 0 means the dictionary is not an indirect object; the test for it below keeps
      // such a font from matching a reference.
      uint32_t id = zpDictGetID(font->dict);
      if ((value->kind == ZPOBJ_REF && id && value->payload.ref == id) ||
          (value->kind == ZPOBJ_DICT && value->payload.dict == font->dict)) {
        gone.push_back(zpNameIntern(e->key));
        // One match settles the entry, so its name is listed once even if the caller passed the
        // same font twice.
        break;
      }
    }
  }
  for (ZPName* name : gone) zpDictRemove(resources, name);
  if (dropped) *dropped = static_cast<int32_t>(gone.size());
  return 0;
}

int zpCIDFontAddCIDSetStreamToDescriptor(ZPDoc* doc, ZPFont* font, const uint8_t* bytes, size_t length) {
  ZPDict* descendant = font ? zpFontDictGetDescendant(font->dict) : nullptr;
  ZPDict* descriptor = descendant ? zpDictProbeDict(descendant, "FontDescriptor") : nullptr;
  // Empty input is refused along with a missing descriptor, and nothing is created in the document
  // before this check.
  if (!doc || !descriptor || !bytes || length == 0) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "zpCIDFontAddCIDSetStreamToDescriptor: no descriptor");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  uint32_t ref = 0;
  if (!zpStreamCreateDeflated(doc, bytes, length, &ref)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Any CIDSet already in the descriptor is replaced by the new reference.
  return zpDictPutRef(descriptor, "CIDSet", ref);
}

int zpDocConvertFontsForPdfa(ZPDoc* doc) {
  if (!doc) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "zpDocConvertFontsForPdfa: no document");
    return DVK_ERR_MISSING_ARGS;
  }
  DVKProgress* progress = zpGetTLocalProgress();
  dvkProgressMessage(progress, 1, "%s", zpGStrTr("converting document fonts to PDF/A"));

  // Gather: one request per font record, with the pages that show it.
  std::map<ZPFont*, PdfaRequest> found;
  int32_t pageCount = zpDocGetPageCount(doc);
  for (int32_t n = 0; n < pageCount; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int status = 0;
    // Text often stays in one font for long runs; remembering the last font spares the lookup and
    // classification for each further visual of the run.
    ZPFont* last = nullptr;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) {
      ZPText* t = zpVisualAsText(v);
      if (!t || !t->font || t->font == last || (t->font->kind & ZPFONT_KIND_CONTROL)) continue;
      last = t->font;
      auto it = found.find(t->font);
      if (it == found.end()) {
        PdfaRequest request{};
        // A font that needs nothing is not recorded, so it is classified again when it turns up
        // after another font.
        if (!classify(t->font, &request)) continue;
        it = found.emplace(t->font, request).first;
      }
      // Pages are visited in ascending order, so comparing with the last entry is enough to keep
      // the list free of duplicates.
      if (it->second.pages.empty() || it->second.pages.back() != n) it->second.pages.push_back(n);
    }
    dvkErrorClear();
    zpPageRelease(page);
  }
  if (found.empty()) {
    dvkProgressMessage(progress, 1, "%s", "");
    return 0;
  }
  std::vector<PdfaRequest> ordered;
  for (auto& [font, request] : found) ordered.push_back(request);
  // The map is ordered by address, which can change from run to run. Sorting by lower-case name
  // makes the order independent of that, except among fonts of equal name.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const PdfaRequest& a, const PdfaRequest& b) { return sortName(a.font) < sortName(b.font); });

  int32_t count = static_cast<int32_t>(ordered.size());
  ZPSubSetFontData* requests = zpSubSetFontDataCreate(count, pageCount);
  if (!requests) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::unique_ptr<ZPSubSetFontData, decltype(&zpSubSetFontDataFree)> guard(requests, &zpSubSetFontDataFree);
  for (int32_t i = 0; i < count; i++) {
    const PdfaRequest& from = ordered[static_cast<size_t>(i)];
    ZPSubSetFontData& r = requests[i];
    r.font = from.font;
    r.noCIDSet = from.noCIDSet;
    r.hasCIDToGIDMap = from.hasCIDToGIDMap;
    r.noCharSet = from.noCharSet;
    r.subsetForPdfa = from.subsetForPdfa;
    r.allGlyphs = 1;
    // The request has one flag per page of the document: a font shown on pages 0 and 3 sets those
    // two.
    for (int32_t page : from.pages) r.pages[page] = 1;
  }
  // Runs once for all fonts together and fills each request's values, which the CIDSet step below
  // depends on.
  if (int rc = zpDocCollectSubsetValues(doc, count, requests, 1)) return rc;

  for (int32_t i = 0; i < count; i++) {
    ZPSubSetFontData& r = requests[i];
    dvkProgressMessage(progress, 1, zpGStrTr("converting document font %d to PDF/A"), i + 1);
    if (r.values && r.valueCount > 0) {
      auto* values = reinterpret_cast<uint16_t*>(r.values->data);
      // The values are 16-bit codes and are put in ascending order before the steps below use
      // them.
      std::sort(values, values + r.valueCount);
    }
    if (!r.noCIDSet) {
      if (int rc = addCidSet(doc, r)) return rc;
    }
    ZPDict* cidDict = zpFontDictGetDescendant(r.font->dict);
    // The map is a key of CID TrueType fonts only.
    if (!r.hasCIDToGIDMap && cidDict && programKind(r.font) == ZPRAW_KIND_CIDTYPE2) {
      // The identity map says that each CID is its own glyph number. It is added only where the
      // dictionary has no map, so an existing one is not overwritten.
      if (int rc = zpDictPutName(cidDict, "CIDToGIDMap", "Identity")) return rc;
    }
    if (r.subsetForPdfa) {
      if (int rc = zpFontSubset(doc, &r, 1, 0)) return rc;
    }
    if (!r.noCharSet) {
      ZPDict* descriptor = fontDescriptor(r.font);
      if (descriptor) {
        // Written without .notdef, and after any subsetting of the same font.
        ZPString* string = charSetString(doc, r.font, false);
        if (string) {
          if (int rc = zpDictPutString(descriptor, "CharSet", string)) return rc;
        } else if (int rc = dvkErrorGetCode()) {
          return rc;
        }
      }
    }
  }
  dvkProgressMessage(progress, 1, "%s", "");
  return 0;
}
