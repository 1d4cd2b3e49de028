// The author-name dialog: what it proposes, when OK can be pressed, what it stores and where its
// window goes, answered by the modal hook and shown for real.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "gui/annots/usernamedlg.h"
#include "gui/controls/appprefs.h"
#include "gui/gui_testutil.h"
#include "gui/view/dravikwinutils.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_USER_NAME_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_annots_tests");

std::string storedName() { return GetProfileString(kGeneralInfoSection, "UserName", "(none)").utf8_string(); }

// Without a stored name the logon name is proposed, all of it selected, and OK stores it; a stored
// name is proposed instead.
void ProposesTheStoredOrLogonName() {
  ScopedProfile profile;
  ScopedDialogHooks hooks;
  const wxString logon = wxGetUserId();
  ASSERT_FALSE(logon.empty());
  wxString proposed;
  long from = -1, to = -1;
  bool okEnabled = false;
  SetModalHook([&](CDialog& dialog) {
    auto& names = dynamic_cast<CUserNameDlg&>(dialog);
    proposed = names.GetNameEdit()->GetValue();
    names.GetNameEdit()->GetSelection(&from, &to);
    okEnabled = names.GetOKButton()->IsEnabled();
    return IDOK;
  });
  {
    CUserNameDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  EXPECT_EQ(proposed, logon);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, long(logon.length()));
  EXPECT_TRUE(okEnabled);
  EXPECT_EQ(storedName(), logon.utf8_string());

  SetProfileUserName("Ada Lovelace");
  CUserNameDlg again(nullptr);
  EXPECT_EQ(again.DoModal(), IDOK);
  EXPECT_EQ(proposed, "Ada Lovelace");
}

// What the hook types, and its answer: OK follows the text, an empty name is never stored, Cancel
// stores nothing.
void StoresOnlyANameConfirmed() {
  struct Case {
    const char* typed;
    int hook;
    bool okEnabled;
    int answer;
    const char* stored;
  } cases[] = {
      {"Grace Hopper", IDOK, true, IDOK, "Grace Hopper"},
      {"  Grace Hopper ", IDOK, true, IDOK, "Grace Hopper"},
      {"", IDOK, false, IDCANCEL, "Ada"},
      {"   ", IDOK, false, IDCANCEL, "Ada"},
      {"Grace Hopper", IDCANCEL, true, IDCANCEL, "Ada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScopedProfile profile;
    ScopedDialogHooks hooks;
    SetProfileUserName("Ada");
    bool okEnabled = !c.okEnabled;
    SetModalHook([&](CDialog& dialog) {
      auto& names = dynamic_cast<CUserNameDlg&>(dialog);
      names.GetNameEdit()->SetValue(c.typed);
      okEnabled = names.GetOKButton()->IsEnabled();
      return c.hook;
    });
    CUserNameDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), c.answer);
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_EQ(storedName(), c.stored);
  }
}

// Shown for real: the window opens where it was last closed; OK and Cancel keep its place; OK
// stores the typed name, Cancel nothing.
void ShownDialogKeepsItsPlace() {
  for (int button : {wxID_OK, wxID_CANCEL}) {
    SCOPED_TRACE(button);
    ScopedProfile profile;
    ScopedDialogHooks hooks;
    ASSERT_TRUE(WriteProfileString(kWindowPositionsSection, "UserName", "100 120 300 150"));
    CUserNameDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetPosition(), wxPoint(100, 120));
    bool pressed = false;
    wxTheApp->CallAfter([&] {
      if (!dialog.IsModal()) return;
      pressed = true;
      dialog.Move(140, 160);
      dialog.GetNameEdit()->SetValue("Grace Hopper");
      wxButton* target = dynamic_cast<wxButton*>(dialog.FindWindow(button));
      wxCommandEvent click(wxEVT_BUTTON, button);
      click.SetEventObject(target);
      target->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(dialog.DoModal(), button == wxID_OK ? IDOK : IDCANCEL);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(storedName(), button == wxID_OK ? "Grace Hopper" : "(none)");
    int left = 0, top = 0, width = 0, height = 0, state = 0;
    ASSERT_TRUE(ReadWindowPosition("UserName", left, top, width, height, state));
    // The window manager may add its frame around the place asked for.
    EXPECT_GE(left, 140);
    EXPECT_GE(top, 160);
  }
}

}  // namespace

TEST(UserNameDialog, ProposesTheStoredOrLogonNameUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ProposesTheStoredOrLogonName();
  ExpectPassesUnderXvfb(kInner, "UserNameDialog.ProposesTheStoredOrLogonNameUnderXvfb");
}

TEST(UserNameDialog, StoresOnlyANameConfirmedUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return StoresOnlyANameConfirmed();
  ExpectPassesUnderXvfb(kInner, "UserNameDialog.StoresOnlyANameConfirmedUnderXvfb");
}

TEST(UserNameDialog, ShownDialogKeepsItsPlaceUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ShownDialogKeepsItsPlace();
  ExpectPassesUnderXvfb(kInner, "UserNameDialog.ShownDialogKeepsItsPlaceUnderXvfb");
}
