// libFuzzer target over font programs. The first byte chooses the reader (0 TrueType, 1 bare CFF,
// 2 Type 1, 3 OpenType with a "CFF " table), the rest is the program. A TrueType or CFF program
// that reads has every glyph (up to kMaxGlyphs) drawn into a glyph outline by the readers and the
// charstring interpreter directly, and a Type 1 program's own encoding is read from its text; then
// the program is embedded in a PDF font and read as a
// document reads it: the raw-font module picks the reader (a Type 1 program runs through the
// interpreter), every code is outlined, and the FreeType binding makes the face, chooses the
// charmap, maps every code to a glyph and renders some of them small.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/zpdoc.h"
#include "fonts/zpcff.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "fonts/zpstoredfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "fonts/zptype1.h"
#include "fonts/zptype1encoding.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "fuzz/fuzz_document.h"

namespace {

enum Reader { kTrueType = 0, kCff = 1, kType1 = 2, kOpenType = 3 };

// Enough glyphs to reach every kind of glyph in a seed, few enough to keep an input fast.
constexpr int32_t kMaxGlyphs = 300;

// Every glyph of a TrueType program (face 1 of a collection, else face 0): its resolved points and
// its outline, and a few cmap look-ups.
void trueTypeGlyphs(const uint8_t* bytes, size_t n, ZPFontPath* outline) {
  int32_t faces = zpTTFaceCount(bytes, n);
  ZPTTProgram* program = zpTTProgramOpen(bytes, n, faces > 1 ? 1 : 0, 1);
  if (!program) return;
  int32_t glyphs = program->numGlyphs < kMaxGlyphs ? program->numGlyphs : kMaxGlyphs;
  for (int32_t g = 0; g < glyphs; g++) {
    ZPTTGlyphPoints points;
    zpTTGetGlyphPoints(program, g, &points);
    zpStoredFontReset(outline);
    zpTTGlyphOutline(program, g, outline);
  }
  for (uint32_t u : {0x20u, 0x41u, 0xE9u, 0x20ACu, 0x4E00u, 0x1F600u, 0xFFFFu})
    zpTTProgramGlyphOfUnicode(program, u);
  zpTTProgramFree(program);
}

// Every glyph of a CFF program through the Type 2 interpreter: by glyph name, or by CID (with the
// Private DICT of the glyph's font DICT) for a CID-keyed program.
void cffGlyphs(ZPDoc* doc, const uint8_t* bytes, size_t n, ZPFontPath* outline) {
  ZPRawFont* rawFont = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1C, "fuzz cff font");
  if (!rawFont) return;
  const ZPCffProgram* program = nullptr;
  if (zpCffParseBytes(doc, nullptr, bytes, n, nullptr, rawFont) == 0)
    program = zpCffProgramOf(rawFont);
  if (program && program->cidKeyed) rawFont->kind = ZPRAW_KIND_CIDTYPE0;
  int32_t glyphs = program ? program->glyphCount : 0;
  if (glyphs > kMaxGlyphs) glyphs = kMaxGlyphs;
  for (int32_t g = 0; g < glyphs; g++) {
    zpStoredFontReset(outline);
    if (program->cidKeyed) {
      if (rawFont->cidList && g < rawFont->cidCount)
        zpType1GetCharPath(doc, nullptr, rawFont, outline, static_cast<int32_t>(rawFont->cidList[g]), 0);
    } else if (program->glyphNames && program->glyphNames[g]) {
      zpType1GetGlyphPath(doc, nullptr, rawFont, outline, program->glyphNames[g]);
    }
  }
  zpRawFontFree(rawFont);
}

