#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analysis/dvkwords.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zppagetext.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_attribs.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf/zpfdict.h"
#include "text/test_zptline_fixture.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline_caret.h"
#include "edit/zptlselect_set.h"
#include "text/zpdoclayout.h"

namespace {

// Boxes built by hand on a loaded page: one line per text ('\n' a paragraph mark), 20 points
// apart from the given top; each box joins the chain after the given line.
class GalleyChainTest : public TextLineTest {
 protected:
  ZPTextGalley* box(const std::vector<std::string>& texts, float top, float left = 0, ZPTLine* after = nullptr) {
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    EXPECT_NE(g, nullptr);
    g->group.kind = ZPGROUP_TEXT;
    g->vAlign = 'T';
    g->galleyId = static_cast<uint32_t>(zpDocNewGalleyId(doc));
    ZPTLine* prev = after;
    float y = top;
    for (const std::string& t : texts) {
      prev = line(t, prev, g);
      if (!g->firstLine) g->firstLine = prev;
      prev->box = ZPRect{y, left, y - 20, left + 100};
      prev->baseline = y - 15;
      y -= 20;
      for (int32_t i = 0; i < prev->count; i++) zpGroupAppendChild(&g->group.header, prev->chars[i]);
    }
    ZPRect bounds{top, left, y, left + 100};
    ZPQuad quad;
    dvkRectToQuad(&quad, &bounds);
    zpGalleySetQuad(g, &quad);
    zpPageAddVisual(page, &g->group.header);
    g->nextGalley = page->galleys;
    page->galleys = g;
    return g;
  }

  // The texts of the box's lines, '|' between lines.
  static std::u16string boxText(ZPTextGalley* g) {
    std::u16string out;
    for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next) out += (l == g->firstLine ? u"" : u"|") + text(l);
    return out;
  }
  static std::vector<ZPTextGalley*> boxesOf(ZPTLine* line) {
    std::vector<ZPTextGalley*> out;
    for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
      if (out.empty() || out.back() != l->galley) out.push_back(l->galley);
    return out;
  }
  // Every character of the box's lines is a child of the box's group.
  static bool ownsItsChars(ZPTextGalley* g) {
    for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next)
      for (int32_t i = 0; i < l->count; i++)
        if (!zpVisualIsInside(l->chars[i], &g->group.header)) return false;
    return true;
  }
};

TEST_F(GalleyChainTest, SplitIntoParagraphsGivesEachItsOwnBoxInTheChain) {
  ZPTextGalley* a = box({"ab\n", "cd", "ef\n", "gh\n", ""}, 200);
  ASSERT_EQ(zpTLGalleySplitParas(a->firstLine), 0) << dvkErrorGetMessage();
  std::vector<ZPTextGalley*> boxes = boxesOf(a->firstLine);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxText(boxes[0]), u"ab\n");
  EXPECT_EQ(boxText(boxes[1]), u"cd|ef\n");
  EXPECT_EQ(boxText(boxes[2]), u"gh\n|");  // the trailing empty line has no text: no split before it
  EXPECT_NE(boxes[1]->galleyId, a->galleyId);
  EXPECT_NE(boxes[2]->galleyId, boxes[1]->galleyId);
  for (ZPTextGalley* g : boxes) EXPECT_TRUE(ownsItsChars(g));
  // Each box ends where the next begins; the outer edges stay.
  EXPECT_FLOAT_EQ(boxes[0]->group.header.bbox.top, 200);
  EXPECT_FLOAT_EQ(boxes[0]->group.header.bbox.bottom, 180);
  EXPECT_FLOAT_EQ(boxes[1]->group.header.bbox.top, 180);
  EXPECT_FLOAT_EQ(boxes[1]->group.header.bbox.bottom, 140);
  EXPECT_FLOAT_EQ(boxes[2]->group.header.bbox.bottom, 100);
  EXPECT_FLOAT_EQ(boxes[2]->group.header.bbox.right, 100);
  // Galley list and display list keep the reading order.
  EXPECT_EQ(a->nextGalley, boxes[1]);
  EXPECT_EQ(boxes[1]->nextGalley, boxes[2]);
  EXPECT_EQ(a->group.header.next, &boxes[1]->group.header);
  EXPECT_EQ(boxes[1]->group.header.next, &boxes[2]->group.header);
  EXPECT_GT(page->editCount, 0u);

  // Two empty paragraphs opening a box stay together; the text after them goes.
  ZPTextGalley* b = box({"\n", "\n", "xy\n"}, 90);
  ASSERT_EQ(zpTLGalleySplitParas(b->firstLine), 0) << dvkErrorGetMessage();
  boxes = boxesOf(b->firstLine);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxText(boxes[0]), u"\n|\n");
  EXPECT_EQ(boxText(boxes[1]), u"xy\n");

  EXPECT_EQ(zpGalleySplitAfterLine(zpGroupGetEndLine(boxes[1])), nullptr);  // nothing follows
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

