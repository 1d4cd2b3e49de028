// TrueType programs: the table directory, the choice of cmap subtable, the code tables, metrics,
// post names and the naming table, and programs that lie about their sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/doc_testutil.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontwidths.h"
#include "fonts/zprawfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"
#include "tt_testutil.h"
#include "fonts/zpdocfonts.h"

using namespace tttest;

namespace {

const std::string kSquare = simpleGlyph({{{0, 0, true}, {0, 700, true}, {600, 700, true}, {600, 0, true}}});

TEST(TrueTypeProgram, CmapSubtableChoice) {
  ScopedGlobal global;
  struct Case {
    const char* name;
    std::vector<Subtable> subtables;
    int platform, encoding;
  } cases[] = {
      {"Unicode and Windows BMP", {{0, 3, format0({0, 1})}, {3, 1, format0({0, 1})}}, 3, 1},
      {"Mac Roman and Windows Symbol", {{1, 0, format0({0, 1})}, {3, 0, format0({0, 1})}}, 3, 0},
      {"Mac Roman alone", {{1, 0, format0({0, 1})}}, 1, 0},
      // A broken (3,1) subtable (format 4 of length 0) is tried, then the one that parses.
      {"broken Windows BMP", {{1, 0, format0({0, 1})}, {3, 1, be16(4) + be16(0) + std::string(20, '\0')}}, 1, 0},
      {"unknown format falls back", {{3, 1, be16(99) + std::string(8, '\0')}, {0, 3, format6(32, {1})}}, 0, 3},
  };
  for (const Case& c : cases) {
    Program p = open(fontOf({kSquare, kSquare}, cmap(c.subtables)));
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->cmapPlatform, c.platform) << c.name;
    EXPECT_EQ(p->cmapEncoding, c.encoding) << c.name;
  }
  // Every subtable broken: the font loads without a code map.
  Program none = open(fontOf({kSquare}, cmap({{3, 1, be16(4) + be16(0) + std::string(20, '\0')}})));
  ASSERT_TRUE(none);
  EXPECT_EQ(zpTTCmapLookup(none.get(), 65), -1);
}

TEST(TrueTypeProgram, Format6And0CodeTables) {
  ScopedGlobal global;
  std::vector<std::string> glyphs(12, kSquare);
  Program p = open(fontOf(glyphs, cmap({{3, 1, format6(32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}})));
  ASSERT_TRUE(p);
  for (int code = 32; code <= 41; ++code) EXPECT_EQ(zpTTProgramGlyphOfUnicode(p.get(), code), code - 31) << code;
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(p.get(), 42), 0);
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(p.get(), 31), 0);

  std::vector<uint8_t> table(256, 0);
  table['A'] = 3;
  Program q = open(fontOf(glyphs, cmap({{1, 0, format0(table)}})));
  ASSERT_TRUE(q);
  EXPECT_EQ(zpTTCmapLookup(q.get(), 'A'), 3);
  EXPECT_EQ(zpTTCmapLookup(q.get(), 'B'), 0);
}

TEST(TrueTypeProgram, Format12GroupsReachBeyondThePlane) {
  ScopedGlobal global;
  // Groups out of order are searched as well as ordered ones.
  std::string groups = be32(0x1F600) + be32(0x1F601) + be32(4) + be32(0x41) + be32(0x43) + be32(1);
  std::string sub = be16(12) + be16(0) + be32(16 + 24) + be32(0) + be32(2) + groups;
  Program p = open(fontOf(std::vector<std::string>(6, kSquare), cmap({{3, 10, sub}, {3, 1, format0({})}})));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->cmapEncoding, 10);
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(p.get(), 0x42), 2);
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(p.get(), 0x1F601), 5);
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(p.get(), 0x1F602), 0);
  // A group count the data cannot hold is refused before anything is allocated for it.
  std::string huge = be16(12) + be16(0) + be32(16) + be32(0) + be32(0x10000000) + groups;
  Program q = open(fontOf({kSquare}, cmap({{3, 10, huge}})));
  ASSERT_TRUE(q);
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(q.get(), 0x42), 0);
}

