// Message boxes for engine errors: every row of the texts, icons, buttons and answers, through the
// message-box hook; and on a display, the box that closes itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include "gui/controls/messagebox.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {
// Records the one box a call shows and answers it.
struct BoxSpy {
  int answer = IDOK;
  int shown = 0;
  wxString text;
  unsigned type = 0;
  BoxSpy() {
    SetMessageBoxHook([this](const wxString& t, unsigned ty) {
      ++shown;
      text = t;
      type = ty;
      return answer;
    });
  }
  ~BoxSpy() { SetMessageBoxHook(nullptr); }
};

// Code 19's two texts differ: the engine's table says "Out of range", the string table "Number
// out of range", so each row shows which table it read.
void RecordError() { DVKERR(DVK_ERR_OUT_OF_RANGE, "zpPageGet: page %d", 7); }
}  // namespace

TEST(MessageBoxes, EveryFormShowsItsTextIconAndButtons) {
  ScopedGlobal global;
  const char* u8 = "Cannot save";
  const ichar* u16 = u"Cannot save";
  struct Case {
    const char* name;
    std::function<bool()> call;
    const char* text;
    unsigned type;
  } cases[] = {
      {"ShowLastError", [] { ShowLastError(); return true; }, "Out of range:\nzpPageGet: page 7",
       MB_OK | MB_ICONERROR},
      {"Utf8", [&] { return ShowMessageUtf8(u8); }, "Cannot save", MB_OK | MB_ICONEXCLAMATION},
      {"Utf8 question", [&] { return ShowMessageUtf8(u8, true); }, "Cannot save", MB_YESNO | MB_ICONEXCLAMATION},
      {"Utf8 error", [&] { return ShowMessageUtf8(u8, false, true); },
       "Cannot save\n\n'Out of range'\nzpPageGet: page 7", MB_OK | MB_ICONERROR},
      {"Utf8 question error", [&] { return ShowMessageUtf8(u8, true, true); },
       "Cannot save\n\n'Out of range'\nzpPageGet: page 7", MB_OKCANCEL | MB_ICONERROR},
      {"Utf8 null", [] { return ShowMessageUtf8(nullptr); }, "", MB_OK | MB_ICONEXCLAMATION},
      {"Wide", [&] { return ShowMessage(u16); }, "Cannot save", MB_OK | MB_ICONEXCLAMATION},
      {"Wide question", [&] { return ShowMessage(u16, true); }, "Cannot save", MB_YESNO | MB_ICONEXCLAMATION},
      {"Wide error", [&] { return ShowMessage(u16, false, true); },
       "Cannot save\nNumber out of range, zpPageGet: page 7", MB_OK | MB_ICONERROR},
      {"Wide question error", [&] { return ShowMessage(u16, true, true); },
       "Cannot save\nNumber out of range, zpPageGet: page 7", MB_YESNO | MB_ICONERROR},
      {"Wide null", [] { return ShowMessage(nullptr); }, "", MB_OK | MB_ICONEXCLAMATION},
      {"Id", [] { return ShowMessageId(2118); }, "Operation cancelled", MB_OK | MB_ICONEXCLAMATION},
      {"Id error", [] { return ShowMessageId(2118, true, true); },
       "Operation cancelled\nNumber out of range, zpPageGet: page 7", MB_YESNO | MB_ICONERROR},
      {"Id missing", [] { return ShowMessageId(4000000000u); }, "There has been an error",
       MB_OK | MB_ICONEXCLAMATION},
      {"Id without text (code 0)", [] { return ShowMessageId(2087, true); }, "There has been an error",
       MB_YESNO | MB_ICONEXCLAMATION},
  };
  for (const Case& c : cases) {
    RecordError();
    BoxSpy spy;
    c.call();
    EXPECT_EQ(spy.shown, 1) << c.name;
    EXPECT_EQ(spy.text, wxString::FromUTF8(c.text)) << c.name;
    EXPECT_EQ(spy.type, c.type) << c.name;
    // The error record is read, never changed.
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE) << c.name;
    EXPECT_STREQ(dvkErrorGetMessage(), "zpPageGet: page 7") << c.name;
  }
}

TEST(MessageBoxes, TrueOnlyForOkOrYes) {
  ScopedGlobal global;
  RecordError();
  struct Case {
    std::function<bool()> call;
    int answer;
    bool result;
  } cases[] = {
      {[] { return ShowMessageUtf8("x"); }, IDOK, true},
      {[] { return ShowMessageUtf8("x", true); }, IDYES, true},
      {[] { return ShowMessageUtf8("x", true); }, IDNO, false},
      {[] { return ShowMessageUtf8("x", true, true); }, IDOK, true},
      {[] { return ShowMessageUtf8("x", true, true); }, IDCANCEL, false},
      {[] { return ShowMessage(u"x", true, true); }, IDYES, true},
      {[] { return ShowMessage(u"x", true, true); }, IDNO, false},
      {[] { return ShowMessageId(2118, true); }, IDCANCEL, false},  // the box closed
  };
  int row = 0;
  for (const Case& c : cases) {
    BoxSpy spy;
    spy.answer = c.answer;
    EXPECT_EQ(c.call(), c.result) << "row " << row++;
  }
}