TEST_F(GalleyChainTest, JoinMergesBoxesBelowAndCountsThoseBeside) {
  struct Case {
    const char* name;
    float secondTop, secondLeft;
    int expected;
  } cases[] = {
      {"below", 150, 0, 0},
      {"beside", 200, 120, ZPTL_ERR_JOIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTextGalley* a = box({"ab", "cd"}, 200);
    ZPTextGalley* b = box({"ef\n"}, c.secondTop, c.secondLeft, zpGroupGetEndLine(a));
    dvkErrorClear();
    EXPECT_EQ(zpTLGalleyJoin(b->firstLine), c.expected);
    if (c.expected) {
      EXPECT_STREQ(dvkErrorGetMessage(), "Failed to join 1 Galley/s");
      EXPECT_FALSE(b->removed);
      EXPECT_EQ(boxesOf(a->firstLine).size(), 2u);
      EXPECT_EQ(boxText(b), u"ef\n");
    } else {
      EXPECT_EQ(dvkErrorGetCode(), 0);
      EXPECT_TRUE(b->removed);
      EXPECT_EQ(boxesOf(a->firstLine).size(), 1u);
      EXPECT_EQ(boxText(a), u"ab|cd|ef\n");
      EXPECT_TRUE(ownsItsChars(a));
      EXPECT_FALSE(zpPageHasVisual(page, &b->group.header));
      EXPECT_FLOAT_EQ(a->group.header.bbox.top, 200);
      EXPECT_FLOAT_EQ(a->group.header.bbox.bottom, 130);
    }
  }
}

TEST_F(GalleyChainTest, ThreeBoxesMergeWhatLiesBelowAndReportTheRest) {
  ZPTextGalley* a = box({"ab"}, 200);
  ZPTextGalley* b = box({"cd"}, 170, 0, zpGroupGetEndLine(a));
  ZPTextGalley* c = box({"ef\n"}, 200, 120, zpGroupGetEndLine(b));
  EXPECT_EQ(zpTLGalleyJoin(c->firstLine), ZPTL_ERR_JOIN);
  EXPECT_STREQ(dvkErrorGetMessage(), "Failed to join 1 Galley/s");
  EXPECT_TRUE(b->removed);
  EXPECT_EQ(boxText(a), u"ab|cd");
  EXPECT_EQ(boxesOf(a->firstLine), (std::vector<ZPTextGalley*>{a, c}));
}

TEST_F(GalleyChainTest, UnlinkingTheMiddleBoxJoinsItsNeighboursAndKeepsItsText) {
  ZPTextGalley* a = box({"ab"}, 200);
  ZPTextGalley* b = box({"cd"}, 150, 0, zpGroupGetEndLine(a));
  ZPTextGalley* c = box({"ef\n"}, 100, 0, zpGroupGetEndLine(b));
  EXPECT_EQ(zpGalleyUnlinkFromChain(b), a->firstLine) << dvkErrorGetMessage();
  EXPECT_EQ(boxesOf(a->firstLine), (std::vector<ZPTextGalley*>{a, c}));
  EXPECT_EQ(boxText(a), u"ab\n") << "the first box's last paragraph is closed";
  EXPECT_EQ(boxesOf(b->firstLine), std::vector<ZPTextGalley*>{b});
  EXPECT_EQ(boxText(b), u"cd\n") << "its paragraph ran on into the third box: alone, it is closed";
  EXPECT_EQ(boxText(c), u"ef\n");
  EXPECT_EQ(b->firstLine->prev, nullptr);

  // The first box of a chain: the rest stands on its own, and so does the box with its text.
  ZPTextGalley* d = box({"gh"}, 50);
  ZPTextGalley* e = box({"ij\n"}, 20, 0, zpGroupGetEndLine(d));
  EXPECT_EQ(zpGalleyUnlinkFromChain(d), e->firstLine);
  EXPECT_EQ(boxText(d), u"gh\n");
  EXPECT_EQ(d->firstLine->next, nullptr);
  EXPECT_EQ(e->firstLine->prev, nullptr);

  // An empty box leaving its chain keeps a paragraph mark; a removed box is left alone.
  ZPTextGalley* f = box({"kl\n"}, 300);
  ZPTextGalley* g = box({""}, 260, 0, zpGroupGetEndLine(f));
  EXPECT_EQ(zpGalleyUnlinkFromChain(g), f->firstLine);
  EXPECT_EQ(g->firstLine->count, 1);
  EXPECT_TRUE(zpTLEndsWithParaMark(g->firstLine));
  g->removed = 1;
  EXPECT_EQ(zpGalleyUnlinkFromChain(g), nullptr);

  ZPTextGalley* h = box({"mn"}, 300, 200);
  ZPTextGalley* i = box({"op"}, 260, 200, zpGroupGetEndLine(h));
  ASSERT_EQ(zpTLGalleyUnlinkAll(i->firstLine), 0);
  EXPECT_EQ(boxesOf(h->firstLine), std::vector<ZPTextGalley*>{h});
  EXPECT_EQ(boxesOf(i->firstLine), std::vector<ZPTextGalley*>{i});
}

TEST_F(GalleyChainTest, DeletingASelectionEndingInAParagraphMarkKeepsTheMark) {
  ZPTextGalley* a = box({"abc\n", "de\n"}, 200);
  ZPTLine* first = a->firstLine;
  ZPVisual* b = first->chars[1];
  ZPVisual* mark = first->chars[3];
  ZPTLSelect* s = zpTLSelectRange(first, 1, first, 3);
  ASSERT_NE(s, nullptr) << dvkErrorGetMessage();
  ZPVisual *from = nullptr, *to = nullptr;
  ASSERT_EQ(zpTLSelectDeleteVisuals(s, &from, &to), 0) << dvkErrorGetMessage();
  free(s);
  EXPECT_EQ(text(first), u"a\n");
  EXPECT_EQ(first->chars[1], mark);
  // The deleted characters form one run at the end of the display list, for the caller's undo.
  EXPECT_EQ(from, b);
  EXPECT_EQ(to, zpPageGetLastVisual(page));
  EXPECT_EQ(b->next, to);
  EXPECT_FALSE(zpTLChainHasVisual(first, b));
  EXPECT_FALSE(a->removed);

  // A box left with control marks only leaves the page.
  ZPTextGalley* lone = box({"x\n"}, 100, 200);
  ZPVisual* list[] = {lone->firstLine->chars[0], nullptr, lone->firstLine->chars[1]};
  ASSERT_EQ(zpPageDeleteVisuals(list, 3, page, &from, &to), 0) << dvkErrorGetMessage();
  EXPECT_EQ(from, list[0]);
  EXPECT_TRUE(lone->removed);
  EXPECT_FALSE(zpPageHasVisual(page, &lone->group.header));

  // The first box's leading line without text loses its mark and the box's top moves to the text.
  ZPTextGalley* top = box({"y\n", "zz\n"}, 300, 300);
  ZPVisual* y[] = {top->firstLine->chars[0]};
  ASSERT_EQ(zpPageDeleteVisuals(y, 1, page, &from, &to), 0) << dvkErrorGetMessage();
  EXPECT_EQ(boxText(top), u"|zz\n");
  EXPECT_LT(top->group.header.bbox.top, 300);
}

TEST_F(GalleyChainTest, DeletedVisualsRunInReadingOrderAndStrangersAreLeftAlone) {
  ZPTextGalley* a = box({"pqr", "s\n"}, 200);
  ZPVisual* p = a->firstLine->chars[0];
  ZPVisual* q = a->firstLine->chars[1];
  ZPVisual* r = a->firstLine->chars[2];
  ZPVisual* sv = a->firstLine->next->chars[0];
  auto place = [](ZPVisual* v, float left, float bottom, float height) {
    ZPRect rect{bottom + height, left, bottom, left + 5};
    dvkRectToQuad(&v->quad, &rect);
  };
  place(p, 50, 100, 10);
  place(q, 10, 100, 10);  // on one line with p: the same bottom, so the list's order holds
  place(r, 30, 102, 6);   // overlapping them but standing higher: read first
  place(sv, 60, 80, 10);  // apart from the others vertically: read by its left edge
  ZPVisual* stranger = &ch('z')->header;  // not on the page
  ZPVisual* list[] = {sv, stranger, p, q, r};
  ZPVisual *from = nullptr, *to = nullptr;
  ASSERT_EQ(zpPageDeleteVisuals(list, 5, page, &from, &to), 0) << dvkErrorGetMessage();
  EXPECT_EQ(from, r);
  EXPECT_EQ(r->next, p);
  EXPECT_EQ(p->next, q);
  EXPECT_EQ(q->next, sv);
  EXPECT_EQ(to, sv);
  EXPECT_EQ(stranger->next, nullptr);
  EXPECT_EQ(boxText(a), u"|\n");
}

// Boxes of every size and height make the reading order intransitive; the deletion still takes
// each visual once and stays inside its list.
TEST_F(GalleyChainTest, ReadingOrderOfAnyShapesDeletesEachVisualOnce) {
  std::vector<ZPVisual*> list;
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 300; i++) {
    ZPVisual* v = &ch('a' + i % 26)->header;
    const float left = float(next() % 200), bottom = float(next() % 200), height = float(1 + next() % 40);
    ZPRect rect{bottom + height, left, bottom, left + float(1 + next() % 30)};
    dvkRectToQuad(&v->quad, &rect);
    zpPageAddVisual(page, v);
    list.push_back(v);
  }
  ZPVisual *from = nullptr, *to = nullptr;
  ASSERT_EQ(zpPageDeleteVisuals(list.data(), int32_t(list.size()), page, &from, &to), 0);
  std::set<ZPVisual*> run;
  for (ZPVisual* v = from; v; v = v == to ? nullptr : v->next) EXPECT_TRUE(run.insert(v).second);
  EXPECT_EQ(run, std::set<ZPVisual*>(list.begin(), list.end()));
}

