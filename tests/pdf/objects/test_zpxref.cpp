/*
 * Checks the cross-reference table: how object numbers are handed out, deleted and reused, and how
 * entries are looked up. The tests start from a table filled up to object 10, so the next unused
 * number is 11. Several write offsets or generations straight into an entry to set up a case, then
 * call the public functions on it.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "pdf/zpd.h"
#include "pdf/zpfobject.h"
#include "pdf/zpxref.h"
#include "pdf/zpxref_internal.h"
#include "runtime/diag.h"
#include "pdf/objects/file_testutil.h"
#include "testutil.h"

namespace {

// A file record whose table holds the free-list head (object 0) and objects 1 to 10.
class XRefTest : public FileTest {
 protected:
  void SetUp() override {
    // Stops here if the base set-up failed, as the loop below needs doc.
    ASSERT_NO_FATAL_FAILURE(FileTest::SetUp());
    while (zpDocFile(doc)->xref->count < 11) ASSERT_NE(zpXRefNewRef(doc), 0u);
    dvkErrorClear();
  }
  // The number must be in the table: zpXRefFind gives -1 for others, which is no valid index.
  ZPXRefEntry& entry(uint32_t number) { return zpDocFile(doc)->xref->entries[zpXRefFind(zpDocFile(doc)->xref, zpRefPack(number, 0))]; }
};

}  // namespace

TEST_F(XRefTest, NewReferencesReuseDeletedNumbersWithTheNextGeneration) {
  EXPECT_EQ(zpXRefNewRef(doc), zpRefPack(11, 0));
  EXPECT_EQ(entry(11).offset, 1);
  EXPECT_EQ(entry(11).inUse, 1);
  ASSERT_EQ(zpXRefDeleteObj(doc, zpRefPack(4, 0)), 0);
  EXPECT_FALSE(zpXRefIsUsed(doc, zpRefPack(4, 0)));
  // A reference holds the generation in its low ten bits: 4 * 1024 + 1 = 4097.
  EXPECT_EQ(zpXRefNewRef(doc), 4097u);  // object 4, generation 1
  EXPECT_EQ(zpXRefDeleteObj(doc, zpRefPack(999, 0)), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Cannot delete object 999 0");
}

TEST_F(XRefTest, FreedNumbersComeBackSmallestFirstWithoutASearchOfTheTable) {
  while (zpDocFile(doc)->xref->count < 5001) ASSERT_NE(zpXRefNewRef(doc), 0u);
  // The mixed order shows that reuse goes by number, not by time of deletion. Each deletion of 7
  // raises its generation, so it returns once, as generation 2.
  for (uint32_t number : {4000u, 7u, 2500u, 9u, 7u}) ASSERT_EQ(zpXRefDeleteObj(doc, zpRefPack(number, 0)), 0);
  zpXRefSetUsed(doc, zpRefPack(9, 1));  // in use again: not free any more
  uint64_t visits = zpxref::newRefEntriesVisited();
  EXPECT_EQ(zpXRefNewRef(doc), zpRefPack(7, 2));  // deleted twice
  EXPECT_EQ(zpXRefNewRef(doc), zpRefPack(2500, 1));
  EXPECT_EQ(zpXRefNewRef(doc), zpRefPack(4000, 1));
  EXPECT_EQ(zpXRefNewRef(doc), zpRefPack(5001, 0));
  EXPECT_EQ(zpXRefNewRef(doc), zpRefPack(5002, 0));
  // Five calls on a table of over 5000 entries may visit fewer than 10, which rules out a scan.
  EXPECT_LT(zpxref::newRefEntriesVisited() - visits, 10u);
}

TEST_F(XRefTest, DeletionLinksTheFreeChain) {
  ASSERT_EQ(zpXRefDeleteObj(doc, zpRefPack(4, 0)), 0);
  ASSERT_EQ(zpXRefDeleteObj(doc, zpRefPack(6, 0)), 0);
  int32_t six = zpXRefFind(zpDocFile(doc)->xref, zpRefPack(6, 0));
  // A free entry's offset holds the table position of the next free entry; 0 ends the chain.
  EXPECT_EQ(entry(4).offset, six);
  EXPECT_EQ(entry(6).offset, 0);
  // A generation that no longer fits a reference is never handed out again.
  entry(6).generation = 1023;
  // 1023 is the largest generation ten bits can hold. Deleting raises it to 1024, so 6 is passed
  // over and 11 follows 4.
  entry(6).ref = zpRefPack(6, 1023);
  entry(6).inUse = 1;
  ASSERT_EQ(zpXRefDeleteObj(doc, zpRefPack(6, 0)), 0);
  EXPECT_EQ(entry(6).generation, 1024);
  EXPECT_EQ(zpXRefNewRef(doc), zpRefPack(4, 1));
  EXPECT_EQ(zpXRefNewRef(doc), zpRefPack(11, 0));
}

TEST_F(XRefTest, LookupsCompareNumbersAndOffsetsCheckGenerations) {
  entry(5).offset = 100;
  entry(5).type = 1;
  EXPECT_EQ(zpXRefFind(zpDocFile(doc)->xref, zpRefPack(5, 3)), zpXRefFind(zpDocFile(doc)->xref, zpRefPack(5, 0)));
  EXPECT_EQ(zpXRefGetOffset(doc, zpRefPack(5, 3)), 0);
  zpDocFile(doc)->junkOffset = 20;
  // The junk offset is added to the stored one: 100 + 20 = 120. The -1 below comes back as it is,
  // without the 20.
  EXPECT_EQ(zpXRefGetOffset(doc, zpRefPack(5, 0)), 120);
  entry(5).offset = int64_t(3) << 32;  // files over 4 GiB keep their offsets
  EXPECT_EQ(zpXRefGetOffset(doc, zpRefPack(5, 0)), (int64_t(3) << 32) + 20);
  entry(5).offset = -1;
  EXPECT_EQ(zpXRefGetOffset(doc, zpRefPack(5, 0)), -1);
  EXPECT_EQ(zpXRefFind(zpDocFile(doc)->xref, zpRefPack(99, 0)), -1);
  EXPECT_EQ(zpXRefFind(nullptr, zpRefPack(1, 0)), -1);
  EXPECT_EQ(zpXRefGetRef(doc, 999), 0u);
  EXPECT_FALSE(zpXRefIsUsed(doc, 0));  // the head of the free list is never an object
  EXPECT_TRUE(zpXRefIsUsed(doc, zpRefPack(1, 0)));
  EXPECT_EQ(zpXRefGetState(doc, 0), 0);
  zpXRefSetState(doc, zpRefPack(3, 0), 7);
  EXPECT_EQ(zpXRefGetState(doc, zpRefPack(3, 0)), 7);
  zpXRefClearStates(doc);
  EXPECT_EQ(zpXRefGetState(doc, zpRefPack(3, 0)), 0);
}

TEST_F(XRefTest, IdentifiersKeepNineteenCharacters) {
  const char* uid25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  ASSERT_EQ(zpXRefSetUID(doc, zpRefPack(5, 0), uid25), 0);
  EXPECT_EQ(zpXRefFindUID(doc, "ABCDEFGHIJKLMNOPQRS"), zpRefPack(5, 0));
  // Only the stored identifier is cut, to A through S. The search text is not, so all 25 letters
  // find nothing.
  EXPECT_EQ(zpXRefFindUID(doc, uid25), 0u);
  // Entries without an identifier hold an empty one, yet an empty search must not match them.
  EXPECT_EQ(zpXRefFindUID(doc, ""), 0u);
  EXPECT_EQ(zpXRefSetUID(doc, zpRefPack(77, 2), "X"), DVK_ERR_NOT_AVAILABLE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Object 77 2 not in xref table");
}

TEST_F(XRefTest, GrowingKeepsEntriesAndStartsNewOnesCleared) {
  ASSERT_EQ(zpXRefSetUID(doc, zpRefPack(5, 0), "KEEPME"), 0);
  while (zpDocFile(doc)->xref->count < 1200) ASSERT_NE(zpXRefNewRef(doc), 0u);
  EXPECT_GE(zpDocFile(doc)->xref->capacity, 1200);
  EXPECT_EQ(zpXRefFindUID(doc, "KEEPME"), zpRefPack(5, 0));
  // Numbers were added without gaps, so each entry's number equals its position. Any identifier
  // outside entry 5 would be leftover memory from growing.
  for (int32_t i = 0; i < zpDocFile(doc)->xref->count; i++) {
    ASSERT_EQ(zpDocFile(doc)->xref->entries[i].number, i);
    if (i != 5) {
      ASSERT_EQ(zpDocFile(doc)->xref->entries[i].uid[0], 0);
    }
  }
}
