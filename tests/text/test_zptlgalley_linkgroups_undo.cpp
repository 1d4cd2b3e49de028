// Linking two picked boxes (zpTLLinkGroups) as one undo step: undo cuts the link again and each
// box keeps its own text, also when the link was followed by a join in the same step; a box taken
// from another flow, or cut out of its own, goes back into that flow with the flow's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "text/test_zptline_fixture.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"

namespace {

class GalleyLinkGroupsUndoTest : public TextLineTest {
 protected:
  ZPTextGalley* a = nullptr;
  ZPTextGalley* b = nullptr;
  ZPSelect* select = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextLineTest::SetUp());
    // Two boxes one above the other, each with a word of its own.
    ZPRect upper{290, 20, 190, 220}, lower{180, 20, 80, 220};
    a = boxWith(upper, u"alpha");
    b = boxWith(lower, u"word");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    select = zpDocGetSelect(doc);
  }

  ZPTextGalley* boxWith(const ZPRect& rect, const std::u16string& word) {
    ZPTLine* first = keep(zpPageAddTextGalley(page, &rect, font, 10, 0));
    EXPECT_NE(first, nullptr) << dvkErrorGetMessage();
    if (!first) return nullptr;
    for (char16_t u : word) EXPECT_EQ(zpTLInsertChar(first, first->count - 1, u, font, 10, nullptr, nullptr), 0);
    return first->galley;
  }

  // The text of the box's lines, control marks left out.
  static std::u16string words(ZPTextGalley* g) {
    std::u16string out;
    for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next)
      for (int32_t i = 0; i < l->count; i++)
        if (!zpTLIsControlChar(l, i)) out += text(l).substr(size_t(i), 1);
    return out;
  }

  void undo() {
    ZPUndoInfo* info = zpSelectUndo(select);
    ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
    zpUndoInfoFree(info);
  }

  // Each box heads a chain of its own again, holding only its own text.
  void expectApart() {
    EXPECT_FALSE(zpTLChainHasGalley(a->firstLine, b));
    EXPECT_FALSE(zpTLChainHasGalley(b->firstLine, a));
    EXPECT_EQ(a->firstLine->prev, nullptr);
    EXPECT_EQ(b->firstLine->prev, nullptr);
    EXPECT_FALSE(b->removed);
    EXPECT_EQ(words(a), u"alpha");
    EXPECT_EQ(words(b), u"word");
  }
};

TEST_F(GalleyLinkGroupsUndoTest, UndoingALinkLeavesEachBoxWithItsOwnTextAndTheyLinkAgain) {
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    ASSERT_EQ(zpSelectUndoBeginMark(select, "Link Text", 0), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpTLLinkGroups(&a->group.header, &b->group.header), zpTLGetFirstLine(a->firstLine))
        << dvkErrorGetMessage();
    ASSERT_EQ(zpSelectUndoEndMark(select), 0);
    ASSERT_TRUE(zpTLChainHasGalley(a->firstLine, b));
    ASSERT_NO_FATAL_FAILURE(undo());
    expectApart();
  }
}

