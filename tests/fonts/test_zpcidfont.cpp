// Type 0 fonts and their CID fonts: Encoding and UCS2 CMaps, widths, CIDToGIDMap, and the W
// writer.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "document/doc_testutil.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "tool_testutil.h"
#include "fonts/zpdocfonts.h"

namespace {

// One file is taken as a sign that the whole set is installed. The test that needs predefined
// CMaps skips itself when it is missing.
bool havePopplerData() { return std::filesystem::exists("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H"); }

// Builds Type 0 fonts from PDF text in an in-memory document and releases them after each test, so
// the tests never free a font themselves.
class CidFonts : public MemDocTest {
 protected:
  // The order matters: first the references the fonts hold, then the fonts, then the document's
  // own list of CMaps. Each pointer is cleared once its reference is given up, so nothing later
  // can release it a second time.
  void TearDown() override {
    // Every font holds a reference of its own on each of its CMaps, shared or not.
    for (ZPFont* font = zpDocFonts(m.doc)->fonts; font; font = font->next) {
      for (ZPCMap** cmap : {&font->encodingCMap, &font->ucs2CMap, &font->toUnicode}) {
        zpCMapFree(*cmap);
        *cmap = nullptr;
      }
    }
    zpDocFreeFonts(m.doc, zpDocFonts(m.doc)->fonts);
    zpDocFreeCMaps(m.doc);
  }

  // A Type 0 font over a CIDFontType2 descendant with the given entries.
  ZPFont* type0(const std::string& label, const std::string& type0Entries, const std::string& cidEntries) {
    // Both dictionaries share one label, with the descendant written inline. The error is cleared
    // after the definition, so any code or message a test sees comes from the load itself. The
    // result is null when the load fails.
    m.define(label, "<< /Type /Font /Subtype /Type0 /BaseFont /Test " + type0Entries +
                        " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test "
                        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> " +
                        cidEntries + " >>] >>");
    dvkErrorClear();
    return zpFontLoadFromDict(m.doc, m.dict(label), nullptr);
  }

  // Takes a character code, not a CID; the font's encoding does the conversion. The flag for a
  // missing width is passed on only when the caller asks for it.
  static int width(ZPFont* font, uint32_t code, int* notFound = nullptr) {
    int missing = 0, zero = 0;
    int w = zpCidFontGetWidth(font, code, &missing, &zero);
    if (notFound) *notFound = missing;
    return w;
  }

  static std::vector<uint16_t> codes(ZPFont* font, const std::string& bytes) {
    ZPString* s = zpStringCreate(nullptr, bytes.data(), bytes.size());
    // The first call has no array and only returns the number of characters, which sizes the
    // buffer for the second call. The count can be lower than the byte count, since one code may
    // take two bytes.
    std::vector<uint16_t> out(zpCharArrayFromString(nullptr, s, font->encodingCMap));
    ZPCharArray* array = zpCharArrayCreate(nullptr, out.size(), "test");
    zpCharArrayFromString(array, s, font->encodingCMap);
    for (size_t i = 0; i < out.size(); ++i) out[i] = array->chars[i].code;
    free(array);
    free(s);
    return out;
  }
};

using C = std::vector<uint16_t>;

// An array of integers and arrays of integers as PDF text.
std::string arrayText(ZPObj* value) {
  // Nested lists are written by recursion, so a W array comes out as, for example, [0 4 500 5
  // [600]] and can be compared as one string.
  if (value->kind != ZPOBJ_ARRAY) return std::to_string(value->payload.i);
  std::string text = "[";
  for (int32_t i = 0; i < zpArrayGetCount(value->payload.array); ++i)
    text += (i ? " " : "") + arrayText(zpArrayGet(value->payload.array, i));
  return text + "]";
}

}  // namespace

