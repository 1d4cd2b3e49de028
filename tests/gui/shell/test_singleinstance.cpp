// The single-instance lock, the hand-off socket and the rule of what a second start hands over.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/shell/singleinstance.h"
#include "tool_testutil.h"

namespace {

// Paths that reach the listener's handler, and a way to wait for them.
struct Received {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> paths;
  CSingleInstance::PathHandler handler() {
    return [this](const std::string& path) {
      std::lock_guard<std::mutex> hold(lock);
      paths.push_back(path);
      changed.notify_all();
    };
  }
  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(5), [&] { return paths.size() >= count; });
  }
};

mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(SingleInstance, HandsOverOnlyOneExistingFile) {
  TempDir dir;
  const std::string pdf = dir.file("a.pdf");
  writeFile(pdf, "%PDF-1.4\n");
  writeFile(dir.file("b.pdf"), "%PDF-1.4\n");
  struct Case {
    std::vector<std::string> args;
    bool handsOver;
  } cases[] = {
      {{"TaveloPDF"}, false},                               // no argument
      {{"TaveloPDF", pdf}, true},                           // one existing file
      {{"TaveloPDF", pdf, dir.file("b.pdf")}, false},       // two files: a full instance
      {{"TaveloPDF", dir.file("missing.pdf")}, false},      // no such file
      {{"TaveloPDF", pdf + "*print"}, false},               // a tail is not part of a name
      {{"TaveloPDF", "/page=3"}, false},                    // an option
      {{"TaveloPDF", dir.path}, false},                     // a folder
      {{"TaveloPDF", ""}, false},                           // an empty argument
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv;
    for (const auto& a : c.args) argv.push_back(a.c_str());
    std::string path;
    EXPECT_EQ(SingleInstanceHandOffPath(int(argv.size()), argv.data(), path), c.handsOver)
        << (c.args.size() > 1 ? c.args[1] : "(none)");
  }
  // A relative name is handed over as the absolute path (the first instance works elsewhere).
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  const char* relative[] = {"TaveloPDF", "a.pdf"};
  std::string path;
  EXPECT_TRUE(SingleInstanceHandOffPath(2, relative, path));
  ASSERT_EQ(chdir(here), 0);
  char* real = realpath(pdf.c_str(), nullptr);
  EXPECT_EQ(path, real);
  free(real);
}

TEST(SingleInstance, FolderIsPrivateUnderTheRuntimeFolderOrTheDataFolder) {
  TempDir dir;
  mkdir(dir.file("run").c_str(), 0700);
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.file("run").c_str());
    std::string folder;
    ASSERT_EQ(SingleInstanceFolder(folder), 0);
    EXPECT_EQ(folder, dir.file("run") + "/TaveloPDF");
    EXPECT_EQ(modeOf(folder), 0700u);
    // A folder others may enter is closed again.
    chmod(folder.c_str(), 0755);
    ASSERT_EQ(SingleInstanceFolder(folder), 0);
    EXPECT_EQ(modeOf(folder), 0700u);
  }
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv data("XDG_DATA_HOME", dir.file("data").c_str());
    std::string folder;
    ASSERT_EQ(SingleInstanceFolder(folder), 0);
    EXPECT_EQ(folder, dir.file("data") + "/TaveloPDF/run");
    EXPECT_EQ(modeOf(folder), 0700u);
  }
  {
    // A plain file where the folder should be is refused.
    mkdir(dir.file("odd").c_str(), 0700);
    writeFile(dir.file("odd") + "/TaveloPDF", "not a folder");
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.file("odd").c_str());
    std::string folder;
    EXPECT_NE(SingleInstanceFolder(folder), 0);
  }
}

TEST(SingleInstance, FirstHoldsTheLockAndLeavesNothingBehind) {
  TempDir dir;
  Received received;
  {
    CSingleInstance first(dir.path);
    ASSERT_EQ(first.Acquire(), 0);
    CSingleInstance second(dir.path);
    EXPECT_EQ(second.Acquire(), 1);
    EXPECT_FALSE(second.IsFirst());
    EXPECT_NE(second.Listen(received.handler(), geteuid()), 0);  // only the holder listens
    ASSERT_EQ(first.Listen(received.handler(), geteuid()), 0);
    EXPECT_TRUE(exists(first.LockPath()));
    EXPECT_TRUE(exists(first.SocketPath()));
  }
  EXPECT_FALSE(exists(dir.file("instance.lock")));
  EXPECT_FALSE(exists(dir.file("instance.sock")));
  // With the first gone, the next start is the first again.
  CSingleInstance next(dir.path);
  EXPECT_EQ(next.Acquire(), 0);
}

