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

#include "gui/controls/singleinstance.h"
#include "gui/controls/unekcommandlineinfo.h"
#include "runtime/diag.h"
#include "testutil.h"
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

namespace {

// The lines of a file, without their ends.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

// A file opened in a new window: the path reaches the started program as one argument whatever it
// holds (blanks, quotes, shell syntax, more than 260 characters), and the options that follow it
// keep the new instance from handing the file back to the running one.
TEST(NewInstance, PathReachesTheStartedProgramAsOneArgumentAndIsNeverHandedBack) {
  ScopedGlobal global;
  TempDir dir;
  // What a shell would run creates this file in the working folder.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string marker = std::string(here) + "/tvtest-new-instance-ran";
  std::string folder = dir.path;
  while (folder.size() < 300) folder += "/a folder with a long name, 0123456789";
  ASSERT_EQ(run("mkdir -p " + q(folder)).status, 0);
  const std::string path = folder + "/it's \"odd\" $(touch tvtest-new-instance-ran); `touch tvtest-new-instance-ran` & |.pdf";
  writeFile(path, "%PDF-1.4\n");

  // The arguments, with the main window's place and no new-document size.
  std::vector<std::string> args = NewInstanceArguments("/prog", path, 10, 20, 0, 0, 1, 0);
  EXPECT_EQ(args, (std::vector<std::string>{"/prog", path, "/wtop=10", "/wleft=20", "/numNewPages=1", "/newDoc=0"}));
  // A new document's size is truncated, and given only when both sides are non-zero.
  args = NewInstanceArguments("/prog", path, -5, 0, 595.9f, 842.2f, 3, 1);
  EXPECT_EQ(std::vector<std::string>(args.begin() + 2, args.end()),
            (std::vector<std::string>{"/wtop=-5", "/wleft=0", "/numNewPages=3", "/newDoc=1", "/width=595", "/height=842"}));
  EXPECT_EQ(NewInstanceArguments("/prog", path, 0, 0, 595, 0.5f, 1, 1).size(), 6u);
  // A relative name is taken from our working folder, never as an option of the new instance.
  EXPECT_EQ(NewInstanceArguments("/prog", "-x.pdf", 0, 0, 0, 0, 1, 0)[1], std::string(here) + "/-x.pdf");

  // What the started instance makes of them: its one file, placed beside us, and no hand-off.
  args = NewInstanceArguments("/prog", path, 10, 20, 0, 0, 1, 0);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::string handed;
  EXPECT_FALSE(SingleInstanceHandOffPath(int(argv.size()), argv.data(), handed));
  EXPECT_TRUE(SingleInstanceHandOffPath(2, argv.data(), handed));  // the file alone would be handed over
  CUnekCommandLineInfo info;
  ParseCommandLine(info, int(argv.size()), argv.data());
  ASSERT_EQ(info.m_nFileCount, 1);
  EXPECT_EQ(info.GetStartFileText().utf8_string(), path);
  EXPECT_EQ(info.m_nWindowTop, 10);
  EXPECT_EQ(info.m_nWindowLeft, 20);
  EXPECT_EQ(info.m_nNumNewPages, 1);

  // Started for real: a program that writes its arguments one a line gets them as they were.
  const std::string program = dir.file("record args"), out = dir.file("args.txt");
  writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + q(out + ".part") + " && mv " +
                         q(out + ".part") + " " + q(out) + "\n");
  ASSERT_EQ(chmod(program.c_str(), 0700), 0);
  ASSERT_EQ(StartProgramInstance(program, path, 10, 20, 0, 0, 1, 0), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!exists(out) && std::chrono::steady_clock::now() < end) usleep(20000);
  EXPECT_EQ(lines(readFile(out)), std::vector<std::string>(args.begin() + 1, args.end()));
  EXPECT_FALSE(exists(marker));

  // A program that cannot be started says so.
  EXPECT_EQ(StartProgramInstance(dir.file("missing"), path, 0, 0, 0, 0, 1, 0), DVK_ERR_OPEN_FAILED);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Unable to start"), std::string::npos);
}
