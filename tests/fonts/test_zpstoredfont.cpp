// Stored fonts: look-up by text state (near and exact), the glyph tree, the per-font limits and
// what emptying and freeing give back.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fonts/font_testutil.h"
#include "fonts/zprawfont.h"
#include "fonts/zpstoredfont.h"
#include "pdf/zpfdict.h"
#include "pdf_testutil.h"
#include "runtime/dvkmalloc.h"
#include "fonts/zpdocfonts.h"

namespace {

// Drives a document's stored fonts through their whole life: a request is looked up, added on a
// miss, filled with glyphs, emptied and freed. The fixture creates the head record on the document
// and keeps it in `head`, whose list links and glyph, byte and stamp totals the tests compare with
// those of the single stored font. `getOrAdd` passes the id handed out by Get on to Add, while
// `add` puts the blocks made by `glyph` into a slot. Tests that need finer control call Get, Find
// or the tree functions directly.
class StoredFontTest : public DocTest {
 protected:
  ZPStoredFonts* head = nullptr;
  // These records come from plain `calloc`, outside the document, so the fixture remembers them
  // and frees them itself in TearDown.
  std::vector<ZPRawFont*> rawFonts;

  void SetUp() override {
    DocTest::SetUp();
    ASSERT_EQ(zpDocCreateStoredFonts(doc), 0);
    head = zpDocFonts(doc)->fontLookup;
    ASSERT_NE(head, nullptr);
  }
  void TearDown() override {
    // Has to run while the document still exists, because the stored fonts are reached through it;
    // the base TearDown therefore comes last.
    zpDocFreeStoredFonts(doc);
    for (ZPRawFont* raw : rawFonts) free(raw);
    DocTest::TearDown();
  }

