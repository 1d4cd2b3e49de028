// The progress dialog and the download dialog on it, on a display (a child run under Xvfb): the
// bar's range and position, the status lines, the modal run of a work, Stop through the engine's
// progress object; a download from a local server with its name, per cent, Stop and keys, the
// refused close, and the message of a failed one.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "document/doc_testutil.h"
#include "export/dvkexportprefs.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/downloaddlg.h"
#include "gui/controls/exportjob.h"
#include "gui/controls/formserver_testutil.h"
#include "gui/controls/progressdialog.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "runtime/dvkprogress.h"
#include "testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_PROGRESSDIALOG_DISPLAY";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

class ProgressOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that ProgressDialogs.OnADisplay starts";
  }
  void TearDown() override {
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
  }
};

TEST_F(ProgressOnDisplay, ProgressBarRangePositionTextAndStatusLines) {
  CProgressDialog unmade;
  EXPECT_EQ(unmade.SetRange(500), 1);  // no window: nothing changes
  EXPECT_EQ(unmade.m_nUpper, 100);

  auto* dialog = new CProgressDialog;
  ASSERT_TRUE(dialog->Create(nullptr));
  EXPECT_EQ(dialog->SetRange(0), 0);
  EXPECT_EQ(dialog->SetRange(1000), 1);
  EXPECT_EQ(dialog->SetPercent(100), 1);
  EXPECT_EQ(dialog->GetBarPosition(), 1000);
  EXPECT_EQ(dialog->m_nUpper, 1000);
  EXPECT_EQ(dialog->SetPercent(101), 0);
  EXPECT_EQ(dialog->SetPercent(-1), 0);
  EXPECT_EQ(dialog->GetBarPosition(), 1000);
  dialog->SetRange(100);
  dialog->SetPercent(50);
  EXPECT_EQ(dialog->GetBarPosition(), 50);

  std::u16string longText(150, u'x');
  dialog->SetText(longText.c_str());
  EXPECT_EQ(std::u16string(dialog->m_szText).size(), 99u);

  dialog->SetStatusLine(5, "second");
  EXPECT_EQ(dialog->GetStatusLine(1)->GetLabel(), "second");
  dialog->SetStatusLine(0, "first");
  EXPECT_EQ(dialog->GetStatusLine(0)->GetLabel(), "first");
  EXPECT_EQ(dialog->GetStatusLine(1)->GetLabel(), "");
  dialog->SetStatusLine(2, "third");
  dialog->SetStatusLine(-1, "nothing");
  EXPECT_EQ(dialog->GetStatusLine(2)->GetLabel(), "third");
  EXPECT_EQ(dialog->GetStatusLine(0)->GetLabel(), "first");
  dialog->Destroy();
}

int g_workRuns = 0;
int32_t work(void* data) {
  g_workRuns++;
  return *static_cast<int*>(data);
}

TEST_F(ProgressOnDisplay, AModalRunDoesTheWorkOnceAndClosesItself) {
  int answer = 7;
  CProgressDialog dialog(4022, nullptr, nullptr);
  dialog.SetWork(work, &answer);
  dialog.SetText(u"Creating Bookmarks");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // the work closes it through Cancel
  EXPECT_EQ(g_workRuns, 1);
  EXPECT_EQ(dialog.m_nResult, 7);
  EXPECT_EQ(dialog.m_bCancelled, 0);
  EXPECT_EQ(dialog.GetTitle(), "Creating Bookmarks");
}

