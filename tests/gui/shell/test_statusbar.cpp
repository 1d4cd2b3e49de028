// The status bar's rules: indicator sets, pane widths and tips, the document panes' looks, and the
// status text service's suppression, repeats and throttling.
#include <gtest/gtest.h>

#include <vector>

#include "gui/shell/mainfrm.h"
#include "gui/shell/statusbar.h"

namespace {

TEST(StatusBar, IndicatorSetsInOrder) {
  // The sets nest: each larger one keeps the ids of set 0 in the same order and adds its own at
  // the front, so set 2 starts 4508, 877, 0, 4510. Moving an id within set 0 therefore moves it in
  // all three.
  const std::vector<unsigned> set0 = {0, 4510, 4509, 4511, 3433, 59137, 59138, 59139};
  std::vector<unsigned> set1 = set0, set2 = set0;
  set1.insert(set1.begin(), 4508);
  set2.insert(set2.begin(), {4508, 877});
  const std::vector<unsigned>* want[] = {&set0, &set1, &set2};
  for (int set = 0; set < 3; ++set) {
    const auto ids = StatusIndicatorSet(set);
    EXPECT_EQ(std::vector<unsigned>(ids.begin(), ids.end()), *want[set]) << set;
  }
  // A set number outside 0 to 2, on either side, gives an empty set instead of falling back to set
  // 0.
  EXPECT_TRUE(StatusIndicatorSet(3).empty());
  EXPECT_TRUE(StatusIndicatorSet(-1).empty());
}

// Widths are given for 96 dpi and scaled by dpi / 96, so 70 becomes 105 at 144. The message pane's
// -1 is a marker rather than a size: it stays -1 at both resolutions, and its tip id is 0.
TEST(StatusBar, PaneWidthsScaleWithTheScreenAndTipsNameTheirTexts) {
  struct Case {
    unsigned pane;
    int at96, at144;
    unsigned tip;
  } cases[] = {
      {STATUS_PANE_PAGE_LABEL, 100, 150, 210},
      {STATUS_PANE_OBJECT_SIZE, 80, 120, 211},
      {STATUS_PANE_PAGE_SIZE, 100, 150, 212},
      {STATUS_PANE_OUTLINES, 70, 105, 213},
      {STATUS_PANE_MESSAGE, -1, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusPaneWidth(c.pane, 96), c.at96) << c.pane;
    EXPECT_EQ(StatusPaneWidth(c.pane, 144), c.at144) << c.pane;
    EXPECT_EQ(StatusPaneTipId(c.pane), c.tip) << c.pane;
  }
  // 70 * 100 / 96 is 72.9, so rounding to nearest would give 73 here.
  EXPECT_EQ(StatusPaneWidth(STATUS_PANE_OUTLINES, 100), 72) << "truncated";
  EXPECT_EQ(StatusPaneWidth(STATUS_PANE_OUTLINES, 0), 70) << "no resolution counts as 96";
}

TEST(StatusBar, DocumentPanesFollowTheActiveDocument) {
  // The third and fourth facts change together in the last row, so this table doesn't show which
  // of them selects set 2. The second fact alone doesn't: 0 and 4 both give set 1.
  struct Case {
    DocStatusFacts facts;
    int set;
  } cases[] = {
      {{false, 3, true, 0}, 0},  // no PDF document: nothing else counts
      {{true, 0, false, 0}, 1},
      {{true, 4, false, 0}, 1},
      {{true, 4, true, 2}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseIndicatorSet(c.facts), c.set);
  EXPECT_EQ(SecurityPaneTipId(0), 598u);
  EXPECT_EQ(SecurityPaneTipId(-1), 598u);
  EXPECT_EQ(SecurityPaneTipId(5), 215u);
  // A negative verdict shares the look of verdict 2 and doesn't fall through to that of 0.
  struct Look {
    int verdict;
    unsigned text;
    uint32_t background;
  } looks[] = {{0, 879, 0x96FF96}, {1, 880, 0x96C8FF}, {2, 881, 0x9696FF}, {-3, 881, 0x9696FF}};
  for (const Look& l : looks) {
    EXPECT_EQ(SignaturePaneLook(l.verdict).textId, l.text) << l.verdict;
    EXPECT_EQ(SignaturePaneLook(l.verdict).background, l.background) << l.verdict;
  }
}

TEST(StatusText, ChangesWithin250MsAreDropped) {
  CStatusText status;
  const wxString first = "Reading page 1", second = "Reading page 2";
  CStatusText::Step step = status.Offer(&first, 10000, false);
  EXPECT_TRUE(step.changed);
  EXPECT_FALSE(step.showNow);
  EXPECT_EQ(step.text, first);
  step = status.Offer(&second, 10100, false);
  EXPECT_FALSE(step.changed) << "dropped, not queued";
  EXPECT_FALSE(step.showNow);
  EXPECT_EQ(status.m_strLastStatus, first);
  // Time is counted from the last accepted text, at 10000. The offer dropped at 10100 doesn't
  // restart it, or the one at 10250 would come only 150 ms later and be dropped too. The limit is
  // inclusive: 249 ms is too early, 250 is enough.
  step = status.Offer(&second, 10249, false);
  EXPECT_FALSE(step.changed);
  step = status.Offer(&second, 10250, false);
  EXPECT_TRUE(step.changed);
  EXPECT_EQ(status.m_strLastStatus, second);
  EXPECT_EQ(status.m_nLastStatusTime, 10250);
}

TEST(StatusText, NoTextShowsABlankAtOnceButIsRememberedOnlyAfter250Ms) {
  CStatusText status;
  const wxString busy = "Saving";
  status.Offer(&busy, 5000, false);
  // The two answers are independent: showNow asks for the blank at once, while changed stays false
  // because only 100 ms have passed since "Saving". As "Saving" is still the remembered text, the
  // blank at 5300 isn't taken for a repeat.
  CStatusText::Step step = status.Offer(nullptr, 5100, false);
  EXPECT_TRUE(step.showNow);
  EXPECT_EQ(step.immediate, " ");
  EXPECT_FALSE(step.changed);
  EXPECT_EQ(status.m_strLastStatus, busy);
  step = status.Offer(nullptr, 5300, false);
  EXPECT_TRUE(step.showNow);
  EXPECT_TRUE(step.changed);
  EXPECT_EQ(status.m_strLastStatus, " ");
  // Now a blank is a repeat.
  step = status.Offer(nullptr, 9000, false);
  EXPECT_FALSE(step.showNow);
  EXPECT_FALSE(step.changed);
  // An empty text counts as a blank too, and diagnostic mode names itself there.
  const wxString empty;
  // The repeated blank at 9000 left the recorded time alone, so this offer at the same tick is
  // still accepted.
  step = status.Offer(&empty, 9000, true);
  EXPECT_TRUE(step.showNow);
  EXPECT_EQ(step.immediate, "Diagnostic Mode");
  EXPECT_TRUE(step.changed);
  EXPECT_EQ(status.m_strLastStatus, "Diagnostic Mode");
}

TEST(StatusText, BackspacesRepeatsAndSuppression) {
  CStatusText status;
  // Backspace characters are taken out without erasing the letter before them; erasing would leave
  // "Pg 3".
  const wxString withBackspaces = "Pa\bge\b 3";
  CStatusText::Step step = status.Offer(&withBackspaces, 1000, false);
  EXPECT_TRUE(step.changed);
  EXPECT_EQ(step.text, "Page 3");
  const wxString same = "Page 3";
  step = status.Offer(&same, 2000, false);
  EXPECT_FALSE(step.changed) << "equal to the last text";
  EXPECT_EQ(status.m_nLastStatusTime, 1000);

  status.m_bSuppressStatusText = 1;
  const wxString other = "Page 4";
  step = status.Offer(&other, 3000, false);
  EXPECT_FALSE(step.changed);
  step = status.Offer(nullptr, 3000, false);
  EXPECT_FALSE(step.showNow) << "a blank is suppressed too";
  status.m_bSuppressStatusText = 0;
  // Accepted at the very time of the suppressed offers, which shows that they recorded neither
  // their text nor their time.
  EXPECT_TRUE(status.Offer(&other, 3000, false).changed);
}

TEST(StatusText, WithoutAMainFrameNothingIsShown) {
  // The rest holds only while no main frame exists in the process, so a test that leaves one
  // behind stops this one here.
  ASSERT_EQ(GetMainFrame(), nullptr);
  EXPECT_EQ(GetMainStatusBar(), nullptr);
  EXPECT_EQ(SetStatusText(wxString("Ready")), 0);
  EXPECT_EQ(SetStatusText(static_cast<const ichar*>(u"Ready")), 0);
  EXPECT_EQ(SetStatusText(static_cast<const ichar*>(nullptr)), 0);
  EXPECT_EQ(SetStatusTextId(214), 0);
  EXPECT_EQ(GetLastStatusText(), nullptr);
  CStatusTextSuppress suppress;  // harmless without a bar
}

}  // namespace
