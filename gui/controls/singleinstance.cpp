#include "gui/controls/singleinstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/folders.h"

namespace {

// The hand-off message: kind 1 (a file path, as the hand-off of a window message would carry),
// then the length of the UTF-8 path, then the path without a terminating zero.
struct HandOffHeader {
  char magic[4];
  uint32_t kind;
  uint32_t length;
};
constexpr char kMagic[4] = {'T', 'V', 'H', 'O'};
constexpr uint32_t kKindPath = 1;
constexpr uint32_t kMaxPath = 4096;
constexpr int kPeerTimeoutSeconds = 2;  // a peer that stalls is dropped, never waited on
constexpr char kAccepted = 1;

// A folder of our own for the instance files: made 0700, refused when it is not ours.
int privateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != geteuid()) return EPERM;
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return errno;
  return 0;
}

bool socketAddress(const std::string& path, sockaddr_un& address) {
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void setTimeouts(int fd) {
  timeval limit{kPeerTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool readAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = read(fd, p, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= size_t(got);
  }
  return true;
}

bool writeAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = send(fd, p, size, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    size -= size_t(put);
  }
  return true;
}

}  // namespace

int SingleInstanceFolder(std::string& folder) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string base;
  if (runtime && runtime[0] == '/') {
    base = runtime;
  } else {
    char data[PATH_MAX];
    int status = platUserDataFolder(data, sizeof data);
    if (status != 0) return status;
    base = data;
  }
  folder = base + (runtime && runtime[0] == '/' ? "/TaveloPDF" : "/run");
  return privateFolder(folder);
}

bool SingleInstanceHandOffPath(int argc, const char* const* argv, std::string& path) {
  path.clear();
  if (argc != 2 || !argv || !argv[1] || !argv[1][0]) return false;
  struct stat st;
  if (stat(argv[1], &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The running instance has a working folder of its own: hand over where the file really is.
  char* real = realpath(argv[1], nullptr);
  if (!real) return false;
  path = real;
  free(real);
  return path.size() <= kMaxPath;
}

bool SingleInstancePeerIs(int socket, uid_t expectedUid) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return size == sizeof credentials && credentials.uid == expectedUid;
}

CSingleInstance::CSingleInstance(std::string folder) : folder_(std::move(folder)) {}

CSingleInstance::~CSingleInstance() { Release(); }

int CSingleInstance::Acquire() {
  if (lockFd_ >= 0) return 0;
  // A lock file that a finishing first instance unlinks after we opened it locks nothing: retry
  // until the file we hold the lock on is the one under the name.
  for (int attempt = 0; attempt < 5; attempt++) {
    int fd = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return 1;
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && stat(LockPath().c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      lockFd_ = fd;
      return 0;
    }
    close(fd);
  }
  return 1;
}

int CSingleInstance::Listen(PathHandler onPath, uid_t expectedUid) {
  if (lockFd_ < 0) return EPERM;
  if (listenFd_ >= 0) return EBUSY;
  sockaddr_un address;
  if (!socketAddress(SocketPath(), address)) return ENAMETOOLONG;
  // We hold the lock, so a socket under the name is a crashed instance's leftover.
  unlink(SocketPath().c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
      pipe2(wakeFd_, O_CLOEXEC) != 0) {
    int error = errno;
    close(fd);
    unlink(SocketPath().c_str());
    return error;
  }
  listenFd_ = fd;
  onPath_ = std::move(onPath);
  expectedUid_ = expectedUid;
  thread_ = std::thread([this] { Serve(); });
  return 0;
}

void CSingleInstance::Serve() {
  for (;;) {
    pollfd watch[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    if (poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watch[1].revents) return;
    if (!(watch[0].revents & POLLIN)) continue;
    int peer = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    Take(peer);
    close(peer);
  }
}

bool SingleInstanceReadPath(int peer, std::string& path) {
  path.clear();
  HandOffHeader header;
  if (!readAll(peer, &header, sizeof header)) return false;
  if (memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.kind != kKindPath) return false;
  if (header.length == 0 || header.length > kMaxPath) return false;
  std::string text(header.length, '\0');
  if (!readAll(peer, text.data(), text.size())) return false;
  if (text.find('\0') != std::string::npos) return false;
  path = std::move(text);
  return true;
}

void CSingleInstance::Take(int peer) {
  // The peer's user is checked before anything it sends is read.
  if (!SingleInstancePeerIs(peer, expectedUid_)) {
    refused_++;
    return;
  }
  setTimeouts(peer);
  std::string path;
  if (!SingleInstanceReadPath(peer, path)) return;
  if (!writeAll(peer, &kAccepted, 1)) return;
  if (onPath_) onPath_(path);
}

void CSingleInstance::Release() {
  if (thread_.joinable()) {
    char wake = 1;
    if (write(wakeFd_[1], &wake, 1) < 0) {
      // Unreachable in practice (the pipe is empty); without the wake the thread would block.
      shutdown(listenFd_, SHUT_RDWR);
    }
    thread_.join();
  }
  for (int& fd : wakeFd_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
    unlink(SocketPath().c_str());
  }
  if (lockFd_ >= 0) {
    // Unlinked while still locked, so no newcomer can lock the name we are leaving.
    unlink(LockPath().c_str());
    close(lockFd_);
    lockFd_ = -1;
  }
}

bool CSingleInstance::SendPath(const std::string& folder, const std::string& path) {
  if (path.empty() || path.size() > kMaxPath) return false;
  sockaddr_un address;
  if (!socketAddress(folder + "/instance.sock", address)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  setTimeouts(fd);
  HandOffHeader header;
  memcpy(header.magic, kMagic, sizeof kMagic);
  header.kind = kKindPath;
  header.length = uint32_t(path.size());
  char answer = 0;
  bool handed = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                writeAll(fd, &header, sizeof header) && writeAll(fd, path.data(), path.size()) &&
                readAll(fd, &answer, 1) && answer == kAccepted;
  close(fd);
  return handed;
}

bool CHandOffQueue::Receive(const std::string& path, const Opener& open) {
  if (busy_) {
    waiting_.push_back(path);
    return false;
  }
  std::string next = path;
  for (;;) {
    busy_ = true;
    // The flag is cleared on every way out, an exception of the open included.
    struct Clear {
      bool& flag;
      ~Clear() { flag = false; }
    } clear{busy_};
    open(next);
    if (waiting_.empty()) break;
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  return true;
}
