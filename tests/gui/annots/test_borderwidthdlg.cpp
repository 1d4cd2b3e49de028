// The border width dialog on a display: it always opens with 1, and gives back only a whole number
// of points (answered through the test hook, and pressed for real with a text that is none).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "gui/annots/borderwidthdlg.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_BORDER_WIDTH_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_annots_tests");

void GivesOnlyAWholeNumber() {
  struct Case {
    const char* typed;
    int answer;
    int width;
  } cases[] = {{"1", IDOK, 1}, {" 4 ", IDOK, 4}, {"0", IDOK, 0}, {"2.5", IDCANCEL, 1},
               {"", IDCANCEL, 1}, {"abc", IDCANCEL, 1}, {"-3", IDCANCEL, 1}, {"99999999999", IDCANCEL, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScopedDialogHooks hooks;
    wxString shown;
    SetModalHook([&](CDialog& dialog) {
      auto& border = dynamic_cast<BorderWidthDlg&>(dialog);
      shown = border.GetWidthEdit()->GetValue();
      border.GetWidthEdit()->SetValue(c.typed);
      return IDOK;
    });
    BorderWidthDlg dialog;
    EXPECT_EQ(dialog.DoModal(), c.answer);
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(dialog.m_nWidth, c.width);
  }
}

// Shown for real, OK with a text that is no whole number keeps the dialog open with a message; a
// number then ends it.
void ShownDialogRefusesAnotherText() {
  ScopedDialogHooks hooks;
  int messages = 0;
  SetMessageBoxHook([&](const wxString&, unsigned) {
    messages++;
    return IDOK;
  });
  BorderWidthDlg dialog;
  auto press = [&dialog] {
    wxButton* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(click);
  };
  bool stayedOpen = false;
  wxTheApp->CallAfter([&] {
    dialog.GetWidthEdit()->SetValue("x2");
    press();
    stayedOpen = dialog.IsModal();
    dialog.GetWidthEdit()->SetValue("5");
    press();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(dialog.m_nWidth, 5);
}

}  // namespace

TEST(BorderWidthDialog, GivesOnlyAWholeNumberUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return GivesOnlyAWholeNumber();
  ExpectPassesUnderXvfb(kInner, "BorderWidthDialog.GivesOnlyAWholeNumberUnderXvfb");
}

TEST(BorderWidthDialog, ShownDialogRefusesAnotherTextUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ShownDialogRefusesAnotherText();
  ExpectPassesUnderXvfb(kInner, "BorderWidthDialog.ShownDialogRefusesAnotherTextUnderXvfb");
}