// A simple font whose descriptor embeds the program as a PDF producer would: FontFile2 for
// TrueType, FontFile with Length1/Length2 for Type 1, FontFile3 (Type1C or OpenType) for CFF.
ZPFont* embeddedFont(ZPDoc* doc, Reader reader, const uint8_t* bytes, size_t n) {
  ZPDict* fileDict = zpDictCreate(doc);
  const char* fileKey = "FontFile3";
  const char* subtype = "Type1";
  if (reader == kTrueType) {
    fileKey = "FontFile2";
    subtype = "TrueType";
  } else if (reader == kType1) {
    fileKey = "FontFile";
    // The clear part ends after "eexec" and its line end.
    size_t clear = n;
    const char* text = reinterpret_cast<const char*>(bytes);
    for (size_t i = 0; i + 5 <= n; i++)
      if (memcmp(text + i, "eexec", 5) == 0) {
        clear = i + 5;
        while (clear < n && (bytes[clear] == '\r' || bytes[clear] == '\n')) clear++;
        break;
      }
    zpDictPutInt64(fileDict, "Length1", static_cast<int64_t>(clear));
    zpDictPutInt64(fileDict, "Length2", static_cast<int64_t>(n - clear));
    zpDictPutInt(fileDict, "Length3", 0);
  } else {
    zpDictPutName(fileDict, "Subtype", reader == kCff ? "Type1C" : "OpenType");
  }
  ZPString* data = zpStringCreate(nullptr, reinterpret_cast<const char*>(bytes), n);
  if (!data) return nullptr;
  uint32_t ref = 0;
  ZPStream* stream = zpStreamCreateFromData(doc, fileDict, data, nullptr, &ref);
  if (!stream) return nullptr;

  ZPDict* descriptor = zpDictCreate(doc);
  zpDictPutName(descriptor, "Type", "FontDescriptor");
  zpDictPutName(descriptor, "FontName", "FuzzFont");
  zpDictPutInt(descriptor, "Flags", 32);
  zpDictPutInt(descriptor, "ItalicAngle", 0);
  zpDictPutInt(descriptor, "Ascent", 800);
  zpDictPutInt(descriptor, "Descent", -200);
  zpDictPutInt(descriptor, "CapHeight", 700);
  zpDictPutInt(descriptor, "StemV", 80);
  zpDictPutRef(descriptor, fileKey, ref);

  ZPDict* fontDict = zpDictCreate(doc);
  zpDictPutName(fontDict, "Type", "Font");
  zpDictPutName(fontDict, "Subtype", subtype);
  zpDictPutName(fontDict, "BaseFont", "FuzzFont");
  zpDictPutInt(fontDict, "FirstChar", 0);
  zpDictPutInt(fontDict, "LastChar", 255);
  ZPArray* widths = zpArrayCreate(doc, 256);
  if (!widths) return nullptr;
  ZPObj width;
  zpObjSetInt(500, &width);
  for (int32_t i = 0; i < 256; i++) zpArraySet(widths, i, &width);
  zpDictPutArray(fontDict, "Widths", widths);
  zpDictPutDict(fontDict, "FontDescriptor", descriptor);
  return zpFontLoadFromDict(doc, fontDict, nullptr);
}

// The embedded program read as a document reads it (the raw-font module picks the reader by the
// font's Subtype; a Type 1 program runs through the interpreter there), then every code outlined.
void rawFontGlyphs(ZPDoc* doc, ZPFont* font, ZPFontPath* outline) {
  ZPRawFont* rawFont = zpRawFontCreate(font, nullptr);
  dvkErrorClear();
  if (!rawFont) return;
  for (int32_t code = 0; code < 256; code++) {
    zpStoredFontReset(outline);
    zpType1GetCharPath(doc, nullptr, rawFont, outline, code, 0);
  }
  dvkErrorClear();
}

// FreeType's face of the embedded program: every code to its glyph, and each glyph rendered small.
void freeTypeGlyphs(ZPDoc* doc, ZPFont* font) {
  FT_FaceRec_* face = zpFTGetFontFace(doc, font);
  if (!face) return;
  ZPMatrix identity{1, 0, 0, 1, 0, 0};
  zpFtSetSize(face, 12, 1, &identity);
  for (int32_t code = 0; code < 256; code++) {
    int32_t glyph = zpFtCodeToGlyph(font, face, code, 0);
    zpFtGetCodeAdvance(doc, font, code);
    if (glyph < 0 || code % 4) continue;  // a quarter of the codes is enough to reach the renderer
    ZPFtRenderRequest request{};
    request.code = static_cast<uint16_t>(code);
    request.glyph = glyph;
    free(zpFtRenderGlyphBitmap(doc, face, font, &request, 1, 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20, true); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Reader reader = static_cast<Reader>(data[0] % 4);
  const uint8_t* bytes = data + 1;
  size_t n = size - 1;
  ZPDoc* doc = zpDocCreate();
  if (!doc) return 0;
  fuzzGiveInstalledFonts(doc);
  DVKChain* pool = dvkChainCreate(1 << 16);
  ZPFontPath* outline = pool ? zpFontPathCreate(doc, pool) : nullptr;
  if (outline) {
    if (reader == kTrueType) trueTypeGlyphs(bytes, n, outline);
    if (reader == kCff || reader == kOpenType) cffGlyphs(doc, bytes, n, outline);
    if (reader == kType1) {
      const char* names[256] = {};
      zpType1OwnEncoding(bytes, n, names);
    }
    dvkErrorClear();
    ZPFont* font = embeddedFont(doc, reader, bytes, n);
    dvkErrorClear();
    if (font) {
      rawFontGlyphs(doc, font, outline);
      dvkErrorClear();
      freeTypeGlyphs(doc, font);
    }
  }
  free(outline);
  if (pool) dvkChainFree(pool);
  zpDocClose(doc);
  dvkErrorClear();
  return 0;
}
