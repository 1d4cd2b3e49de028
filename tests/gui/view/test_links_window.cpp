// Following destinations and the navigation history in a real window: a pdflatex hyperref file's
// GoTo link, Back and Forwards through the frame's commands, the history's limit, and links that
// would start a program or open an address. The window tests run under Xvfb in a child process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "annots/viewdest.h"
#include "annots/zpannot.h"
#include "document/zppage.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/controls/resource.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "platform/gui/cmdui.h"
#include "platform/gui/msgbox.h"
#include "runtime/history.h"
#include "gui/features/ui/gotopagedlg.h"
#include "tools/tool_files_fixture.h"
#include <wx/textctrl.h>

namespace {

constexpr const char* kInner = "TAVELO_LINKS_WINDOW_TEST";

TEST(LinkTargets, WhatOpensAtOnceWhatAsksAndWhatIsAPdf) {
  struct Case {
    const char* target;
    int kind;
  } cases[] = {
      {"https://example.org/a?b=c", 1}, {"HTTP://example.org", 1}, {"mailto:someone@example.org", 1},
      {"other.pdf", 0},                 {"dir/OTHER.PDF", 0},       {"/abs/other.Pdf", 0},
      {"other.pdf.txt", 2},             {"script.sh", 2},           {"file:///tmp/other.pdf", 2},
      {"javascript:alert(1)", 2},       {"smb://host/share", 2},    {"", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyLinkTarget(c.target), c.kind) << c.target;
}

TEST(LinkTargets, HistoryFitKindOfEachZoomMode) {
  const int expected[] = {ZPVIEW_XYZ, ZPVIEW_FIT, ZPVIEW_XYZ, ZPVIEW_FITR, ZPVIEW_XYZ, ZPVIEW_XYZ, 0};
  for (int mode = 0; mode < 7; mode++) EXPECT_EQ(HistoryFitKind(mode), expected[mode]) << mode;
}

ToolFiles& linkFiles() { return toolFiles("gui/view/link_producers.py"); }

// The frame's main window with the link file open in a document window of it.
class LinksWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) return;
    const ToolRun& made = linkFiles().make();
    if (made.status == 77) GTEST_SKIP() << "pdflatex is not installed";
    ASSERT_EQ(made.status, 0) << made.out;
    MakeWorld(kInner, wxSize(900, 700));
  }
  // The index-th Link annotation of the first page.
  static ZPDict* firstPageLink(ZPDoc* pdf, int index) {
    ZPPage* page = zpDocGetPage(pdf, 0);
    if (!page) return nullptr;
    ZPObj* annots = zpDictProbe(zpPageGetDict(page), "Annots");
    ZPArray* array = annots ? zpObjGetArray(annots) : nullptr;
    ZPDict* found = nullptr;
    for (int32_t i = 0, n = array ? zpArrayGetCount(array) : 0; i < n && !found; i++) {
      ZPDict* annot = zpObjGetDict(zpArrayGet(array, i));
      if (annot && index-- == 0) found = annot;
    }
    zpPageRelease(page);
    return found;
  }
  static ZPViewDest pageDest(int page) {
    ZPViewDest dest{};
    dest.destKind = 2;
    dest.fitKind = ZPVIEW_XYZ;
    dest.page = page;
    dest.rect = ZPRect{-1, -1, -1, -1};
    return dest;
  }
  bool enabled(unsigned id) {
    CCmdUIState state(id);
    state.enabled = false;
    world->frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state);
    return state.enabled;
  }
  void command(unsigned id) { world->frame->OnCmdMsg(id, CN_COMMAND, nullptr); }
};