TEST_F(ProgressOnDisplay, StopCancelsTheWorkThroughTheProgressObject) {
  ScopedGlobal global;
  auto* dialog = new CProgressDialog;
  ASSERT_TRUE(dialog->Create(nullptr));
  dialog->m_bWorkPending = 0;
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  SetProgressDialogBridge(progress, dialog);
  dialog->Show();
  dvkProgressMessage(progress, 0, "Loading page %d", 3);
  EXPECT_EQ(dialog->GetStatusLine(0)->GetLabel(), "Loading page 3");
  dvkProgressSetPosition(progress, 0, 40, 100);
  EXPECT_EQ(dialog->GetBarPosition(), 40);
  dvkErrorClear();
  EXPECT_EQ(dvkProgressCancelled(progress), 0);

  // The Stop button, as a click delivers it.
  wxCommandEvent click(wxEVT_BUTTON, dialog->GetStopButton()->GetId());
  click.SetEventObject(dialog->GetStopButton());
  dialog->GetStopButton()->ProcessWindowEvent(click);
  EXPECT_EQ(dialog->m_bCancelled, 1);
  EXPECT_TRUE(dialog->IsShown());  // Stop does not close it
  EXPECT_EQ(dvkProgressCancelled(progress), 1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  dvkProgressFree(progress);
  dialog->Destroy();
  dvkErrorClear();
}

// A modeless window whose caller left the work pending closes itself after its first paint.
TEST_F(ProgressOnDisplay, AModelessWindowLeftPendingClosesAfterItsFirstPaint) {
  auto* dialog = new CProgressDialog;
  ASSERT_TRUE(dialog->Create(nullptr));
  dialog->Show();
  for (int i = 0; i < 400 && dialog->IsShown(); i++) {
    dialog->Refresh();
    dialog->Update();
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  EXPECT_EQ(dialog->m_bWorkPending, 0);
  EXPECT_FALSE(dialog->IsShown());
  dialog->Destroy();
}

// ---- The download dialog ----

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Calls act on every tick of a 5 ms timer while the dialog's loop (or a download's cancel tests)
// let events run.
struct Ticker {
  explicit Ticker(std::function<void()> act) {
    timer.Bind(wxEVT_TIMER, [act](wxTimerEvent&) { act(); });
    timer.Start(5);
  }
  wxTimer timer;
};

// Escape during the work: the work's next cancel test fails it with the cancelled code, the Stop
// flag stays clear, and the dialog stays open under the work until it returns (the dialog's own
// Escape would have ended the modal loop beneath it). Other keys are dropped.
struct EscapeRun {
  CProgressDialog* dialog = nullptr;
  DVKProgress* progress = nullptr;
  bool openWhenCancelled = false;
  int tests = 0;
};
int32_t untilCancelled(void* data) {
  auto* run = static_cast<EscapeRun*>(data);
  // Bounded so that a fault fails the test instead of hanging it.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (; std::chrono::steady_clock::now() < giveUp; run->tests++) {
    if (dvkProgressCancelled(run->progress)) {
      run->openWhenCancelled = run->dialog->IsShown() && run->dialog->IsModal();
      return dvkErrorGetCode();
    }
  }
  return 0;
}

TEST_F(ProgressOnDisplay, EscapeEndsTheWorkWithoutStopOrClosingUnderIt) {
  ScopedGlobal global;
  CProgressDialog dialog(4022, nullptr, nullptr);
  EscapeRun run;
  run.dialog = &dialog;
  run.progress = dvkProgressCreate(100);
  ASSERT_NE(run.progress, nullptr);
  SetProgressDialogBridge(run.progress, &dialog);
  dialog.SetWork(untilCancelled, &run);
  int sent = 0;
  Ticker ticker([&] {
    if (sent >= 2 || dialog.m_bWorkPending) return;
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = sent++ == 0 ? 'A' : WXK_ESCAPE;
    dialog.ProcessWindowEvent(key);
  });
  dvkErrorClear();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(dialog.m_nResult, DVK_ERR_CANCEL);
  EXPECT_EQ(dialog.m_bCancelled, 0);
  EXPECT_TRUE(run.openWhenCancelled);
  // The Escape was answered once: later tests run on.
  dvkErrorClear();
  EXPECT_EQ(ProgressDialogCancelTest(&dialog), 0);
  dvkProgressFree(run.progress);
  dvkErrorClear();
}

