// Story records on hand-filled galleys: creation from a chain head and its limits, dissolving,
// shared headlines, and the look-ups the output driver uses.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/dvkstory.h"
#include "runtime/diag.h"
#include "test_dvkstory_util.h"

namespace {

// A chain of n galleys stacked down the page, linked parent to child.
std::vector<DVKGalley*> chain(StoryPage& sp, int n, float left = 100) {
  std::vector<DVKGalley*> galleys;
  for (int i = 0; i < n; i++) {
    // Each box is 10 high and the step is 14, so neighbours lie 4 apart: the first spans 780 to
    // 770, the next 766 to 756.
    float top = 780 - 14 * i;
    DVKGalley* g = sp.galley(u"text", {top, left, top - 10, left + 200});
    if (!galleys.empty()) {
      galleys.back()->next = g;
      g->prev = galleys.back();
    }
    galleys.push_back(g);
  }
  return galleys;
}

// Compares the whole record byte by byte, so one count, pointer or box coordinate left over from
// the story's earlier life makes the check fail. Only the dissolved flag may differ from zero.
bool isZeroDissolved(const DVKStory& story) {
  DVKStory expected{};
  expected.dissolved = 1;
  return memcmp(&story, &expected, sizeof story) == 0;
}

}  // namespace

TEST(Stories, CreationTakesCandidatesAndChainWithinTheLimits) {
  StoryPage sp;
  // Sixty galleys exceed the story's list, which leaves some that are linked to the chain but not
  // listed. Galley 55 serves as such a one below.
  std::vector<DVKGalley*> galleys = chain(sp, 60);
  DVKGalley* head = galleys[0];
  DVKGalley* headline = sp.galley(u"Big news", {800, 100, 785, 300});
  head->headlineCands[0] = headline;
  head->candCount = 1;
  DVKStory* story = storyCreate(head);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(sp.page->storyCount, 1);
  EXPECT_EQ(story->dissolved, 0);
  ASSERT_EQ(story->headlineCount, 1);
  EXPECT_EQ(story->headlines[0], headline);
  ASSERT_EQ(story->galleyCount, DVK_STORY_MAX_GALLEYS);  // a longer chain gives its first 50
  EXPECT_EQ(story->galleys[49], galleys[49]);
  EXPECT_FLOAT_EQ(story->box.top, 800);  // the headline is part of the box
  // The last listed galley has its top at 780 - 14 * 49 = 94 and its bottom at 84. The ten galleys
  // after it do not stretch the box.
  EXPECT_FLOAT_EQ(story->box.bottom, galleys[49]->hdr.box.bottom);

  // The 80th story is not made.
  sp.page->storyCount = DVK_PAGE_MAX_STORIES - 1;
  dvkErrorClear();
  EXPECT_EQ(storyCreate(galleys[55]), nullptr);
  EXPECT_EQ(sp.page->storyCount, DVK_PAGE_MAX_STORIES - 1);
  // Galley 55 is not among the 50 listed, so it is found only by following the links on from a
  // listed galley.
  EXPECT_EQ(galleyFindStory(galleys[55]), &sp.page->stories[0]);  // only as part of the first chain
}

TEST(Stories, SharedHeadlineStaysWithTheFirstStoryAndALeftoverStoryDissolves) {
  StoryPage sp;
  // Three stories claim this headline. The first keeps it, the second is left with no headline and
  // dissolves, and the third survives because it also has one of its own.
  DVKGalley* shared = sp.galley(u"Shared", {800, 100, 785, 500});
  DVKGalley* own = sp.galley(u"Own", {760, 300, 750, 500});
  std::vector<DVKGalley*> left = chain(sp, 2, 100);
  std::vector<DVKGalley*> right = chain(sp, 2, 320);
  std::vector<DVKGalley*> third = chain(sp, 2, 540);
  // The candidate sits on the second galley, not on the chain head, so the checks below show that
  // dissolving clears the galleys further down the chain too.
  right[1]->headlineCands[0] = shared;
  right[1]->candCount = 1;
  // Stories are appended to the page in call order, and that order decides which one counts as
  // first.
  DVKStory* first = sp.story({left[0], left[1]}, {shared});
  DVKStory* second = sp.story({right[0], right[1]}, {shared});
  DVKStory* kept = sp.story({third[0], third[1]}, {shared, own});
  ASSERT_EQ(storiesResolveSharedHeadlines(sp.page), 0);
  EXPECT_EQ(first->headlineCount, 1);
  EXPECT_TRUE(isZeroDissolved(*second));
  // Its galleys lost their candidates and their parent links.
  EXPECT_EQ(right[1]->candCount, 0);
  EXPECT_EQ(right[1]->headlineCands[0], nullptr);
  EXPECT_EQ(right[1]->prev, nullptr);
  EXPECT_EQ(right[0]->next, nullptr);
  ASSERT_EQ(kept->headlineCount, 1);
  // The remaining headline moves up from index 1 to index 0, so the list has no hole.
  EXPECT_EQ(kept->headlines[0], own);
  // The top now comes from the chain, which starts at 780, as the story's own headline reaches
  // only 760.
  EXPECT_FLOAT_EQ(kept->box.top, 780);  // a new box without the lost headline (800)
  EXPECT_EQ(galleyFindStory(shared), first);
}

