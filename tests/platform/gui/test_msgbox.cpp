// Message boxes, modal dialogs and registered messages where no window can be shown.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <new>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "platform/gui/dialog.h"
#include "platform/gui/events.h"
#include "platform/gui/msgbox.h"
#include "tool_testutil.h"
#include "gui/gui_testutil.h"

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

namespace {
// GTK's own calls, looked up in the GTK that wx loaded, to answer the native box as a user would.
struct GList_ {
  void* data;
  GList_* next;
  GList_* prev;
};
template <class F>
F Gtk(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// Answers the visible message box captioned caption with a GTK response; false when none is up.
bool AnswerBox(const char* caption, int response, std::string* title) {
  static auto listToplevels = Gtk<GList_* (*)()>("gtk_window_list_toplevels");
  static auto listFree = Gtk<void (*)(GList_*)>("g_list_free");
  static auto getTitle = Gtk<const char* (*)(void*)>("gtk_window_get_title");
  static auto visible = Gtk<int (*)(void*)>("gtk_widget_get_visible");
  static auto boxType = Gtk<unsigned long (*)()>("gtk_message_dialog_get_type");
  static auto isA = Gtk<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
  static auto respond = Gtk<void (*)(void*, int)>("gtk_dialog_response");
  if (!listToplevels || !listFree || !getTitle || !visible || !boxType || !isA || !respond) return false;
  GList_* all = listToplevels();
  bool done = false;
  for (GList_* w = all; w && !done; w = w->next) {
    if (!isA(w->data, boxType()) || !visible(w->data)) continue;
    const char* t = getTitle(w->data);
    *title = t ? t : "";
    if (*title == caption) {
      respond(w->data, response);
      done = true;
    }
  }
  listFree(all);
  return done;
}
}  // namespace

// Runs under Xvfb in a child process (below): real boxes, answered through GTK.
TEST(MessageBoxOnDisplay, RealBoxesAnswerWithTheButtonPressed) {
  if (!IsInnerDisplayRun("TAVELO_TEST_ON_DISPLAY")) GTEST_SKIP() << "runs in the child that MessageBox.OnADisplay starts";
  int argc = 1;
  char name[] = "platform_gui_tests";
  char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp);
  ASSERT_TRUE(wxEntryStart(argc, argv));
  wxTheApp->SetAppDisplayName("TaveloPDF");
  struct Case {
    unsigned type;
    int response;  // GTK_RESPONSE_OK -5, CANCEL -6, YES -8, NO -9, DELETE_EVENT -4 (closed)
    int answer;
  } cases[] = {{MB_OK | MB_ICONERROR, -5, IDOK},
               {MB_OKCANCEL, -6, IDCANCEL},
               {MB_YESNO | MB_ICONQUESTION, -8, IDYES},
               {MB_YESNO, -4, IDNO},  // a Yes/No box closed
               {MB_YESNOCANCEL | MB_ICONWARNING, -9, IDNO},
               {MB_YESNOCANCEL, -4, IDCANCEL}};
  for (const Case& c : cases) {
    std::string title;
    bool answered = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (AnswerBox("TaveloPDF", c.response, &title)) {
        answered = true;
        timer.Stop();
      }
    });
    timer.Start(50);
    EXPECT_EQ(AfxMessageBox("Question?", c.type), c.answer) << c.type;
    timer.Stop();
    EXPECT_TRUE(answered) << c.type;
    EXPECT_EQ(title, "TaveloPDF") << c.type;
  }
  wxEntryCleanup();
}

TEST(MessageBox, OnADisplay) { ExpectPassesUnderXvfb("TAVELO_TEST_ON_DISPLAY", "MessageBoxOnDisplay.*"); }