TEST(TrueTypeProgram, MetricsAndGlyphCount) {
  ScopedGlobal global;
  // Three long metrics for five glyphs: the last two take the third advance and their own
  // side bearings.
  std::string hmtx = be16(100) + be16(1) + be16(200) + be16(2) + be16(333) + be16(3) + be16(7) + be16(8);
  std::string glyf = kSquare;
  std::string loca = be16(0) + be16(static_cast<int>(glyf.size() / 2)) + be16(static_cast<int>(glyf.size() / 2)) +
                     be16(static_cast<int>(glyf.size() / 2)) + be16(static_cast<int>(glyf.size() / 2)) +
                     be16(static_cast<int>(glyf.size() / 2));
  // No maxp: the glyph count comes from the loca length.
  Program p = open(sfnt({{"head", head(2000)}, {"hhea", hhea(3)}, {"hmtx", hmtx}, {"loca", loca}, {"glyf", glyf}}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->numGlyphs, 5);
  EXPECT_FLOAT_EQ(p->scale, 2.0f);
  const int advances[] = {100, 200, 333, 333, 333};
  const int lsbs[] = {1, 2, 3, 7, 8};
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(p->advanceUnits[g], advances[g]) << g;
    EXPECT_EQ(p->lsbUnits[g], lsbs[g]) << g;
    EXPECT_FLOAT_EQ(p->metrics[2 * g], advances[g] / 2.0f) << g;
  }
  // Glyph 0 has data, glyphs 1 to 4 are empty.
  EXPECT_EQ(p->workingLoca[0], 0);
  for (int g = 1; g < 5; ++g) EXPECT_EQ(p->workingLoca[g], -1) << g;
  // hhea announcing no metrics fails the load.
  EXPECT_FALSE(open(sfnt({{"head", head()}, {"maxp", maxp(1)}, {"hhea", hhea(0)}})));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PARSING);
}

TEST(TrueTypeProgram, PostNames) {
  ScopedGlobal global;
  std::string names = be32(0x00020000) + std::string(28, '\0') + be16(3) + be16(0) + be16(36) + be16(258) +
                      std::string("\x05" "Alpha", 6);
  std::map<std::string, std::string> tables = {{"head", head()}, {"maxp", maxp(3)}, {"post", names}};
  Program p = open(sfnt(tables));
  ASSERT_TRUE(p);
  EXPECT_EQ(zpTTPostNameToGlyph(p.get(), "A"), 1);
  EXPECT_EQ(zpTTPostNameToGlyph(p.get(), "Alpha"), 2);
  EXPECT_EQ(zpTTPostNameToGlyph(p.get(), "Beta"), -1);
  // A name index past the strings gives no name; version 3.0 leaves the glyphs unnamed.
  tables["post"] = be32(0x00020000) + std::string(28, '\0') + be16(3) + be16(0) + be16(259) + be16(258) +
                   std::string("\x05" "Alpha", 6);
  Program q = open(sfnt(tables));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->glyphNames[1], nullptr);
  tables["post"] = be32(0x00030000) + std::string(28, '\0');
  Program r = open(sfnt(tables));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->glyphNames, nullptr);
  EXPECT_EQ(r->standardNames, 0);
}

