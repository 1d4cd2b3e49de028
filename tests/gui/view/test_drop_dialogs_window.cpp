// What the page view asks when PDF files are dropped on it, and what a drop of pictures makes: the
// choices each dialog disables and preselects for the document and the files, the choice the view
// remembers, and the insert a choice performs. The window tests run under Xvfb in a child process.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/dialogs/dropfiledlg.h"
#include "gui/dialogs/multifiledlg.h"
#include "gui/gui_testutil.h"
#include "gui/view/doc_testfiles.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/profile.h"

namespace {

constexpr const char* kInner = "TAVELO_DROP_DIALOGS_WINDOW_TEST";

class DropDialogsWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 700)); }
  std::string pdf(const std::string& name, int pages) {
    std::string path = doctest::textPagesPdf(dir, name, pages);
    if (path.empty()) ADD_FAILURE() << "reportlab could not make " << name;
    return path;
  }
};

TEST_F(DropDialogsWindow, OneDroppedPdfOffersWhatTheDocumentAndTheFileAllow) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string four = pdf("four.pdf", 4), five = pdf("five.pdf", 5), bad = dir.file("bad.pdf");
  writeFile(bad, "no PDF\n");
  // Open without a password, but its pages may not be assembled.
  const std::string locked = dir.file("locked.pdf");
  if (run("qpdf --encrypt '' owner 256 --assemble=n --modify=none -- " + q(four) + " " + q(locked)).status != 0)
    GTEST_SKIP() << "qpdf could not encrypt";
  doctest::OpenedFile loaded(four, true), readOnly(locked, true);
  ASSERT_TRUE(loaded.pdf && readOnly.pdf) << dvkErrorGetMessage();

  struct Case {
    COrvaloUnekView* view;
    std::string dropped;
    int remembered;
    bool insert, place, compare;
    int checked;
    const char* what;
  } cases[] = {
      {loaded.view, four, DROP_FILE_COMPARE, true, true, true, DROP_FILE_COMPARE, "same page count"},
      {loaded.view, five, DROP_FILE_COMPARE, true, true, false, DROP_FILE_OPEN, "another page count"},
      {loaded.view, bad, DROP_FILE_COMPARE, true, true, false, DROP_FILE_OPEN, "a file that does not open"},
      {loaded.view, five, DROP_FILE_INSERT, true, true, false, DROP_FILE_INSERT, "insert remembered"},
      {loaded.view, five, DROP_FILE_PLACE, true, true, false, DROP_FILE_PLACE, "place remembered"},
      {loaded.view, five, DROP_FILE_NEW_WINDOW, true, true, false, DROP_FILE_NEW_WINDOW, "new window remembered"},
      {loaded.view, five, 0, true, true, false, DROP_FILE_OPEN, "nothing remembered"},
      {loaded.view, five, 9, true, true, false, DROP_FILE_OPEN, "an unknown value"},
      {readOnly.view, five, DROP_FILE_INSERT, false, false, false, DROP_FILE_OPEN, "read-only, insert remembered"},
      {readOnly.view, five, DROP_FILE_PLACE, false, false, false, DROP_FILE_OPEN, "read-only, place remembered"},
      {readOnly.view, four, DROP_FILE_COMPARE, false, false, true, DROP_FILE_COMPARE, "read-only, same page count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileDialog dialog(c.view->GetCanvas());
    dialog.SetUp(c.view, c.view, c.dropped, c.remembered);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_TRUE(dialog.GetRadio(DROP_FILE_OPEN)->IsEnabled());
    EXPECT_TRUE(dialog.GetRadio(DROP_FILE_NEW_WINDOW)->IsEnabled());
    EXPECT_EQ(dialog.GetRadio(DROP_FILE_INSERT)->IsEnabled(), c.insert);
    EXPECT_EQ(dialog.GetRadio(DROP_FILE_PLACE)->IsEnabled(), c.place);
    EXPECT_EQ(dialog.GetRadio(DROP_FILE_COMPARE)->IsEnabled(), c.compare);
    EXPECT_EQ(dialog.GetCompareNote()->IsEnabled(), c.compare);
    EXPECT_EQ(dialog.GetChoice(), c.checked);
  }
}

