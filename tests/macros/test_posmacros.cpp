/*
 * Checks the macros that write positions, sizes and page box changes, using boxes with round
 * numbers so that each result can be worked out by hand. The first two tests measure the zone box
 * and the page; the width test also needs a current paragraph and font statistics. MEDIACHANGE
 * keeps the boxes of an earlier call, so the order of the expansions in its test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkstats.h"
#include "macros/dvkposmacros.h"
#include "macros_testutil.h"

namespace {

// A zone box from (72, 100) to (272, 700) on a page whose crop box runs from (0, 0) to (612, 792).
class PosMacrosTest : public PageMacroTest {
 protected:
  void SetUp() override {
    PageMacroTest::SetUp();
    // ZPRect takes top, left, bottom, right, with y growing upwards. POSY is therefore measured
    // down from the top of the page, 792 - 700 = 92, and POSYR up from its bottom, 100.
    pp->page->cropBox = ZPRect{792, 0, 0, 612};
    pp->page->mediaBox = ZPRect{792, 0, 0, 612};
    pp->page->currentZoneBox = ZPRect{700, 72, 100, 272};
  }
};

TEST_F(PosMacrosTest, PlacesAndSizesInEachUnit) {
  // An inch is 72 points and a point is 20 twips, so 72 points give 1.00 and 1440. Of two factors
  // the last one counts: 72 x 3 = 216.
  const struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"[POSX]", "72.00"},        {"[POSX in]", "1.00"},        {"[POSX cm]", "2.54"},
      {"[POSX mm]", "25.40"},     {"[POSX tw]", "1440"},        {"[POSX 2]", "144.00"},
      {"[POSX 0.5 3]", "216.00"}, {"[POSX 2 in]", "2.00"},      {"[POSX 0]", "error 12"},
      {"[POSX fast]", "error 12"}, {"[POSY]", "92.00"},         {"[POSYR]", "100.00"},
      {"[WIDTH]", "200.00"},      {"[HEIGHT]", "600.00"},       {"[PAGEPOSX]", "0.00"},
      {"[PAGEPOSY]", "0.00"},     {"[PAGEWIDTH in]", "8.50"},   {"[PAGEHEIGHT tw]", "15840"},
      {"[HEIGHT clip]", "600.00"}, {"[POSX 0.0001]", "72.00"},  // a scale too small to count
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.out) << c.text;
  pp->page->currentZoneBox.top = 2100;
  // A height of 2100 - 100 = 2000 points would be 40000 twips; the result stops at 31600.
  EXPECT_EQ(expand("[HEIGHT tw]"), "31600");
  EXPECT_EQ(expand("[POSX]", 15), "error 1");
  EXPECT_EQ(posConvertUnits(-100, POS_TW, 0), -2000);
  noPage();
  EXPECT_EQ(expand("[POSX]"), "error 25");
  noDocument();
  EXPECT_EQ(expand("[PAGEWIDTH]"), "error 25");
}

TEST_F(PosMacrosTest, AdjustWidensTheWidthOfLargeType) {
  EXPECT_EQ(expand("[WIDTH adjust]"), "error 12");  // no paragraph being written
  auto w = pp->words({{u"Big", 72, 272}}, 650);
  DVKLine* line = pp->line(w, 0, "Serif", 18);
  pp->galley({pp->para({line})});
  pp->page->currentParagraph = line;
  // The document's fonts, as the statistics gather them from the words.
  for (float size : {10.0f, 18.0f, 40.0f}) {
    pp->page->words[w[0]].size = size;
    ASSERT_EQ(statsAddWord(pp->doc, &pp->page->words[w[0]], 0, "Serif"), 0);
  }
  // Set after the words were gathered, so that the widening is reckoned from 12 points whatever
  // the statistics found.
  statsGet(pp->doc)->bodySize = 12;
  pp->page->words[w[0]].size = 18;
  EXPECT_EQ(expand("[WIDTH adjust]"), "216.00");  // 200 x (1 + 6/75)
  pp->page->words[w[0]].size = 40;
  // (40 - 12) / 75 is about 0.37 and is held to 0.25, hence 200 x 1.25.
  EXPECT_EQ(expand("[WIDTH adjust]"), "250.00");  // at most a quarter more
  pp->page->words[w[0]].size = 10;
  // Type smaller than the body is not narrowed.
  EXPECT_EQ(expand("[WIDTH adjust]"), "200.00");
}

TEST_F(PosMacrosTest, MediaChangeWritesWhenTheBoxesChange) {
  EXPECT_EQ(expand("<[MEDIACHANGE A]>"), "<>");  // the first remembers the boxes
  EXPECT_EQ(expand("<[MEDIACHANGE A B]>"), "<B>");
  EXPECT_EQ(expand("<[MEDIACHANGE A]>"), "<>");
  pp->page->cropBox.right = 620;  // a box that grows counts as unchanged
  EXPECT_EQ(expand("<[MEDIACHANGE A B]>"), "<B>");
  pp->page->cropBox.right = 400;
  EXPECT_EQ(expand("<[MEDIACHANGE A B]>"), "<A>");
  // The change was reported once and the smaller box remembered, so the same boxes now count as
  // unchanged.
  EXPECT_EQ(expand("<[MEDIACHANGE A B]>"), "<B>");
  pp->page->mediaBox.top = 500;
  EXPECT_EQ(expand("<[MEDIACHANGE * B]>"), "<>");
  EXPECT_EQ(expand("<[MEDIACHANGE]>"), "error 10");
  // Right after a reset the macro is accepted without arguments, and it remembers nothing: the
  // next call still acts as the first.
  EXPECT_EQ(expand("<[MEDIARESET][MEDIACHANGE]>"), "<>");
  EXPECT_EQ(expand("<[MEDIACHANGE A B]>"), "<>");  // after a reset the boxes are remembered again
  EXPECT_EQ(expand("<[MEDIACHANGE A B]>"), "<B>");
  EXPECT_EQ(expand("[MEDIACHANGE A B C]"), "error 7");
  EXPECT_EQ(expand("[MEDIACHANGE AAAAAAAAAA B]", 5), "error 1");
  noPage();
  EXPECT_EQ(expand("[MEDIACHANGE A]"), "error 25");
}

}  // namespace