TEST(TrueTypeProgram, NamingTable) {
  ScopedGlobal global;
  auto utf16 = [](const std::string& s) {
    std::string out;
    for (char c : s) out += std::string(1, '\0') + c;
    return out;
  };
  struct Rec {
    int platform, encoding, language, id;
    std::string text;
  };
  auto nameTable = [](const std::vector<Rec>& recs) {
    std::string strings, head = be16(0) + be16(static_cast<int>(recs.size())) + be16(6 + 12 * static_cast<int>(recs.size()));
    for (const Rec& r : recs) {
      head += be16(r.platform) + be16(r.encoding) + be16(r.language) + be16(r.id) + be16(static_cast<int>(r.text.size())) +
              be16(static_cast<int>(strings.size()));
      strings += r.text;
    }
    return head + strings;
  };
  std::map<std::string, std::string> tables = {{"head", head()}, {"maxp", maxp(1)}, {"glyf", kSquare},
                                                {"loca", be16(0) + be16(static_cast<int>(kSquare.size() / 2))}};
  tables["name"] = nameTable({{3, 1, 1033, 1, utf16("Tavelo Serif")}, {3, 1, 1033, 2, utf16("Bold")},
                              {3, 1, 1033, 4, utf16("Tavelo Serif Bold")}});
  Program p = open(sfnt(tables));
  ASSERT_TRUE(p);
  char *full = nullptr, *family = nullptr, *style = nullptr;
  ASSERT_EQ(zpTTProgramGetNames(p.get(), &full, &family, &style, "x.ttf", nullptr), 0);
  EXPECT_STREQ(full, "Tavelo Serif Bold");
  EXPECT_STREQ(family, "Tavelo Serif");
  EXPECT_STREQ(style, "Bold");
  free(full), free(family), free(style);
  // Only Windows Symbol records: the family of at least 3 bytes is taken.
  tables["name"] = nameTable({{3, 0, 1033, 1, utf16("Pi")}});
  Program q = open(sfnt(tables));
  ASSERT_EQ(zpTTProgramGetNames(q.get(), &full, &family, &style, "x.ttf", nullptr), 0);
  EXPECT_STREQ(family, "Pi");
  free(full), free(family), free(style);
  // A font without glyf that is not CFF-flavoured is refused.
  tables.erase("glyf");
  Program r = open(sfnt(tables));
  EXPECT_EQ(zpTTProgramGetNames(r.get(), &full, &family, &style, "x.ttf", nullptr), DVK_ERR_INVALID_DATA);
  EXPECT_EQ(zpTTProgramGetNames(r.get(), nullptr, &family, &style, "x.ttf", nullptr), DVK_ERR_PARSING);
}

TEST(TrueTypeProgram, CollectionFaces) {
  ScopedGlobal global;
  std::string a = fontOf({kSquare}, cmap({{3, 1, format0({0})}}));
  std::string b = fontOf({kSquare, kSquare, kSquare}, cmap({{3, 1, format0({0})}}));
  // A collection header, then the two fonts with their table offsets moved by where they lie.
  auto moved = [](std::string font, uint32_t by) {
    int n = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
    for (int i = 0; i < n; ++i) {
      size_t at = 12 + 16 * static_cast<size_t>(i) + 8;
      uint32_t off = zpTTGetULong(reinterpret_cast<const uint8_t*>(font.data()) + at);
      font.replace(at, 4, be32(off + by));
    }
    return font;
  };
  uint32_t first = 20, second = first + static_cast<uint32_t>(a.size());
  std::string ttc = "ttcf" + be32(0x00010000) + be32(2) + be32(first) + be32(second) + moved(a, first) + moved(b, second);
  EXPECT_EQ(zpTTFaceCount(reinterpret_cast<const uint8_t*>(ttc.data()), ttc.size()), 2);
  Program p = open(ttc, 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->numGlyphs, 3);
  EXPECT_FALSE(open(ttc, 2));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PARSING);
}

