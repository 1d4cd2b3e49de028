// Captions of pictures: which pictures take captions, what blocks a caption, and how candidates
// are shared out between pictures.
#include <gtest/gtest.h>

#include "analysis/dvkcaptions.h"
#include "paras_testutil.h"
#include "runtime/dvkmalloc.h"

namespace {

// Puts the new picture at the head of page->images, so the list runs from the newest to the
// oldest. Its 10 x 10 pixels count as picture data; a test that needs a picture without data sets
// pixelWidth back to 0.
DVKImage* picture(DVKPage* page, ZPRect box) {
  auto* image = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
  image->hdr.box = box;
  image->pixelWidth = image->pixelHeight = 10;
  image->nextImage = page->images;
  page->images = image;
  page->imageCount++;
  return image;
}

// Hangs a candidate on the picture by hand, so captionAssign can be tested on chosen scores
// without captionFindCandidates. Nodes go in at the head: the last one offered is the first in the
// list.
void offer(DVKImage* image, DVKGalley* galley, float score) {
  auto* node = static_cast<DVKCaptionNode*>(dvkCalloc(sizeof(DVKCaptionNode), "Caption"));
  node->galley = galley;
  node->score = score;
  node->side = DVK_CAPTION_BELOW;
  node->next = image->captions;
  image->captions = node;
}

// A one-line galley at box.
DVKGalley* textGalley(ParaPage& p, ZPRect box) {
  auto w = p.words({{u"Caption", box.left, box.right}}, box.bottom, box.top - box.bottom);
  return p.galley({p.para({p.line(w)})});
}

}  // namespace

TEST(Captions, PicturesThatFillOrSpanThePageTakeNoCaptions) {
  struct Case {
    const char* name;
    ZPRect box;
    bool noData;
    int skips;
  };
  // Boxes are top, left, bottom, right with y upwards. The second is 560 x 600 = 336000 square
  // points, 70 percent of a page of 600 x 800.
  const Case cases[] = {
      {"small picture", {600, 100, 400, 300}, false, 0},
      {"70 percent of the page", {800, 0, 240, 600}, false, 1},
      {"spans the page's width", {500, -10, 400, 610}, false, 1},
      {"outside the page", {900, 700, 850, 800}, false, 0},
      {"no picture data", {600, 100, 400, 300}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParaPage p;
    DVKImage* image = picture(p.page, c.box);
    if (c.noData) image->pixelWidth = 0;
    EXPECT_EQ(pictureSkipsCaptions(image), c.skips);
  }
}

// A result of 0 means blocked and comes with the blocking galley; 1 means free and sets the
// blocker to null.
TEST(Captions, ALineCrossingTenPointsOfAStripBlocksIt) {
  ParaPage p;
  DVKGalley* wide = textGalley(p, {520, 100, 510, 300});
  textGalley(p, {500, 295, 490, 400});  // overlaps the strip by 5 points only
  const ZPRect strip{530, 150, 480, 300};
  DVKGalley* blocker = nullptr;
  EXPECT_EQ(captionBlocked(p.page, &strip, &blocker), 0);
  EXPECT_EQ(blocker, wide);
  // With its top at 505 this strip ends below the wide galley, whose bottom is at 510. Only the
  // second galley still reaches in, from 295 to 300, and 5 points are too few to block.
  const ZPRect narrow{505, 150, 480, 300};
  EXPECT_EQ(captionBlocked(p.page, &narrow, &blocker), 1);
  EXPECT_EQ(blocker, nullptr);
}

TEST(Captions, SharedCandidatesGoWhereTheTotalScoreIsHighest) {
  ParaPage p;
  DVKGalley* g1 = textGalley(p, {390, 100, 380, 300});
  DVKGalley* g2 = textGalley(p, {370, 100, 360, 300});
  DVKImage* a = picture(p.page, {600, 100, 400, 300});
  DVKImage* b = picture(p.page, {600, 320, 400, 500});
  // Spans 280 to 340, so it shares 20 points with a, which ends at 300, and 20 with b, which
  // starts at 320.
  DVKImage* lone = picture(p.page, {550, 280, 450, 340});  // overlaps both, has no candidate
  offer(a, g1, 5);
  offer(a, g2, 4);
  offer(b, g1, 6);
  ASSERT_EQ(captionAssign(p.page), 0);
  // a{g1, g2} = 9 loses to a{g2} + b{g1} = 10.
  EXPECT_EQ(g1->captionOf, b);
  EXPECT_EQ(g2->captionOf, a);
  EXPECT_EQ(a->captionCount, 1);
  EXPECT_EQ(b->captionCount, 1);
  EXPECT_TRUE(g1->paras[0]->flags & DVK_LINE_CAPTION);
  // The overlapping picture without candidates borrows the best caption of its nearest neighbour.
  ASSERT_NE(lone->captions, nullptr);
  // The copy flag marks a borrowed caption; the galley's captionOf still names the picture that
  // won it.
  EXPECT_TRUE(lone->captions->side & DVK_CAPTION_COPY);
  float score = 0;
  EXPECT_EQ(captionPictureOf(g2, &score), 1);
  EXPECT_FLOAT_EQ(score, 4);
}

// Each picture but the last has its best galley contested by the next one, at 1.5 against 2. With
// 40 pictures that is 39 contested galleys, or 2^39 ways to share them out if all were tried.
// Every picture must still keep its own best galley.
TEST(Captions, ManyPicturesAreSharedOutWithoutAnEndlessSearch) {
  for (int pictures : {14, 15, 40}) {
    SCOPED_TRACE(pictures);
    ParaPage p;
    std::vector<DVKGalley*> gs;
    for (int i = 0; i < 2 * pictures; i++) gs.push_back(textGalley(p, {700 - 10.0f * i, 10, 695 - 10.0f * i, 20}));
    std::vector<DVKImage*> images;
    for (int i = 0; i < pictures; i++) {
      images.push_back(picture(p.page, {700, 30.0f + 12 * i, 690, 40.0f + 12 * i}));
      offer(images.back(), gs[2 * i], 2);
      offer(images.back(), gs[2 * i + 1], 1);
      // Every picture also wants its neighbour's galleys a little less.
      if (i > 0) offer(images.back(), gs[2 * i - 2], 1.5f);
    }
    ASSERT_EQ(captionAssign(p.page), 0);
    for (int i = 0; i < pictures; i++) EXPECT_EQ(gs[2 * i]->captionOf, images[i]) << i;
  }
}

TEST(Captions, AGalleyJustBelowAPictureCaptionsItUnlessALineLiesBetween) {
  for (bool rule : {false, true}) {
    SCOPED_TRACE(rule ? "a page-wide line between" : "nothing between");
    ParaPage p;
    statsGet(p.doc)->bodySize = 10;
    DVKGalley* caption = textGalley(p, {370, 110, 360, 290});
    // The line between is itself a text galley. It lies at 392 to 384, inside the gap from the
    // picture's bottom at 400 to the caption's top at 370, and crosses the picture's whole width.
    if (rule) textGalley(p, {392, 0, 384, 600});
    DVKImage* image = picture(p.page, {600, 100, 400, 300});
    ASSERT_EQ(captionFindCandidates(p.page), 0);
    if (rule) {
      EXPECT_EQ(image->captions, nullptr);
    } else {
      ASSERT_NE(image->captions, nullptr);
      EXPECT_EQ(image->captions->galley, caption);
      EXPECT_EQ(image->captions->side, DVK_CAPTION_BELOW);
      EXPECT_EQ(image->captions->next, nullptr);
    }
  }
}
