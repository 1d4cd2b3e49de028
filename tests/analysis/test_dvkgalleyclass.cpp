// Galley classification: splits, headlines, captions, break-outs and footnotes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkgalleychain.h"
#include "analysis/dvkgalleyclass.h"
#include "analysis/dvkentity.h"
#include "test_dvkgalley_fixture.h"

namespace {

// Font statistics with entries the test owns (given back before the statistics are freed).
struct FontTable {
  // Borrowed from the document, not owned. In each test the table is declared after the
  // GalleyPage, so it is destroyed first, while these statistics still exist.
  DVKDocStats* stats;
  // The statistics hold pointers into this array, so a FontTable must stay where it was built: a
  // copy would leave them pointing at the old object. The `{}` zeroes the entries, so footnoteFont
  // stays 0 unless it is set below.
  DVKFontStat fonts[4] = {};
  explicit FontTable(DVKDoc* doc) : stats(statsGet(doc)) {
    // The position is the slot in the table: slot 0 has the body size, slot 1 the 14 points of the
    // break-out quotation, slot 2 the 7 points of the footnote, slot 3 the 24 points of the
    // headline above a byline.
    const float sizes[4] = {10, 14, 7, 24};
    for (int i = 0; i < 4; i++) {
      snprintf(fonts[i].name, sizeof fonts[i].name, "Times");
      fonts[i].size = sizes[i];
      stats->fonts[i] = &fonts[i];
    }
    // Slot 2 is the 7-point entry, the size the footnote test asks statsIsFootnoteFont about.
    fonts[2].footnoteFont = 1;
    stats->fontCount = 4;
    stats->bodySize = 10;
  }
  ~FontTable() {
    // The slots point into this object, which is about to go; left in place they would dangle. The
    // count drops to 0 with them, so it doesn't promise entries that are now null.
    for (int i = 0; i < 4; i++) stats->fonts[i] = nullptr;
    stats->fontCount = 0;
  }
};

}  // namespace

TEST(GalleySplit, SplittingAfterNParagraphsAddsTheUpperPartAtTheEnd) {
  GalleyPage t;
  DVKGalley* one = t.alone(t.para(50, 290, 750, 2));
  DVKGalley* upper = nullptr;
  DVKGalley* lower = nullptr;
  // Cutting after the only paragraph leaves nothing for a lower part. That counts as success: the
  // galley itself comes back as the upper part, lower is null and no galley is added.
  ASSERT_EQ(galleySplit(one, 1, &upper, &lower), 0);
  EXPECT_EQ(upper, one);
  EXPECT_EQ(lower, nullptr);
  EXPECT_EQ(t.info()->count, 1);

  DVKGalley* g = t.alone(t.para(50, 290, 700, 2));
  // Begins at 40 rather than 50, so it sets the left edge of the whole galley, which the last
  // check reads.
  DVKLine* second = t.para(40, 290, 670, 2)->lines;
  // The append names no galley; the paragraph goes to the newest one, here g rather than `one`. A
  // test must therefore append before it makes its next galley.
  galleyAppendPara(t.info(), second->paragraph);
  DVKLine* third = t.para(50, 290, 640, 1)->lines;
  galleyAppendPara(t.info(), third->paragraph);
  // Before the call `one` is galley 0 and g is galley 1 with three paragraphs. The paragraph above
  // the cut moves to a new galley 2, while g keeps its record and the two below it. A pointer to g
  // held across a split thus means the lower part afterwards.
  ASSERT_EQ(galleySplit(g, 1, &upper, &lower), 0);
  ASSERT_EQ(t.info()->count, 3);
  EXPECT_EQ(upper, t.galley(2));
  EXPECT_EQ(upper->index, 2);
  EXPECT_EQ(lower, g);
  EXPECT_EQ(upper->paraCount, 1);
  EXPECT_FLOAT_EQ(upper->hdr.box.top, 700);
  // 670 is the top of the second paragraph, so the new box must enclose the first paragraph alone
  // and not be a copy of g's old box.
  EXPECT_GT(upper->hdr.box.bottom, 670);
  EXPECT_EQ(g->paraCount, 2);
  EXPECT_EQ(g->paras[0], second);
  EXPECT_EQ(g->paras[1], third);
  EXPECT_FLOAT_EQ(g->hdr.box.top, 670);
  EXPECT_FLOAT_EQ(g->hdr.box.left, 40);  // other edges stay
}

