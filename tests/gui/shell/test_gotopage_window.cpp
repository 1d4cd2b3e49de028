// Go to Page on a real frame under Xvfb: a start page the command line left pending is taken at
// once and only once, without the dialog; after that the command asks with the dialog.
#include <gtest/gtest.h>

#include <string>

#include <wx/textctrl.h>

#include "gui/controls/resource.h"
#include "gui/features/ui/gotopagedlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/frame_testutil.h"
#include "gui/shell/framedoc_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/dialog.h"

namespace {

constexpr const char* kInner = "TAVELO_GOTOPAGE_WINDOW_TEST";

void RunInner() {
  FrameWithDocument w;
  const std::string file = w.dir.file("three.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  ASSERT_TRUE(w.Open(file, "three"));
  COrvaloUnekApp* app = GetApp();
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(UpdateCommand(w.frame, ID_GO_PAGE).enabled);

  int dialogs = 0;
  std::string shownPage;
  SetModalHook([&](CDialog& dialog) {
    if (auto* ask = dynamic_cast<COrvGoToPage*>(&dialog)) {
      dialogs++;
      shownPage = ask->GetPageEdit()->GetValue().utf8_string();
    }
    return int(IDCANCEL);
  });

  // Opening leaves its first page pending and posts the command: it goes there without asking.
  PumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(app->m_nStartPage, -1);
  EXPECT_EQ(w.view->GetCurPageNum(), 0);

  app->m_nStartPage = 2;
  EXPECT_TRUE(w.frame->OnCmdMsg(ID_GO_PAGE, CN_COMMAND, nullptr));
  EXPECT_EQ(dialogs, 0) << "a pending page is taken without asking";
  EXPECT_TRUE(PumpUntil([&] { return w.view->GetCurPageNum() == 1; }, 5)) << w.view->GetCurPageNum();
  EXPECT_EQ(app->m_nStartPage, -1);

  // Taken once: the next command asks, showing the page now current; Cancel stays there.
  EXPECT_TRUE(w.frame->OnCmdMsg(ID_GO_PAGE, CN_COMMAND, nullptr));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(shownPage, "2");
  EXPECT_EQ(w.view->GetCurPageNum(), 1);
  SetModalHook(nullptr);
  EXPECT_TRUE(w.shown.empty()) << w.shown.front();
}

TEST(GoToPageWindow, APendingStartPageIsTakenOnceWithoutTheDialog) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "GoToPageWindow.APendingStartPageIsTakenOnceWithoutTheDialog");
}

}  // namespace