TEST_F(LinksWindow, GoToLinkBackForwardsAndTheHistoryRulesUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile file(linkFiles().file("links.pdf"), true);
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekDoc* doc = file.doc;
  COrvaloUnekView* view = file.view;
  ASSERT_EQ(GetFrameView(world->frame), view);
  auto shows = [&](const std::string& text) { return PumpUntil([&] { return view->GetPageNumberText() == text; }, 5); };
  ASSERT_TRUE(shows("1 / 5")) << view->GetPageNumberText();
  // A load starts the history with the first position: nothing to go back or forwards to.
  EXPECT_EQ(doc->GetHistoryCount(), 1);
  EXPECT_FALSE(enabled(ID_NAV_HIST_BACK));
  EXPECT_FALSE(enabled(ID_NAV_HIST_FORWD));

  // The file's own GoTo link, resolved as a click resolves it.
  ZPDict* link = firstPageLink(file.pdf, 0);
  ASSERT_NE(link, nullptr);
  ZPViewDest dest{};
  ASSERT_EQ(zpAnnotGetViewDest(file.pdf, link, &dest), 0);
  ASSERT_EQ(dest.destKind, 2);
  EXPECT_EQ(doc->GoToDestination(&dest, nullptr, true), 0);
  EXPECT_TRUE(shows("3 / 5")) << view->GetPageNumberText();
  EXPECT_TRUE(enabled(ID_NAV_HIST_BACK));
  command(ID_NAV_HIST_BACK);
  EXPECT_TRUE(shows("1 / 5")) << view->GetPageNumberText();
  EXPECT_FALSE(enabled(ID_NAV_HIST_BACK));
  EXPECT_TRUE(enabled(ID_NAV_HIST_FORWD));
  command(ID_NAV_HIST_FORWD);
  EXPECT_TRUE(shows("3 / 5")) << view->GetPageNumberText();

  // Each step: a recorded jump to a page, Back or Forwards; then the page shown, how many
  // positions are kept, the current one's place, and what the commands allow.
  enum Op { Jump, Back, Forwards };
  struct Step {
    Op op;
    int page;  // the page jumped to (0-based)
    const char* shown;
    int count, index;
    bool back, forwards;
  } steps[] = {
      {Jump, 4, "5 / 5", 3, 2, true, false},
      {Back, 0, "3 / 5", 3, 1, true, true},
      {Back, 0, "1 / 5", 3, 0, false, true},
      {Forwards, 0, "3 / 5", 3, 1, true, true},
      {Back, 0, "1 / 5", 3, 0, false, true},
      // A jump after going back cuts the positions after it: Forwards is off.
      {Jump, 1, "2 / 5", 2, 1, true, false},
      {Forwards, 0, "2 / 5", 2, 1, true, false},
  };
  for (size_t i = 0; i < std::size(steps); i++) {
    const Step& s = steps[i];
    if (s.op == Jump) {
      const ZPViewDest to = pageDest(s.page);
      doc->GoToDestination(&to, nullptr, true);
    } else {
      command(s.op == Back ? ID_NAV_HIST_BACK : ID_NAV_HIST_FORWD);
    }
    EXPECT_TRUE(shows(s.shown)) << "step " << i << ": " << view->GetPageNumberText();
    EXPECT_EQ(doc->GetHistoryCount(), s.count) << "step " << i;
    EXPECT_EQ(doc->GetHistoryIndex(), s.index) << "step " << i;
    EXPECT_EQ(enabled(ID_NAV_HIST_BACK), s.back) << "step " << i;
    EXPECT_EQ(enabled(ID_NAV_HIST_FORWD), s.forwards) << "step " << i;
  }

  // 101 jumps keep the history at its limit: the engine's history counts 100 and keeps the oldest
  // node once the start node has gone, so Back walks 100 steps; from the oldest kept position it
  // is off.
  for (int i = 0; i < 101; i++) {
    const ZPViewDest to = pageDest(i % 5);
    doc->GoToDestination(&to, nullptr, true);
  }
  EXPECT_EQ(doc->GetHistoryCount(), DVK_HISTORY_LIMIT);
  int backs = 0;
  while (enabled(ID_NAV_HIST_BACK) && backs < 200) {
    command(ID_NAV_HIST_BACK);
    backs++;
  }
  EXPECT_EQ(backs, DVK_HISTORY_LIMIT);
  EXPECT_EQ(doc->GetHistoryIndex(), 0);
  EXPECT_EQ(doc->GetHistoryCount(), DVK_HISTORY_LIMIT);
  // The oldest kept position is the first of the 101 jumps: page 1; the two before it are gone.
  EXPECT_TRUE(shows("1 / 5")) << view->GetPageNumberText();
  EXPECT_TRUE(enabled(ID_NAV_HIST_FORWD));
}