// Programs cut short or with bytes changed: every one opens or fails with a recorded error, and
// every glyph of those that open resolves or fails the same way.
TEST(TrueTypeProgram, DamagedProgramsNeverReadOutside) {
  ScopedGlobal global;
  std::string compound = compoundGlyph({{1, 0x2, 10, 20, ""}, {1, 0x2, 300, 0, be16(0x2000)}});
  std::string font = fontOf({kSquare, kSquare, compound}, cmap({{3, 1, format4({{65, 70, -64, 0}})}}));
  uint32_t seed = 12345;
  int opened = 0, refused = 0;
  for (size_t cut = 0; cut <= font.size() + 300; ++cut) {
    std::string bytes = font;
    if (cut < font.size()) {
      bytes.resize(cut);
    } else {
      // Three bytes changed at places picked by a fixed sequence.
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        bytes[(seed >> 8) % bytes.size()] = static_cast<char>(seed >> 24);
      }
    }
    dvkErrorClear();
    Program p = open(bytes);
    if (!p) {
      EXPECT_NE(dvkErrorGetCode(), 0) << cut;
      ++refused;
      continue;
    }
    ++opened;
    for (int32_t g = 0; g < p->numGlyphs; ++g) {
      ZPTTGlyphPoints pts;
      dvkErrorClear();
      int rc = zpTTGetGlyphPoints(p.get(), g, &pts);
      EXPECT_TRUE(rc == 0 || dvkErrorGetCode() == rc) << cut << " glyph " << g;
    }
    for (int32_t code = 0; code < 300; ++code) {
      EXPECT_GE(zpTTCmapLookup(p.get(), code), -1);
      int32_t u = zpTTProgramGlyphOfUnicode(p.get(), static_cast<uint32_t>(code));
      EXPECT_GE(u, 0);
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

TEST(TrueTypeProgram, TablesOutsideTheData) {
  ScopedGlobal global;
  std::string font = fontOf({kSquare}, cmap({{3, 1, format0({0})}}));
  // The head entry's offset moved past the end: head cannot be read, the load fails.
  std::string bad = font;
  for (int i = 0; i < 7; ++i) {
    size_t at = 12 + 16 * static_cast<size_t>(i);
    if (bad.compare(at, 4, "head") == 0) bad.replace(at + 8, 4, be32(0x7FFFFFF0));
  }
  EXPECT_FALSE(open(bad));
  // A directory announcing more tables than the data holds.
  std::string many = font;
  many.replace(4, 2, be16(0xFFFF));
  EXPECT_FALSE(open(many));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PARSING);
  // Not a font at all.
  EXPECT_FALSE(open("%PDF-1.4 not a font"));
}

}  // namespace

// ---- Programs of document fonts ----------------------------------------------------------------

