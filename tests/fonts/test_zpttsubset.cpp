// TrueType subsetting of programs in memory: the glyphs kept and renumbered, composite components
// rewritten, metrics and cmap lookups as before, a well-formed file (sorted directory, checksums,
// checkSumAdjustment), and malformed programs that give empty glyphs instead of faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "fonts/zpttsubset.h"
#include "runtime/diag.h"
#include "tt_testutil.h"

using namespace tttest;

namespace {

struct Subset {
  ZPTTSubset s{};
  int rc = 0;
  Subset(const std::string& font, std::vector<int32_t> glyphs, std::vector<uint32_t> keys) {
    rc = zpTTSubsetMake(reinterpret_cast<const uint8_t*>(font.data()), font.size(), 0, glyphs.data(),
                        static_cast<int32_t>(glyphs.size()), keys.data(), static_cast<int32_t>(keys.size()), &s);
  }
  ~Subset() { zpTTSubsetFree(&s); }
  Program open() const { return Program(zpTTProgramOpen(s.data, s.length, 0, ZPTT_DATA_BORROW)); }
  // The bytes of glyph g of the subset.
  std::string glyph(int32_t g) const {
    Program p = open();
    uint32_t n = 0;
    const uint8_t* glyf = zpTTProgramTable(p.get(), "glyf", &n);
    uint32_t locaLength = 0;
    const uint8_t* loca = zpTTProgramTable(p.get(), "loca", &locaLength);
    bool shortLoca = zpTTGetUShort(zpTTProgramTable(p.get(), "head", nullptr) + 50) == 0;
    auto at = [&](int32_t i) { return shortLoca ? 2u * zpTTGetUShort(loca + 2 * i) : zpTTGetULong(loca + 4 * i); };
    return std::string(reinterpret_cast<const char*>(glyf) + at(g), at(g + 1) - at(g));
  }
};

// The file's directory is sorted, every table checksum and head's checkSumAdjustment hold, and the
// program reads again.
void expectWellFormed(const ZPTTSubset& s) {
  ASSERT_NE(s.data, nullptr);
  uint16_t count = zpTTGetUShort(s.data + 4);
  uint32_t sum = 0;
  std::string lastTag;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = s.data + 12 + 16 * i;
    std::string tag(reinterpret_cast<const char*>(entry), 4);
    EXPECT_LT(lastTag, tag);
    lastTag = tag;
    uint32_t offset = zpTTGetULong(entry + 8), length = zpTTGetULong(entry + 12);
    ASSERT_LE(static_cast<size_t>(offset) + length, s.length);
    std::vector<uint8_t> table(s.data + offset, s.data + offset + length);
    if (tag == "head") memset(table.data() + 8, 0, 4);
    EXPECT_EQ(zpFontFileTableChecksum(table.data(), table.size()), zpTTGetULong(entry + 4)) << tag;
  }
  for (size_t i = 0; i + 4 <= s.length; i += 4) sum += zpTTGetULong(s.data + i);
  EXPECT_EQ(sum, 0xB1B0AFBAu);  // the whole file with checkSumAdjustment in place
  Program p(zpTTProgramOpen(s.data, s.length, 0, ZPTT_DATA_BORROW));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->numGlyphs, s.newGlyphCount);
}

std::string box(int x) { return simpleGlyph({{{x, 0, true}, {x + 100, 0, true}, {x + 100, 100, true}}}); }

// Glyph data as the font held it: the glyph's bytes and at most the padding after them.
void expectGlyph(const std::string& data, const std::string& glyph) {
  EXPECT_EQ(data.substr(0, glyph.size()), glyph);
  EXPECT_LT(data.size(), glyph.size() + 4);
}

}  // namespace

