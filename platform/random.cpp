#include "platform/random.h"

#include <sys/random.h>
#include <cerrno>
#include <cstdint>

int platformRandomBytes(void* buffer, size_t n) {
  if (n == 0) return 0;
  if (!buffer) return EINVAL;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < n) {
    // getrandom returns at most 32 MiB per call and may be interrupted; loop until every byte is there.
    ssize_t got = getrandom(out + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno ? errno : EIO;
    }
    if (got == 0) return EIO;
    done += static_cast<size_t>(got);
  }
  return 0;
}
