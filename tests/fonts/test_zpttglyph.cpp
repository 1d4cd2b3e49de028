// TrueType glyph outlines: the format 4 and 2 look-ups, simple and compound glyphs to points,
// nested and self-containing compounds, malformed glyph data, and the segments of an outline.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/zppath.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "testutil.h"
#include "tt_testutil.h"

using namespace tttest;

namespace {

const std::string kSquare = simpleGlyph({{{0, 0, true}, {0, 700, true}, {600, 700, true}, {600, 0, true}}});
const std::string kTriangle = simpleGlyph({{{0, 0, true}, {100, 200, true}, {200, 0, true}}});

TEST(TrueTypeGlyph, Format4Lookups) {
  ScopedGlobal global;
  // 0x41..0x46 by delta; 0x130..0x1FF through the glyph id array (0x130 -> 4, 0x131 -> 0, the
  // rest beyond the array).
  std::vector<Segment> segs = {{0x41, 0x46, -0x40, 0}, {0x130, 0x1FF, 0, 4}};
  Program p = open(fontOf(std::vector<std::string>(8, kSquare), cmap({{3, 1, format4(segs, {4, 0})}})));
  ASSERT_TRUE(p);
  EXPECT_EQ(zpTTCmap4Lookup(p.get(), 0x41), 1);
  EXPECT_EQ(zpTTCmap4Lookup(p.get(), 0x46), 6);
  EXPECT_EQ(zpTTCmap4Lookup(p.get(), 0x130), 4);
  EXPECT_EQ(zpTTCmap4Lookup(p.get(), 0x131), 0);
  EXPECT_EQ(zpTTCmap4Lookup(p.get(), 0x1FF), 0);
  // A key before its segment's start is not mapped: no glyph is made up from the key.
  EXPECT_EQ(zpTTCmap4Lookup(p.get(), 0x12F), 0);
  EXPECT_EQ(zpTTCmap4Lookup(p.get(), 0x40), 0);
  EXPECT_EQ(zpTTCmap4Lookup(p.get(), 0x300), 0);
  // The list of covered codes, in segment order.
  EXPECT_EQ(p->segmentCodeCount, 6 + 0xD0);
  EXPECT_EQ(zpTTCodeTableFind(p.get(), 0x130), 6);

  // A symbol cmap: the segment F020..F0FF answers code 0x41 through key 0xF041.
  Program s = open(fontOf(std::vector<std::string>(4, kSquare), cmap({{3, 0, format4({{0xF020, 0xF0FF, -0xF03F, 0}})}})));
  ASSERT_TRUE(s);
  EXPECT_EQ(zpTTCmap4Lookup(s.get(), 0x41), 2);
  EXPECT_EQ(zpTTProgramGlyphOfUnicode(s.get(), 0x42), 3);
  // Glyph ids are taken modulo 65536 whatever the cmap.
  Program w = open(fontOf(std::vector<std::string>(4, kSquare), cmap({{3, 1, format4({{0x8000, 0x8001, 0x8002, 0}})}})));
  ASSERT_TRUE(w);
  EXPECT_EQ(zpTTCmap4Lookup(w.get(), 0x8000), 2);
}

TEST(TrueTypeGlyph, Format2Lookups) {
  ScopedGlobal global;
  // Subheader 0 maps the one-byte codes 0x20..0x21; lead byte 0x81 selects subheader 1 for the
  // trail bytes 0x40..0x41.
  std::string keys;
  for (int i = 0; i < 256; ++i) keys += be16(i == 0x81 ? 8 : 0);
  // Subheaders: idRangeOffset counts from the field to the glyph index entry.
  std::string sub0 = be16(0x20) + be16(2) + be16(0) + be16(2 * 8 - 6 + 0);  // entries 0..1
  std::string sub1 = be16(0x40) + be16(2) + be16(1) + be16(8 - 6 + 4);      // entries 2..3
  std::string glyphIndex = be16(1) + be16(2) + be16(3) + be16(0);
  std::string body = keys + sub0 + sub1 + glyphIndex;
  std::string table = be16(2) + be16(6 + static_cast<int>(body.size())) + be16(0) + body;
  Program p = open(fontOf(std::vector<std::string>(6, kSquare), cmap({{3, 3, table}})));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->cmapFormat, 2);
  EXPECT_EQ(zpTTCmap2Lookup(p.get(), 0x20), 1);
  EXPECT_EQ(zpTTCmap2Lookup(p.get(), 0x21), 2);
  EXPECT_EQ(zpTTCmap2Lookup(p.get(), 0x22), 0);
  EXPECT_EQ(zpTTCmap2Lookup(p.get(), 0x8140), 4);  // 3 + idDelta 1
  EXPECT_EQ(zpTTCmap2Lookup(p.get(), 0x8141), 0);  // a zero entry stays 0
  EXPECT_EQ(zpTTCmap2Lookup(p.get(), 0x81), 0);    // a lead byte alone
  EXPECT_EQ(zpTTCmap2Lookup(p.get(), 0x8240), 0);  // no subheader for 0x82
}