TEST(TTSubset, TwoLettersGiveNotdefAndThemWithTheirMetricsAndOneSegment) {
  std::string font = fontOf({box(0), box(10), box(20), box(30)}, cmap({{3, 1, format4({{65, 67, -64, 0}})}}));
  Subset sub(font, {}, {65, 66});
  ASSERT_EQ(sub.rc, 0);
  expectWellFormed(sub.s);
  EXPECT_EQ(sub.s.newGlyphCount, 3);
  EXPECT_EQ(sub.s.newIndex[3], -1);
  Program p = sub.open();
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(p.get(), 65), 1);
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(p.get(), 66), 2);
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(p.get(), 67), 0);
  // One format 4 subtable: 65-66 and the closing segment.
  uint32_t cmapLength = 0;
  const uint8_t* table = zpTTProgramTable(p.get(), "cmap", &cmapLength);
  ASSERT_GE(cmapLength, 12u);
  const uint8_t* f4 = table + zpTTGetULong(table + 8);
  ASSERT_EQ(zpTTGetUShort(f4), 4);
  ASSERT_EQ(zpTTGetUShort(f4 + 6), 4);      // segCountX2
  EXPECT_EQ(zpTTGetUShort(f4 + 14), 66);    // endCode[0]
  EXPECT_EQ(zpTTGetUShort(f4 + 16), 0xFFFF);
  EXPECT_EQ(zpTTGetUShort(f4 + 20), 65);    // startCode[0]
  EXPECT_EQ(static_cast<int16_t>(zpTTGetUShort(f4 + 24)), -64);  // idDelta[0]
  // Advances in font units as stored (510 and 520), glyph data as it was.
  EXPECT_EQ(p->advanceUnits[1], 510);
  EXPECT_EQ(p->advanceUnits[2], 520);
  expectGlyph(sub.glyph(2), box(20));
}

TEST(TTSubset, EveryCmapSubtableKeepsItsKeptCodes) {
  std::vector<uint8_t> bytes(256, 0);
  bytes[0x41] = 2;
  bytes[0x42] = 3;
  std::string font = fontOf({box(0), box(1), box(2), box(3)},
                            cmap({{1, 0, format0(bytes)}, {3, 0, format6(0xF041, {2, 3})}}));
  Subset sub(font, {3}, {});
  ASSERT_EQ(sub.rc, 0);
  expectWellFormed(sub.s);
  ASSERT_EQ(sub.s.newGlyphCount, 2);
  Program p = sub.open();
  // The symbol subtable is the one the program reads: 0xF042 still reaches the glyph, 0xF041 not.
  EXPECT_EQ(zpTTCmapLookup(p.get(), 0xF042), 1);
  EXPECT_EQ(zpTTCmapLookup(p.get(), 0xF041), 0);
  EXPECT_EQ(p->cmapCount, 2);
}

TEST(TTSubset, CompositeGlyphsBringTheirComponentsUnderNewNumbers) {
  // Glyph 5 is made of glyphs 2 and 4; glyphs 1 and 3 are not used.
  std::string composite = compoundGlyph({{2, 0x2, 0, 0, ""}, {4, 0x2, 300, 0, ""}});
  std::string font = fontOf({box(0), box(1), box(2), box(3), box(4), composite}, cmap({{3, 1, format4({{0xC5, 0xC5, 5 - 0xC5, 0}})}}));
  Subset sub(font, {}, {0xC5});
  ASSERT_EQ(sub.rc, 0);
  expectWellFormed(sub.s);
  EXPECT_EQ(sub.s.newGlyphCount, 4);
  EXPECT_EQ(sub.s.newIndex[2], 1);
  EXPECT_EQ(sub.s.newIndex[4], 2);
  EXPECT_EQ(sub.s.newIndex[5], 3);
  std::string data = sub.glyph(3);
  ASSERT_GE(data.size(), 22u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  EXPECT_EQ(zpTTGetUShort(bytes + 12), 1);  // first component's glyphIndex
  EXPECT_EQ(zpTTGetUShort(bytes + 20), 2);  // second: 8 bytes further (word arguments)
}

TEST(TTSubset, MalformedGlyphsAreWrittenEmptyAndTheRestStays) {
  std::string self = compoundGlyph({{1, 0x2, 0, 0, ""}});
  std::string cycleA = compoundGlyph({{2, 0x2, 0, 0, ""}});
  std::string cycleB = compoundGlyph({{1, 0x2, 0, 0, ""}});
  std::string pastEnd = compoundGlyph({{700, 0x2, 0, 0, ""}});
  std::string cut = compoundGlyph({{2, 0x2, 0, 0, ""}, {2, 0x2, 0, 0, ""}}).substr(0, 18);
  struct Case {
    const char* what;
    std::vector<std::string> glyphs;
  };
  std::vector<Case> cases = {
      {"refers to itself", {box(0), self, box(2)}},
      {"two glyphs refer to each other", {box(0), cycleA, cycleB}},
      {"component past the glyph count", {box(0), pastEnd, box(2)}},
      {"composite cut inside an entry", {box(0), cut, box(2)}},
      {"shorter than a glyph header", {box(0), std::string("\0\1\0\0", 4), box(2)}},
  };
  // Composites nested deeper than the limit: glyph i is made of glyph i + 1.
  std::vector<std::string> chain = {box(0)};
  for (int i = 1; i <= ZPTT_MAX_COMPOUND_DEPTH + 3; ++i) chain.push_back(compoundGlyph({{i + 1, 0x2, 0, 0, ""}}));
  chain.push_back(box(9));
  cases.push_back({"nested deeper than the limit", chain});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string font = fontOf(c.glyphs, cmap({{3, 1, format4({{65, 65, 1 - 65, 0}})}}));
    Subset sub(font, {}, {65});
    ASSERT_EQ(sub.rc, 0);
    expectWellFormed(sub.s);
    EXPECT_GE(sub.s.emptied, 1);
    expectGlyph(sub.glyph(0), box(0));
  }
}

