// The real program saving on a display of its own: Ctrl+S replaces the file with a complete one
// and keeps the old one as its backup; an unwritable folder leaves the file alone and says why;
// an autosave outlives a killed program and is offered, and recovered, at the next start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gui/shell/window_testutil.h"

namespace {

namespace fs = std::filesystem;

class SaveProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("xvfb-run") || !exists("/usr/bin/python3") || !have("qpdf") || !have("pdfinfo"))
      GTEST_SKIP() << "xvfb-run, python3, qpdf and pdfinfo are needed";
    fs::create_directories(user.dir.file("docs"));
    file = user.dir.file("docs/five.pdf");
    ASSERT_TRUE(makeWindowTestPdf(user.dir, "pages:5", file));
    old = user.dir.file("old.pdf");
    fs::copy_file(file, old);
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  std::string state() const { return readFile(user.statePath()); }
  bool same(const std::string& a, const std::string& b) { return run("cmp -s " + q(a) + " " + q(b)).status == 0; }
  std::string firstPageRotation(const std::string& path) {
    ToolRun r = run("pdfinfo -f 1 -l 1 " + q(path) + " | sed -n 's/^Page *1 rot: *//p'");
    return r.out.substr(0, r.out.find('\n'));
  }
  WindowUser user;
  std::string file, old;
};

// A first save asks for the author name the file records; the name is kept for the next ones.
TEST_F(SaveProgramTest, CtrlSWritesACheckedFileAndKeepsTheOldAsItsBackup) {
  Child window = startWindow(user, {file}, {"TAVELO_TEST_KEYS=Turn,Ctrl+S", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  ASSERT_TRUE(waitForState(user.statePath(), "len(s['keys']) == 2 and not s['document']['modified']", 180))
      << log() << state();
  EXPECT_NE(readFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini").find("Ada Lovelace"), std::string::npos);
  EXPECT_EQ(stateQuery(user.statePath(), "s['keys'][0]['turned']"), "True");
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  EXPECT_EQ(qpdfPages(file), 5);
  EXPECT_EQ(firstPageRotation(file), "90");
  EXPECT_TRUE(same(user.dir.file("docs/five backup.pdf"), old));
  EXPECT_EQ(stateQuery(user.statePath(), "s['messages']"), "[]");
}

// The user's own road: Delete Pages answered with "Page:" 2 to 3, then Ctrl+S.
TEST_F(SaveProgramTest, DeletingPagesTwoAndThreeThenCtrlSWritesThreePages) {
  Child window = startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3145", "TAVELO_TEST_ANSWERS=form=2|3||#1;ok",
                                            "TAVELO_TEST_KEYS=Ctrl+S"});
  ASSERT_TRUE(waitForState(user.statePath(), "len(s['keys']) == 1 and not s['document']['modified']", 180))
      << log() << state();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  EXPECT_EQ(qpdfPages(file), 3) << state();
  EXPECT_TRUE(same(user.dir.file("docs/five backup.pdf"), old));
  EXPECT_EQ(stateQuery(user.statePath(), "s['messages']"), "[]");
}

TEST_F(SaveProgramTest, AnUnwritableFolderLeavesTheFileAndSaysWhy) {
  if (geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
  chmod(user.dir.file("docs").c_str(), 0555);
  Child window = startWindow(user, {file}, {"TAVELO_TEST_KEYS=Turn,Ctrl+S", "TAVELO_TEST_ANSWERS=ok"});
  const bool saved = waitForState(user.statePath(), "len(s['keys']) == 2 and s['messages']", 180);
  chmod(user.dir.file("docs").c_str(), 0755);
  ASSERT_TRUE(saved) << log() << state();
  EXPECT_EQ(stateQuery(user.statePath(), "any('Permission denied' in m for m in s['messages'])"), "True") << state();
  EXPECT_EQ(stateQuery(user.statePath(), "s['document']['modified'] and s['document']['loaded']"), "True");
  EXPECT_TRUE(same(file, old));
}

TEST_F(SaveProgramTest, AnAutosaveOfAKilledProgramIsOfferedAndRecoveredAtTheNextStart) {
  // Autosave on, every minute; the program's clock runs so fast that a minute passes at once.
  const std::string prefs = user.home + "/.config/TaveloPDF/Corvane PDF.cfg";
  fs::create_directories(fs::path(prefs).parent_path());
  std::ofstream(prefs) << "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[PREFS]\n"
                       << "Do Auto Save =1;\nAuto Save Interval =1;\n[-- END --]\n";
  const std::string autosave = user.home + "/.local/share/TaveloPDF/five (autosave).pdf";
  {
    Child window = startWindow(user, {file}, {"TAVELO_TEST_KEYS=Turn", "TAVELO_TEST_CLOCK_SCALE=600"});
    ASSERT_TRUE(waitForState(user.statePath(), "len(s['keys']) == 1", 180)) << log() << state();
    ASSERT_TRUE(waitForFilledFile(autosave, 60)) << log() << state();
    // Complete once qpdf accepts it (the engine writes beside it and renames).
    EXPECT_EQ(run("qpdf --check " + q(autosave)).status, 0);
    struct stat status;
    ASSERT_EQ(stat(autosave.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Killed: nothing closes the document, so the autosave file stays.
  }
  ASSERT_TRUE(fs::exists(autosave));
  EXPECT_TRUE(same(file, old));
  fs::remove(user.statePath());
  fs::remove(user.state + "/dialogs.json");
  const std::string recovered = user.dir.file("docs/five (recovered).pdf");
  Child again = startWindow(user, {file}, {"TAVELO_TEST_ANSWERS=yes;file=" + recovered});
  ASSERT_TRUE(waitForState(user.statePath(), "s.get('document') and s['document']['path'].endswith('(recovered).pdf') and " +
                                                 std::string(kViewDrawn),
                           180))
      << log() << state();
  const std::string dialogs = user.state + "/dialogs.json";
  EXPECT_EQ(stateQuery(dialogs, "[d['answer'] for d in s]"), "['yes', 'file']") << readFile(dialogs);
  EXPECT_EQ(stateQuery(user.statePath(), "any(\"An 'autosave' backup\" in m for m in s['messages'])"), "True");
  EXPECT_EQ(firstPageRotation(recovered), "90");
  EXPECT_EQ(qpdfPages(recovered), 5);
  EXPECT_FALSE(fs::exists(autosave));
  EXPECT_TRUE(same(file, old));
}

}  // namespace
