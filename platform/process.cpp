#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace {

int64_t nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleepMs(int ms) {
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Waits for pid; ECHILD/other failures are reported as -1.
pid_t waitNoIntr(pid_t pid, int* status, int options) {
  for (;;) {
    pid_t r = waitpid(pid, status, options);
    if (r >= 0 || errno != EINTR) return r;
  }
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool actionsReady = false;
  bool attrReady = false;
  ~SpawnSetup() {
    if (actionsReady) posix_spawn_file_actions_destroy(&actions);
    if (attrReady) posix_spawnattr_destroy(&attr);
  }
  // Standard input from /dev/null, standard output to stdoutPath when given; the child in a process
  // group of its own (a time-out ends whatever it started, and Ctrl+C meant for us leaves it
  // running) with the default signal state (a blocked or ignored signal of ours does not leak into
  // it). 0 or the posix_spawn error.
  int Prepare(const char* stdoutPath) {
    int err = posix_spawn_file_actions_init(&actions);
    if (err == 0) {
      actionsReady = true;
      err = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (err == 0 && stdoutPath)
      err = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err == 0) {
      err = posix_spawnattr_init(&attr);
      if (err == 0) attrReady = true;
    }
    if (err != 0) return err;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD}) sigaddset(&defaults, sig);
    err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (err == 0) err = posix_spawnattr_setpgroup(&attr, 0);
    if (err == 0) err = posix_spawnattr_setsigmask(&attr, &none);
    if (err == 0) err = posix_spawnattr_setsigdefault(&attr, &defaults);
    return err;
  }
  // Starts argv[0] (a bare name is looked up on PATH) as Prepare set up. 0 or the posix_spawn error.
  int Spawn(const char* const argv[], pid_t* pid) {
    char* const* args = const_cast<char* const*>(argv);
    if (strchr(argv[0], '/')) return posix_spawn(pid, argv[0], &actions, &attr, args, environ);
    return posix_spawnp(pid, argv[0], &actions, &attr, args, environ);
  }
};

}  // namespace

PlatformProcessResult platformRunProcess(const char* const argv[], int timeoutMs, const char* stdoutPath,
                                         int* exitStatus, int* sysError) {
  if (exitStatus) *exitStatus = -1;
  if (sysError) *sysError = 0;
  if (!argv || !argv[0] || !argv[0][0]) {
    if (sysError) *sysError = EINVAL;
    return PLATFORM_PROCESS_SPAWN_FAILED;
  }

  SpawnSetup setup;
  int err = setup.Prepare(stdoutPath);
  if (err != 0) {
    if (sysError) *sysError = err;
    return PLATFORM_PROCESS_SPAWN_FAILED;
  }

  pid_t pid = -1;
  err = setup.Spawn(argv, &pid);
  if (err != 0) {
    if (sysError) *sysError = err;
    return PLATFORM_PROCESS_SPAWN_FAILED;
  }

  int status = 0;
  int64_t deadline = timeoutMs >= 0 ? nowMs() + timeoutMs : 0;
  int pause = 1;
  for (;;) {
    pid_t r = waitNoIntr(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) {
      if (sysError) *sysError = errno;
      return PLATFORM_PROCESS_SPAWN_FAILED;
    }
    if (timeoutMs >= 0 && nowMs() >= deadline) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitNoIntr(pid, &status, 0);
      return PLATFORM_PROCESS_TIMEOUT;
    }
    sleepMs(pause);
    if (pause < 20) pause *= 2;
  }

  if (WIFEXITED(status)) {
    if (exitStatus) *exitStatus = WEXITSTATUS(status);
    return PLATFORM_PROCESS_EXITED;
  }
  if (exitStatus) *exitStatus = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  return PLATFORM_PROCESS_SIGNALLED;
}

int platformStartProcess(const char* const argv[], int* sysError) {
  if (sysError) *sysError = 0;
  if (!argv || !argv[0] || !argv[0][0]) {
    if (sysError) *sysError = EINVAL;
    return -1;
  }
  SpawnSetup setup;
  int err = setup.Prepare(nullptr);
  pid_t pid = -1;
  if (err == 0) err = setup.Spawn(argv, &pid);
  if (err != 0) {
    if (sysError) *sysError = err;
    return -1;
  }
  // Nobody waits for the program: a thread of its own reaps it when it ends.
  try {
    std::thread([pid] {
      int status = 0;
      waitNoIntr(pid, &status, 0);
    }).detach();
  } catch (...) {
    // Without a thread the ended program stays a zombie until we end; it still runs.
  }
  return int(pid);
}
