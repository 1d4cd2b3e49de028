// The font-example worker: it writes one example picture for each family and style of the fonts it
// walks, named by the digest of the names, skips the pictures that exist (a deleted one is drawn
// again next run), runs once, tells the window through its callbacks on its own thread only, and
// stops when asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/dialogs/fontfamilies.h"
#include "gui/shell/fontexamples.h"
#include "runtime/global.h"
#include "tool_testutil.h"

namespace {

const char* const kFonts[] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"};
const std::string kTemplate = taveloSourceDataDir() + "/fonts/New Document.pdt";

int pictures(const std::string& folder) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) n += e.is_regular_file();
  return n;
}

// A folder with two Liberation Sans faces, a HOME of its own, and the worker's callbacks recorded.
class FontExamplesTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  TempDir dir;
  std::unique_ptr<ScopedEnv> home, cacheHome;
  std::mutex lock;
  std::vector<std::pair<bool, std::thread::id>> reading;
  std::vector<std::pair<int, int>> finished;
  std::thread::id finishedOn;

  void SetUp() override {
    for (const char* f : kFonts)
      if (!exists(f)) GTEST_SKIP() << "needs fonts-liberation2 (" << f << ")";
    if (!have("convert")) GTEST_SKIP() << "needs imagemagick";
    std::filesystem::create_directories(dir.file("fonts"));
    for (const char* f : kFonts)
      std::filesystem::create_symlink(f, dir.file("fonts/") + std::filesystem::path(f).filename().string());
    home = std::make_unique<ScopedEnv>("HOME", dir.path.c_str());
    cacheHome = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", dir.file("cache").c_str());
  }
  FontExampleJob job(const std::string& templatePath = kTemplate) {
    FontExampleJob j;
    j.templatePath = templatePath;
    j.folder = dir.file("font-example");
    j.fontFolders = {dir.file("fonts")};
    j.fontCache = dir.file("fontcache");
    j.readingFonts = [this](bool on) {
      std::lock_guard<std::mutex> hold(lock);
      reading.emplace_back(on, std::this_thread::get_id());
    };
    j.finished = [this](int status, int written) {
      std::lock_guard<std::mutex> hold(lock);
      finished.emplace_back(status, written);
      finishedOn = std::this_thread::get_id();
    };
    return j;
  }
  // One worker run to its end.
  void runOnce(FontExampleJob j) {
    FontExampleWorker worker;
    ASSERT_TRUE(worker.Start(global.global, std::move(j)));
    for (int i = 0; i < 600 && !worker.IsDone(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(worker.IsDone());
    EXPECT_FALSE(worker.IsRunning());
  }
};

TEST_F(FontExamplesTest, WritesOneExamplePerFaceAndLaterOnlyTheMissingOnes) {
  runOnce(job());
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], std::make_pair(0, 2));
  const std::string folder = dir.file("font-example");
  EXPECT_EQ(pictures(folder), 2);
  for (const char* style : {"Regular", "Bold"}) {
    const std::string png = FontCachePath(folder, "Liberation Sans", style);
    ASSERT_TRUE(exists(png)) << style;
    EXPECT_EQ(run("identify -format '%w %h' " + q(png)).out, "70 21") << style;
    const std::string dark =
        run("convert " + q(png) + " -colorspace gray -threshold 50% -format '%[fx:round((1-mean)*w*h)]' info:").out;
    EXPECT_GT(std::atoi(dark.c_str()), 30) << style << ": the sample is drawn";
  }
  // The window hears of the list being read, on the worker's thread, never on the caller's.
  ASSERT_EQ(reading.size(), 2u);
  EXPECT_TRUE(reading[0].first);
  EXPECT_FALSE(reading[1].first);
  EXPECT_NE(reading[0].second, std::this_thread::get_id());
  EXPECT_NE(finishedOn, std::this_thread::get_id());

  // The next run draws only the picture that was deleted.
  std::filesystem::remove(FontCachePath(folder, "Liberation Sans", "Bold"));
  finished.clear();
  runOnce(job());
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], std::make_pair(0, 1));
  EXPECT_EQ(pictures(folder), 2);
}

TEST_F(FontExamplesTest, RunsOncePerWorkerAndStopsWhenAsked) {
  FontExampleWorker worker;
  ASSERT_TRUE(worker.Start(global.global, job()));
  EXPECT_FALSE(worker.Start(global.global, job())) << "a second start while running";
  worker.Stop();
  EXPECT_TRUE(worker.IsDone());
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_FALSE(worker.Start(global.global, job())) << "done for the rest of the run";
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_LE(finished[0].second, 2);
}

TEST_F(FontExamplesTest, AMissingTemplateEndsTheWorkWithItsError) {
  runOnce(job(dir.file("no-such-template.pdt")));
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_NE(finished[0].first, 0);
  EXPECT_EQ(finished[0].second, 0);
  EXPECT_EQ(pictures(dir.file("font-example")), 0);
}

}  // namespace
