// The OCR corrections mode on a real frame: Start asks first and, answered with its start button,
// switches the document into the mode with the text tool chosen; answered otherwise nothing changes;
// Finish switches the mode off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "content/zpdoccontent.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/resource.h"
#include "gui/controls/taskdialog.h"
#include "gui/gui_testutil.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/frame_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/doc_testfiles.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf_testutil.h"
#include "platform/appfolders.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {

constexpr const char* kInner = "TAVELO_OCRMODE_WINDOW_TEST";

void RunInner() {
  int argc = 1;
  char name[] = "gui_shell_tests";
  char* argv[] = {name, nullptr};
  wxApp::SetInstance(new COrvaloUnekApp);
  ASSERT_TRUE(wxEntryStart(argc, argv));
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ScopedDialogHooks hooks;
  std::vector<std::string> shown;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    shown.push_back(text.utf8_string());
    return IDOK;
  });
  int loaded = 0;
  ASSERT_NE(initOrvaloPreferences(&loaded), nullptr);
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame());
  frame->SetStartupShown();
  frame->ActivateFrame(true);
  const std::string file = doctest::textPagesPdf(dir, "two.pdf", 2);
  ASSERT_FALSE(file.empty()) << "reportlab is missing";
  auto* window = new COEMChildFrame;
  ASSERT_TRUE(window->Create(frame, "two"));
  GetViewAppState()->m_bStartupDone = true;
  auto* doc = new COrvaloUnekDoc;
  auto* view = new COrvaloUnekView;
  view->SetDocument(doc);
  ASSERT_TRUE(doc->OnOpenDocument(wxString::FromUTF8(file))) << dvkErrorGetMessage();
  view->ResetToolsForDocument(-1, 0);
  window->SetActiveViewNow(view);
  InstallActiveDocAccess();
  view->SelectMouseMode(MOUSE_MODE_HAND, false);
  ZPDoc* pdf = doc->GetPdfDoc();
  ASSERT_NE(pdf, nullptr);

  // The question's other button (or closing it) leaves everything as it was.
  int asked = 0, answer = 10;
  SetModalHook([&](CDialog& dialog) {
    if (dynamic_cast<CTaskDialog*>(&dialog)) asked++;
    return answer;
  });
  EXPECT_TRUE(frame->OnCmdMsg(ID_OCR_START, CN_COMMAND, nullptr));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(zpDocInOCRCorrectionMode(pdf), 0);
  EXPECT_EQ(view->GetMouseMode(), MOUSE_MODE_HAND);
  answer = 1;
  EXPECT_TRUE(frame->OnCmdMsg(ID_OCR_START, CN_COMMAND, nullptr));
  EXPECT_EQ(asked, 2);
  EXPECT_NE(zpDocInOCRCorrectionMode(pdf), 0);
  EXPECT_EQ(view->GetMouseMode(), MOUSE_MODE_TEXT_EDIT);
  EXPECT_TRUE(frame->OnCmdMsg(ID_OCR_FINISH, CN_COMMAND, nullptr));
  EXPECT_EQ(zpDocInOCRCorrectionMode(pdf), 0);
  EXPECT_TRUE(shown.empty());

  window->SetActiveViewNow(nullptr);
  doc->OnCloseDocument();
  delete view;
  window->Destroy();
  FreeDocumentEngine();
  SetActiveDocPathProvider(nullptr);
  PumpUntil([&] { return frame->GetWindowTitles().empty(); }, 10);
  frame->Destroy();
  PumpUntil([] { return GetMainFrame() == nullptr; }, 10);
  SetMessageBoxHook(nullptr);
  FreeAppPrefs();
  wxEntryCleanup();
}

}  // namespace

TEST(OcrModeWindow, StartAsksAndFinishEndsTheModeOnARealFrame) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "OcrModeWindow.StartAsksAndFinishEndsTheModeOnARealFrame");
}