TEST(TrueTypeGlyph, CompoundOfCompoundDrawsEveryComponent) {
  ScopedGlobal global;
  // Glyph 3 is a compound of glyph 1 (moved) and glyph 2 (scaled by -0.5: 0xE000); glyph 4 holds
  // glyph 3 moved again and the triangle by point matching.
  std::string inner = compoundGlyph({{1, 0x2, 10, 20, ""}, {2, 0x2 | 0x8, 1000, 0, be16(0xE000)}});
  std::string outer = compoundGlyph({{3, 0x2, 5, 5, ""}, {2, 0x0, 2, 0, ""}});
  Program p = open(fontOf({kSquare, kSquare, kTriangle, inner, outer}, cmap({{3, 1, format0({})}})));
  ASSERT_TRUE(p);
  ZPTTGlyphPoints pts;
  ASSERT_EQ(zpTTGetGlyphPoints(p.get(), 3, &pts), 0);
  ASSERT_EQ(pts.x.size(), 7u);
  EXPECT_EQ(pts.endPoints, (std::vector<int32_t>{3, 6}));
  EXPECT_FLOAT_EQ(pts.x[0], 10);
  EXPECT_FLOAT_EQ(pts.y[1], 720);
  // The triangle's (100, 200) scaled by -0.5, then moved by the unscaled offset.
  EXPECT_FLOAT_EQ(pts.x[5], 950);
  EXPECT_FLOAT_EQ(pts.y[5], -100);

  ASSERT_EQ(zpTTGetGlyphPoints(p.get(), 4, &pts), 0);
  ASSERT_EQ(pts.x.size(), 10u);
  EXPECT_EQ(pts.endPoints, (std::vector<int32_t>{3, 6, 9}));
  EXPECT_FLOAT_EQ(pts.x[0], 15);
  // Point 2 of the compound so far, (615, 725), meets the triangle's point 0.
  EXPECT_FLOAT_EQ(pts.x[7], 615);
  EXPECT_FLOAT_EQ(pts.y[7], 725);
  EXPECT_FLOAT_EQ(pts.x[8], 715);
}

TEST(TrueTypeGlyph, CompoundsThatNeverEnd) {
  ScopedGlobal global;
  struct Case {
    const char* name;
    std::vector<std::string> glyphs;
    int glyph;
  } cases[] = {
      {"contains itself", {kSquare, compoundGlyph({{1, 0x2, 0, 0, ""}})}, 1},
      {"two that hold each other", {kSquare, compoundGlyph({{2, 0x2, 0, 0, ""}}), compoundGlyph({{1, 0x2, 0, 0, ""}})}, 1},
      {"component out of range", {kSquare, compoundGlyph({{9, 0x2, 0, 0, ""}})}, 1},
      {"point number out of range", {kSquare, compoundGlyph({{0, 0x2, 0, 0, ""}, {0, 0x0, 40, 0, ""}})}, 1},
  };
  for (const Case& c : cases) {
    Program p = open(fontOf(c.glyphs, cmap({{3, 1, format0({})}})));
    ASSERT_TRUE(p) << c.name;
    ZPTTGlyphPoints pts;
    dvkErrorClear();
    EXPECT_EQ(zpTTGetGlyphPoints(p.get(), c.glyph, &pts), DVK_ERR_OUT_OF_RANGE) << c.name;
    EXPECT_TRUE(pts.x.empty()) << c.name;
  }
  // A chain of 40 nested compounds stops at the nesting limit instead of following it.
  std::vector<std::string> chain = {kSquare, kSquare};
  for (int g = 2; g < 42; ++g) chain.push_back(compoundGlyph({{g - 1, 0x2, 1, 0, ""}}));
  Program p = open(fontOf(chain, cmap({{3, 1, format0({})}})));
  ASSERT_TRUE(p);
  ZPTTGlyphPoints pts;
  EXPECT_EQ(zpTTGetGlyphPoints(p.get(), 10, &pts), 0);
  EXPECT_EQ(pts.x.size(), 4u);
  EXPECT_EQ(zpTTGetGlyphPoints(p.get(), 41, &pts), DVK_ERR_OUT_OF_RANGE);
}