// The drop itself: the dialog comes up over the view, the choice made is done and preselected for
// the next drop on the same view; a cancelled one does nothing and changes nothing. A path longer
// than 260 characters reaches the insert whole.
TEST_F(DropDialogsWindow, TheChoiceMadeIsDoneAndPreselectedNextTime) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string four = pdf("four.pdf", 4);
  std::string folder = dir.path;
  while (folder.size() < 300) folder += "/a folder with a long name, 0123456789";
  ASSERT_EQ(run("mkdir -p " + q(folder)).status, 0);
  const std::string five = folder + "/five pages.pdf";
  ASSERT_EQ(run("cp " + q(pdf("five.pdf", 5)) + " " + q(five)).status, 0);
  doctest::OpenedFile file(four, true);
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekView* view = file.view;
  ASSERT_TRUE(view->SetZoom(1.0, ZOOM_FREE) == 0 && view->GoToPage(0, 1));
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn() && view->GetCurPageNum() == 0; }));

  std::vector<std::string> titles;
  std::vector<int> preselected;
  int choose = DROP_FILE_INSERT;
  bool cancel = false;
  world->dialog = [&](CDialog& shown) {
    titles.push_back(shown.GetTitle().utf8_string());
    auto* choice = dynamic_cast<DropFileDialog*>(&shown);
    // The insert dialog, as it comes: every page, after the current one.
    if (!choice) return shown.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
    preselected.push_back(choice->GetChoice());
    if (cancel) return int(IDCANCEL);
    choice->GetRadio(choose)->SetValue(true);
    return int(IDOK);
  };
  const std::vector<std::string> dropped{five};
  EXPECT_TRUE(view->OnDropFiles(dropped));
  EXPECT_EQ(titles, (std::vector<std::string>{"Drag & Drop Single PDF", "Insert Document"}));
  EXPECT_EQ(file.doc->GetPageCount(), 9);
  EXPECT_EQ(view->m_nDropFileChoice, DROP_FILE_INSERT);

  // The next drop starts from the insert; Cancel leaves the document and the choice as they are.
  cancel = true;
  EXPECT_TRUE(view->OnDropFiles(dropped));
  EXPECT_EQ(preselected, (std::vector<int>{DROP_FILE_OPEN, DROP_FILE_INSERT}));
  EXPECT_EQ(file.doc->GetPageCount(), 9);
  EXPECT_EQ(view->m_nDropFileChoice, DROP_FILE_INSERT);

  // A comparison with the open document is made and offered first next time; the document keeps
  // its pages.
  cancel = false;
  choose = DROP_FILE_COMPARE;
  world->messages.clear();
  EXPECT_TRUE(view->OnDropFiles(dropped));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  EXPECT_EQ(view->m_nDropFileChoice, DROP_FILE_COMPARE);
  EXPECT_EQ(file.doc->GetPageCount(), 9);
}

