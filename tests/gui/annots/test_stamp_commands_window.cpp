// The frame's stamp commands on a display, with the program's main frame and a document open: a
// standard stamp command keeps its stamp and chooses the stamp tool, a user stamp command does the
// same with a stamp of the user stamp folder; with an empty folder it says that the preferences
// are not available and leaves the tool and the stamp; the check marks follow the choice, or the
// stamp selected on the page; Tools > Stamps > User Stamps lists the folder's stamps.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <string>

#include <sys/stat.h>

#include "annots/zpfannot.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/commentfiles_testutil.h"
#include "gui/annots/standardstamps.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/pallexprefs.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/cmdui.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_STAMP_COMMANDS_WINDOW_TEST";

class StampCommandsWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 800)); }
  void TearDown() override {
    if (world) {
      GetAppPrefs()->stampsFolder = keptFolder_;
      LoadUserStamps();
    }
  }
  // The user stamp folder of the preferences for this test.
  void useStampFolder(const std::string& folder) {
    folder_ = folder;
    keptFolder_ = GetAppPrefs()->stampsFolder;
    GetAppPrefs()->stampsFolder = folder_.data();
  }
  int checkOf(unsigned id) {
    CCmdUIState ui(id);
    world->frame->OnUpdateStamp(&ui);
    EXPECT_TRUE(ui.enabled) << id;
    return ui.check;
  }

  std::string folder_;
  char* keptFolder_ = nullptr;
};

TEST_F(StampCommandsWindow, AStampCommandKeepsItsStampAndChoosesTheStampTool) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string stamps = dir.file("stamps");
  ASSERT_EQ(mkdir(stamps.c_str(), 0700), 0);
  useStampFolder(stamps);
  const std::string path = dir.file("page.pdf");
  std::string log;
  ASSERT_TRUE(makeCommentedPage(dir, {{"Stamp 40,380,200,300 --name Confidential"}}, path, &log)) << log;
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  view.SelectMouseMode(MOUSE_MODE_HAND, false);
  view.GoToPage(0, 1);
  ASSERT_TRUE(PumpUntil([&] { return view.GetAnnotMaster()->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
  CMainFrame& frame = *world->frame;
  ViewHost& host = frame;

  frame.OnStamp(IDB_ST_APPROVED + 5);  // Draft
  EXPECT_EQ(host.GetStampIndex(), 5);
  EXPECT_EQ(host.GetUserStampIndex(), -1);
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_ANNOT_LAST);
  EXPECT_EQ(checkOf(IDB_ST_APPROVED + 5), 1);
  EXPECT_EQ(checkOf(IDB_ST_APPROVED), 0);
  EXPECT_EQ(checkOf(IDSTAMPMENU_MIN), 0);

  // With no user stamp in the folder, a user stamp command opens the preferences on the Editing
  // page, where the stamps folder is chosen; cancelled, nothing happens.
  view.SelectMouseMode(MOUSE_MODE_HAND, false);
  world->messages.clear();
  std::vector<int> sheetPages;
  world->dialog = [&](CDialog& dialog) {
    if (auto* sheet = dynamic_cast<CPallexPrefsSheet*>(&dialog)) sheetPages.push_back(sheet->GetActiveIndex());
    return int(IDCANCEL);
  };
  frame.OnStamp(IDSTAMPMENU_MIN);
  EXPECT_EQ(sheetPages, (std::vector<int>{PREFS_PAGE_EDITING}));
  EXPECT_TRUE(world->messages.empty());
  EXPECT_EQ(host.GetStampIndex(), 5);
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_HAND);

  // Two stamps in the folder: the second is chosen (its file is read again for the command).
  writeFile(stamps + "/Checked.pdf", readFile(path));
  writeFile(stamps + "/Paid.pdf", readFile(path));
  world->messages.clear();
  sheetPages.clear();
  frame.OnStamp(IDSTAMPMENU_MIN + 1);
  // The list was empty when the command came: the sheet opened, and the folder read again has them.
  EXPECT_EQ(sheetPages, (std::vector<int>{PREFS_PAGE_EDITING}));
  world->dialog = [](CDialog&) { return int(IDCANCEL); };
  EXPECT_EQ(host.GetStampIndex(), -1);
  EXPECT_EQ(host.GetUserStampIndex(), 1);
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_ANNOT_LAST);
  EXPECT_EQ(checkOf(IDSTAMPMENU_MIN + 1), 1);
  EXPECT_EQ(checkOf(IDSTAMPMENU_MIN), 0);
  EXPECT_EQ(checkOf(IDB_ST_APPROVED + 5), 0);
  // A command beyond the list chooses nothing.
  frame.OnStamp(IDSTAMPMENU_MIN + 7);
  EXPECT_EQ(host.GetUserStampIndex(), 1);

  // The User Stamps menu lists them, in name order.
  wxMenu* menu = frame.GetUserStampMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(frame.FillStampMenu(menu));
  ASSERT_EQ(menu->GetMenuItemCount(), 2u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Checked");
  EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabelText(), "Paid");
  EXPECT_EQ(WxIdToCommand(menu->FindItemByPosition(1)->GetId()), IDSTAMPMENU_MIN + 1);
  GetAppPrefs()->stampsFolder = nullptr;
  LoadUserStamps();
  ASSERT_TRUE(frame.FillStampMenu(menu));
  ASSERT_EQ(menu->GetMenuItemCount(), 1u);
  EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Set source folder...");
  EXPECT_EQ(WxIdToCommand(menu->FindItemByPosition(0)->GetId()), IDSTAMPMENU_MIN);

  // A selected stamp on the page shows its own stamp's mark.
  CAnnotMaster* layer = view.GetAnnotMaster();
  CAnnotMovableRect* stamp = layer->GetFirstObject();
  ASSERT_NE(stamp, nullptr);
  ASSERT_EQ(stamp->m_nKind, ZPANNOT_STAMP);
  layer->Select(stamp);
  EXPECT_EQ(checkOf(IDB_ST_APPROVED + 3), 1);  // Confidential
  EXPECT_EQ(checkOf(IDSTAMPMENU_MIN), 0);
  layer->Deselect();
}

}  // namespace
