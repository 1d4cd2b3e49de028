// Glyph clusters on character visuals: the chain, the shared empty marker, the glyph string.
#include <cstring>
#include <string>

#include "content/zptextvisual.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "test_zptline_fixture.h"
#include "text/zpshaping.h"
#include "text/zptextcluster.h"

// Checks glyph chains on single characters: how a chain grows, is measured, becomes positioned
// glyphs and is freed. Tests add glyphs in thousandths of the font size, then read them back
// through the head, by index, as a glyph string or as debug text. The chain belongs to its
// character, so each test frees what it added, while the empty marker is shared and outlives every
// free.
class ClusterTest : public TextLineTest {};

TEST_F(ClusterTest, ChainKeepsGlyphsInOrderAndSumsAdvances) {
  ZPText* t = ch('A');
  EXPECT_EQ(zpTextGetClusterHead(t), nullptr);
  zpTextAddClusterGlyph(t, 7, 70, 0, 0, 500, 0, 0);
  zpTextAddClusterGlyph(t, 8, 80, -20, 140, 0, 0, 0);
  zpTextAddClusterGlyph(t, 9, 0, 0, 0, 250, 10, 1);
  ZPClusterGlyph* head = zpTextGetClusterHead(t);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(zpClusterCount(head), 3);
  float x = 0, y = 0;
  // Both axes add up over the whole chain: 500 + 0 + 250 = 750 across and 0 + 0 + 10 = 10 up. The
  // second glyph's offset of -20, 140 must not leak into the sum.
  zpClusterGetAdvance(head, &x, &y);
  EXPECT_FLOAT_EQ(x, 750);
  EXPECT_FLOAT_EQ(y, 10);
  EXPECT_EQ(zpClusterGlyphGetCid(zpClusterGetNth(t, 1)), 8u);
  zpClusterGlyphGetOffset(zpClusterGetNth(t, 1), &x, &y);
  EXPECT_FLOAT_EQ(x, -20);
  EXPECT_FLOAT_EQ(y, 140);
  EXPECT_EQ(zpClusterGlyphGetFlag(zpClusterGetNth(t, 2)), 1);
  EXPECT_EQ(zpClusterGetNth(t, 3), nullptr);
  EXPECT_EQ(zpClusterGetNth(t, -1), nullptr);
  // The third glyph was added with 0 as its second id, and that alone does not count as missing.
  // The ids 3 and 0 set on the head below do.
  EXPECT_EQ(zpTextClusterMissingGlyph(t), 0);
  // The setter hands back the id it replaces, here the 7 given when the glyph was added.
  EXPECT_EQ(zpClusterGlyphSetCid(head, 0x12345), 7u);
  EXPECT_EQ(zpClusterGlyphGetCid(head), 0x2345u);  // 16 bits used
  zpClusterGlyphSetIds(head, 3, 0);
  EXPECT_EQ(zpTextClusterMissingGlyph(t), 1);
  zpTextFreeCluster(t);
  EXPECT_EQ(zpTextGetClusterHead(t), nullptr);
  // x and y still hold -20 and 140 from the offset read above, so the zeros below prove that a
  // null glyph writes its results.
  zpClusterGlyphGetAdvance(nullptr, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// The marker is one record shared by every marked character: nothing may ever be linked after it
// or written into it, or every marked character would draw another's glyph.
TEST_F(ClusterTest, EmptyMarkerIsSharedAndNeverWritten) {
  ZPText* a = ch('A');
  ZPText* b = ch('B');
  zpTextSetClusterEmpty(a);
  zpTextSetClusterEmpty(b);
  ZPClusterGlyph* marker = zpClusterEmptyMarker();
  EXPECT_EQ(zpTextGetClusterHead(a), marker);
  // Both setters must leave the marker alone; the zero ids checked below would show a write.
  zpClusterGlyphSetIds(marker, 5, 6);
  zpClusterGlyphSetCid(marker, 5);
  zpTextAddClusterGlyph(a, 4, 40, 0, 0, 300, 0, 0);
  EXPECT_NE(zpTextGetClusterHead(a), marker);
  // A count of 1 shows that the new glyph replaced the marker as head instead of being linked
  // behind it.
  EXPECT_EQ(zpClusterCount(zpTextGetClusterHead(a)), 1);
  EXPECT_EQ(zpTextGetClusterHead(b), marker);
  EXPECT_EQ(marker->next, nullptr);
  EXPECT_EQ(marker->cid, 0u);
  EXPECT_EQ(marker->gid, 0u);
  EXPECT_EQ(zpClusterFree(marker), 1);  // counted, not freed
  zpTextFreeCluster(a);
  zpTextFreeCluster(b);
  EXPECT_EQ(zpClusterEmptyMarker()->next, nullptr);
}

TEST_F(ClusterTest, ShapedNeedsComplexScriptsAChainAndAVisibleCharacter) {
  // The switch outlives this test, so its old value is kept and put back before the end.
  uint8_t old = zpSetBidi(1);
  ZPText* letter = ch('A');
  ZPText* space = ch(' ');
  EXPECT_EQ(zpTextIsShaped(letter), 0);
  zpTextAddClusterGlyph(letter, 1, 10, 0, 0, 500, 0, 0);
  zpTextAddClusterGlyph(space, 2, 20, 0, 0, 250, 0, 0);
  EXPECT_EQ(zpTextIsShaped(letter), 1);
  // The space has a chain and the switch is on, yet it still does not count as shaped.
  EXPECT_EQ(zpTextIsShaped(space), 0);
  zpSetBidi(0);
  EXPECT_EQ(zpTextIsShaped(letter), 0);
  zpSetBidi(old);
  zpTextFreeCluster(letter);
  zpTextFreeCluster(space);
}

// The glyph string walks the pen through the font matrix and the character's matrix.
TEST_F(ClusterTest, GlyphStringPlacesEachGlyphFromThePen) {
  ZPText* t = ch('A');
  zpMatrixSetIdentity(&t->matrix);
  zpMatrixScale(&t->matrix, 10, 10);  // 10 points
  // The matrix has no translation, so the 100 and 200 in the results come from this start point.
  zpCharSetStart(&t->chars->chars[0], ZPPoint{100, 200});
  zpTextAddClusterGlyph(t, 3, 30, 0, 0, 500, 0, 0);
  // At 10 points the offset 100, 200 is 1 and 2 points: with the pen at 105, 200 the glyph lands
  // at 106, 202.
  zpTextAddClusterGlyph(t, 4, 40, 100, 200, 0, 0, 1);
  zpTextAddClusterGlyph(t, 5, 50, 0, 0, 200, 0, 0);
  int flagged = -1;
  ZPCharArray* s = zpTextGetClusterGlyphs(t, &flagged);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->count, 3u);
  EXPECT_EQ(flagged, 1);
  EXPECT_EQ(s->chars[0].code, 3);
  EXPECT_EQ(s->chars[0].unicode, 30);
  uint16_t third = 0;
  // The second id sits in the character's raw data bytes, so it is copied out as 16 bits rather
  // than read through a cast pointer.
  memcpy(&third, s->chars[1].data, sizeof third);
  EXPECT_EQ(third, 40);
  ZPPoint p = zpCharGetStart(&s->chars[0]), e = zpCharGetEnd(&s->chars[0]);
  EXPECT_NEAR(p.x, 100, 1e-3);
  EXPECT_NEAR(e.x, 105, 1e-3);  // 500 thousandths of 10 points
  p = zpCharGetStart(&s->chars[1]);
  e = zpCharGetEnd(&s->chars[1]);
  EXPECT_NEAR(p.x, 106, 1e-3);
  EXPECT_NEAR(p.y, 202, 1e-3);
  EXPECT_NEAR(e.x, 106, 1e-3);  // no advance: the end stays at the start
  // The offset placed the second glyph only: the third starts where the advances put the pen.
  p = zpCharGetStart(&s->chars[2]);
  EXPECT_NEAR(p.x, 105, 1e-3);
  EXPECT_NEAR(p.y, 200, 1e-3);
  // The caller owns the returned array and releases it with one free.
  free(s);
  zpTextFreeCluster(t);
  EXPECT_EQ(zpTextGetClusterGlyphs(t, &flagged), nullptr);
  // Without a chain the flag result is still written: it goes from 1 back to 0.
  EXPECT_EQ(flagged, 0);
}

// One glyph on a right-to-left character keeps the character's own positions.
TEST_F(ClusterTest, SingleGlyphOfRightToLeftCharacterKeepsItsPositions) {
  ZPText* t = ch('(');
  t->flags |= ZP_TEXT_RTL;
  zpCharSetStart(&t->chars->chars[0], ZPPoint{10, 20});
  // The end is set by hand, so 14 must come back unchanged, not an end worked out from the advance
  // of 333.
  zpCharSetEnd(&t->chars->chars[0], ZPPoint{14, 20});
  zpTextAddClusterGlyph(t, 0x29, 12, 0, 0, 333, 0, 0);
  ZPCharArray* s = zpTextGetClusterGlyphs(t, nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->count, 1u);
  EXPECT_EQ(s->chars[0].code, 0x29);
  EXPECT_EQ(s->chars[0].unicode, 0x29);
  uint16_t third = 0;
  memcpy(&third, s->chars[0].data, sizeof third);
  EXPECT_EQ(third, 12);
  EXPECT_NEAR(zpCharGetEnd(&s->chars[0]).x, 14, 1e-3);
  free(s);
  zpTextFreeCluster(t);
}

TEST_F(ClusterTest, DebugTextStopsAtTheLastGlyphThatFits) {
  ZPText* t = ch('A');
  // Fractions are cut toward zero in the text: -1.7 prints as -1, 2.9 as 2 and 500.6 as 500.
  // Four-digit ids keep all forty items equally long.
  for (int i = 0; i < 40; i++) zpTextAddClusterGlyph(t, 0x10 + i, 0x20 + i, -1.7f, 2.9f, 500.6f, 0, 0);
  std::string text = zpClusterDebugStr(zpTextGetClusterHead(t));
  const std::string first = "[cid:0010 gid:0020, x:-1 y:2 dx:500 dy:0] ";
  EXPECT_EQ(text.substr(0, first.size()), first);
  EXPECT_LT(text.size(), 512u);
  EXPECT_EQ(text.size() % first.size(), 0u);  // whole items only
  // An item is 42 characters, so twelve make 504 and a thirteenth would need 546. This check fails
  // if the text stops earlier than it must.
  EXPECT_GT(text.size() + first.size(), 511u);
  // Null must give an empty string, not a null pointer, which std::string cannot be built from.
  EXPECT_EQ(std::string(zpClusterDebugStr(nullptr)), "");
  zpTextFreeCluster(t);
}

TEST_F(ClusterTest, FreeingAParagraphStopsAtItsMark) {
  std::vector<ZPTLine*> lines = chain({"ab", "c\n", "d"});
  for (ZPTLine* l : lines)
    for (int32_t i = 0; i < l->count; i++) zpTextAddClusterGlyph(zpVisualAsText(l->chars[i]), 1, 1, 0, 0, 1, 0, 0);
  EXPECT_EQ(zpTLFreeParaClusters(lines[0]), 0);
  EXPECT_EQ(zpTextGetClusterHead(zpVisualAsText(lines[0]->chars[1])), nullptr);
  // Index 1 is the paragraph mark itself: its chain is freed too, before the walk stops.
  EXPECT_EQ(zpTextGetClusterHead(zpVisualAsText(lines[1]->chars[1])), nullptr);
  EXPECT_NE(zpTextGetClusterHead(zpVisualAsText(lines[2]->chars[0])), nullptr);
  // The per-line call clears the line left over from the paragraph walk.
  zpTLFreeClusters(lines[2]);
  EXPECT_EQ(zpTextGetClusterHead(zpVisualAsText(lines[2]->chars[0])), nullptr);
}
