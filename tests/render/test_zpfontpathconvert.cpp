// Glyph outlines in charstring form converted to absolute page paths, and the outlines of clipping
// text gathered into the render's text clip path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "content/zptextvisual.h"
#include "fonts/font_testutil.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "pdf/zpfdict.h"
#include "render/riporvalo.h"
#include "render/zpfontpathconvert.h"
#include "runtime/dvkchainbuff.h"

namespace {

// The same form serves both sides of a test: relative deltas going in, absolute page coordinates
// coming out. A close has a kind and no values.
struct Element {
  uint8_t kind;
  std::vector<float> values;
};

// Ownership is split: the test frees the records, the raw font and the text, while the outlines
// live in the pool and go with it. Type 3 is used because its FontMatrix can be set in the program
// dictionary.
class FontPathConvert : public MemDocTest {
 protected:
  DVKChain* pool = nullptr;
  ZPFont* font = nullptr;
  ZPRawFont* raw = nullptr;
  std::vector<ZPFontPath*> records;
  ZPText* text = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MemDocTest::SetUp());
    pool = dvkChainCreate(4096);
    // FontMatrix [0.5 0 0 0.5] and a glyph matrix of 2: one glyph unit is one point.
    font = zeroFontRecord(m.doc, m.value("<< /Type /Font /Subtype /Type1 >>", ZPOBJ_DICT).payload.dict);
    raw = zpRawFontAlloc(m.doc, ZPRAW_KIND_TYPE3, "test rawFont");
    raw->programDict = zpDictCreate(m.doc);
    // The translation of 7 and the 40 in the text matrix below are there to be ignored: a delta of
    // 1 becomes 1 x 0.5 x 2 = 1 point, and either offset leaking in would shift the expected
    // coordinates.
    ZPObj matrix = m.value("[0.5 0 0 0.5 7 7]", ZPOBJ_ARRAY);
    zpDictPut(raw->programDict, zpNameIntern("FontMatrix"), &matrix);
    font->rawFont = raw;
    ZPRect box{30, 0, 0, 60};
    ZPCharArray* chars = zpCharArrayCreate(nullptr, 1, "test chars");
    chars->count = 1;
    text = zpTextCreate(font, 1, 0, &box, chars);
    ASSERT_NE(text, nullptr);
    text->matrix = ZPMatrix{2, 0, 0, 2, 40, 40};
  }
  void TearDown() override {
    // The records go before the pool, since the paths they point to are allocated from it.
    for (ZPFontPath* r : records) zpFontPathFree(r);
    // Detached first, so that the font record holds no pointer to the raw font freed on the next
    // line.
    if (font) font->rawFont = nullptr;
    zpRawFontFree(raw);
    zpTextFree(text);
    dvkChainFree(pool);
  }

  // A glyph record holding an outline of the elements.
  ZPFontPath* record(const std::vector<Element>& elements) {
    ZPFontPath* r = zpFontPathCreate(m.doc, pool);
    records.push_back(r);  // the records are the test's; their paths live in the pool
    ZPVisual* path = zpVisualCreate(pool, ZPVISUAL_PATH, nullptr);
    // The link holds the address of the pointer to fill next: first the path's own segment
    // pointer, then each segment's next. This keeps stream order without treating the first
    // segment apart, and an empty list leaves the path as it was created.
    ZPPathSeg** link = &reinterpret_cast<ZPPath*>(path)->segments;
    for (const Element& e : elements) {
      auto* s = static_cast<ZPPathSeg*>(dvkChainAlloc(pool, zpPathSegSize(e.values.size())));
      // The kind sits in the top 8 bits and the number of floats in the low 24, so a curve carries
      // 6 there and a close 0. The count must match the size allocated above, because readers take
      // it to know how many values follow.
      s->header = static_cast<uint32_t>(e.kind) << 24 | static_cast<uint32_t>(e.values.size());
      s->next = nullptr;
      for (size_t i = 0; i < e.values.size(); i++) zpPathSegValues(s)[i] = e.values[i];
      *link = s;
      link = &s->next;
    }
    zpFontPathSetPath(r, path);
    return r;
  }

  static std::vector<Element> elementsOf(const ZPVisual* path) {
    std::vector<Element> out;
    for (const ZPPathSeg* s = reinterpret_cast<const ZPPath*>(path)->segments; s; s = s->next) {
      const float* v = zpPathSegValues(s);
      // The values are copied, so the result stays valid when the path is changed later.
      out.push_back({zpPathSegKind(s), std::vector<float>(v, v + zpPathSegCount(s))});
    }
    return out;
  }
};

// Gives one string per outline, so a mismatch prints both outlines in full. Values are cut to
// whole numbers, which suits tests whose coordinates are whole.
std::string describe(const std::vector<Element>& elements) {
  std::string out;
  for (const Element& e : elements) {
    out += std::to_string(e.kind);
    for (float v : e.values) out += " " + std::to_string(static_cast<int>(v));
    out += "; ";
  }
  return out;
}

}  // namespace

