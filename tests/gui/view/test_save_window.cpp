// Saving a document window's document: the file on disk is replaced only by a complete new one
// and the old one is kept as its backup; a failed save leaves file and document as they were;
// closing asks Save, Don't Save or Cancel; autosave and recovery. The window tests run under Xvfb
// in a child process (DocSave.OnADisplay); the backup names need no display.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <optional>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "doc_testfiles.h"
#include "content/zpvisual.h"
#include "docwindow_testutil.h"
#include "document/zpdoc.h"
#include "document/zpdoc_restrict.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zppagedraw.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/annots/usernamedlg.h"
#include "gui/controls/appprefs.h"
#include "gui/view/testructure.h"
#include "gui/controls/taskdialog.h"
#include "gui/dialogs/flightcheckdialog.h"
#include "gui/dialogs/securitydlg.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/controls/progressdialog.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/gui_testutil.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "security/zpsecurity_save.h"
#include "text/zptlgalley.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_SAVE_DISPLAY";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_view_tests");

namespace fs = std::filesystem;

bool sameBytes(const std::string& a, const std::string& b) { return run("cmp -s " + q(a) + " " + q(b)).status == 0; }

// ---- Backup names (no display) ----

class BackupNames : public ::testing::Test {
 protected:
  TempDir dir;
  std::string doc, old;
  int savedBackup = 0;
  void SetUp() override {
    savedBackup = GetAppPrefs()->backupOnSave;
    GetAppPrefs()->backupOnSave = 1;
    doc = dir.file("report.pdf");
    writeFile(doc, "%PDF-1.4 old contents\n");
    chmod(doc.c_str(), 0640);
  }
  void TearDown() override { GetAppPrefs()->backupOnSave = savedBackup; }
};

