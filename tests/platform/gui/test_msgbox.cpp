// Message boxes, modal dialogs and registered messages where no window can be shown.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/events.h"
#include "platform/gui/msgbox.h"

TEST(MessageBox, HookAnswersWithTheTextAndType) {
  std::vector<std::pair<wxString, unsigned>> seen;
  SetMessageBoxHook([&](const wxString& text, unsigned type) {
    seen.emplace_back(text, type);
    return IDYES;
  });
  EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(AfxMessageBox("Done"), IDYES);
  EXPECT_EQ(AfxMessageBox(2118u, MB_OK | MB_ICONINFORMATION), IDYES);  // a string-table text
  SetMessageBoxHook(nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, "Save changes?");
  EXPECT_EQ(seen[0].second, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(seen[1].second, unsigned(MB_OK));
  EXPECT_EQ(seen[2].first, "Operation cancelled");
}

TEST(MessageBox, WithoutAWindowSystemTheTextGoesToStandardErrorAndTheAnswerIsCancel) {
  testing::internal::CaptureStderr();
  int answer = AfxMessageBox(wxString::FromUTF8("Could not open \xe2\x80\x9cx.pdf\xe2\x80\x9d"), MB_YESNO);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_NE(err.find("Could not open \xe2\x80\x9cx.pdf\xe2\x80\x9d"), std::string::npos) << err;
}

TEST(ModalDialog, HookAnswersForTheDialogElseCancelWithoutAWindowSystem) {
  // Not created (no display here), and never destroyed: GTK's window teardown of a dialog that
  // has no widget only complains. The static storage keeps what it holds reachable.
  alignas(CDialog) static unsigned char storage[sizeof(CDialog)];
  CDialog& dialog = *new (storage) CDialog;
  int calls = 0;
  SetModalHook([&](CDialog& d) {
    ++calls;
    EXPECT_EQ(&d, &dialog);
    return IDOK;
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  SetModalHook(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(WindowMessages, OneTypePerNameWhateverItsCase) {
  wxEventType sel = RegisterWindowMessage("WM_STATICTREE_SEL_CHANGE");
  wxEventType fill = RegisterWindowMessage("WM_ANNOT_FILL_TREE");
  EXPECT_NE(sel, wxEVT_NULL);
  EXPECT_NE(sel, fill);
  EXPECT_EQ(RegisterWindowMessage("WM_STATICTREE_SEL_CHANGE"), sel);
  EXPECT_EQ(RegisterWindowMessage("wm_statictree_sel_change"), sel);
  EXPECT_EQ(RegisterWindowMessage(""), wxEVT_NULL);
  EXPECT_EQ(RegisterWindowMessage(nullptr), wxEVT_NULL);
}