TEST(SingleInstance, PathGoesFromAnotherProcessToTheListener) {
  TempDir dir;
  Received received;
  CSingleInstance first(dir.path);
  ASSERT_EQ(first.Acquire(), 0);
  ASSERT_EQ(first.Listen(received.handler(), geteuid()), 0);
  const std::string path = "/some folder/naïve file.pdf";
  pid_t child = fork();
  if (child == 0) _exit(CSingleInstance::SendPath(dir.path, path) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(received.waitFor(1));
  EXPECT_EQ(received.paths[0], path);
}

TEST(SingleInstance, PeerOfAnotherUserIsRefusedBeforeItsPathIsRead) {
  TempDir dir;
  Received received;
  CSingleInstance first(dir.path);
  ASSERT_EQ(first.Acquire(), 0);
  // Tests cannot change user: the listener expects someone else, so we are "another user".
  ASSERT_EQ(first.Listen(received.handler(), geteuid() + 1), 0);
  EXPECT_FALSE(CSingleInstance::SendPath(dir.path, "/tmp/x.pdf"));
  EXPECT_EQ(first.RefusedPeers(), 1);
  EXPECT_TRUE(received.paths.empty());

  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(SingleInstancePeerIs(pair[0], geteuid()));
  EXPECT_FALSE(SingleInstancePeerIs(pair[0], geteuid() + 1));
  close(pair[0]);
  close(pair[1]);
}

// Sends raw bytes to the listener and closes.
void sendRaw(const std::string& socketPath, const std::string& bytes, bool halfClose) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    ssize_t ignored = write(fd, bytes.data(), bytes.size());
    (void)ignored;
    if (halfClose) shutdown(fd, SHUT_WR);
    char answer;
    ignored = read(fd, &answer, 1);
  }
  close(fd);
}

TEST(SingleInstance, MalformedHandOffsAreDroppedAndTheListenerGoesOn) {
  TempDir dir;
  Received received;
  CSingleInstance first(dir.path);
  ASSERT_EQ(first.Acquire(), 0);
  ASSERT_EQ(first.Listen(received.handler(), geteuid()), 0);
  auto header = [](const char* magic, uint32_t kind, uint32_t length) {
    std::string h(magic, 4);
    h.append(reinterpret_cast<const char*>(&kind), 4);
    h.append(reinterpret_cast<const char*>(&length), 4);
    return h;
  };
  const std::string hostile[] = {
      "",                                                 // nothing at all
      "TVH",                                              // a cut header
      header("XXXX", 1, 5) + "/a.pd",                     // wrong magic
      header("TVHO", 2, 5) + "/a.pd",                     // another kind
      header("TVHO", 1, 0),                               // empty path
      header("TVHO", 1, 0xFFFFFFF0u) + "/a",              // a length far beyond what is sent
      header("TVHO", 1, 10) + "/a.pd",                    // shorter than it says
      header("TVHO", 1, 5) + std::string("/a\0pd", 5),    // a zero inside the path
  };
  for (const std::string& bytes : hostile) sendRaw(first.SocketPath(), bytes, true);
  ASSERT_TRUE(CSingleInstance::SendPath(dir.path, "/good.pdf"));
  ASSERT_TRUE(received.waitFor(1));
  EXPECT_EQ(received.paths, std::vector<std::string>{"/good.pdf"});
}

TEST(SingleInstance, SendWithoutAListenerFails) {
  TempDir dir;
  EXPECT_FALSE(CSingleInstance::SendPath(dir.path, "/a.pdf"));
  EXPECT_FALSE(CSingleInstance::SendPath(dir.path, ""));
}

}  // namespace

namespace {

// Hand-offs that arrive while one is being opened (its open shows a modal dialog, which takes
// events) wait and open afterwards, in arrival order, from the outermost call.
TEST(HandOffQueue, HandOffsDuringAnOpenWaitAndOpenInArrivalOrder) {
  CHandOffQueue queue;
  std::vector<std::string> opened;
  std::vector<bool> queuedAnswers;
  CHandOffQueue::Opener open = [&](const std::string& path) {
    opened.push_back(path);
    if (path == "a") {
      EXPECT_TRUE(queue.Busy());
      for (const char* next : {"b", "c", "d"}) queuedAnswers.push_back(queue.Receive(next, open));
      EXPECT_EQ(queue.Waiting(), 3u);
    }
  };
  EXPECT_TRUE(queue.Receive("a", open));
  EXPECT_EQ(opened, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(queuedAnswers, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(queue.Busy());
  EXPECT_EQ(queue.Waiting(), 0u);
  // An open that throws leaves the queue able to open the next one.
  EXPECT_THROW(queue.Receive("x", [](const std::string&) { throw std::runtime_error("open failed"); }),
               std::runtime_error);
  EXPECT_TRUE(queue.Receive("y", open));
  EXPECT_EQ(opened.back(), "y");
}

}  // namespace
