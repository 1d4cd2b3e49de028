// The text visual record: made on the heap, copied with its own characters, freed.
#include <gtest/gtest.h>
#include <cstdlib>
#include "content/zptextvisual.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "testutil.h"

namespace {

// Only the identity of a font is stored here: any non-null record stands in for one.
ZPFont* fakeFont() {
  // Static storage gives the same address on every call, so font pointers can be compared. The
  // uint64_t elements keep it aligned for 8-byte members.
  static uint64_t storage[64];
  return reinterpret_cast<ZPFont*>(storage);
}

// The array is made without a chain, so it lives on the heap. A text created from it takes it
// over, and the tests then free only the text.
ZPCharArray* twoChars() {
  ZPCharArray* chars = zpCharArrayCreate(nullptr, 2, "test");
  chars->chars[0].code = 65;
  chars->chars[1].code = 66;
  zpCharSetStart(&chars->chars[0], ZPPoint{1, 2});
  zpCharSetEnd(&chars->chars[0], ZPPoint{3, 4});
  return chars;
}

}  // namespace

TEST(TextRecord, CreateSetsTheGlyphMatrixAndBlackFill) {
  ScopedGlobal global;
  // The order is top, left, bottom, right, so the right edge checked below is 20.
  ZPRect box{10, 0, 0, 20};
  ZPText* t = zpTextCreate(fakeFont(), 12, 1, &box, twoChars());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->header.type, ZPVISUAL_TEXT);
  EXPECT_EQ(zpVisualAsText(&t->header), t);
  EXPECT_EQ(t->fontSize, 12);
  EXPECT_EQ(t->effectiveFontSize, 12);
  EXPECT_EQ(t->matrix.a, 12);
  EXPECT_EQ(t->matrix.d, -12);  // flipped
  EXPECT_EQ(t->fillColour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(t->fillColour.count, 3);
  EXPECT_EQ(t->fillColour.components[0], 0);
  EXPECT_EQ(t->header.bbox.right, 20);
  EXPECT_EQ(zpCharGetEnd(&t->chars->chars[0]).y, 4);
  zpTextFree(t);

  ZPText* up = zpTextCreate(fakeFont(), 12, 0, &box, twoChars());
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->matrix.d, 12);
  zpTextFree(up);
}

TEST(TextRecord, CreateRefusesMissingArguments) {
  ScopedGlobal global;
  ZPRect box{};
  ZPCharArray* chars = twoChars();
  EXPECT_EQ(zpTextCreate(nullptr, 12, 0, &box, chars), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpTextCreate(fakeFont(), 12, 0, nullptr, chars), nullptr);
  EXPECT_EQ(zpTextCreate(fakeFont(), 12, 0, &box, nullptr), nullptr);
  // A refused create leaves the array with the caller, which is why one array serves all three
  // calls and is freed here.
  free(chars);
}

TEST(TextRecord, CopiesOwnTheirCharacters) {
  ScopedGlobal global;
  ZPRect box{};
  ZPText* t = zpTextCreate(fakeFont(), 10, 0, &box, twoChars());
  ASSERT_NE(t, nullptr);
  ZPVisual other{};
  // The original is given a neighbour so that the null check on the copy means something: a copy
  // must not carry over the list link.
  t->header.next = &other;
  DVKChain* pool = dvkChainCreate(4096);
  ASSERT_NE(pool, nullptr);
  // The first round copies into the chain, the second onto the heap. Only the heap copy is freed
  // by itself; the other goes with the chain.
  for (DVKChain* where : {pool, static_cast<DVKChain*>(nullptr)}) {
    ZPText* copy = zpTextCopy(where, t);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->header.next, nullptr);
    ASSERT_NE(copy->chars, t->chars);
    ASSERT_EQ(copy->chars->count, 2u);
    copy->chars->chars[0].code = 90;  // the original keeps its code
    EXPECT_EQ(t->chars->chars[0].code, 65);
    EXPECT_EQ(zpCharGetStart(&copy->chars->chars[0]).x, 1);
    EXPECT_EQ(copy->font, t->font);
    if (where) EXPECT_TRUE(dvkChainContains(pool, copy->chars));
    else zpTextFree(copy);
  }
  dvkChainFree(pool);
  zpTextFree(t);
}

TEST(TextRecord, UnsetMarkerIsExactlyTheFourValues) {
  ZPChar c{};
  // A zeroed character counts as set, so the marker cannot be confused with fresh memory.
  EXPECT_FALSE(zpCharIsUnset(&c));
  zpCharSetUnset(&c);
  EXPECT_TRUE(zpCharIsUnset(&c));
  EXPECT_EQ(zpCharGetStart(&c).x, 99);
  EXPECT_EQ(zpCharGetEnd(&c).y, 96);
  // The end's y goes from 96 to 96.5, so a test that rounded or truncated would still see the
  // marker.
  zpCharSetEnd(&c, ZPPoint{97, 96.5f});
  EXPECT_FALSE(zpCharIsUnset(&c));
}
