// Text of a galley hidden by the page box: what counts as clipped away, and the galley's consent to
// clipped text.
#include <gtest/gtest.h>

#include "edit/pending_charedit.h"
#include "edit/test_textedit_fixture.h"
#include "edit/zpcharedit_clip.h"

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
    EXPECT_EQ(pendingTLHasClippedText(lines[0]), 0);
    EXPECT_EQ(zpTLRemoveTextClips(lines[0]), 0);
  }
}

TEST_F(ClippedText, AGalleyConsentsToClippedText) {
  ZPTLine* l = placed("ab");
  EXPECT_EQ(zpTLAllowsClippedText(l), 0);
  EXPECT_EQ(pendingTLSetAllowClippedText(l), DVK_ERR_INVALID_ARG);  // no box to hold it
  dvkErrorClear();
  box({l});
  EXPECT_EQ(zpTLAllowsClippedText(l), 0);
  ASSERT_EQ(pendingTLSetAllowClippedText(l), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLAllowsClippedText(l), 1);
  EXPECT_EQ(zpTLIsInSoftMaskedForm(l, 1), 0);
}
