// Story bits on hand-filled galleys: box distances, galleys inside a story's box, bylines and
// break-outs, pictures, the confidence check, overlapping fragments placed into lines, and the
// word order of right-to-left runs.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkstory.h"
#include "analysis/dvkstorybits.h"
#include "runtime/diag.h"
#include "test_dvkstory_util.h"

namespace {

// Reads up to the closing zero, so the U+E000 after each word is part of the result.
std::u16string lineText(const DVKLine* line) { return std::u16string(line->text); }

}  // namespace

// The result has two meanings: a gap in points for boxes that lie apart in one direction, and a
// percentage for boxes that overlap.
TEST(StoryBits, BoxDistanceMeasuresGapsAndOverlap) {
  // Coordinates run top, left, bottom, right with y growing upwards, so this box covers 100 to 200
  // both ways. The box on the right starts at 230, which gives 230 - 200 = 30. The half-over box
  // shares the heights 150 to 200, 50 of 100, hence 50. The diagonal one shares neither rows nor
  // columns and gets the huge value.
  const ZPRect a{200, 100, 100, 200};
  struct Case {
    const char* name;
    ZPRect b;
    float distance;
  } cases[] = {
      {"right", {180, 230, 120, 300}, 30},
      {"left", {180, 20, 120, 80}, 20},
      {"above", {260, 120, 240, 180}, 40},
      {"below", {90, 120, 50, 180}, 10},
      {"half over", {250, 150, 150, 250}, 50},  // overlap in percent of the smaller height
      {"diagonal", {400, 400, 300, 500}, 1000000},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(boxDistance(&a, &c.b), c.distance) << c.name;
}

TEST(StoryBits, GalleysInsideABoxAreTopLevelAndMostlyInside) {
  StoryPage sp;
  DVKGalley* inside = sp.galley(u"in", {300, 100, 280, 200});
  // Three quarters of its width lie in the box (150 to 300 out of 150 to 350), and that is not
  // enough to be found.
  DVKGalley* straddling = sp.galley(u"half", {300, 150, 280, 350});
  DVKGalley* child = sp.galley(u"child", {250, 100, 230, 200});
  // The child lies wholly inside the box, but its parent link keeps it out of the result.
  child->prev = inside;
  inside->next = child;
  sp.galley(u"far", {700, 100, 680, 200});
  ZPRect box{400, 50, 200, 300};
  int32_t n = -1;
  DVKGalley** found = findGalleysByBBox(sp.page, &box, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(found[0], inside);
  // The caller owns the returned array but not the galleys it points to.
  free(found);
  (void)straddling;
  ZPRect empty{10, 10, 5, 20};
  // No hit gives null rather than an empty array, and the count is still written, replacing the 1
  // of the search before.
  EXPECT_EQ(findGalleysByBBox(sp.page, &empty, &n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST(StoryBits, ByOrFromIsAWordWhenNoLetterFollows) {
  // Case does not matter, and only the character after the match is tested. So "standby" counts,
  // as its "by" ends the text, while "bygone" does not because a "g" follows.
  struct Case {
    const char16_t* text;
    int hit;
  } cases[] = {{u"Story by Jane", 1}, {u"FROM our reporter", 1}, {u"bygone days", 0}, {u"standby", 1},
               {u"frommage", 0}, {u"nothing here", 0}};
  for (const Case& c : cases) {
    StoryPage sp;
    DVKGalley* g = sp.galley(c.text, {300, 100, 280, 200});
    EXPECT_EQ(galleyMentionsBy(g), c.hit) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

TEST(StoryBits, BylinesAndBreakOutsGoToTheStoryOfTheirZoneAndUnclaimedBylinesLoseTheirEntity) {
  StoryPage sp;
  // The later galleys are measured against this one, in zone 1 from 600 down to 100. The second
  // byline lies inside it but in zone 2, and the third has the right zone but lies above it, so
  // neither is claimed.
  DVKGalley* body = sp.galley(u"text", {600, 100, 100, 400});
  DVKGalley* byline = sp.galley(u"by Jane", {590, 110, 580, 200}, 1, kByline);
  DVKGalley* otherZone = sp.galley(u"by Joe", {570, 110, 560, 200}, 2, kByline);
  DVKGalley* stray = sp.galley(u"by Nobody", {900, 110, 880, 200}, 1, kByline);
  DVKGalley* breakOuts[10];
  // The tops run from 500 down to 230, so all ten break-outs lie inside the body and in its zone.
  // Only the limit keeps the last one out.
  for (int i = 0; i < 10; i++) {
    float top = 500 - 30 * i;
    breakOuts[i] = sp.galley(u"quote", {top, 120, top - 10, 300}, 1, kBreakOut);
  }
  DVKStory* story = sp.story({body});
  // The break-outs are not among the chain heads, yet they still reach the story, so the pass does
  // not depend on this list to find them.
  sp.heads({body, byline, otherZone, stray});
  ASSERT_EQ(storiesAssignBylinesAndBreakOuts(sp.page), 0);
  EXPECT_EQ(story->byline, byline);
  EXPECT_EQ(story->breakOutCount, 9);
  EXPECT_EQ(story->breakOuts[0], breakOuts[0]);
  EXPECT_EQ(byline->hdr.entity, kByline);
  EXPECT_EQ(otherZone->hdr.entity, DVK_ENTITY_NONE);
  EXPECT_EQ(stray->hdr.entity, DVK_ENTITY_NONE);

  // Without story sorting nothing is assigned.
  StoryPage plain(0);
  DVKGalley* text = plain.galley(u"text", {600, 100, 100, 400});
  DVKGalley* name = plain.galley(u"by Jane", {590, 110, 580, 200}, 1, kByline);
  DVKStory* s = plain.story({text});
  plain.heads({text, name});
  ASSERT_EQ(storiesAssignBylinesAndBreakOuts(plain.page), 0);
  EXPECT_EQ(s->byline, nullptr);
  // With the feature off the byline keeps its entity as well; the pass must not strip it just
  // because no story claimed it.
  EXPECT_EQ(name->hdr.entity, kByline);
}

TEST(StoryBits, PicturesJoinTheStoryTheyMostlyLieInUpToTwenty) {
  StoryPage sp;
  DVKGalley* body = sp.galley(u"text", {600, 100, 100, 300});
  DVKStory* story = sp.story({body});
  DVKImage* mostly = sp.picture({500, 250, 400, 330});  // 5/8 inside
  // Once the story has grown to 330, half of this picture lies inside (280 to 330 out of 280 to
  // 380), and it must stay out all the same.
  DVKImage* partly = sp.picture({300, 280, 200, 380});  // 1/5 inside
  DVKImage* flat = sp.picture({300, 150, 300, 200});    // no area
  // These run from 590 down to 100, all within the body. With the first picture 26 qualify, so the
  // limit of twenty is what stops the count.
  for (int i = 0; i < 25; i++) sp.picture({590.0f - 20 * i, 110, 580.0f - 20 * i, 120});
  ASSERT_EQ(storiesAttachPictures(sp.page), 0);
  ASSERT_EQ(story->pictureCount, 20);
  EXPECT_EQ(story->pictures[0], mostly);
  EXPECT_FLOAT_EQ(story->box.right, 330);  // grown to hold the picture
  EXPECT_EQ(itemIsStoryPicture(&mostly->hdr), 1);
  EXPECT_EQ(itemIsStoryPicture(&partly->hdr), 0);
  EXPECT_EQ(itemIsStoryPicture(&flat->hdr), 0);
}

TEST(StoryBits, ConfidenceFailsOnlyBelowTheLimitAndIgnoresAdGraphics) {
  StoryPage sp;
  DVKGalley* body = sp.galley(u"text", {600, 100, 100, 300});
  DVKStory* story = sp.story({body});
  DVKGalley* caption1 = sp.galley(u"A photo", {90, 100, 80, 300});
  DVKGalley* caption2 = sp.galley(u"Another", {90, 400, 80, 500});
  // The caption text is what marks the picture as an advert. If it were counted, one picture of
  // three would be housed and the result would be about 33 instead of 50.
  DVKGalley* adCaption = sp.galley(u"advert.eps", {90, 520, 80, 590});
  DVKImage* held = sp.picture({300, 120, 200, 200}, caption1);
  sp.picture({300, 400, 200, 500}, caption2);
  sp.picture({300, 520, 200, 590}, adCaption);
  // Entered by hand, so this is the one counted picture that has a story; the other stays a stray.
  story->pictures[story->pictureCount++] = held;

  // The default limit of 0 never fails.
  EXPECT_EQ(pageAnalysisConfidence(sp.page), 0);
  // Two counted pictures, one stray: 50 per cent.
  runwaySetLimit(sp.runway, RUNWAY_LIMIT_MIN_ANAL_ACCURACY, 80);
  dvkErrorClear();
  EXPECT_EQ(pageAnalysisConfidence(sp.page), 39);
  EXPECT_EQ(dvkErrorGetCode(), 39);
  EXPECT_STREQ(dvkErrorGetMessage(), "Low analysis confidence: 50.00");
  // The percentage is also kept on the document, where it can be read after the call.
  EXPECT_EQ(dvkDocGetAnalysisConfidence(sp.doc), 50);
  // A confidence equal to the limit passes; only a lower one fails.
  runwaySetLimit(sp.runway, RUNWAY_LIMIT_MIN_ANAL_ACCURACY, 50);
  EXPECT_EQ(pageAnalysisConfidence(sp.page), 0);
}

TEST(StoryBits, FragmentsGoIntoTheMatchingGalleyLineInTheAnalysisRecords) {
  StoryPage sp;
  DVKWord* quick = sp.word(u"quick", {512, 100, 500, 140});
  DVKWord* fox = sp.word(u"fox", {512, 200, 500, 230});
  DVKLine* line = sp.line({quick, fox});
  DVKGalley* galley = sp.galleyOfLine(line);
  // The galley is made wider and taller than its line, so that the first fragment, at 60 to 90,
  // lies within it although the line itself starts at 100.
  galley->hdr.box = {520, 40, 490, 240};
  sp.page->fragments = static_cast<uint8_t*>(calloc(1, DVK_PAGE_FRAGMENT_BYTES));
  auto* fragments = reinterpret_cast<DVKWord*>(sp.page->fragments);
  // "The" in front of the line, "brown" between its words, each half a point above the line as the
  // line test expects.
  fragments[0] = *sp.word(u"The", {512.5f, 60, 500.5f, 90});
  // The words are copied into the page's fragment array, and the line must end up pointing at
  // these copies. The array therefore has to stay in place for as long as the line's words are
  // read.
  fragments[1] = *sp.word(u"-brown", {512.5f, 150, 500.5f, 190});
  sp.page->fragmentCount = 2;
  ASSERT_EQ(overlapPlaceFragments(sp.page), 0) << dvkErrorGetMessage();
  ASSERT_EQ(line->wordCount, 4);
  EXPECT_EQ(line->words[0], &fragments[0]);
  EXPECT_EQ(line->words[1], quick);
  EXPECT_EQ(line->words[2], &fragments[1]);
  EXPECT_EQ(line->words[3], fox);
  // The gap before "quick" is 10, more than half the size: a space after "The"; "brown" loses
  // its hyphen.
  EXPECT_EQ(lineText(line), u"The \uE000quick\uE000brown\uE000fox\uE000");
  // The count takes in the added space and every word break: 5 for "The", 6 for "quick", 6 for
  // "brown" and 4 for "fox", 21 in all. The word put in the middle gets no space, though its gaps
  // are 10 as well.
  EXPECT_EQ(line->charCount, static_cast<int32_t>(lineText(line).size()));
  EXPECT_TRUE(line->flags & DVK_LINE_NEW_PARA);
  EXPECT_FLOAT_EQ(line->offsets[1], 40);  // measured from the new left edge
  // The gap "fox" had (200 - 140 = 60) less the fragment's width (40), halved on both sides.
  EXPECT_FLOAT_EQ(line->gaps[2], 10);
  EXPECT_FLOAT_EQ(line->gaps[3], 10);
  ZPRect box;
  dvkQuadBounds(&box, &line->quad);
  // The line's quad has grown to the left edge of the word put in front.
  EXPECT_FLOAT_EQ(box.left, 60);
  // Freed only after the last check, since two of the line's words lie in this buffer. The page's
  // pointer is cleared so that nothing reaches the freed memory through it.
  free(sp.page->fragments);
  sp.page->fragments = nullptr;
}

TEST(StoryBits, InsertionsRefuseFullLinesAndPlacesPastTheEnd) {
  StoryPage sp;
  DVKWord* a = sp.word(u"a", {512, 100, 500, 110});
  DVKWord* b = sp.word(u"b", {512, 120, 500, 130});
  DVKLine* line = sp.line({a, b});
  DVKWord* after = sp.word(u"c", {512, 140, 500, 150});
  // The new word starts at 140, to the right of the last word, so there is no pair of words to put
  // it between. The call returns 0 and leaves the line alone.
  EXPECT_EQ(lineInsertWordMiddle(after, line), 0);
  EXPECT_EQ(line->wordCount, 2);
  // Only the count is raised and the slots behind it are not filled, so the refusal has to come
  // before those words are read. One below the maximum already counts as full. The true count is
  // restored before the next check.
  line->wordCount = DVK_LINE_MAX_WORDS - 1;
  DVKWord* before = sp.word(u"z", {512, 80, 500, 90});
  EXPECT_EQ(lineInsertWordFirst(before, line), 0);
  EXPECT_EQ(line->wordCount, DVK_LINE_MAX_WORDS - 1);
  line->wordCount = 2;
  // A text that would pass the line's room.
  std::u16string longText(DVK_LINE_TEXT_UNITS - 3, u'x');
  // The line already holds 4 units, two letters and two breaks. Adding DVK_LINE_TEXT_UNITS - 3
  // goes one past the room even before the new word's own break and the closing zero.
  DVKWord* big = sp.word(longText.c_str(), {512, 80, 500, 90});
  EXPECT_EQ(lineInsertWordFirst(big, line), 0);
  // A refused insertion must not leave the text half shifted.
  EXPECT_EQ(lineText(line), u"a\uE000b\uE000");
  // This line was never handed to a paragraph of the page, so the test frees it itself.
  lineChainFree(line);
}

TEST(StoryBits, ReversingARunReordersItsWordsAndKeepsTheClosingSpace) {
  StoryPage sp;
  DVKWord* w[4] = {sp.word(u"one", {512, 100, 500, 120}), sp.word(u"two", {512, 130, 500, 150}),
                   sp.word(u"three", {512, 160, 500, 190}), sp.word(u"four", {512, 200, 500, 230})};
  // The flag describes the gap between "one" and "two". After the reversal "two" stands before
  // that gap, so the flag has to move to it rather than travel with "one".
  w[0]->spaceAfter = 1;
  w[2]->spaceAfter = 0;
  DVKLine* line = sp.line({w[0], w[1], w[2], w[3]});
  // The run covers the first three words; "four" lies outside it and keeps its place.
  lineReverseWords(line, 0, 3);
  EXPECT_EQ(line->words[0], w[2]);
  EXPECT_EQ(line->words[1], w[1]);
  EXPECT_EQ(line->words[2], w[0]);
  EXPECT_EQ(line->words[3], w[3]);
  // Each space stays in its gap: "one two" was spaced, so "two one" is; the run's end keeps the
  // run's closing flag.
  EXPECT_EQ(line->words[0]->spaceAfter, 0);
  EXPECT_EQ(line->words[1]->spaceAfter, 1);
  EXPECT_EQ(line->words[2]->spaceAfter, 0);
  lineReverseWords(line, 2, 99);  // clamped to the line
  // Only "one" and "four" are left from index 2 on, so the clamped run swaps just these two.
  EXPECT_EQ(line->words[2], w[3]);
  EXPECT_EQ(line->words[3], w[0]);
  lineChainFree(line);
}

TEST(StoryBits, CaptionedStrayPicturesGoToTheNearestStoryOfTheirCaptionsZone) {
  StoryPage sp;
  DVKGalley* headline = sp.galley(u"Head", {800, 100, 785, 300}, 1);
  DVKGalley* body = sp.galley(u"text", {780, 100, 500, 300}, 1);
  DVKStory* story = sp.story({body}, {headline});
  DVKGalley* otherHeadline = sp.galley(u"Other", {400, 450, 385, 600}, 2);
  DVKGalley* otherBody = sp.galley(u"text", {380, 450, 300, 600}, 2);
  DVKStory* other = sp.story({otherBody}, {otherHeadline});
  struct Case {
    const char* name;
    ZPRect box;
    const char16_t* caption;
    int32_t captionZone;
    DVKStory* home;
  } cases[] = {
      {"50 below the story", {450, 120, 350, 280}, u"A photo", 1, story},
      {"120 below the story", {380, 120, 280, 280}, u"A photo", 1, nullptr},
      {"caption in the other story's zone", {450, 120, 350, 280}, u"A photo", 2, nullptr},
      {"an advert", {450, 120, 350, 280}, u"advert.eps", 1, nullptr},
      {"right of the other story", {380, 620, 300, 680}, u"Pic", 2, other},
  };
  // The first story's box ends at 500, so a picture with its top at 450 is 50 away and is taken,
  // while one at 380 is 120 away and too far. In the third case the near story has the wrong zone,
  // and the story with the right zone starts at 450, 170 from the picture's right edge. The last
  // picture is 620 - 600 = 20 from the second story.
  for (const Case& c : cases) {
    // The caption sits 2 points under its picture, and its zone, not one of the picture's own,
    // decides which stories are considered.
    DVKGalley* caption = sp.galley(c.caption, {c.box.bottom - 2, c.box.left, c.box.bottom - 12, c.box.right}, c.captionZone);
    DVKImage* picture = sp.picture(c.box, caption);
    // Emptying both stories lets the counts show where this case's picture went, and puts it at
    // index 0.
    story->pictureCount = other->pictureCount = 0;
    // A picture that finds no home is not an error; the call still returns 0.
    ASSERT_EQ(storiesHouseStrayPictures(sp.page), 0) << c.name;
    DVKStory* home = story->pictureCount ? story : other->pictureCount ? other : nullptr;
    EXPECT_EQ(home, c.home) << c.name;
    if (home) {
      EXPECT_EQ(home->pictures[0], picture) << c.name;
    }
    picture->captions->galley = nullptr;  // out of the way of the next case
    // The picture itself stays in the page's list and is seen again in later cases. Without a
    // caption it has no zone to be placed by.
    free(picture->captions);
    picture->captions = nullptr;
  }
}