// The export run's dialog runs its job at its first paint: the pages of the document into the
// chosen file, or the error of a job without a document; without a job it runs the caller's work
// as a plain progress dialog.
TEST_F(ProgressOnDisplay, TheExportRunsDialogRunsItsExportJob) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  MemDoc doc;
  ASSERT_EQ(doc.definePages(2, "/MediaBox [0 0 612 792]"), 0);
  AppPrefs prefs{};
  ASSERT_EQ(dvkExportPrefsLoadDefaults(&prefs), 0);
  prefs.outputFormat = 1;
  prefs.outputText = 1;
  prefs.outputImages = 0;
  prefs.filePerPage = 0;
  prefs.characterEncoding = -1;
  TempDir dir;
  ExportJob job;
  job.prefs = &prefs;
  job.doc = doc.doc;
  job.documentPath = dir.file("blank.pdf");
  job.lastPage = 1;
  job.outputFolder = dir.path;
  job.outputName = "blank.html";
  EXPECT_TRUE(ExportWritesOneFile(&prefs, false));
  EXPECT_EQ(RunExportWithProgressDialog(job, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(job.written, std::vector<std::string>{dir.file("blank.html")});
  EXPECT_NE(readFile(dir.file("blank.html")).find("<BODY"), std::string::npos) << readFile(dir.file("blank.html"));
  // Stop: the run ends at its next cancel test, says so and writes nothing.
  ExportJob stopped = job;
  stopped.outputName = "stopped.html";
  SetModalHook([](CDialog& shown) {
    static_cast<CProgressDialog&>(shown).m_bCancelled = 1;
    return int(IDCANCEL);
  });
  EXPECT_EQ(RunExportWithProgressDialog(stopped, nullptr), DVK_ERR_CANCEL);
  SetModalHook(nullptr);
  EXPECT_FALSE(exists(dir.file("stopped.html")));
  dvkErrorClear();
  // Nothing to export: the run's error is the dialog's result, and no file is written.
  ExportJob none = job;
  none.doc = nullptr;
  none.outputName = "none.html";
  EXPECT_EQ(RunExportWithProgressDialog(none, nullptr), DVK_ERR_INVALID_ARG);
  EXPECT_FALSE(exists(dir.file("none.html")));
  dvkExportPrefsFree(&prefs);
  dvkErrorClear();
  int answer = 3;
  COrvaloProgress plain(nullptr, nullptr);
  plain.SetWork(work, &answer);
  EXPECT_EQ(plain.DoModal(), IDCANCEL);
  EXPECT_EQ(plain.m_nResult, 3);
}

// Where an export's output goes: one file, or a folder of files (one per page or article, or
// pictures alone).
TEST(ExportJobTarget, OneFileOrAFolderFollowsTheSettings) {
  struct Case {
    int format, text, images, perPage, retain;
    bool pagesOneFile, articlesOneFile;
  } cases[] = {
      {3, 1, 0, 0, 0, true, true},    // HTML 4 with text
      {3, 1, 1, 1, 0, false, false},  // one file per page
      {4, 1, 0, 0, 1, false, true},   // HTML 4 - CSS keeping the layout: per page, but not per article
      {5, 1, 0, 1, 0, true, true},    // an EPUB book is one file whatever "File Per Page" says
      {3, 0, 1, 0, 0, false, false},  // pictures only go into a folder
      {7, 0, 0, 0, 0, true, true},    // neither: the run reports it, into the file asked for
  };
  for (const Case& c : cases) {
    AppPrefs prefs{};
    prefs.outputFormat = c.format;
    prefs.outputText = c.text;
    prefs.outputImages = c.images;
    prefs.filePerPage = c.perPage;
    prefs.retainLayout = c.retain;
    EXPECT_EQ(ExportWritesOneFile(&prefs, false), c.pagesOneFile) << c.format << " " << c.perPage;
    EXPECT_EQ(ExportWritesOneFile(&prefs, true), c.articlesOneFile) << c.format << " " << c.perPage;
  }
  EXPECT_FALSE(ExportWritesOneFile(nullptr, false));
}

TEST_F(ProgressOnDisplay, DownloadNamesTheFileAndMovesToTheEnd) {
  ScopedGlobal global;
  FormServer server;
  server.trickle("/files/compare.pdf", 400000, 8000);
  TempDir dir;
  const std::string url = server.url("/files/compare.pdf");
  const std::string target = dir.file("compare.pdf.t");
  std::vector<wxString> said;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    said.push_back(text);
    return int(IDOK);
  });
  std::vector<wxString> saved;
  int gone = 0;
  CDownloadDialog::Hooks hooks;
  hooks.savePosition = [&](const wxString& name, wxWindow*) { saved.push_back(name); };
  hooks.gone = [&] { gone++; };
  auto* dialog = new CDownloadDialog(target.c_str(), url.c_str(), nullptr, nullptr, hooks);
  std::vector<int> percents;  // the per cent the dialog shows, seen while it runs
  Ticker ticker([&] {
    int shown = 0;
    if (dialog->IsDownloadRunning() && wxSscanf(dialog->GetPercentText()->GetLabel(), "%d%%", &shown) == 1)
      percents.push_back(shown);
  });
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);  // the work closes it
  EXPECT_EQ(dialog->GetResultCode(), 0) << dvkErrorGetMessage();
  EXPECT_EQ(std::filesystem::file_size(target), 400000u);
  EXPECT_EQ(folderEntries(dir.path), std::vector<std::string>{"compare.pdf.t"});
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(dialog->GetFileText()->GetLabel(), "compare.pdf");
  EXPECT_EQ(dialog->GetSourceText()->GetLabel(), wxString::FromUTF8(url));
  EXPECT_TRUE(dialog->GetSourceText()->IsShown());
  EXPECT_EQ(dialog->GetTitle(), "Downloading File...");
  EXPECT_EQ(dialog->GetPercentText()->GetLabel(), "100%");
  EXPECT_EQ(dialog->GetBarPosition(), 100);
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GT(std::set<int>(percents.begin(), percents.end()).size(), 2u) << "the per cent never moved on screen";
  EXPECT_EQ(saved, std::vector<wxString>{"DownloadDialog"});
  delete dialog;
  EXPECT_EQ(gone, 1);
}