TEST_F(GalleyChainTest, TextInRectIsDeletedWhenMostlyInside) {
  ZPVisual* shown = &model->header;
  const ZPRect b = shown->bbox;
  const float w = b.right - b.left;
  struct Case {
    const char* name;
    ZPRect rect;
    bool deleted;
  } cases[] = {
      {"elsewhere", {b.top + 100, b.left + 100, b.top + 50, b.left + 150}, false},
      {"forty percent", {b.top, b.left + 0.6f * w, b.bottom, b.right + 5}, false},
      {"sixty percent", {b.top, b.left + 0.4f * w, b.bottom, b.right + 5}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPVisual *from = nullptr, *to = nullptr;
    ASSERT_EQ(zpPageDeleteTextInRect(page, &c.rect, &from, &to), 0) << dvkErrorGetMessage();
    EXPECT_EQ(from == shown, c.deleted);
  }
}

TEST_F(GalleyChainTest, OverflowMovesToTheStartOfTheNextBox) {
  ZPTextGalley* a = box({"ab", "cd", "ef"}, 200);
  ZPTextGalley* b = box({"gh\n"}, 100, 0, zpGroupGetEndLine(a));
  ZPTLine* second = a->firstLine->next;
  second->fitFailed = 1;
  zpTLSetClipped(second, 1);
  zpTLSetClipped(second->next, 1);
  int32_t moved = -1;
  ASSERT_EQ(zpTLFlowOverset(a->firstLine, &moved), 0) << dvkErrorGetMessage();
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(boxText(a), u"ab");
  EXPECT_EQ(text(b->firstLine).substr(0, 4), u"cdef");
  EXPECT_FALSE(zpTLIsAllClipped(b->firstLine));
  EXPECT_TRUE(ownsItsChars(b)) << "the moved characters stand in the next box's group";
  EXPECT_EQ(zpGalleyGetSpareCount(a->firstLine), 2);
  EXPECT_EQ(zpGalleyFlowOverset(b), 0);  // the chain's last box has nowhere to go
}

TEST_F(GalleyChainTest, LinkAtPointAppendsABoxAndUnlinksOneAlreadyInTheChain) {
  ZPRect upper{290, 20, 190, 220}, lower{180, 20, 80, 220};
  ZPTLine* first = keep(zpPageAddTextGalley(page, &upper, font, 10, 0));
  ZPTLine* other = keep(zpPageAddTextGalley(page, &lower, font, 10, 0));
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(other, nullptr) << dvkErrorGetMessage();
  // A box without characters cannot be hit: the lower one gets a word.
  for (char16_t u : std::u16string(u"word")) ASSERT_EQ(zpTLInsertChar(other, other->count - 1, u, font, 10, nullptr, nullptr), 0);
  int32_t code = -1;
  EXPECT_EQ(zpTLLinkAtPoint(first, page, 500, 500, &code), nullptr);  // no box there
  EXPECT_EQ(code, 0);
  EXPECT_EQ(zpTLLinkAtPoint(nullptr, page, 100, 100, nullptr), other);
  ZPTextGalley* a = first->galley;
  ZPTextGalley* b = other->galley;
  ASSERT_EQ(zpTLLinkAtPoint(first, page, 100, 100, &code), zpTLGetFirstLine(first)) << dvkErrorGetMessage();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(zpTLChainHasGalley(first, b));
  // The chain was laid out: the word flowed back into the first box, which has room.
  EXPECT_EQ(zpGalleyCountTextChars(a), 4);
  EXPECT_EQ(zpGalleyCountTextChars(b), 0);
  // Hitting a box of the chain cuts it out; the rest of the chain is the answer.
  EXPECT_EQ(zpTLLinkAtPoint(first, page, 100, 250, &code), b->firstLine) << dvkErrorGetMessage();
  EXPECT_FALSE(zpTLChainHasGalley(a->firstLine, b));
  EXPECT_EQ(zpGalleyCountTextChars(a), 4);
  // The last box of a chain cut out leaves no chain, and that is no failure.
  EXPECT_EQ(zpTLLinkAtPoint(b->firstLine, page, 100, 150, &code), nullptr);
  EXPECT_EQ(code, 0);
}

TEST_F(GalleyChainTest, LinkAtPointRefusesABoxOnAnotherLayer) {
  ZPRect upper{290, 20, 190, 220}, lower{180, 20, 80, 220};
  ZPTLine* first = keep(zpPageAddTextGalley(page, &upper, font, 10, 0));
  ZPTLine* other = keep(zpPageAddTextGalley(page, &lower, font, 10, 0));
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(other, nullptr) << dvkErrorGetMessage();
  for (char16_t u : std::u16string(u"word")) ASSERT_EQ(zpTLInsertChar(other, other->count - 1, u, font, 10, nullptr, nullptr), 0);
  ZPDict* layer = zpDictCreate(doc);
  ASSERT_NE(layer, nullptr);
  // The lower box's characters carry the layer (a box group without one takes its text's).
  for (int32_t i = 0; i < other->count; i++) other->chars[i]->ocMembership = layer;
  zpPageClearEdited(page);
  int32_t code = 0;
  EXPECT_EQ(zpTLLinkAtPoint(first, page, 100, 100, &code), nullptr);
  EXPECT_EQ(code, ZPTL_ERR_LINK_LAYER);
  EXPECT_EQ(dvkErrorGetCode(), ZPTL_ERR_LINK_LAYER);
  EXPECT_FALSE(zpTLChainHasGalley(first, other->galley));
  EXPECT_EQ(zpGalleyCountTextChars(other->galley), 4);
  EXPECT_EQ(zpPageGetEditCount(page), 0u) << "a refused link changes nothing";
  // On one layer the two link.
  first->galley->group.header.ocMembership = layer;
  EXPECT_EQ(zpTLLinkAtPoint(first, page, 100, 100, &code), zpTLGetFirstLine(first)) << dvkErrorGetMessage();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(zpTLChainHasGalley(first, other->galley));
}

TEST_F(GalleyChainTest, SplitBlocksGivesEveryParagraphOfTheChainABoxAndKeepsThemLinked) {
  ZPTextGalley* a = box({"ab\n", "cd\n"}, 200);
  ZPTextGalley* b = box({"ef\n", "gh\n"}, 100, 0, zpGroupGetEndLine(a));
  ASSERT_EQ(zpTLSplitBlocks(b->firstLine), 0) << dvkErrorGetMessage();
  std::vector<ZPTextGalley*> boxes = boxesOf(a->firstLine);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0], a);
  EXPECT_EQ(boxText(boxes[1]), u"cd\n");
  EXPECT_EQ(boxes[2], b);
  EXPECT_EQ(boxText(boxes[3]), u"gh\n");
  for (ZPTextGalley* g : boxes) EXPECT_TRUE(ownsItsChars(g));
  EXPECT_EQ(zpTLSplitBlocks(nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(GalleyChainTest, LinkGroupsAppendsTheSecondBlockOnceAndTouchesTheChainsPages) {
  ZPRect upper{290, 20, 190, 220}, lower{180, 20, 80, 220};
  ZPTLine* first = keep(zpPageAddTextGalley(page, &upper, font, 10, 0));
  ZPTLine* other = keep(zpPageAddTextGalley(page, &lower, font, 10, 0));
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(other, nullptr) << dvkErrorGetMessage();
  for (char16_t u : std::u16string(u"word")) ASSERT_EQ(zpTLInsertChar(other, other->count - 1, u, font, 10, nullptr, nullptr), 0);
  ZPVisual* a = &first->galley->group.header;
  ZPVisual* b = &other->galley->group.header;
  ASSERT_EQ(zpTLLinkGroups(a, b), zpTLGetFirstLine(first)) << dvkErrorGetMessage();
  EXPECT_TRUE(zpTLChainHasGalley(first, other->galley));
  EXPECT_EQ(zpGalleyCountTextChars(first->galley), 4);  // the chain was laid out
  // Linked again, or linked to itself, the chain stays as it is.
  EXPECT_EQ(zpTLLinkGroups(a, b), zpTLGetFirstLine(first));
  EXPECT_EQ(zpTLLinkGroups(b, a), zpTLGetFirstLine(first));
  EXPECT_EQ(boxesOf(first).size(), 2u);
  // Only text groups link.
  ZPVisual* character = first->chars[0];
  EXPECT_EQ(zpTLLinkGroups(a, character), nullptr);
  EXPECT_EQ(zpTLLinkGroups(nullptr, b), nullptr);

  // Touched, the page is edited and its lines stay current; an edit after (a write of the
  // page's content) makes them stale until the chain keeps them.
  zpPageClearEdited(page);
  EXPECT_EQ(zpTLChainTouchPages(first), 1);
  EXPECT_GT(zpPageGetEditCount(page), 0u);
  EXPECT_EQ(zpPageTLinesStale(page, 1), 0);
  zpPageSetEdited(page);
  EXPECT_EQ(zpPageTLinesStale(page, 1), 1);
  zpTLChainKeepLines(first);
  EXPECT_EQ(zpPageTLinesStale(page, 1), 0);
  EXPECT_EQ(zpTLChainTouchPages(nullptr), 0);
}

TEST_F(GalleyChainTest, HiddenTextShowsForAWhileAndHidesAgain) {
  ZPTextGalley* a = box({"ab\n"}, 200);
  auto* hidden = zpVisualAsText(a->firstLine->chars[0]);
  auto* stroked = zpVisualAsText(a->firstLine->chars[1]);
  hidden->renderMode = 0x10 | 3;
  stroked->renderMode = 1;
  ASSERT_EQ(zpPageToggleHidden(page, 0), 0);
  EXPECT_EQ(hidden->renderMode, 0x10);
  EXPECT_EQ(stroked->renderMode, 0);
  ASSERT_EQ(zpPageToggleHidden(page, 1), 0);
  EXPECT_EQ(hidden->renderMode, 0x10 | 3);
  EXPECT_EQ(stroked->renderMode, 1) << "stroked text is stroked again, not left filled";

  // Paint of a whole box: 255 keeps each mode.
  ZPColour red{};
  red.count = 1;
  red.components[0] = 1;
  ASSERT_EQ(zpGalleySetCharPaint(a, 255, &red), 0);
  EXPECT_EQ(hidden->renderMode, 0x10 | 3);
  EXPECT_EQ(stroked->strokeColour.components[0], 1);  // mode 1 strokes
  EXPECT_EQ(stroked->fillColour.components[0], 0);
  EXPECT_EQ(hidden->fillColour.components[0], 0);     // mode 3 paints nothing
  ASSERT_EQ(zpGalleySetCharPaint(a, 2, nullptr), 0);
  EXPECT_EQ(hidden->renderMode, 0x10 | 2);
}

TEST_F(GalleyChainTest, StampsMarkWholeWordsWithTheChangeNumber) {
  ZPTextGalley* a = box({"ab cd ef\n"}, 200);
  ZPTLine* l = a->firstLine;
  auto stamps = [&] {
    std::string out;
    for (int32_t i = 0; i < l->count - 1; i++) out += char('0' + zpVisualAsText(l->chars[i])->ci);
    return out;
  };
  zpDocChanges(doc)->changeNumber = 7;
  ASSERT_EQ(zpTLStampWordAt(l, 4), 0);
  EXPECT_EQ(stamps(), "00077000");
  zpDocChanges(doc)->changeNumber = 3;
  ZPTLSelect* s = zpTLSelectRange(l, 1, l, 6);  // from inside "ab" to inside "ef"
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(zpTLStampSelectionWords(s), 0);
  free(s);
  EXPECT_EQ(stamps(), "33077033") << "the words at both ends, not those between";
}

TEST_F(GalleyChainTest, BoxMovesBeforeAVisualAtItsLevelOrToTheEnd) {
  ZPTextGalley* a = box({"ab\n"}, 200);
  ZPTextGalley* b = box({"cd\n"}, 150, 0, zpGroupGetEndLine(a));
  ZPTextGalley* c = box({"ef\n"}, 100, 0, zpGroupGetEndLine(b));
  auto order = [&] {
    std::string out;
    for (ZPVisual* v = zpPageGetVisList(page, nullptr); v; v = v->next)
      out += v == &a->group.header ? "a" : v == &b->group.header ? "b" : v == &c->group.header ? "c" : "";
    return out;
  };
  ASSERT_EQ(order(), "abc");
  ASSERT_EQ(zpPageMoveGalleyBefore(page, c->firstLine, &b->group.header), 0);
  EXPECT_EQ(order(), "acb");
  ASSERT_EQ(zpPageMoveGalleyBefore(page, a->firstLine, nullptr), 0);
  EXPECT_EQ(order(), "cba");
  // Before a character of another box: before that box, never inside it.
  ASSERT_EQ(zpPageMoveGalleyBefore(page, a->firstLine, c->firstLine->chars[0]), 0);
  EXPECT_EQ(order(), "acb");
  EXPECT_EQ(zpPageMoveGalleyBefore(page, a->firstLine, a->firstLine->chars[1]), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(order(), "acb");
  EXPECT_EQ(boxesOf(b->firstLine), (std::vector<ZPTextGalley*>{a, b, c})) << "the chain is untouched";
}

TEST_F(GalleyChainTest, CharacterQueries) {
  ZPTextGalley* a = box({"ab\n"}, 200);
  ZPTextGalley* b = box({"cd\n"}, 150, 0, zpGroupGetEndLine(a));
  EXPECT_TRUE(zpTLChainHasVisual(a->firstLine, b->firstLine->chars[1]));
  EXPECT_FALSE(zpTLChainHasVisual(a->firstLine, &model->header));
  EXPECT_EQ(zpTLGetVisualAfterChain(a->firstLine), nullptr);  // the chain ends the list
  ZPTextGalley* c = box({"ef\n"}, 100);
  EXPECT_EQ(zpTLGetVisualAfterChain(a->firstLine), &c->group.header);
  ZPRect r;
  EXPECT_EQ(zpTLGetCharRect(a->firstLine, 1, &r), 1);
  EXPECT_EQ(zpTLGetCharRect(a->firstLine, 3, &r), 0);
  EXPECT_EQ(zpTLGetCharRect(a->firstLine, -1, &r), 0);
  EXPECT_EQ(zpTLHitTest(keep(zpTLCreate(page)), 0, 0), -1);
  const int32_t hit = zpTLHitTest(a->firstLine, 10000, 0);
  EXPECT_GE(hit, 0);
  EXPECT_LT(hit, a->firstLine->count);
}

// A size or script change runs over every box of a chain it spans, and the character boxes of
// such a selection come from both boxes.
TEST_F(GalleyChainTest, SizeAndScriptChangesAndCharacterBoxesRunOverTheChain) {
  ZPTextGalley* a = box({"ab\n"}, 200);
  ZPTextGalley* b = box({"cd\n"}, 100, 0, zpGroupGetEndLine(a));
  ZPTLSelect* s = zpTLSelectRange(a->firstLine, 1, b->firstLine, 0);  // "b", the mark, "c"
  ASSERT_NE(s, nullptr) << dvkErrorGetMessage();
  std::vector<ZPText*> chosen = {zpVisualAsText(a->firstLine->chars[1]), zpVisualAsText(b->firstLine->chars[0])};
  ZPText* outside = zpVisualAsText(b->firstLine->chars[1]);

  int32_t n = -1;
  ZPRect* boxes = zpTLGetCharBoxes(s, 0, &n);
  ASSERT_NE(boxes, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(n, 3);
  ZPRect first{}, last{};
  ASSERT_NE(zpTLGetCharBBox(a->firstLine, 1, &first), nullptr);
  ASSERT_NE(zpTLGetCharBBox(b->firstLine, 0, &last), nullptr);
  EXPECT_FLOAT_EQ(boxes[0].left, first.left);
  EXPECT_FLOAT_EQ(boxes[2].left, last.left);
  EXPECT_FLOAT_EQ(boxes[2].top, last.top);
  free(boxes);

  ASSERT_EQ(zpTLSelectSetFontSizeX(s, 14, nullptr), 0) << dvkErrorGetMessage();
  for (ZPText* t : chosen) EXPECT_NEAR(zpTextGetShownSize(t), 14, 0.01);
  EXPECT_NEAR(zpTextGetShownSize(outside), 10, 0.01);
  ASSERT_EQ(zpTLSelectSetScriptX(s, 1, nullptr), 0) << dvkErrorGetMessage();
  for (ZPText* t : chosen) {
    EXPECT_EQ(zpTLCharGetScript(t), 1);
    EXPECT_GT(t->rise, 0);
  }
  EXPECT_EQ(zpTLCharGetScript(outside), 0);
  EXPECT_EQ(outside->rise, 0);
  free(s);

  int32_t none = -1;
  EXPECT_EQ(zpTLGetCharBoxes(nullptr, 0, &none), nullptr);
  EXPECT_EQ(none, 0);
}

// After the change, an export document's font statistics that know the characters' new font and
// size stay; ones that do not are forgotten, to be gathered again.
TEST_F(GalleyChainTest, ChangesForgetFontStatisticsThatLackTheNewSize) {
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* exported = dvkDocOpen(runway, contentFile().c_str(), 0);
  ASSERT_NE(exported, nullptr) << dvkErrorGetMessage();
  ZPTextGalley* a = box({"ab\n"}, 200);
  ZPTextGalley* b = box({"cd\n"}, 100, 0, zpGroupGetEndLine(a));
  ZPTLSelect* s = zpTLSelectRange(a->firstLine, 0, b->firstLine, 1);
  ASSERT_NE(s, nullptr);
  for (float known : {14.0f, 10.0f}) {
    SCOPED_TRACE(known);
    statsReset(exported);
    DVKWord word{};
    word.size = known;
    ASSERT_EQ(statsAddWord(exported, &word, 0, "TestFont"), 0);
    ASSERT_EQ(zpTLSelectSetFontSizeX(s, 14, exported), 0) << dvkErrorGetMessage();
    EXPECT_EQ(exported->stats->fontCount, known == 14 ? 1 : 0);
    ASSERT_EQ(statsAddWord(exported, &word, 0, "TestFont"), 0);
    ASSERT_EQ(zpTLSelectSetFontX(s, font, 0, 0, exported), 0) << dvkErrorGetMessage();
    EXPECT_EQ(exported->stats->fontCount, known == 14 ? 1 : 0);
  }
  free(s);
  dvkDocFree(exported);
  runwayFree(runway);
}

}  // namespace

// Deleting the middle frame of a flow cuts it out, and the frames it leaves are redrawn with it.
TEST_F(GalleyChainTest, DeletingAFrameOfAFlowRedrawsTheFramesItLeaves) {
  ZPTextGalley* a = box({"ab"}, 200);
  ZPTextGalley* b = box({"cd"}, 150, 60, zpGroupGetEndLine(a));
  box({"ef\n"}, 100, 120, zpGroupGetEndLine(b));
  ZPSelect* select = zpDocGetSelect(doc);
  zpSelectClear(select);
  ASSERT_EQ(zpSelectAppend(select, page, &b->group.header), 0);
  ZPRect redraw{};
  ASSERT_EQ(zpSelectDelete(select, page->index, "Delete", &redraw), 1) << dvkErrorGetMessage();
  EXPECT_EQ(b->firstLine->prev, nullptr);
  // The first frame (left 0, top 200) and the last (right 220, bottom 80) with the deleted one.
  EXPECT_LE(redraw.left, 0.5f);
  EXPECT_GE(redraw.top, 199.5f);
  EXPECT_GE(redraw.right, 219.5f);
  EXPECT_LE(redraw.bottom, 80.5f);
}

// The frames on either side of a deleted one stay one flow, and undo gives the flow back whole:
// its links, its text and no paragraph mark the cut added.
TEST_F(GalleyChainTest, DeletingAMiddleFrameJoinsTheFlowAndUndoGivesItBack) {
  ZPTextGalley* a = box({"ab"}, 200);
  ZPTextGalley* b = box({"cd"}, 150, 60, zpGroupGetEndLine(a));
  ZPTextGalley* c = box({"ef\n"}, 100, 120, zpGroupGetEndLine(b));
  auto children = [](ZPTextGalley* g) {
    int n = 0;
    for (ZPVisual* v = zpGroupGetFirstChild(&g->group.header); v; v = zpVisualGetNext(v)) n++;
    return n;
  };
  const int childrenA = children(a), childrenB = children(b);
  ZPSelect* select = zpDocGetSelect(doc);
  zpSelectClear(select);
  ASSERT_EQ(zpSelectAppend(select, page, &b->group.header), 0);
  ZPRect redraw{};
  ASSERT_EQ(zpSelectDelete(select, page->index, "Delete", &redraw), 1) << dvkErrorGetMessage();
  EXPECT_EQ(boxesOf(c->firstLine), (std::vector<ZPTextGalley*>{a, c}));
  EXPECT_EQ(boxText(a), u"ab\n") << "the paragraph the deleted frame ended is closed";
  EXPECT_FALSE(zpPageHasVisual(page, &b->group.header));

  ZPUndoInfo* info = zpSelectUndo(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_EQ(boxesOf(c->firstLine), (std::vector<ZPTextGalley*>{a, b, c}));
  EXPECT_EQ(boxText(a), u"ab");
  EXPECT_EQ(boxText(b), u"cd");
  EXPECT_EQ(boxText(c), u"ef\n");
  EXPECT_TRUE(zpPageHasVisual(page, &b->group.header));
  EXPECT_EQ(children(a), childrenA);
  EXPECT_EQ(children(b), childrenB);
  for (ZPTextGalley* g : {a, b, c}) EXPECT_TRUE(ownsItsChars(g));
}
