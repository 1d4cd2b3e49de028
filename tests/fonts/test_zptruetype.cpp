// TrueType programs: the table directory, the choice of cmap subtable, the code tables, metrics,
// post names and the naming table, and programs that lie about their sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tt_testutil.h"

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
  std::string groups = be32(0x41) + be32(0x43) + be32(1) + be32(0x1F600) + be32(0x1F601) + be32(4);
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