TEST_F(CidFonts, IdentityFontReadsTwoByteCidsAndTheirWidths) {
  // W has two forms. In 1 [500 600] the list gives CID 1 a width of 500 and CID 2 one of 600,
  // while 10 20 1000 gives all CIDs from 10 to 20 the width 1000.
  ZPFont* font = type0("f", "/Encoding /Identity-H", "/W [1 [500 600] 10 20 1000]");
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(font->kind & ZPFONT_KIND_CID, ZPFONT_KIND_CIDTYPE2);
  EXPECT_EQ(font->dict, m.dict("f"));  // found by its Type 0 dictionary
  // Loading the same dictionary again must return the font already held by the document, not a
  // second copy.
  EXPECT_EQ(zpFontLoadFromDict(m.doc, m.dict("f"), nullptr), font);
  ASSERT_NE(font->encodingCMap, nullptr);
  EXPECT_EQ(zpCMapGetWMode(font->encodingCMap), 0);
  // The length is given because the bytes contain zeros, which would end a plain C string at once.
  EXPECT_EQ(codes(font, std::string("\x00\x02\x00\x0F", 4)), (C{2, 15}));
  int notFound = 0;
  EXPECT_EQ(width(font, 2), 600);
  EXPECT_EQ(width(font, 15), 1000);
  EXPECT_EQ(width(font, 21, &notFound), 1000);  // no DW: 1000
  EXPECT_EQ(notFound, 1);
  EXPECT_FLOAT_EQ(font->dw2[0], 800);
  EXPECT_FLOAT_EQ(font->dw2[1], -1000);
  EXPECT_EQ(zpFontIsIdentityEncoded(font), 1);
  EXPECT_EQ(zpFontEncodingIsIdentity(font), 1);
  EXPECT_EQ(font->cidToGid, nullptr);  // no map: glyph id = CID
  EXPECT_EQ(zpFontGidToCid(font, 77, -1), 77);

  ZPFont* vertical = type0("v", "/Encoding /Identity-V", "/DW 900 /DW2 [880 -1100]");
  ASSERT_NE(vertical, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpCMapGetWMode(vertical->encodingCMap), 1);
  EXPECT_EQ(width(vertical, 5), 900);
  EXPECT_FLOAT_EQ(vertical->dw2[0], 880);
  EXPECT_FLOAT_EQ(vertical->dw2[1], -1100);
}