  // A raw program whose dictionary has the FontName (none when name is NULL).
  ZPRawFont* rawFont(const char* name) {
    auto* raw = static_cast<ZPRawFont*>(calloc(1, sizeof(ZPRawFont)));
    raw->programDict = zpDictCreate(doc);
    if (name) zpDictPutName(raw->programDict, "FontName", name);
    rawFonts.push_back(raw);
    return raw;
  }
  ZPFont* font(float italicAngle = 0) {
    ZPDict* dict = zpDictCreate(doc);
    // An angle of 0 leaves the key out altogether. Get treats the missing key as 0, which is why
    // fonts added with angle 0 are found again.
    if (italicAngle != 0) zpDictPutReal(dict, "ItalicAngle", italicAngle);
    return zeroFontRecord(doc, dict);
  }
  // Builds one fixed text state, so two requests differ only in what the caller passes or changes
  // afterwards. Elements 4 and 5 of `matrix2` are a non-zero translation, which the look-up is
  // expected to ignore.
  ZPStoredFontRequest request(ZPFont* f, ZPRawFont* raw, float size = 12) {
    ZPStoredFontRequest r{};
    r.doc = doc;
    r.font = f;
    r.rawFont = raw;
    const float m1[6] = {1, 0, 0, 1, 0, 0};
    const float m2[6] = {2, 0, 0.5f, 2, 100, 200};
    memcpy(r.matrix1, m1, sizeof m1);
    memcpy(r.matrix2, m2, sizeof m2);
    r.size = size;
    r.kind = 1;
    return r;
  }
  // Get, and Add when nothing matched, as the rasteriser does.
  ZPStoredFont* getOrAdd(const ZPStoredFontRequest& r, uint32_t* counter, ZPStoredFont* hint,
                         float italicAngle = 0) {
    // A null result has two meanings, told apart by the id: still negative means Get refused the
    // request, and nothing may be added; otherwise it is the new id that Add must be given.
    int32_t id = -1;
    ZPStoredFont* sf = zpStoredFontGet(&r, counter, hint, &id);
    if (!sf && id >= 0) sf = zpStoredFontAdd(&r, head, id, italicAngle);
    return sf;
  }
  // A glyph whose two buffers are real heap blocks, so emptying that forgets one leaks.
  static ZPStoredGlyph glyph(int32_t glyphId, int64_t bytes = 64, int32_t code = 'A') {
    // `bytes` is only the figure that gets accounted and is unrelated to the two 16-byte blocks,
    // so a test can reach the byte limit without allocating that much.
    ZPStoredGlyph g{};
    g.glyphId = glyphId;
    g.code = code;
    g.bytes = bytes;
    g.pixels = dvkMalloc(16, "test pixels");
    g.outline = dvkMalloc(16, "test outline");
    return g;
  }
  int32_t add(ZPStoredFont* sf, const ZPStoredGlyph& g, float advance = 0) {
    ZPStoredGlyphMetrics m{};
    m.advanceX = advance;
    // Starts at -2 because -1 is a real answer, given for the blank marker; a slot that was never
    // written would therefore show up.
    int32_t slot = -2;
    // The buffers are not freed here after the call, whether or not the glyph took a slot.
    EXPECT_EQ(zpStoredFontAddGlyph(head, sf, &g, &m, &slot), 0);
    return slot;
  }
};

TEST_F(StoredFontTest, SameTextStateReusesTheStoredFontAndANewOneTakesTheNextId) {
  ZPFont* f = font();
  ZPStoredFontRequest r = request(f, rawFont("Gentium-Regular"));
  uint32_t counter = 7;
  int32_t id = 0;
  // A miss raises the counter first and hands out the raised value: 7 becomes 8, and the id is 8.
  EXPECT_EQ(zpStoredFontGet(&r, &counter, nullptr, &id), nullptr);
  EXPECT_EQ(counter, 8u);
  EXPECT_EQ(id, 8);
  ZPStoredFont* sf = zpStoredFontAdd(&r, head, id, 0);
  ASSERT_NE(sf, nullptr);
  EXPECT_EQ(sf->useCount, 1);
  EXPECT_EQ(head->head, sf);
  EXPECT_EQ(head->tail, sf);

  // Found by the walk: use count raised. Found as the hint: taken as it is.
  EXPECT_EQ(zpStoredFontGet(&r, &counter, nullptr, &id), sf);
  EXPECT_EQ(id, 8);
  EXPECT_EQ(sf->useCount, 2);
  EXPECT_EQ(zpStoredFontGet(&r, &counter, sf, &id), sf);
  EXPECT_EQ(sf->useCount, 2);
  EXPECT_EQ(counter, 8u);

  // Another font at the same state: the hint is left (use count lowered) and a new id handed out.
  ZPStoredFontRequest other = request(font(), r.rawFont);
  ZPStoredFont* second = getOrAdd(other, &counter, sf);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, sf);
  EXPECT_EQ(second->id, 9);
  // The walk had raised the count to 2, and leaving the hint takes one off again. The new stored
  // font is appended after this one, so list order is order of adding.
  EXPECT_EQ(sf->useCount, 1);
  EXPECT_EQ(sf->next, second);
  EXPECT_EQ(head->tail, second);
}

TEST_F(StoredFontTest, GetMatchesNearlyEqualStatesAndOnlyTheComparedFields) {
  struct Case {
    const char* what;
    void (*change)(ZPStoredFontRequest&);
    bool same;
  };
  // The pairs bracket the tolerance: 0.0004 still matches for size and matrix elements, while
  // 0.001 in size or 0.0006 in a matrix element no longer does.
  const Case cases[] = {
      {"size 0.0004 larger", [](ZPStoredFontRequest& r) { r.size += 0.0004f; }, true},
      {"size 0.001 larger", [](ZPStoredFontRequest& r) { r.size += 0.001f; }, false},
      {"matrix1[3] 0.0004 off", [](ZPStoredFontRequest& r) { r.matrix1[3] += 0.0004f; }, true},
      {"matrix1[0] 0.0006 off", [](ZPStoredFontRequest& r) { r.matrix1[0] += 0.0006f; }, false},
      {"matrix2[2] 0.01 off", [](ZPStoredFontRequest& r) { r.matrix2[2] += 0.01f; }, false},
      {"translation of both matrices", [](ZPStoredFontRequest& r) {
         r.matrix1[4] += 50;
         r.matrix2[5] -= 80;
       }, true},
      {"kind", [](ZPStoredFontRequest& r) { r.kind = 2; }, false},
  };
  ZPStoredFontRequest base = request(font(), rawFont("Gentium-Regular"));
  uint32_t counter = 0;
  ZPStoredFont* stored = getOrAdd(base, &counter, nullptr);
  ASSERT_NE(stored, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy, so the changes do not add up. A miss only hands out an
    // id here and adds nothing, which leaves `stored` the sole candidate throughout.
    ZPStoredFontRequest r = base;
    c.change(r);
    int32_t id = -1;
    EXPECT_EQ(zpStoredFontGet(&r, &counter, nullptr, &id) == stored, c.same);
  }
}

