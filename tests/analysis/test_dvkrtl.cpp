// Right-to-left pages: words turned into logical order, paired punctuation mirrored, and the word
// list rebuilt in galley reading order without losing a word.
#include <gtest/gtest.h>

#include "analysis/dvkrtl.h"
#include "paras_testutil.h"
#include "runtime/quad.h"

namespace {

std::u16string reversed(ParaPage& p, const std::u16string& text) {
  DVKWord* w = p.word(text, 0, 10, 10, 0);
  hebrewReverseWord(w);
  return std::u16string(reinterpret_cast<const char16_t*>(w->text));
}

}  // namespace

TEST(RtlWords, ReversalTurnsDrawnIntoReadOrderKeepingNumbersAndLatinAndMirrorsPairs) {
  struct Case {
    std::u16string drawn, read;
  };
  // Words as a producer draws them, left to right, and as they are read.
  const Case cases[] = {
      {u"םולש", u"שלום"},
      {u"ג2ב", u"ב2ג"},
      {u"3.5תיב", u"בית3.5"},      // a number keeps its own order, point and all
      {u"\u0662\u0660\u0662\u0664", u"\u0662\u0660\u0662\u0664"},  // so do Arabic-Indic digits
      {u"2024", u"4202"},          // mostly Latin: reversed whole, for the Latin pass to turn back
      {u"ABםלש", u"שלםAB"},        // Latin letters inside a right-to-left word read as written
      {u",םולש", u"שלום,"},        // the comma drawn at the left ends the word
      {u"(םולש)", u"(שלום)"},      // reversed parentheses are mirrored back
      {u"ab)", u"(ba"},
      {u"«הלימ»", u"«מילה»"},
      {u"x", u"x"},
      // pointed: the vowel points stay on their letters
      {u",\u05DD\u05D5\u05B9\u05DC\u05E9\u05B8\u05C1", u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD,"},
      {u"ab\U0001F600", u"\U0001F600ab"},  // a character beyond 16 bits stays whole
      {u"", u""},
  };
  ParaPage p;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.drawn.begin(), c.drawn.end()));
    EXPECT_EQ(reversed(p, c.drawn), c.read);
  }
  ichar partner = 0;
  EXPECT_EQ(hebrewMirrorChar(u'>', &partner), 1);
  EXPECT_EQ(partner, u'<');
  EXPECT_EQ(hebrewMirrorChar(0x2046, &partner), 1);
  EXPECT_EQ(partner, 0x2045);
  EXPECT_EQ(hebrewMirrorChar(u'a', &partner), 0);
  EXPECT_EQ(textIsMostlyLatin(u"it's-a."), 1);
  EXPECT_EQ(textIsMostlyLatin(u"אב'-.c"), 0);
}

TEST(RtlWords, ReorderFollowsGalleyLinesAndKeepsEveryWord) {
  ParaPage p(DVK_FEATURE_HEBREW);
  // As the page draws them, left to right: "שלום PDF עולם" then "סוף." and a word in no galley.
  auto first = p.words({{u"םלוע", 100, 140}, {u"PDF", 150, 180}, {u"םולש", 190, 230}}, 700);
  auto second = p.words({{u".\u05E3\u05D5\u05E1", 190, 230}}, 686);
  p.word(u"הרעה", 100, 130, 60, 50);  // a footer that no galley paragraph holds
  p.galley({p.para({p.line(first)}), p.para({p.line(second, DVK_LINE_NEW_PARA)})});
  p.page->statsGathered = 1;
  DVKQuadSpace flip{};
  flip.width = 600;
  flip.height = 800;
  flip.quadMapper = dvkQuadMapFlip;
  p.page->quadSpace = &flip;
  ASSERT_EQ(hebrewReorderWords(p.page), 0);
  p.page->quadSpace = nullptr;
  ASSERT_EQ(p.page->wordCount, 5);
  std::vector<std::u16string> texts;
  for (int64_t i = 0; i < p.page->wordCount; i++) texts.emplace_back(reinterpret_cast<const char16_t*>(p.page->words[i].text));
  // Read order: the line read from its right end, each word turned round; the Latin word is fully reversed for the
  // Latin pass to turn back; the stray word comes last instead of being lost.
  const std::vector<std::u16string> expected = {u"שלום", u"FDP", u"עולם", u"סוף.", u"הערה"};
  EXPECT_EQ(texts, expected);
  // Each word is mirrored in place: "שלום" stood at 190..230.
  EXPECT_FLOAT_EQ(p.page->words[0].box.left, 370);
  EXPECT_FLOAT_EQ(p.page->words[0].box.right, 410);

  DVKLine* probe = lineAlloc(p.page);
  probe->wordCount = 3;
  probe->words[0] = &p.page->words[0];
  probe->words[1] = &p.page->words[1];
  probe->words[2] = &p.page->words[2];
  int32_t end = 0;
  EXPECT_EQ(hebrewLatinRun(probe, 1, &end), 1);
  EXPECT_EQ(end, 2);
  EXPECT_EQ(hebrewLatinRun(probe, 0, &end), 0);
  EXPECT_EQ(end, 1);
  free(probe);
}

TEST(RtlWords, WithoutThisPagesStatisticsTheOrderStays) {
  ParaPage p(DVK_FEATURE_HEBREW);
  auto first = p.words({{u"אחד", 100, 140}, {u"שתיים", 150, 200}}, 700);
  p.galley({p.para({p.line(first)})});
  p.page->statsGathered = 0;
  ASSERT_EQ(hebrewReorderWords(p.page), 0);
  ASSERT_EQ(p.page->wordCount, 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p.page->words[0].text)), u"אחד");
}