TEST_F(CidFonts, PredefinedEncodingsAndTheirUcs2CMaps) {
  if (!havePopplerData()) GTEST_SKIP() << "poppler-data is not installed";
  // The widths are listed by CID while the look-ups below use Shift-JIS codes, so each passes
  // through the encoding CMap first. Code 0x41 is CID 264 and gets 500; 0x42 is CID 265, which W
  // does not list.
  ZPFont* sjis = type0("j", "/Encoding /90ms-RKSJ-H", "/W [633 633 1000 264 [500]] /DW 250");
  ASSERT_NE(sjis, nullptr) << dvkErrorGetMessage();
  // The code length changes inside the string: 0x81 opens a two-byte code, while 0x41 and the
  // half-width katakana 0xB1 stand alone.
  EXPECT_EQ(codes(sjis, "\x81\x40\x41\xB1"), (C{0x8140, 0x41, 0xB1}));
  EXPECT_EQ(width(sjis, 0x8140), 1000);  // CID 633
  EXPECT_EQ(width(sjis, 0x41), 500);     // CID 264
  EXPECT_EQ(width(sjis, 0x42), 250);     // DW
  ASSERT_NE(sjis->ucs2CMap, nullptr);
  uint32_t unicode = 0;
  // This map is keyed by CID, not by character code, so it is asked for 633 and not for 0x8140.
  zpCMapLookup(sjis->ucs2CMap, sjis, &unicode, 1, 633);
  EXPECT_EQ(unicode, 0x3000u);
  EXPECT_EQ(zpFontIsIdentityEncoded(sjis), 0);

  // Written out in full because type0() always makes a CIDFontType2 descendant with the Japan1
  // ordering.
  m.define("g", "<< /Type /Font /Subtype /Type0 /BaseFont /Song /Encoding /UniGB-UCS2-H /DescendantFonts "
                "[<< /Subtype /CIDFontType0 /BaseFont /Song /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) "
                "/Supplement 4 >> /W [4162 [940]] >>] >>");
  ZPFont* gb = zpFontLoadFromDict(m.doc, m.dict("g"), nullptr);
  ASSERT_NE(gb, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(gb->kind & ZPFONT_KIND_CID, ZPFONT_KIND_CIDTYPE0);
  EXPECT_EQ(codes(gb, std::string("\x4E\x00\x00\x41", 4)), (C{0x4E00, 0x41}));
  EXPECT_EQ(width(gb, 0x4E00), 940);
  ASSERT_NE(gb->ucs2CMap, nullptr);
  zpCMapLookup(gb->ucs2CMap, gb, &unicode, 1, 4162);
  EXPECT_EQ(unicode, 0x4E00u);
}

TEST_F(CidFonts, EmbeddedEncodingCMap) {
  m.stream("cm", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> def\n"
                 "/CMapName /Custom def 2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange\n"
                 "1 begincidrange <20> <7E> 1 endcidrange 1 begincidchar <8140> 633 endcidchar\n"
                 "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  // The range starts with code 0x20 at CID 1, so 0x21 is CID 2 and takes 250 from W. The two
  // codespace ranges make 0x21 a one-byte code and 0x8140 a two-byte code.
  ZPFont* font = type0("f", "/Encoding @cm", "/W [2 [250] 633 [1000]]");
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(codes(font, "\x21\x81\x40"), (C{0x21, 0x8140}));
  EXPECT_EQ(width(font, 0x21), 250);
  EXPECT_EQ(width(font, 0x8140), 1000);
}

TEST_F(CidFonts, UnsafeCMapNamesFromTheFileAreRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("cmaps"));
  writeFile(dir.file("cmaps/ecnames.txt"), "");
  // Files a hostile name would reach outside the folder.
  writeFile(dir.file("Evil-H"), "begincmap 1 begincodespacerange <00> <FF> endcodespacerange endcmap");
  writeFile(dir.file("Evil-Ord-UCS2"), "begincmap 1 begincodespacerange <00> <FF> endcodespacerange endcmap");
  ASSERT_EQ(zpSetCMapFolder(dir.file("cmaps").c_str()), 0);

  m.define("f", "<< /Subtype /Type0 /BaseFont /X /DescendantFonts [<< /Subtype /CIDFontType2 /BaseFont /X "
                "/CIDSystemInfo << /Registry (..) /Ordering (Evil-Ord) >> >>] >>");
  ZPDict* dict = m.dict("f");
  // Set through the dictionary call because a slash in PDF text would end the name and start
  // another.
  zpDictPutName(dict, "Encoding", "../Evil-H");
  dvkErrorClear();
  ZPFont* font = zpType0FontLoad(m.doc, dict, nullptr, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_FILENAME);
  // The font falls back to reading its codes as two-byte CIDs, and has no UCS2 CMap.
  ASSERT_NE(font->encodingCMap, nullptr);
  // Comparing pointers works because a CMap loaded again by name is the same shared object. This
  // load takes a reference of its own, which has to be given back, and the font keeps the one it
  // has.
  ZPCMap* identity = zpCMapLoad(m.doc, "Identity-H");
  EXPECT_EQ(font->encodingCMap, identity);
  zpCMapFree(identity);
  EXPECT_EQ(font->ucs2CMap, nullptr);

  // Registry and Ordering strings make a file name too: each part is checked.
  const char* infos[] = {"/Registry (Adobe/..) /Ordering (Japan1)", "/Registry (Adobe) /Ordering (..\\\\Evil)",
                         "/Registry (Ado\\000be) /Ordering (Japan1)", "/Registry (..) /Ordering (Evil-Ord)"};
  int n = 0;
  for (const char* info : infos) {
    std::string label = "d" + std::to_string(n++);
    m.define(label, std::string("<< /CIDSystemInfo << ") + info + " >> >>");
    dvkErrorClear();
    EXPECT_EQ(zpCMapLoadUcs2ForDict(m.dict(label)), nullptr) << info;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_FILENAME) << info;
  }
}

