// The resource-page commands on a real frame under Xvfb: the page view adds a file's pages as
// resource pages, Extract writes them to the file the chooser names, Remove asks first and takes
// them out; the commands enable only while the document has resource pages. qpdf and pdftotext
// judge the files written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/modalhook.h>

#include "document/zpdoc.h"
#include "document/zpresourcepages.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/frame_testutil.h"
#include "gui/shell/framedoc_testutil.h"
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
#include "runtime/ichar.h"

namespace {

constexpr const char* kInner = "TAVELO_RESPAGES_WINDOW_TEST";

// Answers every file chooser with one path, without showing it.
class ChooserAnswer : public wxModalDialogHook {
 public:
  std::string path;
  int asked = 0;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    if (!chooser) return wxID_NONE;
    asked++;
    chooser->SetPath(wxString::FromUTF8(path));
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

void RunInner() {
  FrameWithDocument w;
  std::vector<std::string>& shown = w.shown;
  unsigned& answer = w.answer;
  TempDir& dir = w.dir;
  CMainFrame* frame = w.frame;
  const std::string file = doctest::textPagesPdf(dir, "two.pdf", 2);
  const std::string fonts = doctest::textPagesPdf(dir, "fonts.pdf", 3);
  ASSERT_FALSE(file.empty() || fonts.empty()) << "reportlab is missing";
  ASSERT_TRUE(w.Open(file, "two"));
  COrvaloUnekDoc* doc = w.doc;
  COrvaloUnekView* view = w.view;
  ASSERT_TRUE(view->GoToPage(1, 1));

  EXPECT_TRUE(UpdateCommand(frame, ID_ADD_RESOURCE_PAGE).enabled);
  EXPECT_FALSE(UpdateCommand(frame, ID_EXTRACT_RESOURCE_PAGE).enabled);
  EXPECT_FALSE(UpdateCommand(frame, ID_REMOVE_RESOURCE_PAGE).enabled);

  // A file that is no PDF is refused with the command's message; the document is not touched.
  writeFile(dir.file("not.pdf"), "no pdf");
  ichar* bad = istrFromC(dir.file("not.pdf").c_str());
  view->AddResourcePagesFromFile(bad);
  free(bad);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Unable to add resource page"), std::string::npos) << shown[0];
  EXPECT_FALSE(doc->IsModified());

  ichar* path = istrFromC(fonts.c_str());
  view->AddResourcePagesFromFile(path);
  free(path);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetPageCount(), 2);
  EXPECT_TRUE(UpdateCommand(frame, ID_EXTRACT_RESOURCE_PAGE).enabled);
  EXPECT_TRUE(UpdateCommand(frame, ID_REMOVE_RESOURCE_PAGE).enabled);

  ChooserAnswer chooser;
  chooser.path = dir.file("extracted.pdf");
  chooser.Register();
  EXPECT_TRUE(frame->OnCmdMsg(ID_EXTRACT_RESOURCE_PAGE, CN_COMMAND, nullptr));
  chooser.Unregister();
  EXPECT_EQ(chooser.asked, 1);
  EXPECT_EQ(run("qpdf --check " + q(chooser.path)).status, 0);
  EXPECT_EQ(run("pdftotext " + q(chooser.path) + " -").out, "Page 1\n\n\fPage 2\n\n\fPage 3\n\n\f");

  // Remove asks first: No keeps the pages, Yes takes them out.
  shown.clear();
  answer = IDNO;
  EXPECT_TRUE(frame->OnCmdMsg(ID_REMOVE_RESOURCE_PAGE, CN_COMMAND, nullptr));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("cannot be undone"), std::string::npos) << shown[0];
  EXPECT_EQ(zpDocHasResourcePages(doc->GetPdfDoc()), 1);
  answer = IDYES;
  EXPECT_TRUE(frame->OnCmdMsg(ID_REMOVE_RESOURCE_PAGE, CN_COMMAND, nullptr));
  EXPECT_EQ(zpDocHasResourcePages(doc->GetPdfDoc()), 0);
  EXPECT_FALSE(UpdateCommand(frame, ID_REMOVE_RESOURCE_PAGE).enabled);
  EXPECT_FALSE(UpdateCommand(frame, ID_EXTRACT_RESOURCE_PAGE).enabled);
  answer = IDOK;

  // The document closes without offering to save.
  doc->SetModifiedFlag(false);
}

}  // namespace

TEST(ResPagesWindow, AddExtractAndRemoveOnARealFrame) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "ResPagesWindow.AddExtractAndRemoveOnARealFrame");
}
