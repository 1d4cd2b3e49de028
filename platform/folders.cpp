/*
 * Finds each folder from an environment variable first and a fallback second, builds the path in a
 * std::string and hands it to the caller through copyOut, which trims it and checks the size. The
 * XDG folders share xdgBase, which falls back on homeFolder; xdgFolder then adds the product
 * folder and creates it. Variables count only when they hold an absolute path, except
 * TAVELO_DATA_DIR, which may be relative.
 */
#include "platform/folders.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "platform/files.h"

#ifndef TAVELO_SOURCE_DATA_DIR
// Used when the build defines no folder; being relative, it is resolved against the current
// folder.
#define TAVELO_SOURCE_DATA_DIR "data"
#endif

namespace {
const char* const kProductFolder = "TaveloPDF";

// Takes text by value so that it can trim it; a lone "/" stays. The terminator needs room too: a
// path of 10 bytes needs a size of 11, and with 10 out becomes empty and the result is ERANGE.
int copyOut(std::string text, char* out, size_t size) {
  if (!out || size == 0) return EINVAL;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (text.size() >= size) {
    out[0] = 0;
    return ERANGE;
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

bool absolute(const char* path) { return path && path[0] == '/'; }

int homeFolder(std::string& home) {
  const char* env = getenv("HOME");
  if (absolute(env)) {
    home = env;
    return 0;
  }
  // The strings of entry lie in scratch, so pw_dir must be copied into home before scratch is
  // destroyed. A user without an entry gives status 0 with found null, hence the separate test.
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> scratch(16384);
  if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found || !absolute(found->pw_dir))
    return ENOENT;
  home = found->pw_dir;
  return 0;
}

// $variable/TaveloPDF, else home/fallback/TaveloPDF (XDG base directories), created 0700.
// The XDG base folder the variable names (absolute only), else the home folder's fallback.
int xdgBase(const char* variable, const char* fallback, std::string& base) {
  const char* env = getenv(variable);
  if (absolute(env)) {
    base = env;
  } else {
    int status = homeFolder(base);
    if (status) return status;
    base += fallback;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return 0;
}

int xdgFolder(const char* variable, const char* fallback, char* out, size_t size) {
  std::string base;
  if (int status = xdgBase(variable, fallback, base)) return status;
  // xdgBase has removed trailing separators, so "/cfg/" gives "/cfg/TaveloPDF".
  std::string folder = base + "/" + kProductFolder;
  int status = platMakeFolders(folder.c_str(), 0700, nullptr, 0);
  if (status) return status;
  return copyOut(folder, out, size);
}
}  // namespace

int platHomeFolder(char* out, size_t size) {
  std::string home;
  int status = homeFolder(home);
  return status ? status : copyOut(home, out, size);
}

int platXdgDataHome(char* out, size_t size) {
  std::string base;
  int status = xdgBase("XDG_DATA_HOME", "/.local/share", base);
  return status ? status : copyOut(base, out, size);
}

int platUserDataFolder(char* out, size_t size) { return xdgFolder("XDG_DATA_HOME", "/.local/share", out, size); }

int platUserConfigFolder(char* out, size_t size) { return xdgFolder("XDG_CONFIG_HOME", "/.config", out, size); }

int platCommonDataFolder(char* out, size_t size) {
  const char* env = getenv("TAVELO_COMMON_DATA");
  std::string folder = absolute(env) ? env : "/var/lib/TaveloPDF";
  // Shared by every user of the machine: readable by all, written by its owner.
  if (platMakeFolders(folder.c_str(), 0755, nullptr, 0) == 0 && access(folder.c_str(), R_OK | X_OK) == 0)
    return copyOut(folder, out, size);
  // Also reached when the shared folder exists but this user cannot list or enter it.
  return platUserDataFolder(out, size);
}

int platProgramFolder(char* out, size_t size) {
  const char* env = getenv("TAVELO_PROGRAM_DIR");
  if (absolute(env)) return copyOut(env, out, size);
  char exe[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
  if (n <= 0) return errno ? errno : ENOENT;
  // readlink writes no terminator, so the length must come from n.
  std::string path(exe, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ENOENT;
  // "/opt/t/app" gives "/opt/t"; a program directly under the root gives "/" rather than an empty
  // path.
  return copyOut(slash == 0 ? std::string("/") : path.substr(0, slash), out, size);
}

int platDataFolder(char* out, size_t size) {
  const char* env = getenv("TAVELO_DATA_DIR");
  if (env && *env) return copyOut(env, out, size);
  return copyOut(TAVELO_SOURCE_DATA_DIR, out, size);
}