TEST_F(CidFonts, BrokenDescendantsFailTheLoad) {
  struct Case {
    const char* dict;
    int code;
  } cases[] = {
      {"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 >>] >>",
       DVK_ERR_MISSING_KEY},
      {"<< /Subtype /Type0 /BaseFont /X /Encoding /Identity-H >>", DVK_ERR_MISSING_KEY},
      {"<< /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [] >>", DVK_ERR_MISSING_KEY},
      {"<< /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [<< /Subtype /Type1 >>] >>",
       DVK_ERR_UNEXPECTED_FORMAT},
      {"<< /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [@self] >>", DVK_ERR_UNEXPECTED_FORMAT},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter is compared before it goes up and used after, so the first four cases are f1 to
    // f4. The fifth must be called self, because its descendant refers to that label and so to the
    // font itself.
    std::string label = n++ == 4 ? "self" : "f" + std::to_string(n);
    m.define(label, c.dict);
    dvkErrorClear();
    EXPECT_EQ(zpFontLoadFromDict(m.doc, m.dict(label), nullptr), nullptr) << c.dict;
    EXPECT_EQ(dvkErrorGetCode(), c.code) << c.dict << ": " << dvkErrorGetMessage();
  }
  // Without an Encoding the font loads, with the error on record and no encoding CMap.
  m.define("noenc", "<< /Subtype /Type0 /BaseFont /X /DescendantFonts [<< /Subtype /CIDFontType2 >>] >>");
  ZPFont* font = zpType0FontLoad(m.doc, m.dict("noenc"), nullptr, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISSING_KEY);
  EXPECT_EQ(font->encodingCMap, nullptr);
  // With no encoding to consult, the font still counts as identity encoded.
  EXPECT_EQ(zpFontIsIdentityEncoded(font), 1);
}

