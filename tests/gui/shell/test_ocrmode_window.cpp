// The OCR corrections mode on a real frame: Start asks first and, answered with its start button,
// switches the document into the mode with the text tool chosen; answered otherwise nothing changes;
// Finish switches the mode off.
#include <gtest/gtest.h>

#include <string>

#include "content/zpdoccontent.h"
#include "gui/controls/resource.h"
#include "gui/controls/taskdialog.h"
#include "gui/gui_testutil.h"
#include "gui/shell/framedoc_testutil.h"
#include "gui/view/doc_testfiles.h"

namespace {

constexpr const char* kInner = "TAVELO_OCRMODE_WINDOW_TEST";

void RunInner() {
  FrameWithDocument w;
  ScopedDialogHooks hooks;
  const std::string file = doctest::textPagesPdf(w.dir, "two.pdf", 2);
  ASSERT_FALSE(file.empty()) << "reportlab is missing";
  ASSERT_TRUE(w.Open(file, "two"));
  CMainFrame* frame = w.frame;
  COrvaloUnekView* view = w.view;
  view->SelectMouseMode(MOUSE_MODE_HAND, false);
  ZPDoc* pdf = w.doc->GetPdfDoc();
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
  EXPECT_TRUE(w.shown.empty());
}

}  // namespace

TEST(OcrModeWindow, StartAsksAndFinishEndsTheModeOnARealFrame) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "OcrModeWindow.StartAsksAndFinishEndsTheModeOnARealFrame");
}