TEST_F(StoredFontTest, ProgramNameAndItalicAngleTakePartInGet) {
  uint32_t counter = 0;
  // Two programs of the same name are one stored font (the name is compared, not the record).
  ZPFont* f = font();
  ZPStoredFont* sf = getOrAdd(request(f, rawFont("Gentium-Regular")), &counter, nullptr);
  ASSERT_NE(sf, nullptr);
  int32_t id = -1;
  ZPStoredFontRequest sameName = request(f, rawFont("Gentium-Regular"));
  EXPECT_EQ(zpStoredFontGet(&sameName, &counter, nullptr, &id), sf);
  ZPStoredFontRequest otherName = request(f, rawFont("Gentium-Bold"));
  EXPECT_EQ(zpStoredFontGet(&otherName, &counter, nullptr, &id), nullptr);

  // The angle given to Add is compared with the font dictionary's ItalicAngle.
  ZPFont* slanted = font(-12);
  ZPStoredFontRequest r = request(slanted, rawFont("Gentium-Italic"));
  // Same request, but stored under angle 0 while the dictionary says -12, so the Get below passes
  // it over. The ids 50 and 51 are chosen by hand: Add takes the id it is given and does not
  // consult the counter.
  ZPStoredFont* upright = zpStoredFontAdd(&r, head, 50, 0);
  EXPECT_EQ(zpStoredFontGet(&r, &counter, nullptr, &id), nullptr);
  ZPStoredFont* italic = zpStoredFontAdd(&r, head, 51, -12);
  // The hint has to pass the same comparison as any other entry. `upright` fails on the angle, and
  // the walk goes on to `italic`.
  EXPECT_EQ(zpStoredFontGet(&r, &counter, upright, &id), italic);
  EXPECT_EQ(id, 51);
}

TEST_F(StoredFontTest, WithoutProgramNameOrHeadRecordGetGivesNothing) {
  uint32_t counter = 3;
  int32_t id = 0;
  // A refusal differs from an ordinary miss: the id becomes -1 and the counter stays at 3, where a
  // miss would have made both 4.
  ZPStoredFontRequest unnamed = request(font(), rawFont(nullptr));
  EXPECT_EQ(zpStoredFontGet(&unnamed, &counter, nullptr, &id), nullptr);
  EXPECT_EQ(id, -1);
  ZPStoredFontRequest noProgram = request(font(), nullptr);
  EXPECT_EQ(zpStoredFontGet(&noProgram, &counter, nullptr, &id), nullptr);
  EXPECT_EQ(id, -1);
  ZPStoredFontRequest named = request(font(), rawFont("Gentium-Regular"));
  zpDocFreeStoredFonts(doc);
  EXPECT_EQ(zpDocFonts(doc)->fontLookup, nullptr);
  EXPECT_EQ(zpStoredFontGet(&named, &counter, nullptr, &id), nullptr);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(counter, 3u);
  // Creating twice keeps the one record.
  ASSERT_EQ(zpDocCreateStoredFonts(doc), 0);
  ZPStoredFonts* first = zpDocFonts(doc)->fontLookup;
  ASSERT_EQ(zpDocCreateStoredFonts(doc), 0);
  EXPECT_EQ(zpDocFonts(doc)->fontLookup, first);
}