TEST_F(CidFonts, HostileWArraysAreBounded) {
  struct Case {
    std::string w;
    std::vector<std::pair<uint32_t, int>> widths;  // CID, width (-1: not in W)
    int groups;
  } cases[] = {
      // A W array that runs on with junk keeps the groups before it.
      {"[1 [500 600] 10 20 1000 30 /junk 40 50 60]", {{2, 600}, {15, 1000}, {45, -1}}, 2},
      {"[1 [500] 10 20]", {{1, 500}, {15, -1}}, 1},
      {"[5 2 700 -3 [1] 70000 [1] 8 9 100]", {{3, -1}, {8, 100}}, 4},     // reversed range, CIDs out of range
      {"[0 65535 333 0 4000000000 9]", {{65535, 333}}, 2},                 // range clipped at the last CID
      {"[65530 [1 2 3 4 5 6 7 8 9]]", {{65535, 6}}, 1},                   // list clipped at the last CID
      {"[1 [100000 -100000 2.9]]", {{1, 32767}, {2, -32768}, {3, 2}}, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string label = "f" + std::to_string(n++);
    ZPFont* font = type0(label, "/Encoding /Identity-H", "/W " + c.w);
    ASSERT_NE(font, nullptr) << c.w << ": " << dvkErrorGetMessage();
    ZPObj* w = zpDictProbe(zpFontDictGetDescendant(font->dict), "W");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(zpWidthArrayCountGroups(w->payload.array), c.groups) << c.w;
    // This look-up goes by CID and does not fall back to DW, so -1 separates a CID without an
    // entry from one that has the default width.
    for (auto [cid, expected] : c.widths) EXPECT_EQ(zpCidWidthFind(font, cid, nullptr), expected) << c.w << " CID " << cid;
  }

  // A million items, half of them ranges: the groups stop at their bound and a look-up stays quick.
  std::string big = "[";
  // The CIDs run from 0 to 59999 five times over, each as a range of one. That is 300000 groups in
  // 900000 items.
  for (int i = 0; i < 300000; ++i) big += std::to_string(i % 60000) + " " + std::to_string(i % 60000) + " 7 ";
  big += "]";
  ZPFont* font = type0("big", "/Encoding /Identity-H", "/W " + big);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(font->cidWidthCount, ZP_CID_MAX_WIDTH_GROUPS);
  // Without an entry the answer would be the default 1000, so 7 shows that the last CID of the
  // first pass was kept below the bound.
  EXPECT_EQ(width(font, 59999), 7);
}

TEST_F(CidFonts, VerticalMetricsFromW2ElseDW2) {
  // In W2 a list holds three numbers per CID and a range ends with three: the vertical advance,
  // then the x and y of the origin. CID 11 is the second triple of the first list.
  ZPFont* font = type0("v", "/Encoding /Identity-V",
                       "/W [1 [600]] /DW2 [880 -1000] /W2 [10 [-900 250 770 -950 260 780] 20 30 -800 500 880 "
                       "40 [-1 2] 50 /junk 60 70 1 2 3]");
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  // Without a W2 entry the advance and the y come from DW2, and the x is half the horizontal
  // width: 600 / 2 = 300 for CID 1 and 1000 / 2 = 500 for the others. The results are filled in
  // even when the call returns 0.
  struct Case {
    uint32_t cid;
    int fromW2;
    float w1y, vx, vy;
  } cases[] = {
      {10, 1, -900, 250, 770}, {11, 1, -950, 260, 780}, {12, 0, -1000, 500, 880},  // past the list
      {25, 1, -800, 500, 880},  {40, 0, -1000, 500, 880},                           // a short list gives nothing
      {1, 0, -1000, 300, 880},  {65, 0, -1000, 500, 880},                           // after the junk: not read
  };
  for (const Case& c : cases) {
    float w1y = 0, vx = 0, vy = 0;
    EXPECT_EQ(zpCidFontGetVerticalMetrics(font, c.cid, &w1y, &vx, &vy), c.fromW2) << c.cid;
    EXPECT_FLOAT_EQ(w1y, c.w1y) << c.cid;
    EXPECT_FLOAT_EQ(vx, c.vx) << c.cid;
    EXPECT_FLOAT_EQ(vy, c.vy) << c.cid;
  }
}

TEST_F(CidFonts, WidthsAddedByEditingJoinW) {
  ZPFont* font = type0("f", "/Encoding /Identity-H", "/W [1 [500]]");
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  // Leaving an existing width alone counts as success, so the return value does not tell whether
  // anything was added.
  EXPECT_EQ(zpFontAddCidWidth(font, 1, 900), 0);  // has a width already: unchanged
  EXPECT_EQ(zpFontAddCidWidth(font, 40, 640), 0);
  EXPECT_EQ(zpFontGetAddedWidth(font, 40), 640);
  EXPECT_EQ(width(font, 40), 640);
  // Until this call the new width waits in a list beside W. Flushing moves it into the array and
  // empties the list, and look-ups must answer 640 both before and after.
  EXPECT_EQ(zpFontFlushAddedWidths(font), 0);
  EXPECT_EQ(font->addedWidths, nullptr);
  EXPECT_EQ(width(font, 40), 640);  // now from W
  EXPECT_EQ(width(font, 1), 500);
  EXPECT_EQ(zpWidthArrayCountGroups(zpDictProbe(zpFontDictGetDescendant(font->dict), "W")->payload.array), 2);
}

TEST_F(CidFonts, WWriterMakesRangesOfFiveEqualWidths) {
  struct Case {
    std::vector<int32_t> widths;
    const char* w;
  } cases[] = {
      {{500, 500, 500, 500, 500, 600, 0}, "[0 4 500 5 [600]]"},
      {{500, 500, 500, 500, 500, 600}, "[0 4 500 5 5 600]"},
      {{700, 500, 500, 500, 500}, "[0 [700] 1 4 500]"},
      {{700, 500, 500, 500}, "[0 [700 500 500 500]]"},
      {{500, 500, 0}, "[0 [500 500]]"},
      {{0, 0, 300, 0, 400, 400, 400, 400, 400, 400, 1}, "[2 [300] 4 9 400 10 10 1]"},
      {{-5, -5, -5, -5, -5}, "[0 4 -5]"},
      {{}, "[]"},
  };
  for (const Case& c : cases) {
    ZPDict* dict = zpDictCreate(m.doc);
    ASSERT_EQ(zpCidWidthsWrite(m.doc, dict, c.widths.data(), static_cast<int32_t>(c.widths.size()), 1000), 0);
    ZPObj* w = zpDictProbe(dict, "W");
    // W is written even for no widths at all, as an empty array, and the default width always goes
    // with it.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(arrayText(w), c.w);
    ZPObj* dw = zpDictProbe(dict, "DW");
    ASSERT_NE(dw, nullptr);
    EXPECT_EQ(dw->payload.i, 1000);
  }
}

TEST_F(CidFonts, MarksTakeNoRoom) {
  struct Case {
    uint32_t unicode;
    int mark;
  } cases[] = {{0x0591, 1}, {0x05B9, 0}, {0x0301, 0}, {0x0E31, 1}, {0x0E32, 0}, {0x25CC, 1},
               {0xE000, 1}, {0xF900, 1}, {0xF901, 0}, {0x41, 0}, {0x17DD, 1}, {0x19BB, 0}};
  for (const Case& c : cases) EXPECT_EQ(zpUnicodeIsMark(c.unicode), c.mark) << std::hex << c.unicode;
}

TEST_F(CidFonts, CidToGidMapsAndTheirExtension) {
  // The map is a row of two-byte glyph ids, high byte first, indexed by CID: 0, 5, 7 and 5. Nine
  // bytes therefore give four entries.
  m.stream("map", std::string("\x00\x00\x00\x05\x00\x07\x00\x05\x01", 9));  // odd: the last byte is left
  ZPFont* font = type0("f", "/Encoding /Identity-H", "/CIDToGIDMap @map");
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(font->cidToGidCount, 4);
  EXPECT_EQ(font->cidToGid[2], 7);
  // Glyph 5 belongs to both CID 1 and CID 3. Without a hint the search returns the lower one, and
  // a glyph that no CID maps to gives the -1 passed in.
  EXPECT_EQ(zpFontGidToCid(font, 5, -1), 1);
  EXPECT_EQ(zpFontGidToCid(font, 5, 3), 3);  // a valid hint answers
  EXPECT_EQ(zpFontGidToCid(font, 9, -1), -1);

  // A glyph added to a font without a map: identity up to 57346, the new glyph at 57347.
  ZPFont* identity = type0("g", "/Encoding /Identity-H", "");
  ASSERT_NE(identity, nullptr);
  // A CID of -1 asks for the next free one, and the return value says which was used. A second
  // glyph therefore lands one place further on.
  EXPECT_EQ(zpFontSetCidToGid(identity, -1, 300), ZP_CID_FIRST_ADDED);
  EXPECT_EQ(identity->cidToGidCount, ZP_CID_EXTENDED_MAP);
  EXPECT_EQ(identity->cidToGid[57346], 57346);
  EXPECT_EQ(identity->cidToGid[ZP_CID_FIRST_ADDED], 300);
  EXPECT_EQ(identity->cidToGidChanged, 1);
  EXPECT_EQ(zpFontSetCidToGid(identity, -1, 301), ZP_CID_FIRST_ADDED + 1);
  // Undoing must drop the whole table and not just the two added entries, since a null map is what
  // makes the glyph id equal the CID.
  EXPECT_EQ(zpFontRestoreCidToGid(identity), 0);  // back to no map
  EXPECT_EQ(identity->cidToGid, nullptr);
  EXPECT_EQ(identity->cidToGidCount, 0);
}