// A product of another name hides the source; the vendor's own, or none, shows it. A title set
// by the caller is the caption.
TEST_F(ProgressOnDisplay, DownloadSourceShownForTheVendorsProductOnly) {
  struct Case {
    const char* product;
    bool shown;
  } cases[] = {{"", true}, {"Pallex", true}, {"Corvane PDF", false}};
  for (const Case& c : cases) {
    CDownloadDialog::Hooks hooks;
    hooks.productName = c.product;
    CDownloadDialog dialog("/tmp/a/manual.pdf", "https://example.org/manual.pdf", nullptr, nullptr, hooks);
    dialog.m_strTitle = "Downloading Comparison Document";
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.GetSourceText()->IsShown(), c.shown) << c.product;
    EXPECT_EQ(dialog.GetSourceLabel()->IsShown(), c.shown) << c.product;
    EXPECT_EQ(dialog.GetFileText()->GetLabel(), "manual.pdf");
    EXPECT_EQ(dialog.GetPercentText()->GetLabel(), "0%");
    EXPECT_EQ(dialog.GetTitle(), "Downloading Comparison Document");
  }
  EXPECT_EQ(DownloadDisplayName("x/compare.pdf.t"), "compare.pdf");
  EXPECT_EQ(DownloadDisplayName("compare.t.pdf"), "compare.t.pdf");
  EXPECT_EQ(DownloadDisplayName("C:\\dl\\.t"), "");
}