TEST_F(StoredFontTest, FindWantsTheExactSizeIdAndWithANameTheSameProgramAndFont) {
  ZPFont* f = font();
  ZPRawFont* raw = rawFont("Gentium-Regular");
  const ZPName* name = zpNameIntern("Gentium-Regular");
  uint32_t counter = 0;
  ZPStoredFontRequest r = request(f, raw);
  ZPStoredFont* a = getOrAdd(r, &counter, nullptr);
  ZPStoredFont* b = getOrAdd(request(f, raw, 20), &counter, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);

  ZPStoredFontRequest near = r;
  near.size += 0.0004f;
  int32_t id = -1;
  EXPECT_EQ(zpStoredFontGet(&near, &counter, nullptr, &id), a);
  // Get accepts 12.0004 for a stored size of 12, but Find compares the size exactly and gives
  // nothing for the same request.
  EXPECT_EQ(zpStoredFontFind(&near, head->head, name, a->id, 0, nullptr), nullptr);

  // Read at this point because the near Get has already raised `a` to 2. Find then behaves like
  // Get with a hint: `a` goes from 2 to 3, and `b`, the hint being left, from 1 to 0.
  int32_t useA = a->useCount, useB = b->useCount;
  EXPECT_EQ(zpStoredFontFind(&r, head->head, name, a->id, 0, b), a);
  EXPECT_EQ(a->useCount, useA + 1);
  EXPECT_EQ(b->useCount, useB - 1);
  EXPECT_EQ(zpStoredFontFind(&r, head->head, name, b->id, 0, nullptr), nullptr);  // id of size 20
  EXPECT_EQ(zpStoredFontFind(&r, b, name, a->id, 0, nullptr), nullptr);  // starts past a

  // Without a name the program and the font are not compared; with one they are.
  ZPStoredFontRequest otherFont = request(font(), raw);
  EXPECT_EQ(zpStoredFontFind(&otherFont, head->head, nullptr, a->id, 0, nullptr), a);
  EXPECT_EQ(zpStoredFontFind(&otherFont, head->head, name, a->id, 0, nullptr), nullptr);
  EXPECT_EQ(zpStoredFontFind(&r, head->head, zpNameIntern("Other"), a->id, 0, nullptr), nullptr);
  // Differs from the matching call above only in the 7 passed in place of 0, and that alone is
  // enough to lose the match.
  EXPECT_EQ(zpStoredFontFind(&r, head->head, name, a->id, 7, nullptr), nullptr);
}

TEST_F(StoredFontTest, GlyphTreeFindsEveryNodeAndTheEmptyPlaceOfAMissingOne) {
  uint32_t counter = 0;
  ZPStoredFont* sf = getOrAdd(request(font(), rawFont("Gentium-Regular")), &counter, nullptr);
  ASSERT_NE(sf, nullptr);
  // No stored font gives a null link, whereas a missing glyph gives a valid link that points to
  // null. Callers must check the first before they dereference.
  EXPECT_EQ(zpStoredFontFindGlyph(nullptr, 5), nullptr);
  // Mixed order, so that nodes land on both sides at several depths: 25, for instance, is reached
  // from 50 by way of 20 and 30. The ends 0 and 65535 go to the far left and far right.
  const int32_t ids[] = {50, 20, 80, 10, 30, 70, 90, 25, 0, 65535};
  int32_t slot = 0;
  for (int32_t id : ids) {
    // The link is the address of the pointer where the node belongs, so creating the node through
    // it also hooks it into the tree.
    ZPCacheTreeNode** link = zpStoredFontFindGlyph(sf, id);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(*link, nullptr);
    ASSERT_NE(zpCacheTreeNodeNew(link, id, slot++), nullptr);
  }
  for (int32_t i = 0; i < slot; i++) {
    ZPCacheTreeNode** link = zpStoredFontFindGlyph(sf, ids[i]);
    ASSERT_NE(*link, nullptr);
    EXPECT_EQ((*link)->glyphId, ids[i]);
    EXPECT_EQ((*link)->slot, i);
  }
  // 26 belongs right of 25, which has no children yet.
  ZPCacheTreeNode** place = zpStoredFontFindGlyph(sf, 26);
  EXPECT_EQ(*place, nullptr);
  // Compares addresses, not contents: both are null pointers at this stage, but only a node
  // written to this very place would be found by a later search for 26.
  EXPECT_EQ(place, &(*zpStoredFontFindGlyph(sf, 25))->right);
  // A node is only made in an empty place.
  EXPECT_EQ(zpCacheTreeNodeNew(zpStoredFontFindGlyph(sf, 50), 50, 99), nullptr);
  // The refused creation left the existing node alone: its slot is still 0, not 99.
  EXPECT_EQ(zpStoredFontFindGlyph(sf, 50)[0]->slot, 0);
}

