// A small HTTP server on 127.0.0.1 for the window's web clients: it takes one request at a time,
// keeps its method, path and body, and answers with the status and body the test set for the path
// (404 for any other). Status 0 answers nothing: the server holds the connection until the client
// leaves (clientLeft) or 20 seconds pass. A trickled path sends its body a block every 10 ms.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class FormServer {
 public:
  FormServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { loop(); });
  }
  ~FormServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void answer(const std::string& path, int status, const std::string& body) {
    std::lock_guard<std::mutex> hold(mutex_);
    answers_[path] = {status, body};
  }
  // The path answers 200 with total bytes of 'd', a block at a time, until all are sent or the
  // client leaves (clientLeft).
  void trickle(const std::string& path, size_t total, size_t block) {
    std::lock_guard<std::mutex> hold(mutex_);
    trickles_[path] = {total, block};
  }
  struct Request {
    std::string method, path, contentType, body;
  };
  Request last() {
    std::lock_guard<std::mutex> hold(mutex_);
    return last_;
  }
  int requests() const { return requests_; }
  std::atomic<bool> clientLeft{false};

 private:
  void loop() {
    while (!stop_) {
      pollfd wait{listener_, POLLIN, 0};
      if (poll(&wait, 1, 50) <= 0) continue;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      serve(fd);
      close(fd);
    }
  }
  static std::string field(const std::string& head, const std::string& name) {
    const size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
  }
  void serve(int fd) {
    std::string data;
    char chunk[4096];
    size_t end = std::string::npos;
    size_t want = 0;
    for (;;) {
      if (end == std::string::npos && (end = data.find("\r\n\r\n")) != std::string::npos)
        want = end + 4 + size_t(std::atol(field(data.substr(0, end), "Content-Length").c_str()));
      if (end != std::string::npos && data.size() >= want) break;
      pollfd wait{fd, POLLIN, 0};
      if (poll(&wait, 1, 2000) <= 0) return;
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      data.append(chunk, size_t(n));
    }
    const std::string head = data.substr(0, end);
    Request request;
    request.method = head.substr(0, head.find(' '));
    const size_t pathStart = head.find(' ') + 1;
    request.path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
    request.contentType = field(head, "Content-Type");
    request.body = data.substr(end + 4, want - end - 4);
    std::pair<int, std::string> reply{404, "no such page"};
    std::pair<size_t, size_t> trickle{0, 0};
    {
      std::lock_guard<std::mutex> hold(mutex_);
      last_ = request;
      if (auto it = answers_.find(request.path); it != answers_.end()) reply = it->second;
      if (auto it = trickles_.find(request.path); it != trickles_.end()) trickle = it->second;
    }
    // Counted when read, not after the answer: a client that has its answer may go on at once.
    ++requests_;
    if (trickle.second) {
      sendTrickle(fd, trickle.first, trickle.second);
      return;
    }
    if (reply.first == 0) {
      for (int i = 0; i < 400 && !stop_; i++) {
        pollfd held{fd, POLLIN, 0};
        char byte;
        if (poll(&held, 1, 50) > 0 && recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) {
          clientLeft = true;
          break;
        }
      }
      return;
    }
    sendAll(fd, "HTTP/1.1 " + std::to_string(reply.first) + " X\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(reply.second.size()) + "\r\n\r\n" + reply.second);
  }

  bool sendAll(int fd, const std::string& text) {
    for (size_t sent = 0; sent < text.size();) {
      const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }
  void sendTrickle(int fd, size_t total, size_t block) {
    if (!sendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n"))
      return;
    for (size_t sent = 0; sent < total && !stop_; sent += block) {
      pollfd held{fd, POLLIN, 0};
      char byte;
      if (!sendAll(fd, std::string(std::min(block, total - sent), 'd')) ||
          (poll(&held, 1, 10) > 0 && recv(fd, &byte, 1, MSG_DONTWAIT) <= 0)) {
        clientLeft = true;
        return;
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> answers_;
  std::map<std::string, std::pair<size_t, size_t>> trickles_;
  Request last_;
};