TEST_F(LinksWindow, ALinkToAScriptAsksAndNoRunsNothingUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile file(linkFiles().file("links.pdf"), true);
  ASSERT_NE(file.pdf, nullptr);
  // A desktop that runs what it is handed: were the link followed, the marker would be made.
  const std::string bin = dir.file("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  writeFile(bin + "/xdg-open", "#!/bin/sh\nexec \"$1\"\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  ScopedEnv path("PATH", (bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "")).c_str());
  std::vector<std::string> asked;
  SetMessageBoxHook([&](const wxString& text, unsigned type) {
    asked.push_back(text.utf8_string());
    EXPECT_EQ(type & MB_DEFMASK, unsigned(MB_DEFBUTTON2)) << "No is the default";
    return int(IDNO);
  });
  ZPDict* link = firstPageLink(file.pdf, 1);
  ASSERT_NE(link, nullptr);
  char* target = zpAnnotGetLinkTarget(link);
  ASSERT_NE(target, nullptr);
  DocLinkTarget launch{link, target};
  free(target);
  EXPECT_EQ(launch.target, "marker.sh");
  ZPViewDest dest{};
  dest.destKind = 3;
  EXPECT_EQ(file.doc->GoToDestination(&dest, &launch, true), 0);
  ASSERT_EQ(asked.size(), 1u);
  // The question names the script beside the document, not one in the working folder.
  EXPECT_NE(asked[0].find(linkFiles().path("marker.sh")), std::string::npos) << asked[0];
  PumpUntil([] { return false; }, 0.5);
  struct stat st;
  EXPECT_NE(stat(linkFiles().path("marker.txt").c_str(), &st), 0) << "the script ran";
  // A page of the document stays where it was.
  EXPECT_EQ(file.view->GetPageNumberText(), "1 / 5");
  SetMessageBoxHook(nullptr);
}

// A web address goes to xdg-open as one argument, whatever it holds; no shell sees it. A stand-in
// xdg-open on the PATH writes down what it was given.
TEST_F(LinksWindow, AWebAddressIsOneArgumentOfXdgOpenUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile file(linkFiles().file("links.pdf"), true);
  ASSERT_NE(file.pdf, nullptr);
  const std::string bin = dir.file("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + dir.file("args.txt") + "\"\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  ScopedEnv path("PATH", (bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "")).c_str());
  std::vector<std::string> asked;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    asked.push_back(text.utf8_string());
    return int(IDNO);
  });
  const std::string address = "https://example.org/a b;touch '" + dir.file("pwned") + "'";
  DocLinkTarget web{nullptr, address};
  ZPViewDest dest{};
  dest.destKind = 4;
  EXPECT_EQ(file.doc->GoToDestination(&dest, &web, false), 0);
  EXPECT_TRUE(asked.empty()) << asked[0];
  EXPECT_EQ(readFile(dir.file("args.txt")), "1\n" + address + "\n");
  struct stat st;
  EXPECT_NE(stat(dir.file("pwned").c_str(), &st), 0);
  // Another scheme asks first; No opens nothing.
  std::remove(dir.file("args.txt").c_str());
  DocLinkTarget other{nullptr, "file:///etc/passwd"};
  EXPECT_EQ(file.doc->GoToDestination(&dest, &other, false), 0);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_NE(stat(dir.file("args.txt").c_str(), &st), 0);
  SetMessageBoxHook(nullptr);
}

// Go to page: the dialog shows the current page and the count; OK goes to the typed page,
// Cancel stays.
TEST_F(LinksWindow, GoToPageGoesToTheTypedPageUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile file(linkFiles().file("links.pdf"), true);
  ASSERT_NE(file.pdf, nullptr);
  ASSERT_TRUE(enabled(ID_GO_PAGE));
  std::string shownPage, shownCount;
  std::string typed = "4";
  world->dialog = [&](CDialog& shown) {
    auto* dialog = dynamic_cast<COrvGoToPage*>(&shown);
    if (!dialog) return int(IDCANCEL);
    shownPage = dialog->GetPageEdit()->GetValue().utf8_string();
    shownCount = dialog->m_strPageCount.utf8_string();
    if (typed.empty()) return int(IDCANCEL);
    dialog->GetPageEdit()->ChangeValue(typed);
    return dialog->TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
  };
  command(ID_GO_PAGE);
  EXPECT_EQ(shownPage, "1");
  EXPECT_EQ(shownCount, "5");
  EXPECT_TRUE(PumpUntil([&] { return file.view->GetPageNumberText() == "4 / 5"; }, 5)) << file.view->GetPageNumberText();
  typed.clear();
  command(ID_GO_PAGE);
  EXPECT_EQ(shownPage, "4");
  EXPECT_EQ(file.view->GetPageNumberText(), "4 / 5");
}

// A help topic is an outline item found by its title; other target types and unknown titles say so.
TEST_F(LinksWindow, AHelpTopicGoesToTheOutlineItemOfItsTitleUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("outline.pdf");
  const ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/outline_producers.py")) + " pdflatex " + q(path));
  if (made.status == 77) GTEST_SKIP() << "pdflatex is not installed";
  ASSERT_EQ(made.status, 0);
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr);
  world->messages.clear();
  // The zoom and page commands the opening posted are done first, as in the program.
  wxTheApp->ProcessPendingEvents();
  // "Results" starts the fourth page; titles compare without case.
  file.doc->GoToTopic("results", "bookmark");
  EXPECT_TRUE(PumpUntil([&] { return file.view->GetPageNumberText() == "4 / 4"; }, 5)) << file.view->GetPageNumberText();
  EXPECT_EQ(file.view->GetZoomMode(), ZOOM_FIT_CONTENT) << "the view fits the visible content";
  EXPECT_TRUE(world->messages.empty());
  EXPECT_TRUE(enabled(ID_NAV_HIST_BACK));
  file.doc->GoToTopic("No such part", "bookmark");
  file.doc->GoToTopic("results", "page");
  file.doc->GoToTopic("results", "");
  EXPECT_EQ(world->messages, (std::vector<std::string>{"Help topic 'No such part' not found", "Unsupported target type 'page'"}));
}

}  // namespace