// The current point matters in two ways. After the outline's own close it is back at the subpath's
// start, so the move by (10, 0) gives 101 + 10 = 111. A close that the conversion inserts leaves
// it alone, so the move by (0, 5) goes from (114, 54) to (114, 59). A close goes before every
// later move, even after an existing one, and the final move keeps its raw (9, 9).
TEST_F(FontPathConvert, RelativeElementsBecomeAbsoluteWithClosesBetweenSubpaths) {
  // Three subpaths: a closed triangle, a curve and a two-point segment, a lone line; then a move
  // that ends the outline.
  ZPFontPath* r = record({{ZPSEG_MOVE, {1, 1}},
                          {ZPSEG_LINE, {2, 0}},
                          {ZPSEG_LINE, {0, 2}},
                          {ZPSEG_CLOSE, {}},
                          {ZPSEG_MOVE, {10, 0}},
                          {ZPSEG_CURVE, {1, 0, 1, 1, 0, 1}},
                          {ZPSEG_TWO_POINT, {1, 0, 0, 1}},
                          {ZPSEG_MOVE, {0, 5}},
                          {ZPSEG_LINE, {3, 0}},
                          {ZPSEG_MOVE, {9, 9}}});
  ZPPoint at{100, 50};
  RipGlyphPositions positions{1, &at};
  ZPVisual** paths = zpFontPathArrayConvertToAbsolute(&text->header, font, &positions, &r);
  ASSERT_NE(paths, nullptr) << dvkErrorGetMessage();
  // The conversion works in place: the entry is the record's own path, so its relative values are
  // gone afterwards and the record can't be converted a second time.
  ASSERT_EQ(paths[0], zpFontPathGetPath(r));
  // One glyph unit is one point (0.5 x 2); the FontMatrix's and the text's translations are not used.
  EXPECT_EQ(describe(elementsOf(paths[0])),
            describe({{ZPSEG_MOVE, {101, 51}},
                      {ZPSEG_LINE, {103, 51}},
                      {ZPSEG_LINE, {103, 53}},
                      {ZPSEG_CLOSE, {}},
                      {ZPSEG_CLOSE, {}},
                      {ZPSEG_MOVE, {111, 51}},
                      {ZPSEG_CURVE, {112, 51, 113, 52, 113, 53}},
                      {ZPSEG_TWO_POINT, {114, 53, 114, 54}},
                      {ZPSEG_CLOSE, {}},
                      {ZPSEG_MOVE, {114, 59}},
                      {ZPSEG_LINE, {117, 59}},
                      {ZPSEG_CLOSE, {}},
                      {ZPSEG_MOVE, {9, 9}}}));
  // Just the array is freed here; the paths in it belong to the pool.
  free(paths);
}

TEST_F(FontPathConvert, GlyphsWithoutOutlineLeaveEmptyEntriesAndAFontWithoutProgramFails) {
  ZPFontPath* empty = zpFontPathCreate(m.doc, pool);  // a record without outline
  records.push_back(empty);
  // A record without a path and a missing record are treated alike: the entry is null and the
  // array still has one place per glyph, so indexes keep matching the positions.
  ZPFontPath* glyphs[3] = {record({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {1, 0}}}), empty, nullptr};
  ZPPoint at[3] = {{0, 0}, {10, 0}, {20, 0}};
  RipGlyphPositions positions{3, at};
  ZPVisual** paths = zpFontPathArrayConvertToAbsolute(&text->header, font, &positions, glyphs);
  ASSERT_NE(paths, nullptr);
  EXPECT_NE(paths[0], nullptr);
  EXPECT_EQ(paths[1], nullptr);
  EXPECT_EQ(paths[2], nullptr);
  free(paths);
  font->rawFont = nullptr;
  EXPECT_EQ(zpFontPathArrayConvertToAbsolute(&text->header, font, &positions, glyphs), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 15);
  EXPECT_STREQ(dvkErrorGetMessage(), "RawFont pointer is NULL");
  font->rawFont = raw;
}

TEST_F(FontPathConvert, ClippingTextIsGatheredIntoOnePathOfTheRender) {
  auto square = [&]() {
    return record({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {4, 0}}, {ZPSEG_LINE, {0, 4}}, {ZPSEG_LINE, {-4, 0}}});
  };
  // This array hides the fixture's member of the same name. The lambda goes through record(),
  // which still adds to the member, so TearDown frees these records too.
  ZPFontPath* records[2] = {square(), square()};
  ZPPoint at[2] = {{0, 0}, {10, 0}};
  RipGlyphPositions positions{2, at};
  RendStruct rs{};
  ASSERT_EQ(ripAddTextClipPath(&rs, &text->header, font, &positions, records), 0) << dvkErrorGetMessage();
  // The first glyph's path becomes the clip path and the later outlines are joined to it, so the
  // render borrows memory from the pool.
  ASSERT_EQ(rs.clip.textPath, zpFontPathGetPath(records[0]));
  // Both squares, each closed, in glyph order.
  std::vector<Element> joined = elementsOf(rs.clip.textPath);
  // Each square is a move, three lines and the close the conversion adds, 5 elements. The second
  // one therefore starts at index 5 and ends at index 9.
  ASSERT_EQ(joined.size(), 10u);
  EXPECT_EQ(joined[5].kind, ZPSEG_MOVE);
  EXPECT_EQ(joined[5].values, (std::vector<float>{10, 0}));
  EXPECT_EQ(joined[9].kind, ZPSEG_CLOSE);
  // The box comes from the text and not from the outlines, which reach no further than 10 + 4 =
  // 14.
  EXPECT_FLOAT_EQ(rs.clip.textPath->bbox.right, 60);
  // A second run of clipping text is appended, and the box covers both.
  ZPFontPath* more[1] = {square()};
  ZPPoint far{200, 100};
  RipGlyphPositions one{1, &far};
  text->header.bbox = ZPRect{110, 200, 100, 210};
  ASSERT_EQ(ripAddTextClipPath(&rs, &text->header, font, &one, more), 0);
  // The 10 elements from before plus 5 for the new square.
  EXPECT_EQ(elementsOf(rs.clip.textPath).size(), 15u);
  EXPECT_FLOAT_EQ(rs.clip.textPath->bbox.right, 210);
  EXPECT_FLOAT_EQ(rs.clip.textPath->bbox.top, 110);
  EXPECT_FLOAT_EQ(rs.clip.textPath->bbox.left, 0);
}
