// Autosave files hold a user's unsaved work: they are made for that user alone and never written
// through a name someone else prepared.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "doc_testutil.h"
#include "document/zpdoc_state.h"

namespace {

// Runs autosaves of an open one-page PDF and checks the rights, the target and the place of what
// lands on disk. SetUp writes report.pdf into a temporary folder and opens it; each test then asks
// for the autosave name that belongs to that path and looks at the file system after the call.
// XDG_DATA_HOME points into the same temporary folder, which is why dir has to be declared before
// data.
class AutosaveFiles : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  std::string original;
  ZPDoc* doc = nullptr;

  void SetUp() override {
    ensureStopOperators();
    original = dir.file("report.pdf");
    std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
    std::ofstream(original, std::ios::binary) << pdf;
    doc = zpDocOpen(original.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  // Runs before the members are destroyed, so the document is closed while the engine contexts
  // still exist.
  void TearDown() override { zpDocClose(doc); }

  std::string autosavePath() {
    char path[ZPDOC_AUTOSAVE_PATH_SIZE];
    EXPECT_EQ(zpDocMakeAutosavePath(path, original.c_str()), 0);
    return path;
  }
};

std::string contents(const std::string& path) {
  std::ostringstream out;
  out << std::ifstream(path, std::ios::binary).rdbuf();
  return out.str();
}

TEST_F(AutosaveFiles, AreReadableByTheirUserAloneAlsoWhenAnOldOneWasOpenToOthers) {
  const std::string autosave = autosavePath();
  // Under a mask of 022 a plain create with 0666 gives 0644, so the 0600 expected below has to
  // come from the autosave itself.
  const mode_t mask = umask(022);
  ASSERT_EQ(zpDocAutosave(doc, nullptr, 0, nullptr), 0) << dvkErrorGetMessage();
  struct stat status;
  ASSERT_EQ(stat(autosave.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // One left from an older version with wider rights is narrowed on the next autosave.
  chmod(autosave.c_str(), 0644);
  ASSERT_EQ(zpDocAutosave(doc, nullptr, 0, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(stat(autosave.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  umask(mask);
}

TEST_F(AutosaveFiles, ALinkPlantedAtTheNameIsRefusedAndItsTargetKept) {
  const std::string autosave = autosavePath();
  const std::string victim = dir.file("victim.txt");
  std::ofstream(victim) << "keep me";
  // symlink needs the parent folder; create_directories accepts one that is already there.
  std::filesystem::create_directories(std::filesystem::path(autosave).parent_path());
  ASSERT_EQ(symlink(victim.c_str(), autosave.c_str()), 0);
  EXPECT_EQ(zpDocAutosave(doc, nullptr, 0, nullptr), DVK_ERR_CREATE_FAILED);
  EXPECT_EQ(contents(victim), "keep me");
  // The link has to survive as well: an autosave that replaced it with a new file would also leave
  // the victim's text intact.
  EXPECT_TRUE(std::filesystem::is_symlink(autosave));
}

TEST_F(AutosaveFiles, WithoutADataFolderNothingIsWrittenBesideTheDocument) {
  // The data folder cannot be made: a file stands where its parent should be.
  const std::string blocked = dir.file("blocked");
  std::ofstream(blocked) << "x";
  // The document was opened in SetUp, so only the autosave calls below meet this setting.
  ScopedEnv noData{"XDG_DATA_HOME", blocked.c_str()};
  char path[ZPDOC_AUTOSAVE_PATH_SIZE];
  EXPECT_EQ(zpDocMakeAutosavePath(path, original.c_str()), DVK_ERR_CREATE_FAILED);
  EXPECT_NE(zpDocAutosave(doc, nullptr, 0, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("report (autosave).pdf")));
}

}  // namespace
