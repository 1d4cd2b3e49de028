// The frame's commands on a real frame under Xvfb: update requests answer by the enabling rules
// with no document open, the work mode and window commands do their work, a command of a missing
// subsystem reports "not available in this version", and Exit closes the frame. The test starts
// itself again under xvfb-run, where the inner run makes the frame in-process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/init.h>

#include "gui/controls/orvalounekgui.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/pallexprefs.h"
#include "gui/gui_testutil.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/frame_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "platform/appfolders.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_COMMANDS_WINDOW_TEST";

void Pump() {
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
}

void RunInner() {
  int argc = 1;
  char name[] = "gui_shell_tests";
  char* argv[] = {name, nullptr};
  // The application object without its start-up: the frame is made here.
  wxApp::SetInstance(new COrvaloUnekApp);
  ASSERT_TRUE(wxEntryStart(argc, argv));
  std::vector<wxString> shown;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    shown.push_back(text);
    return IDOK;
  });

  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame());
  frame->SetStartupShown();
  frame->ActivateFrame(true);
  Pump();

  // No document: document commands are disabled, the document-free ones enabled.
  for (unsigned id : {ID_FILE_SAVE, ID_FILE_PRINT, ID_ZOOM_IN, ID_DOCUMENT_DELETEPAGES, ID_EDIT_UNDO, ID_FILE_CLOSEALL})
    EXPECT_FALSE(UpdateCommand(frame, id).enabled) << id;
  for (unsigned id : {ID_APP_EXIT, ID_WORKMODE_VIEWING, ID_VIEW_RULERS, ID_FULLSCREEN_TOGGLE})
    EXPECT_TRUE(UpdateCommand(frame, id).enabled) << id;

  // The view switches come from the preferences.
  int loaded = 0;
  AppPrefs* prefs = initOrvaloPreferences(&loaded);
  ASSERT_NE(prefs, nullptr);
  prefs->rulerVisible = 1;
  prefs->showFields = 0;
  // The switch is on, but no ruler shows: the item is not ticked; choosing it shows the rulers.
  EXPECT_EQ(UpdateCommand(frame, ID_VIEW_RULERS).check, 0);
  shown.clear();
  EXPECT_TRUE(frame->OnCmdMsg(ID_VIEW_RULERS, CN_COMMAND, nullptr));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(UpdateCommand(frame, ID_VIEW_RULERS).check, 1);
  EXPECT_TRUE(frame->OnCmdMsg(ID_VIEW_RULERS, CN_COMMAND, nullptr));
  EXPECT_EQ(UpdateCommand(frame, ID_VIEW_RULERS).check, 0);
  EXPECT_EQ(UpdateCommand(frame, ID_TOGGLE_TEXT_FIELDS).check, 0);
  prefs->rulerVisible = 0;
  prefs->showFields = 1;
  EXPECT_EQ(UpdateCommand(frame, ID_VIEW_RULERS).check, 0);
  EXPECT_EQ(UpdateCommand(frame, ID_TOGGLE_TEXT_FIELDS).check, 1);
  FreeAppPrefs();

  // Work mode: the command stores it, the update handler checks it.
  EXPECT_TRUE(frame->OnCmdMsg(ID_WORKMODE_VIEWING, CN_COMMAND, nullptr));
  EXPECT_EQ(frame->m_nWorkMode, 0);
  EXPECT_EQ(UpdateCommand(frame, ID_WORKMODE_VIEWING).check, 1);
  EXPECT_EQ(UpdateCommand(frame, ID_WORKMODE_EDITING).check, 0);
  EXPECT_TRUE(frame->OnCmdMsg(ID_WORKMODE_EDITING, CN_COMMAND, nullptr));
  EXPECT_EQ(frame->m_nWorkMode, 2);

  // A command whose subsystem is missing says so: the error record names its handler, the user
  // sees the command's name from the menu and no code.
  dvkErrorClear();
  shown.clear();
  EXPECT_TRUE(frame->OnCmdMsg(IDM_WP_VIEW_BOOK, CN_COMMAND, nullptr));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("CMainFrame::OnBookLayout"), std::string::npos);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Book Layout"), wxString::npos) << shown[0];
  EXPECT_EQ(shown[0].find("::"), wxString::npos) << shown[0];
  EXPECT_EQ(shown[0].find("..."), wxString::npos) << shown[0];
  dvkErrorClear();

  // The view commands without a document: disabled, and sent anyway they do nothing and report
  // nothing (the go-to-page dialog is only reached with a document).
  shown.clear();
  for (unsigned id : {ID_ZOOM_IN, ID_ZOOM_OUT, IDC_NAV_ZOOMLIST, ID_PAGE_BOX, ID_GO_PAGE, ID_ZOOM_PAGEACTUAL,
                      ID_ZOOM_FITPAGE, ID_ZOOM_TWOPAGES, ID_VIEW_FITVISIBLE, ID_NAV_GO_PAGE_FIRST, ID_NAV_GO_PAGE_LAST}) {
    EXPECT_FALSE(UpdateCommand(frame, id).enabled) << id;
    EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr)) << id;
  }
  for (unsigned id : {ID_KEY_PAGE_UP, ID_KEY_PAGE_DOWN, ID_KEY_UP_ARROW, ID_KEY_DOWN_ARROW})
    EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr)) << id;
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_TRUE(shown.empty());
  // The navigation bar holds the zoom box with its list and the page-number box, as edit controls.
  ASSERT_NE(frame->GetZoomBox(), nullptr);
  ASSERT_NE(frame->GetPageBox(), nullptr);
  EXPECT_EQ(frame->GetZoomBox()->GetCount(), 9u);
  EXPECT_EQ(frame->GetZoomBox()->GetString(4), "100%");
  frame->SetPageBoxText("3 / 10");
  EXPECT_EQ(frame->GetPageBox()->GetValue(), "3 / 10");
  EXPECT_EQ(frame->GetPageBoxText(), "3 / 10");
  EXPECT_FALSE(frame->PageBoxHasFocus());

  // Window commands over three document windows.
  std::vector<COEMChildFrame*> windows;
  for (const char* title : {"One", "Two", "Three"}) {
    auto* w = new COEMChildFrame;
    ASSERT_TRUE(w->Create(frame, title));
    windows.push_back(w);
  }
  Pump();
  EXPECT_TRUE(UpdateCommand(frame, ID_FILE_CLOSEALL).enabled);

  // The active window's view and document are the active document, for the window and the
  // engine; a document that is not loaded still keeps the save commands off.
  auto* doc = new COrvaloUnekDoc;
  doc->SetPathName("/tmp/reports/Zpráva 7.pdf", false);
  auto* view = new COrvaloUnekView;
  view->SetDocument(doc);
  windows[2]->SetActiveViewNow(view);
  InstallActiveDocAccess();
  EXPECT_EQ(GetActiveDoc(), doc);
  EXPECT_EQ(GetDocView(GetActiveDoc()), view);
  ASSERT_NE(GetActiveDocPath(), nullptr);
  EXPECT_STREQ(GetActiveDocPath(), "/tmp/reports/Zpráva 7.pdf");
  char docName[8];
  EXPECT_STREQ(GetActiveDocName(docName, sizeof docName), "Zpráva");  // bounded, terminated
  doc->SetModifiedFlag();
  EXPECT_FALSE(UpdateCommand(frame, ID_FILE_SAVE).enabled);
  EXPECT_FALSE(UpdateCommand(frame, ID_FILE_SAVEALL).enabled);
  doc->SetModifiedFlag(false);
  doc->SetClosing(true);
  EXPECT_EQ(GetActiveDoc(), nullptr);
  windows[2]->SetActiveViewNow(nullptr);
  delete view;  // takes the document with it
  SetActiveDocPathProvider(nullptr);
  EXPECT_EQ(frame->GetActiveMdiWindow(), windows[2]);
  EXPECT_TRUE(frame->OnCmdMsg(ID_WINDOW_LIST_FIRST, CN_COMMAND, nullptr));
  Pump();
  EXPECT_EQ(frame->GetActiveMdiWindow(), windows[0]);
  EXPECT_TRUE(frame->OnCmdMsg(ID_MDI_NEXTWINDOW, CN_COMMAND, nullptr));
  Pump();
  EXPECT_EQ(frame->GetActiveMdiWindow(), windows[1]);
  EXPECT_TRUE(frame->OnCmdMsg(ID_MDI_PREVWINDOW, CN_COMMAND, nullptr));
  Pump();
  EXPECT_EQ(frame->GetActiveMdiWindow(), windows[0]);
  // The outline preview and the changed-text highlight are switches of the preferences, the outline
  // preview of the engine too; each command turns its switch over and the item shows it.
  {
    ScopedZpd zpd;  // the engine's switches are its thread context's
    AppPrefs* switches = GetAppPrefs();
    switches->showOutlines = 0;
    switches->showChanges = 0;
    zpSetShowOutlines(0);
    EXPECT_TRUE(frame->OnCmdMsg(ID_VIEW_OUTLINES, CN_COMMAND, nullptr));
    EXPECT_EQ(switches->showOutlines, 1);
    EXPECT_EQ(zpGetShowOutlines(), 1);
    EXPECT_EQ(UpdateCommand(frame, ID_VIEW_OUTLINES).check, 1);
    EXPECT_TRUE(frame->OnCmdMsg(ID_VIEW_OUTLINES, CN_COMMAND, nullptr));
    EXPECT_EQ(zpGetShowOutlines(), 0);
    EXPECT_TRUE(frame->OnCmdMsg(ID_TEXT_SHOWCHANGEDTEXT, CN_COMMAND, nullptr));
    EXPECT_EQ(switches->showChanges, 1);
    EXPECT_TRUE(shown.empty());
  }
  EXPECT_TRUE(frame->OnCmdMsg(ID_FILE_CLOSEPDF, CN_COMMAND, nullptr));
  Pump();
  EXPECT_EQ(frame->GetWindowTitles(), (std::vector<wxString>{"Two", "Three"}));
  EXPECT_TRUE(frame->OnCmdMsg(ID_FILE_CLOSEALL, CN_COMMAND, nullptr));
  Pump();
  EXPECT_TRUE(frame->GetWindowTitles().empty());
  EXPECT_EQ(frame->GetActiveMdiWindow(), nullptr);

  // A preferences page command remembers its page for the sheet, then opens the sheet on it.
  dvkErrorClear();
  shown.clear();
  int sheetPage = -1;
  SetModalHook([&](CDialog& dialog) {
    if (auto* sheet = dynamic_cast<CPallexPrefsSheet*>(&dialog)) sheetPage = sheet->GetActiveIndex();
    return IDCANCEL;
  });
  EXPECT_TRUE(frame->OnCmdMsg(ID_PREFSEDIT3, CN_COMMAND, nullptr));
  SetModalHook(nullptr);
  EXPECT_EQ(sheetPage, 2);
  EXPECT_EQ(GetProfileInt("PallexPrefs", "LastPane", -1), 2);
  EXPECT_TRUE(shown.empty());
  dvkErrorClear();

  // Exit goes through the frame to the application's map and closes the main frame.
  ASSERT_NE(GetApp(), nullptr);
  EXPECT_TRUE(frame->OnCmdMsg(ID_APP_EXIT, CN_COMMAND, nullptr));
  Pump();
  EXPECT_EQ(GetMainFrame(), nullptr);
  SetMessageBoxHook(nullptr);
  wxEntryCleanup();
}

}  // namespace

TEST(CommandsWindow, RulesWorkModeWindowCommandsAndExitOnARealFrame) {
  if (IsInnerDisplayRun(kInner)) {
    RunInner();
    return;
  }
  ExpectPassesUnderXvfb(kInner, "CommandsWindow.RulesWorkModeWindowCommandsAndExitOnARealFrame");
}
