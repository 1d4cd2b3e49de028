// The password dialogs and the go-to-page dialog on a display (a child run under Xvfb): the
// try-again line by attempt, the texts a caller sets, the page field's limits.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/features/ui/gotopagedlg.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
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

TEST(UiDialogs, OnADisplay) { ExpectPassesUnderXvfb(kInner, "UiOnDisplay.*", 3); }

}  // namespace