TEST(TTSubset, LocaThatRunsBackwardsOrPastGlyfGivesEmptyGlyphs) {
  std::string font = fontOf({box(0), box(1), box(2)}, cmap({{3, 1, format4({{65, 66, 1 - 65, 0}})}}));
  // loca is long: entries at 4-byte steps. Glyph 1 ends before it starts; glyph 2 ends past glyf.
  size_t loca = font.find("loca");
  ASSERT_NE(loca, std::string::npos);
  uint32_t locaAt = zpTTGetULong(reinterpret_cast<const uint8_t*>(font.data()) + loca + 8);
  std::string backwards = font, past = font;
  backwards.replace(locaAt + 8, 4, be32(4));
  past.replace(locaAt + 12, 4, be32(0x7FFFFFF0));
  for (const std::string& f : {backwards, past}) {
    Subset sub(f, {}, {65, 66});
    ASSERT_EQ(sub.rc, 0);
    expectWellFormed(sub.s);
    EXPECT_EQ(sub.s.newGlyphCount, 3);
    expectGlyph(sub.glyph(0), box(0));
  }
}

TEST(TTSubset, GlyphCountsAtTheEdgesOfTheFormat) {
  std::string glyphs = fontOf({box(0), box(1)}, cmap({{3, 1, format4({{65, 65, 1 - 65, 0}})}}));
  // maxp says 0 glyphs: nothing to subset, an error and no file.
  std::string none = glyphs;
  size_t maxpDir = none.find("maxp");
  uint32_t maxpAt = zpTTGetULong(reinterpret_cast<const uint8_t*>(none.data()) + maxpDir + 8);
  none.replace(maxpAt + 4, 2, be16(0));
  Subset empty(none, {0}, {65});
  EXPECT_NE(empty.rc, 0);
  EXPECT_EQ(empty.s.data, nullptr);
  // maxp says 65535 glyphs over a loca of three entries: the glyphs loca does not reach are empty.
  std::string many = glyphs;
  many.replace(maxpAt + 4, 2, be16(65535));
  Subset sub(many, {1, 65534, 70000, -1}, {65});
  ASSERT_EQ(sub.rc, 0);
  expectWellFormed(sub.s);
  EXPECT_EQ(sub.s.oldGlyphCount, 65535);
  EXPECT_EQ(sub.s.newGlyphCount, 3);  // .notdef, glyph 1 and the empty glyph 65534
  expectGlyph(sub.glyph(1), box(1));
  EXPECT_EQ(sub.glyph(2), "");
}

TEST(TTSubset, ProgramsWithoutTheNeededTablesFail) {
  std::string font = fontOf({box(0), box(1)}, cmap({{3, 1, format4({})}}));
  size_t at = font.find("hhea");
  std::string noHhea = font;
  noHhea.replace(at, 4, "xxxx");
  Subset sub(noHhea, {1}, {});
  EXPECT_NE(sub.rc, 0);
  EXPECT_EQ(sub.s.data, nullptr);
  std::string junk = "not a font at all";
  Subset bad(junk, {1}, {});
  EXPECT_NE(bad.rc, 0);
}

TEST(TTSubset, OverlappingCmapSegmentsAreReadWithinABound) {
  // Thousands of segments that each cover every code: read as they are, billions of pairs.
  std::vector<Segment> segments(8000, Segment{0, 0xFFFE, 1, 0});
  std::string font = fontOf({box(0), box(1), box(2)}, cmap({{3, 1, format4(segments)}}));
  Subset sub(font, {}, {65});
  ASSERT_EQ(sub.rc, 0);
  expectWellFormed(sub.s);
  EXPECT_LE(sub.s.newGlyphCount, 3);
}
