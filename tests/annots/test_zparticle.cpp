// Article threads: beads kept in reading order as a ring, inserted after any bead, a thread deleted
// with its beads' page entries, and rings from a file that never close walked only so far.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "annots/zpannot.h"
#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpstring.h"

namespace {

class Articles : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;

  void SetUp() override { ASSERT_EQ(m.definePages(2), 0); }
  ZPDict* bead(ZPDict* thread, ZPDict* after, int32_t page, float top) {
    const ZPRect r{top, 72, top - 100, 300};
    ZPDict* b = zpThreadInsertBead(m.doc, thread, after, page, &r);
    EXPECT_NE(b, nullptr) << dvkErrorGetMessage();
    return b;
  }
  // The ring from the first bead by N, and checked backwards by V.
  std::vector<ZPDict*> ring(ZPDict* thread) {
    std::vector<ZPDict*> out;
    for (int32_t i = 0; i < zpThreadGetBeadCount(thread); i++) out.push_back(zpThreadGetBead(thread, i));
    for (size_t i = 0; i < out.size(); i++)
      EXPECT_TRUE(zpDictSame(zpDictProbeDict(out[i], "V"), out[(i + out.size() - 1) % out.size()])) << i;
    return out;
  }
  int32_t listedOn(int32_t page) {
    ZPPage* p = zpDocGetPage(m.doc, page);
    ZPObj* b = zpDictProbe(zpPageGetDict(p), "B");
    const int32_t n = b && b->kind == ZPOBJ_ARRAY ? zpArrayGetCount(b->payload.array) : 0;
    zpPageRelease(p);
    return n;
  }
};

TEST_F(Articles, BeadsInsertedAfterAMiddleBeadKeepTheRestInOrder) {
  ZPDict* thread = zpDocAddThread(m.doc);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(zpDocGetThreadCount(m.doc), 1);
  EXPECT_EQ(zpDocGetThreadIndex(m.doc, thread), 0);
  ZPDict* a = bead(thread, nullptr, 0, 700);
  ZPDict* b = bead(thread, nullptr, 0, 500);
  ZPDict* c = bead(thread, nullptr, 1, 700);
  ZPDict* x = bead(thread, a, 1, 300);  // right after the first
  EXPECT_EQ(ring(thread), (std::vector<ZPDict*>{a, x, b, c}));
  EXPECT_TRUE(zpDictSame(zpBeadGetThread(x), thread));
  EXPECT_EQ(zpBeadGetPageIndex(m.doc, x), 1);
  ZPRect r{};
  ASSERT_EQ(zpAnnotGetRect(x, &r), 0);  // beads keep their rectangle in R
  EXPECT_EQ(r.top, 300);
  EXPECT_EQ(listedOn(0), 2);
  EXPECT_EQ(listedOn(1), 2);
  EXPECT_EQ(zpThreadInsertBead(m.doc, thread, nullptr, 2, &r), nullptr);  // no third page
  EXPECT_EQ(zpThreadGetBeadCount(thread), 4);

  ASSERT_EQ(zpDocDeleteThread(m.doc, 0), 0);
  EXPECT_EQ(zpDocGetThreadCount(m.doc), 0);
  EXPECT_EQ(listedOn(0), 0);
  EXPECT_EQ(listedOn(1), 0);
  EXPECT_EQ(zpDocDeleteThread(m.doc, 0), DVK_ERR_OUT_OF_RANGE);
}

// Beads appended to a new thread: F the first, the ring forwards by N and back by V; a bead's page
// is found along the ring from a bead without P, and a P naming no page of the document is said so.
TEST_F(Articles, AppendedBeadsRingFromTheFirstAndFindTheirPage) {
  ZPDict* thread = zpDocAddThread(m.doc);
  ASSERT_NE(thread, nullptr);
  const ZPRect r{700, 72, 600, 300};
  ZPDict* one = zpThreadAddBead(m.doc, thread, 0, &r);
  ZPDict* two = zpThreadAddBead(m.doc, thread, 1, &r);
  ZPDict* three = zpThreadAddBead(m.doc, thread, 1, &r);
  ASSERT_TRUE(one && two && three) << dvkErrorGetMessage();
  EXPECT_TRUE(zpDictSame(zpThreadGetFirstBead(thread), one));
  EXPECT_EQ(ring(thread), (std::vector<ZPDict*>{one, two, three}));
  EXPECT_EQ(zpThreadGetBeadCount(thread), 3);
  EXPECT_EQ(zpThreadGetBead(thread, 3), nullptr);
  ZPPage* page = zpBeadGetPage(m.doc, two);
  ASSERT_NE(page, nullptr);
  ZPPage* expected = zpDocGetPage(m.doc, 1);
  EXPECT_EQ(zpPageGetDict(page), zpPageGetDict(expected));
  zpPageRelease(expected);
  zpPageRelease(page);
  // Without its P the bead's page is the next bead's along the ring.
  zpDictRemove(two, zpNameIntern("P"));
  page = zpBeadGetPage(m.doc, two);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(zpBeadGetPageIndex(m.doc, three), 1);
  zpPageRelease(page);
  ASSERT_EQ(zpDictPutRef(three, "P", 9999), 0);
  EXPECT_EQ(zpBeadGetPage(m.doc, two), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_AVAILABLE) << dvkErrorGetMessage();
  for (ZPDict* bead : {one, three}) zpDictRemove(bead, zpNameIntern("P"));
  EXPECT_EQ(zpBeadGetPage(m.doc, two), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISSING_KEY) << dvkErrorGetMessage();
  // A page's B loses the bead it names and keeps the others.
  EXPECT_EQ(listedOn(1), 2);
  ZPPage* second = zpDocGetPage(m.doc, 1);
  EXPECT_EQ(zpPageRemoveBead(zpPageGetDict(second), two), 0);
  EXPECT_EQ(zpPageRemoveBead(zpPageGetDict(second), two), 0);
  zpPageRelease(second);
  EXPECT_EQ(listedOn(1), 1);
  dvkErrorClear();
}

