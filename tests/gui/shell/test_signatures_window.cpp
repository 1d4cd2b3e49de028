// The hand-written signature images with the program's main frame on a display: the name dialog
// takes a name only when it stays inside the signatures folder and asks before it replaces an
// image; the deletion dialog deletes the images of its rows, named from the frame's list (never
// from a row's text), and the frame's list follows; defining an image from a picture or a PDF
// makes its two files, and closing the name dialog makes none.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "gui/annots/signaturedlg.h"
#include "gui/controls/colouredlists.h"
#include "gui/controls/resource.h"
#include "gui/features/ui/deletesignaturesdlg.h"
#include "gui/features/ui/signaturenamedlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "platform/gui/profile.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_SIGNATURES_WINDOW_TEST";

class SignaturesWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  // The signatures folder is the test's: the data folder is set before the frame exists.
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  std::string folder = dir.file("data") + "/TaveloPDF/signatures";
  void SetUp() override { MakeWorld(kInner, wxSize(900, 700)); }
  void addImage(const std::string& name) {
    run("mkdir -p " + q(folder));
    writeFile(folder + "/" + name + ".pdf", "%PDF-1.4\n");
    writeFile(folder + "/" + name + ".txt", "D:1\n1\n0\n0\n1\n");
  }
  // Dialogs answer as the test driver does: the dialog's own checks, then OK.
  void answerOk() {
    world->dialog = [](CDialog& shown) {
      shown.TransferDataFromWindow();
      return int(IDOK);
    };
  }
};

TEST_F(SignaturesWindow, TheNameDialogRefusesNamesThatLeaveTheFolderAndAsksBeforeReplacing) {
  if (!doctest::OnTheDisplay(kInner)) return;
  CMainFrame& frame = *world->frame;
  {
    CSignatureNameDlg empty(&frame, "");
    EXPECT_TRUE(empty.GetNameEdit()->GetValue().empty());
    EXPECT_FALSE(empty.GetOKButton()->IsEnabled());
    empty.GetNameEdit()->SetValue("x");
    EXPECT_TRUE(empty.GetOKButton()->IsEnabled());
  }
  answerOk();
  for (const char* name : {"../outside", "a/b", "..", "a\\b", "/tmp/x"}) {
    SCOPED_TRACE(name);
    world->messages.clear();
    CSignatureNameDlg dialog(&frame, "signature");
    dialog.GetNameEdit()->SetValue(name);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(world->messages.size(), 1u);
    EXPECT_NE(world->messages[0].find("cannot name a signature"), std::string::npos) << world->messages[0];
    EXPECT_EQ(dialog.m_szName, "signature");
  }

  // A stored name asks (text 606): No keeps the dialog from ending, Yes takes the name.
  addImage("Scan");
  frame.RefreshSignatureList();
  std::vector<std::string> asked;
  int answer = IDNO;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    asked.push_back(text.utf8_string());
    return answer;
  });
  CSignatureNameDlg dialog(&frame, "Scan");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  answer = IDYES;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_szName, "Scan");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "A signature with this name already exists.\nDo you want to replace it?");
  doctest::KeepMessages(world->messages);
}

TEST_F(SignaturesWindow, DeletingTakesTheFramesNamesAndLeavesAnEmptyListWithDeleteOff) {
  if (!doctest::OnTheDisplay(kInner)) return;
  CMainFrame& frame = *world->frame;
  addImage("A");
  addImage("B");
  // A file beside the folder that a row's text could name.
  writeFile(dir.file("data") + "/TaveloPDF/victim.pdf", "keep");
  frame.RefreshSignatureList();
  ASSERT_EQ(frame.GetSignatureImages().size(), 2u);

  CDeleteSignaturesDialog dialog(&frame);
  CDravikListCtrl* list = dialog.GetList();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0), "A");
  EXPECT_FALSE(dialog.GetDeleteButton()->IsEnabled());
  // The row shows another text: what is deleted is still the image of that row.
  list->SetItemText(0, "../victim");
  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dialog.OnDelete();
  EXPECT_FALSE(exists(folder + "/A.pdf"));
  EXPECT_FALSE(exists(folder + "/A.txt"));
  EXPECT_TRUE(exists(dir.file("data") + "/TaveloPDF/victim.pdf"));
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(0), "B");
  // The row that moved up is selected.
  EXPECT_EQ(list->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  EXPECT_TRUE(dialog.GetDeleteButton()->IsEnabled());
  ASSERT_EQ(frame.GetSignatureImages().size(), 1u);

  dialog.OnDelete();
  EXPECT_FALSE(exists(folder + "/B.pdf"));
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_FALSE(dialog.GetDeleteButton()->IsEnabled());
  EXPECT_TRUE(frame.GetSignatureImages().empty());
  EXPECT_TRUE(world->messages.empty());
}

