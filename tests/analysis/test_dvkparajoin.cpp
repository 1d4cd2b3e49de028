// Joining and splitting paragraph chains: centred lines, hanging indents, breaks, line joins and
// gappy lines, and the paragraph measures.
#include <gtest/gtest.h>

#include "analysis/dvkparajoin.h"
#include "export/dvknozzle.h"
#include "paras_testutil.h"

TEST(ParaJoin, CentredSecondLineJoinsAHeadingAndALeftAlignedOneDoesNot) {
  struct Case {
    const char* name;
    float left, right;  // of the second line; the heading spans 200..400
    bool joins;
  };
  const Case cases[] = {
      {"centred under the heading", 150, 450, true},
      {"left-aligned, wider to the right only", 200, 500, false},
      {"lopsided: one side moves far more than a character", 190, 470, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParaPage p;
    auto head = p.words({{u"Annual", 200, 290}, {u"Report", 300, 400}}, 700);
    auto body = p.words({{u"of", c.left, c.left + 20}, {u"the", c.left + 30, c.right - 100}, {u"society", c.right - 90, c.right}}, 680);
    DVKParaInfo* a = p.para({p.line(head)});
    DVKParaInfo* b = p.para({p.line(body, DVK_LINE_INDENT | DVK_LINE_NEW_PARA)});
    DVKGalley* g = p.galley({a, b});
    ASSERT_EQ(paraJoinCentred(p.page), 0);
    if (c.joins) {
      EXPECT_EQ(g->paraCount, 1);
      EXPECT_EQ(chainLength(g->paras[0]), 2);
      EXPECT_EQ(p.page->paraInfoCount, 1);
      EXPECT_EQ(g->paras[0]->next->paragraph, a);  // the joined line belongs to the first item
      EXPECT_EQ(g->paras[0]->next->flags & (DVK_LINE_INDENT | DVK_LINE_NEW_PARA), 0u);
      EXPECT_FLOAT_EQ(a->hdr.box.bottom, 680);
    } else {
      EXPECT_EQ(g->paraCount, 2);
      EXPECT_EQ(p.page->paraInfoCount, 2);
    }
  }
}

// Text set flush right at 500: a line that starts further right than the one before is broken
// off as indented. It joins the paragraph before when that one's last line had no room for its
// first word (30 wide); a last line with room ended its paragraph, and in text that mostly starts
// at the left edge the indent is one.
TEST(ParaJoin, FlushRightLinesThatStartFurtherRightJoinTheParagraphBefore) {
  struct Case {
    const char* name;
    float lastLeft;   // of the first paragraph's last line
    float otherLeft;  // of its second line and of the galley's last line (the first starts at 150)
    bool joins;
  };
  const Case cases[] = {
      {"no room on the line before", 160, 170, true},
      {"room for the word on the line before", 250, 170, false},
      {"the other lines start at the left edge", 150, 150, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParaPage p;
    auto l1 = p.words({{u"One", 150, 200}, {u"line", 205, 500}}, 700);
    auto l2 = p.words({{u"two", c.otherLeft, 200}, {u"lines", 205, 500}}, 686);
    auto l3 = p.words({{u"three", c.lastLeft, 280}, {u"lines", 285, 500}}, 672);
    auto f1 = p.words({{u"Evil", 290, 320}, {u"things", 325, 500}}, 658);
    auto f2 = p.words({{u"after", c.otherLeft, 300}, {u"him", 305, 500}}, 644);
    DVKParaInfo* a = p.para({p.line(l1), p.line(l2), p.line(l3)});
    DVKParaInfo* b = p.para({p.line(f1, DVK_LINE_INDENT | DVK_LINE_NEW_PARA), p.line(f2)});
    DVKGalley* g = p.galley({a, b});
    ASSERT_EQ(paraJoinFlushRight(p.page), 0);
    if (c.joins) {
      ASSERT_EQ(g->paraCount, 1);
      EXPECT_EQ(chainLength(g->paras[0]), 5);
      EXPECT_EQ(p.page->paraInfoCount, 1);
    } else {
      EXPECT_EQ(g->paraCount, 2);
      EXPECT_EQ(p.page->paraInfoCount, 2);
    }
  }
}

TEST(ParaJoin, HangingIndentJoinsTheIndentedChainToItsOutdentedFirstLine) {
  ParaPage p;
  auto first = p.words({{u"Smith,", 100, 140}, {u"J.", 145, 160}, {u"A", 165, 175}, {u"history", 180, 500}}, 700);
  auto second = p.words({{u"of", 120, 135}, {u"things", 140, 500}}, 686);
  auto third = p.words({{u"past.", 120, 150}}, 672);
  auto flush = p.words({{u"Other", 100, 500}}, 640);
  DVKParaInfo* q = p.para({p.line(first)});
  DVKParaInfo* hang = p.para({p.line(second, DVK_LINE_INDENT | DVK_LINE_NEW_PARA), p.line(third)});
  DVKParaInfo* next = p.para({p.line(flush, DVK_LINE_INDENT | DVK_LINE_NEW_PARA)});
  DVKGalley* g = p.galley({q, hang, next});
  ASSERT_EQ(paraJoinHanging(p.page), 0);
  ASSERT_EQ(g->paraCount, 2);
  EXPECT_EQ(chainLength(g->paras[0]), 3);
  EXPECT_EQ(g->paras[0]->next->paragraph, q);
  EXPECT_EQ(g->paras[0]->next->flags & (DVK_LINE_INDENT | DVK_LINE_NEW_PARA), 0u);
  EXPECT_EQ(g->paras[1]->paragraph, next);  // not indented against the paragraph before: stays
  EXPECT_EQ(p.page->paraInfoCount, 2);
}

TEST(ParaJoin, ChainsSplitWhereALineStartsAParagraph) {
  ParaPage p;
  auto w1 = p.words({{u"One", 100, 300}}, 700);
  auto w2 = p.words({{u"two", 100, 300}}, 686);
  auto w3 = p.words({{u"Three", 100, 250}}, 672);
  auto w4 = p.words({{u"four", 100, 200}}, 658);
  DVKLine* l3 = nullptr;
  DVKParaInfo* item = p.para({p.line(w1), p.line(w2), l3 = p.line(w3, DVK_LINE_NEW_PARA), p.line(w4)});
  DVKGalley* g = p.galley({item});
  ASSERT_EQ(paraSplitAtBreaks(p.page), 0);
  ASSERT_EQ(g->paraCount, 2);
  EXPECT_EQ(g->paras[1], l3);
  EXPECT_EQ(chainLength(g->paras[0]), 2);
  EXPECT_EQ(chainLength(g->paras[1]), 2);
  ASSERT_NE(l3->paragraph, item);
  EXPECT_EQ(l3->next->paragraph, l3->paragraph);
  EXPECT_FLOAT_EQ(item->hdr.box.bottom, 686);  // the cut item's box shrinks to its lines
  EXPECT_FLOAT_EQ(l3->paragraph->hdr.box.top, 682);
  EXPECT_EQ(p.page->paraInfoCount, 2);
}

TEST(ParaJoin, AFullGalleyRefusesFurtherSplits) {
  ParaPage p;
  std::vector<std::vector<int64_t>> rows;
  for (int i = 0; i < DVK_GALLEY_MAX_PARAS + 1; i++) rows.push_back(p.words({{u"x", 100, 110}}, 700 - i * 4.0f));
  std::vector<DVKParaInfo*> paras;
  for (int i = 0; i < DVK_GALLEY_MAX_PARAS - 1; i++) paras.push_back(p.para({p.line(rows[i])}));
  DVKLine* top = p.line(rows[DVK_GALLEY_MAX_PARAS - 1]);
  DVKLine* broken = p.line(rows[DVK_GALLEY_MAX_PARAS], DVK_LINE_NEW_PARA);
  paras.push_back(p.para({top, broken}));
  DVKGalley* g = p.galley(paras);
  ASSERT_EQ(g->paraCount, DVK_GALLEY_MAX_PARAS);
  ASSERT_EQ(paraSplitAtBreaks(p.page), 0);
  EXPECT_EQ(g->paraCount, DVK_GALLEY_MAX_PARAS);
  EXPECT_EQ(top->next, broken);
}

TEST(ParaJoin, LineJoinRefusesTooManyWordsOrUnits) {
  struct Case {
    int wordsA, wordsB, unitsA, unitsB;
    bool joins;
  };
  const Case cases[] = {
      {300, 300, 1, 1, false},   // 600 words
      {2, 2, 350, 360, false},   // 710 units
      {2, 2, 350, 350, false},   // 700 units: no room for the terminator
      {3, 4, 20, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wordsA << "+" << c.wordsB << " words, " << c.unitsA << "+" << c.unitsB << " units");
    ParaPage p;
    DVKLine* a = lineAlloc(p.page);
    DVKLine* b = lineAlloc(p.page);
    a->wordCount = c.wordsA;
    b->wordCount = c.wordsB;
    for (int i = 0; i < c.unitsA; i++) a->text[i] = u'a';
    for (int i = 0; i < c.unitsB; i++) b->text[i] = u'b';
    DVKLine* after = lineAlloc(p.page);
    p.para({a, b, after});
    ASSERT_EQ(lineJoin(a, b), 0);
    if (c.joins) {
      EXPECT_EQ(a->next, after);
      EXPECT_EQ(a->wordCount, c.wordsA + c.wordsB);
      EXPECT_EQ(a->charCount, c.unitsA + c.unitsB);
      EXPECT_EQ(a->text[c.unitsA], u'b');
      EXPECT_EQ(a->text[c.unitsA + c.unitsB], 0);
    } else {
      EXPECT_EQ(a->next, b);
      EXPECT_EQ(a->wordCount, c.wordsA);
      EXPECT_EQ(a->text[c.unitsA], 0);
    }
  }
}

TEST(ParaJoin, GappyLineSplitsAtTheWideGapIntoItsOwnLine) {
  ParaPage p;
  // Ten units of 3 points each and a gap of 6 mean widths: beyond the default ratio of 4.
  auto w = p.words({{u"Name:", 100, 115}, {u"Value", 151, 166}}, 700);
  DVKLine* line = p.looseLine(w);
  EXPECT_EQ(lineGapSplitPoint(nullptr, line, 0), 1);
  EXPECT_EQ(lineGapSplitPoint(nullptr, line, 1), -1);  // the only gap is skipped

  DVKLine* fresh = lineAlloc(p.page);
  ASSERT_EQ(lineSplitAt(fresh, line, 1), 0);
  EXPECT_EQ(lineText(line), u"Name:|");
  EXPECT_EQ(lineText(fresh), u"Value|");
  EXPECT_EQ(line->wordCount, 1);
  EXPECT_EQ(fresh->wordCount, 1);
  EXPECT_EQ(fresh->words[0], &p.page->words[w[1]]);
  EXPECT_TRUE(fresh->flags & DVK_LINE_GAPPY_SPLIT);
  EXPECT_FLOAT_EQ(line->quad.pt[2].x, 115);
  EXPECT_FLOAT_EQ(fresh->quad.pt[1].x, 151);
  free(fresh);
}

TEST(ParaJoin, MeasuresOfAParagraph) {
  ParaPage p;
  auto w1 = p.words({{u"alpha", 100, 200}}, 700);
  auto w2 = p.words({{u"beta", 100, 200}}, 688);
  auto w3 = p.words({{u"gamma", 100, 200}}, 674);
  p.page->words[w3[0]].fontKey = "Sans";
  p.page->words[w3[0]].size = 12;
  DVKLine* l1 = p.line(w1);
  DVKLine* l2 = p.line(w2);
  DVKLine* l3 = p.line(w3);
  DVKParaInfo* item = p.para({l1, l2, l3});
  DVKGalley* g = p.galley({item});

  int32_t steps = 0;
  EXPECT_FLOAT_EQ(paraGetLeading(l1, &steps), 13);
  EXPECT_EQ(steps, 2);
  steps = 0;
  EXPECT_FLOAT_EQ(paraGetLeading(l3, &steps), 10);  // a last line gives its height
  EXPECT_EQ(steps, 1);

  float size = 0;
  EXPECT_STREQ(paraGetMainFont(l1, &size), "Serif");  // 9 characters against 5
  EXPECT_FLOAT_EQ(size, 10);
  EXPECT_STREQ(paraGetMainFont(l3, &size), "Sans");

  int32_t index = -1;
  EXPECT_EQ(paraFindGalley(l2, &index), g);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(paraItemOfLine(p.page, l3), l1);
  EXPECT_EQ(paraAlignment(l1), 2);  // flush on both sides

  DVKNozzle* nozzle = nullNozzleCreate();
  ASSERT_NE(nozzle, nullptr);
  EXPECT_EQ(nozzle->writeText(nozzle, u"four"), 4);
  nozzle->close(nozzle);
}