namespace {

const char kDejaVuFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Fonts over an embedded DejaVu Sans: the raw font is read here (the raw-font loader picks the
// reader elsewhere) and freed before the document closes.
class TrueTypeProgramFonts : public MemDocTest {
 protected:
  std::vector<ZPRawFont*> raws;
  void TearDown() override {
    for (ZPFont* font = zpDocFonts(m.doc)->fonts; font; font = font->next) {
      font->rawFont = nullptr;
      // Closing the document does not free the undo copy of an extended map yet.
      zpFontDropSavedCidToGid(font);
    }
    for (ZPRawFont* raw : raws) zpRawFontFree(raw);
  }
  // The descriptor "fd" with the program as FontFile2; the raw font read from it.
  ZPRawFont* embed() {
    std::string bytes = readFile(kDejaVuFile);
    if (bytes.empty()) return nullptr;
    m.stream("ff", bytes);
    m.define("fd", "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontFile2 @ff >>");
    ZPRawFont* raw = zpTrueTypeRawFontCreate(m.doc, nullptr, m.dict("fd"));
    if (raw) raws.push_back(raw);
    return raw;
  }
  static int32_t unicodeGlyph(ZPRawFont* raw, uint32_t u) { return zpTTProgramGlyphOfUnicode(zpRawFontGetTTProgram(raw), u); }
};

// The width a W array gives a CID, or -1.
int widthInW(ZPArray* w, int32_t cid) {
  for (int32_t i = 0; i + 1 < zpArrayGetCount(w);) {
    int64_t first = zpArrayGet(w, i)->payload.i;
    ZPObj* next = zpArrayGet(w, i + 1);
    if (next->kind == ZPOBJ_ARRAY) {
      int32_t n = zpArrayGetCount(next->payload.array);
      if (cid >= first && cid < first + n) return static_cast<int>(zpArrayGet(next->payload.array, static_cast<int32_t>(cid - first))->payload.i);
      i += 2;
    } else {
      if (cid >= first && cid <= next->payload.i) return static_cast<int>(zpArrayGet(w, i + 2)->payload.i);
      i += 3;
    }
  }
  return -1;
}

// The decoded bytes of a stream.
std::string streamBytes(ZPStream* stream) {
  std::string out;
  if (zpStreamReset(stream) != 0) return out;
  char buffer[4096];
  for (int64_t n; (n = zpStreamRead(stream, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  return out;
}

}  // namespace

TEST_F(TrueTypeProgramFonts, EmbeddedProgramFillsTheRawFont) {
  if (!exists(kDejaVuFile)) GTEST_SKIP() << kDejaVuFile << " is not installed";
  ZPRawFont* raw = embed();
  ASSERT_TRUE(raw) << dvkErrorGetMessage();
  EXPECT_EQ(raw->kind, ZPRAW_KIND_TRUETYPE);
  EXPECT_EQ(raw->tablesLoaded, 1);
  EXPECT_EQ(raw->programLength, readFile(kDejaVuFile).size());
  EXPECT_EQ(raw->trueType.numGlyphs, zpRawFontGetTTProgram(raw)->numGlyphs);
  EXPECT_FLOAT_EQ(raw->trueType.scale, 2.048f);
  // The full-Unicode subtable is the one in use; the record holds it as a code table.
  EXPECT_EQ(raw->trueType.cmapPlatform, 3);
  EXPECT_EQ(raw->trueType.cmapEncoding, 10);
  ASSERT_TRUE(raw->trueType.metrics && raw->trueType.tables && raw->trueType.glyphCodes);
  EXPECT_EQ(raw->trueType.glyphCodes[int('A')], unicodeGlyph(raw, 'A'));
  // A descriptor without a program, or with bytes that are no font, gives no raw font.
  m.define("empty", "<< /Type /FontDescriptor /FontName /X >>");
  EXPECT_EQ(zpTrueTypeRawFontCreate(m.doc, nullptr, m.dict("empty")), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PARSING);
  m.stream("junk", "%!PS-AdobeFont-1.0: not a TrueType program");
  m.define("fdjunk", "<< /Type /FontDescriptor /FontFile2 @junk >>");
  EXPECT_EQ(zpTrueTypeRawFontCreate(m.doc, nullptr, m.dict("fdjunk")), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
}

TEST_F(TrueTypeProgramFonts, CidFontGetsItsMapAndWidthsFromTheProgram) {
  if (!exists(kDejaVuFile)) GTEST_SKIP() << kDejaVuFile << " is not installed";
  ZPRawFont* raw = embed();
  ASSERT_TRUE(raw);
  m.define("cid", "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /FontDescriptor @fd "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
  m.define("f", "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [@cid] >>");
  ZPFont* font = zpFontLoadFromDict(m.doc, m.dict("f"), nullptr);
  ASSERT_TRUE(font);
  zpFontSetRawFont(font, raw);
  ZPDict* cid = m.dict("cid");

  // The map: CID = character code, through the cmap.
  ASSERT_EQ(zpFontAddCidToGIDMap(m.doc, cid, raw), 0) << dvkErrorGetMessage();
  ASSERT_EQ(loadCidToGidMap(font, raw, cid), 0);
  ASSERT_TRUE(font->cidToGid);
  EXPECT_GT(font->cidToGidCount, 0x416);
  EXPECT_EQ(font->cidToGid[int('A')], unicodeGlyph(raw, 'A'));
  EXPECT_EQ(font->cidToGid[0x416], unicodeGlyph(raw, 0x416));
  // Codes below 256 go through their WinAnsiEncoding character: 0x80 is the euro sign.
  EXPECT_EQ(font->cidToGid[0x80], unicodeGlyph(raw, 0x20AC));
  int32_t unmapped = 0x300;
  while (unmapped < font->cidToGidCount && unicodeGlyph(raw, static_cast<uint32_t>(unmapped)) != 0) ++unmapped;
  ASSERT_LT(unmapped, font->cidToGidCount);
  EXPECT_EQ(font->cidToGid[unmapped], 0);
  EXPECT_EQ(zpTTGlyphOfCode(zpRawFontGetTTProgram(raw), font, 'A'), unicodeGlyph(raw, 'A'));

  // W from the glyph advances, one per CID.
  ASSERT_EQ(zpCIDType2FontAddWidthsArray(m.doc, cid, font), 0) << dvkErrorGetMessage();
  ZPObj* w = zpDictProbe(cid, "W");
  ASSERT_TRUE(w && w->kind == ZPOBJ_ARRAY);
  // Rounded as readers see the program: 'A' is 1401 of 2048 units (684.1), 'i' 569 (277.8).
  EXPECT_EQ(widthInW(w->payload.array, 'A'), 684);
  EXPECT_EQ(widthInW(w->payload.array, 'i'), 278);
  EXPECT_EQ(widthInW(w->payload.array, unmapped), -1);

  // A CID given a glyph by editing is written back into a new map.
  font->cidToGidDict = cid;
  int32_t added = zpFontSetCidToGid(font, -1, static_cast<uint16_t>(unicodeGlyph(raw, 0x416)));
  ASSERT_GE(added, ZP_CID_FIRST_ADDED);
  ASSERT_EQ(zpFontRebuildCIDToGIDMap(font), 0) << dvkErrorGetMessage();
  EXPECT_EQ(font->cidToGidChanged, 0);
  EXPECT_EQ(font->cidToGidRebuilt, 1);
  ZPObj* map = zpDictProbe(cid, "CIDToGIDMap");
  ASSERT_TRUE(map && map->kind == ZPOBJ_STREAM);
  std::string bytes = streamBytes(map->payload.stream);
  ASSERT_EQ(bytes.size(), 2u * static_cast<size_t>(font->cidToGidCount));
  auto at = [&](int32_t c) { return static_cast<uint8_t>(bytes[2 * c]) << 8 | static_cast<uint8_t>(bytes[2 * c + 1]); };
  EXPECT_EQ(at(added), unicodeGlyph(raw, 0x416));
  EXPECT_EQ(at('A'), unicodeGlyph(raw, 'A'));
}

TEST_F(TrueTypeProgramFonts, CodesAboveTheWidthsTakeTheGlyphAdvance) {
  if (!exists(kDejaVuFile)) GTEST_SKIP() << kDejaVuFile << " is not installed";
  ZPRawFont* raw = embed();
  ASSERT_TRUE(raw);
  m.define("f", "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 33 "
                "/Widths [318 401] /FontDescriptor @fd >>");
  ZPFont* font = zpFontLoadFromDict(m.doc, m.dict("f"), nullptr);
  ASSERT_TRUE(font);
  zpFontSetRawFont(font, raw);
  const ZPTTProgram* p = zpRawFontGetTTProgram(raw);
  int32_t zhe = unicodeGlyph(raw, 0x416);
  ASSERT_GT(zhe, 0);
  EXPECT_FLOAT_EQ(zpFontLookupWidth(font, 0x416, nullptr, nullptr), p->metrics[2 * zhe]);
  EXPECT_FLOAT_EQ(zpFontLookupWidth(font, 33, nullptr, nullptr), 401);
  // A code the program does not map has no program width (the font's fallbacks answer).
  EXPECT_FLOAT_EQ(zpFontLookupWidth(font, 0xFFFF0, nullptr, nullptr), 0);
}