TEST(TrueTypeGlyph, ComponentRecordsAndMalformedGlyphs) {
  ScopedGlobal global;
  // 30 components announced: 25 are read.
  std::vector<Component> many(30, Component{1, 0x2, 0, 0, ""});
  std::string big = compoundGlyph(many);
  // A repeat count that runs past the last point.
  std::string repeat = be16(1) + std::string(8, '\0') + be16(2) + be16(0) + std::string("\x09\x05", 2) +
                       std::string(12, '\0');
  Program p = open(fontOf({kSquare, kSquare, big, repeat}, cmap({{3, 1, format0({})}})));
  ASSERT_TRUE(p);
  ZPTTGlyphPoints pts;
  ASSERT_EQ(zpTTGetGlyphPoints(p.get(), 2, &pts), 0);
  EXPECT_EQ(pts.x.size(), 25u * 4);
  GlyphData* slot = zpTTReadGlyph(p.get(), p->scale, p->workingLoca[2], nullptr, 0);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->components, 25);
  EXPECT_EQ(zpTTGetGlyphPoints(p.get(), 3, &pts), DVK_ERR_PARSING);
  EXPECT_EQ(zpTTReadGlyph(p.get(), p->scale, p->workingLoca[3], nullptr, 0), nullptr);
  // A scale of 0xE000 reads as -0.5.
  uint8_t bytes[2] = {0xE0, 0x00};
  EXPECT_FLOAT_EQ(zpTTReadF2Dot14(bytes), -0.5f);
  // A simple glyph's slot holds deltas in thousandths of an em.
  GlyphData* square = zpTTReadGlyph(p.get(), p->scale, p->workingLoca[1], nullptr, 0);
  ASSERT_TRUE(square);
  ASSERT_EQ(square->points, 4);
  EXPECT_FLOAT_EQ(square->yPoints[1], 700);
  EXPECT_FLOAT_EQ(square->xPoints[2], 600);
  EXPECT_FLOAT_EQ(square->yPoints[3], -700);
  EXPECT_EQ(square->endOfContour[3], 1);
}

// The outline's segments, summed from the first move, visit the glyph's points.
TEST(TrueTypeGlyph, OutlineSegments) {
  ScopedGlobal global;
  // A square and a contour of off-curve points only (a circle-like shape).
  std::string glyph = simpleGlyph({{{0, 0, true}, {0, 700, true}, {600, 700, true}, {600, 0, true}},
                                   {{100, 0, false}, {0, 100, false}, {100, 200, false}, {200, 100, false}}});
  std::string fi = simpleGlyph({{{0, 0, false}, {0, 100, true}, {100, 100, false}, {100, 0, true}}});
  Program p = open(fontOf({kSquare, glyph, fi}, cmap({{3, 1, format0({})}})));
  ASSERT_TRUE(p);
  DVKChain* pool = dvkChainCreate(4096);
  ZPFontPath outline{};
  outline.pool = pool;
  ASSERT_EQ(zpTTGlyphOutline(p.get(), 1, &outline), 0);
  EXPECT_FLOAT_EQ(outline.advanceX, 510);
  std::vector<int> kinds;
  std::vector<std::pair<float, float>> ends;
  float x = 0, y = 0;
  for (ZPPathSeg* s = outline.firstSegment; s; s = s->next) {
    const float* v = zpPathSegValues(s);
    kinds.push_back(zpPathSegKind(s));
    if (zpPathSegKind(s) == 24) x += v[0] + v[2], y += v[1] + v[3];
    else x += v[0], y += v[1];
    ends.emplace_back(x, y);
  }
  // Square: move, three lines and the closing line; off-curve contour: a move to the midpoint of
  // its first and last points, then four quadratic pieces back to it.
  EXPECT_EQ(kinds, (std::vector<int>{9, 8, 8, 8, 8, 9, 24, 24, 24, 24}));
  EXPECT_EQ(ends[2], std::make_pair(600.0f, 700.0f));
  EXPECT_EQ(ends[4], std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(ends[5], std::make_pair(150.0f, 50.0f));
  EXPECT_EQ(ends[6], std::make_pair(50.0f, 50.0f));
  EXPECT_EQ(ends[9], std::make_pair(150.0f, 50.0f));

  // A contour starting off-curve starts at its last on-curve point.
  ZPFontPath second{};
  second.pool = pool;
  ASSERT_EQ(zpTTGlyphOutline(p.get(), 2, &second), 0);
  const float* move = zpPathSegValues(second.firstSegment);
  EXPECT_FLOAT_EQ(move[0], 100);
  EXPECT_FLOAT_EQ(move[1], 0);
  // An empty glyph has no outline.
  Program q = open(fontOf({kSquare, ""}, cmap({{3, 1, format0({})}})));
  ZPFontPath none{};
  none.pool = pool;
  EXPECT_EQ(zpTTGlyphOutline(q.get(), 1, &none), 73);
  EXPECT_EQ(none.firstSegment, nullptr);
  dvkChainFree(pool);
}

}  // namespace