TEST_F(SignaturesWindow, DefiningFromAPictureOrAPdfMakesBothFilesAndClosingTheNameDialogNone) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("gs") || !have("convert")) GTEST_SKIP() << "ghostscript and imagemagick are needed";
  const std::string page = dir.file("page.pdf"), picture = dir.file("Scan.png"), pdf = dir.file("Mark.pdf");
  ASSERT_EQ(ghostscriptPdf(page, "<< /PageSize [595 842] >> setpagedevice showpage").status, 0);
  ASSERT_EQ(ghostscriptPdf(pdf, "<< /PageSize [200 100] >> setpagedevice 0 0 1 setrgbcolor 0 0 200 100 rectfill "
                                "showpage").status, 0);
  ASSERT_EQ(run("convert -size 120x40 xc:blue " + q(picture)).status, 0);
  CMainFrame& frame = *world->frame;
  doctest::OpenedFile file(page, true);
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekView& view = *file.view;

  {
    // The chooser takes the picture; the name dialog is closed.
    doctest::ChooserAnswers chooser({picture});
    world->dialog = [](CDialog&) { return int(IDCANCEL); };
    view.StartCreateSignature();
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_FALSE(exists(folder + "/Scan.pdf"));
    EXPECT_FALSE(exists(folder + "/Scan.txt"));
  }
  {
    doctest::ChooserAnswers chooser({picture});
    answerOk();
    view.StartCreateSignature();
  }
  ASSERT_TRUE(exists(folder + "/Scan.pdf"));
  EXPECT_EQ(run("qpdf --check " + q(folder + "/Scan.pdf")).status, 0);
  const std::string text = readFile(folder + "/Scan.txt");
  EXPECT_EQ(text.rfind("D:", 0), 0u) << text;
  EXPECT_NE(text.find("\n1\n0\n0\n1\n"), std::string::npos) << text;
  EXPECT_EQ(GetProfileString("DigitalSig", "SignatureImage"), "Scan");
  ASSERT_EQ(frame.GetSignatureImages().size(), 1u);
  EXPECT_EQ(frame.GetSignatureImages()[0].name, "Scan");

  {
    // A PDF is copied as it is, under the name it proposes.
    doctest::ChooserAnswers chooser({pdf});
    answerOk();
    view.StartCreateSignature();
  }
  EXPECT_EQ(readFile(folder + "/Mark.pdf"), readFile(pdf));
  EXPECT_EQ(frame.GetSignatureImages().size(), 2u);
  EXPECT_TRUE(world->messages.empty()) << world->messages[0];
  // Edit > Signature lists them, by name, after Define... and Delete...
  wxMenuBar* bar = frame.GetMenuBar();
  ASSERT_NE(bar, nullptr);
  wxMenuItem* first = bar->FindItem(CommandToWxId(IDSIGNATURE_MIN));
  wxMenuItem* second = bar->FindItem(CommandToWxId(IDSIGNATURE_MIN + 1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetItemLabelText(), "Mark");
  EXPECT_EQ(second->GetItemLabelText(), "Scan");
  EXPECT_NE(bar->FindItem(CommandToWxId(ID_CREATESIGNATURE)), nullptr);
  EXPECT_NE(bar->FindItem(CommandToWxId(ID_SIGNATURE_DELETE)), nullptr);
}

TEST_F(SignaturesWindow, WithObjectsSelectedTheSourceDialogMakesTheImageFromThemOrFromAFile) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("gs")) GTEST_SKIP() << "ghostscript is needed";
  const std::string page = dir.file("page.pdf");
  ASSERT_EQ(ghostscriptPdf(page, "<< /PageSize [400 400] >> setpagedevice 0 0 1 setrgbcolor 50 50 100 40 rectfill "
                                 "showpage").status, 0);
  doctest::OpenedFile file(page, true);
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekView& view = *file.view;
  view.OnInitialUpdate();
  view.GoToPage(0, 1);
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }, 30));
  view.SelectMouseMode(MOUSE_MODE_OBJECT, false);
  view.GetSelectObj()->SelectAll();
  ASSERT_GT(view.GetSelectObj()->GetSelectedCount(), 0u);

  std::vector<std::string> titles;
  bool fromFile = false;
  world->dialog = [&](CDialog& shown) {
    titles.push_back(shown.GetTitle().utf8_string());
    if (auto* source = dynamic_cast<SignatureDialog*>(&shown)) {
      // It opens on the selection.
      EXPECT_TRUE(source->FromSelection());
      if (fromFile) source->GetFileOption()->SetValue(true);
      return int(IDOK);
    }
    shown.TransferDataFromWindow();
    return int(IDOK);
  };
  view.StartCreateSignature();
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Create Signature");
  EXPECT_EQ(titles[1], "Signature Name");
  // Named "signature", as the dialog proposes; the page's objects alone, in a file qpdf accepts.
  ASSERT_TRUE(exists(folder + "/signature.pdf"));
  EXPECT_EQ(run("qpdf --check " + q(folder + "/signature.pdf")).status, 0);
  EXPECT_TRUE(exists(folder + "/signature.txt"));
  EXPECT_EQ(world->frame->GetSignatureImages().size(), 1u);
  EXPECT_TRUE(world->messages.empty()) << world->messages[0];

  // "From file" goes to the chooser; cancelling it makes nothing more.
  fromFile = true;
  titles.clear();
  doctest::ChooserAnswers chooser({""});
  view.StartCreateSignature();
  EXPECT_EQ(chooser.asked, 1);
  EXPECT_EQ(titles.size(), 1u);
  EXPECT_EQ(world->frame->GetSignatureImages().size(), 1u);
}

}  // namespace
