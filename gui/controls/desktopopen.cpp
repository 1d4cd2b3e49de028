// The desktop's opener.
#include "gui/controls/desktopopen.h"

#include <strings.h>

#include "platform/process.h"

namespace {
// xdg-open hands the target to the desktop's program and ends; one that hangs is ended.
constexpr int kOpenerTimeoutMs = 15000;
}  // namespace

int OpenWithDesktopOpener(const std::string& target) {
  // xdg-open knows no "--": a target starting with '-' would be taken for an option.
  const std::string argument = !target.empty() && target[0] == '-' ? "./" + target : target;
  const char* argv[] = {"xdg-open", argument.c_str(), nullptr};
  int status = 0, error = 0;
  const PlatformProcessResult r = platformRunProcess(argv, kOpenerTimeoutMs, nullptr, &status, &error);
  return r == PLATFORM_PROCESS_EXITED ? status : -1;
}

bool IsWebAddress(const std::string& text) {
  return strncasecmp(text.c_str(), "http://", 7) == 0 || strncasecmp(text.c_str(), "https://", 8) == 0;
}