// A file's ring that runs into a loop without coming back to its first bead.
TEST_F(Articles, ARingThatNeverClosesIsWalkedOnlySoFar) {
  m.define("t", "<< /Type /Thread /F @a >>");
  m.define("a", "<< /Type /Bead /T @t /N @b /V @b /R [0 0 10 10] >>");
  m.define("b", "<< /Type /Bead /T @t /N @b /V @a /R [0 0 10 10] >>");
  ZPDict* thread = m.dict("t");
  EXPECT_EQ(zpThreadGetBeadCount(thread), kZpMaxBeads);
  EXPECT_TRUE(zpDictSame(zpThreadGetBead(thread, 1), m.dict("b")));
  EXPECT_EQ(zpThreadGetBead(thread, kZpMaxBeads), nullptr);
  EXPECT_EQ(zpBeadGetPageIndex(m.doc, m.dict("a")), -1);  // no P
  // Appending still ends: after the last bead the walk reaches.
  const ZPRect r{100, 0, 0, 100};
  EXPECT_NE(zpThreadInsertBead(m.doc, thread, nullptr, 0, &r), nullptr);
}

// A thread's information: read back as written, stored in the 16-bit form with its mark even for
// plain ASCII, I made when missing, and a read cut to the caller's room.
TEST_F(Articles, ThreadInformationIsWrittenAsMarkedTextAndReadBack) {
  ZPDict* thread = zpDocAddThread(m.doc);
  ASSERT_NE(thread, nullptr);
  ichar out[8] = u"junk";
  EXPECT_EQ(zpThreadGetiInfo(thread, "Title", out, 8), -1);  // no I yet
  EXPECT_EQ(out[0], 0);
  ASSERT_EQ(zpThreadSetInfo(m.doc, thread, "Author", u"Ab"), 0);
  ASSERT_EQ(zpThreadSetInfo(m.doc, thread, "Title", u"Caf\u00e9 long title"), 0);
  ASSERT_EQ(zpThreadSetInfo(m.doc, thread, "Keywords", u""), 0);
  EXPECT_EQ(zpThreadGetiInfo(thread, "Subject", out, 8), -1);

  ZPObj* author = zpDictProbe(zpDictProbeDict(thread, "I"), "Author");
  ASSERT_TRUE(author && author->kind == ZPOBJ_STRING);
  EXPECT_EQ(std::string(author->payload.str->bytes, author->payload.str->length), std::string("\xFE\xFF\0A\0b", 6));
  EXPECT_EQ(zpThreadGetiInfo(thread, "Author", out, 8), 2);
  EXPECT_EQ(std::u16string(out), u"Ab");
  EXPECT_EQ(zpThreadGetiInfo(thread, "Title", out, 8), 7);  // cut to the room, terminated
  EXPECT_EQ(std::u16string(out), u"Caf\u00e9 lo");
  EXPECT_EQ(zpThreadGetiInfo(thread, "Keywords", out, 8), 0);  // present but empty
  EXPECT_EQ(zpThreadSetInfo(m.doc, nullptr, "Title", u"x"), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpThreadSetDefaultInfo(m.doc, nullptr), DVK_ERR_INVALID_ARG);
}

// A bead copied onto the following pages: one copy on each page after its own up to the last
// page asked for, at the end of the ring with the same rectangle; nothing for a page at or before
// its own or past the document.
TEST(ArticleDuplicate, CopiesGoOnEveryFollowingPageUpToTheLastAsked) {
  struct Case {
    int32_t lastPage;  // 0-based
    int expectRc;
    std::vector<int32_t> pages;  // of the beads after the run
  };
  const Case cases[] = {
      {5, 0, {0, 2, 3, 4, 5}},
      {3, 0, {0, 2, 3}},
      {2, 0, {0, 2}},  // its own page
      {1, 0, {0, 2}},
      {6, DVK_ERR_OUT_OF_RANGE, {0, 2}},  // past the sixth page
  };
  for (const Case& c : cases) {
    ScopedGlobal global;
    ScopedZpd zpd;
    MemDoc m;
    ASSERT_EQ(m.definePages(6), 0);
    ZPDict* thread = zpDocAddThread(m.doc);
    const ZPRect first{700, 72, 600, 300};
    const ZPRect r{500, 100, 200, 400};
    ASSERT_NE(zpThreadInsertBead(m.doc, thread, nullptr, 0, &first), nullptr);
    ZPDict* bead = zpThreadInsertBead(m.doc, thread, nullptr, 2, &r);
    ASSERT_NE(bead, nullptr);
    EXPECT_EQ(zpThreadAddBeadsToPages(m.doc, thread, bead, c.lastPage), c.expectRc) << c.lastPage;
    std::vector<int32_t> pages;
    for (int32_t i = 0; i < zpThreadGetBeadCount(thread); i++) {
      ZPDict* b = zpThreadGetBead(thread, i);
      pages.push_back(zpBeadGetPageIndex(m.doc, b));
      ZPRect got{};
      ASSERT_EQ(zpAnnotGetRect(b, &got), 0);
      if (i >= 1) {
        EXPECT_TRUE(got.left == r.left && got.top == r.top && got.right == r.right && got.bottom == r.bottom);
      }
    }
    EXPECT_EQ(pages, c.pages) << c.lastPage;
    EXPECT_TRUE(zpDictSame(zpDictProbeDict(zpThreadGetFirstBead(thread), "V"), zpThreadGetBead(thread, pages.size() - 1)));
  }
}

}  // namespace