namespace {

// A raw font over a program made in the test (the bytes stay the test's).
struct RawProgram {
  std::string bytes;
  ZPRawFont* raw = nullptr;
  explicit RawProgram(std::string program) : bytes(std::move(program)) {
    raw = zpRawFontAlloc(nullptr, ZPRAW_KIND_TRUETYPE, "test");
    if (raw && zpTrueTypeRawFontAttach(raw, nullptr, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0) != 0) {
      zpRawFontFree(raw);
      raw = nullptr;
    }
  }
  ~RawProgram() { zpRawFontFree(raw); }
};

// The x of every point the segments reach.
std::vector<float> reachedX(const ZPFontPath* outline) {
  std::vector<float> xs;
  float x = 0;
  for (const ZPPathSeg* s = outline->firstSegment; s; s = s->next) {
    const float* v = zpPathSegValues(s);
    x += zpPathSegKind(s) == 24 ? v[0] + v[2] : v[0];
    xs.push_back(x);
  }
  return xs;
}

}  // namespace

// Codes draw their glyph as a path visual with its advance; the fi and fl codes of a font without
// glyphs of their own are built from f and i or l, and give nothing when a part is missing.
TEST(TrueTypeGlyph, CharOutlinesAndComposedLigatures) {
  ScopedGlobal global;
  std::vector<uint8_t> codes(256, 0);
  codes['f'] = 1;
  codes['i'] = 2;
  codes['A'] = 1;
  std::string f = simpleGlyph({{{0, 0, true}, {0, 700, true}, {300, 700, true}, {300, 0, true}}});
  std::string i = simpleGlyph({{{50, 0, true}, {50, 500, true}, {150, 500, true}, {150, 0, true}}});
  RawProgram program(fontOf({kSquare, f, i}, cmap({{1, 0, format0(codes)}})));
  ASSERT_TRUE(program.raw);
  DVKChain* pool = dvkChainCreate(4096);
  ZPFontPath* outline = zpFontPathCreate(nullptr, pool);
  ASSERT_EQ(zpTrueTypeCharOutline(nullptr, program.raw, outline, 'A'), outline);
  EXPECT_FLOAT_EQ(outline->advanceX, 510);
  EXPECT_FLOAT_EQ(outline->totalAdvanceX, 510);
  ASSERT_TRUE(outline->path);
  EXPECT_EQ(reachedX(outline), (std::vector<float>{0, 0, 300, 300, 0}));
  free(outline);

  // fi: the i follows the f at the f's rightmost x (300).
  outline = zpFontPathCreate(nullptr, pool);
  ASSERT_EQ(zpTrueTypeCharOutline(nullptr, program.raw, outline, 222), outline);
  ASSERT_TRUE(outline->path);
  EXPECT_EQ(reachedX(outline), (std::vector<float>{0, 0, 300, 300, 0, 350, 350, 450, 450, 350}));
  free(outline);
  // fl without an l: no outline.
  outline = zpFontPathCreate(nullptr, pool);
  EXPECT_EQ(zpTrueTypeCharOutline(nullptr, program.raw, outline, 223), nullptr);
  EXPECT_EQ(outline->path, nullptr);
  free(outline);
  // A code without a glyph has no outline: .notdef (glyph 0) is never drawn for it here.
  outline = zpFontPathCreate(nullptr, pool);
  EXPECT_EQ(zpTTCodeToGlyph(nullptr, program.raw, 'Z', nullptr), 0);
  free(outline);
  dvkChainFree(pool);
}

// Format 4 segments that all cover the whole plane: the list of covered codes stays bounded.
TEST(TrueTypeGlyph, OverlappingSegmentsStayBounded) {
  ScopedGlobal global;
  std::vector<Segment> segs(2000, Segment{0, 0xFFFE, 1, 0});
  Program p = open(fontOf({kSquare, kSquare}, cmap({{3, 1, format4(segs)}})));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->segmentCodeCount, 0x10000);
  EXPECT_EQ(zpTTCmap4Lookup(p.get(), 0), 1);
}
