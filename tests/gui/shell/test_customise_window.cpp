// The user's shortcut keys and tool bars on a real frame: a key given to a command is the key its
// menu item shows, in place of the built-in one, also when the menus are built again; resetting the
// keys and the bars gives back the built-in ones.
#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/menu.h>

#include <string>

#include "gui/controls/cmdroute.h"
#include "gui/gui_testutil.h"
#include "gui/shell/customise.h"
#include "gui/shell/framebars.h"
#include "gui/shell/framedoc_testutil.h"
#include "gui/shell/mainfrm.h"
#include "platform/gui/profile.h"

namespace {

constexpr const char* kInner = "TAVELO_CUSTOMISE_WINDOW_TEST";
constexpr unsigned kZoomIn = 1679, kOpen = 57601;

wxString shownText(CMainFrame* frame, unsigned id) {
  wxMenuItem* item = frame->GetMenuBar() ? frame->GetMenuBar()->FindItem(CommandToWxId(id)) : nullptr;
  return item ? item->GetItemLabel() : wxString("(no item)");
}

void RunInner() {
  FrameWithDocument w;
  CMainFrame* frame = w.frame;
  ASSERT_NE(frame->GetMenuBar(), nullptr);
  const wxString openBefore = shownText(frame, kOpen);
  wxString why;
  ASSERT_TRUE(AssignShortcut(*frame, kZoomIn, "Ctrl+Shift+J", why)) << why;
  EXPECT_EQ(shownText(frame, kZoomIn).AfterFirst('\t'), "Ctrl+Shift+J");
  // A refused key changes no menu text.
  EXPECT_FALSE(AssignShortcut(*frame, kZoomIn, "Ctrl+O", why));
  EXPECT_EQ(shownText(frame, kZoomIn).AfterFirst('\t'), "Ctrl+Shift+J");
  EXPECT_EQ(shownText(frame, kOpen), openBefore);
  // Menus built again (a look or language change) show the user's key too.
  ASSERT_TRUE(frame->CreateMenuBar(true));
  EXPECT_EQ(shownText(frame, kZoomIn).AfterFirst('\t'), "Ctrl+Shift+J");

  // Resetting the keys gives the menu its own text back and the profile no keys.
  const MenuItemDef* zoomIn = nullptr;
  for (const MenuItemDef& item : GetMenuDefs())
    if (item.id == kZoomIn && !zoomIn) zoomIn = &item;
  ASSERT_NE(zoomIn, nullptr);
  ResetUserKeys(*frame);
  EXPECT_EQ(shownText(frame, kZoomIn), wxString::FromUTF8(zoomIn->text));
  EXPECT_TRUE(GetUserKeys(*frame).empty());
  EXPECT_EQ(ShortcutCommand(*frame, wxACCEL_CTRL | wxACCEL_SHIFT, 'J'), 0u);

  // A button moved, then the bars reset: the built-in order, and none kept for the next start.
  const ToolBarDef& standard = GetToolBarDefs()[0];
  auto* bar = dynamic_cast<wxAuiToolBar*>(frame->FindBarByName(standard.name));
  ASSERT_NE(bar, nullptr);
  const std::vector<unsigned> builtIn = ToolBarOrder(bar);
  unsigned last = 0;
  for (unsigned id : builtIn)
    if (id) last = id;
  ASSERT_TRUE(MoveToolBarButton(*frame, standard.name, last, 1, why)) << why;
  EXPECT_NE(ToolBarOrder(bar), builtIn);
  ResetToolBar(*frame, standard);
  EXPECT_EQ(ToolBarOrder(bar), builtIn);
  EXPECT_TRUE(GetProfileString("Toolbars", wxString::FromUTF8(standard.name)).empty());
}

}  // namespace

TEST(Customise, AMenuItemShowsTheUsersKeyInPlaceOfItsOwn) {
  const std::vector<UserKey> keys = ParseUserKeys("1679=Ctrl+Shift+J;3394=F9");
  struct Case {
    MenuItemDef item;
    const char* shown;
  } cases[] = {
      {{MenuItemDef::Command, 1679, "Zoom &In\tCtrl++"}, "Zoom &In\tCtrl+Shift+J"},
      {{MenuItemDef::Command, 3394, "&Rulers"}, "&Rulers\tF9"},
      {{MenuItemDef::Command, 57601, "&Open...\tCtrl+O"}, "&Open...\tCtrl+O"},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuItemText(c.item, keys), wxString::FromUTF8(c.shown)) << c.item.text;
}

TEST(CustomiseWindow, AUsersKeyIsTheKeyItsMenuItemShowsOnARealFrame) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "CustomiseWindow.AUsersKeyIsTheKeyItsMenuItemShowsOnARealFrame");
}
