// The frame's and the application's command maps: which handler a command id reaches (first
// match wins), the shape of every row, and where the commands the frame only updates are run.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/controls/resource.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {

std::string FrameHandler(unsigned id, unsigned code) {
  const auto* e = FindCmdEntry(CMainFrame::GetMessageMap(), id, code);
  return e ? e->handler : "";
}
std::string AppHandler(unsigned id, unsigned code) {
  const auto* e = FindCmdEntry(COrvaloUnekApp::GetMessageMap(), id, code);
  return e ? e->handler : "";
}

template <class T>
int CountRows(std::span<const CmdMapEntry<T>> map, unsigned id, unsigned code) {
  int n = 0;
  for (const auto& e : map)
    if (e.code == code && id >= e.firstId && id <= e.lastId) ++n;
  return n;
}

}  // namespace

TEST(CommandMap, IdsReachTheHandlerTheFirstMatchingRowNames) {
  struct Case {
    unsigned id, code;
    const char* handler;  // "" when the frame's map has no row
  } cases[] = {
      {ID_ZOOM_IN, CN_COMMAND, "CMainFrame::OnZoomIn"},
      {ID_ZOOM_IN, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdateZoomInOut"},
      {ID_ROTATE_PAGES_LEFT, CN_COMMAND, "CMainFrame::OnRotatePagesLeft"},
      {ID_ROTATE_PAGES_RIGHT, CN_COMMAND, "CMainFrame::OnRotatePages"},
      {ID_DOCUMENT_ROTATEPAGES, CN_COMMAND, "CMainFrame::OnRotatePages"},
      // A bracketed update range serves every id of it.
      {IDC_ONEPOINT5, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdateLineSpacing"},
      {ID_TEXT_UNFIXLINEWIDTH, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdateFixLineWidth"},
      // Twice-bound ids: only the earlier row is reached.
      {IDC_BOLD, CN_COMMAND, "CMainFrame::OnBold"},
      {ID_IMAGE_ATTRIBUTES_CMD, CN_COMMAND, "CMainFrame::OnImageAttributesCmd"},
      {ID_IMAGE_ATTRIBUTES_CMD, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdateImageAttributes"},
      {ID_GO_PAGE, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdateGoToPage"},
      // The sticky-note tool has its own command inside the range of the note tools.
      {ID_NOTETOOL, CN_COMMAND, "CMainFrame::OnMouseNote"},
      {ID_NOTETOOL, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdateMouseTool"},
      {ID_ANNOTSQUARE + 1, CN_COMMAND, "CMainFrame::OnAnnotOrFieldTool"},
      {ID_ANNOTSQUARE_LAST, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdateAnnotTools"},
      // Control notifications of the boxes in the bars.
      {IDC_NAV_ZOOMLIST, CBN_SELENDOK, "CMainFrame::OnZoomCombo"},
      {IDC_FONTSIZE, CBN_SELENDOK, "CMainFrame::OnFontSize"},
      {ID_PAGE_BOX, CN_COMMAND, "CMainFrame::OnPageBox"},
      {ID_PAGE_BOX, EN_SETFOCUS, "CMainFrame::OnPageBoxSetFocus"},
      {ID_PAGE_BOX, EN_KILLFOCUS, "CMainFrame::OnPageBoxKillFocus"},
      // Range rows at both ends and just outside.
      {ID_WORKMODE_COMMENTING, CN_COMMAND, "CMainFrame::OnWorkMode"},
      {ID_WINDOW_LIST_LAST, CN_COMMAND, "CMainFrame::OnWindowList"},
      {ID_WINDOW_LIST_LAST + 1, CN_COMMAND, ""},
      {IDSIGNATURE_MIN_LAST, CN_COMMAND, "CMainFrame::OnInsertSignature"},
      {ID_OEM_COMMAND_LAST, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdateOemCommandRange"},
      {ID_RIBBONAUTODISABLE + 500, CN_COMMAND, ""},
      {ID_RIBBONAUTODISABLE + 500, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdatePanelRange"},
      {30000, CN_COMMAND, ""},
      // Handled by doing nothing; customising; the base frame's help commands.
      {ID_TOGGLE_PICTURES, CN_COMMAND, "CMainFrame::OnDoNothing"},
      {ID_VIEW_CUSTOMISE, CN_COMMAND, "CMainFrame::OnViewCustomise"},
      {ID_DEFAULT_HELP, CN_COMMAND, "CFrameWnd::OnHelpFinder"},
      {ID_APP_EXIT, CN_COMMAND, ""},
      {ID_APP_EXIT, CN_UPDATE_COMMAND_UI, "CMainFrame::OnUpdateAlwaysEnabled"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameHandler(c.id, c.code), c.handler) << "id " << c.id << " code " << c.code;
}

TEST(CommandMap, RowsNeverReachedAreKeptAfterTheRowsThatWin) {
  auto map = CMainFrame::GetMessageMap();
  for (unsigned id : {IDC_UNDERLINE, IDC_BOLD, IDC_ITALIC, ID_IMAGE_ATTRIBUTES_CMD})
    EXPECT_EQ(CountRows(map, id, CN_COMMAND), 2) << id;
  EXPECT_EQ(CountRows(map, ID_IMAGE_ATTRIBUTES_CMD, CN_UPDATE_COMMAND_UI), 2);
  EXPECT_EQ(CountRows(map, ID_GO_PAGE, CN_UPDATE_COMMAND_UI), 2);
  EXPECT_EQ(CountRows(map, ID_NOTETOOL, CN_COMMAND), 2);
}

TEST(CommandMap, EveryRowHasTheHandlerShapeOfItsCode) {
  // Handler texts name the class whose member runs: the map's own, or its base's for base rows.
  auto check = [](const auto& map, const std::string& own, const std::string& base) {
    for (const auto& e : map) {
      SCOPED_TRACE(e.handler);
      std::string name = e.handler;
      EXPECT_LE(e.firstId, e.lastId);
      EXPECT_TRUE(name.rfind(own, 0) == 0 || name.rfind(base, 0) == 0);
      int shapes = (e.onCommand != nullptr) + (e.onCommandId != nullptr) + (e.onUpdate != nullptr);
      EXPECT_EQ(shapes, 1);
      EXPECT_EQ(e.onUpdate != nullptr, e.code == CN_UPDATE_COMMAND_UI);
      // A row serving several ids hands its handler the id that fired.
      EXPECT_TRUE(e.firstId == e.lastId || e.code != CN_COMMAND || e.onCommandId != nullptr);
    }
  };
  check(CMainFrame::GetMessageMap(), "CMainFrame::", "CFrameWnd::");
  check(COrvaloUnekApp::GetMessageMap(), "COrvaloUnekApp::", "CWinApp::");
  EXPECT_GT(CMainFrame::GetMessageMap().size(), 550u);
}

// Ids the frame only updates are run by the application's map (or the view's, later).
TEST(CommandMap, CommandsTheFrameOnlyUpdatesRunInTheApplicationMap) {
  struct Case {
    unsigned id;
    const char* appHandler;
  } cases[] = {
      {ID_FILE_NEW, "COrvaloUnekApp::OnFileNew"},
      {ID_EDIT_SELECTALL, "COrvaloUnekApp::OnEditSelectAll"},
      {ID_EDIT_SELECTNONE, "COrvaloUnekApp::OnEditSelectNone"},
      {ID_DELETE_SELECTION, "COrvaloUnekApp::OnDeleteSelection"},
      {ID_EDIT_INSERTIMAGE, "COrvaloUnekApp::OnInsertObject"},
      {ID_INSERT_IMAGE, "COrvaloUnekApp::OnInsertObject"},
      {ID_DOCUMENT_INSERTPAGES, "COrvaloUnekApp::OnInsertPages"},
      {ID_FILE_SAVEASPDFA, "COrvaloUnekApp::OnFileSaveAsPdfa"},
      {ID_FILE_PAGES, "COrvaloUnekApp::OnExportAs"},
      {ID_FORMS_SHOWFIELDS, "COrvaloUnekApp::OnShowWidgets"},
      {ID_APP_EXIT, "CWinApp::OnAppExit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(FrameHandler(c.id, CN_COMMAND), "");
    EXPECT_NE(FrameHandler(c.id, CN_UPDATE_COMMAND_UI), "");
    EXPECT_EQ(AppHandler(c.id, CN_COMMAND), c.appHandler);
  }
  // The application's own update rows, and a preference id inside its range.
  EXPECT_EQ(AppHandler(ID_FILE_ATTACHTOEMAIL, CN_UPDATE_COMMAND_UI), "COrvaloUnekApp::OnUpdateAttachToEmail");
  EXPECT_EQ(AppHandler(ID_PREFSEDIT3, CN_COMMAND), "COrvaloUnekApp::OnPreferences");
  EXPECT_EQ(AppHandler(ID_FILE_NEW_2, CN_COMMAND), "COrvaloUnekApp::OnFileNew");
}

// The export commands are the application's: without a loaded document they do nothing at all.
TEST(CommandMap, ExportCommandsWithoutADocumentDoNothing) {
  std::vector<wxString> shown;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    shown.push_back(text);
    return IDOK;
  });
  // A wx application object makes itself the process's application; it is unset again below.
  COrvaloUnekApp app;
  for (unsigned id : {ID_FILE_PAGES, ID_FILE_ARTICLES}) {
    SCOPED_TRACE(id);
    dvkErrorClear();
    shown.clear();
    EXPECT_TRUE(app.OnCmdMsg(id, CN_COMMAND, nullptr));
    EXPECT_EQ(dvkErrorGetCode(), 0);
    EXPECT_TRUE(shown.empty());
  }
  // An id nobody binds is not taken.
  EXPECT_FALSE(app.OnCmdMsg(ID_ZOOM_IN, CN_COMMAND, nullptr));
  SetMessageBoxHook(nullptr);
  dvkErrorClear();
  if (wxApp::GetInstance() == &app) wxApp::SetInstance(nullptr);
}
