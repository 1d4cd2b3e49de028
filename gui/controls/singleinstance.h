// One running instance per user: the first start holds a lock file and listens on a Unix socket
// in a private folder; a second start that names exactly one existing file hands that file over
// and ends. Peers are accepted only when the socket's credentials name the expected user.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The folder of the running-instance files: $XDG_RUNTIME_DIR/TaveloPDF, or "run" in the per-user
// data folder when the variable is unset; created with mode 0700 and refused when another user
// owns it or others may enter it. 0, or an errno value.
int SingleInstanceFolder(std::string& folder);

// The file a second start hands over: the absolute path of its one argument when that argument
// names an existing regular file (options, tails after '*' and several files never match).
bool SingleInstanceHandOffPath(int argc, const char* const* argv, std::string& path);

// Reads one hand-off message from a connected socket: true and the path when it is a well-formed
// path message (known magic and kind, 1 to 4096 bytes, no zero byte); false otherwise.
bool SingleInstanceReadPath(int peer, std::string& path);

// True when the peer on the connected Unix socket runs as expectedUid (SO_PEERCRED).
bool SingleInstancePeerIs(int socket, uid_t expectedUid);

class CSingleInstance {
 public:
  explicit CSingleInstance(std::string folder);
  ~CSingleInstance();  // Release()
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // 0 when this process is now the first instance (it holds the lock), 1 when another instance
  // holds it or the lock cannot be had (start-up then goes on as a full instance).
  int Acquire();
  bool IsFirst() const { return lockFd_ >= 0; }

  // Starts taking hand-offs on a thread of its own; onPath runs on that thread for each path a
  // peer of user expectedUid sends (the caller moves it to the main thread). 0 or an errno value.
  using PathHandler = std::function<void(const std::string& path)>;
  int Listen(PathHandler onPath, uid_t expectedUid);

  // Stops listening and removes the socket and the lock file (only while this process holds them).
  void Release();

  // Sender side: hands path to the instance listening in folder. True when it was acknowledged.
  static bool SendPath(const std::string& folder, const std::string& path);

  std::string LockPath() const { return folder_ + "/instance.lock"; }
  std::string SocketPath() const { return folder_ + "/instance.sock"; }
  // How many connections were refused because of their user (tests).
  int RefusedPeers() const { return refused_.load(); }

 private:
  void Serve();
  void Take(int peer);

  std::string folder_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  uid_t expectedUid_ = 0;
  PathHandler onPath_;
  std::thread thread_;
  std::atomic<int> refused_{0};
};

// Hand-offs are opened one at a time on the main thread. One that arrives while another is being
// opened (the open shows a modal dialog, which takes events) waits; the outermost call then opens
// the waiting ones in arrival order before it returns.
class CHandOffQueue {
 public:
  using Opener = std::function<void(const std::string& path)>;
  // Opens path through open, or queues it while an open is under way. True when it was opened
  // (with the paths that waited behind it), false when it was queued.
  bool Receive(const std::string& path, const Opener& open);
  bool Busy() const { return busy_; }
  size_t Waiting() const { return waiting_.size(); }

 private:
  bool busy_ = false;
  std::deque<std::string> waiting_;
};

// The argument vector of a started instance (a file opened in a new window): program, the path as
// one argument, "/wtop=", "/wleft=", "/numNewPages=", "/newDoc=" and, only when the truncated width
// and height are both non-zero, "/width=" and "/height=". A relative path is made absolute first.
// The options after the file keep the started instance from handing its file back to the running
// one (a hand-off takes a start whose only argument is its file).
std::vector<std::string> NewInstanceArguments(const std::string& program, const std::string& path, int top, int left,
                                              float width, float height, int pages, int newDoc);
// Starts program with NewInstanceArguments, without a shell, and does not wait for it. 0, or the
// error code (recorded).
int StartProgramInstance(const std::string& program, const std::string& path, int top, int left, float width,
                         float height, int pages, int newDoc);
// Opens path (UTF-8) in a new instance of this program placed beside the main window: width and
// height in points for a new document (0 otherwise), its page count and new-document mode. 0, or
// the error code (recorded).
int StartNewInstance(const std::string& path, float width, float height, int pages, int newDoc);