// A box whose text runs over into the box linked after it gets it back.
TEST_F(GalleyLinkGroupsUndoTest, UndoingALinkGivesBackTextThatFlowedOn) {
  ZPRect small{70, 240, 55, 290}, below{50, 240, 0, 290};
  ZPTextGalley* full = boxWith(small, u"one two three four five six");
  ZPTextGalley* next = boxWith(below, u"end");
  ASSERT_TRUE(full && next);
  const std::u16string before = words(full);
  ASSERT_EQ(zpSelectUndoBeginMark(select, "Link Text", 0), 0);
  ASSERT_NE(zpTLLinkGroups(&full->group.header, &next->group.header), nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  ASSERT_NE(words(next), u"end") << "the fixture's text should flow on into the second box";
  ASSERT_NO_FATAL_FAILURE(undo());
  EXPECT_FALSE(zpTLChainHasGalley(full->firstLine, next));
  EXPECT_EQ(next->firstLine->prev, nullptr);
  EXPECT_EQ(words(full), before);
  EXPECT_EQ(words(next), u"end");
}

// Linking, joining and cutting apart in one step (the object tool's merge): undo gives back both
// boxes, apart.
TEST_F(GalleyLinkGroupsUndoTest, UndoingALinkThenJoinGivesBackBothBoxesApart) {
  ASSERT_EQ(zpSelectUndoBeginMark(select, "Join Text Blocks", 0), 0);
  ZPTLine* chain = zpTLLinkGroups(&a->group.header, &b->group.header);
  ASSERT_NE(chain, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpTLGalleyJoin(chain), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpTLGalleyUnlinkAll(chain), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  ASSERT_TRUE(b->removed);
  ASSERT_NO_FATAL_FAILURE(undo());
  expectApart();
}

// A flow c -> b -> d made and laid out in a step of its own, so that each box has its snapshot
// from that step; b holds the text of d, which flowed back into it.
class GalleyFlowUndoTest : public GalleyLinkGroupsUndoTest {
 protected:
  ZPTextGalley* c = nullptr;
  ZPTextGalley* d = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GalleyLinkGroupsUndoTest::SetUp());
    ZPRect top{70, 240, 55, 290}, bottom{50, 240, 0, 290};
    c = boxWith(top, u"lead");
    d = boxWith(bottom, u"tail");
    ASSERT_TRUE(c && d);
    ASSERT_EQ(zpSelectUndoBeginMark(select, "Link Text", 0), 0) << dvkErrorGetMessage();
    ASSERT_NE(zpTLLinkGroups(&c->group.header, &b->group.header), nullptr) << dvkErrorGetMessage();
    ASSERT_NE(zpTLLinkGroups(&c->group.header, &d->group.header), nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(zpSelectUndoEndMark(select), 0);
    ASSERT_EQ(flow(c), (std::vector<ZPTextGalley*>{c, b, d}));
  }

  // The boxes of the chain from its first line, each run once, checking the back links on the way.
  static std::vector<ZPTextGalley*> flow(ZPTextGalley* g) {
    std::vector<ZPTextGalley*> out;
    for (ZPTLine* l = zpTLGetFirstLine(g->firstLine); l; l = l->next) {
      if (l->next) EXPECT_EQ(l->next->prev, l) << "a broken link";
      if (out.empty() || out.back() != l->galley) out.push_back(l->galley);
    }
    return out;
  }

  // Every character of the box's lines, control marks too, and whether each is on the page inside
  // the box (a character a line names but the page lost is text lost).
  std::u16string shown(ZPTextGalley* g) {
    std::u16string out;
    for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next) {
      out += text(l);
      for (int32_t i = 0; i < l->count; i++)
        EXPECT_TRUE(zpPageHasVisual(page, l->chars[i]) && zpVisualIsInside(l->chars[i], &g->group.header))
            << "a character off its box";
    }
    return out;
  }
};

// A box taken from the middle of another flow goes back into that flow.
TEST_F(GalleyFlowUndoTest, UndoingALinkOfABoxFromAnotherFlowPutsItBackThere) {
  const std::u16string texts = shown(c) + shown(b) + shown(d);
  ASSERT_EQ(zpSelectUndoBeginMark(select, "Link Text", 0), 0);
  ASSERT_NE(zpTLLinkGroups(&a->group.header, &b->group.header), nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  ASSERT_EQ(flow(a), (std::vector<ZPTextGalley*>{a, b}));
  ASSERT_NO_FATAL_FAILURE(undo());
  EXPECT_EQ(flow(a), (std::vector<ZPTextGalley*>{a}));
  EXPECT_EQ(flow(c), (std::vector<ZPTextGalley*>{c, b, d}));
  EXPECT_EQ(words(a), u"alpha");
  EXPECT_EQ(words(b) + words(d), u"wordtail");
  EXPECT_EQ(shown(c) + shown(b) + shown(d), texts);
}

// Cutting the middle box out (the Link text tool on a box of the chain) and undoing gives the flow
// back as it was, without the paragraph marks the cut closed the boxes' text with.
TEST_F(GalleyFlowUndoTest, UndoingACutFromTheMiddleGivesTheFlowBack) {
  const std::u16string texts = shown(c) + shown(b) + shown(d);
  ASSERT_EQ(zpSelectUndoBeginMark(select, "Link Text", 0), 0);
  ZPPage* at = zpGalleyGetPage(b);
  const ZPRect box = b->group.header.bbox;
  int32_t code = -1;
  ASSERT_NE(zpTLLinkAtPoint(c->firstLine, at, (box.left + box.right) / 2, (box.top + box.bottom) / 2, &code), nullptr)
      << dvkErrorGetMessage();
  ASSERT_EQ(code, 0);
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  ASSERT_EQ(flow(c), (std::vector<ZPTextGalley*>{c, d}));
  ASSERT_EQ(flow(b), (std::vector<ZPTextGalley*>{b}));
  ASSERT_NO_FATAL_FAILURE(undo());
  EXPECT_EQ(flow(c), (std::vector<ZPTextGalley*>{c, b, d}));
  EXPECT_EQ(shown(c) + shown(b) + shown(d), texts);
}

}  // namespace
