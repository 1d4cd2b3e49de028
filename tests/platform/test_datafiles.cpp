// Finding a data file: the data folder first, then the data folder beside the programs' bin folder.
#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include "platform/datafiles.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

// An ofstream does not create folders, so the parents come first. The temporary stream closes at
// the end of the statement, so the bytes are on disk before any lookup; empty bytes still leave an
// empty file.
void put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The buffer starts as "junk", so a lookup that fails must clear it for the tests to read "".
std::string find(const char* relative, int* status) {
  char path[512] = "junk";
  *status = platFindDataFile(relative, path, sizeof path);
  return path;
}

TEST(DataFiles, DataFolderFirstThenBesideTheProgram) {
  TempDir data, install;
  put(data.file("cmap/Both"), "data");
  put(data.file("cmap/Empty"), "");
  put(install.file("data/cmap/Both"), "program");
  put(install.file("data/cmap/Empty"), "program");
  put(install.file("data/cmap/ProgramOnly"), "program");
  // The expected paths run through "bin/..", which the system can only resolve when bin exists.
  fs::create_directories(install.file("bin"));
  fs::create_directories(data.file("cmap/Folder"));
  ScopedEnv dataDir("TAVELO_DATA_DIR", data.path.c_str());
  ScopedEnv programDir("TAVELO_PROGRAM_DIR", install.file("bin").c_str());
  int status = -1;
  EXPECT_EQ(find("cmap/Both", &status), data.file("cmap/Both"));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(find("/cmap/Both", &status), data.file("cmap/Both")) << "a leading '/' is not the root";
  // An empty file or a folder is no data file: the next folder's is taken.
  EXPECT_EQ(find("cmap/Empty", &status), install.file("bin") + "/../data/cmap/Empty");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(find("cmap/ProgramOnly", &status), install.file("bin") + "/../data/cmap/ProgramOnly");
  EXPECT_EQ(find("cmap/Folder", &status), "");
  EXPECT_EQ(status, ENOENT);
  EXPECT_EQ(find("cmap/Missing", &status), "");
  EXPECT_EQ(status, ENOENT);
  char small[8];
  // The 8 bytes are too few for the temporary folder's path, and the answer is the ENOENT of a
  // missing file, not a size error. A null name is told apart with EINVAL.
  EXPECT_EQ(platFindDataFile("cmap/Both", small, sizeof small), ENOENT) << "a path that does not fit is not found";
  EXPECT_EQ(platFindDataFile(nullptr, small, sizeof small), EINVAL);
}

}  // namespace
