// Text of a galley hidden by the page box: what counts as clipped away, and the galley's consent to
// clipped text.
#include <gtest/gtest.h>

#include "pdf/zpsettings.h"
#include "edit/test_textedit_fixture.h"
#include "edit/zpcharedit_clip.h"
#include "edit/zpreplace.h"
#include "text/zptlselect.h"
#include "content/zppath.h"

namespace {

using ClippedText = TextEditTest;

}  // namespace

TEST_F(ClippedText, TextOutsideThePageIsClippedAway) {
  // The page is 300 x 300: baselines at 500 and 520 stand wholly above it.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    float baseline;
    int clippedAway;
  } cases[] = {
      {"inside", {"ab", "cd"}, 200, 0},
      {"above the page", {"ab", "cd"}, 520, 1},
      {"only blanks", {"  ", " "}, 520, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<ZPTLine*> lines;
    for (const std::string& s : k.lines)
      lines.push_back(placed(s, lines.empty() ? nullptr : lines.back(), k.baseline - 20 * float(lines.size())));
    box(lines);
    EXPECT_EQ(zpTLIsTextClippedAway(lines[1]), k.clippedAway);
    // The page box alone gives no path to delete.
    EXPECT_EQ(zpTLGetTextClip(lines[0]), nullptr);
    EXPECT_EQ(zpTLHasClippedText(lines[0]), 0);
    EXPECT_EQ(zpTLRemoveTextClips(lines[0]), 0);
  }
}

TEST_F(ClippedText, AGalleyConsentsToClippedText) {
  ZPTLine* l = placed("ab");
  EXPECT_EQ(zpTLAllowsClippedText(l), 0);
  EXPECT_EQ(zpTLSetAllowClippedText(l), DVK_ERR_INVALID_ARG);  // no box to hold it
  dvkErrorClear();
  box({l});
  EXPECT_EQ(zpTLAllowsClippedText(l), 0);
  ASSERT_EQ(zpTLSetAllowClippedText(l), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLAllowsClippedText(l), 1);
  EXPECT_EQ(zpTLIsInSoftMaskedForm(l, 1), 0);
}

namespace {

// A line "ab" (a at 100..105, b at 105..110) in a box inside a clip whose right edge is at right.
class ClipAroundText : public ClippedText {
 protected:
  ZPTLine* l = nullptr;
  ZPVisual* clip = nullptr;

  void make(float right) {
    l = line("ab");
    l->start = ZPPoint{100, 200};
    l->baseline = 200;
    ZPPoint pen{100, 200};
    zpTLPlaceChars(l, 0, l->count, &pen);
    clip = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
    ASSERT_NE(clip, nullptr);
    reinterpret_cast<ZPPath*>(clip)->paintType = ZPPAINT_CLIP;
    clip->bbox = ZPRect{300, 0, 0, right};
    ZPVisual* group = zpGroupCreate(page, ZPGROUP_CLIP, nullptr, nullptr);
    ASSERT_NE(group, nullptr);
    zpGroupAppendChild(group, clip);
    ZPTextGalley* g = box({l});
    zpPageUnlinkVisual(page, &g->group.header);
    zpGroupAppendChild(group, &g->group.header);
    for (int32_t i = 0; i < l->count; i++) zpGroupAppendChild(group, l->chars[i]);
    zpPageAddVisual(page, group);
  }
};

}  // namespace

TEST_F(ClipAroundText, TextLessThanHalfInsideIsHiddenByItsClip) {
  ASSERT_NO_FATAL_FAILURE(make(108));  // b is 60 % inside
  EXPECT_EQ(zpTLGetTextClip(l), nullptr);
  EXPECT_EQ(zpTLHasClippedText(l), 0);
}

TEST_F(ClipAroundText, AHidingClipIsReportedAndRemoved) {
  ASSERT_NO_FATAL_FAILURE(make(107));  // b is 40 % inside
  EXPECT_EQ(zpTLGetTextClip(l), clip);
  EXPECT_EQ(zpTLHasClippedText(l), 1);
  EXPECT_EQ(zpTLIsTextClippedAway(l), 0);  // a still shows
  ASSERT_EQ(zpTLSetAllowClippedText(l), 0);
  EXPECT_EQ(zpTLHasClippedText(l), 0);  // the box consents

  ASSERT_EQ(zpTLRemoveTextClips(l), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLGetTextClip(l), nullptr);
  EXPECT_FALSE(zpPageHasVisual(page, clip));
}

// New text in a clipped line shows: a replacement takes away the clip that hid the line, but only
// while the engine's setting for removing text clips is on.
TEST_F(ClipAroundText, AReplacementRemovesTheClipThatHidesItsLineWhileTheSettingIsOn) {
  for (uint8_t on : {1, 0}) {
    SCOPED_TRACE(int(on));
    ASSERT_NO_FATAL_FAILURE(make(107));
    const uint8_t was = zpSetRemoveTextClips(on);
    ZPReplaceInfo* info = zpReplaceInfoCreate();
    info->text = u"xy";
    ZPTLSelect* s = zpTLSelectRange(l, 0, l, 0);
    ASSERT_EQ(zpSelectUndoBegin(select, "Replace Text"), 0);
    EXPECT_EQ(zpTLSelectReplace(s, info), 0) << dvkErrorGetMessage();
    zpSelectUndoEndMark(select);
    EXPECT_EQ(zpPageHasVisual(page, clip), !on);
    free(s);
    zpReplaceInfoFree(info);
    zpSetRemoveTextClips(was);
  }
}