TEST(MessageBoxes, EdgeCasesOfTheErrorRecord) {
  {
    ScopedGlobal fresh;  // nothing recorded: empty code text and message
    BoxSpy spy;
    ShowLastError();
    EXPECT_EQ(spy.text, ":\n");
    ShowMessageUtf8("Text", false, true);
    EXPECT_EQ(spy.text, "Text\n\n''\n");
  }
  ScopedGlobal global;
  BoxSpy spy;
  DVKERR(DVK_ERR_NOT_IN_VERSION, "CMainFrame::OnOcr");
  ShowMessage(u"Text", false, true);
  EXPECT_EQ(spy.text, "Text\nUndefined error: 69, CMainFrame::OnOcr");
  ShowLastError();
  EXPECT_EQ(spy.text, "not available in this version:\nCMainFrame::OnOcr");
  // A message that is not UTF-8 (a file name's raw bytes) still shows, byte by byte.
  DVKERR(DVK_ERR_INVALID_ARG, "name \xe9t\xe9");
  ShowMessage(u"Text", false, true);
  EXPECT_EQ(spy.text, wxString::FromUTF8("Text\nInvalid argument, name \xc3\xa9t\xc3\xa9"));
}

TEST(MessageBoxes, SixteenBitTextKeepsEveryCharacter) {
  BoxSpy spy;
  const ichar text[] = {u'\u010c', u'a', 0xD83D, 0xDE00, u' ', 0xDC00, u'!', 0};  // Č a 😀 ' ' lone !
  ShowMessage(text);
  EXPECT_EQ(spy.text, wxString::FromUTF8("\xc4\x8c" "a\xf0\x9f\x98\x80 \xef\xbf\xbd!"));
  ShowMessageUtf8("\xc4\x8c\xf0\x9f\x98\x80");
  EXPECT_EQ(spy.text, wxString::FromUTF8("\xc4\x8c\xf0\x9f\x98\x80"));
}

// ---- On a display -------------------------------------------------------------------------------

namespace {
constexpr const char* kInner = "TAVELO_TEST_MSGBOX_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

// The modal dialog shown now, other than the frames of the test.
wxDialog* ShownDialog() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) return dialog;
  return nullptr;
}

void TimedBoxClosesOnlyItself() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Document", wxPoint(0, 0), wxSize(300, 120));
  auto* sameCaption = new wxFrame(nullptr, wxID_ANY, "Opening Link...", wxPoint(0, 200), wxSize(300, 120));
  int closeRequests = 0;
  sameCaption->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
    ++closeRequests;
    e.Veto();
  });
  frame->Show();
  sameCaption->Show();
  ASSERT_TRUE(PumpUntil([&] { return sameCaption->IsShownOnScreen(); }, 5));

  {
    CMsgBox box(frame);  // gone before its parent, as when a caller keeps it on the stack
    EXPECT_FALSE(box.IsShown());
    EXPECT_EQ(box.GetId(), 1000);
    wxString caption;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (wxDialog* dialog = ShownDialog()) caption = dialog->GetTitle();
    });
    look.StartOnce(300);
    EXPECT_TRUE(box.ShowTimed("https://example.org/", "Opening Link..."));
    EXPECT_EQ(caption, "Opening Link...");
    EXPECT_TRUE(box.ClosedByTimer());
    EXPECT_EQ(box.m_strTitle, "Opening Link...");

    // Closed by the user before its time: the timer closes nothing afterwards.
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (wxDialog* dialog = ShownDialog()) dialog->EndModal(wxID_OK);
    });
    user.StartOnce(200);
    EXPECT_TRUE(box.ShowTimed("again", "Opening Link..."));
    EXPECT_FALSE(box.ClosedByTimer());
    PumpUntil([] { return false; }, 2.5);
    EXPECT_EQ(closeRequests, 0);
    EXPECT_TRUE(sameCaption->IsShown());
  }

  // Without a parent there is nothing to own the box.
  CMsgBox orphan(nullptr);
  EXPECT_FALSE(orphan.ShowTimed("x", "y"));
  sameCaption->Destroy();
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}
}  // namespace

TEST(MessageBoxesDisplay, TimedBoxClosesOnlyItself) {
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "MessageBoxesDisplay.TimedBoxClosesOnlyItself");
    return;
  }
  TimedBoxClosesOnlyItself();
}
