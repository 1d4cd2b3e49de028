// The password dialogs and the progress dialog on a display (a child run under Xvfb): the
// try-again line by attempt, the texts a caller sets, the progress bar's range and position, the
// status lines, the modal run of a work, and Stop cancelling the work through the engine's
// progress object.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/features/ui/gotopagedlg.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/features/ui/progressdialog.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_UI_DISPLAY";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_features_ui_tests");

class UiOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that UiDialogs.OnADisplay starts";
  }
  void TearDown() override { SetModalHook(nullptr); }
};

TEST_F(UiOnDisplay, PasswordDialogsShowTheRetryLineFromTheSecondAttempt) {
  struct Case {
    int attempt;
    bool retry;
  } cases[] = {{0, false}, {1, true}, {2, true}, {7, true}};
  SetModalHook([](CDialog&) { return int(IDCANCEL); });
  for (const Case& c : cases) {
    auto* dialog = new PasswordDlg(c.attempt, nullptr);
    EXPECT_EQ(dialog->DoModal(), IDCANCEL);
    EXPECT_EQ(dialog->GetRetryLine()->IsShown(), c.retry) << c.attempt;
    EXPECT_EQ(dialog->GetRetryLine()->GetLabel(), "Not recognised - please try again");
    EXPECT_TRUE(dialog->GetPasswordEdit()->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(dialog->GetTitle(), "Password");
    dialog->Destroy();
  }
  auto* sig = new SigPasswordDlg(1);
  sig->DoModal();
  EXPECT_EQ(sig->GetPromptLine()->GetLabel(), "A password is required to open this certificate");
  EXPECT_TRUE(sig->GetRetryLine()->IsShown());
  EXPECT_EQ(sig->GetParent(), nullptr);
  sig->Destroy();
}

TEST_F(UiOnDisplay, PasswordDialogTextsAndAnEmptyPassword) {
  SetModalHook([](CDialog& dialog) {
    dialog.TransferDataFromWindow();  // OK with the edit left empty
    return int(IDOK);
  });
  auto* dialog = new PasswordDlg(0, nullptr);
  dialog->m_strPassword = "stale";
  dialog->SetTexts(u"", u"");  // an empty caption keeps the template's; an empty prompt empties it
  EXPECT_EQ(dialog->DoModal(), IDOK);
  EXPECT_EQ(dialog->GetTitle(), "Password");
  EXPECT_EQ(dialog->GetPromptLine()->GetLabel(), "");
  EXPECT_EQ(dialog->m_strPassword, "");
  dialog->SetTexts(u"Master Password", u"Enter the password required to change security.");
  dialog->DoModal();
  EXPECT_EQ(dialog->GetTitle(), "Master Password");
  EXPECT_EQ(dialog->GetPromptLine()->GetLabel(), "Enter the password required to change security.");
  dialog->Destroy();
}

TEST_F(UiOnDisplay, ProgressBarRangePositionTextAndStatusLines) {
  CProgressDialog unmade;
  EXPECT_EQ(unmade.SetRange(500), 1);  // no window: nothing changes
  EXPECT_EQ(unmade.m_nUpper, 100);

  auto* dialog = new CProgressDialog;
  ASSERT_TRUE(dialog->Create(nullptr));
  EXPECT_EQ(dialog->SetRange(0), 0);
  EXPECT_EQ(dialog->SetRange(1000), 1);
  EXPECT_EQ(dialog->SetPercent(100), 1);
  EXPECT_EQ(dialog->GetBarPosition(), 1000);
  EXPECT_EQ(dialog->m_nUpper, 1000);
  EXPECT_EQ(dialog->SetPercent(101), 0);
  EXPECT_EQ(dialog->SetPercent(-1), 0);
  EXPECT_EQ(dialog->GetBarPosition(), 1000);
  dialog->SetRange(100);
  dialog->SetPercent(50);
  EXPECT_EQ(dialog->GetBarPosition(), 50);

  std::u16string longText(150, u'x');
  dialog->SetText(longText.c_str());
  EXPECT_EQ(std::u16string(dialog->m_szText).size(), 99u);

  dialog->SetStatusLine(5, "second");
  EXPECT_EQ(dialog->GetStatusLine(1)->GetLabel(), "second");
  dialog->SetStatusLine(0, "first");
  EXPECT_EQ(dialog->GetStatusLine(0)->GetLabel(), "first");
  EXPECT_EQ(dialog->GetStatusLine(1)->GetLabel(), "");
  dialog->SetStatusLine(2, "third");
  dialog->SetStatusLine(-1, "nothing");
  EXPECT_EQ(dialog->GetStatusLine(2)->GetLabel(), "third");
  EXPECT_EQ(dialog->GetStatusLine(0)->GetLabel(), "first");
  dialog->Destroy();
}

int g_workRuns = 0;
int32_t work(void* data) {
  g_workRuns++;
  return *static_cast<int*>(data);
}

TEST_F(UiOnDisplay, AModalRunDoesTheWorkOnceAndClosesItself) {
  int answer = 7;
  CProgressDialog dialog(4022, nullptr, nullptr);
  dialog.SetWork(work, &answer);
  dialog.SetText(u"Creating Bookmarks");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // the work closes it through Cancel
  EXPECT_EQ(g_workRuns, 1);
  EXPECT_EQ(dialog.m_nResult, 7);
  EXPECT_EQ(dialog.m_bCancelled, 0);
  EXPECT_EQ(dialog.GetTitle(), "Creating Bookmarks");
}

TEST_F(UiOnDisplay, StopCancelsTheWorkThroughTheProgressObject) {
  ScopedGlobal global;
  auto* dialog = new CProgressDialog;
  ASSERT_TRUE(dialog->Create(nullptr));
  dialog->m_bWorkPending = 0;
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  SetProgressDialogBridge(progress, dialog);
  dialog->Show();
  dvkProgressMessage(progress, 0, "Loading page %d", 3);
  EXPECT_EQ(dialog->GetStatusLine(0)->GetLabel(), "Loading page 3");
  dvkProgressSetPosition(progress, 0, 40, 100);
  EXPECT_EQ(dialog->GetBarPosition(), 40);
  dvkErrorClear();
  EXPECT_EQ(dvkProgressCancelled(progress), 0);

  // The Stop button, as a click delivers it.
  wxCommandEvent click(wxEVT_BUTTON, dialog->GetStopButton()->GetId());
  click.SetEventObject(dialog->GetStopButton());
  dialog->GetStopButton()->ProcessWindowEvent(click);
  EXPECT_EQ(dialog->m_bCancelled, 1);
  EXPECT_TRUE(dialog->IsShown());  // Stop does not close it
  EXPECT_EQ(dvkProgressCancelled(progress), 1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  dvkProgressFree(progress);
  dialog->Destroy();
  dvkErrorClear();
}

// The page field takes a whole number from 1 to the page count; anything else says why and keeps
// the dialog open with the number it had.
TEST_F(UiOnDisplay, GoToPageTakesOnlyAPageOfTheDocument) {
  std::vector<std::string> said;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    said.push_back(text.utf8_string());
    return int(IDOK);
  });
  auto* dialog = new COrvGoToPage(5);
  dialog->m_strPageCount = "5";
  dialog->m_nPage = 3;
  SetModalHook([](CDialog&) { return int(IDCANCEL); });
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  // It opens with the current page, all of it selected for typing over.
  EXPECT_EQ(dialog->GetPageEdit()->GetValue(), "3");
  long from = 0, to = 0;
  dialog->GetPageEdit()->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 1);
  EXPECT_EQ(dialog->GetPageCountLine()->GetLabel(), "5");
  struct Case {
    const char* typed;
    bool taken;
    const char* message;  // "" when taken
  } cases[] = {
      {"5", true, ""},
      {"1", true, ""},
      {"0", false, "Enter an integer between 1 and 5."},
      {"6", false, "Enter an integer between 1 and 5."},
      {"99999999999999999999999", false, "Enter an integer between 1 and 5."},
      {"", false, "Enter an integer."},
      {"2a", false, "Enter an integer."},
  };
  for (const Case& c : cases) {
    said.clear();
    dialog->m_nPage = 3;
    dialog->GetPageEdit()->ChangeValue(c.typed);
    EXPECT_EQ(dialog->TransferDataFromWindow(), c.taken) << c.typed;
    EXPECT_EQ(dialog->m_nPage, c.taken ? std::stoi(c.typed) : 3) << c.typed;
    if (c.taken) EXPECT_TRUE(said.empty()) << c.typed;
    else EXPECT_EQ(said, std::vector<std::string>{c.message}) << c.typed;
  }
  dialog->Destroy();
  SetMessageBoxHook(nullptr);
}

TEST(UiDialogs, OnADisplay) { ExpectPassesUnderXvfb(kInner, "UiOnDisplay.*", 6); }

}  // namespace
