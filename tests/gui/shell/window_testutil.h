// Running the real program on a display of its own (xvfb-run -a) with a fresh HOME and runtime
// folder, and reading the state it writes for tests (TAVELO_TEST_STATE).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/gui_testutil.h"
#include "tool_testutil.h"

inline std::string taveloProgram() { return std::string(TAVELO_BIN_DIR) + "/TaveloPDF"; }

inline double monotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Where the tests keep what a person should look at (screenshots), inside the build tree.
inline std::string testArtefactFolder() {
  std::string dir = std::string(TAVELO_BIN_DIR) + "/../tests/artefacts";
  mkdir(dir.c_str(), 0755);
  return dir;
}

// One user's world: HOME, the runtime folder (0700) and the folder of the test state.
struct WindowUser {
  TempDir dir;
  std::string home = dir.file("home");
  std::string runtime = dir.file("run");
  std::string state = dir.file("state");
  WindowUser() {
    mkdir(home.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    mkdir(state.c_str(), 0700);
  }
  std::string statePath() const { return state + "/state.json"; }
  std::string instanceFolder() const { return runtime + "/TaveloPDF"; }
};

// A started process; the destructor ends it (SIGKILL) if the test did not wait for it.
struct Child {
  pid_t pid = -1;
  int status = -1;  // exit code once waited for; -1 for a signal or a time-out
  bool done = false;
  Child() = default;
  Child(const Child&) = delete;
  Child(Child&& o) noexcept : pid(o.pid), status(o.status), done(o.done) { o.pid = -1; }
  ~Child() {
    if (pid > 0 && !done) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // Waits up to seconds; true when it ended.
  bool wait(double seconds) {
    if (done) return true;
    double end = monotonicSeconds() + seconds;
    while (monotonicSeconds() < end) {
      int raw = 0;
      pid_t r = waitpid(pid, &raw, WNOHANG);
      if (r == pid) {
        done = true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

// Starts argv with the user's environment (and extra NAME=VALUE entries), its output into log,
// in a process group of its own so the destructor ends everything it started.
inline Child spawnAs(const WindowUser& user, const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnv, const std::string& log) {
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    setpgid(0, 0);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    setenv("HOME", user.home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", user.runtime.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TAVELO_TEST_COMMANDS"})
      unsetenv(name);
    setenv("TAVELO_TEST_STATE", user.state.c_str(), 1);
    setenv("ASAN_OPTIONS", DisplayAsanOptions().c_str(), 1);
    for (const std::string& entry : extraEnv) putenv(strdup(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return child;
}

// The program on a display of its own.
inline Child startWindow(const WindowUser& user, const std::vector<std::string>& args = {},
                         const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> argv = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", taveloProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawnAs(user, argv, extraEnv, user.dir.file("window.log"));
}

// Waits until path exists; false after seconds.
inline bool waitForFile(const std::string& path, double seconds) {
  double end = monotonicSeconds() + seconds;
  while (monotonicSeconds() < end) {
    if (exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A Python expression over the state file's JSON (named s), printed; empty when it fails.
inline std::string stateQuery(const std::string& statePath, const std::string& expression) {
  ToolRun r = runStdout("/usr/bin/python3 -c " + q("import json,sys; s=json.load(open(sys.argv[1])); print(" + expression + ")") +
                        " " + q(statePath) + " 2>/dev/null");
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == ' ')) r.out.pop_back();
  return r.status == 0 ? r.out : std::string();
}

// User plus system CPU seconds a process has used (/proc/PID/stat); negative when it is gone.
inline double cpuSeconds(pid_t pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; i++) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}
