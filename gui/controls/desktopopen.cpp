// The desktop's opener.
#include "gui/controls/desktopopen.h"

#include <strings.h>

#include "platform/process.h"

namespace {
// xdg-open hands the target to the desktop's program and ends; one that hangs is ended.
constexpr int kOpenerTimeoutMs = 15000;

// A path that starts with '-' would be taken for an option: neither tool knows "--".
std::string notAnOption(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }
}  // namespace

int OpenWithDesktopOpener(const std::string& target) {
  const std::string argument = notAnOption(target);
  const char* argv[] = {"xdg-open", argument.c_str(), nullptr};
  int status = 0, error = 0;
  const PlatformProcessResult r = platformRunProcess(argv, kOpenerTimeoutMs, nullptr, &status, &error);
  return r == PLATFORM_PROCESS_EXITED ? status : -1;
}

bool IsWebAddress(const std::string& text) {
  return strncasecmp(text.c_str(), "http://", 7) == 0 || strncasecmp(text.c_str(), "https://", 8) == 0;
}

bool IsMailAddress(const std::string& text) { return strncasecmp(text.c_str(), "mailto:", 7) == 0; }

int OpenMailWithAttachment(const std::string& attachment, const std::string& subject) {
  if (attachment.empty()) return -1;
  const std::string file = notAnOption(attachment);
  const char* argv[] = {"xdg-email", "--utf8", "--subject", subject.c_str(), "--attach", file.c_str(), nullptr};
  int status = 0, error = 0;
  const PlatformProcessResult r = platformRunProcess(argv, kOpenerTimeoutMs, nullptr, &status, &error);
  return r == PLATFORM_PROCESS_EXITED ? status : -1;
}