TEST_F(StoredFontTest, AddingGlyphsFillsSlotsInOrderAndSkipsTheBlankMarker) {
  uint32_t counter = 0;
  ZPStoredFont* sf = getOrAdd(request(font(), rawFont("Gentium-Regular")), &counter, nullptr);
  ASSERT_NE(sf, nullptr);
  EXPECT_EQ(add(sf, glyph(36, 100), 600), 0);
  EXPECT_EQ(add(sf, glyph(3, 50), 250), 1);
  // The code marks a glyph as blank, not its id; it gets no slot, no tree node and no share in the
  // totals.
  EXPECT_EQ(add(sf, glyph(99, 1, ZPSTOREDFONT_BLANK_CODE)), -1);
  EXPECT_EQ(add(sf, glyph(36, 100)), 0);  // already there: its slot, nothing counted
  EXPECT_EQ(sf->glyphCount, 2);
  // 100 + 50; neither the blank's 1 byte nor the repeated glyph's 100 is counted. The stamps stop
  // at 2 for the same reason.
  EXPECT_EQ(sf->byteTotal, 150);
  EXPECT_EQ(head->glyphCount, 2);
  EXPECT_EQ(head->byteTotal, 150);
  EXPECT_EQ(head->stampCounter, 2u);
  EXPECT_EQ(sf->stamp, 2u);
  EXPECT_EQ(sf->slots[1].glyphId, 3);
  EXPECT_EQ(sf->metrics[1].advanceX, 250);
  EXPECT_EQ(zpStoredFontFindGlyph(sf, 3)[0]->slot, 1);
  EXPECT_EQ(*zpStoredFontFindGlyph(sf, 99), nullptr);
}