TEST_F(DropDialogsWindow, SeveralDroppedPdfsOfferAComparisonOnlyForAPairOfTheSameLength) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string four = pdf("four.pdf", 4), other = pdf("four too.pdf", 4), five = pdf("five.pdf", 5);
  const std::string bad = dir.file("bad.pdf");
  writeFile(bad, "no PDF\n");
  doctest::OpenedFile file(four, true);
  ASSERT_NE(file.pdf, nullptr);
  struct Case {
    std::vector<std::string> files;
    int stored;
    bool sideBySide, highlight;
    int checked;
  } cases[] = {
      {{four, other, five}, DROP_MULTI_SIDE_BY_SIDE, false, false, DROP_MULTI_OPEN_ALL},
      {{four, other, five}, DROP_MULTI_HIGHLIGHT, false, false, DROP_MULTI_OPEN_ALL},
      {{four, five}, DROP_MULTI_HIGHLIGHT, false, true, DROP_MULTI_OPEN_ALL},
      {{four, other}, DROP_MULTI_HIGHLIGHT, true, true, DROP_MULTI_HIGHLIGHT},
      {{four, other}, 7, true, true, DROP_MULTI_HIGHLIGHT},
      {{four, other}, DROP_MULTI_SIDE_BY_SIDE, true, true, DROP_MULTI_SIDE_BY_SIDE},
      {{four, bad}, DROP_MULTI_SIDE_BY_SIDE, false, true, DROP_MULTI_OPEN_ALL},
      {{bad, four}, DROP_MULTI_HIGHLIGHT, false, true, DROP_MULTI_OPEN_ALL},
      {{four, five}, DROP_MULTI_JOIN, false, true, DROP_MULTI_JOIN},
      {{four, five, other}, DROP_MULTI_PORTFOLIO, false, false, DROP_MULTI_PORTFOLIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.files.size() << " files, stored " << c.stored << ", second "
                                    << c.files[1].substr(c.files[1].rfind('/') + 1));
    ASSERT_TRUE(WriteProfileInt("DropFileMultiDialog", "initRadio", c.stored));
    std::vector<const char*> paths;
    for (const std::string& f : c.files) paths.push_back(f.c_str());
    DropFileMultiDialog dialog;
    dialog.SetFiles(file.view, file.view, int(paths.size()), paths.data());
    ASSERT_TRUE(dialog.OnInitDialog());
    for (int open : {DROP_MULTI_OPEN_ALL, DROP_MULTI_JOIN, DROP_MULTI_PORTFOLIO})
      EXPECT_TRUE(dialog.GetRadio(open)->IsEnabled());
    EXPECT_EQ(dialog.GetRadio(DROP_MULTI_SIDE_BY_SIDE)->IsEnabled(), c.sideBySide);
    EXPECT_EQ(dialog.GetNote(0)->IsEnabled(), c.sideBySide);
    EXPECT_EQ(dialog.GetRadio(DROP_MULTI_HIGHLIGHT)->IsEnabled(), c.highlight);
    EXPECT_EQ(dialog.GetNote(1)->IsEnabled(), c.highlight);
    EXPECT_EQ(dialog.GetChoice(), c.checked);
  }

  // Through the drop: the multi-file choice comes up; the portfolio choice opens the portfolio
  // dialog with the files (cancelled here, which is no failure) and is offered first next time;
  // Cancel does nothing.
  ASSERT_TRUE(WriteProfileInt("DropFileMultiDialog", "initRadio", DROP_MULTI_OPEN_ALL));
  std::vector<std::string> titles;
  bool cancel = false;
  world->dialog = [&](CDialog& shown) {
    titles.push_back(shown.GetTitle().utf8_string());
    auto* choice = dynamic_cast<DropFileMultiDialog*>(&shown);
    if (cancel || !choice) return int(IDCANCEL);
    choice->GetRadio(DROP_MULTI_PORTFOLIO)->SetValue(true);
    return int(IDOK);
  };
  // The portfolio dialog runs its work with itself open, so it is shown as it is: a hook of the
  // toolkit's closes it.
  struct CloseShown : wxModalDialogHook {
    std::vector<std::string> shown;
    CloseShown() { Register(); }
    ~CloseShown() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
      shown.push_back(dialog->GetTitle().utf8_string());
      return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
  } closer;
  world->messages.clear();
  const std::vector<std::string> three{four, other, five};
  EXPECT_TRUE(file.view->OnDropFiles(three));
  EXPECT_EQ(titles, (std::vector<std::string>{"Drag & Drop"}));
  EXPECT_EQ(closer.shown, (std::vector<std::string>{"Choose Files for New Portfolio"}));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  EXPECT_EQ(GetProfileInt("DropFileMultiDialog", "initRadio", -1), DROP_MULTI_PORTFOLIO);
  cancel = true;
  titles.clear();
  EXPECT_TRUE(file.view->OnDropFiles(three));
  EXPECT_EQ(titles, (std::vector<std::string>{"Drag & Drop"}));
  EXPECT_EQ(closer.shown.size(), 1u);
  EXPECT_TRUE(world->messages.empty());
  EXPECT_EQ(file.doc->GetPageCount(), 4);
}

// Answers the join dialog, which is shown as it is rather than through the dialogs' hook: it is
// seen with the files it lists, Join is pressed with the chooser naming output, and it closes.
class JoinAnswers : public wxModalDialogHook {
 public:
  explicit JoinAnswers(std::string output) : m_output(std::move(output)) { Register(); }
  ~JoinAnswers() override { Unregister(); }
  std::vector<std::vector<std::string>> listed;  // the rows of each join dialog shown

 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
      chooser->SetPath(wxString::FromUTF8(m_output));
      return wxID_OK;
    }
    auto* join = dynamic_cast<CJoinFilesDialog*>(dialog);
    if (!join) return wxID_NONE;
    listed.push_back(join->RowPaths());
    if (auto* button = dynamic_cast<wxButton*>(join->FindWindow(wxID_OK))) {
      wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
      press.SetEventObject(button);
      button->ProcessWindowEvent(press);
    }
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}

 private:
  std::string m_output;
};

