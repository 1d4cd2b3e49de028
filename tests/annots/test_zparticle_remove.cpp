// Beads taken out of article threads: one bead, a range by number, the beads on some pages; the ring,
// the thread's first bead and the pages' B arrays stay consistent, and a thread is never left empty.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "annots/zpannot.h"
#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"

namespace {

class BeadRemoval : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  std::unique_ptr<MemDoc> doc;
  ZPDict* thread = nullptr;
  std::vector<ZPDict*> beads;  // beads 0 and 1 on page 0, 2 on page 1, 3 on page 2

  void SetUp() override { build(); }
  // A fresh document of three pages with one thread of four beads.
  void build() {
    beads.clear();
    doc.reset();
    doc = std::make_unique<MemDoc>();
    ASSERT_EQ(doc->definePages(3), 0);
    thread = zpDocAddThread(doc->doc);
    ASSERT_NE(thread, nullptr);
    for (int32_t page : {0, 0, 1, 2}) {
      const ZPRect r{700, 72, 600, 300};
      ZPDict* b = zpThreadInsertBead(doc->doc, thread, nullptr, page, &r);
      ASSERT_NE(b, nullptr) << dvkErrorGetMessage();
      beads.push_back(b);
    }
  }
  ZPDoc* d() { return doc->doc; }
  // The ring by N from F, checked backwards by V.
  std::vector<ZPDict*> ring() {
    std::vector<ZPDict*> out;
    for (int32_t i = 0; i < zpThreadGetBeadCount(thread); i++) out.push_back(zpThreadGetBead(thread, i));
    for (size_t i = 0; i < out.size(); i++)
      EXPECT_TRUE(zpDictSame(zpDictProbeDict(out[i], "V"), out[(i + out.size() - 1) % out.size()])) << i;
    return out;
  }
  int32_t listedOn(int32_t page) {
    ZPPage* p = zpDocGetPage(d(), page);
    ZPObj* b = zpDictProbe(zpPageGetDict(p), "B");
    const int32_t n = b && b->kind == ZPOBJ_ARRAY ? zpArrayGetCount(b->payload.array) : 0;
    zpPageRelease(p);
    return n;
  }
  std::vector<ZPDict*> pick(std::initializer_list<int> which) {
    std::vector<ZPDict*> out;
    for (int i : which) out.push_back(beads[i]);
    return out;
  }
};

TEST_F(BeadRemoval, OneBeadLeavesTheRingClosedAndReturnsTheBeadAfterIt) {
  // The first bead: F moves on.
  EXPECT_EQ(zpBeadDelete(d(), beads[0]), beads[1]);
  EXPECT_EQ(ring(), pick({1, 2, 3}));
  EXPECT_EQ(listedOn(0), 1);
  EXPECT_EQ(zpBeadGetThread(beads[0]), nullptr);
  // The last bead: the one after it is the first.
  EXPECT_EQ(zpBeadDelete(d(), beads[3]), beads[1]);
  EXPECT_EQ(ring(), pick({1, 2}));
  EXPECT_EQ(listedOn(2), 0);
  // Once out, a bead is no longer in any thread.
  dvkErrorClear();
  EXPECT_EQ(zpBeadDelete(d(), beads[3]), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_NE(zpBeadDelete(d(), beads[1]), nullptr);
  // The only bead stays.
  dvkErrorClear();
  EXPECT_EQ(zpBeadDelete(d(), beads[2]), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_SYNTAX);
  EXPECT_STREQ(dvkErrorGetMessage(), "Thread must have at least 1 bead");
  EXPECT_EQ(ring(), pick({2}));
  EXPECT_EQ(listedOn(1), 1);
}

TEST_F(BeadRemoval, RangesByNumber) {
  struct Case {
    int32_t first, last;
    int rc;
    std::vector<int> left;
  } cases[] = {
      {1, 2, 0, {0, 3}},
      {0, 0, 0, {1, 2, 3}},
      {3, 3, 0, {0, 1, 2}},
      {0, 3, DVK_ERR_SYNTAX, {0, 1, 2, 3}},  // every bead: the thread is deleted instead
      {2, 1, DVK_ERR_OUT_OF_RANGE, {0, 1, 2, 3}},
      {-1, 1, DVK_ERR_OUT_OF_RANGE, {0, 1, 2, 3}},
      {2, 4, DVK_ERR_OUT_OF_RANGE, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    build();
    EXPECT_EQ(zpThreadDeleteBeadRange(d(), thread, c.first, c.last), c.rc);
    std::vector<ZPDict*> left;
    for (int i : c.left) left.push_back(beads[i]);
    EXPECT_EQ(ring(), left);
    EXPECT_EQ(listedOn(0) + listedOn(1) + listedOn(2), static_cast<int32_t>(left.size()));
  }
}

TEST_F(BeadRemoval, BeadsOnPagesAndTheThreadGoneWhenNoneIsLeft) {
  EXPECT_EQ(zpThreadDeleteBeadsOnPages(d(), thread, 1, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpThreadDeleteBeadsOnPages(d(), thread, -1, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpThreadDeleteBeadsOnPages(d(), thread, 5, 9), 0);  // no bead there: nothing to do
  EXPECT_EQ(ring(), pick({0, 1, 2, 3}));
  ASSERT_EQ(zpThreadDeleteBeadsOnPages(d(), thread, 0, 1), 0);
  EXPECT_EQ(ring(), pick({3}));
  EXPECT_EQ(listedOn(0) + listedOn(1), 0);
  EXPECT_EQ(listedOn(2), 1);
  EXPECT_EQ(zpDocGetThreadCount(d()), 1);
  ASSERT_EQ(zpThreadDeleteBeadsOnPages(d(), thread, 2, 2), 0);
  EXPECT_EQ(zpDocGetThreadCount(d()), 0);
  EXPECT_EQ(listedOn(2), 0);
}

// A file's ring that loops on its second bead without coming back to the first, and whose V entries
// are wrong: the neighbours are relinked from the walk.
TEST_F(BeadRemoval, ABrokenRingFromAFileIsRelinkedFromItsWalk) {
  doc->define("t", "<< /Type /Thread /F @a >>");
  doc->define("a", "<< /Type /Bead /T @t /N @b /V @a /R [0 0 10 10] >>");
  doc->define("b", "<< /Type /Bead /T @t /N @c /V @b /R [0 0 10 10] >>");
  doc->define("c", "<< /Type /Bead /T @t /N @b /V @c /R [0 0 10 10] >>");
  thread = doc->dict("t");
  ZPDict* b = doc->dict("b");
  ZPDict* c = doc->dict("c");
  EXPECT_TRUE(zpDictSame(zpBeadDelete(d(), doc->dict("a")), b));
  EXPECT_EQ(zpThreadGetBeadCount(thread), 2);
  // The ring now closes: F is b, b and c follow each other, and the new first bead's V is c.
  EXPECT_TRUE(zpDictSame(zpThreadGetFirstBead(thread), b));
  EXPECT_TRUE(zpDictSame(zpBeadGetNext(b), c));
  EXPECT_TRUE(zpDictSame(zpBeadGetNext(c), b));
  EXPECT_TRUE(zpDictSame(zpDictProbeDict(b, "V"), c));
}

}  // namespace
