// The line width and line dash dialogs on a display: what they show for the selection's width and
// dash, which dash edits can be typed in, and what they give back (answered through the test hook).
#include <gtest/gtest.h>

#include <vector>

#include <wx/textctrl.h>

#include "gui/dialogs/linedlgs.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_LINE_DIALOGS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

std::vector<bool> enabled(const LineDashDlg& dialog) {
  std::vector<bool> out;
  for (int i = 0; i < LineDashDlg::kMaxDashes; i++) out.push_back(dialog.GetDashEdit(i)->IsEnabled());
  return out;
}

// The width shows in whole points, all of it selected; OK gives the typed number (0 for none),
// Cancel leaves the width given.
void WidthShowsWholePointsAndGivesTheTypedWidth() {
  struct Case {
    float given;
    const char* shown;
    const char* typed;  // null: left as shown
    int answer;
    float width;
  } cases[] = {
      {2.4f, "2", nullptr, IDOK, 2},  {2.5f, "3", "7", IDOK, 7},     {0, "0", "", IDOK, 0},
      {6.2f, "6", "12", IDCANCEL, 6.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    ScopedDialogHooks hooks;
    wxString shown;
    long from = -1, to = -1;
    SetModalHook([&](CDialog& dialog) {
      auto& width = dynamic_cast<LineWidthDlg&>(dialog);
      shown = width.GetWidthEdit()->GetValue();
      width.GetWidthEdit()->GetSelection(&from, &to);
      if (c.typed) width.GetWidthEdit()->SetValue(c.typed);
      return c.answer;
    });
    LineWidthDlg dialog(c.given);
    EXPECT_EQ(dialog.DoModal(), c.answer);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, long(shown.length()));
    EXPECT_FLOAT_EQ(dialog.m_fWidth, c.width);
  }
}

// An edit takes text only while every edit before it holds some; emptying one disables all after it.
void DashEditsOpenOneAfterAnother() {
  ScopedDialogHooks hooks;
  const int32_t dash[] = {3, 2};
  LineDashDlg dialog(dash, 2);
  EXPECT_EQ(dialog.GetDashEdit(0)->GetValue(), "3");
  EXPECT_EQ(dialog.GetDashEdit(1)->GetValue(), "2");
  EXPECT_EQ(enabled(dialog), (std::vector<bool>{true, true, true, false, false}));
  dialog.GetDashEdit(2)->SetValue("4");
  EXPECT_EQ(enabled(dialog), (std::vector<bool>{true, true, true, true, false}));
  dialog.GetDashEdit(0)->SetValue("");
  EXPECT_EQ(enabled(dialog), (std::vector<bool>{true, false, false, false, false}));
  dialog.GetDashEdit(0)->SetValue("1");
  EXPECT_EQ(enabled(dialog), (std::vector<bool>{true, true, true, true, false}));

  LineDashDlg solid(nullptr, 0);
  EXPECT_EQ(enabled(solid), (std::vector<bool>{true, false, false, false, false}));
}

// What OK gives back: the values up to the first empty edit, and whether they differ from the
// pattern given (at most five of which are kept).
void DashGivesTheEnteredPatternAndWhetherItChanged() {
  struct Case {
    const char* what;
    std::vector<int32_t> given;
    std::vector<const char*> typed;  // the five edits after the hook; empty: left as given
    std::vector<int32_t> dashes;
    bool changed;
  } cases[] = {
      {"the same numbers", {3, 2}, {}, {3, 2}, false},
      {"one more value", {3, 2}, {"3", "2", "1", "", ""}, {3, 2, 1}, true},
      {"another value", {3, 2}, {"3", "5", "", "", ""}, {3, 5}, true},
      {"first emptied", {3, 2}, {"", "2", "", "", ""}, {}, true},
      {"six given, five kept", {1, 2, 3, 4, 5, 6}, {}, {1, 2, 3, 4, 5}, false},
      {"a gap ends the pattern", {}, {"4", "", "6", "", ""}, {4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedDialogHooks hooks;
    SetModalHook([&](CDialog& dialog) {
      auto& dash = dynamic_cast<LineDashDlg&>(dialog);
      for (size_t i = 0; i < c.typed.size(); i++) dash.GetDashEdit(int(i))->ChangeValue(c.typed[i]);
      return IDOK;
    });
    LineDashDlg dialog(c.given.data(), int(c.given.size()));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    int count = -1;
    bool changed = !c.changed;
    const int32_t* dashes = dialog.GetDashes(&count, &changed);
    EXPECT_EQ(std::vector<int32_t>(dashes, dashes + count), c.dashes);
    EXPECT_EQ(changed, c.changed);
  }
}

}  // namespace

TEST(LineDialogs, WidthShowsWholePointsAndGivesTheTypedWidthUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return WidthShowsWholePointsAndGivesTheTypedWidth();
  ExpectPassesUnderXvfb(kInner, "LineDialogs.WidthShowsWholePointsAndGivesTheTypedWidthUnderXvfb");
}

TEST(LineDialogs, DashEditsOpenOneAfterAnotherUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return DashEditsOpenOneAfterAnother();
  ExpectPassesUnderXvfb(kInner, "LineDialogs.DashEditsOpenOneAfterAnotherUnderXvfb");
}

TEST(LineDialogs, DashGivesTheEnteredPatternAndWhetherItChangedUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return DashGivesTheEnteredPatternAndWhetherItChanged();
  ExpectPassesUnderXvfb(kInner, "LineDialogs.DashGivesTheEnteredPatternAndWhetherItChangedUnderXvfb");
}