// Stop, or one of its keys, while the download runs ends it with code 31 and leaves nothing in the
// folder; the window's close is refused meanwhile, and nothing is said.
TEST_F(ProgressOnDisplay, StopAndItsKeysEndARunningDownload) {
  enum How { Button, Escape, Backspace, Delete };
  for (How how : {Button, Escape, Backspace, Delete}) {
    ScopedGlobal global;
    FormServer server;
    server.trickle("/big.bin", 40000000, 65536);
    TempDir dir;
    const std::string url = server.url("/big.bin");
    const std::string target = dir.file("big.bin");
    std::vector<wxString> said;
    SetMessageBoxHook([&](const wxString& text, unsigned) {
      said.push_back(text);
      return int(IDOK);
    });
    CDownloadDialog dialog(target.c_str(), url.c_str(), nullptr, nullptr);
    bool acted = false, closeRefused = false, openAfterStop = false;
    Ticker ticker([&] {
      if (acted || !dialog.IsDownloadRunning() || dialog.GetDownloadPercent() == 0) return;
      acted = true;
      closeRefused = !dialog.Close() && dialog.IsShown() && dialog.IsDownloadRunning();
      if (how == Button) {
        wxCommandEvent click(wxEVT_BUTTON, dialog.GetStopButton()->GetId());
        click.SetEventObject(dialog.GetStopButton());
        dialog.GetStopButton()->ProcessWindowEvent(click);
      } else {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = how == Escape ? WXK_ESCAPE : how == Backspace ? WXK_BACK : WXK_DELETE;
        dialog.ProcessWindowEvent(key);
      }
      // The key stops the download; it does not close the dialog by itself.
      openAfterStop = dialog.IsShown() && dialog.IsDownloadStopped();
    });
    dialog.DoModal();
    EXPECT_TRUE(acted) << how;
    EXPECT_TRUE(closeRefused) << how;
    EXPECT_TRUE(openAfterStop) << how;
    EXPECT_EQ(dialog.GetResultCode(), DVK_ERR_CANCEL) << how;
    EXPECT_LT(dialog.GetDownloadPercent(), 100) << how;
    EXPECT_TRUE(folderEntries(dir.path).empty()) << how;
    EXPECT_TRUE(said.empty()) << how;
    dvkErrorClear();
  }
}

// Once the download has ended, Escape closes the dialog as its close does.
TEST_F(ProgressOnDisplay, EscapeAfterTheDownloadClosesTheDialog) {
  ScopedGlobal global;
  FormServer server;
  server.answer("/ok.txt", 200, "hello");
  TempDir dir;
  const std::string url = server.url("/ok.txt");
  const std::string target = dir.file("ok.txt");
  std::vector<wxString> saved;
  CDownloadDialog::Hooks hooks;
  hooks.savePosition = [&](const wxString& name, wxWindow*) { saved.push_back(name); };
  CDownloadDialog dialog(target.c_str(), url.c_str(), nullptr, nullptr, hooks);
  dialog.m_bWorkPending = 0;  // shown without its modal run: the test runs the download itself
  dialog.OnInitDialog();
  dialog.Show();
  dialog.Run(nullptr);
  EXPECT_EQ(dialog.GetResultCode(), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(dialog.IsShown());
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = WXK_ESCAPE;
  dialog.ProcessWindowEvent(key);
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(saved, std::vector<wxString>{"DownloadDialog"});
}

// A failed download says so with the engine's error and leaves its code, and no file.
TEST_F(ProgressOnDisplay, AFailedDownloadSaysSoAndKeepsItsCode) {
  ScopedGlobal global;
  FormServer server;
  server.answer("/gone.pdf", 404, "no");
  // A port nobody listens on: a listener opened and closed again.
  int closedPort = 0;
  {
    FormServer shut;
    closedPort = shut.port();
  }
  const std::string urls[] = {server.url("/gone.pdf"), "http://127.0.0.1:" + std::to_string(closedPort) + "/x.pdf"};
  for (const std::string& url : urls) {
    TempDir dir;
    const std::string target = dir.file("x.pdf");
    std::vector<wxString> said;
    SetMessageBoxHook([&](const wxString& text, unsigned) {
      said.push_back(text);
      return int(IDOK);
    });
    CDownloadDialog dialog(target.c_str(), url.c_str(), nullptr, nullptr);
    dialog.DoModal();
    EXPECT_NE(dialog.GetResultCode(), 0) << url;
    EXPECT_NE(dialog.GetResultCode(), DVK_ERR_CANCEL) << url;
    ASSERT_EQ(said.size(), 1u) << url;
    EXPECT_TRUE(said[0].StartsWith("An error occurred downloading the \"TaveloPDF\" User Manual.\n\n'")) << said[0];
    EXPECT_NE(said[0].Find(wxString::FromUTF8(dvkErrorGetMessage())), wxNOT_FOUND) << said[0];
    EXPECT_TRUE(folderEntries(dir.path).empty()) << url;
    dvkErrorClear();
  }
}

}  // namespace

TEST(ProgressDialogs, OnADisplay) { ExpectPassesUnderXvfb(kInner, "ProgressOnDisplay.*", 11); }
