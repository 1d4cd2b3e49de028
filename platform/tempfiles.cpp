#include "platform/tempfiles.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
struct Registry {
  std::mutex mutex;
  std::vector<std::string> files;
  std::vector<std::string> folders;  // private folders: their files, then themselves
  pid_t owner = 0;          // the process that created the files; a forked child never deletes them
  std::string fallback;     // a random private folder, used when the fixed names cannot be trusted
};

// Never destroyed, so the exit handler can still use it after static destructors ran.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

void cleanupAtExit() { platTempFilesCleanup(); }

// Registers path for deletion at exit in list (files or folders).
void remember(std::vector<std::string> Registry::*list, const std::string& path) {
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  static std::once_flag atExitOnce;
  std::call_once(atExitOnce, [] { atexit(cleanupAtExit); });
  if (reg.owner != getpid()) {
    // What was registered before a fork belongs to the parent.
    reg.files.clear();
    reg.folders.clear();
    reg.owner = getpid();
  }
  (reg.*list).push_back(path);
}

// Creates the folder 0700 when missing and accepts it only when it is a real folder (not a link)
// owned by us; a folder of ours that others could read is closed to them.
bool ensurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  bool ok = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
  if (ok && (status.st_mode & 077)) ok = fchmod(fd, 0700) == 0;
  close(fd);
  return ok;
}

bool absolute(const char* path) { return path && path[0] == '/'; }

int copyOut(const std::string& text, char* out, size_t size) {
  if (!out || size == 0) return EINVAL;
  if (text.size() >= size) {
    out[0] = 0;
    return ENAMETOOLONG;
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}
}  // namespace

int platTempFolder(char* out, size_t size) {
  std::vector<std::string> candidates;
  const char* runtimeDir = getenv("XDG_RUNTIME_DIR");
  if (absolute(runtimeDir)) candidates.push_back(std::string(runtimeDir) + "/taveloPDF");
  std::string userPart = "/taveloPDF-" + std::to_string(geteuid());
  const char* tmpDir = getenv("TMPDIR");
  std::string base = absolute(tmpDir) ? tmpDir : "/tmp";
  while (!base.empty() && base.back() == '/') base.pop_back();
  candidates.push_back(base + userPart);
  if (base != "/tmp") candidates.push_back("/tmp" + userPart);
  for (const std::string& folder : candidates)
    if (ensurePrivateFolder(folder)) return copyOut(folder, out, size);

  // Someone else holds the fixed names: use a folder with an unpredictable name instead.
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  if (reg.fallback.empty() || !ensurePrivateFolder(reg.fallback)) {
    std::string pattern = "/tmp" + userPart + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return errno;
    reg.fallback = pattern;
  }
  return copyOut(reg.fallback, out, size);
}

int platTempFileCreate(const char* suffix, char* out, size_t size, int* fdOut) {
  if (fdOut) *fdOut = -1;
  if (!out || size == 0) return EINVAL;
  out[0] = 0;
  char folder[4096];
  int status = platTempFolder(folder, sizeof folder);
  if (status) return status;
  std::string suffixText = suffix ? suffix : "";
  if (suffixText.find('/') != std::string::npos) return EINVAL;
  std::string path = std::string(folder) + "/mvtv" + std::to_string(getpid()) + "-XXXXXX" + suffixText;
  if (path.size() >= size) return ENAMETOOLONG;
  int fd = mkostemps(path.data(), static_cast<int>(suffixText.size()), O_CLOEXEC);
  if (fd < 0) return errno;

  remember(&Registry::files, path);
  memcpy(out, path.c_str(), path.size() + 1);
  if (fdOut)
    *fdOut = fd;
  else
    close(fd);
  return 0;
}

int platTempFolderCreate(char* out, size_t size) {
  if (!out || size == 0) return EINVAL;
  out[0] = 0;
  char folder[4096];
  if (int status = platTempFolder(folder, sizeof folder)) return status;
  std::string path = std::string(folder) + "/mvtv" + std::to_string(getpid()) + "-XXXXXX";
  if (path.size() >= size) return ENAMETOOLONG;
  if (!mkdtemp(path.data())) return errno;
  remember(&Registry::folders, path);
  memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

int platTempFileForget(const char* path) {
  if (!path) return 0;
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  auto it = std::find(reg.files.begin(), reg.files.end(), path);
  if (it == reg.files.end()) return 0;
  reg.files.erase(it);
  return 1;
}

void platTempFilesCleanup() {
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  if (reg.owner == getpid()) {
    for (const std::string& path : reg.files) unlink(path.c_str());
    for (const std::string& folder : reg.folders) {
      // Only what the program put there: plain files one level down.
      if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
          if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) unlinkat(dirfd(dir), entry->d_name, 0);
        closedir(dir);
      }
      rmdir(folder.c_str());
    }
  }
  reg.files.clear();
  reg.folders.clear();
}

size_t platTempFileCount() {
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  return reg.owner == getpid() ? reg.files.size() : 0;
}