TEST_F(StoredFontTest, AFullStoredFontIsEmptiedBeforeTheNextGlyphAndOthersKeepTheirs) {
  uint32_t counter = 0;
  ZPStoredFont* full = getOrAdd(request(font(), rawFont("Gentium-Regular")), &counter, nullptr);
  ZPStoredFont* other = getOrAdd(request(font(), rawFont("Gentium-Bold")), &counter, nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(add(other, glyph(7, 10)), 0);
  // Descending ids make each new node the left child of the one before, so the tree is a single
  // long chain that emptying has to release completely.
  for (int32_t i = 0; i < ZPSTOREDFONT_SLOTS; i++) ASSERT_EQ(add(full, glyph(1000 - i, 2)), i);
  EXPECT_EQ(full->glyphCount, ZPSTOREDFONT_SLOTS);
  EXPECT_EQ(head->glyphCount, ZPSTOREDFONT_SLOTS + 1);
  EXPECT_EQ(head->byteTotal, 2 * ZPSTOREDFONT_SLOTS + 10);

  // No slot is free, so the stored font is emptied first and the new glyph starts again at slot 0.
  EXPECT_EQ(add(full, glyph(5, 3)), 0);
  EXPECT_EQ(full->glyphCount, 1);
  EXPECT_EQ(full->byteTotal, 3);
  EXPECT_EQ(*zpStoredFontFindGlyph(full, 1000), nullptr);
  EXPECT_EQ(full->slots[1].pixels, nullptr);
  EXPECT_EQ(head->glyphCount, 2);
  // Only the emptied font's bytes leave the shared total: 10 from `other` plus 3 from the new
  // glyph.
  EXPECT_EQ(head->byteTotal, 13);
  EXPECT_EQ(other->glyphCount, 1);
  EXPECT_NE(*zpStoredFontFindGlyph(other, 7), nullptr);
  // Stamps count every glyph stored and are not taken back by emptying: 1 for `other`, one for
  // each filled slot, and 1 for the glyph after that.
  EXPECT_EQ(head->stampCounter, static_cast<uint32_t>(ZPSTOREDFONT_SLOTS + 2));
}

TEST_F(StoredFontTest, TrimEmptiesFromTheByteLimitOnAndEmptyGivesTheBytesBack) {
  uint32_t counter = 0;
  ZPStoredFont* sf = getOrAdd(request(font(), rawFont("Gentium-Regular")), &counter, nullptr);
  ASSERT_NE(sf, nullptr);
  // One byte short of the limit, so Trim leaves it alone. The next glyph brings the total to
  // exactly the limit, which already counts as full; adding it does not empty anything, only the
  // Trim call does.
  ASSERT_EQ(add(sf, glyph(1, ZPSTOREDFONT_BYTE_LIMIT - 1)), 0);
  EXPECT_EQ(zpStoredFontTrim(head, sf), 0);
  ASSERT_EQ(add(sf, glyph(2, 1)), 1);
  EXPECT_EQ(sf->byteTotal, ZPSTOREDFONT_BYTE_LIMIT);
  EXPECT_EQ(zpStoredFontTrim(head, sf), 1);
  EXPECT_EQ(sf->glyphCount, 0);
  EXPECT_EQ(head->byteTotal, 0);
  EXPECT_EQ(sf->glyphTree, nullptr);

  ASSERT_EQ(add(sf, glyph(3, 40)), 0);
  ASSERT_EQ(add(sf, glyph(4, 2)), 1);
  // Returns the bytes released, 40 + 2. A second call finds nothing left and returns 0, so
  // emptying twice does not take the totals below zero.
  EXPECT_EQ(zpStoredFontEmpty(head, sf), 42);
  EXPECT_EQ(head->glyphCount, 0);
  EXPECT_EQ(zpStoredFontEmpty(head, sf), 0);
  EXPECT_EQ(zpStoredFontTrim(head, nullptr), 0);
}

TEST_F(StoredFontTest, ResetClearsTheOutlineAndItsPool) {
  DVKChain* pool = dvkChainCreate(4096);
  ASSERT_NE(pool, nullptr);
  ZPFontPath* outline = zpFontPathCreate(doc, pool);
  ASSERT_NE(outline, nullptr);
  outline->firstSegment = static_cast<ZPPathSeg*>(dvkChainAlloc(pool, 64));
  outline->lastSegment = outline->firstSegment;
  outline->top = static_cast<int32_t*>(dvkChainAlloc(pool, 16));
  // Several fields share one block, and `path` is merely a non-null pointer of the wrong type.
  // That works because Reset is only expected to clear these pointers, not to free or follow them
  // one by one.
  outline->bottom = outline->top;
  outline->hStems = static_cast<ZPPoint*>(dvkChainAlloc(pool, 2 * sizeof(ZPPoint)));
  outline->hStemCount = 2;
  outline->vStems = outline->hStems;
  outline->vStemCount = 1;
  outline->path = reinterpret_cast<ZPVisual*>(outline->top);
  outline->advanceX = 500;
  // Taken after the allocations, so a pool that has been given back its space must stand at a
  // lower address than this.
  char* before = pool->nextFree;

  zpStoredFontReset(outline);
  EXPECT_EQ(outline->firstSegment, nullptr);
  EXPECT_EQ(outline->lastSegment, nullptr);
  EXPECT_EQ(outline->top, nullptr);
  EXPECT_EQ(outline->bottom, nullptr);
  EXPECT_EQ(outline->hStems, nullptr);
  EXPECT_EQ(outline->hStemCount, 0);
  EXPECT_EQ(outline->vStems, nullptr);
  EXPECT_EQ(outline->vStemCount, 0);
  EXPECT_EQ(outline->path, nullptr);
  // The outline keeps its pool, so the next glyph can allocate from it straight away.
  EXPECT_EQ(outline->pool, pool);
  EXPECT_LT(pool->nextFree, before);  // the pool gives its space back
  EXPECT_EQ(outline->advanceX, 500);  // metrics are the next glyph's to set
  zpStoredFontReset(nullptr);
  // The record itself is a heap block and not part of the pool, so each is released separately.
  free(outline);
  dvkChainFree(pool);
}

}  // namespace
