// The folder chooser on a display: each run shows it centred over its owner window, at its own
// size; a run without an owner leaves it where it opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "gui/gui_testutil.h"
#include "gui/view/dravikwinutils.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_FOLDERPICKER_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_shell_tests");

// Where the X server has the top-level window of that title: the toolkit does not follow the
// native chooser's moves.
wxRect ServerPlace(const std::string& title) {
  const ToolRun r = run("xwininfo -root -tree | grep -F " + q("\"" + title + "\": ("));
  int w = 0, h = 0, x = 0, y = 0;
  const size_t at = r.out.find(")  ");
  if (at == std::string::npos || std::sscanf(r.out.c_str() + at + 3, "%dx%d%d%d", &w, &h, &x, &y) != 4) return wxRect();
  return wxRect(x, y, w, h);
}

// Lets every dialog show and notes the last one that did.
class ShownDialog : public wxModalDialogHook {
 public:
  wxDialog* dialog = nullptr;

 protected:
  int Enter(wxDialog* shown) override {
    dialog = shown;
    return wxID_NONE;
  }
  void Exit(wxDialog*) override { dialog = nullptr; }
};

// Runs the chooser; once it has shown for a while, notes where it stands and cancels it.
wxRect ChooserPlace(wxWindow* owner) {
  wxRect place;
  ShownDialog shown;
  shown.Register();
  wxTimer timer;
  int ticks = 0;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!shown.dialog || !shown.dialog->IsShown() || ++ticks < 5) return;
    place = ServerPlace("Choose");
    timer.Stop();
    shown.dialog->EndModal(wxID_CANCEL);
  });
  timer.Start(100);
  wxString path = "/tmp";
  bool chosen = true;
  EXPECT_TRUE(PickFolderDialog(owner, "Choose", path, chosen));
  shown.Unregister();
  EXPECT_FALSE(chosen);
  EXPECT_EQ(path, "/tmp");
  return place;
}

void CentresOverItsOwner() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(40, 30), wxSize(1100, 800));
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }, 5));
  PumpUntil([] { return false; }, 0.3);
  for (int run = 0; run < 2; run++) {
    const wxRect owner = frame->GetScreenRect();
    const wxRect place = ChooserPlace(frame);
    ASSERT_FALSE(place.IsEmpty()) << "the chooser did not show";
    EXPECT_EQ(place.GetPosition(), CentredOnParent(owner, place)) << run;
    // The next run starts from elsewhere and is centred again.
    frame->Move(owner.GetPosition() + wxPoint(60, 40));
    PumpUntil([] { return false; }, 0.3);
  }
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}

}  // namespace

TEST(FolderPickerWindow, CentresOverItsOwnerEachRun) {
  if (!have("xwininfo")) GTEST_SKIP() << "xwininfo is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "FolderPickerWindow.CentresOverItsOwnerEachRun");
    return;
  }
  CentresOverItsOwner();
}
