// Visual managers: which look a visual style gets, and what the program's managers change.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/aui/tabart.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include "gui/shell/visualmanager.h"
#include "tool_testutil.h"
#include "gui/gui_testutil.h"

// The rows sit on both sides of each range's ends: 25 to 28 give the 2016 manager, 36 to 39 the
// 2022 one. The values just outside (24, 29, 35, 40) and the negative -1 give the base manager, so
// an unknown style still gets a look.
TEST(VisualManagers, StyleChoosesTheManager) {
  struct Case {
    int style;
    const char* manager;
  } cases[] = {{24, "CBCGPVisualManager"},
               {25, "CBCGPVisualManagerMvCustom2016"},
               {27, "CBCGPVisualManagerMvCustom2016"},
               {28, "CBCGPVisualManagerMvCustom2016"},
               {29, "CBCGPVisualManager"},
               {35, "CBCGPVisualManager"},
               {36, "CBCGPVisualManagerMvCustom2022"},
               {39, "CBCGPVisualManagerMvCustom2022"},
               {40, "CBCGPVisualManager"},
               {-1, "CBCGPVisualManager"}};
  for (const Case& c : cases) EXPECT_STREQ(CreateVisualManager(c.style)->GetRuntimeClassName(), c.manager) << c.style;
}

// The ending is " - [" plus the document's name plus "]", and it is dropped only where its first
// occurrence also ends the title. For "TaveloPDF - [a.pdf] - [a.pdf]" the first match runs from 9
// to 19 of 29 characters, so the title stays whole.
TEST(VisualManagers, RibbonCaptionDropsTheActiveDocumentsEndingOnly) {
  CBCGPVisualManagerMvCustom2022 custom;
  CBCGPVisualManager base;
  struct Case {
    const char* title;
    const char* doc;
    const char* caption;
  } cases[] = {
      {"TaveloPDF - [a.pdf]", "a.pdf", "TaveloPDF"},
      {"TaveloPDF - [a.pdf] - [a.pdf]", "a.pdf", "TaveloPDF - [a.pdf] - [a.pdf]"},  // first occurrence not at the end
      {"TaveloPDF - [a.pdf] copy", "a.pdf", "TaveloPDF - [a.pdf] copy"},
      {"TaveloPDF - [a.pdf]", "", "TaveloPDF - [a.pdf]"},  // no document open
      {"TaveloPDF - [b.pdf]", "a.pdf", "TaveloPDF - [b.pdf]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(custom.GetRibbonCaption(c.title, c.doc), c.caption) << c.title;
    // The base manager hands back the title unchanged in the same rows, so the shortening belongs
    // to the custom look alone.
    EXPECT_EQ(base.GetRibbonCaption(c.title, c.doc), c.title) << c.title;
  }
}

TEST(VisualManagers, DocumentTabAndPaneCaptionFonts) {
  CBCGPVisualManagerMvCustom2016 custom;
  CBCGPVisualManager base;
  wxFont big(wxFontInfo(12.0).Bold());  // 16 px
  wxFont small(wxFontInfo(6.75));       // 9 px
  // 16 px comes down to 12 px, and 12 * 72 / 96 is 9 points. The 9 px font below is already
  // smaller and keeps its 6.75 points.
  EXPECT_DOUBLE_EQ(custom.GetDocumentTabFont(big, true).GetFractionalPointSize(), 9.0);  // 12 px
  EXPECT_EQ(custom.GetDocumentTabFont(big, true).GetWeight(), wxFONTWEIGHT_BOLD);
  // The second argument sets the weight outright: the font passed in is bold, yet false gives a
  // normal one.
  EXPECT_EQ(custom.GetDocumentTabFont(big, false).GetWeight(), wxFONTWEIGHT_NORMAL);
  EXPECT_DOUBLE_EQ(custom.GetDocumentTabFont(small, false).GetFractionalPointSize(), 6.75);
  EXPECT_EQ(base.GetDocumentTabFont(big, false), big);
  // Pane captions: bold at 12 px whatever the caption font was.
  for (const wxFont& f : {big, small}) {
    // Unlike the tab font, the caption font is also enlarged: the 9 px one grows to 12 px.
    wxFont caption = custom.GetPaneCaptionFont(f);
    EXPECT_DOUBLE_EQ(caption.GetFractionalPointSize(), 9.0);
    EXPECT_EQ(caption.GetWeight(), wxFONTWEIGHT_BOLD);
  }
  EXPECT_EQ(custom.GetDocumentTabDrop(), 4);
  EXPECT_EQ(base.GetDocumentTabDrop(), 0);
}

TEST(VisualManagers, ActiveManagerGivesTheThemeColours) {
  // The active manager is shared by the whole process, so the test must end with the base look
  // back in place for the tests that follow.
  SetActiveVisualManager(CreateVisualManager(27));
  EXPECT_STREQ(GetActiveVisualManager().GetRuntimeClassName(), "CBCGPVisualManagerMvCustom2016");
  EXPECT_NE(GetThemeColour(COLOR_BACKGROUND), GetThemeColour(COLOR_BTNFACE));  // bars of their own face
  EXPECT_EQ(GetThemeColour(COLOR_BACKGROUND), GetThemeColour(COLOR_WINDOW));
  EXPECT_EQ(GetActiveVisualManager().GetProgressBarBackground(), CLR_INVALID);
  SetActiveVisualManager(CreateVisualManager(36));
  // Under the 2022 look the background matches neither the button face nor the window, whereas
  // under the 2016 look it equals the window colour.
  COLORREF face = GetThemeColour(COLOR_BACKGROUND);
  EXPECT_NE(face, GetThemeColour(COLOR_BTNFACE));
  EXPECT_NE(face, GetThemeColour(COLOR_WINDOW));
  // Null is a valid argument: GetActiveVisualManager still returns a manager afterwards, the base
  // one.
  SetActiveVisualManager(nullptr);  // the base look
  EXPECT_STREQ(GetActiveVisualManager().GetRuntimeClassName(), "CBCGPVisualManager");
  EXPECT_EQ(GetThemeColour(COLOR_BACKGROUND), GetThemeColour(COLOR_BTNFACE));
  EXPECT_EQ(GetActiveVisualManager().GetProgressBarBackground(), GetThemeColour(COLOR_BACKGROUND));
}

// Runs under Xvfb in a child process (below): a frame's panes and document tabs take the look.
TEST(VisualManagersOnDisplay, FramePanesAndDocumentTabsTakeTheLook) {
  // The name must be the one OnADisplay passes below; with another name the child would skip this
  // test as well.
  if (!IsInnerDisplayRun("TAVELO_TEST_ON_DISPLAY")) GTEST_SKIP() << "runs in the child that VisualManagers.OnADisplay starts";
  // wxEntryStart takes argc by reference and argv as writable strings, so these are local
  // variables and not literals.
  int argc = 1;
  char name[] = "gui_shell_tests";
  char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp);  // a GUI application: wxEntryStart opens the display
  ASSERT_TRUE(wxEntryStart(argc, argv));
  {
    // The block ends the life of the pane manager on the stack before wxEntryCleanup takes the
    // toolkit down.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Frame");
    wxAuiManager panes(frame);
    auto* tabs = new wxAuiNotebook(frame, wxID_ANY);
    tabs->AddPage(new wxPanel(tabs), "a.pdf");
    panes.AddPane(tabs, wxAuiPaneInfo().Name("Documents").CenterPane());
    panes.AddPane(new wxPanel(frame), wxAuiPaneInfo().Name("Bookmarks").Caption("Bookmarks").Left());
    // ApplyVisualManager is given no manager, so the look has to be made active before the call.
    SetActiveVisualManager(CreateVisualManager(27));
    ApplyVisualManager(panes, tabs);
    wxFont caption = panes.GetArtProvider()->GetFont(wxAUI_DOCKART_CAPTION_FONT);
    EXPECT_EQ(caption.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_DOUBLE_EQ(caption.GetFractionalPointSize(), 9.0);
    EXPECT_EQ(RefFromColour(panes.GetArtProvider()->GetColour(wxAUI_DOCKART_BACKGROUND_COLOUR)),
              GetThemeColour(COLOR_BACKGROUND));
    EXPECT_NE(dynamic_cast<wxAuiGenericTabArt*>(tabs->GetArtProvider()), nullptr);
    frame->Show();
    frame->Update();
    // The pane manager must let go of the frame before the frame is destroyed, because it hooks
    // itself into the frame's event handling.
    panes.UnInit();
    frame->Destroy();
    SetActiveVisualManager(nullptr);
  }
  // This also deletes the application object handed to SetInstance above, so the test does not
  // delete it.
  wxEntryCleanup();
}

TEST(VisualManagers, OnADisplay) { ExpectPassesUnderXvfb("TAVELO_TEST_ON_DISPLAY", "VisualManagersOnDisplay.*"); }
