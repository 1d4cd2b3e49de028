// A file opened in a window of its own: this program started again with the file and the place
// of the main window, through an argument vector (never a shell, so any character of the path
// reaches the new instance as it is).
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui/controls/singleinstance.h"
#include "gui/shell/mainfrm.h"
#include "platform/process.h"
#include "runtime/diag.h"

namespace {

std::string option(const char* name, int value) { return std::string("/") + name + "=" + std::to_string(value); }

// Truncated toward zero; a value outside the int range (or not a number) counts as none.
int truncated(float value) {
  if (!std::isfinite(value) || value >= float(INT_MAX) || value <= float(INT_MIN)) return 0;
  return int(value);
}

}  // namespace

std::vector<std::string> NewInstanceArguments(const std::string& program, const std::string& path, int top, int left,
                                              float width, float height, int pages, int newDoc) {
  std::string file = path;
  if (!file.empty() && file[0] != '/') {
    // The started instance has a working folder of its own; a name starting with '-' would be
    // taken for an option.
    char here[PATH_MAX];
    if (getcwd(here, sizeof here)) file = std::string(here) + "/" + file;
  }
  std::vector<std::string> args{program, file, option("wtop", top), option("wleft", left),
                                option("numNewPages", pages), option("newDoc", newDoc)};
  const int w = truncated(width), h = truncated(height);
  if (w != 0 && h != 0) {
    args.push_back(option("width", w));
    args.push_back(option("height", h));
  }
  return args;
}

int StartProgramInstance(const std::string& program, const std::string& path, int top, int left, float width,
                         float height, int pages, int newDoc) {
  if (program.empty() || path.empty()) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "No program or file for a new window");
    return DVK_ERR_INVALID_ARG;
  }
  const std::vector<std::string> args = NewInstanceArguments(program, path, top, left, width, height, pages, newDoc);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  int error = 0;
  if (platformStartProcess(argv.data(), &error) < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Unable to start %s: %s", program.c_str(), strerror(error));
    return DVK_ERR_OPEN_FAILED;
  }
  return 0;
}

int StartNewInstance(const std::string& path, float width, float height, int pages, int newDoc) {
  // The program's own file, as the kernel knows it (whatever name it was started by).
  char* self = realpath("/proc/self/exe", nullptr);
  const std::string program = self ? self : "";
  free(self);
  wxPoint at(0, 0);
  if (CMainFrame* frame = GetMainFrame()) at = frame->GetScreenPosition();
  return StartProgramInstance(program, path, at.y, at.x, width, height, pages, newDoc);
}
