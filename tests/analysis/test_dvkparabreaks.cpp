// Paragraph breaks inside line chains: false indents taken back, list items, short lines,
// right-to-left indents and speech marks.
#include <gtest/gtest.h>

#include "analysis/dvkparabreaks.h"
#include "paras_testutil.h"
#include "pdf/setup/zpsetup.h"
#include "text/zpbidi.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"

namespace {

// The two flags together mark an indented paragraph start. Tests for a kept break compare with the
// whole mask, since a plain non-zero check would pass with one flag left.
constexpr uint32_t kBreak = DVK_LINE_INDENT | DVK_LINE_NEW_PARA;

}  // namespace

// The limit follows from the width of the paragraph above: 600 / 60 = 10 points, so an indent of 3
// is taken back and one of 12 stays. DVK_LINE_KEEP_BREAK overrides the measure.
TEST(ParaBreaks, SmallIndentUnderAWideParagraphIsNoParagraphStart) {
  struct Case {
    const char* name;
    float indent;
    uint32_t extra;
    bool kept;
  };
  const Case cases[] = {
      {"3 points under 600 (less than 1/60)", 3, 0, false},
      {"12 points under 600", 12, 0, true},
      {"a break the pass must keep", 3, DVK_LINE_KEEP_BREAK, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParaPage p;
    // Each word is given as text, left and right edge, followed by the height of the line; lines
    // here are 14 points apart.
    auto w1 = p.words({{u"Wide", 0, 600}}, 700);
    auto w2 = p.words({{u"line", 0, 600}}, 686);
    auto w3 = p.words({{u"Indented", c.indent, 600}}, 672);
    DVKLine* third = nullptr;
    // The assignment inside the list keeps a pointer to the third line, whose flags are checked
    // after the pass.
    p.galley({p.para({p.line(w1, DVK_LINE_NEW_PARA), p.line(w2), third = p.line(w3, kBreak | c.extra)})});
    ASSERT_EQ(paraUndoFalseIndents(p.page), 0);
    EXPECT_EQ((third->flags & kBreak) == kBreak, c.kept);
  }
}

// A bullet alone does not make a list item: the following line must also start where the text
// after the bullet starts, here at 120. At 119 neither flag is set.
TEST(ParaBreaks, BulletLabelWithAlignedFollowingLinesIsAListItem) {
  struct Case {
    const char* name;
    float nextLeft;
    bool item;
  };
  const Case cases[] = {{"next line under the text", 120, true}, {"next line 1 point further left", 119, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParaPage p(0, DVK_XFEATURE_LIST_BREAKS);
    auto w1 = p.words({{u"\u2022", 100, 105}, {u"First", 120, 150}, {u"point", 153, 180}}, 700);
    auto w2 = p.words({{u"goes", c.nextLeft, 150}, {u"on", 153, 170}}, 686);
    DVKLine* first = p.line(w1);
    DVKLine* second = p.line(w2);
    p.para({first, second});
    int32_t textStart = -1;
    int bullet = 0;
    // The label end is reported as the index of the first word after the label, so with the bullet
    // as word 0 the text starts at word 1.
    ASSERT_EQ(paraLineLabelEnd(first, &textStart, &bullet), 1);
    EXPECT_EQ(textStart, 1);
    EXPECT_EQ(bullet, 1);
    ASSERT_EQ(paraMarkListItems(p.page), 0);
    EXPECT_EQ((first->flags & (DVK_LINE_HANGING_LIST | DVK_LINE_NEW_PARA)) == (DVK_LINE_HANGING_LIST | DVK_LINE_NEW_PARA), c.item);
    // The following line only serves as evidence and gets no flag in either case.
    EXPECT_EQ(second->flags & (DVK_LINE_HANGING_LIST | DVK_LINE_NEW_PARA), 0u);
  }
  // Without "List Breaks" a bullet is no label end.
  ParaPage p;
  auto w = p.words({{u"\u2022", 100, 105}, {u"First", 120, 150}}, 700);
  int32_t textStart = 0;
  int bullet = 0;
  EXPECT_EQ(paraLineLabelEnd(p.looseLine(w), &textStart, &bullet), 0);
}

// Counting labels are found without the list breaks feature, which this page leaves off. A line is
// marked for counting on from the one before it, so the first line, with nothing before it, stays
// unmarked.
TEST(ParaBreaks, LinesCountingOnInOneFontEachStartAParagraph) {
  ParaPage p;
  auto w1 = p.words({{u"1", 100, 105}, {u"Apples", 110, 150}}, 700);
  auto w2 = p.words({{u"2", 100, 105}, {u"Pears", 110, 150}}, 686);
  auto w3 = p.words({{u"3", 100, 105}, {u"Plums", 110, 150}}, 672);
  DVKLine *l1 = p.line(w1), *l2 = p.line(w2), *l3 = p.line(w3);
  p.para({l1, l2, l3});
  ASSERT_EQ(paraMarkListItems(p.page), 0);
  EXPECT_EQ(l1->flags & DVK_LINE_NEW_PARA, 0u);
  EXPECT_TRUE(l2->flags & DVK_LINE_NEW_PARA);
  EXPECT_TRUE(l3->flags & DVK_LINE_NEW_PARA);

  // A different font on the second line breaks the count.
  ParaPage q;
  auto v1 = q.words({{u"1", 100, 105}, {u"Apples", 110, 150}}, 700);
  auto v2 = q.words({{u"2", 100, 105}, {u"Pears", 110, 150}}, 686);
  // The labels still count 1, 2; the font name is the only thing that differs from the lines
  // above.
  DVKLine *m1 = q.line(v1), *m2 = q.line(v2, 0, "Sans");
  q.para({m1, m2});
  ASSERT_EQ(paraMarkListItems(q.page), 0);
  EXPECT_EQ(m2->flags & DVK_LINE_NEW_PARA, 0u);
}

// A line is short when the next line's first word would still have fitted after it. Here the line
// ends at 160 of 500 and "Next" is 30 wide, so the break was meant. Sentence end plus capital
// makes that a paragraph; with one of them missing it is a hard break.
TEST(ParaBreaks, ShortLineEndingASentenceEndsTheParagraph) {
  struct Case {
    const char* name;
    std::u16string end;
    std::vector<WordAt> next;  // the next line's words; the line ends at 500
    uint32_t flag;             // 0: neither flag
  };
  // In the two-run row "T" alone is 8 points wide, but the joined word is 300. In the last row the
  // whole run would reach 160 + 400 = 560, past 500, and hide the break, so its first word has to
  // be measured alone.
  const Case cases[] = {
      {"full stop, capital", u"end.", {{u"Next", 100, 130}, {u"goes", 135, 500}}, DVK_LINE_NEW_PARA},
      {"comma, capital", u"end,", {{u"Next", 100, 130}, {u"goes", 135, 500}}, DVK_LINE_HARD_BREAK},
      {"full stop, lower case", u"end.", {{u"next", 100, 130}, {u"goes", 135, 500}}, DVK_LINE_HARD_BREAK},
      // The first word is drawn as two touching runs: read whole it would not have fitted.
      {"first word in two runs", u"end.", {{u"T", 100, 108}, {u"oward", 108, 400}, {u"it", 405, 500}}, 0},
      // A run holding the first words with their spaces: only its first word is measured.
      {"first run of several words", u"end.", {{u"Next goes on", 100, 500}}, DVK_LINE_NEW_PARA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParaPage p;
    // This line runs the full width to 500, so the line after it is not itself taken for one that
    // follows a short line.
    auto w0 = p.words({{u"A", 100, 110}, {u"long", 115, 300}, {u"line", 305, 500}}, 714);
    auto w1 = p.words({{u"The", 100, 130}, {c.end, 135, 160}}, 700);
    auto w2 = p.words(c.next, 686);
    DVKLine *l0 = p.line(w0), *l1 = p.line(w1), *l2 = p.line(w2);
    p.galley({p.para({l0, l1, l2})});
    ASSERT_EQ(paraShortLineBreaks(p.page), 0);
    // The flag goes on the line after the short one, since it marks where something new starts.
    if (c.flag) EXPECT_TRUE(l2->flags & c.flag);
    else EXPECT_EQ(l2->flags & (DVK_LINE_NEW_PARA | DVK_LINE_HARD_BREAK), 0u);
    // The two outcomes exclude each other: a new paragraph must not carry a hard break as well.
    if (c.flag == DVK_LINE_NEW_PARA) {
      EXPECT_EQ(l2->flags & DVK_LINE_HARD_BREAK, 0u);
    }
    EXPECT_EQ(l1->flags & DVK_LINE_NEW_PARA, 0u);
  }
}

TEST(ParaBreaks, ShortChainsOfHardBreaksBreakEveryLine) {
  ParaPage p;
  auto w1 = p.words({{u"Name", 100, 130}}, 700);
  auto w2 = p.words({{u"Street", 100, 140}}, 686);
  auto w3 = p.words({{u"Town", 100, 130}}, 672);
  // The first line starts without the flag and gains it from the pass; the other two have it
  // already and must keep it.
  DVKLine *l1 = p.line(w1), *l2 = p.line(w2, DVK_LINE_HARD_BREAK), *l3 = p.line(w3, DVK_LINE_HARD_BREAK);
  p.para({l1, l2, l3});
  ASSERT_EQ(paraAllLineBreaks(p.page), 0);
  EXPECT_TRUE(l1->flags & DVK_LINE_HARD_BREAK);
  EXPECT_TRUE(l3->flags & DVK_LINE_HARD_BREAK);
}

TEST(ParaBreaks, SpeechAndDashesAfterASentenceStartParagraphs) {
  // The cast gives both list elements the same type, which the braced list needs. The run with the
  // feature off shows that the pass then marks nothing.
  for (uint32_t features : {0u, uint32_t(DVK_FEATURE_SPEECHMARKS)}) {
    SCOPED_TRACE(features ? "speech marks on" : "speech marks off");
    ParaPage p(features);
    auto w1 = p.words({{u"He", 100, 120}, {u"left.", 125, 150}}, 700);
    // The closing quote after "back." must not hide the sentence end, as the dash on the next line
    // depends on it.
    auto w2 = p.words({{u"\u201CCome", 100, 130}, {u"back.\u201D", 135, 170}}, 686);
    auto w3 = p.words({{u"\u2014", 100, 110}, {u"No.", 115, 130}}, 672);
    auto w4 = p.words({{u"\u2014", 100, 110}, {u"said", 115, 130}}, 658);
    DVKLine *l1 = p.line(w1), *l2 = p.line(w2), *l3 = p.line(w3), *l4 = p.line(w4);
    p.para({l1, l2, l3, l4});
    ASSERT_EQ(paraBreakAtSpeech(p.page), 0);
    const bool on = features != 0;
    EXPECT_EQ((l2->flags & DVK_LINE_NEW_PARA) != 0, on);
    EXPECT_EQ((l3->flags & DVK_LINE_NEW_PARA) != 0, on);  // after "back."
    EXPECT_EQ((l4->flags & DVK_LINE_NEW_PARA) != 0, on);  // after "No."
    EXPECT_EQ(l1->flags & DVK_LINE_NEW_PARA, 0u);
  }
  ParaPage p;
  auto q = p.words({{u"''Well", 100, 130}}, 700);
  // Two apostrophes in a row count as an opening quote; a single one does not.
  EXPECT_EQ(lineStartsQuote(p.looseLine(q)), 1);
  auto r = p.words({{u"'Well", 100, 130}}, 686);
  EXPECT_EQ(lineStartsQuote(p.looseLine(r)), 0);
}

TEST(ParaBreaks, RightToLeftParagraphsStartAtTheirRightIndent) {
  ASSERT_EQ(zpdInit(), 0);  // the bidi setting lives in the thread's core context
  // The setting outlives the page, so the old value is kept and put back before the core is shut
  // down. The inner block makes sure that the page is gone by then.
  const uint8_t before = zpSetBidi(1);
  {
    ParaPage p(DVK_FEATURE_HEBREW);
    // Right edges of the six rows. Row 4 stops 10 points short of the 500 its neighbours reach,
    // which is an indent when reading from the right; rows 1 and 5 follow an indented row and must
    // not be marked themselves.
    const float rights[] = {490, 500, 500, 500, 490, 500};
    std::vector<std::vector<int64_t>> rows;
    for (int i = 0; i < 6; i++) rows.push_back(p.words({{u"שורה", 100, rights[i]}}, 700 - 14.0f * i));
    std::vector<DVKLine*> lines;
    for (auto& s : rows) lines.push_back(p.line(s));
    p.para(lines);
    // Checks the precondition first: the chain has to be seen as right-to-left for the break pass
    // to be tested at all.
    ASSERT_EQ(chainIsRightToLeft(lines[0]), 1);
    ASSERT_EQ(paraBidiBreaks(p.page), 0);
    EXPECT_EQ(lines[4]->flags & kBreak, kBreak);
    EXPECT_EQ(lines[1]->flags & kBreak, 0u);
    EXPECT_EQ(lines[5]->flags & kBreak, 0u);
  }
  zpSetBidi(before);
  zpdTerm();
}

TEST(ParaBreaks, WordAfterBreaksSkipsBlankWords) {
  struct Case {
    std::u16string text;  // '|' stands for the word separator
    int32_t n, word;
  };
  // Words are counted from 0, and n separators are skipped before the search for a word that is
  // not blank. In the second row words 0 and 1 hold a space and a no-break space, so the answer is
  // 2. An n beyond the text comes back unchanged, so the result need not be the index of an
  // existing word.
  const Case cases[] = {
      {u"First|point|", 0, 0},
      {u" |\u00A0|x|", 0, 2},     // blank words are passed over
      {u"a|b|", 1, 1},
      {u"a|b|", 5, 5},            // fewer separators than n
      {u"a| | |", 1, 2},          // only blanks follow: the last word reached
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    ParaPage p;
    DVKLine* line = lineAlloc(p.page);
    for (size_t i = 0; i < c.text.size(); i++) line->text[i] = c.text[i] == u'|' ? char16_t(DVK_WORD_BREAK) : c.text[i];
    EXPECT_EQ(lineWordAfterBreaks(line, c.n), c.word);
    // The line was never put into a paragraph, so the test frees it itself.
    free(line);
  }
  // A text that fills the line without a terminator is read no further than the line.
  ParaPage p;
  DVKLine* full = lineAlloc(p.page);
  // Blanks and separators alternate, so every word is blank and the search runs to the end. With 8
  // units there would be words 0 to 3 and the answer would be 3: the last separator opens no
  // further word.
  for (int i = 0; i < DVK_LINE_TEXT_UNITS; i++) full->text[i] = i % 2 ? char16_t(DVK_WORD_BREAK) : u' ';
  EXPECT_EQ(lineWordAfterBreaks(full, 0), DVK_LINE_TEXT_UNITS / 2 - 1);
  free(full);
}
