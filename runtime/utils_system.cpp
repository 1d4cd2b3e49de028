// Random values and outside programs.
#include <cstring>

#include "platform/process.h"
#include "platform/random.h"
#include "runtime/diag.h"
#include "runtime/utils.h"

namespace {
// "j" twice and no "z": names made by earlier versions must still pass dvkIsNameString.
const char kNameAlphabet[] = "_abcdefghjijklmnopqrstuvwxyABCDEFGHIJKLMNOPQRSTUVWXYZ";
// dvkRandomName reduces its random values with the literal 53, so the alphabet and that number
// have to change together. sizeof also counts the closing zero byte, hence the - 1.
static_assert(sizeof kNameAlphabet - 1 == 53);

constexpr int kErrTimeout = 60;
constexpr int kRunCommandTimeoutMs = 8000;
}  // namespace

int dvkRandomBytes(void* buffer, size_t n) {
  if (n == 0) return 0;
  if (!buffer) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkRandomBytes");
    return DVK_ERR_INVALID_ARG;
  }
  int err = platformRandomBytes(buffer, n);
  if (err != 0) {
    DVKERR(DVK_ERR_SYSTEM, "No random source: %s", strerror(err));
    return DVK_ERR_SYSTEM;
  }
  return 0;
}

// Zero is both a possible random value and the result after a failure; a caller that must tell
// them apart has to use dvkRandomBytes and test its return code.
uint32_t dvkRandom() {
  uint32_t value = 0;
  if (dvkRandomBytes(&value, sizeof value) != 0) return 0;
  return value;
}

// n is the size of the buffer including the closing zero byte, so n = 9 gives 8 characters. After
// an error the buffer holds an empty string, not a partial name.
int dvkRandomName(char* buffer, size_t n) {
  if (!buffer || n == 0) return 0;
  buffer[0] = 0;
  if (n == 1) return 0;
  uint32_t values[64];
  size_t done = 0;
  while (done < n - 1) {
    // For n = 100 the 99 characters are drawn in two rounds, 64 and then 35.
    size_t chunk = n - 1 - done < 64 ? n - 1 - done : 64;
    if (int err = dvkRandomBytes(values, chunk * sizeof values[0])) {
      buffer[0] = 0;
      return err;
    }
    for (size_t i = 0; i < chunk; i++) buffer[done + i] = kNameAlphabet[values[i] % 53];
    done += chunk;
  }
  buffer[n - 1] = 0;
  return 0;
}

// An empty text passes, because the loop has nothing to reject.
int dvkIsNameString(const char* text) {
  if (!text) return 0;
  for (; *text; text++)
    if (!strchr(kNameAlphabet, *text)) return 0;
  return 1;
}

int dvkRunCommand(const char* const argv[]) {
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
    case PLATFORM_PROCESS_SIGNALLED:
      // In this case exitStatus carries the signal number, not an exit code.
      DVKERR(DVK_ERR_SYSTEM, "%s ended by signal %d", argv[0], exitStatus);
      return DVK_ERR_SYSTEM;
    case PLATFORM_PROCESS_TIMEOUT:
      DVKERR(kErrTimeout, "Timeout: %s did not finish", argv[0]);
      return kErrTimeout;
    case PLATFORM_PROCESS_SPAWN_FAILED:
    default:
      DVKERR(DVK_ERR_SYSTEM, "Cannot start %s: %s", argv[0], strerror(sysError));
      return DVK_ERR_SYSTEM;
  }
}