TEST_F(BackupNames, TheBackupIsAByteCopyWithTheOriginalsModeAndReplacesTheLastOne) {
  writeFile(dir.file("report backup.pdf"), "an older backup");
  int error = -1;
  ASSERT_EQ(MakeBackupCopy(doc.c_str(), &error), 0) << dvkErrorGetMessage();
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(sameBytes(doc, dir.file("report backup.pdf")));
  struct stat status;
  ASSERT_EQ(stat(dir.file("report backup.pdf").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // Off in the preferences: nothing is made.
  GetAppPrefs()->backupOnSave = 0;
  fs::remove(dir.file("report backup.pdf"));
  EXPECT_EQ(MakeBackupCopy(doc.c_str(), &error), 0);
  EXPECT_FALSE(fs::exists(dir.file("report backup.pdf")));
}

TEST_F(BackupNames, ALinkPlantedAtTheNameIsReplacedNotFollowed) {
  const std::string victim = dir.file("victim.txt");
  writeFile(victim, "keep me");
  ASSERT_EQ(symlink(victim.c_str(), dir.file("report backup.pdf").c_str()), 0);
  ASSERT_EQ(MakeBackupCopy(doc.c_str(), nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(readFile(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(dir.file("report backup.pdf")));
  EXPECT_TRUE(sameBytes(doc, dir.file("report backup.pdf")));
}

TEST_F(BackupNames, NamesThatCannotBeFreedMoveOnToTheNumberedOnesUpToTen) {
  // A folder with something in it cannot be deleted as a file can.
  auto block = [&](const std::string& name) {
    fs::create_directories(dir.file(name) + "/inside");
  };
  block("report backup.pdf");
  block("report backup01.pdf");
  std::string name;
  ASSERT_EQ(MakeBackupName(name, doc.c_str(), true), 0);
  EXPECT_EQ(name, dir.file("report backup02.pdf"));
  ASSERT_EQ(MakeBackupCopy(doc.c_str(), nullptr), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(sameBytes(doc, dir.file("report backup02.pdf")));
  fs::remove(dir.file("report backup02.pdf"));
  for (int i = 2; i <= 10; i++) block("report backup" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".pdf");
  EXPECT_NE(MakeBackupCopy(doc.c_str(), nullptr), 0);
  // Without create the plain name is given; a file without extension keeps none.
  ASSERT_EQ(MakeBackupName(name, dir.file("notes").c_str(), false), 0);
  EXPECT_EQ(name, dir.file("notes backup"));
}

// ---- Windows (under Xvfb) ----

using doctest::g_openWindows;
using doctest::TestTemplate;

// File choosers answer with the next path of the list ("" cancels).
class ChooserAnswers : public wxModalDialogHook {
 public:
  std::vector<std::string> paths;
  size_t next = 0;
  ChooserAnswers() { Register(); }
  ~ChooserAnswers() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    if (!chooser) return wxID_NONE;
    const std::string path = next < paths.size() ? paths[next++] : std::string();
    if (path.empty()) return wxID_CANCEL;
    chooser->SetPath(wxString::FromUTF8(path));
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

class DocSaveOnDisplay : public doctest::DocumentTest {
 protected:
  std::vector<int> boxAnswers;  // answers of the message boxes in turn; IDOK after them
  std::unique_ptr<wxDocManager> owner;  // made once the display is there
  wxDocManager& manager() { return *owner; }
  TestTemplate* docTemplate = nullptr;
  std::string file, old;
  AppPrefs savedPrefs = *GetAppPrefs();

  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that DocSave.OnADisplay starts";
    DocumentTest::SetUp();
    owner = std::make_unique<wxDocManager>();
    docTemplate = new TestTemplate(owner.get());
    fs::create_directories(dir.file("docs"));
    file = doctest::textPagesPdf(dir, "docs/pages.pdf", 3);
    ASSERT_FALSE(file.empty());
    old = dir.file("old.pdf");
    fs::copy_file(file, old);
    GetAppPrefs()->backupOnSave = 1;
    GetAppPrefs()->autoSave = 0;
    // A profile of the test's own, with the author name a save asks for once.
    ProfileSetPath(wxString::FromUTF8(dir.file("profile.ini")));
    SetProfileUserName("Test Author");
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      messages.push_back(text.utf8_string());
      if (boxAnswers.empty()) return int(IDOK);
      const int answer = boxAnswers.front();
      boxAnswers.erase(boxAnswers.begin());
      return answer;
    });
  }
  void TearDown() override {
    chmod(dir.file("docs").c_str(), 0755);
    DocumentTest::TearDown();
    SetModalHook(nullptr);
    ProfileSetPath(wxString());
    SetAutosaveClock(nullptr);
    *GetAppPrefs() = savedPrefs;
    FreeDocumentEngine();
  }

  COrvaloUnekDoc* open(const std::string& path) {
    COrvaloUnekDoc* doc = OpenDocumentWithTemplate(docTemplate, wxString::FromUTF8(path));
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    return doc;
  }
  // A change made through the engine, as a page command makes it: page 1 turned a quarter.
  static void turnFirstPage(COrvaloUnekDoc* doc) {
    ZPPage* page = zpDocGetPage(doc->GetPdfDoc(), 0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(zpPageSetRotation(page, zpPageGetRotate(page) + 90), 0);
    zpPageRelease(page);
    doc->SetModifiedFlag(true);
  }
  static int firstPageRotation(const std::string& path) {
    ZPDoc* pdf = zpDocOpen(path.c_str());
    if (!pdf) return -1;
    ZPPage* page = zpDocGetPage(pdf, 0);
    const int rotation = page ? zpPageGetRotate(page) : -1;
    if (page) zpPageRelease(page);
    zpDocClose(pdf);
    return rotation;
  }
  // What makes a save fail: a folder the user may not write to (not for root), a limit on the
  // size of files this process writes (for anyone).
  enum class Block { ReadOnlyFolder, FileSizeLimit };
  struct Blocked {
    DocSaveOnDisplay& test;
    Block block;
    struct rlimit limit {};
    Blocked(DocSaveOnDisplay& t, Block b) : test(t), block(b) {
      if (block == Block::ReadOnlyFolder) {
        chmod(test.dir.file("docs").c_str(), 0555);
      } else {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &limit);
        struct rlimit small = limit;
        small.rlim_cur = 512;
        setrlimit(RLIMIT_FSIZE, &small);
      }
    }
    ~Blocked() {
      if (block == Block::ReadOnlyFolder) chmod(test.dir.file("docs").c_str(), 0755);
      else setrlimit(RLIMIT_FSIZE, &limit);
    }
  };
  bool anyMessageHas(const std::string& part) const {
    for (const std::string& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DocSaveOnDisplay, SaveReplacesTheFileWithACompleteOneAndKeepsTheOldAsItsBackup) {
  COrvaloUnekDoc* doc = open(file);
  ASSERT_NE(doc, nullptr);
  const std::string backup = dir.file("docs/pages backup.pdf");
  turnFirstPage(doc);
  doc->OnFileSave();
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(doc->IsLoaded());
  EXPECT_EQ(doc->GetPageCount(), 3);
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  EXPECT_EQ(firstPageRotation(file), 90);
  EXPECT_TRUE(sameBytes(backup, old));
  // The profile's author name is the one the engine records in what it writes.
  EXPECT_STREQ(zpGetUserName(), "Test Author");
  // The reloaded document is the one edited next: a second save turns it further, and the backup
  // is now the first save's file.
  const std::string firstSave = dir.file("first.pdf");
  fs::copy_file(file, firstSave);
  turnFirstPage(doc);
  doc->OnFileSave();
  EXPECT_EQ(firstPageRotation(file), 180);
  EXPECT_TRUE(sameBytes(backup, firstSave));
  // No file of the save's own stays behind in the folder.
  for (const auto& entry : fs::directory_iterator(dir.file("docs")))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  EXPECT_TRUE(manager().CloseDocument(doc));
}

// Stop in the progress window ends the write: no message, the file as it was, the document loaded
// and still modified; the next save writes it.
TEST_F(DocSaveOnDisplay, StopInTheProgressWindowCancelsTheSaveSilently) {
  COrvaloUnekDoc* doc = open(file);
  ASSERT_NE(doc, nullptr);
  turnFirstPage(doc);
  bool stopped = false;
  // Runs while the save lets the window handle events: the user presses Stop.
  wxTheApp->CallAfter([&stopped] {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* progress = dynamic_cast<CProgressDialog*>(window); progress && progress->IsShown()) {
        wxCommandEvent press(wxEVT_BUTTON, kProgressStopId);
        stopped = progress->GetEventHandler()->ProcessEvent(press);
      }
  });
  // The progress window handles events at most every 50 ms: after a longer pause, the first
  // cancel test of the write handles them.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  doc->OnFileSave();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_TRUE(sameBytes(file, old));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(doc->IsLoaded());
  EXPECT_EQ(doc->GetPageCount(), 3);
  doc->OnFileSave();
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(firstPageRotation(file), 90);
  EXPECT_TRUE(manager().CloseDocument(doc));
}

// What a save asks first: the author name when the profile has none; what to do about the backup
// of a document with redactions. Cancelling either writes nothing and keeps the document modified.
TEST_F(DocSaveOnDisplay, TheQuestionsBeforeASaveCanStopIt) {
  struct Case {
    const char* name;
    bool noAuthor, redacted;
    int answer;
    const char* typed;
    bool saves, backup;
  };
  const Case cases[] = {
      {"author name cancelled", true, false, IDCANCEL, "", false, false},
      {"author name given", true, false, IDOK, "Ada Lovelace", true, true},
      {"redactions: cancel the save", false, true, REDACT_CANCEL_SAVE, "", false, false},
      {"redactions: no backups", false, true, REDACT_DISABLE_BACKUPS, "", true, false},
      {"redactions: save anyway", false, true, REDACT_SAVE_ANYWAY, "", true, true},
  };
  const std::string backup = dir.file("docs/pages backup.pdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(old, file, fs::copy_options::overwrite_existing);
    fs::remove(backup);
    GetAppPrefs()->backupOnSave = 1;
    SetProfileUserName(c.noAuthor ? "" : "Test Author");
    COrvaloUnekDoc* doc = open(file);
    ASSERT_NE(doc, nullptr);
    turnFirstPage(doc);
    if (c.redacted) {
      ZPSelect* select = doc->GetPdfDoc()->select;
      ASSERT_EQ(zpSelectUndoPush(select, zpSelectUndoNewRecord(select, ZPUNDO_REDACTION, "Redact")), 0);
    }
    int asked = 0;
    SetModalHook([&](CDialog& dialog) {
      asked++;
      if (auto* names = dynamic_cast<CUserNameDlg*>(&dialog)) names->GetNameEdit()->SetValue(c.typed);
      return c.answer;
    });
    doc->OnFileSave();
    SetModalHook(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(firstPageRotation(file), c.saves ? 90 : 0);
    EXPECT_EQ(doc->IsModified(), !c.saves);
    EXPECT_EQ(fs::exists(backup), c.backup);
    if (c.noAuthor) {
      EXPECT_EQ(GetProfileUserName().utf8_string(), c.saves ? c.typed : "");
    }
    if (c.redacted) {
      EXPECT_EQ(GetAppPrefs()->backupOnSave, c.answer == REDACT_DISABLE_BACKUPS ? 0 : 1);
    }
    doc->Modify(false);
    EXPECT_TRUE(manager().CloseDocument(doc));
  }
}

// A document that asks for a problem report before every save: without problems on its edited
// pages it saves at once; with overset text the report shows it, and its "OK" stops the save while
// "Save Anyway..." lets it go on. A check that was made says nothing beyond its findings.
TEST_F(DocSaveOnDisplay, AProblemReportBeforeTheSaveCanStopIt) {
  for (int answer : {0, int(IDCANCEL), int(IDOK)}) {
    SCOPED_TRACE(answer);
    fs::copy_file(old, file, fs::copy_options::overwrite_existing);
    COrvaloUnekDoc* doc = open(file);
    ASSERT_NE(doc, nullptr);
    ZPDoc* pdf = doc->GetPdfDoc();
    ASSERT_EQ(zpDocSetUserRestriction(pdf, "FlightCheckDocs", 1), 0);
    turnFirstPage(doc);
    ZPPage* page = zpDocGetPage(pdf, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(zpPageLoadContents(page), 0);
    ZPTLine line{};
    ZPVisual* box = nullptr;
    if (answer) {
      // A text box whose one line did not fit, on the edited page.
      auto* galley = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
      galley->group.kind = ZPGROUP_TEXT;
      line.galley = galley;
      line.count = 1;
      line.fitFailed = 1;
      galley->firstLine = &line;
      box = &galley->group.header;
      zpPageAddVisual(page, box);
    }
    zpPageSetEdited(page);
    // An edited page stays loaded; the save reopens the document, so nothing is held across it.
    zpPageRelease(page);
    messages.clear();
    int asked = 0;
    SetModalHook([&](CDialog& dialog) {
      auto& report = dynamic_cast<CFlightCheckDialog&>(dialog);
      asked++;
      EXPECT_EQ(report.GetCountText(2)->GetLabel(), "(1)");
      EXPECT_TRUE(report.GetSaveAnywayButton()->IsShown());
      // The box is not written: it stands for text the layout engine would have made.
      zpPageUnlinkVisual(page, box);
      return answer;
    });
    doc->OnFileSave();
    SetModalHook(nullptr);
    EXPECT_EQ(asked, answer ? 1 : 0);
    EXPECT_FALSE(anyMessageHas("Auto-fit"));
    EXPECT_EQ(firstPageRotation(file), answer == IDCANCEL ? 0 : 90);
    doc->Modify(false);
    EXPECT_TRUE(manager().CloseDocument(doc));
  }
}

// A 128-bit encryption with a user password of three letters is refused until the security dialog
// changes it; cancelling the warning or the dialog writes nothing.
TEST_F(DocSaveOnDisplay, AThreeLetterPasswordUnder128BitsIsChangedBeforeTheSave) {
  COrvaloUnekDoc* doc = open(file);
  ASSERT_NE(doc, nullptr);
  ZPDoc* pdf = doc->GetPdfDoc();
  zpDocSetEncryptVersion(pdf, 4);
  zpDocSetUseAES(pdf, 1);
  zpDocSetUserPassword(pdf, u"abc", 3, 1);
  turnFirstPage(doc);
  std::vector<std::string> dialogs;
  SetModalHook([&](CDialog& dialog) {
    dialogs.push_back(dialog.GetTitle().utf8_string());
    if (auto* security = dynamic_cast<SecurityDlg*>(&dialog)) {
      if (dialogs.size() == 1) return int(IDCANCEL);
      security->GetUserEdit()->ChangeValue("abcd");
      return security->TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
    }
    auto& confirm = dynamic_cast<PasswordDlg&>(dialog);
    confirm.GetPasswordEdit()->ChangeValue("abcd");
    return confirm.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
  });
  // The warning, then the security dialog, cancelled.
  for (int answer : {IDCANCEL, IDOK}) {
    boxAnswers = {answer};
    messages.clear();
    doc->OnFileSave();
    EXPECT_TRUE(anyMessageHas("3-letter")) << (messages.empty() ? "" : messages[0]);
    EXPECT_TRUE(sameBytes(file, old));
    EXPECT_TRUE(doc->IsModified());
  }
  // A longer password given: the save goes on and the file opens with it.
  boxAnswers = {IDOK};
  doc->OnFileSave();
  SetModalHook(nullptr);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(dialogs.size(), 3u);
  const ToolRun checked = run("qpdf --check --password=abcd " + q(file));
  EXPECT_NE(checked.out.find("No syntax or stream encoding errors"), std::string::npos) << checked.out;
  EXPECT_NE(run("qpdf --check --password=abc " + q(file)).out.find("invalid password"), std::string::npos);
  EXPECT_TRUE(manager().CloseDocument(doc));
}

TEST_F(DocSaveOnDisplay, SavingAnUnchangedDocumentWritesNothing) {
  COrvaloUnekDoc* doc = open(file);
  ASSERT_NE(doc, nullptr);
  struct stat before, after;
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  doc->OnFileSave();
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_FALSE(fs::exists(dir.file("docs/pages backup.pdf")));
  EXPECT_TRUE(manager().CloseDocument(doc));
}

TEST_F(DocSaveOnDisplay, AFailedSaveSaysWhyAndLeavesFileAndDocumentAsTheyWere) {
  struct Case {
    Block block;
    const char* reason;
  };
  const Case cases[] = {{Block::ReadOnlyFolder, "Permission denied"}, {Block::FileSizeLimit, "File too large"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    if (c.block == Block::ReadOnlyFolder && geteuid() == 0) continue;  // nothing stops root there
    fs::copy_file(old, file, fs::copy_options::overwrite_existing);
    COrvaloUnekDoc* doc = open(file);
    ASSERT_NE(doc, nullptr);
    turnFirstPage(doc);
    messages.clear();
    {
      Blocked blocked(*this, c.block);
      doc->OnFileSave();
    }
    EXPECT_TRUE(anyMessageHas(c.reason)) << (messages.empty() ? "" : messages.back());
    EXPECT_TRUE(sameBytes(file, old));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->IsLoaded());
    EXPECT_EQ(doc->GetPageCount(), 3);
    // Unblocked, the same document saves with the change it kept.
    messages.clear();
    doc->OnFileSave();
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_EQ(firstPageRotation(file), 90);
    EXPECT_TRUE(manager().CloseDocument(doc));
  }
}

TEST_F(DocSaveOnDisplay, SaveAsWritesTheNewFileAndLeavesTheOldOneWithoutBackup) {
  ChooserAnswers chooser;
  const std::string other = dir.file("docs/copy.pdf");
  chooser.paths = {other};
  COrvaloUnekDoc* doc = open(file);
  ASSERT_NE(doc, nullptr);
  turnFirstPage(doc);
  doc->OnFileSaveAs();
  EXPECT_EQ(firstPageRotation(other), 90);
  EXPECT_TRUE(sameBytes(file, old));
  EXPECT_FALSE(fs::exists(dir.file("docs/pages backup.pdf")));
  EXPECT_FALSE(fs::exists(dir.file("docs/copy backup.pdf")));
  EXPECT_EQ(doc->GetPathName(), other);
  EXPECT_EQ(doc->GetTitle(), "copy.pdf");
  EXPECT_FALSE(doc->IsModified());
  // A cancelled chooser saves nothing.
  turnFirstPage(doc);
  doc->OnFileSaveAs();
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(firstPageRotation(other), 90);
  doc->Modify(false);
  EXPECT_TRUE(manager().CloseDocument(doc));
}

TEST_F(DocSaveOnDisplay, ClosingAChangedDocumentDoesWhatTheAnswerSays) {
  struct Case {
    const char* name;
    int answer;
    bool saveFails;
    bool closes;
    int rotationOnDisk;
  };
  const Case cases[] = {
      {"Save", IDYES, false, true, 90},
      {"Don't Save", IDNO, false, true, 0},
      {"Cancel", IDCANCEL, false, false, 0},
      {"Save that fails", IDYES, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(old, file, fs::copy_options::overwrite_existing);
    COrvaloUnekDoc* doc = open(file);
    ASSERT_NE(doc, nullptr);
    turnFirstPage(doc);
    messages.clear();
    boxAnswers = {c.answer};
    {
      std::optional<Blocked> blocked;
      if (c.saveFails) blocked.emplace(*this, Block::FileSizeLimit);
      EXPECT_EQ(manager().CloseDocument(doc), c.closes);
    }
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("Save changes to pages.pdf?"), std::string::npos) << messages[0];
    EXPECT_EQ(firstPageRotation(file), c.rotationOnDisk);
    EXPECT_EQ(g_openWindows, c.closes ? 0 : 1);
    if (!c.closes) {
      EXPECT_TRUE(doc->IsModified());
      doc->Modify(false);
      EXPECT_TRUE(manager().CloseDocument(doc));
    }
  }
}

TEST_F(DocSaveOnDisplay, AutosaveWaitsForTheIntervalOnTheInjectedClockAndGoesWithTheDocument) {
  int64_t now = 1000;
  SetAutosaveClock([&now] { return now; });
  GetAppPrefs()->autoSave = 1;
  GetAppPrefs()->autoSaveInterval = 2;
  COrvaloUnekDoc* doc = open(file);
  ASSERT_NE(doc, nullptr);
  char autosave[ZPDOC_AUTOSAVE_PATH_SIZE];
  ASSERT_EQ(zpDocMakeAutosavePath(autosave, file.c_str()), 0);
  EXPECT_EQ(std::string(autosave), dir.file("data") + "/TaveloPDF/pages (autosave).pdf");
  COrvaloUnekView* view = doc->GetPageView();
  ASSERT_NE(view, nullptr);
  doc->Autosave();  // an idle check of the unchanged document
  turnFirstPage(doc);
  now += 30;
  doc->Autosave();
  // Too early: the view's timer waits for the rest, and later checks wait for it.
  EXPECT_TRUE(view->HasAutosaveTimer());
  EXPECT_FALSE(fs::exists(autosave));
  now += 120;
  view->OnAutosaveTimer();
  EXPECT_FALSE(view->HasAutosaveTimer());
  ASSERT_TRUE(fs::exists(autosave));
  struct stat status;
  ASSERT_EQ(stat(autosave, &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(run(std::string("qpdf --check ") + q(autosave)).status, 0);
  EXPECT_EQ(firstPageRotation(autosave), 90);
  EXPECT_TRUE(sameBytes(file, old));
  // Without a further change nothing is written again.
  fs::remove(autosave);
  now += 600;
  doc->Autosave();
  EXPECT_FALSE(fs::exists(autosave));
  // A change is written after the interval; closing the document normally deletes the file.
  turnFirstPage(doc);
  doc->Autosave();
  now += 600;
  view->OnAutosaveTimer();
  EXPECT_TRUE(fs::exists(autosave));
  doc->Modify(false);
  EXPECT_TRUE(manager().CloseDocument(doc));
  EXPECT_FALSE(fs::exists(autosave));
}

TEST_F(DocSaveOnDisplay, ANewerAutosaveFileIsOfferedAndRecoveredWhereTheUserChooses) {
  char autosave[ZPDOC_AUTOSAVE_PATH_SIZE];
  ASSERT_EQ(zpDocMakeAutosavePath(autosave, file.c_str()), 0);
  const std::string work = doctest::textPagesPdf(dir, "work.pdf", 1);  // the autosaved work
  ASSERT_FALSE(work.empty());
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
  struct Case {
    const char* name;
    int answer;
    std::string chosen;  // "" cancels the chooser
    bool opensOwnFile;
  };
  const std::string recovered = dir.file("docs/pages (recovered).pdf");
  const Case cases[] = {
      {"No", IDNO, "", true},
      {"Yes, chooser cancelled", IDYES, "", true},
      {"Yes", IDYES, recovered, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(fs::path(autosave).parent_path());
    fs::copy_file(work, autosave, fs::copy_options::overwrite_existing);
    ChooserAnswers chooser;
    chooser.paths = {c.chosen};
    messages.clear();
    boxAnswers = {c.answer};
    COrvaloUnekDoc* doc = OpenDocumentWithTemplate(docTemplate, wxString::FromUTF8(file));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("An 'autosave' backup of this file exists"), std::string::npos) << messages[0];
    EXPECT_EQ(doc != nullptr, c.opensOwnFile);
    if (doc) {
      EXPECT_EQ(doc->GetPageCount(), 3);
      EXPECT_TRUE(fs::exists(autosave));
      // Closed normally: the autosave file goes with the document.
      EXPECT_TRUE(manager().CloseDocument(doc));
    } else {
      EXPECT_TRUE(sameBytes(recovered, work));
      EXPECT_EQ(messages.size(), 1u);
    }
    EXPECT_FALSE(fs::exists(autosave));
  }
  EXPECT_TRUE(sameBytes(file, old));
}

TEST_F(DocSaveOnDisplay, TheBoxesOfRedactImageAreBurntInFirstOrTheSaveStops) {
  // An 8 x 4 grey ramp drawn over 100,100 to 180,140 (10 units a pixel); the box over its top left
  // quarter covers columns 0 to 3 of rows 0 and 1.
  std::string samples;
  for (int i = 0; i < 32; i++) samples += char(100 + 4 * i);
  const std::string content = "q 80 0 0 40 100 100 cm /Im Do Q";
  // The boxes take the redaction colour of the preferences: black here.
  const int savedColour = GetAppPrefs()->redactColour;
  GetAppPrefs()->redactColour = REDACT_COLOUR_BLACK;
  struct RestoreColour {
    int colour;
    ~RestoreColour() { GetAppPrefs()->redactColour = colour; }
  } restoreColour{savedColour};
  struct Case {
    const char* filter;
    bool burnt;
  } cases[] = {{"", true}, {"/Filter /NoSuchDecode ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const std::string path = dir.file("docs/image.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
                             "/Resources << /XObject << /Im 5 0 R >> >> >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                             std::string("<< /Type /XObject /Subtype /Image /Width 8 /Height 4 /BitsPerComponent 8 "
                                         "/ColorSpace /DeviceGray ") +
                                 c.filter + "/Length 32 >>\nstream\n" + samples + "\nendstream"}));
    const std::string original = dir.file("image-original.pdf");
    fs::copy_file(path, original, fs::copy_options::overwrite_existing);
    COrvaloUnekDoc* doc = open(path);
    ASSERT_NE(doc, nullptr);
    // The box as the Redact image tool leaves it on the page.
    ZPPage* page = doc->GetPageView()->GetCurPage();
    ASSERT_NE(page, nullptr);
    int status = 0;
    ASSERT_NE(zpPageGetVisList(page, &status), nullptr);
    const ZPRect area{140, 100, 120, 140};
    ZPColour grey = zpColourMakeGray(0.5f);
    ZPVisual* box = zpPageDrawRect(page, &area, nullptr, "add rectangle", 1, nullptr, &grey, 0);
    ASSERT_NE(box, nullptr);
    zpPathSetRedactMark(box, 1);
    doc->SetModifiedFlag(true);
    messages.clear();
    doc->OnFileSave();
    if (c.burnt) {
      EXPECT_TRUE(messages.empty()) << messages[0];
      // The redaction colour under the box, the ramp elsewhere.
      // pdfimages writes the grey samples as a portable pixmap, three bytes a pixel.
      ToolRun ppm = runStdout("pdfimages " + q(path) + " " + q(dir.file("burnt")) + " && tail -c 96 " +
                              q(dir.file("burnt-000.ppm")));
      ASSERT_EQ(ppm.out.size(), 96u) << ppm.out;
      for (int i = 0; i < 32; i++) {
        const bool under = i / 8 < 2 && i % 8 < 4;
        EXPECT_EQ(static_cast<unsigned char>(ppm.out[size_t(3 * i)]), under ? 0 : 100 + 4 * i) << "sample " << i;
      }
      EXPECT_FALSE(doc->IsModified());
    } else {
      EXPECT_TRUE(anyMessageHas("cannot be burnt into image")) << (messages.empty() ? "" : messages.back());
      EXPECT_TRUE(sameBytes(path, original));
      EXPECT_FALSE(fs::exists(dir.file("docs/image backup.pdf")));
      EXPECT_TRUE(doc->IsModified());
      doc->Modify(false);
    }
    EXPECT_TRUE(manager().CloseDocument(doc));
    fs::remove(dir.file("docs/image backup.pdf"));
  }
}

TEST(DocSave, OnADisplay) { ExpectPassesUnderXvfb(kInner, "DocSaveOnDisplay.*", 12); }

}  // namespace