// Several files dropped and joined: the join dialog lists them in the order dropped, the joined
// file holds their pages in that order, and the join is the choice offered first next time.
TEST_F(DropDialogsWindow, DroppedFilesAreJoinedInTheOrderDropped) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string three = pdf("three.pdf", 3), one = pdf("one.pdf", 1), two = pdf("two.pdf", 2);
  doctest::OpenedFile file(pdf("shown.pdf", 4), true);
  ASSERT_NE(file.pdf, nullptr);
  ASSERT_TRUE(WriteProfileInt("DropFileMultiDialog", "initRadio", DROP_MULTI_OPEN_ALL));
  world->dialog = [&](CDialog& shown) {
    auto* choice = dynamic_cast<DropFileMultiDialog*>(&shown);
    if (!choice) return int(IDCANCEL);
    choice->GetRadio(DROP_MULTI_JOIN)->SetValue(true);
    return int(IDOK);
  };
  const std::string output = dir.file("joined.pdf");
  JoinAnswers answers(output);
  world->messages.clear();
  const std::vector<std::string> dropped{three, one, two};
  EXPECT_TRUE(file.view->OnDropFiles(dropped));
  ASSERT_EQ(answers.listed.size(), 1u);
  EXPECT_EQ(answers.listed[0], dropped);
  EXPECT_EQ(GetProfileInt("DropFileMultiDialog", "initRadio", -1), DROP_MULTI_JOIN);
  // The offer to open the new document was the one message; it was not taken.
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_NE(world->messages[0].find("Document creation complete"), std::string::npos) << world->messages[0];
  EXPECT_EQ(file.doc->GetPageCount(), 4);
  ASSERT_EQ(run("qpdf --check " + q(output)).status, 0);
  std::string pages;
  for (int page = 1; page <= 6; page++) {
    const std::string text = run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                 q(output) + " -").out;
    pages += text.substr(0, text.find('\n')) + ";";
  }
  EXPECT_EQ(pages, "Page 1;Page 2;Page 3;Page 1;Page 1;Page 2;");
  EXPECT_EQ(run("qpdf --show-npages " + q(output)).out, "6\n");
}

// Pictures dropped on an empty window become a document of one page of 594 x 828 points a picture,
// each picture fitted on its page; a picture that does not read leaves no document behind.
TEST_F(DropDialogsWindow, PicturesDroppedOnAnEmptyWindowBecomeADocument) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string wide = dir.file("wide.png"), tall = dir.file("tall.JPG");
  writeFile(dir.file("pictures.py"),
            "import sys\nfrom PIL import Image\nImage.new('RGB', (300, 100), (200, 30, 30)).save(sys.argv[1])\n"
            "Image.new('RGB', (50, 200), (30, 30, 200)).save(sys.argv[2], 'JPEG')\n");
  if (run("/usr/bin/python3 " + q(dir.file("pictures.py")) + " " + q(wide) + " " + q(tall)).status != 0)
    GTEST_SKIP() << "PIL is missing";
  const std::string broken = dir.file("broken.png");
  writeFile(broken, "not a picture\n");
  auto emptyWindow = [] {
    auto* doc = new COrvaloUnekDoc;
    auto* view = new COrvaloUnekView;
    view->SetDocument(doc);
    EXPECT_TRUE(view->OnCreate(doc, 0));
    return view;
  };
  auto close = [](COrvaloUnekView* view) {
    view->GetDocument()->Modify(false);
    view->GetDocument()->OnCloseDocument();
    delete view;
  };

  COrvaloUnekView* view = emptyWindow();
  const std::vector<std::string> pictures{wide, tall};
  EXPECT_TRUE(view->OnDropFiles(pictures)) << dvkErrorGetMessage();
  ZPDoc* pdf = GetViewPdfDoc(view);
  ASSERT_NE(pdf, nullptr);
  ASSERT_EQ(view->GetDocument()->GetPageCount(), 2);
  EXPECT_EQ(view->GetCurPageNum(), 0);
  for (int32_t i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    ZPPage* page = zpDocGetPage(pdf, i);
    ASSERT_NE(page, nullptr);
    ZPRect crop{};
    zpPageGetCropBox(page, &crop);
    EXPECT_FLOAT_EQ(crop.right - crop.left, 594);
    EXPECT_FLOAT_EQ(crop.top - crop.bottom, 828);
    ZPVisual* image = zpPageGetLastVisual(page);
    ASSERT_TRUE(image && zpVisualIsImage(image));
    // Fitted: the picture touches two opposite sides of the page and stays inside it.
    const ZPRect& b = image->bbox;
    const float w = b.right - b.left, h = b.top - b.bottom;
    EXPECT_TRUE(std::abs(w - 594) < 1 || std::abs(h - 828) < 1) << w << " x " << h;
    EXPECT_LE(w, 595);
    EXPECT_LE(h, 829);
    zpPageRelease(page);
  }
  close(view);

  world->messages.clear();
  view = emptyWindow();
  const std::vector<std::string> unreadable{broken};
  EXPECT_FALSE(view->OnDropFiles(unreadable));
  EXPECT_EQ(GetViewPdfDoc(view), nullptr);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_NE(world->messages[0].find("Unable to insert image"), std::string::npos) << world->messages[0];
  close(view);
}

}  // namespace
