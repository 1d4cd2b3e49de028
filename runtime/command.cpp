// Outside programs, started with an argument vector (no shell) and a real time-out.
#include <cstring>

#include "platform/process.h"
#include "runtime/command.h"
#include "runtime/diag.h"

namespace {
constexpr int kRunCommandTimeoutMs = 8000;
}  // namespace

int dvkRunCommand(const char* const argv[]) {
  // An empty program name is refused like a missing one, before argv[0] is run or put into a
  // message.
  if (!argv || !argv[0] || !argv[0][0]) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkRunCommand: no program");
    return DVK_ERR_INVALID_ARG;
  }
  int exitStatus = 0, sysError = 0;
  switch (platformRunProcess(argv, kRunCommandTimeoutMs, nullptr, &exitStatus, &sysError)) {
    case PLATFORM_PROCESS_EXITED:
      if (exitStatus == 0) return 0;
      DVKERR(DVK_ERR_SYSTEM, "%s exited with status %d", argv[0], exitStatus);
      return DVK_ERR_SYSTEM;
    // For this result exitStatus holds the signal number, not an exit code.
    case PLATFORM_PROCESS_SIGNALLED:
      DVKERR(DVK_ERR_SYSTEM, "%s ended by signal %d", argv[0], exitStatus);
      return DVK_ERR_SYSTEM;
    case PLATFORM_PROCESS_TIMEOUT:
      DVKERR(DVK_ERR_TIMEOUT, "Timeout: %s did not finish", argv[0]);
      return DVK_ERR_TIMEOUT;
    // sysError is used only here; a result not listed above also counts as a failed start, so an
    // unknown one never reads as success.
    case PLATFORM_PROCESS_SPAWN_FAILED:
    default:
      DVKERR(DVK_ERR_SYSTEM, "Cannot start %s: %s", argv[0], strerror(sysError));
      return DVK_ERR_SYSTEM;
  }
}