TEST(GalleySplit, AOneCharacterParagraphUnderAnObstacleStartsItsOwnGalley) {
  struct Case {
    const char* name;
    bool obstacle;
    const char16_t* text;
    // Galleys after the pass. The text and the initial share one galley and an obstacle adds a
    // second, so the cases start with 2, 1 and 2. Only the first is cut, giving 3.
    int32_t galleys;
  };
  const Case cases[] = {
      {"initial below an obstacle", true, u"A", 3},
      {"nothing between", false, u"A", 1},
      {"a word below an obstacle", true, u"Above", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleyPage t;
    DVKGalley* r = t.alone(t.para(50, 290, 700, 3));
    // The line stands at 590, well below the text at 700, which leaves room for an obstacle at 650
    // between the two paragraphs of the galley.
    DVKParaInfo* initial = dvkPageAddParaInfo(t.page, t.line(50, 60, 590, 10, {c.text}));
    galleyAppendPara(t.info(), initial);
    // Made only after the initial has been appended; the other way round the initial would land in
    // the obstacle's galley.
    if (c.obstacle) t.alone(t.para(60, 280, 650, 2));
    ASSERT_EQ(classifySplitAtObstacles(t.page), 0);
    EXPECT_EQ(t.info()->count, c.galleys);
    if (c.galleys == 3) {
      // As the upper part moves out on a split, r is left with the initial, and the text above it
      // is found in the new galley 2, behind the obstacle at index 1.
      EXPECT_EQ(r->paraCount, 1);
      EXPECT_EQ(r->paras[0], initial->lines);
      EXPECT_EQ(t.galley(2)->paraCount, 1);
    }
  }
}

namespace {

// A row of a page drawn row by row: the left column's line and the right column's, one line of
// the builder; a part given as nullptr is left out.
DVKLine* row(GalleyPage& t, float baseline, const char16_t* left, const char16_t* right, float rightX = 310) {
  // Each part is passed as a single word, blanks included, so a row with both parts has two words
  // and exactly one gap between words.
  DVKLine* l = t.line(50, 290, baseline, 10, {left ? left : right});
  if (!left) {
    // The row's right part alone: moved over to where the right column stands.
    const float shift = rightX - l->words[0]->box.left;
    // Box and quad describe the same place, so both move by the same shift. The line has no other
    // word and can take over the word's quad as its own.
    l->words[0]->box.left += shift;
    l->words[0]->box.right += shift;
    for (ZPPoint& pt : l->words[0]->quad.pt) pt.x += shift;
    l->quad = l->words[0]->quad;
    return l;
  }
  if (right) {
    DVKWord* w = t.word(right, 10, rightX, baseline);
    // The builder knows only the left part, so the line's word list, text and quad are extended by
    // hand and have to stay in step. In the text the added word is closed by a word break.
    l->words[l->wordCount++] = w;
    int32_t at = l->charCount;
    for (const char16_t* c = right; *c; c++) l->text[at++] = *c;
    l->text[at++] = DVK_WORD_BREAK;
    l->charCount = at;
    // Corners 2 and 3 are the right-hand ones; moving them stretches the line to the end of the
    // right part.
    l->quad.pt[2].x = l->quad.pt[3].x = w->box.right;
  }
  return l;
}

// Reads the words rather than the line's text buffer, so no separator characters turn up in the
// strings compared.
std::u16string lineText(const DVKLine* l) {
  std::u16string text;
  for (int32_t i = 0; i < l->wordCount; i++) text += std::u16string(i ? u" " : u"") + l->words[i]->text;
  return text;
}

// The texts of the lines of g's first paragraph.
std::vector<std::u16string> texts(const DVKGalley* g) {
  // Needs a galley with at least one paragraph. The limit of 100 lines ends the loop even if a
  // faulty cut links the chain into a ring, so the test then fails instead of hanging.
  std::vector<std::u16string> out;
  for (const DVKLine* l = g->paras[0]; l && out.size() < 100; l = l->next) out.push_back(lineText(l));
  return out;
}

}  // namespace

TEST(GalleySplit, ColumnsDrawnRowByRowAreCutAtTheirGutter) {
  GalleyPage t;
  // Six rows; the fourth row's right part the builder put on a line of its own.
  DVKLine* lines[7] = {
      row(t, 700, u"one left column line", u"one right column line"),
      row(t, 688, u"two left column line", u"two right column line"),
      row(t, 676, u"three left column ln", u"three right column ln"),
      row(t, 664, u"four left column line", nullptr),
      row(t, 652, nullptr, u"four right column line"),
      row(t, 640, u"five left column line", u"five right column line"),
      row(t, 628, u"six", nullptr),
  };
  // The paragraph is made from its first line alone, so the chain must be linked before that.
  for (int i = 0; i + 1 < 7; i++) lines[i]->next = lines[i + 1];
  DVKGalley* whole = t.alone(dvkPageAddParaInfo(t.page, lines[0]));
  DVKGalley* later = t.alone(t.para(310, 550, 600, 2));  // drawn after the rows, below the right column

  // Two galleys go in and three come out. Unlike the part made by galleySplit, the right column
  // isn't put at the end: it takes index 1, directly after the left one, and `later` moves from 1
  // to 2.
  ASSERT_EQ(classifySplitAtObstacles(t.page), 0);
  ASSERT_EQ(t.info()->count, 3);
  EXPECT_EQ(t.galley(0), whole);
  EXPECT_EQ(t.galley(2), later);  // the right column comes before what was drawn below it
  DVKGalley* right = t.galley(1);
  // Six lines remain on the left but only five go to the right, because the last row has no right
  // part. The line holding only "four right column line" changes column whole.
  EXPECT_EQ(texts(whole), (std::vector<std::u16string>{u"one left column line", u"two left column line",
                                                       u"three left column ln", u"four left column line",
                                                       u"five left column line", u"six"}));
  EXPECT_EQ(texts(right), (std::vector<std::u16string>{u"one right column line", u"two right column line",
                                                       u"three right column ln", u"four right column line",
                                                       u"five right column line"}));
  EXPECT_LT(whole->hdr.box.right, 300);
  EXPECT_GE(right->hdr.box.left, 310);
  // The right column is a new chain, so it needs a paragraph record that names its own first line,
  // not the one of the chain it was cut from.
  EXPECT_EQ(right->paras[0]->paragraph->lines, right->paras[0]);
  // This is the flag lineChainSplitFar sets on a paragraph it splits off; lines moved by the
  // gutter cut must not carry it.
  for (const DVKLine* l = right->paras[0]; l; l = l->next) EXPECT_FALSE(l->flags & DVK_LINE_GAPPY_SPLIT);
}

TEST(GalleySplit, AGalleyWithoutAClearGutterStaysWhole) {
  struct Case {
    const char* name;
    const char16_t* left;
    const char16_t* right;
    // Where the right part starts. At 162 it follows closely on the left text. At 310 the gap is
    // wide, but with "Item" and "12.50" the sides hold just four and five characters a row.
    float rightX;
  };
  // Each case gives the rows of a galley; no case has a gutter worth cutting.
  const Case cases[] = {
      {"gaps too narrow", u"one left column line", u"one right column line", 162},
      {"too little on a side", u"Item", u"12.50", 310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleyPage t;
    DVKLine* first = nullptr;
    DVKLine* last = nullptr;
    for (int i = 0; i < 6; i++) {
      DVKLine* l = row(t, 700 - float(i) * 12, c.left, c.right, c.rightX);
      if (last) last->next = l;
      else first = l;
      last = l;
    }
    t.alone(dvkPageAddParaInfo(t.page, first));
    ASSERT_EQ(classifySplitAtObstacles(t.page), 0);
    EXPECT_EQ(t.info()->count, 1);
  }
  // A line across the gutter, or a row of a table with more than one wide gap.
  for (int variant = 0; variant < 2; variant++) {
    SCOPED_TRACE(variant ? "a table row" : "a line across");
    GalleyPage t;
    DVKLine* first = nullptr;
    DVKLine* last = nullptr;
    for (int i = 0; i < 6; i++) {
      // Row 3 falls on 700 - 3 * 12 = 664, so the line across takes the very place of the row it
      // replaces.
      DVKLine* l = i == 3 && variant == 0
                       ? t.line(50, 550, 664, 10, {u"a line that runs right across the gutter of the page"})
                       : row(t, 700 - float(i) * 12, u"one left column line", u"one right column line");
      if (i == 3 && variant == 1) {
        // With parts starting at 50, 310 and 480 the row has two wide gaps, which marks it as a
        // table row. The other five rows would still agree on one gutter.
        DVKWord* w = t.word(u"third column cell text", 10, 480, l->words[0]->box.bottom);
        l->words[l->wordCount++] = w;
      }
      if (last) last->next = l;
      else first = l;
      last = l;
    }
    t.alone(dvkPageAddParaInfo(t.page, first));
    ASSERT_EQ(classifySplitAtObstacles(t.page), 0);
    EXPECT_EQ(t.info()->count, 1);
  }
}

TEST(GalleyClasses, HeadlinesAndCaptionsFollowTheLineMarks) {
  GalleyPage t;
  const int32_t headline = entityLookup(t.runway, "Headline");
  DVKGalley* heading = t.alone(t.para(50, 290, 750, 1, 14, DVK_LINE_HEADING));
  // Its first paragraph is a heading but the next is plain text. One unmarked paragraph is enough
  // to keep the galley from becoming a headline.
  DVKGalley* mixed = t.alone(t.para(50, 290, 700, 1, 14, DVK_LINE_HEADING));
  galleyAppendPara(t.info(), t.para(50, 290, 680, 2));
  // Carries both marks, so the heading mark alone doesn't decide: the headline pass has to leave
  // this galley for classifyCaptions.
  DVKGalley* caption = t.alone(t.para(50, 290, 600, 1, 8, DVK_LINE_HEADING | DVK_LINE_CAPTION));
  DVKGalley* body = t.alone(t.para(50, 290, 500, 2));

  ASSERT_EQ(pageMarkHeadlineGalleys(headline, t.page), 0);
  EXPECT_EQ(heading->hdr.entity, headline);
  EXPECT_EQ(mixed->hdr.entity, DVK_ENTITY_NONE);
  EXPECT_EQ(caption->hdr.entity, DVK_ENTITY_NONE);
  EXPECT_EQ(body->hdr.entity, DVK_ENTITY_NONE);

  ASSERT_EQ(classifyCaptions(t.page), 0);
  EXPECT_TRUE(entityIsCaption(t.runway, caption->hdr.entity));
  EXPECT_FALSE(entityIsCaption(t.runway, body->hdr.entity));

  // Story headlines still marked as text take the entity; others keep theirs.
  body->hdr.entity = DVK_ENTITY_NONE;
  // A story filled in by hand, with one headline that has no entity and one that is already a
  // caption. The caption pass must have run by now, or there would be no entity to keep.
  t.page->storyCount = 1;
  t.page->stories[0].headlines[0] = body;
  t.page->stories[0].headlines[1] = caption;
  t.page->stories[0].headlineCount = 2;
  ASSERT_EQ(classifyHeadlines(7, t.page), 0);
  EXPECT_EQ(body->hdr.entity, 7);
  EXPECT_TRUE(entityIsCaption(t.runway, caption->hdr.entity));
  // Empties the hand-made story, which still points at two galleys, before the page is torn down.
  t.page->storyCount = 0;
  memset(&t.page->stories[0], 0, sizeof(DVKStory));
}

TEST(GalleyClasses, AShortQuotationBetweenBodyGalleysIsABreakOut) {
  struct Case {
    const char* name;
    const char16_t* open;
    int quoteLines;
    bool breakOut;
  };
  const Case cases[] = {
      {"quoted, two lines", u"\u201CWords", 2, true},
      {"starts with a letter", u"Words", 2, false},
      {"one line", u"\u201CWords", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleyPage t;
    FontTable fonts(t.doc);
    // GTEST_SKIP returns from the test function, so the remaining cases are skipped too.
    if (statsFindFont(t.doc, 14, "Times") < 0) GTEST_SKIP() << "the font statistics look-up is not built here";
    t.alone(t.para(50, 290, 760, 3));
    DVKLine* first = nullptr;
    DVKLine* last = nullptr;
    for (int i = 0; i < c.quoteLines; i++) {
      bool end = i + 1 == c.quoteLines;
      // Two lines read "Words more / said here" and stand at 690 and 673; a single line reads
      // "Words here". The closing quotation mark is there in all the cases, so the second differs
      // from the first only in its opening character and the third only in its number of lines.
      DVKLine* l = t.line(70, 270, 690 - float(i) * 17, 14, {i == 0 ? c.open : u"said", end ? u"here\u201D" : u"more"},
                         DVK_LINE_HEADING);
      if (last) last->next = l;
      else first = l;
      last = l;
    }
    DVKGalley* quote = t.alone(dvkPageAddParaInfo(t.page, first));
    t.alone(t.para(50, 290, 620, 3));
    ASSERT_EQ(classifyBreakOuts(2, t.page), 0);
    EXPECT_EQ(quote->hdr.entity, c.breakOut ? 2 : DVK_ENTITY_NONE);
  }
}

TEST(GalleyClasses, FootnoteLinesAreMarkedByTheirMarker) {
  GalleyPage t;
  FontTable fonts(t.doc);
  statsAddFootnote(t.doc, u"1");
  // The marking needs both facts: that 7-point Times is a footnote font, and that "1" is a known
  // reference, for which the look-up gives a number above 0.
  if (!statsIsFootnoteFont(t.doc, "Times", 7) || statsFindFootnoteRef(t.doc, u"1") <= 0)
    GTEST_SKIP() << "the footnote statistics are not built here";
  t.alone(t.para(50, 550, 700, 3));
  DVKLine* note = t.line(50, 550, 60, 7, {u"1", u"A", u"note"});
  note->next = t.line(50, 550, 51, 7, {u"more", u"text"});
  t.alone(dvkPageAddParaInfo(t.page, note));
  ASSERT_EQ(pageMarkFootnotes(t.page), 0);
  EXPECT_TRUE(note->flags & DVK_LINE_FOOTNOTE);
  EXPECT_TRUE(note->flags & DVK_LINE_NEW_PARA);
  // The continuation line has the footnote size but starts with "more", not with a known marker,
  // so the size alone doesn't mark it.
  EXPECT_FALSE(note->next->flags & DVK_LINE_FOOTNOTE);
  EXPECT_FALSE(t.galley(0)->paras[0]->flags & DVK_LINE_FOOTNOTE);
}

TEST(GalleyClasses, AShortBodySizeLineUnderAHeadlineIsAByline) {
  for (bool headline : {true, false}) {
    SCOPED_TRACE(headline);
    GalleyPage t(DVK_FEATURE_ARTICLE_SORTING);
    FontTable fonts(t.doc);
    if (statsFindFont(t.doc, 24, "Times") < 0) GTEST_SKIP() << "the font statistics look-up is not built here";
    // The probe belongs to no paragraph or galley, so the test frees it itself, and does so before
    // the skip can return.
    DVKLine* probe = t.line(0, 10, 0, 10, {u"two", u"words"});
    int32_t counted = chainWordCount(probe);
    lineChainFree(probe);
    if (counted != 2) GTEST_SKIP() << "line word counts are not built here";
    // Only what stands at 780 changes between the two runs. The line at 730 and the text at 715
    // are the same, so the entity can depend on nothing but the headline.
    if (headline) t.alone(t.para(50, 290, 780, 1, 24, DVK_LINE_HEADING));
    else t.alone(t.para(50, 290, 780, 2));
    DVKGalley* byline = t.alone(dvkPageAddParaInfo(t.page, t.line(50, 200, 730, 10, {u"By", u"John", u"Smith"})));
    t.alone(t.para(50, 290, 715, 3));
    ASSERT_EQ(classifyBylines(4, t.page), 0);
    EXPECT_EQ(byline->hdr.entity, headline ? 4 : DVK_ENTITY_NONE);
  }
}