TEST(Stories, LookUpsFindEveryGalleyAStoryHolds) {
  StoryPage sp;
  std::vector<DVKGalley*> galleys = chain(sp, 3);
  DVKGalley* beyond = sp.galley(u"more", {300, 100, 290, 300});  // chained past the list
  galleys[2]->next = beyond;
  beyond->prev = galleys[2];
  DVKGalley* headline = sp.galley(u"Head", {800, 100, 785, 300});
  DVKGalley* breakOut = sp.galley(u"Quote", {700, 320, 690, 400});
  DVKGalley* byline = sp.galley(u"by Jane", {784, 100, 781, 200});
  DVKGalley* bylineMore = sp.galley(u"Reporter", {781, 100, 780, 200});
  // The story's byline field holds just the first galley, so the second can be reached only
  // through this link.
  byline->next = bylineMore;
  DVKGalley* outside = sp.galley(u"Elsewhere", {100, 400, 90, 500});
  // It also puts the story under test at index 1, so the checks of currentStory can tell an index
  // that was set from 0.
  sp.story({}, {});  // a first story without galleys
  DVKStory* story = sp.story({galleys[0], galleys[1], galleys[2]}, {headline});
  story->breakOuts[story->breakOutCount++] = breakOut;
  story->byline = byline;

  for (DVKGalley* g : {galleys[0], galleys[2], beyond, headline, breakOut, byline, bylineMore}) {
    EXPECT_EQ(storyHasGalley(story, g), 1);
    EXPECT_EQ(galleyFindStory(g), story);
  }
  EXPECT_EQ(storyHasGalley(story, outside), 0);
  EXPECT_EQ(galleyFindStory(outside), nullptr);

  DVKStory* found = nullptr;
  // Only the first entry of the galley list matches. A hit returns the story and also records its
  // index on the page.
  EXPECT_EQ(galleyStoryAsFirstGalley(galleys[1], &found), 0);
  EXPECT_EQ(galleyStoryAsFirstGalley(galleys[0], &found), 1);
  EXPECT_EQ(found, story);
  EXPECT_EQ(sp.page->currentStory, 1);
  // Reset so that the next hit has to set the index itself and cannot pass on the value left by
  // the previous look-up.
  sp.page->currentStory = 0;
  found = nullptr;
  EXPECT_EQ(galleyStoryAsHeadline(galleys[0], &found), 0);
  EXPECT_EQ(galleyStoryAsHeadline(headline, &found), 1);
  EXPECT_EQ(found, story);
  EXPECT_EQ(sp.page->currentStory, 1);

  // The walk visits headlines, break-outs, the chain and the byline chain, and stops on request.
  std::vector<DVKGalley*> visited;
  EXPECT_EQ(storyForEachGalley(story, [](DVKGalley* g, void* user) {
    static_cast<std::vector<DVKGalley*>*>(user)->push_back(g);
    return 0;
  }, &visited), 0);
  std::vector<DVKGalley*> expected{headline, breakOut, galleys[0], galleys[1], galleys[2], beyond, byline, bylineMore};
  EXPECT_EQ(visited, expected);
  int calls = 0;
  // The second galley visited is the break-out, so the stop must end the whole walk and not just
  // the list being read. The callback's 1 becomes the result.
  EXPECT_EQ(storyForEachGalley(story, [](DVKGalley*, void* user) { return ++*static_cast<int*>(user) == 2 ? 1 : 0; },
                               &calls), 1);
  EXPECT_EQ(calls, 2);

  storyDissolve(story);
  EXPECT_TRUE(isZeroDissolved(*story));
  EXPECT_EQ(galleyFindStory(headline), nullptr);
}

TEST(Stories, ALoopedChainEndsTheWalks) {
  StoryPage sp;
  std::vector<DVKGalley*> galleys = chain(sp, 2);
  galleys[1]->next = galleys[0];  // hostile links
  DVKStory* story = sp.story({galleys[0], galleys[1]});
  DVKGalley* outside = sp.galley(u"x", {100, 100, 90, 200});
  // Searching for a galley the story does not hold forces the walk to the end of the chain, where
  // a loop followed until a null link would never finish.
  EXPECT_EQ(storyHasGalley(story, outside), 0);
  // The byline chain is walked separately, so it needs its own guard against the loop.
  story->byline = galleys[0];
  EXPECT_EQ(storyHasGalley(story, outside), 0);
  galleys[1]->next = nullptr;
}
