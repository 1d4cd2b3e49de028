/*
 * Runs extra content streams against a page that is already parsed and checks that the resulting
 * visuals go to the caller's pool, not to the page. The fixture builds a one-page document in
 * memory, and each test loads the page's contents before a run can succeed. The page's run state
 * and display list are then compared with their values from before the run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "content/zpcontentrun.h"
#include "document/zppage.h"
#include "runtime/dvkchainbuff.h"

namespace {

// Visuals returned by a run lie in this chain, so they must not be used once the Pool holding it
// goes out of scope.
struct ChainFree {
  void operator()(DVKChain* c) const { dvkChainFree(c); }
};
using Pool = std::unique_ptr<DVKChain, ChainFree>;

// A page whose own contents draw one rectangle, held for the test.
class ContentRunTest : public MemDocTest {
 protected:
  ZPPage* page = nullptr;
  void SetUp() override {
    // A fatal assertion inside the base SetUp only leaves that function; this wrapper stops here
    // too, before m is used.
    ASSERT_NO_FATAL_FAILURE(MemDocTest::SetUp());
    m.stream("contents", "0 0 10 10 re f");
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 600 600] /Contents @contents"), 0);
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override { zpPageRelease(page); }
};

TEST_F(ContentRunTest, RunsAStreamUnderTheMatrixIntoThePoolLeavingThePageAlone) {
  // Two painted paths, then three unmatched q operators, which would show up in gstateDepth if
  // they leaked into the page.
  ZPStream* stream = m.stream("extra", "q 0 0 1 rg 10 20 30 40 re f Q 0 0 m 5 5 l S q q q");
  Pool pool(dvkChainCreate(4096));
  ZPMatrix shift{2, 0, 0, 2, 100, 0};
  // Not before the page's own contents are parsed.
  EXPECT_EQ(zpContentRunToVisuals(page, stream, pool.get(), &shift, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PARSING);
  ASSERT_EQ(zpPageLoadContents(page), 0);
  ZPVisual* own = page->head->next;
  ASSERT_NE(own, nullptr);
  int32_t depth = page->run->gstateDepth;
  ZPMatrix ctm = page->run->gstate.ctm;

  ZPVisual* first = zpContentRunToVisuals(page, stream, pool.get(), &shift, nullptr);
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpVisualListCount(first), 2);
  EXPECT_TRUE(dvkChainContains(pool.get(), first));
  EXPECT_EQ(first->type, ZPVISUAL_PATH);
  ZPRect box = zpVisualGetBBox(first);
  // The matrix maps x to 2x + 100 and y to 2y, so the rectangle from (10, 20) to (40, 60) becomes
  // (120, 40) to (180, 120).
  EXPECT_NEAR(box.left, 120, 0.01);
  EXPECT_NEAR(box.bottom, 40, 0.01);
  EXPECT_NEAR(box.right, 180, 0.01);
  EXPECT_NEAR(box.top, 120, 0.01);
  // The page keeps its one visual, its state and its pool, whatever the stream left open.
  EXPECT_EQ(page->head->next, own);
  EXPECT_EQ(zpVisualListCount(page->head->next), 1);
  EXPECT_EQ(page->run->gstateDepth, depth);
  EXPECT_EQ(memcmp(&page->run->gstate.ctm, &ctm, sizeof ctm), 0);
  EXPECT_FALSE(dvkChainContains(pool.get(), own));
  // Missing arguments give nothing.
  EXPECT_EQ(zpContentRunToVisuals(nullptr, stream, pool.get(), &shift, nullptr), nullptr);
  EXPECT_EQ(zpContentRunToVisuals(page, nullptr, pool.get(), &shift, nullptr), nullptr);
  EXPECT_EQ(zpContentRunToVisuals(page, stream, nullptr, &shift, nullptr), nullptr);
}

TEST_F(ContentRunTest, TheRunStartsFromTheGivenGraphicsState) {
  ASSERT_EQ(zpPageLoadContents(page), 0);
  ZPStream* stream = m.stream("extra", "0 0 10 10 re f");
  // This is a copy, so the new width does not touch the page's own state.
  ZPGState state = page->run->gstate;
  state.lineWidth = 7;
  Pool pool(dvkChainCreate(4096));
  ZPMatrix one{1, 0, 0, 1, 0, 0};
  ZPStream* stroke = m.stream("stroke", "0 0 m 10 0 l S");
  ZPVisual* line = zpContentRunToVisuals(page, stroke, pool.get(), &one, &state);
  ASSERT_NE(line, nullptr);
  // The stroke stream sets no line width, so 7 can only come from the passed state.
  EXPECT_FLOAT_EQ(reinterpret_cast<ZPPath*>(line)->lineWidth, 7);
  EXPECT_NE(page->run->gstate.lineWidth, 7);
  ZPVisual* plain = zpContentRunToVisuals(page, stream, pool.get(), &one, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain, line);
}

}  // namespace
