// The styled bases: their class records, and under a real display the look's colours on the
// windows made from them.
#include <gtest/gtest.h>

#include <new>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/panel.h>

#include "gui/controls/styledwrappers.h"
#include "gui/controls/themecolours.h"
#include "tool_testutil.h"
#include "gui/gui_testutil.h"

// The name comparison and the IsKindOf check need only the static wxClassInfo records, so this
// test creates no window and needs no display. IsKindOf follows the whole chain of bases, so a
// base listed in the table may be an indirect one.
TEST(StyledWrappers, ClassRecordsNameThemAndTheirBases) {
  struct Case {
    wxClassInfo* info;
    const char* name;
    wxClassInfo* base;
  } cases[] = {
      {wxCLASSINFO(CBCGPDialogStyled), "CBCGPDialogStyled", wxCLASSINFO(wxDialog)},
      {wxCLASSINFO(CBCGPPropertySheetStyled), "CBCGPPropertySheetStyled", wxCLASSINFO(wxDialog)},
      {wxCLASSINFO(CBCGPListCtrlStyled), "CBCGPListCtrlStyled", wxCLASSINFO(wxListCtrl)},
      {wxCLASSINFO(CBCGPTreeCtrlStyled), "CBCGPTreeCtrlStyled", wxCLASSINFO(wxTreeCtrl)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wxString(c.info->GetClassName()), c.name);
    EXPECT_TRUE(c.info->IsKindOf(c.base)) << c.name;
    EXPECT_FALSE(c.info->IsDynamic()) << c.name;  // no dynamic creation
  }
}

TEST(StyledWrappers, DoModalOfAnUncreatedDialogGoesToTheHook) {
  // Static storage outlives the test, so the object, whose destructor never runs, stays in valid
  // memory after the test returns.
  alignas(CBCGPDialogStyled) static unsigned char storage[sizeof(CBCGPDialogStyled)];
  CBCGPDialogStyled& dialog = *new (storage) CBCGPDialogStyled;  // no display: never created nor destroyed
  SetModalHook([](CDialog&) { return IDOK; });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Clears the hook so that a dialog in a later test of the same process does not get this
  // lambda's IDOK.
  SetModalHook(nullptr);
}

// Runs under Xvfb in a child process (below): the windows take the look's colours.
TEST(StyledWrappersOnDisplay, WindowsTakeTheLooksColours) {
  if (!IsInnerDisplayRun("TAVELO_TEST_ON_DISPLAY")) GTEST_SKIP() << "runs in the child that StyledWrappers.OnADisplay starts";
  int argc = 1;
  char name[] = "gui_controls_tests";
  char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp);  // a GUI application: wxEntryStart opens the display
  ASSERT_TRUE(wxEntryStart(argc, argv));
  {
    // Three colours of the system set are replaced, before any window is made, with unusual values
    // such as RGB(12, 34, 56), so a match below points to this set and not to a toolkit default.
    ThemeColourSet look = SystemThemeColours();
    look.dialogBackground = RGB(12, 34, 56);
    look.window = RGB(250, 240, 230);
    look.barText = RGB(1, 2, 3);
    SetThemeColourSet(look);

    auto* dialog = new CBCGPDialogStyled(nullptr, wxID_ANY, "Styled");
    EXPECT_EQ(RefFromColour(dialog->GetBackgroundColour()), RGB(12, 34, 56));
    EXPECT_EQ(RefFromColour(dialog->GetForegroundColour()), RGB(1, 2, 3));
    auto* list = new CBCGPListCtrlStyled(dialog, wxID_ANY);
    auto* tree = new CBCGPTreeCtrlStyled(dialog, wxID_ANY);
    EXPECT_EQ(RefFromColour(list->GetBackgroundColour()), RGB(250, 240, 230));
    EXPECT_EQ(RefFromColour(tree->GetBackgroundColour()), RGB(250, 240, 230));
    // Destroying the dialog also takes its children, the list and the tree, so they are not
    // deleted separately.
    dialog->Destroy();

    auto* sheet = new CBCGPPropertySheetStyled(nullptr, wxID_ANY, "Preferences");
    // The pages below take the book control as parent, so a null one has to end the test here.
    ASSERT_NE(sheet->GetBookCtrl(), nullptr);
    auto* page = new wxPanel(sheet->GetBookCtrl());
    EXPECT_TRUE(sheet->AddPage(page, "General"));
    EXPECT_TRUE(sheet->AddPage(new wxPanel(sheet->GetBookCtrl()), "Display"));
    EXPECT_FALSE(sheet->AddPage(nullptr, "None"));
    sheet->LayoutSheet();
    // The page is a plain wxPanel given no colour here, so the dialog background must reach it
    // through the sheet.
    EXPECT_EQ(RefFromColour(page->GetBackgroundColour()), RGB(12, 34, 56));
    EXPECT_TRUE(sheet->SetActivePage(1));
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    // Indices start at 0 and the null page was refused, so two pages exist and 2 is one past the
    // last.
    EXPECT_FALSE(sheet->SetActivePage(2));
    sheet->Destroy();
  }
  wxEntryCleanup();
}

// The variable name must match the one the display test checks, or the child would skip it too.
TEST(StyledWrappers, OnADisplay) { ExpectPassesUnderXvfb("TAVELO_TEST_ON_DISPLAY", "StyledWrappersOnDisplay.*"); }
