// The tests' own translation service (tests/tools/translate_server.py) on the loopback interface:
// one server script for every folder's tests, started by the test that needs it and ended with it.
// What it received is read back from its log, one JSON line per request.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tool_testutil.h"

struct TranslateServer {
  TempDir dir;
  pid_t pid = -1;
  int port = 0;

  // original: the file the account serves as a translated document's original (none: 404). With
  // tls the server speaks https with a certificate for 127.0.0.1 that no authority signed.
  explicit TranslateServer(const std::string& original = "", bool tls = false) {
    const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
    if (tls && run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                   "subjectAltName=IP:127.0.0.1 -keyout " + q(key) + " -out " + q(cert) + " 2>/dev/null")
                       .status != 0)
      return;
    const std::string script = taveloTestDir() + "/tools/translate_server.py";
    const std::string portFile = dir.file("port"), logFile = dir.file("log");
    pid = fork();
    if (pid == 0) {
      const std::string served = original.empty() ? std::string("-") : original;
      if (tls)
        execl("/usr/bin/python3", "python3", script.c_str(), portFile.c_str(), logFile.c_str(), served.c_str(),
              cert.c_str(), key.c_str(), nullptr);
      else
        execl("/usr/bin/python3", "python3", script.c_str(), portFile.c_str(), logFile.c_str(), served.c_str(),
              nullptr);
      _exit(127);
    }
    for (int i = 0; i < 1000 && !exists(portFile); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (exists(portFile)) port = std::stoi(readFile(portFile));
  }
  ~TranslateServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  TranslateServer(const TranslateServer&) = delete;
  TranslateServer& operator=(const TranslateServer&) = delete;

  // The service base address of one of the server's modes ("upper", "ja", "error" ...).
  std::string base(const std::string& mode) const {
    return "http://127.0.0.1:" + std::to_string(port) + "/" + mode + "/";
  }
  // The requests received so far, one JSON text each.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::string text = readFile(dir.file("log")), line;
    for (char c : text) {
      if (c == '\n') {
        if (!line.empty()) lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }
};
