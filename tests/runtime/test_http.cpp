#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/global.h"
#include "runtime/http.h"
#include "runtime/url.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr size_t k3MB = size_t(3) << 20;
constexpr size_t k3MBBlock = size_t(64) << 10;

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// A pattern that shows any lost, doubled or reordered block.
std::string bigBody() {
  std::string body;
  for (int i = 0; body.size() < 300000; i++) body += std::to_string(i) + ",";
  return body;
}

// A small HTTP server on 127.0.0.1 with canned answers, one thread per connection.
class TestServer {
 public:
  TestServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~TestServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& worker : workers_) worker.join();
    close(listener_);
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string lastUserAgent() {
    std::lock_guard<std::mutex> hold(mutex_);
    return userAgent_;
  }
  // The head (request line and header lines) of the last request.
  std::string lastHead() {
    std::lock_guard<std::mutex> hold(mutex_);
    return head_;
  }
  int requests() const { return requests_; }
  // Set once a slow answer has begun, and when it ended because the client went away.
  std::atomic<bool> answering{false};
  std::atomic<bool> clientLeft{false};

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd wait{listener_, POLLIN, 0};
      if (poll(&wait, 1, 50) <= 0) continue;
      int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      workers_.emplace_back([this, connection] {
        serve(connection);
        close(connection);
      });
    }
  }

  bool sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Waits up to the time given; false when the client closed the connection meanwhile.
  bool clientStays(int fd, std::chrono::milliseconds time) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(time.count())) <= 0) return true;
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) > 0;
  }

  static std::string head(const std::string& status, const std::string& fields) {
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + fields + "\r\n";
  }
  static std::string answer(const std::string& status, const std::string& body) {
    return head(status, "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
  }

  void serve(int fd) {
    std::string request;
    char chunk[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd wait{fd, POLLIN, 0};
      if (poll(&wait, 1, 2000) <= 0) return;
      ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      request.append(chunk, static_cast<size_t>(n));
      if (request.compare(0, 4, "GET ", 0, std::min<size_t>(4, request.size())) != 0) return;  // not HTTP
    }
    std::string path = request.substr(4, request.find(' ', 4) - 4);
    size_t agent = request.find("User-Agent: ");
    {
      std::lock_guard<std::mutex> hold(mutex_);
      userAgent_ = agent == std::string::npos ? "" : request.substr(agent + 12, request.find("\r\n", agent) - agent - 12);
      head_ = request.substr(0, request.find("\r\n\r\n"));
      requests_++;
    }
    if (path == "/ok") {
      sendAll(fd, answer("200 OK", "hello world"));
    } else if (path == "/big") {
      sendAll(fd, answer("200 OK", bigBody()));
    } else if (path == "/empty") {
      sendAll(fd, answer("200 OK", ""));
    } else if (path == "/missing") {
      sendAll(fd, answer("404 Not Found", "no such page"));
    } else if (path == "/chunked") {
      sendAll(fd, head("200 OK", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n");
    } else if (path == "/short") {
      sendAll(fd, head("200 OK", "Content-Length: 1000\r\n") + std::string(100, 'x'));
    } else if (path == "/redirect") {
      sendAll(fd, head("302 Found", "Location: /big\r\nContent-Length: 0\r\n"));
    } else if (path == "/redirect-file") {
      sendAll(fd, head("302 Found", "Location: file:///etc/hostname\r\nContent-Length: 0\r\n"));
    } else if (path == "/loop") {
      sendAll(fd, head("302 Found", "Location: /loop\r\nContent-Length: 0\r\n"));
    } else if (startsWith(path, "/goto/")) {
      // "/goto/PORT/PATH": a redirection to PATH on the server at PORT.
      const size_t slash = path.find('/', 6);
      sendAll(fd, head("302 Found", "Location: http://127.0.0.1:" + path.substr(6, slash - 6) + path.substr(slash) +
                                        "\r\nContent-Length: 0\r\n"));
    } else if (path == "/3mb") {
      // Three megabytes in blocks, a little at a time, until the client leaves.
      if (!sendAll(fd, head("200 OK", "Content-Length: " + std::to_string(k3MB) + "\r\n"))) return;
      for (size_t sent = 0; sent < k3MB && !stop_; sent += k3MBBlock) {
        if (!sendAll(fd, std::string(k3MBBlock, char('a' + sent / k3MBBlock % 26))) || !clientStays(fd, 5ms)) {
          clientLeft = true;
          return;
        }
      }
    } else if (path == "/slow" || path == "/stall") {
      // Ten megabytes that trickle in (or stop after the first bytes) until the client leaves.
      bool trickle = path == "/slow";
      if (!sendAll(fd, head("200 OK", "Content-Length: 10000000\r\n") + std::string(1000, 's'))) return;
      answering = true;
      for (auto start = std::chrono::steady_clock::now(); !stop_ && std::chrono::steady_clock::now() - start < 20s;) {
        if (!clientStays(fd, 20ms) || (trickle && !sendAll(fd, std::string(1000, 's')))) {
          clientLeft = true;
          return;
        }
      }
    } else {
      sendAll(fd, answer("500 Internal Server Error", ""));
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> workers_;  // only the acceptor adds to it; joined after it ends
  std::mutex mutex_;
  std::string userAgent_;
  std::string head_;
  std::atomic<int> requests_{0};
};

// A port on which nothing listens: bound, then closed again.
int refusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Records what a progress dialog would have been told, and cancels when asked to.
struct Recorder {
  std::vector<std::string> messages;
  std::vector<int> percents;
  int cancelTests = 0;
  const std::atomic<bool>* cancelWhen = nullptr;  // the user cancels once this is set
  int cancelAtPercent = -1;                        // or once the progress has reached this
  static int cancel(void* user) {
    Recorder* r = static_cast<Recorder*>(user);
    r->cancelTests++;
    return (r->cancelWhen && *r->cancelWhen) ||
           (r->cancelAtPercent >= 0 && !r->percents.empty() && r->percents.back() >= r->cancelAtPercent);
  }
  static void percent(void* user, int value, int64_t, int64_t) { static_cast<Recorder*>(user)->percents.push_back(value); }
  static void message(void* user, int, const char* text) { static_cast<Recorder*>(user)->messages.push_back(text); }
};

struct HttpTest : ::testing::Test {
  // The tests never reach beyond this machine, whatever proxy the environment names.
  ScopedEnv noProxy{"no_proxy", "*"};
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  ScopedGlobal global;
  TestServer server;
  TempDir dir;
  Recorder recorder;
  DVKProgress* progress = nullptr;
  DVKBuffer* buffer = nullptr;

  void SetUp() override {
    ASSERT_NE(server.port(), 0);
    progress = dvkProgressCreate(100);
    buffer = dvkBufferCreateX();
    ASSERT_TRUE(progress && buffer);
    dvkProgressSetCallbacks(progress, Recorder::message, Recorder::percent, Recorder::cancel, nullptr, &recorder);
    dvkGlobalScratch()->lastPercent = 0;
    dvkErrorClear();
  }
  void TearDown() override {
    dvkProgressFree(progress);
    dvkBufferFree(buffer);
  }
  std::string body() const { return std::string(buffer->data ? buffer->data : "", static_cast<size_t>(buffer->length)); }
  std::string refusedUrl() const { return "http://127.0.0.1:" + std::to_string(refusedPort()) + "/ok"; }
};
}  // namespace

// ---- dvkHttpGet ------------------------------------------------------------------------------

TEST_F(HttpTest, GetAppendsTheWholeBody) {
  dvkBufferAppendStr(buffer, "pre:");
  EXPECT_EQ(dvkHttpGet(server.url("/ok").c_str(), buffer), 0);
  EXPECT_EQ(body(), "pre:hello world");
  for (const char* path : {"/big", "/redirect"}) {
    dvkBufferClear(buffer);
    EXPECT_EQ(dvkHttpGet(server.url(path).c_str(), buffer), 0) << path;
    EXPECT_EQ(body(), bigBody()) << path;
  }
  dvkBufferClear(buffer);
  EXPECT_EQ(dvkHttpGet(server.url("/chunked").c_str(), buffer), 0);
  EXPECT_EQ(body(), "hello");
  dvkBufferClear(buffer);
  EXPECT_EQ(dvkHttpGet(server.url("/empty").c_str(), buffer), 0);
  EXPECT_EQ(body(), "");
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(HttpTest, GetFailuresGiveCode48WithLibcurlsResult) {
  struct Case {
    std::string url;
    const char* message;  // libcurl's result number
    const char* partial;  // what stays in the buffer
  } cases[] = {
      {server.url("/missing"), "22", ""},        // an error status is a failure, its page is not the body
      {server.url("/short"), "18", nullptr},     // cut short: the part that arrived stays
      {refusedUrl(), "7", ""},                   // connection refused
      {"file:///etc/hostname", "1", ""},         // local files are never read
      {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/", "1", ""},
      {server.url("/redirect-file"), "1", ""},   // nor through a redirect
      {server.url("/loop"), "47", ""},           // endless redirects end
      {"", "3", ""},
  };
  std::string partial(100, 'x');
  for (const Case& c : cases) {
    dvkBufferClear(buffer);
    dvkErrorClear();
    EXPECT_EQ(dvkHttpGet(c.url.c_str(), buffer), 48) << c.url;
    EXPECT_EQ(dvkErrorGetCode(), 48) << c.url;
    EXPECT_STREQ(dvkErrorGetMessage(), c.message) << c.url;
    EXPECT_EQ(body(), c.partial ? c.partial : partial) << c.url;
  }
  // TLS is verified: a server that does not speak it is a failure, never a plain fallback.
  std::string https = "https://127.0.0.1:" + std::to_string(server.port()) + "/ok";
  EXPECT_EQ(dvkHttpGet(https.c_str(), buffer), 48);
}

TEST_F(HttpTest, GetArgumentsAndMemory) {
  EXPECT_EQ(dvkHttpGet(nullptr, buffer), 10);
  EXPECT_EQ(dvkErrorGetCode(), 10);
  EXPECT_EQ(dvkHttpGet(server.url("/ok").c_str(), nullptr), 10);
  // A buffer that cannot grow aborts the transfer with code 4, not a libcurl number.
  dvkErrorClear();
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkHttpGet(server.url("/big").c_str(), buffer), 4);
  dvkMallocFailAfter(0);
  EXPECT_EQ(dvkErrorGetCode(), 4);

  char data[] = "abc";
  EXPECT_EQ(dvkHttpWriteCallback(data, 1, 3, buffer), 3u);
  EXPECT_EQ(body(), "abc");
  EXPECT_EQ(dvkHttpWriteCallback(data, 1, 3, nullptr), 0u);
  EXPECT_EQ(dvkHttpWriteCallback(data, SIZE_MAX / 2, 3, buffer), 0u);  // size x count overflows
  EXPECT_EQ(body(), "abc");
}

// ---- dvkUrlDownload --------------------------------------------------------------------------

TEST_F(HttpTest, DownloadWritesTheFileAndReportsProgress) {
  std::string target = dir.file("big.bin");
  std::ofstream(target) << "old contents";
  mode_t oldMask = umask(022);
  int result = dvkUrlDownload(server.url("/big").c_str(), target.c_str(), progress);
  umask(oldMask);
  ASSERT_EQ(result, 0) << dvkErrorGetMessage();
  EXPECT_EQ(readFile(target), bigBody());
  EXPECT_EQ(folderEntries(dir.path), std::vector<std::string>{"big.bin"});  // no temporary file left
  struct stat status;
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_EQ(server.lastUserAgent(), "Dravik Technology");

  ASSERT_GE(recorder.messages.size(), 3u);
  EXPECT_EQ(recorder.messages.front(), "Downloading file big.bin...0%");
  // The last message may stay a few per cent short: messages within 5 % of the last are not shown.
  EXPECT_TRUE(startsWith(recorder.messages.back(), "Downloading file big.bin...9") ||
              recorder.messages.back() == "Downloading file big.bin...100%")
      << recorder.messages.back();
  ASSERT_FALSE(recorder.percents.empty());
  EXPECT_TRUE(std::is_sorted(recorder.percents.begin(), recorder.percents.end()));
  EXPECT_EQ(recorder.percents.back(), 100);
  EXPECT_NEAR(dvkProgressGetDone(progress), 100.0f, 0.01f);
}

TEST_F(HttpTest, DownloadFollowsRedirectsAndTakesEmptyAndUnsizedBodies) {
  std::string target = dir.file("x.bin");
  EXPECT_EQ(dvkUrlDownload(server.url("/redirect").c_str(), target.c_str(), nullptr), 0);
  EXPECT_EQ(readFile(target), bigBody());
  // Without a progress object the length is not needed.
  EXPECT_EQ(dvkUrlDownload(server.url("/chunked").c_str(), target.c_str(), nullptr), 0);
  EXPECT_EQ(readFile(target), "hello");
  // An empty resource gives an empty file, not the old contents.
  EXPECT_EQ(dvkUrlDownload(server.url("/empty").c_str(), target.c_str(), progress), 0);
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(readFile(target), "");
  // A path without a folder lands in the current folder.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  int result = dvkUrlDownload(server.url("/ok").c_str(), "here.txt", nullptr);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(dir.file("here.txt")), "hello world");
  EXPECT_EQ(folderEntries(dir.path), (std::vector<std::string>{"here.txt", "x.bin"}));
}

TEST_F(HttpTest, FailedDownloadsLeaveTheTargetAsItWas) {
  struct Case {
    std::string url;
    bool withProgress;
    int code;
    const char* message;  // nullptr: not checked
  } cases[] = {
      {server.url("/missing"), false, 48, "Unable to process URL request (HTTP 404)"},
      {server.url("/short"), true, 11, "The download stopped before the whole file had arrived"},
      {refusedUrl(), true, 5, "Unable to connect to the URL specified"},
      {"file:///etc/hostname", false, 5, "Unable to connect to the URL specified"},
      {server.url("/redirect-file"), false, 5, nullptr},
      {server.url("/loop"), false, 5, nullptr},
      {"https://127.0.0.1:" + std::to_string(server.port()) + "/ok", false, 5, nullptr},
      {server.url("/chunked"), true, 11, "Unable to get size of file to download"},
  };
  std::string target = dir.file("keep.pdf");
  for (const Case& c : cases) {
    std::ofstream(target) << "old contents";
    EXPECT_EQ(dvkUrlDownload(c.url.c_str(), target.c_str(), c.withProgress ? progress : nullptr), c.code) << c.url;
    EXPECT_EQ(dvkErrorGetCode(), c.code) << c.url;
    // Codes 5 and 11 carry the current folder after the message.
    if (c.message) {
      EXPECT_TRUE(startsWith(dvkErrorGetMessage(), c.message)) << dvkErrorGetMessage();
    }
    EXPECT_EQ(readFile(target), "old contents") << c.url;
    EXPECT_EQ(folderEntries(dir.path), std::vector<std::string>{"keep.pdf"}) << c.url;
  }
}

TEST_F(HttpTest, DownloadCanBeCancelled) {
  // While data trickles in, and while the server has stopped sending altogether.
  for (const char* path : {"/slow", "/stall"}) {
    recorder.cancelTests = 0;
    recorder.cancelWhen = &server.answering;
    dvkProgressReset(progress);
    server.clientLeft = false;
    server.answering = false;
    std::string target = dir.file("cancelled.bin");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dvkUrlDownload(server.url(path).c_str(), target.c_str(), progress), 31) << path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << path;
    EXPECT_EQ(dvkErrorGetCode(), 31) << path;
    EXPECT_FALSE(fs::exists(target)) << path;
    EXPECT_TRUE(folderEntries(dir.path).empty()) << path;
    for (int i = 0; i < 200 && !server.clientLeft; i++) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(server.clientLeft) << path;  // the connection was dropped, not left running
    EXPECT_EQ(std::count(recorder.messages.begin(), recorder.messages.end(), "Downloading file cancelled.bin...100%"), 0);
  }
}

TEST_F(HttpTest, DownloadArgumentsAndFiles) {
  EXPECT_EQ(dvkUrlDownload(nullptr, dir.file("a").c_str(), nullptr), 10);
  EXPECT_EQ(dvkUrlDownload(server.url("/ok").c_str(), nullptr, nullptr), 10);
  EXPECT_EQ(dvkErrorGetCode(), 10);
  // A folder that does not exist, and a target that is a folder.
  EXPECT_EQ(dvkUrlDownload(server.url("/ok").c_str(), dir.file("none/a.txt").c_str(), nullptr), 5);
  fs::create_directories(dir.file("sub"));
  EXPECT_EQ(dvkUrlDownload(server.url("/ok").c_str(), dir.file("sub").c_str(), nullptr), 5);
  EXPECT_EQ(dvkUrlDownload(server.url("/ok").c_str(), (dir.path + "/").c_str(), nullptr), 5);
  EXPECT_EQ(dvkUrlDownload(server.url("/ok").c_str(), dir.file(std::string(300, 'n')).c_str(), nullptr), 5);
  EXPECT_TRUE(fs::is_directory(dir.file("sub")));
  EXPECT_EQ(folderEntries(dir.path), std::vector<std::string>{"sub"});

  EXPECT_EQ(dvkUrlGetSize(nullptr), -1);
  EXPECT_EQ(dvkErrorGetCode(), 11);
  EXPECT_TRUE(startsWith(dvkErrorGetMessage(), "Unable to get size of file to download"));
}

namespace {
// Whether a library whose file name holds the text is mapped into this process.
bool mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

// The shared libraries this program's file names as needed at start.
std::string neededLibraries() {
  std::string out;
  FILE* pipe = popen(("readelf -d /proc/" + std::to_string(getpid()) + "/exe").c_str(), "r");
  if (!pipe) return out;
  char line[512];
  while (fgets(line, sizeof line, pipe))
    if (strstr(line, "(NEEDED)")) out += line;
  pclose(pipe);
  return out;
}
}  // namespace

// Programs do not load libcurl when they start (nor need it to start); the first transfer opens
// it, and requests go through it.
TEST_F(HttpTest, LibcurlIsOpenedByTheFirstTransfer) {
  std::string needed = neededLibraries();
  ASSERT_NE(needed.find("libc.so"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("libcurl"), std::string::npos) << needed;
  ASSERT_TRUE(dvkHttpGlobalInit());
  EXPECT_TRUE(mapped("libcurl"));
  EXPECT_EQ(dvkHttpGet(server.url("/ok").c_str(), buffer), 0) << dvkErrorGetMessage();
  EXPECT_EQ(body(), "hello world");
}

// ---- dvkHttpRequest ------------------------------------------------------------------------

// Three megabytes arrive with progress to 100; cancelled a third of the way, the transfer stops,
// the connection is dropped and the partial file is gone.
TEST_F(HttpTest, ThreeMegabytesWithProgressAndCancel) {
  const std::string target = dir.file("three.bin");
  ASSERT_EQ(dvkUrlDownload(server.url("/3mb").c_str(), target.c_str(), progress), 0) << dvkErrorGetMessage();
  const std::string got = readFile(target);
  ASSERT_EQ(got.size(), k3MB);
  EXPECT_EQ(got[k3MBBlock * 5], 'f');
  ASSERT_FALSE(recorder.percents.empty());
  EXPECT_TRUE(std::is_sorted(recorder.percents.begin(), recorder.percents.end()));
  EXPECT_GT(std::set<int>(recorder.percents.begin(), recorder.percents.end()).size(), 10u);
  EXPECT_EQ(recorder.percents.back(), 100);

  fs::remove(target);
  recorder.percents.clear();
  recorder.cancelAtPercent = 30;
  dvkProgressReset(progress);
  server.clientLeft = false;
  EXPECT_EQ(dvkUrlDownload(server.url("/3mb").c_str(), target.c_str(), progress), DVK_ERR_CANCEL);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  ASSERT_FALSE(recorder.percents.empty());
  EXPECT_LT(recorder.percents.back(), 60);
  EXPECT_TRUE(folderEntries(dir.path).empty());
  for (int i = 0; i < 200 && !server.clientLeft; i++) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(server.clientLeft);
}

// A server that stops sending ends the transfer after the stall time, as a time-out; one that
// cannot be reached is no time-out.
TEST_F(HttpTest, StalledServerTimesOut) {
  const std::string url = server.url("/stall");
  DVKHttpRequest request;
  request.url = url.c_str();
  request.reply = buffer;
  request.stallSeconds = 1;
  EXPECT_EQ(dvkHttpRequest(&request), DVK_ERR_TIMEOUT);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_TIMEOUT);
  EXPECT_EQ(request.status, 200);
  EXPECT_EQ(request.received, 1000);

  const std::string refused = refusedUrl();
  request.url = refused.c_str();
  EXPECT_EQ(dvkHttpRequest(&request), DVK_ERR_HTTP);
  EXPECT_EQ(request.curlResult, 7);  // could not connect
}

// Secret headers go to the request's origin and its redirections there, never to another port;
// other headers go everywhere; stayOnHost refuses the hop instead.
TEST_F(HttpTest, RedirectElsewhereGetsNoSecretHeader) {
  TestServer other;
  ASSERT_NE(other.port(), 0);
  const DVKHttpHeader headers[] = {{"X-Key", "s3cret", true}, {"X-Public", "shown", false}};
  struct Case {
    std::string url;
    bool secretArrives;
  } cases[] = {
      {server.url("/goto/" + std::to_string(other.port()) + "/ok"), false},
      {server.url("/goto/" + std::to_string(server.port()) + "/goto/" + std::to_string(other.port()) + "/ok"), false},
      {other.url("/goto/" + std::to_string(other.port()) + "/ok"), true},
  };
  for (const Case& c : cases) {
    dvkBufferClear(buffer);
    DVKHttpRequest request;
    request.url = c.url.c_str();
    request.headers = headers;
    request.headerCount = 2;
    request.reply = buffer;
    ASSERT_EQ(dvkHttpRequest(&request), 0) << c.url << dvkErrorGetMessage();
    EXPECT_EQ(body(), "hello world") << c.url;
    EXPECT_GE(request.redirects, 1) << c.url;
    const std::string head = other.lastHead();
    EXPECT_TRUE(startsWith(head, "GET /ok ")) << head;
    EXPECT_NE(head.find("X-Public: shown"), std::string::npos) << head;
    EXPECT_EQ(head.find("s3cret") != std::string::npos, c.secretArrives) << c.url << "\n" << head;
  }
  // The first hop to the server itself carried the key.
  EXPECT_NE(server.lastHead().find("X-Key: s3cret"), std::string::npos) << server.lastHead();

  const int before = other.requests();
  DVKHttpRequest request;
  request.url = cases[0].url.c_str();
  request.headers = headers;
  request.headerCount = 2;
  request.reply = buffer;
  request.stayOnHost = true;
  EXPECT_EQ(dvkHttpRequest(&request), DVK_ERR_HTTP);
  EXPECT_EQ(other.requests(), before);
}

TEST_F(HttpTest, OriginsOfAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://Host.example/a", "http://host.example:80"},
      {"https://host:8443?q", "https://host:8443"},
      {"https://[::1]/x", "https://[::1]:443"},
      {"https://[::1]:99/x", "https://[::1]:99"},
      {"http://user@host/", ""},
      {"host/path", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(dvkHttpOrigin(url), origin) << url;
}

namespace {
// An HTTPS server of python3 with a certificate made for 127.0.0.1 that no authority signed.
struct SelfSignedServer {
  explicit SelfSignedServer(const TempDir& dir) {
    const std::string key = dir.file("key.pem"), cert = dir.file("cert.pem"), portFile = dir.file("port");
    if (run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1 -keyout " + q(key) + " -out " + q(cert)).status != 0)
      return;
    const std::string script = dir.file("serve.py");
    writeFile(script,
              "import http.server, ssl, sys\n"
              "class H(http.server.BaseHTTPRequestHandler):\n"
              "    def do_GET(self):\n"
              "        self.send_response(200); self.send_header('Content-Length', '2'); self.end_headers()\n"
              "        self.wfile.write(b'ok')\n"
              "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
              "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); c.load_cert_chain(sys.argv[1], sys.argv[2])\n"
              "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
              "open(sys.argv[3] + '.tmp', 'w').write(str(s.server_port))\n"
              "import os; os.rename(sys.argv[3] + '.tmp', sys.argv[3])\n"
              "s.serve_forever()\n");
    pid = fork();
    if (pid == 0) {
      execlp("python3", "python3", script.c_str(), cert.c_str(), key.c_str(), portFile.c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 500 && !exists(portFile); i++) std::this_thread::sleep_for(10ms);
    if (exists(portFile)) port = std::stoi(readFile(portFile));
  }
  ~SelfSignedServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
  int port = 0;
};
}  // namespace

// Certificates are always verified: a self-signed server is refused, strict or not, and strict
// refuses plain http as well.
TEST_F(HttpTest, SelfSignedServerIsRefused) {
  SelfSignedServer https(dir);
  ASSERT_NE(https.port, 0);
  const std::string url = "https://127.0.0.1:" + std::to_string(https.port) + "/";
  for (bool strict : {false, true}) {
    DVKHttpRequest request;
    request.url = url.c_str();
    request.reply = buffer;
    request.strict = strict;
    EXPECT_EQ(dvkHttpRequest(&request), DVK_ERR_HTTP) << strict;
    EXPECT_EQ(request.curlResult, 60) << strict;  // the peer's certificate was not trusted
    EXPECT_EQ(body(), "");
  }
  const std::string plain = server.url("/ok");
  DVKHttpRequest request;
  request.url = plain.c_str();
  request.reply = buffer;
  request.strict = true;
  EXPECT_EQ(dvkHttpRequest(&request), DVK_ERR_HTTP);
  EXPECT_EQ(request.curlResult, 1);  // protocol refused
  EXPECT_EQ(server.requests(), 0);
}
