// Arming the crash report and offering the last one.
#include "gui/shell/crashoffer.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "gui/controls/desktopopen.h"
#include "gui/controls/orvalounekgui.h"
#include "platform/appfolders.h"
#include "platform/crashreport.h"
#include "platform/gui/profile.h"
#include "platform/process.h"
#include "runtime/diag.h"

namespace {
constexpr const char* kReporter = "tvcrashreport";
constexpr const char* kOfferedName = "tvcrash64-offered.txt";
}  // namespace

std::string CrashReportHeader() {
  int major = 0, minor = 0;
  wxString build;
  GetVersionNumbers(&major, &minor, &build);
  std::string out = GetProductName().utf8_string() + " " + std::to_string(major) + "." + std::to_string(minor) + "." +
                    build.utf8_string() + " (" + GetBuildTag().utf8_string() + ")\n";
  utsname system{};
  if (uname(&system) == 0) out += std::string("System = ") + system.sysname + " " + system.release + " " + system.machine + "\n";
  char started[64] = "";
  const time_t now = time(nullptr);
  tm utc{};
  if (gmtime_r(&now, &utc)) strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S UTC", &utc);
  out += std::string("Started = ") + started + "\n\n";
  return out;
}

bool ArmCrashReport() {
  char folder[APP_PATH_SIZE];
  if (!GetAppFolder(APP_FOLDER_USER_DATA, folder) || !folder[0]) return false;
  return platformCrashReportArm(folder, CrashReportHeader().c_str());
}

bool OfferLastCrashReport() {
  char folder[APP_PATH_SIZE], report[APP_PATH_SIZE], program[APP_PATH_SIZE];
  if (!GetAppFolder(APP_FOLDER_USER_DATA, folder) || !platformCrashReportPath(folder, report, sizeof report)) return false;
  if (access(report, F_OK) != 0) return false;
  const std::string offered = std::string(folder) + "/" + kOfferedName;
  if (rename(report, offered.c_str()) != 0) return false;
  if (!GetAppFolder(APP_FOLDER_PROGRAM, program)) return false;
  const std::string reporter = std::string(program) + "/" + kReporter;
  std::string address = GetProfileString("Settings", "CrashReportAddress").Strip(wxString::both).utf8_string();
  if (!IsWebAddress(address)) address.clear();
  const std::string product = GetProductName().utf8_string();
  const char* argv[] = {reporter.c_str(), product.c_str(), offered.c_str(), address.c_str(), nullptr};
  int error = 0;
  if (platformStartProcess(argv, &error) < 0) {
    DVKLOG("The crash reporter %s could not be started (errno %d)", reporter.c_str(), error);
    return false;
  }
  return true;
}
